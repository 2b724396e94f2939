// SANE's dll layer loads the test backend at sane_init and unloads it at
// sane_exit. What the backend kept in its statics until then is stranded by
// the unload, and a reader it cancels mid-frame drops its buffer; the leak
// checker of the sanitizer tree would lay both at an unknown module. These
// cases keep the backend mapped for the life of the process, so that its
// blocks stay reachable and its own leaks carry its name, and the checker
// passes over that one library: the bundles' leaks are still found.

#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

struct BackendPin {
  BackendPin() { dlopen(ORV_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE); }
} gBackendPin;

}  // namespace

// Linked into every program that hosts the SANE bundles (README.md).
//
// SANE's thread helper makes each backend reader thread asynchronously
// cancellable, and sane_cancel cancels a reader that is still running. A
// reader cancelled inside malloc or free leaves the allocator's lock taken,
// and the next allocation of the process waits for ever. Measured with the
// test backend: a scan cancelled right after sane_start, or just after the
// end of its frame while the reader frees its buffer, hangs one run in a
// few under load. This program keeps every thread's cancellation deferred:
// a cancelled reader then ends at its next write, which is where it blocks.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int* oldtype) {
  using SetCancelType = int (*)(int, int*);
  static const auto next =
      reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  (void)type;
  return next(PTHREAD_CANCEL_DEFERRED, oldtype);
}

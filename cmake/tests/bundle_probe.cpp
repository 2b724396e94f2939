// The probe bundles of orv_bundle_test: three exported entry points, one C
// function and one C++ function that are not listed, and a use of the Core
// Foundation layer linked into the bundle.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"

namespace orv_probe {
int Helper() { return 1; }
}  // namespace orv_probe

extern "C" {

// The host defines a function of the same name that answers 2.
int OrvBundleProbeAnswer() { return orv_probe::Helper(); }

// 10 when the bundle calls its own OrvBundleProbeAnswer, 20 when the host's
// took its place.
int OrvBundleProbeOwnAnswer() { return OrvBundleProbeAnswer() * 10; }

// Not listed among the exports.
int OrvBundleProbeHidden() { return 3; }

// The UTF-16 length of a UTF-8 text, through the bundle's own copy of the
// Core Foundation layer.
long OrvBundleProbeLength(const char* text) {
  const orv::cf::CFHolder<CFStringRef> s(
      CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  return s ? CFStringGetLength(s.get()) : -1;
}
}

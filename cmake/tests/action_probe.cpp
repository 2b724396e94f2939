// An action bundle that uses every stateful layer it links: the class
// registry, the clock, the actions' runtime. It must define none of them.
#include <cstdint>
#include <memory>

#include "actions/runtime/OrvAction.h"
#include "platform/carbon/Timer.h"

namespace {
class ProbeAction : public orv::actions::OrvAction {};
}  // namespace

extern "C" int OrvActionBundleRegister(std::uint32_t abiVersion, const char* bundlePath) {
  if (abiVersion != 1) return -1;
  UInt32 ticks = 0;
  Delay(0, &ticks);
  NSRegisterClass(
      "ProbeAction", [] { return std::make_shared<ProbeAction>(); }, bundlePath);
  return 0;
}

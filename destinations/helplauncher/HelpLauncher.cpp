#include "destinations/helplauncher/HelpLauncher.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"

namespace orv::destinations {

float GetJPEGImageCompressionFactor() {
  const CFStringRef domain = CFSTR("com.orv.Lumetta.Studio");
  CFPreferencesAppSynchronize(domain);
  const orv::cf::CFHolder<CFPropertyListRef> value(
      CFPreferencesCopyAppValue(CFSTR("JPEGQuality"), domain));
  // Read as a double: a number stored as 0.6 is not exactly a float, and
  // the float form would count that as a failed conversion.
  double quality = kDefaultJPEGQuality;
  if (!value || CFGetTypeID(value.get()) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberDoubleType, &quality)) {
    return kDefaultJPEGQuality;
  }
  return float(quality);
}

}  // namespace orv::destinations

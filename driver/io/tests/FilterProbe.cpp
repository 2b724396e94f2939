// A stand-in for the filter under the simulated back end: asks for the
// device ID in filter mode and reports on standard error.
//   io_filter_probe URI QUERIES PAUSE-MS
// One line per query: "ID <device ID>" or "ERR <code> <message>".
//   io_filter_probe URI status KEY PAUSE-MS
// Sends the job header that asks for unsolicited status, waits, and
// reports "STATUS <value>" or "STATUS null" for the key.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/io/AZMFService.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

int ReportStatus(char const* uri, char const* key, int pauseMs) {
  static char const kHeader[] = "\x1b%-12345X@PJL USTATUS DEVICE=ON\r\n";
  if (::write(1, kHeader, sizeof kHeader - 1) < 0) return 3;
  ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  AZMFAccessorBundle accessor{ABundle()};
  CFStringRef uriText = CFStringCreateWithCString(nullptr, uri, kCFStringEncodingUTF8);
  void const* keys[] = {CFSTR("status-protocol")};
  void const* values[] = {CFSTR("pjl-ustatus")};
  CFDictionaryRef configuration = CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  DMEngineRef processor = accessor.DMCreateStatusTemplateProcessor(uriText, configuration, nullptr);
  accessor.DMStatusTemplateStartNewSession(processor, true);
  CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFTypeRef value = accessor.DMCreateStatusTemplateValueForKey(processor, name);
  std::fprintf(
      stderr, "STATUS %s\n",
      value != nullptr ? AOrvString(static_cast<CFStringRef>(value)).GetCString() : "null");
  if (value != nullptr) CFRelease(value);
  CFRelease(name);
  accessor.DMEngineRelease(processor);
  CFRelease(configuration);
  CFRelease(uriText);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  if (argc == 5 && std::string(argv[2]) == "status") {
    return ReportStatus(argv[1], argv[3], std::atoi(argv[4]));
  }
  if (argc != 4) return 2;
  ADeviceIDService service{AOrvString(argv[1]), ABundle()};
  int queries = std::atoi(argv[2]);
  for (int i = 0; i < queries; ++i) {
    if (i > 0) ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
    try {
      AOrvString id;
      service.GetStatus(id);
      std::fprintf(stderr, "ID %s\n", id.GetCString());
    } catch (AOrvException const& e) {
      std::fprintf(stderr, "ERR %d %s\n", e.GetCode(), e.what());
    }
  }
  return 0;
}

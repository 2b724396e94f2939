// A stand-in for the filter under the simulated back end: asks for the
// device ID in filter mode and reports on standard error.
//   io_filter_probe URI QUERIES PAUSE-MS
// One line per query: "ID <device ID>" or "ERR <code> <message>".
//   io_filter_probe URI status KEY PAUSE-MS
// Sends the job header that asks for unsolicited status, waits, and
// reports "STATUS <value>" or "STATUS null" for the key.
//   io_filter_probe URI job BUNDLE CHAIN SIZE
// A job on the CUPS printer of URI with the connection types of the driver
// bundle at BUNDLE: reports "CONNECTION <name>", writes SIZE bytes (byte i
// is i * 7 + i / 4096, modulo 256) in runs of 4096 through the chain of
// class key CHAIN, reports the device ID the open chain reads ("ID ..." or "ERR ...") and
// closes; a failure is "ERR <code> <message>".

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/io/AZMFService.h"
#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "driver/io/IOKeys.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/AutoResource.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

int ReportStatus(const char* uri, const char* key, int pauseMs) {
  static const char kHeader[] = "\x1b%-12345X@PJL USTATUS DEVICE=ON\r\n";
  if (::write(1, kHeader, sizeof kHeader - 1) < 0) return 3;
  ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  AZMFAccessorBundle accessor{ABundle()};
  CFStringRef uriText = CFStringCreateWithCString(nullptr, uri, kCFStringEncodingUTF8);
  const void* keys[] = {CFSTR("status-protocol")};
  const void* values[] = {CFSTR("pjl-ustatus")};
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

int RunJob(const char* uri, const char* bundlePath, const char* chainKey, std::size_t size) {
  try {
    ABundle bundle(AUrl(AOrvString(bundlePath), true));
    AutoResource<IIOConnection> connection(ACRIOConnection::CreateForCUPSPrinter(
        AOrvString("Tessel H840"), AOrvString(uri), {}, bundle));
    std::string name = connection->GetConnectionInfo()->GetConnectionNameString().GetCString();
    std::fprintf(stderr, "CONNECTION %s\n", name.c_str());
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, AOrvString(uri));
    connection->InitializeForJob(parameters, AOrvString(chainKey), nullptr);
    connection->OpenIO(parameters);
    IIOInterface* chain = connection->GetIOInterface();
    std::string run;
    for (std::size_t at = 0; at < size; at += run.size()) {
      run.clear();
      for (std::size_t i = at; i < size && i < at + 4096; ++i) {
        run += static_cast<char>(i * 7 + i / 4096);
      }
      chain->ToDevice(run.data(), run.size(), kCmdStateNone);
    }
    try {
      AOrvString id;
      chain->ReadDeviceStatus(id);
      std::fprintf(stderr, "ID %s\n", id.GetCString());
    } catch (const AOrvException& e) {
      std::fprintf(stderr, "ERR %d %s\n", e.GetCode(), e.what());
    }
    connection->CloseIO(parameters);
  } catch (const AOrvException& e) {
    std::fprintf(stderr, "ERR %d %s\n", e.GetCode(), e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  if (argc == 5 && std::string(argv[2]) == "status") {
    return ReportStatus(argv[1], argv[3], std::atoi(argv[4]));
  }
  if (argc == 6 && std::string(argv[2]) == "job") {
    return RunJob(argv[1], argv[3], argv[4], std::strtoul(argv[5], nullptr, 10));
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
    } catch (const AOrvException& e) {
      std::fprintf(stderr, "ERR %d %s\n", e.GetCode(), e.what());
    }
  }
  return 0;
}

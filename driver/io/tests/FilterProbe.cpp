// A stand-in for the filter under the simulated back end: asks for the
// device ID in filter mode and reports on standard error.
//   io_filter_probe URI QUERIES PAUSE-MS
// One line per query: "ID <device ID>" or "ERR <code> <message>".

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/io/AZMFService.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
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

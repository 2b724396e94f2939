// A stand-in driver for a queue of a private CUPS scheduler: run as the
// queue's filter, it sends the document it is given, unchanged, to the
// queue's device through the driver's own I/O road: the connection of the
// CUPS printer (from DEVICE_URI and the bundle the probe sits in), the chain
// the printer models give its connection type, the basic I/O facade on
// standard output, in runs of 4096 bytes.  It tells the scheduler the
// connection type it took ("INFO: connection NAME") and, on a failure,
// "ERROR: <code> <message>" with exit status 1.
//   io_cupsd_queue_probe JOB USER TITLE COPIES OPTIONS [FILE]

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc < 6 || argc > 7) return 1;
  int in = argc == 7 ? ::open(argv[6], O_RDONLY) : 0;
  std::string job;
  if (in < 0 || !ReadAll(in, job)) {
    std::fprintf(stderr, "ERROR: cannot read the document\n");
    return 1;
  }
  const char* uri = std::getenv("DEVICE_URI");
  try {
    AutoResource<IIOConnection> connection(ACRIOConnection::CreateForCUPSPrinter(
        AOrvString("Orv Test"), AOrvString(uri != nullptr ? uri : ""), {}, ABundle::MainBundle()));
    std::fprintf(stderr, "INFO: connection %s\n",
                 connection->GetConnectionInfo()->GetConnectionNameString().GetCString());
    ABucket parameters;
    // The chain every printer model names for a connection through a CUPS
    // back end.
    connection->InitializeForJob(parameters, AOrvString("AIOThreadedUSBInterfaceFactory"), nullptr);
    connection->OpenIO(parameters);
    IIOInterface* chain = connection->GetIOInterface();
    for (std::size_t at = 0; at < job.size(); at += 4096) {
      std::size_t length = std::min<std::size_t>(4096, job.size() - at);
      chain->ToDevice(job.data() + at, length, kCmdStateNone);
    }
    chain->FlushIO(true);
    connection->CloseIO(parameters);
  } catch (const AOrvException& e) {
    std::fprintf(stderr, "ERROR: %d %s\n", e.GetCode(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: 0 %s\n", e.what());
    return 1;
  }
  return 0;
}

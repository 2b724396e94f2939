// The two entries of the generator, registered with the driver's run modes
// and the command server.
#include <limits.h>
#include <stdlib.h>

#include <exception>
#include <iostream>

#include "driver/ppd/generator/APPDGenerator.h"
#include "driver/process/DriverMain.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

// The driver's own executable, links resolved: its bundle and the
// resources around it are found from there.
AOrvString OwnExecutable(const char* fallback) {
  char resolved[PATH_MAX];
  if (::realpath("/proc/self/exe", resolved) != nullptr) return AOrvString(resolved);
  return AOrvString(fallback != nullptr ? fallback : "");
}

int ReportFailure(const char* text) {
  AStreamWarningsProxy::DumpErrorV("%s",
                                   AStreamWarningsProxy::Printable(std::string(text)).c_str());
  return -1;
}

}  // namespace

int RunPPDGeneratorMode(int argc, const char** argv) {
  if (argc != 3) return ReportFailure("Invalid command line arguments.");
  AStringTable table;
  AStreamWarningsProxy sink(true);
  sink.SetQuiet(true);
  sink.SetWriteStream(std::cout);
  try {
    APPDGenerator generator(OwnExecutable(argv[0]), AOrvString(argv[1]), AOrvString(argv[2]), table,
                            sink);
    return generator.Run(std::cout);
  } catch (const AOrvException& e) {
    return ReportFailure(e.GetMessage());
  } catch (const std::exception& e) {
    return ReportFailure(e.what());
  }
}

int RunGetPPDCommand(IRepositoryServer& server, std::istream& args) {
  APPDGenerator generator(args, server);
  return generator.Run(std::cout);
}

namespace {
const ModeHookRegistration kPPDMode(RunMode::kPPDGenerator, &RunPPDGeneratorMode);
const PPDCommandHookRegistration kGetPPDCommand(&RunGetPPDCommand);
}  // namespace

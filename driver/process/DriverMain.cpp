#include "driver/process/DriverMain.h"

#include "driver/process/ACUPSLogStream.h"
#include "driver/process/AJob.h"
#include "driver/process/AProcess.h"
#include "driver/process/System.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/LogSafety.h"
#include "platform/orvutils/OrvCore.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// One "ERR " line for a tool mode that failed (a device URI in the message
// loses its user-info).
int ToolFailure(const char* message) {
  std::cerr << "ERR " << LogSafety::RedactLine(message) << std::endl;
  return -1;
}

template <class Body>
int RunTool(Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return ToolFailure(e.what());
  } catch (...) {
    return ToolFailure("unexpected failure");
  }
}

}  // namespace

RunMode SelectRunMode(int argc, const char* const* argv) {
  if (argc > 1 && std::strcmp(argv[1], "server") == 0) return RunMode::kServer;
  if (argc == 4)
    return std::strcmp(argv[1], "kextGen") == 0 ? RunMode::kKextGenerator : RunMode::kFilter;
  if (argc == 3) return RunMode::kPPDGenerator;
  return RunMode::kFilter;
}

int DecodeExitReason(int status) {
  if ((status & 0x7f) == 0) return status >> 8;
  if ((status & 0x7f) == 0x7f) return status;
  return 1;
}

namespace {

// Constant-initialised, so registrations made at static initialisation in
// any file are never overwritten.
ModeHook gServerHook = nullptr;
ModeHook gKextHook = nullptr;
ModeHook gPPDHook = nullptr;
CUPSFilterHook gFilterHook = nullptr;

int RunModeHook(ModeHook hook, int argc, const char** argv, const char* notAvailable) {
  return RunTool([&]() -> int {
    if (hook == nullptr) throw AOrvNotReadyException(notAvailable, 0, nullptr);
    return hook(argc, argv);
  });
}

}  // namespace

void SetModeHook(RunMode mode, ModeHook hook) noexcept {
  switch (mode) {
    case RunMode::kServer:
      gServerHook = hook;
      break;
    case RunMode::kKextGenerator:
      gKextHook = hook;
      break;
    case RunMode::kPPDGenerator:
      gPPDHook = hook;
      break;
    case RunMode::kFilter:
      break;
  }
}

void SetCUPSFilterHook(CUPSFilterHook hook) noexcept { gFilterHook = hook; }

int RunDeviceServer(int argc, const char** argv) {
  return RunModeHook(gServerHook, argc, argv,
                     "ARepositoryServer - the command server is not available yet");
}

int RunPPDGenerator(int argc, const char** argv) {
  return RunModeHook(gPPDHook, argc, argv,
                     "APPDGenerator - the PPD generator is not available yet");
}

int RunKextGenerator(int argc, const char** argv) {
  return RunModeHook(gKextHook, argc, argv,
                     "AKextGenerator - the USB personality generator is not available yet");
}

std::unique_ptr<AProcess> CreateCUPSFilter(const AJob& job) {
  if (gFilterHook == nullptr)
    throw AOrvNotReadyException("ARasterFilter - the CUPS filter object is not available yet", 0,
                                nullptr);
  return gFilterHook(job);
}

namespace {

// Filter mode never fails silently: CUPS keeps this line in the job's log
// and shows it as the reason.
int FilterFailure(const char* message) {
  ACUPSLogStream log(ACUPSLogStream::kError, System::StdErr);
  log << message << std::endl;
  return 1;
}

}  // namespace

int RunFilterObject(AProcess& filter) {
  try {
    filter.Process(AProcess::IOIn, AProcess::IOOut, AProcess::IOErr);
    return DecodeExitReason(filter.GetExitReason());
  } catch (const std::exception& e) {
    return FilterFailure(e.what());
  } catch (...) {
    return FilterFailure("unexpected failure");
  }
}

int RunFilter(int argc, const char** argv) {
  __orv_register_thread();
  int code = 1;
  try {
    System::Signal::Init();
    std::unique_ptr<AProcess> filter;
    {
      const AJob job(argv, argc);
      filter = CreateCUPSFilter(job);
    }
    code = RunFilterObject(*filter);
    filter.reset();
  } catch (const std::exception& e) {
    code = FilterFailure(e.what());
  } catch (...) {
    code = FilterFailure("unexpected failure");
  }
  System::Signal::Fini(true);
  return code;
}

int DriverMain(int argc, const char** argv) {
  // A log or device that is a pipe whose reader has gone must give a
  // failed write (EPIPE) and the error path, not end the driver without a
  // word.  Children get the default action back (System::Process::Launch).
  ::signal(SIGPIPE, SIG_IGN);
  switch (SelectRunMode(argc, argv)) {
    case RunMode::kServer:
      return RunDeviceServer(argc, argv);
    case RunMode::kKextGenerator:
      return RunKextGenerator(argc, argv);
    case RunMode::kPPDGenerator:
      return RunPPDGenerator(argc, argv);
    case RunMode::kFilter:
      break;
  }
  return RunFilter(argc, argv);
}

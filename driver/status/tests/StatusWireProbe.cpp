// A stand-in for the raster filter on the status road, run under the
// simulated printer's back end (fds 1, 3 and 4, filter mode): the job's I/O
// connection and chain, the printer status and interpreter the model
// names, the reporter on a clock ten times faster, the CUPS notification on
// standard error, and a job that writes its pages through the chain, each
// run inside the reporter's progress section.
//
//   status_wire_probe --ppd FILE --result FILE [--cancel-when-held]
//
// The result file gets one line:
// "<end> held=<0|1> held-writes=<n> written=<bytes>", where <end> is
// completed, consumed, aborted, canceled or stuck (still running after a
// minute), held tells whether a recoverable error was reported during the
// job, and held-writes counts the runs of bytes that went out while it was
// (none when the job is held).  --cancel-when-held raises SIGTERM (what
// cupsd sends on a cancel) once the job is held.

#include <cups/ppd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "driver/io/IOKeys.h"
#include "driver/process/ADefaults.h"
#include "driver/status/AStatusNotificationCUPS.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusInterpreter.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/AutoResource.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/ModelTestSupport.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

constexpr std::size_t kJobBytes = 1024 * 1024;
constexpr std::size_t kRunBytes = 4096;

std::atomic<bool> gTerminated{false};

void OnTerminate(int) { gTerminated.store(true); }

class Job : public IPrinterModule {
 public:
  void AbortJob() override { fAborted.store(true); }
  bool IsStopping() const override { return gTerminated.load(); }
  void ConsumeJob() override { fConsumed.store(true); }
  std::atomic<bool> fAborted{false}, fConsumed{false};
};

// The system clock with each slice a tenth as long.
class FastClock : public IStatusReporterClock {
 public:
  std::uint64_t UpTimeMicroseconds() override { return fClock.UpTimeMicroseconds(); }
  void Sleep(std::uint64_t microseconds) override { fClock.Sleep(microseconds / 10); }
  void Wake() override { fClock.Wake(); }

 private:
  ASystemReporterClock fClock;
};

// The job's bytes: the header that asks the printer for unsolicited status,
// then pages of bytes that are the same in every run.
std::string JobBytes() {
  std::string bytes = "\x1b%-12345X@PJL USTATUS DEVICE=ON\r\n";
  std::mt19937 random(18);
  while (bytes.size() < kJobBytes) bytes.push_back(static_cast<char>('a' + random() % 26));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ppdPath, resultPath;
  bool cancelWhenHeld = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--ppd" && i + 1 < argc) {
      ppdPath = argv[++i];
    } else if (arg == "--result" && i + 1 < argc) {
      resultPath = argv[++i];
    } else if (arg == "--cancel-when-held") {
      cancelWhenHeld = true;
    } else {
      std::fprintf(stderr, "status_wire_probe: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGTERM, OnTerminate);
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  // No cancel stamp of an earlier run turns the printer's cancel into busy.
  const orv_test::AMemoryDefaults defaults;

  ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
  if (ppd == nullptr) {
    std::fprintf(stderr, "status_wire_probe: no PPD at %s\n", ppdPath.c_str());
    return 2;
  }
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840");
  ABundle bundle(AUrl(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver"), true));
  std::vector<AOrvString> types;
  info->GetSupportedConnectionTypes(types);

  std::string end = "completed";
  bool held = false;
  std::size_t written = 0, heldWrites = 0;
  int exitCode = 0;
  try {
    AutoResource<IIOConnection> connection(ACRIOConnection::CreateForCUPSPrinter(
        AOrvString("Tessel H840"), AOrvString("usb://Orv/Tessel%20H840"), types, bundle));
    AutoResource<IPrinterStatus> status(ACRPrinterStatus::Create(*info));
    AutoResource<IStatusInterpreter> interpreter(
        ACRStatusInterpreter::Create(status.get(), info.get()));
    ABucket parameters;
    // The link class the model registers for the connection's type, as the
    // filter asks it.
    connection->InitializeForJob(
        parameters, info->GetRegisteredClass(connection->GetIOInterfaceXMLFactoryKey()),
        interpreter.get());
    status->InitializeStatusInfo(*connection, *info);
    connection->OpenIO(parameters);
    IIOInterface* chain = connection->GetIOInterface();

    Job job;
    auto notification = std::make_unique<AStatusNotificationCUPS>(
        2, [ppd] { return ppd; }, ABundle());
    auto reporter = std::make_unique<AStatusReporterImpl>(job, *interpreter, *notification,
                                                          std::make_unique<FastClock>());
    // Watches the reported status for a recoverable error (it lasts far
    // longer than a look), raises the cancel when asked, and does what the
    // filter's signal handling does on a cancel.
    // A job held far longer than any script holds it is stopped as stuck.
    std::atomic<bool> jobDone{false}, metRecoverable{false}, stuck{false};
    std::thread canceller([&] {
      auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!jobDone.load()) {
        if (!metRecoverable.load() && reporter->GetStatus().eventType == kRecoverableEventType) {
          metRecoverable.store(true);
          if (cancelWhenHeld) ::raise(SIGTERM);
        }
        if (std::chrono::steady_clock::now() > giveUp) stuck.store(true);
        if (gTerminated.load() || stuck.load()) {
          reporter->Stop();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    struct Joiner {
      std::atomic<bool>& done;
      std::thread& thread;
      ~Joiner() {
        done.store(true);
        if (thread.joinable()) thread.join();
      }
    } joiner{jobDone, canceller};

    std::string bytes = JobBytes();
    for (std::size_t at = 0; at < bytes.size(); at += kRunBytes) {
      if (job.fConsumed.load()) break;  // the printer dropped the job: nothing more goes
      if (!reporter->BlockForJobProgress()) break;
      // Inside the section no error can be reported: a recoverable status
      // here went through the hold.
      if (reporter->GetStatus().eventType == kRecoverableEventType) ++heldWrites;
      std::size_t length = std::min(kRunBytes, bytes.size() - at);
      try {
        chain->ToDevice(bytes.data() + at, length, kCmdStateNone);
      } catch (...) {
        reporter->UnblockAfterJobProgress();
        throw;
      }
      written += length;
      reporter->UnblockAfterJobProgress();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    if (stuck.load()) {
      end = "stuck";
      exitCode = 4;
    } else if (job.fAborted.load()) {
      end = "aborted";
      exitCode = 1;
    } else if (job.fConsumed.load()) {
      end = "consumed";
    } else if (gTerminated.load()) {
      end = "canceled";
    }
    if (!gTerminated.load() && !stuck.load() && !job.fConsumed.load() && !job.fAborted.load()) {
      chain->FlushIO(true);
    }
    connection->CloseIO(parameters);
    // The fatal line is the job's last: let it out once the job is torn down.
    reporter->ReportFatalError();
    jobDone.store(true);
    canceller.join();
    held = metRecoverable.load();
    reporter.reset();
    notification.reset();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "status_wire_probe: %s\n", error.what());
    end = "failed";
    exitCode = 3;
  }
  ppdClose(ppd);
  std::ofstream(resultPath) << end << " held=" << (held ? 1 : 0) << " held-writes=" << heldWrites
                            << " written=" << written << "\n";
  return exitCode;
}

// The filter object's connection: the I/O connection and the printer's
// status, the installed pens, the sub-filters and the raster they write.

#include "driver/raster/filter/ARasterFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "driver/io/IOKeys.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/process/ACUPSLogStream.h"
#include "driver/process/DumpUtils.h"
#include "driver/raster/filter/StdinSpool.h"
#include "driver/raster/filter/SubFilterChain.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

void ARasterFilter::InitializeIOConnection() {
  if (AJobSettingsServer(*fJobSettings).GetDontSendPCLToDevice()) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
  }
  ABucket none;
  fIOConnection->InitializeForJob(
      none, fPrinterInformation->GetRegisteredClass(fIOConnection->GetIOInterfaceXMLFactoryKey()),
      fStatusInterpreter.get());
}

int ARasterFilter::CreatePCLDumpFileIfNeeded() const {
  try {
    if (!DumpUtils::IsDumpEnabled(DumpUtils::kPCLDump)) {
      return -1;
    }
    return DumpUtils::GetFileInsideFolderDesc(DumpUtils::kPCLDump,
                                              AOrvString(DumpUtils::kPCLDumpFileName), 0600);
  } catch (...) {
    return -1;
  }
}

void ARasterFilter::OpenIOConnection() {
  fStatusInterpreter->SetOrvInternalError(kOpeningPrinterConnectionInternalError);
  ABucket parameters;
  parameters.Set(::kIODeviceURIKey, GetJob().GetEnvironment().GetDeviceURI());
  parameters.Set(::kIOStdOutFdKey, STDOUT_FILENO);
  parameters.Set(::kIOTeeOutFdKey, CreatePCLDumpFileIfNeeded());
  if (AJobSettingsServer(*fJobSettings).GetDontSendPCLToDevice()) {
    parameters.Set(::kIOTypeKey, kIOTypeUni);
  }
  fIOConnection->OpenIO(parameters);
  fStatusInterpreter->SetOrvInternalError(kNoOrvInternalError);
  if (fReporter != nullptr) {
    // Its last report still says the connection is opening: it polls at
    // once, and Connect waits for that report (outside the state lock).
    fOpenedPoll = fReporter->PollNow();
  }
}

void ARasterFilter::SetPrinterStatus(IPrinterStatus* status) { fPrinterStatus.reset(status); }

void ARasterFilter::InitializeInstalledPens(bool wait) {
  const AOrvString jobPens = AJobSettingsServer(*fJobSettings).GetPenConfigCodeName();
  auto setDefault = [&] {
    IPensConfigRegistry* registry = fPrinterInformation->GetPensConfigRegistry();
    fPrinterStatus->SetDefaultPensConfig(
        registry == nullptr ? nullptr : registry->GetPensConfigForCodeName(jobPens));
    return fPrinterStatus->GetPensConfig();
  };
  IPensConfig* installed = setDefault();
  // Only a printer that answers status can name its pens; the wait is
  // bounded, then the job's own pens are used.
  wait = wait && fPrinterStatus->GetStatusSupported();
  for (int second = 0; wait && installed == nullptr; ++second) {
    if (IsStopping()) {
      throw AOrvInternalException("Stopping.");
    }
    if (second == static_cast<int>(fBounds.installedPens)) {
      ACUPSLogStream(ACUPSLogStream::kWarning, GetStdErr())
          << "The printer did not report its installed pens; printing for the job's pens"
          << std::endl;
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    installed = setDefault();
  }
  if (installed != nullptr && installed->GetCodeName() != jobPens) {
    try {
      ASetting* setting = fJobSettings->SettingFromIndex(kJobSettingPenConfigurationAlias);
      ASettingValueResource value = setting->FindValue(installed->GetCodeName());
      if (!value.empty()) {
        setting->SetValue(value, false, true);
        setting->SetWeight(10000);
        fJobSettings->MakeValid(false, false);
      }
    } catch (const std::exception&) {
      // The job keeps its pens.
    }
  }
  fStatusInterpreter->SetRequiredPen(fPrinterInformation->GetRequiredPen());
}

bool ARasterFilter::Connect() {
  try {
    {
      AState::ACriticalSection section(fState);
      try {
        InitializeIOConnection();
        try {
          fPrinterStatus->InitializeStatusInfo(*fIOConnection, *fPrinterInformation);
        } catch (const AOrvNotReadyException& e) {
          // No status source for this connection: the job prints without
          // the printer's answers.
          ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr()) << e.what() << std::endl;
        }
        OpenIOConnection();
        fSender = std::make_unique<ACommandSender>(*fIOConnection->GetIOInterface());
        fState.EnterJobState(AState::kJobStateConnected);
      } catch (const std::exception&) {
        fStatusInterpreter->SetOrvInternalError(kOpenFailedError);
        throw;
      }
    }
    if (fReporter != nullptr && fOpenedPoll != 0) {
      // The queue shows the connection as opening for no longer than it is.
      fReporter->AwaitPoll(fOpenedPoll, std::chrono::milliseconds(fBounds.openedReport));
    }
    fPrinterInformation->SetBiDirectionalConnectionEnabled(fPrinterStatus->GetStatusSupported());
    InitializeInstalledPens(fReporter != nullptr);
    RunSubFiltersChain();
    if (fRaster == nullptr) {
      return false;  // stopped while the chain started
    }
    Validate();
    return true;
  } catch (const std::exception& e) {
    NoteFailure(e);
    return false;
  }
}

void ARasterFilter::RunSubFiltersChain() {
  if (GetJobFilePath().IsEmpty()) {
    fSpoolPath = orv_filter::SpoolToTempFile(GetStdIn(), GetStdErr());
    SetJobFilePath(AOrvString(fSpoolPath.c_str()));
    if (fSpoolPath.size() < sizeof fAlarmSpoolPath) {
      std::memcpy(fAlarmSpoolPath, fSpoolPath.c_str(), fSpoolPath.size() + 1);
      fAlarmSpoolPathSet.store(true, std::memory_order_release);
    }
  }
  MakeJobFolder();
  const AJobSettingsServer server(*fJobSettings);
  bool skipPreFilter = false;
  for (;;) {
    std::unique_ptr<AFilterChain> chain(
        orv_filter::CreateFilterChain(GetJob(), GetJobFilePath(), skipPreFilter, fTempFolder));
    chain->AdoptJobSettings(&server, fPrinterInformation.get());
    {
      AState::ACriticalSection section(fState);
      fChain = std::move(chain);
    }
    if (IsAborting(false)) {
      return;
    }
    int in = GetStdIn();
    fChain->Process(in, GetStdOut(), GetStdErr());
    CheckDeviceState();
    bool ended = false;
    OpenRaster(ended);
    if (fRaster != nullptr || IsAborting(true)) {
      return;
    }
    if (skipPreFilter) {
      fStatusInterpreter->SetOrvInternalError(kOpenFailedError);
      // A stream that ended without a raster: its writer failed and is
      // ending.  It is waited for (bounded), so that the job names the
      // sub-filter that failed rather than stopping it first.
      if (ended) fChain->AwaitFiltersEnded(std::chrono::milliseconds(fBounds.subFilterEnd));
      throw AOrvInternalException("Unable to open CUPS raster for reading");
    }
    ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr())
        << "Skipping pre-filter for job" << std::endl;
    // Nobody reads the chain's pipe any more: its children must not block
    // on it while they are joined.
    ::close(GetStdIn());
    fChain->Join();
    fChain->ReapGroups();
    skipPreFilter = true;
  }
}

void ARasterFilter::MakeJobFolder() {
  if (!fTempFolder.empty()) {
    return;
  }
  fTempFolder =
      orv_filter::MakeTempFolder(GetJob().GetEnvironment().GetCUPSTempDirPath().GetCString());
  if (fTempFolder.size() < sizeof fAlarmTempFolder) {
    std::memcpy(fAlarmTempFolder, fTempFolder.c_str(), fTempFolder.size() + 1);
    fAlarmTempFolderSet.store(true, std::memory_order_release);
  }
  // The driver's own preferences (the job's language) go with the job too:
  // under cupsd its home is the scheduler's temporary folder, which every
  // job shares and nobody clears.  The sub-filters never see the variable.
  ::setenv("XDG_CONFIG_HOME", (fTempFolder + "/preferences").c_str(), 1);
}

void ARasterFilter::OpenRaster(bool& ended) {
  fRasterInput = std::make_unique<orv_filter::ARasterInput>(GetStdIn());
  fRaster = CUPS::ARasterStream::Open(&orv_filter::ARasterInput::ReadCallback, fRasterInput.get());
  if (fRaster == nullptr) {
    ended = fRasterInput->AtEnd();
    fRasterInput.reset();  // its thread reads no more from the pipe
  }
}

void ARasterFilter::CheckDeviceState() const {
  if (fReporter == nullptr) {
    return;
  }
  auto recoverable = [](const PrinterStatusInfo& status) {
    return status.statusError != kNoError && status.eventType == kRecoverableEventType;
  };
  try {
    fStatusInterpreter->UpdateStatus();
    // The reporter's last status may be older than the opened connection
    // (it still says "opening"): the job waits only while the printer's
    // current status, which the reporter's polls refresh, is recoverable too.
    while (!IsStopping() && recoverable(fReporter->GetStatus()) &&
           recoverable(fStatusInterpreter->GetStatus())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } catch (const std::exception&) {
    // The printer's answer is read again by the reporter.
  }
}

void ARasterFilter::Disconnect() {
  try {
    if (fSender) {
      IIOInterface* io = fIOConnection->GetIOInterface();
      if (IsIOBlocked()) {
        io->AbortIO();
        fSender->EndSession();
      } else {
        try {
          fSender->FlushIO(true);
        } catch (const std::exception& e) {
          FailUnlessStopping("Sending the job failed: ", e);
        }
        fSender->EndSession();
        io->CloseIO();
      }
    }
  } catch (const std::exception& e) {
    FailUnlessStopping("Closing the printer connection failed: ", e);
  }
  AState::ACriticalSection section(fState);
  fSender.reset();
  fState.EnterJobState(AState::kJobStateDisconnected);
}

ARasterFilter::EErrorState ARasterFilter::GetErrorState() const {
  try {
    if (!fStatusInterpreter) {
      return kErrorNone;
    }
    const StatusEventType type = fStatusInterpreter->GetStatus().eventType;
    if (type == kFatalEventType) return kErrorFatal;
    if (type == kRecoverableEventType) return kErrorRecoverable;
  } catch (...) {
    // Unknown: no error.
  }
  return kErrorNone;
}

bool ARasterFilter::IsIOBlocked() const {
  switch (GetErrorState()) {
    case kErrorFatal:
      return true;
    case kErrorRecoverable:
      try {
        return fPrinterInformation && !fPrinterInformation->ModelSupportsIODuringErrors();
      } catch (...) {
        return true;
      }
    case kErrorNone:
      break;
  }
  return false;
}

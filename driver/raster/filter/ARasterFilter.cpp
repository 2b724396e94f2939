#include "driver/raster/filter/ARasterFilter.h"

#include <cups/ppd.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "driver/io/IOKeys.h"
#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/process/ACUPSLogStream.h"
#include "driver/process/ADefaults.h"
#include "driver/process/DriverMain.h"
#include "driver/process/DumpUtils.h"
#include "driver/process/System.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/filter/StdinSpool.h"
#include "driver/raster/filter/SubFilterChain.h"
#include "driver/status/AStatusNotificationCUPS.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/IStatusNotification.h"
#include "driver/status/pens/IPens.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsContainers.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

using AState = ARasterFilterState;

// How long what is left of a sub-filter's process group may take to end,
// once before and once after it is killed.
constexpr auto kGroupEndBound = std::chrono::seconds(2);

// Reaps the members of process group `group` that have ended and were
// handed to the driver (when their parent ended); true while some still run.
bool ReapEndedMembers(int group) {
  pid_t child = 0;
  while ((child = ::waitpid(-group, nullptr, WNOHANG)) > 0) {
  }
  return child == 0;
}

// The process group of a sub-filter that the chain has collected (its
// leader's id), else 0: an uncollected filter is its chain's to wait for.
int CollectedGroup(AFilter& filter) {
  int reason = 0;
  rusage usage{};
  const int id = filter.GetId();
  return id > 1 && filter.GetResult(reason, usage) ? id : 0;
}

// Each sub-filter leads a process group of its own: the signal reaches the
// filters not yet collected and every child they started, and the groups of
// collected filters whose children still run.
void SignalGroups(const AFilterChain& chain, int signal) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const int id = chain.at(i)->GetId();
    if (id <= 1) continue;
    if (CollectedGroup(*chain.at(i)) != 0 && !ReapEndedMembers(id)) continue;
    ::kill(-id, signal);
  }
}

// After the chain is joined: the children a sub-filter left behind are
// reaped, and killed when they have not ended within the bound.
void ReapGroups(const AFilterChain& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const int id = CollectedGroup(*chain.at(i));
    if (id == 0) continue;
    auto deadline = std::chrono::steady_clock::now() + kGroupEndBound;
    bool killed = false;
    while (ReapEndedMembers(id)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        if (killed) break;
        ::kill(-id, SIGKILL);
        killed = true;
        deadline = std::chrono::steady_clock::now() + kGroupEndBound;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

ABundle BundleOfExecutable(const AOrvString& path) {
  try {
    return ABundle(AUrl(path, false).GetBundlePathFromExecutable());
  } catch (const AOrvException&) {
    return ABundle();  // an executable outside a bundle
  }
}

}  // namespace

ARasterFilter::ARasterFilter(const AJob& job)
    : AFilter(job, job.GetEnvironment().GetExecutablePath()),
      fFilterBundle(BundleOfExecutable(job.GetEnvironment().GetExecutablePath())) {}

ARasterFilter::~ARasterFilter() {
  System::Process::Forget(this);
  // The reporter's thread uses the notification, the interpreter and this
  // object: it ends first.
  fReporter.reset();
  fDataSource.reset();
  fRenderer.reset();
  fSender.reset();
  fChain.reset();
  if (fRaster != nullptr) {
    cupsRasterClose(fRaster);
  }
  if (!fSpoolPath.empty()) {
    ::unlink(fSpoolPath.c_str());
  }
}

int ARasterFilter::GetId() const { return static_cast<int>(::getpid()); }

void ARasterFilter::SetNotification(std::unique_ptr<IStatusNotification> notification) {
  fNotification = std::move(notification);
}

void ARasterFilter::Fail(const char* step) {
  fFailed = true;
  ACUPSLogStream log(ACUPSLogStream::kError, GetStdErr());
  log << step;
  if (!fFailureReason.empty()) {
    log << ": " << fFailureReason;
    fFailureReason.clear();
  }
  log << std::endl;
}

void ARasterFilter::FailUnlessStopping(const char* what, const std::exception& error) {
  // Once the job is being stopped, its output may fail (CUPS ends the back
  // end first): that is the cancel's doing.
  if (!IsAborting(false)) {
    Fail((std::string(what) + error.what()).c_str());
  }
}

void ARasterFilter::NoteFailure(const std::exception& error) {
  if (fFailureReason.empty()) {
    fFailureReason = error.what();
  }
}

void ARasterFilter::ProcessSelf() {
  if (!Initialize()) {
    Fail("Initialize failed");
  } else {
    if (!IsAborting(true)) {
      if (!Connect()) {
        // A cancel that stopped the sub-filters is no failure; an abort
        // is reported by Finalize.
        if (!IsAborting(false)) Fail("Connect failed");
      } else {
        if (!IsAborting(true)) {
          if (!BeginJob()) {
            if (!IsAborting(false)) Fail("BeginJob failed");
          } else {
            while (!IsAborting(true) && BeginPage()) {
              const bool printed = PrintPage();
              EndPage();
              if (!printed && !IsAborting(false)) {
                std::string const line =
                    "Printing page " + std::to_string(CurrentPageNumber()) + " failed";
                Fail(line.c_str());
                break;
              }
            }
            WaitJobCompletion();
            EndJob();
          }
        }
        Disconnect();
      }
    }
    Finalize();
  }
  Join();
}

void ARasterFilter::JoinSelf() {
  if (fChain) {
    try {
      // A failed job may leave a rasteriser writing into the pipe Finalize
      // closed: it is ended, never waited for.
      if (fFailed) TerminateSubFilters(SIGTERM);
      fChain->Join();
      ReapGroups(*fChain);
      // A rasteriser that failed may have ended its raster early: the pages
      // printed are not the job.
      if (!fFailed && !IsAborting(false) && fChain->GetExitReason() != 0) {
        Fail("The sub-filters failed");
      }
    } catch (const std::exception&) {
      // The chain has ended on its own.
    }
  }
  AProcess::JoinSelf();
  AFilter::OnTerminateSelf(0);
  SetExitReason(fFailed ? 1 : 0);
  LogOwnUsage();
}

void ARasterFilter::LogOwnUsage() const {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    return;
  }
  auto time = [](const timeval& value) {
    return std::to_string(value.tv_sec) + "\" " + std::to_string(value.tv_usec) + "'";
  };
  ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr())
      << "PID " << ::getpid() << " (" << GetExecutablePath().GetCString()
      << ") used, without its children:\n"
      << "  user   time    used: " << time(usage.ru_utime) << "\n"
      << "  system time    used: " << time(usage.ru_stime) << "\n"
      << "  max  resident  size: " << usage.ru_maxrss << "\n"
      << std::flush;
}

void ARasterFilter::TerminateSelf(int signal) {
  try {
    TerminateSubFilters(signal);
  } catch (...) {
    // The chain has ended on its own.
  }
}

bool ARasterFilter::BeginPage() {
  bool opened = false;
  try {
    // The next page's header is read without the lock: the rasteriser may
    // keep it waiting for as long as it likes, and a cancel must get through.
    if (!ReadNextPage()) {
      return false;
    }
    AState::ACriticalSection section(fState);
    opened = OpenNextPage();
    if (!opened) {
      return false;
    }
    fState.EnterJobState(AState::kJobStatePageBegun);
    if (!IsAborting(true) && fNotification != nullptr && BeginProgress()) {
      fNotification->NotifyPageCount(static_cast<unsigned long>(CurrentPageNumber()), 1);
      EndProgress();
    }
  } catch (...) {
    // The page stays open when it was opened: EndPage closes it.
  }
  return opened;
}

void ARasterFilter::EndPage() {
  AState::ACriticalSection section(fState);
  try {
    ClosePage();
  } catch (...) {
    // The page's end is the road's; nothing to undo.
  }
  fState.EnterJobState(AState::kJobStatePageEnded);
}

void ARasterFilter::Finalize() {
  if (IsAborting(true)) {
    try {
      TerminateSubFilters(SIGTERM);
    } catch (...) {
      // The chain has ended on its own.
    }
  }
  if (fState.GetRunningState() == AState::kRunningStateAborted) {
    ReportFatalError();
    // cupsd sends no SIGTERM after a printer error: by default the job ends
    // at once.
    if (fBounds.terminationSignal > 0 && !fCancelNotified &&
        fState.EnterRunningState(AState::kRunningStateAwaitingTermination) &&
        !fState.AwaitRunningState(AState::kRunningStateTerminated, fBounds.terminationSignal)) {
      ACUPSLogStream(ACUPSLogStream::kWarning, GetStdErr())
          << "No cancel arrived after the printer's error; ending the job" << std::endl;
    }
  }
  if (fState.GetRunningState() >= AState::kRunningStateAborted && !fCancelNotified) {
    Fail("The job was aborted after a printer error");
  }
  ReleaseComponents();
  RemoveJobFiles();
  fState.EnterJobState(AState::kJobStateFinalized);
}

void ARasterFilter::OnTerminate(int signal) {
  if (signal != SIGTERM && signal != SIGALRM) {
    return;
  }
  // First, without the lock: Connect may hold it while opening retries.
  IOCancelToken().store(true);
  if (signal == SIGALRM) {
    // The cancel took too long: stop as if I/O were blocked.
    if (!fState.EnterRunningState(AState::kRunningStateTerminated)) {
      return;
    }
    try {
      AState::ACriticalSection section(fState);
      AState::EJobStateType const job = fState.GetJobState();
      if (job == AState::kJobStateConnected) {
        TerminateSubFilters(SIGTERM);
      } else if (job >= AState::kJobStateJobBegun && job <= AState::kJobStatePageEnded) {
        StopJobOutput(true);
      }
    } catch (...) {
      // Nothing more to stop.
    }
    if (!fState.AwaitJobState(AState::kJobStateFinalized, fBounds.alarmGrace)) {
      EndAfterAlarm();
    }
    return;
  }
  if (fState.GetRunningState() == AState::kRunningStateAwaitingTermination) {
    fState.EnterRunningState(AState::kRunningStateTerminated);
    return;
  }
  CancelJob(kCancelTerminate);
}

void ARasterFilter::AbortJob() { CancelJob(kCancelAbort); }

void ARasterFilter::ConsumeJob() { CancelJob(kCancelConsume); }

bool ARasterFilter::IsStopping() const {
  return fState.GetRunningState() != AState::kRunningStateRunning;
}

void ARasterFilter::CancelJob(ECancelType type) {
  try {
    // The alarm is armed before the lock is taken: whatever holds the lock,
    // the cancel ends within its time.
    if (type == kCancelTerminate && !fCancelNotified.exchange(true)) {
      if (fNotification != nullptr) {
        fNotification->NotifyEvent(kInformationalEventType, "Canceling job");
      }
      ArmCancelAlarm();
    }
    AState::ACriticalSection section(fState);
    const bool blocked = type == kCancelAbort || IsIOBlocked();
    AState::ERunningStateType target = AState::kRunningStateRunning;
    if (blocked) {
      target = AState::kRunningStateAborted;
    } else if (type == kCancelTerminate || type == kCancelConsume) {
      target = AState::kRunningStateCancelled;
    }
    if (!fState.EnterRunningState(target)) {
      return;
    }
    AState::EJobStateType const job = fState.GetJobState();
    if (job == AState::kJobStateConnected) {
      TerminateSubFilters(SIGTERM);
    } else if (job >= AState::kJobStateJobBegun && job <= AState::kJobStatePageEnded) {
      StopJobOutput(blocked);
    }
  } catch (...) {
    // A cancel never fails its caller (the signal or reporter thread).
  }
}

bool ARasterFilter::IsAborting(bool wait) const {
  if (wait && fState.GetRunningState() == AState::kRunningStateRunning &&
      GetErrorState() == kErrorFatal &&
      !const_cast<AState&>(fState).AwaitRunningState(AState::kRunningStateAborted,
                                                     fBounds.reporterAbort)) {
    // The reporter did not abort the job in time: the fatal status stops it
    // all the same.
    const_cast<ARasterFilter*>(this)->CancelJob(kCancelAbort);
  }
  return fState.GetRunningState() != AState::kRunningStateRunning;
}

// The components of the job, in their order.  The printer information gets
// the job settings' server only once both exist.
void ARasterFilter::CreateModelComponents() {
  const AOrvString productFile = GetPPDAttribute("OrvPrinterFile");
  const AOrvString productName = GetPPDAttribute("OrvProductName");
  if (fFilterBundle.IsEmpty()) {
    throw AOrvNotReadyException("ARasterFilter - the driver is not inside its bundle");
  }
  const AOrvString resources = fFilterBundle.GetResourcesUrl().GetFileSystemPath();
  if (!fAttributeMgr) {
    fAttributeMgr.reset(AAttributeMgrFactory::Create());
    fAttributeMgr->Load(resources + "/" + AOrvString(kXMLDataFolderName), false, nullptr,
                        kPrintersDirectoryKey);
    fAttributeMgr->SetSpecialLocation(AOrvString(kPMResourcesSpecialLocationKeyword), resources);
  }
  if (!fPrinterInformation) {
    fPrinterInformation.reset(ACRPrinterInformation::Create(productName, *fAttributeMgr, nullptr));
    fPrinterInformation->SetPrinterVersionNumber(fFilterBundle.GetVersionNumber());
  }
  if (fJobSettings == nullptr) {
    const AOrvString cache = GetPPDAttribute(AOrvString(kJobSettingsCacheKey).GetCString());
    fJobSettings.reset(JobSettingsCacheUtility::CreateJobSettings(cache, fFilterBundle));
    if (fJobSettings == nullptr) {
      fJobSettings.reset(
          APDEManager().CreateJobSettings(fPrinterInformation.get(), *fAttributeMgr));
    }
    if (fJobSettings == nullptr) {
      throw AOrvNotReadyException("Unable to create Job Settings");
    }
  }
  fPrinterInformation->SetJSServer(AJobSettingsServer(*fJobSettings));
  if (!fIOConnection) {
    std::vector<AOrvString> types;
    fPrinterInformation->GetSupportedConnectionTypes(types);
    fIOConnection.reset(ACRIOConnection::CreateForCUPSPrinter(
        productName, GetJob().GetEnvironment().GetDeviceURI(), types, fFilterBundle));
  }
  if (!fPrinterStatus) {
    fPrinterStatus.reset(ACRPrinterStatus::Create(*fPrinterInformation));
  }
  if (!fStatusInterpreter) {
    fStatusInterpreter.reset(
        ACRStatusInterpreter::Create(fPrinterStatus.get(), fPrinterInformation.get()));
  }
}

AOrvString ARasterFilter::GetPPDAttribute(const char* name) const {
  ppd_file_t* ppd = GetJob().GetEnvironment().GetCompiledPPD();
// libcups marks the PPD calls deprecated; the queue's PPD is what CUPS gives
// a filter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppd_attr_t* attr = ppd == nullptr ? nullptr : ppdFindAttr(ppd, name, nullptr);
#pragma GCC diagnostic pop
  if (attr == nullptr || attr->value == nullptr) {
    throw AOrvNotFoundException("Attribute not found in ppd");
  }
  return AOrvString(attr->value);
}

ISettingsContainer* ARasterFilter::CreateSettingsContainer() const {
  try {
    std::vector<ISettingsContainer*> readers;
    if (CFDictionaryRef options = GetJob().GetOptions().CreateJobDictionary()) {
      try {
        readers.push_back(APPDDictionarySettingsContainer::Create(options));
      } catch (const AOrvException&) {
        // Left out.
      }
      CFRelease(options);
    }
    if (ppd_file_t* ppd = GetJob().GetEnvironment().GetCompiledPPD()) {
      try {
        readers.push_back(APPDFileSettingsContainer::Create(ppd));
      } catch (const AOrvException&) {
        // Left out.
      }
    }
    std::erase(readers, nullptr);
    if (readers.empty()) {
      return nullptr;
    }
    ISettingsContainer* compound = nullptr;
    try {
      compound = ACompoundSettingsContainer::Create(readers, {}, false);
    } catch (...) {
      for (ISettingsContainer* reader : readers) reader->Release();
      throw;
    }
    for (ISettingsContainer* reader : readers) reader->Release();
    return compound;
  } catch (const std::exception&) {
    return nullptr;
  }
}

PMRect ARasterFilter::GetCustomPaperMargins(const AJobSettings& settings,
                                            const PMRect& sheet) const {
  return fPrinterInformation->GetCustomPaperSizeMargins(
      AJobSettingsServer(settings).GetPaperSourceCodeName(), sheet, PMResolution{72.0, 72.0});
}

void ARasterFilter::UpdateJobSettings(AJobSettings& settings) {
  AutoResource<ISettingsContainer> container(CreateSettingsContainer());
  if (container) {
    APDEManager().ReadCurrentValuesFromContainer(settings, *container, fPrinterInformation.get(),
                                                 fStatusInterpreter.get(), false);
  }
  settings.MakeValid(false, false);
  try {
    // A custom size: the imageable area starts at the origin, the sheet
    // reaches beyond it by the model's margins.
    const APaperSize* paper =
        value_cast<APaperSize>(settings.GetSettingValue(kJobSettingPaperSize));
    if (paper != nullptr && paper->IsCustom() && fPrinterInformation) {
      const PMRect sheet = paper->GetPaperRect();
      const PMRect margins = GetCustomPaperMargins(settings, sheet);
      const double height = sheet.bottom - sheet.top;
      const double width = sheet.right - sheet.left;
      auto* copy = static_cast<APaperSize*>(paper->Clone());
      ASettingValueResource value(copy);
      copy->SetPaperRect(
          PMRect{-margins.top, -margins.left, height - margins.top, width - margins.left});
      copy->SetPageRect(PMRect{0, 0, height - margins.top - margins.bottom,
                               width - margins.left - margins.right});
      for (JobSetting index :
           {kJobSettingPaperSize, kJobSettingSelectedMediaSize, kJobSettingPhysicalMediaSize}) {
        settings.SettingFromIndex(index)->SetValue(value, false, false);
      }
    }
  } catch (const std::exception&) {
    // The size stays as the settings have it.
  }
  settings.SettingFromIndex(kJobSettingJobTitle)
      ->SetValue(ASettingValueResource(AStringValue::CreateFromParameters(GetJob().GetJobTitle())),
                 false, true);
}

bool ARasterFilter::Initialize() {
  try {
    CreateModelComponents();
    if (const IConnectionInfo* info = fIOConnection->GetConnectionInfo()) {
      fPrinterInformation->SetPrinterKindString(info->GetDescriptionString());
    }
    fStatusInterpreter->SetOrvInternalError(kOpeningPrinterConnectionInternalError);
    UpdateJobSettings(*fJobSettings);
    // The defaults file is named after the driver bundle: without it the
    // status interpreter cannot store when the printer last cancelled, and
    // a printer's canceling state never reaches the job.
    ADefaults::Instance().Init(fFilterBundle);
    SetNotification(std::make_unique<AStatusNotificationCUPS>(GetStdErr(), GetJob()));
    fReporter = std::make_unique<AStatusReporter>(
        new AStatusReporterImpl(*this, *fStatusInterpreter, *GetNotification()));
    Validate();
    fState.EnterJobState(AState::kJobStateInitialized);
    return true;
  } catch (const std::exception& e) {
    NoteFailure(e);
    return false;
  }
}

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
  const AJobSettingsServer server(*fJobSettings);
  bool skipPreFilter = false;
  for (;;) {
    std::unique_ptr<AFilterChain> chain(
        orv_filter::CreateFilterChain(GetJob(), GetJobFilePath(), skipPreFilter));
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
    OpenRaster();
    if (fRaster != nullptr || IsAborting(true)) {
      return;
    }
    if (skipPreFilter) {
      fStatusInterpreter->SetOrvInternalError(kOpenFailedError);
      throw AOrvInternalException("Unable to open CUPS raster for reading");
    }
    ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr())
        << "Skipping pre-filter for job" << std::endl;
    // Nobody reads the chain's pipe any more: its children must not block
    // on it while they are joined.
    ::close(GetStdIn());
    fChain->Join();
    ReapGroups(*fChain);
    skipPreFilter = true;
  }
}

void ARasterFilter::OpenRaster() {
  fRasterInput = std::make_unique<orv_filter::ARasterInput>(GetStdIn());
  fRaster = fRasterInput->Open();
  if (fRaster == nullptr) {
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

bool ARasterFilter::BeginJob() {
  try {
    IRenderer* renderer =
        ACRRenderer::Create(fJobSettings.get(), fSender.get(), fPrinterInformation.get(),
                            fPrinterStatus.get(), fIOConnection.get(), fFilterBundle);
    {
      AState::ACriticalSection section(fState);
      fRenderer.reset(renderer);
    }
    const AJobSettingsServer server(*fJobSettings);
    fPage.Initialize(GetJob(), server, *fPrinterInformation, *fRenderer);
    fPage.Attach(fRaster);
    fDataSource = std::make_unique<ARasterDataSourceImplCUPS>(this);
    {
      AState::ACriticalSection section(fState);
      fRenderer->OpenJob();
      fState.EnterJobState(AState::kJobStateJobBegun);
    }
    Validate();
    return true;
  } catch (const std::exception& e) {
    NoteFailure(e);
    return false;
  }
}

bool ARasterFilter::ReadNextPage() {
  return fDataSource && fRenderer && fDataSource->BeginPage(&fPage);
}

bool ARasterFilter::OpenNextPage() {
  if (!fRenderer) {
    return false;
  }
  fRenderer->OpenPage();
  return true;
}

std::int32_t ARasterFilter::CurrentPageNumber() const { return fPage.GetCurrentPageNo(); }

bool ARasterFilter::PrintPage() {
  try {
    while (!IsAborting(true) && !fDataSource->AtEOF()) {
      fRenderer->ProcessOneSystemBand(fDataSource.get());
    }
    return !IsAborting(true);
  } catch (const std::exception& e) {
    NoteFailure(e);
    return false;
  }
}

void ARasterFilter::ClosePage() {
  if (fSender && !fSender->Suspended() && fRenderer) {
    fRenderer->ClosePage();
  }
  if (fDataSource) {
    fDataSource->EndPage(IsAborting(false));
  }
}

bool ARasterFilter::BeginProgress() {
  return fReporter == nullptr || fReporter->BlockForJobProgress();
}

void ARasterFilter::EndProgress() {
  if (fReporter != nullptr) {
    fReporter->UnblockAfterJobProgress();
  }
}

void ARasterFilter::FillNextBand(ARasterBand& band) {
  fPage.FillNextBand(band);
  std::uint32_t const height = fPage.GetHeight();
  if (height == 0 || fNotification == nullptr || !BeginProgress()) {
    return;
  }
  try {
    std::uint32_t const done =
        static_cast<std::uint32_t>((std::uint64_t{height} - fPage.GetLinesLeft()) * 100 / height);
    fNotification->NotifyEvent(kInformationalEventType, "Printing page %d, %d%% complete...",
                               static_cast<int>(fPage.GetCurrentPageNo()), static_cast<int>(done));
  } catch (...) {
    // The band is filled all the same.
  }
  EndProgress();
}

void ARasterFilter::WaitJobCompletion() {
  try {
    if (fSender && !fSender->Suspended()) {
      while (!fSender->Empty() && !fSender->Suspended()) {
        fSender->FlushIO(true);
      }
      fSender->FlushIO(true);
    }
  } catch (const std::exception& e) {
    FailUnlessStopping("Sending the job failed: ", e);
  }
  AState::ACriticalSection section(fState);
  if (fSender && fSender->Suspended() && !IsIOBlocked()) {
    fSender->Resume();
  }
  fState.EnterJobState(AState::kJobStateJobCompleted);
}

void ARasterFilter::EndJob() {
  try {
    fPage.Detach();
    if (fRenderer) {
      if (fSender && fSender->WasCleared()) {
        fRenderer->ClosePage();
      }
      if (!IsIOBlocked()) {
        fRenderer->CloseJob();
      }
    }
  } catch (const std::exception& e) {
    FailUnlessStopping("Ending the job failed: ", e);
  }
  AState::ACriticalSection section(fState);
  fState.EnterJobState(AState::kJobStateJobEnded);
  fRenderer.reset();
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

void ARasterFilter::ReleaseComponents() {
  if (fRaster != nullptr) {
    cupsRasterClose(fRaster);
    fRaster = nullptr;
  }
  fRasterInput.reset();  // its thread ends before the pipe closes
  ::close(GetStdIn());
  if (fReporter != nullptr) {
    // The reporter's thread ends before what it uses goes.
    fReporter->Stop();
    fReporter.reset();
  }
  AState::ACriticalSection section(fState);
  fIOConnection.reset();
  fStatusInterpreter.reset();
  fPrinterStatus.reset();
}

void ARasterFilter::RemoveJobFiles() {
  if (!fSpoolPath.empty()) {
    ::unlink(fSpoolPath.c_str());
    fSpoolPath.clear();
  }
}

void ARasterFilter::TerminateSubFilters(int signal) {
  if (fChain) {
    SignalGroups(*fChain, signal);
    fChain->Terminate(signal);
  }
}

void ARasterFilter::StopJobOutput(bool blocked) {
  if (fSender && (blocked || fPrinterInformation->ModelCanSupportIOSuspended())) {
    fSender->Suspend();
  }
  if (fIOConnection) {
    if (IIOInterface* io = fIOConnection->GetIOInterface()) {
      io->OnCancelPrinting(blocked);
    }
  }
  if (fRenderer) {
    fRenderer->AbortPrinting(blocked);
  }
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

void ARasterFilter::ReportFatalError() {
  if (fReporter != nullptr) {
    fReporter->ReportFatalError();
  }
}

void ARasterFilter::ArmCancelAlarm() { ::alarm(10); }

void ARasterFilter::EndAfterAlarm() {
  ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr())
      << "The cancelled job did not end within its time; ending the driver" << std::endl;
  // The chain is not deleted before Finalize, which cannot run now.
  auto reap = [](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      pid_t const child = ::waitpid(-1, nullptr, WNOHANG);
      if (child < 0) return true;  // no child left
      if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  try {
    TerminateSubFilters(SIGTERM);
    if (!reap(40)) {
      TerminateSubFilters(SIGKILL);
      reap(40);
    }
  } catch (...) {
    // Nothing more to end.
  }
  if (fAlarmSpoolPathSet.load(std::memory_order_acquire)) {
    ::unlink(fAlarmSpoolPath);
  }
  ::_exit(0);
}

namespace {

std::unique_ptr<AProcess> CreateRasterFilter(const AJob& job) {
  // Under cupsd the back end owns the device: the printer's identity comes
  // on the side channel and its status on the back channel, never over a
  // connection of the driver's own (which a one-connection printer would
  // serve only after the job).
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  // The children a sub-filter leaves behind when it ends come to the
  // driver, which reaps them before it exits.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  return std::make_unique<ARasterFilter>(job);
}

[[maybe_unused]] const ModeHookRegistration kFilterHook(&CreateRasterFilter);

}  // namespace

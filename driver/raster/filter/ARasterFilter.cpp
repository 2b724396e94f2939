#include "driver/raster/filter/ARasterFilter.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/process/ACUPSLogStream.h"
#include "driver/process/ADefaults.h"
#include "driver/process/DriverMain.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/filter/SubFilterChain.h"
#include "driver/status/AStatusNotificationCUPS.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/IStatusNotification.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFPreferences.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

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
  if (!fSpoolPath.empty()) {
    ::unlink(fSpoolPath.c_str());
  }
  orv_filter::RemoveTempFolder(fTempFolder);
}

int ARasterFilter::GetId() const { return static_cast<int>(::getpid()); }

void ARasterFilter::Validate() const {
  AFilter::Validate();
  if (fState.GetJobState() == AState::kJobStateNone) {
    return;
  }
  if (!fChain) {
    throw AOrvNotReadyException("'ARasterFilter::Validate()' - inexistent filters chain");
  }
  fChain->Validate();
}

bool ARasterFilter::AdoptJobSettings(const AJobSettingsServer* settings,
                                     IPrinterInformation* printer) {
  return fChain ? fChain->AdoptJobSettings(settings, printer) : false;
}

void ARasterFilter::SetPreferredLanguage(const AOrvString& language) const {
  const void* values[] = {language.GetCFString()};
  CF_auto_ptr<CFArrayRef> languages(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
  CFPreferencesSetAppValue(CFSTR("AppleLanguages"), languages.get(),
                           kCFPreferencesCurrentApplication);
}

void ARasterFilter::SetNotification(std::unique_ptr<IStatusNotification> notification) {
  fNotification = std::move(notification);
}

void ARasterFilter::SetReporter(std::unique_ptr<AStatusReporter> reporter) {
  fReporter = std::move(reporter);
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
            while (!fPageFailed && !IsAborting(true) && BeginPage()) {
              const bool printed = PrintPage();
              if (!printed && !IsAborting(false)) fPageFailed = true;
              EndPage();
            }
            // What the failed page sent still goes out before the job ends.
            if (fPageFailed && !IsAborting(false)) {
              std::string const line =
                  "Printing page " + std::to_string(CurrentPageNumber()) + " failed";
              Fail(line.c_str());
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
      fChain->ReapGroups();
      // A rasteriser that failed may have ended its raster early: the pages
      // printed are not the job.
      if (!fFailed && !IsAborting(false) && fChain->GetExitReason() != 0) {
        Fail("The sub-filters failed");
      }
    } catch (const std::exception&) {
      // The chain has ended on its own.
    }
  }
  // What the sub-filters left goes once none of them runs.
  orv_filter::RemoveTempFolder(fTempFolder);
  fTempFolder.clear();
  AProcess::JoinSelf();
  AFilter::OnTerminateSelf(0);
  SetExitReason(fFailed ? 1 : 0);
  LogOwnUsage();
  fState.EnterJobState(AState::kJobStateJoined);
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

bool ARasterFilter::BeginPage() {
  try {
    // The next page's header is read without the lock: the rasteriser may
    // keep it waiting for as long as it likes, and a cancel must get through.
    if (!ReadNextPage()) {
      return false;
    }
    AState::ACriticalSection section(fState);
    if (!OpenNextPage()) {
      return false;
    }
    fState.EnterJobState(AState::kJobStatePageBegun);
    return true;
  } catch (const std::exception& e) {
    // A page refused by the raster reader, or one the renderer cannot open.
    NoteFailure(e);
    fPageFailed = true;
    return false;
  }
}

// The page line goes out once the page has wholly gone to the output: a
// page cut short, failed, cancelled or stopped by a fatal printer error is
// not counted, and neither is a page whose last bytes still wait in the
// sender's queues (a cancel drops them).  The page's last byte is waited
// for without the lock, so that a cancel gets through meanwhile (the wait
// ends on the sender's suspend or clear); the cancel enters its state under
// the same lock before it says so.  Nothing here waits out a printer error
// the user must clear: a cancel waits for this lock, and the user expects
// it to end the job at once.  So the page line, an accounting line that
// leaves the printer's status message alone, is written without the
// progress section, and rows drained while the page closes write no
// progress line (FillNextBand).
//
// Whether the page was cancelled is read as it closes, under the lock;
// with a sender, one that comes while its last bytes wait still takes the
// page's line.  Without a sender nothing is queued: the page has wholly
// gone as it closes, and its line goes out under that same lock, before
// any cancel's line.
void ARasterFilter::EndPage() {
  unsigned long long sent = 0;
  bool countable = false;
  const auto count = [this] {
    fState.EnterJobState(AState::kJobStatePageEnded);
    if (fNotification != nullptr && (fReporter == nullptr || !fReporter->ReporterStopping())) {
      fNotification->NotifyPageCount(static_cast<unsigned long>(CurrentPageNumber()), 1);
    }
  };
  {
    AState::ACriticalSection section(fState);
    fClosingPage = true;
    try {
      ClosePage();
    } catch (const std::exception& e) {
      NoteFailure(e);
      fPageFailed = true;
    }
    fClosingPage = false;
    countable = !fPageFailed && !IsAborting(false);
    if (!fSender || fPageFailed) {
      if (countable) {
        count();
      } else {
        fState.EnterJobState(AState::kJobStatePageEnded);
      }
      return;
    }
    sent = fSender->QueuedMark();
  }
  const bool written = fSender->AwaitWritten(sent);
  AState::ACriticalSection section(fState);
  if (written && countable && !IsAborting(false)) {
    count();
  } else {
    fState.EnterJobState(AState::kJobStatePageEnded);
  }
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
    // The code base of the PPD generator, the server and kextGen: the job
    // reads the tree its queue's PPD was made from.
    AutoResource<ASundraAttribLoadPolicy> policy(
        ASundraAttribLoadPolicy::Create(kQuillanCodeBase, false));
    fAttributeMgr->Load(resources + "/" + AOrvString(kXMLDataFolderName), false, policy.get(),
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

bool ARasterFilter::Initialize() {
  try {
    MakeJobFolder();
    SetPreferredLanguage(GetJob().GetEnvironment().GetLanguage());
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
    SetReporter(std::make_unique<AStatusReporter>(
        new AStatusReporterImpl(*this, *fStatusInterpreter, *GetNotification())));
    Validate();
    fState.EnterJobState(AState::kJobStateInitialized);
    return true;
  } catch (const std::exception& e) {
    NoteFailure(e);
    return false;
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
    orv_filter::ARasterInput* input = fRasterInput.get();
    fPage.Attach(fRaster.get(), [input] {
      return input != nullptr ? CUPS::ARasterPage::AStreamState{input->AtEnd(), input->Served()}
                              : CUPS::ARasterPage::AStreamState{true, 0};
    });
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
  if (height == 0) {
    return;
  }
  NotifyBandProgress(
      fPage.GetCurrentPageNo(),
      static_cast<std::uint32_t>((std::uint64_t{height} - fPage.GetLinesLeft()) * 100 / height));
}

void ARasterFilter::NotifyBandProgress(std::int32_t page, std::uint32_t done) {
  if (fClosingPage || fNotification == nullptr || !BeginProgress()) {
    return;
  }
  try {
    fNotification->NotifyEvent(kInformationalEventType, "Printing page %d, %d%% complete...",
                               static_cast<int>(page), static_cast<int>(done));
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

void ARasterFilter::ReleaseComponents() {
  fRaster.reset();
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
  auto filter = std::make_unique<ARasterFilter>(job);
  // Tests shorten the cancel's alarm; it is never made longer.
  if (const char* text = std::getenv(ARasterFilter::kCancelAlarmVariable)) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds >= 1 && seconds <= 10) {
      ARasterFilter::AWaitBounds bounds;
      bounds.cancelAlarm = static_cast<std::uint32_t>(seconds);
      filter->SetWaitBounds(bounds);
    }
  }
  return filter;
}

[[maybe_unused]] const ModeHookRegistration kFilterHook(&CreateRasterFilter);

}  // namespace

#pragma once
// The object that prints one CUPS job in the driver's own process: it runs
// the print road (Initialize, Connect, BeginJob, the pages, EndJob,
// Disconnect, Finalize), records where it is in the job state, and takes
// cancel, consume and abort requests from the signal thread (SIGTERM) and
// from the status reporter thread through the running state.
//
// The exit code is 1 after a failed Initialize, Connect, BeginJob or page,
// or an abort, each announced by one "ERROR: " line naming the step; 0 for
// a printed or a cancelled job.  "PAGE: " lines are written only for pages
// that were opened.
//
// Waits that depend on another thread are bounded: the reporter's abort in
// IsAborting, and the termination signal Finalize waits for after an
// abort.  A SIGTERM first sets the I/O cancel token, without the state's
// lock (Connect may hold it while opening retries), then cancels.
//
// Threads: the road runs on the main thread; OnTerminate on the signal
// thread; AbortJob, ConsumeJob and IsStopping on the reporter thread.
//
// The definitions are split by concern: the road (ARasterFilter.cpp), the
// cancel side (ARasterFilterCancel.cpp), the job settings and the PPD
// (ARasterFilterSettings.cpp), the connection, the pens and the
// sub-filters (ARasterFilterConnection.cpp).

#include <cups/raster.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "driver/process/AFilter.h"
#include "driver/process/AFilterChain.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/filter/ARasterFilterState.h"
#include "driver/raster/filter/RasterInput.h"
#include "driver/status/IPrinterModule.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/pmticket/PMTicket.h"

class ACommandSender;
class ARasterDataSourceImplCUPS;
class AStatusReporter;
class IIOConnection;
class IPrinterInformation;
class IPrinterStatus;
class IRenderer;
class IStatusInterpreter;
class IStatusNotification;
namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettings;
class IAttributeMgr;
class ISettingsContainer;
}  // namespace com_orv_cups_tessel1_util_1_0

// Components are made in a fixed order by Initialize (attribute manager,
// printer information, job settings, I/O connection, printer status,
// status interpreter, notification, reporter), Connect (command sender,
// sub-filter chain, raster stream) and BeginJob (renderer, data source).
class ARasterFilter : public AFilter, public IPrinterModule, public IRasterBandProvider {
 public:
  enum ECancelType : std::int32_t {
    kCancelTerminate = 0,  // CUPS cancels the job (SIGTERM)
    kCancelConsume = 1,    // the printer discards the rest of the job
    kCancelAbort = 2,      // a fatal printer error
  };
  // Error states of the interpreted printer status.
  enum EErrorState : std::int32_t { kErrorNone = 0, kErrorRecoverable = 1, kErrorFatal = 2 };

  // The variable that shortens the cancel's alarm for tests: 1 to 10
  // seconds; any other value leaves it at ten.
  static constexpr const char* kCancelAlarmVariable = "ORV_CANCEL_ALARM_SECONDS";

  // Bounds of the waits on other threads, in milliseconds.
  struct AWaitBounds {
    std::uint32_t reporterAbort = 10000;  // IsAborting waiting for AbortJob
    std::uint32_t terminationSignal = 0;  // Finalize after an abort; 0: no wait
    std::uint32_t alarmGrace = 2000;      // the road's own end after the alarm
    std::uint32_t subFilterEnd = 5000;    // the sub-filters' end after a raster that ended
    std::uint32_t installedPens = 10;     // seconds Connect waits for the pens
    std::uint32_t openedReport = 1000;    // Connect for the report of the opened connection
    std::uint32_t cancelAlarm = 10;       // seconds a cancel may take before the alarm
  };

  explicit ARasterFilter(const AJob& job);
  // Leaves the signal thread's list before anything is torn down.
  ~ARasterFilter() override;

  int GetId() const override;
  // SIGTERM only: sets the I/O cancel token, then lets Finalize go on when
  // it waits for the signal, or cancels the job.  SIGALRM (the cancel's
  // alarm ran out) stops the job as if I/O were blocked; when the road has
  // not ended within the grace bound after that (a write the device never
  // takes), EndAfterAlarm ends the driver.  Other signals do nothing.
  void OnTerminate(int signal) override;

  void AbortJob() override;
  bool IsStopping() const override;
  void ConsumeJob() override;
  // Raises the running state for the request and, when it rose, stops what
  // the job state has running.  Never throws.
  void CancelJob(ECancelType type);
  // Whether the job is being stopped; with `wait`, a fatal printer status
  // first waits (bounded) for the reporter's abort.
  bool IsAborting(bool wait) const;

  ARasterFilterState& GetFilterState() { return fState; }

  // The job's part as AFilter checks it; once the job has left its first
  // state the sub-filter chain too, which must exist (AOrvNotReadyException
  // "'ARasterFilter::Validate()' - inexistent filters chain").
  void Validate() const;
  // The chain's answer; false without a chain.
  bool AdoptJobSettings(const AJobSettingsServer* settings, IPrinterInformation* printer) override;
  // The application preference "AppleLanguages" becomes the one language.
  void SetPreferredLanguage(const com_orv_cups_tessel1_util_1_0::AOrvString& language) const;
  void SetWaitBounds(const AWaitBounds& bounds) { fBounds = bounds; }

  // The page's band, then the page's progress line (none for the rows
  // drained while the page closes).
  void FillNextBand(ARasterBand& band) override;
  void LeaveWhiteRowsUnwritten(bool leave) override { fPage.LeaveWhiteRowsUnwritten(leave); }
  // Reads the job's options and PPD into `settings`, makes them valid and
  // gives them the job's title.
  virtual void UpdateJobSettings(com_orv_cups_tessel1_util_1_0::AJobSettings& settings);
  // The job's options over the job's PPD; null when neither can be read.
  com_orv_cups_tessel1_util_1_0::ISettingsContainer* CreateSettingsContainer() const;
  // The value of a PPD attribute; AOrvNotFoundException "Attribute not
  // found in ppd" when the PPD lacks it.
  com_orv_cups_tessel1_util_1_0::AOrvString GetPPDAttribute(const char* name) const;
  const com_orv_cups_tessel1_util_1_0::ABundle& GetFilterBundle() const { return fFilterBundle; }

 protected:
  using AState = ARasterFilterState;

  void ProcessSelf() override;
  void JoinSelf() override;
  void TerminateSelf(int signal) override;

  // The steps of the road; each catches its own failures and answers by
  // its result.
  virtual bool Initialize();
  virtual bool Connect();
  virtual bool BeginJob();
  // Reads the next page's header from the raster; false when there is none.
  // BeginPage runs it without the state's lock.
  virtual bool ReadNextPage();
  // Opens the page just read in the renderer.  BeginPage runs it under the
  // state's lock and reports the page.
  virtual bool OpenNextPage();
  // The current page's number.
  virtual std::int32_t CurrentPageNumber() const;
  virtual bool PrintPage();
  virtual void ClosePage();
  virtual void WaitJobCompletion();
  virtual void EndJob();
  virtual void Disconnect();
  // Releases the components of the job.
  virtual void ReleaseComponents();
  // Removes what the job left (spool file).
  virtual void RemoveJobFiles();

  // What a cancel stops: the sub-filter chain (job state 2), the output of
  // an open job (job states 3 to 5).
  virtual void TerminateSubFilters(int signal);
  virtual void StopJobOutput(bool blocked);
  virtual EErrorState GetErrorState() const;
  virtual bool IsIOBlocked() const;
  // Lets the status reporter write the fatal error it holds back.
  virtual void ReportFatalError();
  // Arms the alarm of a cancel (ten seconds unless the bounds say less).
  virtual void ArmCancelAlarm();
  // On the signal thread, when the road is stuck after the alarm: ends the
  // sub-filters (SIGTERM, then SIGKILL), reaps them, removes the spool file
  // and exits with 0 (the job was cancelled).
  virtual void EndAfterAlarm();

  // Initialize's model components, in their order: attribute manager,
  // printer information, job settings, I/O connection, printer status,
  // status interpreter.  The getters answer null before it ran.
  void CreateModelComponents();
  com_orv_cups_tessel1_util_1_0::IAttributeMgr* GetAttributeManager() const {
    return fAttributeMgr.get();
  }
  IPrinterInformation* GetPrinterInformation() const { return fPrinterInformation.get(); }

  // The model's margins, in points, of the custom paper size `sheet` for
  // the paper source of `settings`.
  virtual PMRect GetCustomPaperMargins(const com_orv_cups_tessel1_util_1_0::AJobSettings& settings,
                                       const PMRect& sheet) const;

  // The printer's installed pens, waited for (bounded) with `wait` when the
  // printer answers status; at the bound the job's pens, with a warning.
  void InitializeInstalledPens(bool wait);
  // Replaces the printer status, taking the reference of `status`.
  void SetPrinterStatus(IPrinterStatus* status);

  // The notification the status lines go through (owned; may be null).
  void SetNotification(std::unique_ptr<IStatusNotification> notification);
  IStatusNotification* GetNotification() const { return fNotification.get(); }
  // The status reporter (owned; may be null).  Initialize makes it; tests
  // give their own.  Its thread must be stopped before what it uses goes.
  void SetReporter(std::unique_ptr<AStatusReporter> reporter);
  // The progress line of a band of `page`, `done` percent of it read; none
  // for the rows drained while the page closes, under the state's lock.
  void NotifyBandProgress(std::int32_t page, std::uint32_t done);

 private:
  bool BeginPage();
  void EndPage();
  void Finalize();
  // One "ERROR: " line naming the failed step, with the reason noted by
  // the step when it has one.
  void Fail(const char* step);
  // The driver's own CPU time and peak memory, as a DEBUG block.
  void LogOwnUsage() const;
  void NoteFailure(const std::exception& error);
  void FailUnlessStopping(const char* what, const std::exception& error);

  void InitializeIOConnection();
  void OpenIOConnection();
  int CreatePCLDumpFileIfNeeded() const;
  void RunSubFiltersChain();
  // The job's own folder, made once in the scheduler's temporary folder:
  // the sub-filters' TMPDIR and the driver's preferences, removed with
  // everything in it however the job ends.
  void MakeJobFolder();
  // Opens the raster stream on the chain's output; `ended` tells, when it
  // cannot, whether the stream had ended.
  void OpenRaster(bool& ended);
  void CheckDeviceState() const;
  // The progress section of the status reporter: true when a line may be
  // written (always without a reporter); EndProgress closes it.
  bool BeginProgress();
  void EndProgress();

  ARasterFilterState fState;
  com_orv_cups_tessel1_util_1_0::ABundle fFilterBundle;
  com_orv_cups_tessel1_util_1_0::AutoResource<com_orv_cups_tessel1_util_1_0::IAttributeMgr>
      fAttributeMgr;
  com_orv_cups_tessel1_util_1_0::AutoResource<IPrinterInformation> fPrinterInformation;
  std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettings> fJobSettings;
  com_orv_cups_tessel1_util_1_0::AutoResource<IIOConnection> fIOConnection;
  com_orv_cups_tessel1_util_1_0::AutoResource<IPrinterStatus> fPrinterStatus;
  com_orv_cups_tessel1_util_1_0::AutoResource<IStatusInterpreter> fStatusInterpreter;
  std::unique_ptr<AStatusReporter> fReporter;
  std::unique_ptr<ACommandSender> fSender;
  std::unique_ptr<AFilterChain> fChain;
  com_orv_cups_tessel1_util_1_0::AutoResource<IRenderer> fRenderer;
  std::unique_ptr<ARasterDataSourceImplCUPS> fDataSource;
  // The raster stream draws on fRasterInput, which outlives it.
  std::unique_ptr<orv_filter::ARasterInput> fRasterInput;
  std::unique_ptr<CUPS::ARasterStream> fRaster;
  CUPS::ARasterPage fPage;
  std::string fSpoolPath;
  // A copy for the signal thread, published before the sub-filters start.
  char fAlarmSpoolPath[4096] = {};
  std::atomic<bool> fAlarmSpoolPathSet{false};
  // The job's folder (MakeJobFolder), removed once the sub-filters are
  // reaped; with a copy for the signal thread, as the spool path's.
  std::string fTempFolder;
  char fAlarmTempFolder[4096] = {};
  std::atomic<bool> fAlarmTempFolderSet{false};
  std::string fFailureReason;  // main thread
  std::unique_ptr<IStatusNotification> fNotification;
  std::atomic<bool> fCancelNotified{false};
  std::atomic<bool> fFailed{false};
  // A page refused, cut short or failed: the road ends after it.
  bool fPageFailed = false;  // main thread
  // EndPage closes the page under the state's lock.
  bool fClosingPage = false;  // main thread
  // The reporter's poll that reports the opened connection; 0: none asked.
  std::uint64_t fOpenedPoll = 0;  // main thread
  AWaitBounds fBounds;
};

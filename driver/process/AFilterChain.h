// An ordered chain of child filters run as a pipeline: each filter's stdout
// feeds the next one's stdin through a pipe, and the read end of the last
// pipe replaces the chain's own stdin descriptor.  That last pipe is a local
// stream socket pair, which the kernel moves bytes through for less.  Run on
// the driver's descriptor 0, the driver afterwards reads the last filter's
// output there.
// Only the first filter gets the job file as its seventh argument.
//
// The chain owns its filters.  Its id is AProcess::kGroupId (0), so its
// usage is that of all waited-for children.
//
// After Join the chain's exit reason is 0 when every filter exited with 0;
// 1 when a filter could not be started; otherwise the status word of the
// first filter that failed.  An "ERROR: " line names each started filter
// that failed.  A chain that was terminated keeps the signal as its exit
// reason; of its filters it names only those that had failed on their own
// before the stop reached them.
//
// Every filter leads a process group of its own (System::Process), so a
// signal reaches the children it started too.  Children a filter leaves
// behind when it ends are handed to the process that asked to be their
// reaper (PR_SET_CHILD_SUBREAPER), which SignalGroups and ReapGroups then
// reach through the filter's group.
#pragma once

#include "driver/process/AFilter.h"
#include "driver/process/AProcess.h"
#include "platform/orvutils/AOrvString.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class AFilterChain : public AProcess {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  AFilterChain();
  // Deletes every filter, in order.
  ~AFilterChain() override;

  // Appends a filter; the chain takes ownership.
  void push_back(AFilter* filter);
  void SetJobFilePath(const AOrvString& path) { fJobFilePath = path; }
  const AOrvString& GetJobFilePath() const { return fJobFilePath; }
  std::size_t size() const { return fFilters.size(); }
  AFilter* at(std::size_t index) const { return fFilters.at(index).get(); }

  int GetId() const override;
  void Terminate(int signal) override;
  // Throws AOrvNotReadyException only.
  void Validate() const;
  // Asks every filter in order; the refusing ones are deleted.  True when
  // at least one filter remains.  When a filter throws, the chain keeps the
  // filters kept so far and the ones not yet asked, and the exception
  // passes.
  virtual bool AdoptJobSettings(const AFilter::AJobSettingsServer* settings,
                                IPrinterInformation* printer);

  // Sends `signal` to the groups of the filters not yet collected and to
  // the groups of collected filters whose left-behind members still run.
  // Safe on the signal thread.
  void SignalGroups(int signal) const;
  // After Join: reaps the left-behind members of the collected filters'
  // groups as they end; a group whose members still run after the end
  // bound is killed (SIGKILL) and waited for once more for the bound.
  void ReapGroups() const;
  // The end bound of ReapGroups (two seconds unless set).
  void SetGroupEndBound(std::chrono::milliseconds bound) { fGroupEndBound = bound; }
  // Waits, for at most `bound`, until every started filter has ended,
  // leaving each ended one to be collected; true when all have.
  bool AwaitFiltersEnded(std::chrono::milliseconds bound) const;

 protected:
  // Starts the children.  A failing pipe, dup or open throws
  // AOrvInternalException with the system's text; the chain's descriptors
  // are closed again.
  void ProcessSelf() override;
  void JoinSelf() override;
  void TerminateSelf(int signal) override;

 private:
  // An "ERROR: " line for each collected filter that failed (with
  // `endedBeforeStopOnly`, only those that ended before the stop); the
  // first failure's status word, else 0.
  int ReportFailures(bool endedBeforeStopOnly) const;

  std::vector<std::unique_ptr<AFilter> > fFilters;
  AOrvString fJobFilePath;
  std::atomic<bool> fTerminated;  // set on the signal thread when it cancels
  bool fStartFailed;              // a filter could not be started
  std::chrono::milliseconds fGroupEndBound{2000};
};

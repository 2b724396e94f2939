// One child filter process: launches one executable with the CUPS filter
// arguments rebuilt from its own copy of the job, and logs the start and the
// end of the child (with its resource usage) as DEBUG lines on stderr.  The
// end is logged once, by whichever of the signal thread (on SIGCHLD) and
// Join collected the child's status.  The logged vectors have the user-info
// of every URI removed by the log stream.
//
// A sub-filter derives from it, passes its executable's path, and overrides
// AdoptJobSettings to add its CUPS options to its job copy.
#pragma once

#include "driver/process/AJob.h"
#include "driver/process/AProcess.h"
#include "platform/orvutils/AOrvString.h"

#include <atomic>
#include <string>

class IPrinterInformation;
namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettingsServer;
}

class AFilter : public AProcess {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using AJobSettingsServer = com_orv_cups_tessel1_util_1_0::AJobSettingsServer;

  // Copies the job and sets the copy's executable path to `path`.
  AFilter(const AJob& job, const AOrvString& path);
  // Does not signal or wait for the child.
  ~AFilter() override;

  int GetId() const override;

  // Takes what the filter needs from the job settings into its job copy;
  // false when the filter is not wanted for this job.  The base accepts
  // the job unchanged.
  virtual bool AdoptJobSettings(const AJobSettingsServer* settings, IPrinterInformation* printer);
  // New vectors for the child, owned by the caller.
  virtual const char** GetEnvironment() const;
  virtual const char** GetArguments() const;

  AJob& GetJob() { return fJob; }
  const AJob& GetJob() const { return fJob; }
  void SetJobFilePath(const AOrvString& path) { fJob.SetJobFilePath(path); }
  const AOrvString& GetJobFilePath() const { return fJob.GetJobFilePath(); }
  const AOrvString& GetExecutablePath() const { return fJob.GetEnvironment().GetExecutablePath(); }
  // Throws AOrvNotReadyException only.
  void Validate() const;

  // The ending of the end-of-child line for a status word, e.g.
  // " exited with no errors." or " crashed on signal 9!".
  static std::string DescribeStatus(int status);

  // Notes, before the filter is stopped, whether its child has already
  // ended on its own (collected, or a zombie still to collect): its failure
  // is then its own, not the stop's.  Safe on the signal thread; the first
  // call decides.
  void NoteEndBeforeStop();
  bool EndedBeforeStop() const { return fEndedBeforeStop.load(); }

 protected:
  // Launches the child and logs its vectors and id.  A launch failure
  // throws before anything is logged.
  void ProcessSelf() override;
  // Collects the child and logs how it ended.  Never throws.
  void OnTerminateSelf(int signal) override;
  // Waits for the child; logs how it ended unless the signal thread did.
  void JoinSelf() override;

 private:
  // The end-of-child lines, once, with the collected status.
  void LogEnd();

  std::atomic<int> fChildId;  // read by the signal thread
  std::atomic<bool> fEndLogged;
  std::atomic<bool> fStopNoted{false};
  std::atomic<bool> fEndedBeforeStop{false};
  AJob fJob;
};

// One CUPS print job as the driver sees it: the CUPS environment, the job's
// options and the filter arguments
//     printer-id jobId userName jobTitle copies options [file]
// An existing job has passed Validate: a non-zero job id and copies, a
// non-empty user name and title.  Every filter process object keeps its own
// copy, from which its child's argument vector is rebuilt.
#pragma once

#include "driver/options/ACupsOptions.h"
#include "driver/process/AEnvironment.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/array_auto_ptr.h"

class AJob {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // Reads the process environment, then Construct and Validate.  Throws
  // AOrvBadParameterException for a wrong argument count or an empty file
  // argument, AOrvNotReadyException when validation fails.
  AJob(const char** argv, int argc);
  // The same with a copy of `environment`.
  AJob(const AEnvironment& environment, const char** argv, int argc);
  AJob(const AJob& other) = default;
  AJob& operator=(const AJob& other);
  void swap(AJob& other) noexcept;

  long GetJobId() const { return fJobId; }
  void SetJobId(long id) { fJobId = id; }
  long GetCopies() const { return fCopies; }
  void SetCopies(long copies) { fCopies = copies; }
  const AOrvString& GetShortUserName() const { return fShortUserName; }
  void SetShortUserName(const AOrvString& name) { fShortUserName = name; }
  const AOrvString& GetJobTitle() const { return fJobTitle; }
  void SetJobTitle(const AOrvString& title) { fJobTitle = title; }
  const AOrvString& GetJobFilePath() const { return fJobFilePath; }
  void SetJobFilePath(const AOrvString& path) { fJobFilePath = path; }
  const ACupsOptions& GetOptions() const { return fOptions; }
  ACupsOptions& GetOptions() { return fOptions; }
  void SetOptions(const ACupsOptions& options) { fOptions = options; }
  const AEnvironment& GetEnvironment() const { return fEnvironment; }
  AEnvironment& GetEnvironment() { return fEnvironment; }

  // Parses the filter arguments; argc 0 counts argv up to its null entry.
  void Construct(const char** argv, int argc);
  // Throws AOrvNotReadyException only.
  void Validate() const;
  // The CUPS filter call for a child: the queue name, the job id, user,
  // title, copies, the options' text and the file when there is one.  The
  // caller owns the vector (free it through an AParamHolder).
  const char** GetArguments() const;
  com_orv_cups_tessel1_util_1_0::array_auto_ptr<char> makeArg(const AOrvString& text) const;
  // Asks the CUPS server to cancel this job (IPP Cancel-Job), with the
  // signals held.  Throws AOrvException (System::kRequestFailedError) when the server cannot be
  // reached; a refused request is not reported.
  void Cancel() const;

 private:
  AEnvironment fEnvironment;
  ACupsOptions fOptions;
  long fJobId = 0;
  AOrvString fShortUserName;
  AOrvString fJobTitle;
  long fCopies = 0;
  AOrvString fJobFilePath;
};

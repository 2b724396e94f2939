#pragma once
// The job as the status reporter sees it (the raster filter implements it).
// Called from the reporter's thread, AbortJob while the reporter holds its
// fatal lock: it must not wait for the job's thread nor call
// ReportFatalError itself.

class IPrinterModule {
 public:
  virtual ~IPrinterModule() {}
  // Cancels the job in abort mode (a fatal printer error).
  virtual void AbortJob() = 0;
  // True once a cancel of the job is under way.  Called from the
  // reporter's thread too, while a job thread may hold the job's own lock
  // and wait in BlockForJobProgress: it answers without waiting for a lock
  // another thread may hold.
  virtual bool IsStopping() const = 0;
  // Cancels the job in consume mode (the printer cancels it).
  virtual void ConsumeJob() = 0;
};

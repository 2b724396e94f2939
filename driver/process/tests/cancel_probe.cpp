// Cancels the job JOB_ID of the queue PRINTER through the job object, as a
// filter would, then reports the job's state.  Run by the cupsd test with
// CUPS_SERVER naming the private scheduler's socket.
#include "TestSupport.h"
#include "driver/process/AJob.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main() {
  testsupport::SetCupsEnvironmentBesideScheduler();
  const char* id = std::getenv("JOB_ID");
  const char* argv[] = {"orvtest", id ? id : "", "root", "title", "1", "", nullptr};
  try {
    AJob(argv, 6).Cancel();
  } catch (const std::exception& e) {
    std::printf("cancel failed: %s\n", e.what());
    return 1;
  }
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "orvtest", 0, CUPS_WHICHJOBS_ALL);
  const char* state = "missing";
  for (int i = 0; i < count; ++i)
    if (jobs[i].id == std::atoi(id ? id : "0"))
      state = jobs[i].state == IPP_JSTATE_CANCELED ? "canceled" : "not canceled";
  cupsFreeJobs(count, jobs);
  std::printf("state: %s\n", state);
  return 0;
}

// Opens the queue's PPD through the job environment, as the driver does
// under cupsd, and reports what happened.  Run by the cupsd test with
// CUPS_SERVER and PRINTER naming the private scheduler's queue (the socket
// answers for the default port).  PPD names no file, so what opens comes
// from the scheduler.
#include "TestSupport.h"
#include "driver/process/AEnvironment.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  testsupport::SetCupsEnvironmentBesideScheduler();
  const testsupport::TempFolder folder("orv-process-files");
  const std::string temporary = folder.Path();
  ::setenv("TMPDIR", temporary.c_str(), 1);

  AEnvironment environment;
  ppd_file_t* first = environment.GetCompiledPPD();
  ppd_file_t* second = environment.GetCompiledPPD();
  AEnvironment copy(environment);
  ppd_file_t* own = copy.GetCompiledPPD();

  int left = 0;
  if (DIR* dir = ::opendir(temporary.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') ++left;
    ::closedir(dir);
  }
  std::printf("opened: %s\nonce: %s\ncopy has its own: %s\nfiles left: %d\nmodel: %s\n",
              first ? "yes" : "no", first && first == second ? "yes" : "no",
              own && own != first ? "yes" : "no", left,
              first && first->modelname ? first->modelname : "-");
  return first ? 0 : 1;
}

#pragma once
// A private X server for a test: Xvfb on a display of its own, stopped by
// its pid when the object goes.

#include <sys/types.h>

#include <string>

namespace orv_test {

class Xvfb {
 public:
  // Starts `Xvfb -displayfd FD -screen 0 1280x1024x24 -nolisten tcp` (found
  // on PATH) and waits on the pipe until the server has written its display
  // number: the server picks a free display, so servers started at once
  // never meet.  Throws std::runtime_error saying why when Xvfb is missing
  // or ends before it names its display (with what it wrote on stderr).
  Xvfb();
  ~Xvfb() { Stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", for DISPLAY or xcb_connect.
  const std::string& Display() const { return fDisplay; }
  int Number() const { return fNumber; }
  // The server's process (0 once stopped).
  pid_t Pid() const { return fPid; }

  // SIGTERM, then waits for the server's exit; SIGKILL when it has not
  // ended within a few seconds.  Idempotent.
  void Stop();

 private:
  pid_t fPid = 0;
  int fExit = -1;  // a pidfd: readable once the server has ended
  int fNumber = -1;
  std::string fDisplay;
};

}  // namespace orv_test

// The entry of Tessel1: one executable, four run modes chosen from the
// command line alone, first match wins:
//   1. argv[1] is exactly "server"                  -> command server
//   2. argc 4: argv[1] exactly "kextGen"            -> USB personalities
//      argc 4 otherwise                             -> CUPS filter
//   3. argc 3                                       -> PPD generation
//   4. anything else                                -> CUPS filter
//
// Filter mode writes nothing but CUPS log lines; a failure ends with one
// "ERROR: " line giving the reason and exit code 1.  A tool mode that fails
// writes one line "ERR " and the reason and returns -1 (exit status 255).
#pragma once

#include <memory>

class AJob;
class AProcess;

enum class RunMode { kFilter, kServer, kKextGenerator, kPPDGenerator };

RunMode SelectRunMode(int argc, const char* const* argv);

// The body of a tool mode (server, kext generator, PPD generator): main's
// argc and argv unchanged; the result is the exit status.  A standard
// exception that leaves it gives the mode's "ERR " line and -1.
using ModeHook = int (*)(int argc, const char** argv);
// The CUPS filter object of a job (filter mode).
using CUPSFilterHook = std::unique_ptr<AProcess> (*)(const AJob& job);

// Sets the body of a tool mode (kFilter is not a tool mode: ignored); a
// null hook restores the not-available answer.  Call at static
// initialisation or before DriverMain, never while a mode runs.
void SetModeHook(RunMode mode, ModeHook hook) noexcept;
void SetCUPSFilterHook(CUPSFilterHook hook) noexcept;

// Registers a hook from a static object of the implementing library.
struct ModeHookRegistration {
  ModeHookRegistration(RunMode mode, ModeHook hook) noexcept { SetModeHook(mode, hook); }
  explicit ModeHookRegistration(CUPSFilterHook hook) noexcept { SetCUPSFilterHook(hook); }
};

// The exit code of filter mode from the CUPS filter object's exit reason.
int DecodeExitReason(int status);

int RunDeviceServer(int argc, const char** argv);
int RunPPDGenerator(int argc, const char** argv);
int RunKextGenerator(int argc, const char** argv);
int RunFilter(int argc, const char** argv);

// Runs the CUPS filter object on descriptors 0, 1 and 2 and gives the exit
// code from its exit reason.  An escaping exception gives one "ERROR: " line
// with its message and exit code 1.
int RunFilterObject(AProcess& filter);

// The CUPS filter object of a job from its hook.  Throws
// AOrvNotReadyException "ARasterFilter - the CUPS filter object is not
// available yet" while none is registered.
std::unique_ptr<AProcess> CreateCUPSFilter(const AJob& job);

// main's body.
int DriverMain(int argc, const char** argv);

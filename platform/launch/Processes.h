#pragma once
// The Process Manager over this user's processes, and starting programs
// (docs/launching.md): the running processes of the table's applications,
// LaunchApplication, the open-documents event, opening files with xdg-open.
//
// Programs start through posix_spawn with an argument vector, never a
// shell, each in a session of its own; a thread of this layer reaps each
// child. When a start returns the program has been executed. Any thread.

#include "platform/launch/LaunchTable.h"
#include "platform/launch/LaunchTypes.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;  // the process id
};
enum : UInt32 { kNoProcess = 0 };

// The next process after `psn` ({0, kNoProcess} starts the walk) among this
// user's processes running an application of the table, in the order of
// their ids: noErr, or procNotFound at the end.
OSErr GetNextProcess(ProcessSerialNumber* psn);

struct ProcessInfoRec {
  UInt32 processInfoLength;
  StringPtr processName;  // a Str255 of the caller, or null: the row's name
  ProcessSerialNumber processNumber;
  OSType processType;       // 'APPL'
  OSType processSignature;  // the row's creator
  FSSpec* processAppSpec;   // may be null: the program
};
// procNotFound when the process no longer runs or runs no application of
// the table.
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
// Does nothing: there is no front process to choose.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);

// The launch parameters: the documents of the open-documents event given
// with the launch (the Mac carries that event here).
struct AppParameters {
  const FSSpec* documents;
  long documentCount;
};
typedef AppParameters* AppParametersPtr;

typedef UInt16 LaunchFlags;
enum : LaunchFlags {
  launchContinue = 0x4000,
  launchNoFileFlags = 0x0800,
  launchUseMinimum = 0x0400,
};
enum : UInt16 { extendedBlock = 0x4C43 };
enum : UInt32 { extendedBlockLen = 32 };

struct LaunchParamBlockRec {
  UInt32 reserved1;
  UInt16 reserved2;
  UInt16 launchBlockID;  // extendedBlock
  UInt32 launchEPBLength;
  UInt16 launchFileFlags;
  LaunchFlags launchControlFlags;
  FSSpec* launchAppSpec;
  ProcessSerialNumber launchProcessSN;  // out
  UInt32 launchPreferredSize;
  UInt32 launchMinimumSize;
  UInt32 launchAvailableSize;
  AppParametersPtr launchAppParameters;  // may be null
};

// Starts the program of launchAppSpec: argv is the program, the table row's
// arguments (none for a program the table lacks), then the documents of the
// parameters. An application of the table that already runs is not started
// again: opWrErr and its serial number. A file that is not a program is
// opened with xdg-open (and so is each document given with it). noErr and
// the new process's serial number; fnfErr when the file does not exist;
// memFullErr when the system has not the memory to start it; otherwise the
// error of the start.
OSErr LaunchApplication(LaunchParamBlockRec* block);

// The open-documents event ('aevt'/'odoc') to a running process: its
// program is started again with the row's arguments and the documents.
// procNotFound when the process does not run; errAEEventNotHandled for any
// other event.
OSErr SendOpenDocumentsEvent(const ProcessSerialNumber* psn, OSType eventClass, OSType eventID,
                             const FSSpec* documents, long count);

namespace orv::launch {

// The ids of this user's processes whose executable is `program` (links
// resolved), in ascending order.
std::vector<pid_t> ProcessesRunning(const std::string& program);
// Those of them that run as a start of the table's `row` makes them: the
// row's program with the row's arguments first (`orv-scan --twain`, not
// any other run of orv-scan), in ascending order.
std::vector<pid_t> ProcessesStartedAs(const Application& row);

// Starts `program` with `arguments` (argv[0] is the program) as described
// above: noErr and *pid (may be null), or the start's error.
OSErr Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid);
// Starts `program` found on PATH with `arguments` (argv[0] is `program`).
OSErr SpawnFromPath(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid);
// Runs `program` found on PATH with `arguments` and answers what it wrote
// on standard output (at most 64 KiB; nothing when it cannot run or fails).
// Waits for its end.
std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments);

// Opens a file (path) or URL with xdg-open: noErr once started. A relative
// path is made absolute from the working folder first, so that xdg-open never
// takes a name such as "-x" for an option.
OSErr OpenWithDefaultProgram(const std::string& pathOrURL);
// Shows the folder holding `path` (a file's or a folder's parent) in the
// desktop's file manager, with xdg-open of that folder as an absolute path:
// noErr once started; fnfErr when nothing is at `path`; paramErr for an
// empty one.
OSErr RevealInFileManager(const std::string& path);

// Starts `program` as Spawn does, but the child is the caller's to wait for
// (WaitForChild) or to hand to the layer's reaper (ReleaseChild).
OSErr SpawnWaitable(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid);
// The same, the child starting in `workingFolder` (a folder it cannot
// enter: the start fails with that error).
OSErr SpawnWaitable(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid, const std::string& workingFolder);
// Waits for the caller's child to end: true with its wait status. False,
// the child still running and still the caller's, when `timeoutMs` passed
// first (a negative time: no limit) or when `stopFd` (-1: none; a pipe a
// signal handler writes to, say) became readable.
bool WaitForChild(pid_t pid, int timeoutMs, int* status, int stopFd = -1);
// Hands a child of the caller to the layer's reaper.
void ReleaseChild(pid_t pid);

}  // namespace orv::launch

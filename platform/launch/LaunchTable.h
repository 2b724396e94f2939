#pragma once
// The table from creator codes to Debian programs (docs/launching.md): the
// key "Applications" of the preferences domain com.orv.launchservices, the
// current user's rows before those of any user. Read afresh on every call;
// any thread.

#include "platform/carbon/MacTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::launch {

// The table's domain and key.
inline constexpr const char* kLaunchTableDomain = "com.orv.launchservices";
inline constexpr const char* kLaunchTableKey = "Applications";

struct Application {
  OSType creator = 0;
  std::string program;                 // absolute path
  std::vector<std::string> arguments;  // before the documents
  std::string name;                    // display name (the program's file name when not given)
  std::string desktopEntry;            // "gimp.desktop"; may be empty
  bool command = false;                // runs once per hand-off, never found running
};

// Every row: the current user's (first row of each creator), then those of
// any user whose creator the user has no row for.
std::vector<Application> ApplicationTable();

std::optional<Application> ApplicationForCreator(OSType creator);
// The row whose program is `path` (both with their links resolved).
std::optional<Application> ApplicationForProgram(const std::string& path);
std::optional<Application> ApplicationForDesktopEntry(const std::string& entry);

// The path with every link resolved; the path itself when it cannot be
// resolved (nothing there).
std::string ResolvedPath(const std::string& path);
// An executable regular file is at the path (links followed).
bool IsProgram(const std::string& path);

// Four characters (Mac Roman) as a code; 0 unless exactly four.
OSType OSTypeFromText(const std::string& text);
// The code's four characters as UTF-8; empty for 0.
std::string TextFromOSType(OSType code);

}  // namespace orv::launch

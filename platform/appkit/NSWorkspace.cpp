/*
 * Finds and starts applications, and hands documents to them. Names are looked up in two ways:
 * FullPathForApplication searches the Applications folder on disk, while LaunchApplication and
 * OpenFile look for a row in the launch table. Both of the latter start programs through Launch,
 * whose opWrErr result means the program is already running. Revealing files and opening URLs go
 * straight to the backend.
 */
#include "platform/appkit/NSWorkspace.h"

#include <sys/stat.h>

#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/cf/OrvRoot.h"
#include "platform/launch/Processes.h"

namespace {

constexpr OSType kCoreEventClass = 0x61657674;      // 'aevt'
constexpr OSType kOpenDocumentsEvent = 0x6F646F63;  // 'odoc'

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The match is exact, case included, and the first matching row is returned as a copy.
std::optional<orv::launch::Application> RowNamed(const std::string& name) {
  if (name.empty()) return std::nullopt;
  for (const orv::launch::Application& row : orv::launch::ApplicationTable()) {
    if (row.name == name) return row;
  }
  return std::nullopt;
}

// LaunchApplication of the row's program with the documents: noErr, opWrErr
// (running; its serial number in *psn) or the start's error.
OSErr Launch(const orv::launch::Application& row, const std::vector<std::string>& documents,
             ProcessSerialNumber* psn) {
  FSSpec program{row.program};
  std::vector<FSSpec> specs;
  for (const std::string& d : documents) specs.push_back(FSSpec{d});
  // Taken once specs is full, since push_back may move its storage. The block only points at these
  // locals, so they must outlive the LaunchApplication call below.
  AppParameters parameters{specs.data(), long(specs.size())};
  LaunchParamBlockRec block{};
  block.launchBlockID = extendedBlock;
  block.launchEPBLength = extendedBlockLen;
  block.launchControlFlags = launchContinue | launchNoFileFlags;
  block.launchAppSpec = &program;
  block.launchAppParameters = documents.empty() ? nullptr : &parameters;
  const OSErr err = LaunchApplication(&block);
  *psn = block.launchProcessSN;
  return err;
}

}  // namespace

NSWorkspace& NSWorkspace::SharedWorkspace() {
  static NSWorkspace workspace;
  return workspace;
}

bool NSWorkspace::SelectFile(const std::string& fullPath) {
  return orv::appkit::CurrentBackend().Reveal(fullPath);
}

void NSWorkspace::OpenURL(const std::string& url) { orv::appkit::CurrentBackend().OpenURL(url); }

std::optional<std::string> NSWorkspace::FullPathForApplication(const std::string& name) const {
  // Only a plain name is accepted, so the result can't lead out of the Applications folder through
  // a slash or "..".
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  const std::string folder = orv::GetOrvRoot() + "/Applications/";
  if (Exists(folder + name)) return folder + name;
  // The name as given is tried first, so "Foo" finds a "Foo" entry before "Foo.app". A name
  // already ending in ".app" doesn't get a second one.
  const bool hasExtension = name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0;
  if (!hasExtension && Exists(folder + name + ".app")) return folder + name + ".app";
  return std::nullopt;
}

bool NSWorkspace::LaunchApplication(const std::string& name) {
  const std::optional<orv::launch::Application> row = RowNamed(name);
  if (!row) return false;
  ProcessSerialNumber psn{};
  const OSErr err = Launch(*row, {}, &psn);
  // A program that is already running counts as launched.
  return err == noErr || err == opWrErr;
}

bool NSWorkspace::OpenFile(const std::string& path, const std::string& application) {
  if (path.empty() || !Exists(path)) return false;
  const std::optional<orv::launch::Application> row = RowNamed(application);
  // An empty or unlisted application name falls back to the default program for the document.
  if (!row) return orv::launch::OpenWithDefaultProgram(path) == noErr;
  ProcessSerialNumber psn{};
  const OSErr err = Launch(*row, {path}, &psn);
  // Any result but opWrErr is final. When the program was already running, the document goes to it
  // as an open-documents event, addressed by the serial number Launch stored in psn.
  if (err != opWrErr) return err == noErr;
  const FSSpec document{path};
  return SendOpenDocumentsEvent(&psn, kCoreEventClass, kOpenDocumentsEvent, &document, 1) == noErr;
}

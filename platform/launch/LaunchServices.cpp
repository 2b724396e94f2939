/*
 * Answers application, creator and display name queries by checking the file system and then
 * looking in the launch table. Each call reads the table again through ApplicationForCreator or
 * ApplicationForProgram, so no result is cached between calls. Icon references stand apart from
 * the table and only carry a path.
 */
#include "platform/launch/LaunchServices.h"

#include <sys/stat.h>

#include <string>

#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "platform/launch/LaunchTable.h"

// Holds its own copy of the path, so it does not depend on the FSSpec it was made from.
struct OpaqueIconRef {
  std::string path;
};

namespace {

// Uses lstat, so a dangling link counts as existing, in step with FSPathMakeRef.
bool Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

OSStatus LSFindApplicationForInfo(OSType creator, CFStringRef, CFStringRef, FSRef* outAppRef,
                                  CFURLRef* outAppURL) {
  if (creator == kLSUnknownCreator) return kLSApplicationNotFoundErr;
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForCreator(creator);
  // A row alone is not enough: its program may not be installed, so it is checked on every lookup.
  // On failure neither output is touched.
  if (!app || !orv::launch::IsProgram(app->program)) return kLSApplicationNotFoundErr;
  if (outAppRef != nullptr) outAppRef->path = app->program;
  if (outAppURL != nullptr) *outAppURL = orv::launch::CreateURLOfPath(app->program, false);
  return noErr;
}

OSStatus LSCopyItemInfoForRef(const FSRef* ref, LSRequestedInfo, LSItemInfoRecord* info) {
  if (ref == nullptr || info == nullptr) return paramErr;
  if (!Exists(ref->path)) return fnfErr;
  info->flags = 0;
  info->filetype = kUnknownType;
  // Links are resolved on both sides of the match, so a reference to a link to a table program
  // also gets that program's creator.
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForProgram(ref->path);
  info->creator = app ? app->creator : kUnknownType;
  return noErr;
}

OSStatus LSCopyDisplayNameForRef(const FSRef* ref, CFStringRef* displayName) {
  if (ref == nullptr || displayName == nullptr) return paramErr;
  if (!Exists(ref->path)) return fnfErr;
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForProgram(ref->path);
  *displayName = orv::launch::CreateString(app ? app->name : orv::launch::LastComponent(ref->path));
  // File names on disk need not be UTF-8; for such a name CreateString gives null, which is
  // reported as kLSUnknownErr.
  return *displayName != nullptr ? OSStatus(noErr) : OSStatus(kLSUnknownErr);
}

OSType UTGetOSTypeFromString(CFStringRef string) {
  // A result of 0 covers both a null string and text that is not a four-character code.
  return string != nullptr ? orv::launch::OSTypeFromText(orv::launch::Utf8(string)) : 0;
}

CFStringRef UTCreateStringForOSType(OSType code) {
  return code != 0 ? orv::launch::CreateString(orv::launch::TextFromOSType(code)) : nullptr;
}

OSErr GetIconRefFromFile(const FSSpec* file, IconRef* icon, SInt16* outLabel) {
  if (file == nullptr || icon == nullptr) return paramErr;
  if (!Exists(file->path)) return fnfErr;
  *icon = new OpaqueIconRef{file->path};
  if (outLabel != nullptr) *outLabel = 0;
  return noErr;
}

OSErr ReleaseIconRef(IconRef icon) {
  // Deleting null does nothing, so a null icon also gets noErr.
  delete icon;
  return noErr;
}

// The pointer belongs to the icon and is invalid once ReleaseIconRef has run; copy the text to
// keep it longer.
const char* IconRefFilePath(IconRef icon) { return icon != nullptr ? icon->path.c_str() : ""; }

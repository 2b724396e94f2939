/*
 * Builds the launch table from two preferences domains and searches it by creator, program or
 * desktop entry. ApplicationTable calls AddRows for the current user and then for any user;
 * AddRows passes each entry through RowOf, which drops unusable rows. The lookups build a fresh
 * table per call and return the first match as an independent copy. Four-character codes are
 * converted here too, through Mac Roman.
 */
#include "platform/launch/LaunchTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/launch/LaunchInternal.h"

namespace orv::launch {

namespace {

// The returned string is borrowed from the row and must not be released or outlive it. A missing
// key and a value of another type both give null, which Utf8 turns into an empty string, so RowOf
// needs no separate checks.
CFStringRef StringValue(CFDictionaryRef row, const char* key) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  const void* value = CFDictionaryGetValue(row, name.get());
  return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()
             ? static_cast<CFStringRef>(value)
             : nullptr;
}

// Borrowed from the row like StringValue's result; a value that is not an array counts as absent.
CFArrayRef ArrayValue(CFDictionaryRef row, const char* key) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  const void* value = CFDictionaryGetValue(row, name.get());
  return value != nullptr && CFGetTypeID(value) == CFArrayGetTypeID()
             ? static_cast<CFArrayRef>(value)
             : nullptr;
}

// A row of the table, or nothing when it lacks a creator or program.
std::optional<Application> RowOf(const void* value) {
  // A property list can hold values of other types, so the type is checked before the cast.
  if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) return std::nullopt;
  CFDictionaryRef row = static_cast<CFDictionaryRef>(value);
  Application app;
  app.creator = OSTypeFromText(Utf8(StringValue(row, "creator")));
  app.program = Utf8(StringValue(row, "program"));
  // OSTypeFromText gives 0 for a missing or malformed creator, so one test covers both. The
  // leading '/' is also what the name fallback below relies on.
  if (app.creator == 0 || app.program.empty() || app.program[0] != '/') return std::nullopt;
  if (CFArrayRef arguments = ArrayValue(row, "arguments")) {
    for (CFIndex i = 0; i < CFArrayGetCount(arguments); ++i) {
      const void* item = CFArrayGetValueAtIndex(arguments, i);
      // Items that are not strings are skipped; the rest keep their order.
      if (item != nullptr && CFGetTypeID(item) == CFStringGetTypeID())
        app.arguments.push_back(Utf8(static_cast<CFStringRef>(item)));
    }
  }
  app.name = Utf8(StringValue(row, "name"));
  if (app.name.empty()) {
    const std::string::size_type slash = app.program.rfind('/');
    // The path starts with '/', so rfind always finds one: "/usr/bin/gimp" gives "gimp".
    app.name = app.program.substr(slash + 1);
  }
  app.desktopEntry = Utf8(StringValue(row, "desktopEntry"));
  // A missing kind, or one other than "command", leaves this false.
  app.command = Utf8(StringValue(row, "kind")) == "command";
  return app;
}

// The rows of one domain, the first of each creator.
void AddRows(CFStringRef user, std::vector<Application>& table) {
  orv::cf::CFHolder<CFStringRef> domain(
      CFStringCreateWithCString(nullptr, kLaunchTableDomain, kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFStringRef> key(
      CFStringCreateWithCString(nullptr, kLaunchTableKey, kCFStringEncodingUTF8));
  // The memory copy goes, so that the file is read as it is now.
  CFPreferencesSynchronize(domain.get(), user, kCFPreferencesAnyHost);
  // The holder owns the copied value, and the rows below are borrowed from it; RowOf copies their
  // text into std::string, so the table stays valid once the value is released.
  orv::cf::CFHolder<CFPropertyListRef> value(
      CFPreferencesCopyValue(key.get(), domain.get(), user, kCFPreferencesAnyHost));
  if (!value) return;
  if (CFGetTypeID(value.get()) == CFArrayGetTypeID()) {
    CFArrayRef rows = static_cast<CFArrayRef>(value.get());
    for (CFIndex i = 0; i < CFArrayGetCount(rows); ++i) {
      std::optional<Application> app = RowOf(CFArrayGetValueAtIndex(rows, i));
      if (!app) continue;
      // A repeated creator is dropped as a whole row: fields are not merged, so a user's row
      // without arguments does not pick up those of the any-user row.
      bool seen = false;
      for (std::size_t k = 0; k < table.size() && !seen; ++k)
        seen = table[k].creator == app->creator;
      // A creator of a row before this domain's (the user's) or earlier in
      // this domain keeps that row.
      if (!seen) table.push_back(std::move(*app));
    }
  }
}

}  // namespace

std::vector<Application> ApplicationTable() {
  std::vector<Application> table;
  // The order gives the user's rows precedence, since AddRows never replaces a creator already in
  // the table.
  AddRows(kCFPreferencesCurrentUser, table);
  AddRows(kCFPreferencesAnyUser, table);
  return table;
}

std::optional<Application> ApplicationForCreator(OSType creator) {
  for (Application& app : ApplicationTable()) {
    // Moving out is fine because the table is a temporary of this call, kept alive until the loop
    // ends.
    if (app.creator == creator) return std::move(app);
  }
  return std::nullopt;
}

std::optional<Application> ApplicationForProgram(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::string wanted = ResolvedPath(path);
  for (Application& app : ApplicationTable()) {
    // A program that is not there resolves to its own path, so it can still match a caller who
    // passes that same path.
    if (ResolvedPath(app.program) == wanted) return std::move(app);
  }
  return std::nullopt;
}

std::optional<Application> ApplicationForDesktopEntry(const std::string& entry) {
  // Without this test an empty entry, which is what a scheme with no default handler gives, would
  // match the first row that has no desktopEntry.
  if (entry.empty()) return std::nullopt;
  for (Application& app : ApplicationTable()) {
    if (app.desktopEntry == entry) return std::move(app);
  }
  return std::nullopt;
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

bool IsProgram(const std::string& path) {
  struct stat info;
  // Folders carry execute permission too, so the regular file test is needed beside access.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

OSType OSTypeFromText(const std::string& text) {
  // Going through a CFString makes the length test count characters, not UTF-8 bytes: "abc•" is 6
  // bytes but 4 characters.
  orv::cf::CFHolder<CFStringRef> string(
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                              CFIndex(text.size()), kCFStringEncodingUTF8, false));
  if (!string) return 0;
  UInt8 bytes[4];
  CFIndex used = 0;
  const CFIndex length = CFStringGetLength(string.get());
  // With a loss byte of 0 the conversion stops at a character Mac Roman lacks, so fewer than 4 are
  // converted and the result is 0.
  const CFIndex converted =
      length == 4 ? CFStringGetBytes(string.get(), CFRangeMake(0, 4), kCFStringEncodingMacRoman, 0,
                                     false, bytes, sizeof bytes, &used)
                  : 0;
  if (converted != 4 || used != 4) return 0;
  // The first character takes the highest byte: "abcd" becomes 0x61626364.
  return OSType(bytes[0]) << 24 | OSType(bytes[1]) << 16 | OSType(bytes[2]) << 8 | bytes[3];
}

std::string TextFromOSType(OSType code) {
  if (code == 0) return "";
  // Reverses the packing in OSTypeFromText, highest byte first. Bytes above 0x7F take several
  // bytes in UTF-8, so the text can be longer than 4 bytes.
  const UInt8 bytes[4] = {UInt8(code >> 24), UInt8(code >> 16), UInt8(code >> 8), UInt8(code)};
  orv::cf::CFHolder<CFStringRef> string(
      CFStringCreateWithBytes(nullptr, bytes, 4, kCFStringEncodingMacRoman, false));
  std::string text = Utf8(string.get());
  return text;
}

}  // namespace orv::launch

/*
 * Answers helper queries by chaining two lookups: xdg-mime names the desktop entry for a scheme,
 * and the launch table maps that entry to a creator and name. An instance holds only its
 * signature, and ICGetPref merely checks that it is not null, so queries share no state. ICStart
 * allocates the instance and ICStop frees it.
 */
#include "platform/launch/InternetConfig.h"

#include <cstring>
#include <string>

#include "platform/launch/LaunchInternal.h"
#include "platform/launch/LaunchTable.h"
#include "platform/launch/Processes.h"

struct OpaqueICInstance {
  OSType signature;
};

namespace {

// "Helper" and the Mac Roman bullet.
constexpr char kHelperPrefix[] = "Helper\xA5";

// The desktop entry xdg-mime names for the scheme's URLs ("" when none).
std::string DefaultHandler(const std::string& scheme) {
  std::string entry = orv::launch::RunForOutput(
      "xdg-mime", {"xdg-mime", "query", "default", "x-scheme-handler/" + scheme});
  // Only the first line counts, without its line end, because the table compares entries exactly:
  // "firefox.desktop\n" must become "firefox.desktop".
  const std::string::size_type end = entry.find_first_of("\r\n");
  if (end != std::string::npos) entry.erase(end);
  while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
  return entry;
}

}  // namespace

OSStatus ICStart(ICInstance* instance, OSType signature) {
  if (instance == nullptr) return paramErr;
  *instance = new OpaqueICInstance{signature};
  return noErr;
}

OSStatus ICStop(ICInstance instance) {
  delete instance;
  return noErr;
}

OSStatus ICGetPref(ICInstance instance, ConstStr255Param key, ICAttr* attr, void* buffer,
                   long* size) {
  if (instance == nullptr || key == nullptr || size == nullptr) return paramErr;
  // The key is a Pascal string: key[0] is the length and no NUL ends it.
  const std::string name(reinterpret_cast<const char*>(key + 1), key[0]);
  const std::size_t prefix = sizeof kHelperPrefix - 1;
  // The prefix is 7 bytes, and a key of just those 7 names no scheme, hence the <=.
  if (name.size() <= prefix || name.compare(0, prefix, kHelperPrefix) != 0)
    return icPrefNotFoundErr;
  std::optional<orv::launch::Application> app =
      orv::launch::ApplicationForDesktopEntry(DefaultHandler(name.substr(prefix)));
  if (!app) return icPrefNotFoundErr;
  // Zeroed first, so the bytes of the name field past the text are copied out as zeros.
  ICAppSpec spec{};
  spec.fCreator = app->creator;
  orv::launch::SetPascal(spec.name, app->name, sizeof spec.name - 1);
  const long needed = long(sizeof spec);
  // A null buffer serves as a size query: *size is set to the bytes needed although the result is
  // paramErr.
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return paramErr;
  }
  std::memcpy(buffer, &spec, sizeof spec);
  *size = needed;
  if (attr != nullptr) *attr = 0;
  return noErr;
}

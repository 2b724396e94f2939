/*
 * Turns the CFString path into UTF-8 and hands it to OpenWithDefaultProgram, whose result becomes
 * the caller's.
 */
#include "platform/launch/AppleHelp.h"

#include "platform/launch/LaunchInternal.h"
#include "platform/launch/Processes.h"

OSStatus AHGotoPage(CFStringRef, CFStringRef path, CFStringRef) {
  const std::string page = orv::launch::Utf8(path);
  if (page.empty()) return paramErr;
  return orv::launch::OpenWithDefaultProgram(page);
}

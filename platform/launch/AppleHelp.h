#pragma once
// Apple Help: a help page opened in the user's viewer (xdg-open of its URL,
// docs/launching.md). Any thread.

#include "platform/cf/CFString.h"
#include "platform/launch/LaunchTypes.h"

// Opens `path`, a file URL string (or an absolute path), with xdg-open: noErr
// once started, paramErr for a null or empty path. The book name and anchor
// are not used.
OSStatus AHGotoPage(CFStringRef bookname, CFStringRef path, CFStringRef anchor);

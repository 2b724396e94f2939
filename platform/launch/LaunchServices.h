#pragma once
// Launch Services and Icon Services over the launch table (LaunchTable.h,
// docs/launching.md): applications found by creator code, a file's creator
// code and display name, four-character codes as strings, icon references.
// Any thread.

#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/LaunchTypes.h"

enum : OSType { kLSUnknownCreator = 0 };

// The application of `creator`: the table's program when it is an
// executable regular file. The bundle identifier and the name are accepted
// and not used. noErr with *outAppRef and *outAppURL (each may be null; the
// URL is the caller's) set, else kLSApplicationNotFoundErr.
OSStatus LSFindApplicationForInfo(OSType creator, CFStringRef bundleID, CFStringRef name,
                                  FSRef* outAppRef, CFURLRef* outAppURL);

typedef UInt32 LSRequestedInfo;
enum : LSRequestedInfo { kLSRequestTypeCreator = 0x00000004 };
struct LSItemInfoRecord {
  UInt32 flags;
  OSType filetype;
  OSType creator;
};
// The creator of the file: the table's creator of the program that is the
// file, else '????'; the type is always '????'. fnfErr when nothing is
// there.
OSStatus LSCopyItemInfoForRef(const FSRef* ref, LSRequestedInfo which, LSItemInfoRecord* info);
// The display name: the table's name of the program that is the file, else
// the file's name. Caller owns *displayName.
OSStatus LSCopyDisplayNameForRef(const FSRef* ref, CFStringRef* displayName);

// A four-character string (Mac Roman) as a code; 0 for any other string.
OSType UTGetOSTypeFromString(CFStringRef string);
// The code as a four-character string; null for 0. Caller owns.
CFStringRef UTCreateStringForOSType(OSType code);

// An icon reference names the file it was made for; nothing is drawn.
typedef struct OpaqueIconRef* IconRef;
// noErr and a new reference (released with ReleaseIconRef), or fnfErr when
// the file does not exist. *outLabel (may be null) is 0.
OSErr GetIconRefFromFile(const FSSpec* file, IconRef* icon, SInt16* outLabel);
OSErr ReleaseIconRef(IconRef icon);
// The file an icon reference was made for.
const char* IconRefFilePath(IconRef icon);

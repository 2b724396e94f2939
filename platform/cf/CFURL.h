// Core Foundation subset: URLs, for local files.
//
// A URL is its string (as given or as built, never re-encoded) and an
// optional base URL that a relative string is resolved against.  Strings
// must be ASCII without blanks or control characters, and every '%' must
// start a two-hex-digit escape; otherwise creation gives null.
//
// Paths become URLs percent-encoded as UTF-8: every byte except letters,
// digits, "-._~/!$&'()*+,;=:@" is escaped.  File URLs are "file://" plus
// the absolute path ("file:///tmp/a%20b"); a directory URL ends in '/'.
// A relative file-system path gets the current directory as its base.
//
// File-system paths from URLs are percent-decoded; as strings they must be
// valid UTF-8 (CFURLCopyFileSystemPath), as bytes any bytes but 0 will do
// (CFURLGetFileSystemRepresentation and file access); a trailing '/' is
// removed except for the root.  Only URLs without a
// scheme or with the "file" scheme (any host empty or "localhost") have
// file-system paths; others give null.
#pragma once

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFURL* CFURLRef;

typedef enum { kCFURLPOSIXPathStyle = 0 } CFURLPathStyle;

CFTypeID CFURLGetTypeID(void);
// base_url may be null.  Null when url_string is not a valid URL.
CFURLRef CFURLCreateWithString(CFAllocatorRef alloc, CFStringRef url_string, CFURLRef base_url);
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef file_path,
                                       CFURLPathStyle path_style, Boolean is_directory);
// buffer holds buf_len bytes of a UTF-8 path (no terminator needed).
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const UInt8* buffer,
                                                 CFIndex buf_len, Boolean is_directory);
// The resolved URL (base applied); a copy of url when it has no base.
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relative_url);

CFStringRef CFURLGetString(CFURLRef url);  // the string without the base
CFURLRef CFURLGetBaseURL(CFURLRef url);    // null when none
// The scheme in lower case; null when there is none.  Caller owns.
CFStringRef CFURLCopyScheme(CFURLRef url);
// The path part, still percent-encoded.  Caller owns.
CFStringRef CFURLCopyPath(CFURLRef url);
Boolean CFURLHasDirectoryPath(CFURLRef url);
// As described at the top; relative URLs give relative paths.  Caller
// owns; null when the URL has no file-system path.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle path_style);
// Writes the zero-terminated UTF-8 path (resolved against the base when
// asked); false when it has none or it does not fit.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolve_against_base, UInt8* buffer,
                                         CFIndex max_buf_len);
// Decoded; "/" for the root, empty for an empty path.  Caller owns.
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// The part after the last '.' of the last component (not counting a
// leading '.'); null when none.  Caller owns.
CFStringRef CFURLCopyPathExtension(CFURLRef url);

// The results are absolute when url is.  A component may hold '/'.
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url,
                                               CFStringRef path_component, Boolean is_directory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef alloc, CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef alloc, CFURLRef url,
                                               CFStringRef extension);
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef alloc, CFURLRef url);

// Percent escapes.  Adding escapes every character outside the URL
// unreserved and sub-delimiter set ("-._~!$&'()*+,;=:@/") plus those in
// legal_to_escape, and leaves those in leave_unescaped (either may be
// null).  Replacing decodes escapes except of characters in
// chars_to_leave_escaped (null: decode none; "" decodes all); null when an
// escape is malformed or not UTF-8.
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef alloc, CFStringRef original,
                                                    CFStringRef leave_unescaped,
                                                    CFStringRef legal_to_escape,
                                                    CFStringEncoding encoding);
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef alloc, CFStringRef original,
                                                       CFStringRef chars_to_leave_escaped);

// Resource access on file URLs.
//
// Properties (keys of the properties dictionary; desired_properties lists
// those wanted, null for all but the directory contents):
//   kCFURLFileExists                boolean
//   kCFURLFileDirectoryContents     array of URLs of the entries of a
//                                   folder, "." and ".." left out, sorted
//                                   by name; folders as directory URLs
//   kCFURLFileLength                number (bytes)
//   kCFURLFileLastModificationTime  date
//   kCFURLFilePOSIXMode             number (the permission bits, 07777)
//   kCFURLFileOwnerID               number
// The data of a folder cannot be read.  On failure the function returns
// false, sets nothing it was asked for, and sets *error_code (when not
// null) to one of the codes below: a URL that is not a file URL gives
// kCFURLUnknownSchemeError; a missing file (ENOENT, ENOTDIR)
// kCFURLResourceNotFoundError; refused access or a folder where a file is
// needed (EACCES, EPERM, EISDIR, EEXIST) kCFURLResourceAccessViolationError;
// anything else kCFURLUnknownError.
extern const CFStringRef kCFURLFileExists;
extern const CFStringRef kCFURLFileDirectoryContents;
extern const CFStringRef kCFURLFileLength;
extern const CFStringRef kCFURLFileLastModificationTime;
extern const CFStringRef kCFURLFilePOSIXMode;
extern const CFStringRef kCFURLFileOwnerID;

enum {
  kCFURLUnknownError = -10,
  kCFURLUnknownSchemeError = -11,
  kCFURLResourceNotFoundError = -12,
  kCFURLResourceAccessViolationError = -13,
  kCFURLRemoteHostUnavailableError = -14,
  kCFURLImproperArgumentsError = -15,
  kCFURLUnknownPropertyKeyError = -16,
  kCFURLPropertyKeyUnavailableError = -17,
  kCFURLTimeoutError = -18
};

// data and properties may each be null (not wanted).  kCFURLFileExists is
// reported (false) for a missing file, which is a success when only
// properties are asked for.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url,
                                                 CFDataRef* resource_data,
                                                 CFDictionaryRef* properties,
                                                 CFArrayRef desired_properties, SInt32* error_code);
// Writes data to the file (created with mode 0666 less the umask, or
// truncated), then applies kCFURLFilePOSIXMode from properties (may be
// null).  With data null only the properties are applied, to an existing
// file.  For a directory URL, data must be null or empty and the folder is
// created (0777 less the umask, then the given mode); an existing folder is
// kept.  The parent folder must exist.
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef data,
                                              CFDictionaryRef properties, SInt32* error_code);
// Removes the file or the empty folder.
Boolean CFURLDestroyResource(CFURLRef url, SInt32* error_code);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string_view>

namespace orv::cf {
// Whether CFURLCreateWithString accepts the text given as UTF-8, without
// making the string or the URL.
bool IsURLString(std::string_view utf8);
}  // namespace orv::cf
#endif

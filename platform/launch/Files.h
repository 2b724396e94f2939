#pragma once
// File references as the File Manager hands them out, over absolute paths
// (LaunchTypes.h): made from paths and URLs and turned back into them.
// Relative paths are refused. Links are not resolved: a reference names
// the path given.

#include "platform/cf/CFURL.h"
#include "platform/launch/LaunchTypes.h"

// The reference of an existing object at `path` (a NUL-terminated UTF-8
// absolute path): noErr; fnfErr when nothing is there; bdNamErr for a
// relative or empty path. *isDirectory (may be null) tells whether it is a
// folder.
OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
// The reference's path, NUL-terminated: noErr, or fileBoundsErr when it does
// not fit in `maxPathSize` bytes.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
// The specification of the referenced object (always noErr for a reference).
OSErr FSRefMakeFSSpec(const FSRef* ref, FSSpec* spec);
// The reference of the specified object: noErr, fnfErr when nothing is
// there.
OSErr FSpMakeFSRef(const FSSpec* spec, FSRef* ref);

// True, and *ref set, when the file URL names an existing object.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref);
// The file URL of the reference (a folder's ends in '/'); caller owns.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref);

namespace orv::launch {

// The absolute path of a file URL; empty when the URL has none (null, not a
// file URL, a relative URL without an absolute base).
std::string PathOfURL(CFURLRef url);
// A file URL of an absolute path; caller owns; null for an empty path.
CFURLRef CreateURLOfPath(const std::string& path, bool isDirectory);

}  // namespace orv::launch

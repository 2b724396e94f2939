#pragma once
// The types and result codes the launching layer speaks (docs/launching.md):
// Pascal strings, file references as absolute paths, the Carbon result codes
// of the File Manager, the Process Manager, Launch Services and Internet
// Config that the scanning application's services answer.

#include "platform/carbon/MacTypes.h"

#include <string>

// Pascal strings: a length byte, then that many bytes.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;

// A file system object that exists, by its absolute path.
struct FSRef {
  std::string path;
};

// A file system object by its absolute path; it need not exist.
struct FSSpec {
  std::string path;
};

enum : OSErr {
  ioErr = -36,
  bdNamErr = -37,
  fnfErr = -43,         // no such file or folder
  wPrErr = -44,         // the volume is read-only
  dupFNErr = -48,       // an object of that name exists
  opWrErr = -49,        // LaunchApplication: the program already runs
  permErr = -54,        //
  dirNFErr = -120,      // the folder does not exist
  procNotFound = -600,  // no such process
  connectionInvalid = -609,
  icPrefNotFoundErr = -666,
  errAEEventNotHandled = -1708,
  fileBoundsErr = -1309,
  afpAccessDenied = -5000,
};

enum : OSStatus {
  kLSApplicationNotFoundErr = -10814,
  kLSUnknownErr = -10810,
};

// The creator and type of no particular program.
inline constexpr OSType kUnknownType = 0x3F3F3F3F;  // '????'

namespace orv::launch {

// The result code of a failed call that set errno: -43 for a missing object,
// -48 for an existing one (a link in the name's place included), -5000 for
// refused access, -44 for a read-only volume, -37 for a bad name, -36 for
// anything else.
OSErr ErrnoToOSErr(int error) noexcept;

// The last component of a path ("" for "/" and "").
std::string LastComponent(const std::string& path);
// The folder of a path ("/" for a component of the root; "" when the path
// has no '/').
std::string ParentFolder(const std::string& path);

}  // namespace orv::launch

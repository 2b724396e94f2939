// Debug dumps: a copy of the device byte stream ("orvdebug.pcl" in the
// folder "orvpcldump") and one file per raw raster page (in "orvrawdump").
//
// The dump folders sit in the user's private temporary folder (see
// FilePathUtil: $TMPDIR or /tmp, then "orv-<uid>", 0700, refused when it is
// a link or someone else's); they are created 0700 and dump files 0600,
// never through a link.  Dumps are made only when the administrator switches
// them on with the environment variable ORV_DEBUG_DUMPS (for CUPS: a SetEnv
// line in cups-files.conf): "pcl", "raw", or both separated by a comma or
// "all".  Nothing a job's options say can switch them on.
//
// URLs returned are owned by the caller.
#pragma once

#include "platform/cf/CFURL.h"
#include "platform/orvutils/AOrvString.h"

#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {
namespace DumpUtils {

enum DumpType { kPCLDump = 0, kRawImageDump = 1 };

extern const char* const kPCLFolderName;          // "orvpcldump"
extern const char* const kRawImageFolderName;     // "orvrawdump"
extern const char* const kPCLDumpFileName;        // "orvdebug.pcl"
extern const char* const kPCLEnableDumpFileName;  // "tempFile"
// The variable that switches dumps on.
extern const char* const kDumpSettingVariable;  // "ORV_DEBUG_DUMPS"

// Whether the administrator's setting switches dumps of `type` on.
bool IsDumpEnabled(DumpType type);

// The folder name of the type; empty for any other value.
AOrvString GetFolderName(DumpType type);
// The dump folder; with `create` a missing one is made (0700).  Null when
// there is no private temporary folder or the type is unknown.
CFURLRef GetFolder(DumpType type, bool create);
// The named file in the type's folder; with `create` a missing file is made
// empty (0600).  Null for a name that is not a plain file name.
CFURLRef GetFileInsideFolder(DumpType type, const AOrvString& name, bool create);
// Opens the named file for writing (created, truncated, never through a
// link) with the permission bits `mode` limited to the owner; -1 when it
// cannot be opened.  The caller owns the descriptor.
int GetFileInsideFolderDesc(DumpType type, const AOrvString& name, std::uint16_t mode);
// An entry named like the dump folder in the user's Desktop folder; with
// `create` the dump folder is made and a link to it is put there (a link
// that cannot be made is no error).
CFURLRef GetLinkToFolder(DumpType type, bool create);

}  // namespace DumpUtils
}  // namespace com_orv_cups_tessel1_util_1_0

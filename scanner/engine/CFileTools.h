#pragma once
// Scan file names: the extension of each output format, names given the
// right extension, and the numbered temporary files of the scan folder.

#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"

#include <string>

// A format code and its extension (with the dot); the first row of a code
// counts.
struct FileFormat {
  int code;
  const char* extension;
};
extern const FileFormat gFileFormat[17];

class CFileTools {
 public:
  // The image handed to the recogniser: "ocrscan.jpg" of the private
  // per-user folder, made anew (exclusively, 0600). False without the
  // folder; the caller owns *url.
  static bool GetReadIrisFile(CFURLRef* url);
  // Whether the recogniser's destination names an existing program.
  static bool ReadIrisAvail();
  // The format's extension; empty for a code the table lacks.
  static std::string Extension(int format);
  // Whether the name ends, compared in lower case, with the format's
  // extension (false for an empty name or one shorter than it).
  static bool sValidFileExtension(const char* name, int format);
  // The name when it already ends (after cutting its last extension) with
  // the format's extension; otherwise the name cut at its last extension
  // plus the format's. Null when the name cannot be had as text; the caller
  // owns the answer.
  static CFStringRef ValidateAndFixExtension(CFStringRef name, int format);
  // "scan" plus the format's extension in the scan folder, an existing
  // file of that name deleted first; null without a scan folder. The caller
  // owns the answer.
  static CFURLRef GetTempFile(int format);
  // The scan file name kept, else "sc" and the tick count as eight
  // lower-case hexadecimal digits, plus the format's extension, in the scan
  // folder; an existing file deleted first.
  static CFURLRef GetLWFFile(int format);
};

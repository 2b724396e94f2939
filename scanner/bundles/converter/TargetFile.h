// The file a conversion writes: a new file beside the target, renamed over
// it once complete, removed when the conversion fails. So a target is made
// or replaced only by a complete file, and no temporary file outlives the
// conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scanner/bundles/converter/Streams.h"

namespace orv::converter {

class TargetFile {
 public:
  TargetFile() = default;
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~TargetFile();

  // Creates ".<name>.<six random characters>" beside `path`, exclusively
  // and without following a link, mode 0600 less the file-creation mask (an
  // existing regular target's permission bits when there is one): 0,
  // kOrvConvertBadArgument for a path without a file name,
  // kOrvConvertTargetNotWritten when the file cannot be made.
  std::int32_t Create(const char* path);
  // The temporary file; valid after a successful Create.
  ByteSink& Sink() { return *fSink; }
  // Writes what is buffered, closes the file and renames it over the
  // target: 0 or kOrvConvertTargetNotWritten.
  std::int32_t Commit();

 private:
  std::string fTarget;
  std::string fTemporary;
  int fFd = -1;
  std::unique_ptr<FileSink> fSink;
  bool fCommitted = false;
};

}  // namespace orv::converter

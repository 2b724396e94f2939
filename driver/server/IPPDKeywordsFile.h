#pragma once
// A file that accumulates the PPD main keywords of every PPD built with it
// across runs (a packaging step reads it).  The PPD generator inserts each
// keyword it writes and flushes once the PPD is complete.

#include "platform/orvutils/AOrvString.h"

class IPPDKeywordsFile {
 public:
  // Writes the file when a keyword was added since it was read; does
  // nothing otherwise.  The file is replaced whole (a temporary file in its
  // folder renamed over it, keeping its mode); a failed write throws
  // AOrvException (-1) naming the file and leaves the old file as it was.
  virtual void Flush() = 0;
  // Adds the keyword; true when it was not in the set yet.
  virtual bool InsertPPDKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) = 0;
  // Does not flush.
  virtual ~IPPDKeywordsFile() = default;
};

#pragma once
// The framework's resource repository: a folder whose "Calvane.plist" (a
// dictionary) may give ink limits, in percent of one solid ink:
//   "DefaultInkLimit" (integer) and "InkLimits" (dictionary: media type
//   code as a decimal string -> integer).
// Limits must lie in 100..400.  A folder without the file keeps the built-in
// limits; a file that is not such a dictionary fails the load.

#include <cstdint>
#include <map>
#include <string>

namespace calvane {

class ResourceTable {
 public:
  // Built-in limits until a repository is loaded.
  ResourceTable();
  // False (and the table unchanged) when the folder cannot be read or its
  // file is malformed.
  bool Load(const std::string& folder);
  int InkLimitPercent(uint32_t mediaType) const;

 private:
  int fDefault;
  std::map<uint32_t, int> fByMedia;
};

}  // namespace calvane

#pragma once
// RunFolder: a folder of one run's working files (the rows of a grid, the
// enhancement tool's frames), made below the private per-user folder with
// mode 0700 under a name no other run has, and removed with everything in
// it when the object goes, whatever the run's result.

#include <string>

namespace orv::stitch {

class RunFolder {
 public:
  // prefix: the start of the folder's name ("mosaic-", say).
  explicit RunFolder(const char* prefix);
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder();

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace orv::stitch

#pragma once
// A temporary folder for a test, removed with everything in it when the
// object goes, folders the test made unreadable or unwritable included.
// A private folder is made 0700 below $TMPDIR (/tmp when TMPDIR is unset or
// empty).  A folder the scheduler's user must read (a private cupsd runs
// its filters as lp) is made 0755 below /tmp, which every user can reach
// whatever $TMPDIR is; nobody but its owner writes it.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orv_test {

class TempFolder {
 public:
  enum class Access { kPrivate, kReadableByAll };

  // `prefix` starts the folder's name (the rest is random).
  explicit TempFolder(const std::string& prefix = "orv-test", Access access = Access::kPrivate) {
    const char* tmp = access == Access::kPrivate ? std::getenv("TMPDIR") : nullptr;
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("TempFolder: cannot make " + pattern + ": " + std::strerror(errno));
    }
    if (access == Access::kReadableByAll && ::chmod(pattern.c_str(), 0755) != 0) {
      const int error = errno;
      ::rmdir(pattern.c_str());
      throw std::runtime_error("TempFolder: cannot open " + pattern + ": " + std::strerror(error));
    }
    fPath = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { Remove(fPath); }

  // The folder itself.
  const std::string& Path() const { return fPath; }
  // A path inside the folder ("" gives the folder).
  std::string PathOf(const std::string& relative) const {
    return relative.empty() ? fPath : fPath + "/" + relative;
  }
  // Writes `content` to a file inside the folder, making the folders on its
  // way; returns its path.
  std::string Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file(PathOf(relative));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out.flush()) throw std::runtime_error("TempFolder: cannot write " + file.string());
    return file.string();
  }
  // Makes a folder (and those on its way) inside the folder; returns its
  // path.
  std::string MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(PathOf(relative));
    return PathOf(relative);
  }

 private:
  static void Remove(const std::string& path) {
    std::error_code error;
    if (std::filesystem::remove_all(path, error) != static_cast<std::uintmax_t>(-1) && !error) {
      return;
    }
    // A test may have taken the rights on a folder away: give them back
    // and try again.
    Open(path);
    std::filesystem::remove_all(path, error);
  }
  static void Open(const std::filesystem::path& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    ::chmod(path.c_str(), 0700);
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
      Open(it->path());
    }
  }

  std::string fPath;
};

}  // namespace orv_test

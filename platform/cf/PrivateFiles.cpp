/*
 * Finds or makes the per-user folder, checking type, owner and mode before the path is handed out,
 * and creates new files that only their owner can open.
 */
#include "platform/cf/PrivateFiles.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace orv::cf {

std::string PrivateFolderPath() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/orv-" + std::to_string(geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat info;
  // lstat does not follow a link, so a link at this path fails S_ISDIR even when it leads to a
  // folder.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    return std::string();
  // Our own folder left open to others (an older umask) is closed first.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::string();
  return folder;
}

int OpenPrivateFile(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace orv::cf

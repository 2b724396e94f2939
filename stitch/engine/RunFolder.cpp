/*
 * Makes a uniquely named folder on construction and deletes it on destruction; an empty path_
 * marks failure.
 */
#include "stitch/engine/RunFolder.h"

#include "platform/cf/LocalSocket.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace orv::stitch {

RunFolder::RunFolder(const char* prefix) {
  const std::string parent = orv::cf::PrivateFolderPath();
  if (parent.empty()) return;
  std::string pattern = parent + "/" + (prefix != nullptr ? prefix : "run-") + "XXXXXX";
  // mkdtemp writes the final name over the six X characters, so it needs a writable,
  // null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return;  // made with mode 0700
  path_ = name.data();
}

RunFolder::~RunFolder() {
  if (path_.empty()) return;
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  // remove_all takes links away without following them.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace orv::stitch

/*
 * Turns texts and paths into the forms a script needs, and creates files in the private temporary
 * folder. PagePaths derives a URL for each page number and passes it through PathOf, which yields
 * an absolute path or an empty string. Both file creators get the folder from PrivateFolder and
 * leave writing and cleaning up to Finish, so a path they return names a completely written file.
 */
#include "scanner/engine/HandOffFiles.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/PrivateFiles.h"
#include "platform/orvutils/FilePathUtil.h"
#include "scanner/services/UtilsQRN.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace handoff {

namespace {

namespace orvutils = com_orv_cups_tessel1_util_1_0;

// Writes and closes `fd` of `path`; the path, or empty (and the file gone)
// when the content could not be written.
std::string Finish(int fd, const std::string& path, const std::string& content) {
  // From here the stream owns the descriptor, and fclose closes both. Only when fdopen fails must
  // the descriptor be closed by hand.
  FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  // Empty content needs its own case, since fwrite of zero bytes returns 0 and would look like a
  // failure.
  bool ok = file && (content.empty() || std::fwrite(content.data(), content.size(), 1, file) == 1);
  // fclose stands before ok so that it runs even after a failed write. Its result counts because
  // buffered data may reach the disk only then.
  ok = file && std::fclose(file) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

// Works byte by byte, which leaves UTF-8 intact: no byte of a multi-byte character equals a
// backslash or a quote.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Runs of slashes and a trailing slash add no empty names: "/Users//a:b/" gives
// "Startup:Users:a/b", and "/" gives just "Startup".
std::string HFSPath(const std::string& posixPath) {
  std::string out = kStartupVolume;
  std::size_t i = 0;
  while (i < posixPath.size()) {
    while (i < posixPath.size() && posixPath[i] == '/') ++i;
    if (i >= posixPath.size()) break;
    std::size_t end = posixPath.find('/', i);
    if (end == std::string::npos) end = posixPath.size();
    out += ':';
    for (std::size_t k = i; k < end; ++k) out += posixPath[k] == ':' ? '/' : posixPath[k];
    i = end;
  }
  return out;
}

std::string PathOf(CFURLRef url) {
  if (!url) return {};
  std::string path(4096, '\0');
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path.data()),
                                        static_cast<CFIndex>(path.size())))
    return {};
  // Cuts the buffer at the terminating NUL; otherwise the string would keep its full 4096 bytes.
  path.resize(path.find('\0'));
  return !path.empty() && path[0] == '/' ? path : std::string();
}

// The result has exactly count entries, in page order, with empty strings for pages without a
// path. A count of zero or less gives an empty list.
std::vector<std::string> PagePaths(CFURLRef url, int count) {
  std::vector<std::string> pages;
  for (int i = 0; i < count; ++i) {
    orv::cf::CFHolder<CFURLRef> page(UtilsQRN::GetCFURLRefFromBase(url, i));
    pages.push_back(PathOf(page.get()));
  }
  return pages;
}

std::string PrivateFolder() {
  orv::cf::CFHolder<CFURLRef> url(orvutils::FilePathUtil::SearchURLInDomainForType(
      orvutils::FilePathUtil::kUserFolderDomain, orvutils::FilePathUtil::kTemporaryItemsFolderType,
      true));
  if (!url) return {};
  const std::string folder = orvutils::FilePathUtil::GetUTF8FileSystemPathForURL(url.get());
  return folder;
}

std::string CreatePrivateFile(const std::string& name, const std::string& content) {
  const std::string folder = PrivateFolder();
  // A slash in the name could lead out of the folder or into a subfolder, so such a name is
  // refused.
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return {};
  const std::string path = folder + "/" + name;
  ::unlink(path.c_str());
  const int fd = orv::cf::OpenPrivateFile(path);
  if (fd < 0) return {};
  return Finish(fd, path, content);
}

std::string CreateUniquePrivateFile(const std::string& prefix, const std::string& content) {
  const std::string folder = PrivateFolder();
  if (folder.empty()) return {};
  std::string path = folder + "/" + prefix + "XXXXXX";
  // Replaces the six X in place, so path holds the real name afterwards.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return {};
  return Finish(fd, path, content);
}

}  // namespace handoff

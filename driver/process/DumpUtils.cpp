#include "driver/process/DumpUtils.h"

#include "driver/process/FileNames.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {
namespace DumpUtils {

const char* const kPCLFolderName = "orvpcldump";
const char* const kRawImageFolderName = "orvrawdump";
const char* const kPCLDumpFileName = "orvdebug.pcl";
const char* const kPCLEnableDumpFileName = "tempFile";
const char* const kDumpSettingVariable = "ORV_DEBUG_DUMPS";

namespace {

const char* FolderName(DumpType type) {
  switch (type) {
    case kPCLDump:
      return kPCLFolderName;
    case kRawImageDump:
      return kRawImageFolderName;
  }
  return nullptr;
}

// The path of the user's folder of `type`; empty when there is none.
std::string UserFolderPath(FilePathUtil::FolderType type, bool create) {
  CF_auto_ptr<CFURLRef> folder(
      FilePathUtil::SearchURLInDomainForType(FilePathUtil::kUserFolderDomain, type, create));
  return folder.get() ? FilePathUtil::GetUTF8FileSystemPathForURL(folder.get()) : std::string();
}

}  // namespace

bool IsDumpEnabled(DumpType type) {
  const char* setting = std::getenv(kDumpSettingVariable);
  if (!setting) return false;
  const std::string wanted = type == kPCLDump ? "pcl" : type == kRawImageDump ? "raw" : "";
  if (wanted.empty()) return false;
  std::string list(setting);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    if (item == wanted || item == "all") return true;
    start = end + 1;
  }
  return false;
}

AOrvString GetFolderName(DumpType type) {
  const char* name = FolderName(type);
  return name ? AOrvString(name) : AOrvString();
}

CFURLRef GetFolder(DumpType type, bool create) {
  const char* name = FolderName(type);
  if (!name) return nullptr;
  const std::string temporary = UserFolderPath(FilePathUtil::kTemporaryItemsFolderType, create);
  if (temporary.empty()) return nullptr;
  const std::string path = temporary + "/" + name;
  CFURLRef folder = FilePathUtil::CreateURLForFileSystemPath(AOrvString(path.c_str()), true);
  if (create && !FilePathUtil::IsDirectoryExistsAtURL(folder))
    FilePathUtil::CreateDirectoryAtURL(folder, 0700, false);
  return folder;
}

CFURLRef GetFileInsideFolder(DumpType type, const AOrvString& name, bool create) {
  const std::string file(name.GetCString());
  if (!IsPlainFileName(file)) return nullptr;
  CF_auto_ptr<CFURLRef> folder(GetFolder(type, create));
  if (!folder.get()) return nullptr;
  const std::string path = FilePathUtil::GetUTF8FileSystemPathForURL(folder.get()) + "/" + file;
  CFURLRef url = FilePathUtil::CreateURLForFileSystemPath(AOrvString(path.c_str()), false);
  if (create &&
      FilePathUtil::IsPrivateFolder(FilePathUtil::GetUTF8FileSystemPathForURL(folder.get())) &&
      !FilePathUtil::IsFileExistsAtURL(url))
    FilePathUtil::CreateFileAtURL(url, 0600);
  return url;
}

int GetFileInsideFolderDesc(DumpType type, const AOrvString& name, std::uint16_t mode) {
  CF_auto_ptr<CFURLRef> url(GetFileInsideFolder(type, name, true));
  if (!url.get()) return -1;
  const std::string path = FilePathUtil::GetUTF8FileSystemPathForURL(url.get());
  const std::string folder = path.substr(0, path.rfind('/'));
  // Someone else's or a shared folder could hold a planted file.
  if (!FilePathUtil::IsPrivateFolder(folder)) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Dumps hold job content: readable by the owner only.
  ::fchmod(fd, static_cast<mode_t>(mode) & 0600);
  return fd;
}

CFURLRef GetLinkToFolder(DumpType type, bool create) {
  const char* name = FolderName(type);
  if (!name) return nullptr;
  const std::string desktop = UserFolderPath(FilePathUtil::kDesktopFolderType, false);
  if (desktop.empty()) return nullptr;
  const std::string link = desktop + "/" + name;
  if (create) {
    CF_auto_ptr<CFURLRef> folder(GetFolder(type, true));
    if (folder.get())
      (void)::symlink(FilePathUtil::GetUTF8FileSystemPathForURL(folder.get()).c_str(),
                      link.c_str());
  }
  return FilePathUtil::CreateURLForFileSystemPath(AOrvString(link.c_str()), true);
}

}  // namespace DumpUtils
}  // namespace com_orv_cups_tessel1_util_1_0

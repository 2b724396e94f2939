/*
 * Prepares the dust stages' diagnostic output: a private folder, appended log text and numbered
 * TIFF dumps. The folder's path is the base for the dump names, and a name found free is then
 * passed on to be created. No state or open file is kept between calls, and failures are reported
 * as an empty string, code 2 or, for the log, not at all.
 */
#include "scanner/enhance/DustDebug.h"

#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/TIFFFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace orv::enhance {

std::string DustDebugFolder() {
  char temp[MAX_PATH] = {};
  if (GetTempPath(sizeof temp, temp) == 0) return {};
  const std::string folder = std::string(temp) + "DNSDebug";
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is ignored because it also fails when the folder already exists; lstat
  // decides in both cases.
  struct stat info {};
  // Only a folder of our own, never a link put in its place.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return {};
  }
  ::chmod(folder.c_str(), 0700);
  return folder;
}

void AppendDustLog(const std::string& path, const char* format, va_list args) {
  if (path.empty() || format == nullptr) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::vdprintf(fd, format, args);
  ::close(fd);
}

std::string NextDustDumpPath(const std::string& folder, const char* prefix) {
  char name[32];
  for (int number = 0; number < 500; ++number) {
    // Prefix "a" and number 7 give a007.tif. The 32 bytes hold a prefix of up to 24 characters
    // beside the digits, the extension and the terminator.
    std::snprintf(name, sizeof name, "%s%.3d.tif", prefix, number);
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return path;
  }
  std::snprintf(name, sizeof name, "%s%.3d.tif", prefix, 0);
  const std::string path = folder + "/" + name;
  ::unlink(path.c_str());
  return path;
}

std::int16_t WriteDustDump(const std::string& path, const std::uint8_t* rows,
                           std::int64_t bytesPerRow, std::int32_t width, std::int32_t height,
                           std::int32_t samples, std::int32_t dpi) {
  if (rows == nullptr || width <= 0 || height <= 0 || samples < 1) return 2;
  auto io = std::make_unique<ExclusiveFileIO>(path.c_str());
  // Something already there is never written over.
  if (io->Exists()) return 2;
  TIFFFile file(std::move(io), 0x4949);
  cTiffLibrary* codec = file.codec();
  if (codec == nullptr) return 2;
  codec->fSubfile.DescribeImage(std::uint32_t(width), std::uint32_t(height), std::uint16_t(samples),
                                16, std::uint32_t(dpi), std::uint32_t(dpi));
  std::int16_t result = codec->PutSubfile() != 0 ? 2 : 0;
  if (result == 0 && codec->PutImage(0, 0, height, rows, bytesPerRow) != 0) result = 2;
  // The file is closed even after a failed write, and an error that shows only on closing still
  // makes the result 2.
  if (file.closeFile() != 0) result = 2;
  return result;
}

}  // namespace orv::enhance

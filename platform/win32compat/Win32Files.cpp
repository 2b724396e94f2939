#include "platform/win32compat/Win32Files.h"

#include "platform/carbon/Timer.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFHolder.h"
#include "platform/orvutils/FilePathUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace FilePathUtil = com_orv_cups_tessel1_util_1_0::FilePathUtil;

namespace {

// Paths longer than this are refused where the layer copies them into its
// own buffers.
constexpr std::size_t kLongestPath = 255;

// A stream over `path`, never through a link in its place; new files 0600.
FILE* OpenStream(LPCSTR path, int flags, const char* mode) {
  if (path == nullptr) return nullptr;
  const int fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) ::close(fd);
  return stream;
}

bool IsPseudoHandle(HANDLE file) {
  const auto value = reinterpret_cast<std::uintptr_t>(file);
  return value >= 0xDEAD0000u && value <= 0xDEADFFFFu;
}

FILE* StreamOf(HANDLE file) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE || IsPseudoHandle(file)) return nullptr;
  return static_cast<FILE*>(file);
}

// The private temporary folder without a trailing '/'; empty when it cannot
// be had.
std::string PrivateFolder() {
  const orv::cf::CFHolder<CFURLRef> url(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kTemporaryItemsFolderType, true));
  if (!url) return std::string();
  std::string path = FilePathUtil::GetUTF8FileSystemPathForURL(url.get());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

HANDLE CreateDefaultFile(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                         DWORD, HANDLE) {
  if (access == DELETE) return nullptr;
  const bool keep = creation == OPEN_EXISTING || access == FILE_READ_DATA || access == GENERIC_READ;
  FILE* stream =
      keep ? OpenStream(path, O_RDWR, "r+") : OpenStream(path, O_RDWR | O_CREAT | O_TRUNC, "w+");
  return stream != nullptr ? stream : INVALID_HANDLE_VALUE;
}

DWORD SetFilePointer(HANDLE file, LONG offset, PLONG, DWORD method) {
  FILE* stream = StreamOf(file);
  if (stream == nullptr || method > FILE_END) return INVALID_SET_FILE_POINTER;
  if (::fseeko(stream, off_t(offset), int(method)) != 0) return INVALID_SET_FILE_POINTER;
  const off_t position = ::ftello(stream);
  return position < 0 ? INVALID_SET_FILE_POINTER : DWORD(position);
}

BOOL ReadFileIO(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED) {
  FILE* stream = StreamOf(file);
  const std::size_t moved =
      stream != nullptr && buffer != nullptr ? std::fread(buffer, 1, count, stream) : 0;
  if (done != nullptr) *done = DWORD(moved);
  return stream != nullptr ? TRUE : FALSE;
}

BOOL WriteFileIO(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED) {
  FILE* stream = StreamOf(file);
  const std::size_t moved =
      stream != nullptr && data != nullptr ? std::fwrite(data, 1, count, stream) : 0;
  if (done != nullptr) *done = DWORD(moved);
  return stream != nullptr ? TRUE : FALSE;
}

BOOL CloseFile(HANDLE file) {
  if (IsPseudoHandle(file)) return TRUE;
  FILE* stream = StreamOf(file);
  if (stream == nullptr) return FALSE;
  return std::fclose(stream) == 0 ? TRUE : FALSE;
}

HANDLE _lopen(LPCSTR path, int mode) {
  if (path == nullptr || std::strlen(path) > kLongestPath) return nullptr;
  char clean[kLongestPath + 1];
  CleanName(clean, path);
  switch (mode) {
    case 0:
      return OpenStream(clean, O_RDONLY, "r");
    case 1:
      return OpenStream(clean, O_RDWR | O_CREAT | O_APPEND, "a+");
    case 2:
      return OpenStream(clean, O_RDWR | O_CREAT | O_TRUNC, "w+");
    default:
      return nullptr;
  }
}

int _lclose(HANDLE file) {
  FILE* stream = StreamOf(file);
  return stream != nullptr ? std::fclose(stream) : -1;
}

int _unlink(LPCSTR path) { return path != nullptr ? ::unlink(path) : -1; }

void CleanName(LPSTR out, LPCSTR path) {
  if (out == nullptr) return;
  std::size_t n = 0;
  for (std::size_t i = 0; path != nullptr && path[i] != '\0'; ++i) {
    if (path[i] == '\\') continue;
    out[n++] = i == 1 && path[i] == ':' ? '_' : path[i];
  }
  out[n] = '\0';
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  return path != nullptr && ::mkdir(path, 0700) == 0 ? TRUE : FALSE;
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  const std::string folder = PrivateFolder();
  if (folder.empty()) return 0;
  const std::string path = folder + "/";
  if (buffer != nullptr && size > path.size()) std::memcpy(buffer, path.c_str(), path.size() + 1);
  return DWORD(path.size());
}

UINT GetTempFileName(LPCSTR, LPCSTR prefix, UINT unique, LPSTR out) {
  if (out != nullptr) out[0] = '\0';
  const std::string folder = PrivateFolder();
  if (out == nullptr || folder.empty()) return 0;
  std::string start = prefix != nullptr ? prefix : "";
  for (char& c : start) {
    if (c == '/') c = '_';
  }
  UINT number = unique;
  if (number == 0) {
    UnsignedWide now{};
    Microseconds(&now);
    number = now.lo;
  }
  const int written =
      std::snprintf(out, MAX_PATH, "%s/%s%08x.TMP", folder.c_str(), start.c_str(), number);
  if (written < 0 || std::size_t(written) >= MAX_PATH) {
    out[0] = '\0';
    return 0;
  }
  return unique != 0 ? unique : 1;
}

/*
 * Picks one profile text for a scanner model and looks up named sections in it. The constructor
 * loads the device's text and the model's compressed file into two CSPFSrc objects, compares their
 * VERSION values and copies the winner into fText. Number lookups use sgets to find the key line;
 * GetTheMatrix then reads on from the same Reader, and TokenValue converts each token. Raw lookups
 * search fText directly. Lookups leave fText unchanged and start from its beginning, so they can
 * run in any order after construction.
 */
#include "scanner/device/profile/ScannerProfile.h"

#include "platform/win32compat/Win32Files.h"
#include "scanner/device/log/HResult.h"
#include "scanner/device/profile/Huff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char kSeparators[] = " ,\t\n\r";

// Copies `length` bytes and a terminator into a new block.
std::unique_ptr<char[]> CopyText(const char* text, std::size_t length) {
  auto copy = std::make_unique<char[]>(length + 1);
  // The length test keeps a null `text` with length 0 away from memcpy. Zero bytes inside the text
  // are copied too, but the lookups stop at the first one.
  if (length > 0) std::memcpy(copy.get(), text, length);
  copy[length] = '\0';
  return copy;
}

// The decimal number at the start of `token` (sign, digits, point,
// exponent), 0.0 when it starts with none.
double TokenValue(const char* token) {
  // The number is rebuilt piece by piece because std::from_chars takes no leading '+'. Anything
  // after the number is ignored, so "1.5x" gives 1.5.
  const char* p = token;
  std::string number;
  if (*p == '+' || *p == '-') {
    if (*p == '-') number += '-';
    ++p;
  }
  bool digits = false;
  while (*p >= '0' && *p <= '9') number += *p++, digits = true;
  if (*p == '.') {
    number += *p++;
    while (*p >= '0' && *p <= '9') number += *p++, digits = true;
  }
  if (!digits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    // The exponent is kept only when it has a digit: "2e" gives 2, "2e+1" gives 20.
    const char* q = p + 1;
    std::string exponent = "e";
    if (*q == '+' || *q == '-') exponent += *q++;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') exponent += *q++;
      number += exponent;
    }
  }
  double value = 0.0;
  // On a number out of range from_chars leaves `value` alone, so "1e999" gives 0.0.
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

// A base name that names a file in the profile folder and nothing else.
bool UsableBaseName(const char* name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden names. In the loop below, the
  // unsigned cast keeps bytes above 0x7F from counting as control characters where char is signed.
  if (name == nullptr || name[0] == '\0' || name[0] == '.') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
  }
  return true;
}

// A text without a readable VERSION section counts as 0.0, which still beats the constructor's
// starting value of -1.0.
double VersionOf(const char* text) {
  double version = 0.0;
  if (!CScannerProfile::ParseScannerProfile("VERSION", "", &version, 1, text)) version = 0.0;
  return version;
}

// Writes the device's text with its terminator into the private temporary
// folder; false when the file cannot be made.
bool DumpDeviceText(const char* text, std::size_t length, std::string& path) {
  char folder[MAX_PATH] = {};
  if (GetTempPath(sizeof folder, folder) == 0) return false;
  path = std::string(folder) + "SPF_hw.txt";
  // O_NOFOLLOW makes the open fail if the name is a symbolic link, and 0600 gives a newly made
  // file to its owner only. An existing file is emptied first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  const std::size_t total = length + 1;
  // write may take fewer bytes than asked, so the loop continues from where it stopped; an
  // incomplete dump returns false.
  while (done < total) {
    const ssize_t n = ::write(fd, text + done, total - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  return done == total;
}

}  // namespace

int CSPFSrc::LoadFromBuffer(const char* text, long length, int flag) {
  if (text == nullptr || length < 0 || flag != 0) return 0;
  fText = CopyText(text, std::size_t(length));
  fLength = std::size_t(length);
  return 1;
}

int CSPFSrc::LoadFromFile(const std::string& path, std::string* error) {
  std::string bytes;
  if (!orv::scandevice::ReadProfileFile(path, &bytes, error)) return 0;
  orv::scandevice::MemoryByteSource source(bytes.data(), bytes.size());
  CHuff huff;
  huff.HuffDecode(source);
  // A decoded size of 0 stores nothing yet still returns 1, so callers must ask Present() whether
  // there is a text. The kept length ends at the first zero byte.
  if (huff.GetSize() != 0) {
    const std::size_t length = std::strlen(huff.Text());
    fText = CopyText(huff.Text(), length);
    fLength = length;
  }
  return 1;
}

CScannerProfile::CScannerProfile(const char* baseName, const unsigned char* deviceText,
                                 unsigned long deviceLength, const std::string& supportFolder)
    : fLog(std::make_unique<CKembraLog>()) {
  CKembraHRESULT hr("CScannerProfile::Constructor");
  CSPFSrc device;
  // The limit is tested before the length is narrowed to long. A null text skips this test and is
  // refused by LoadFromBuffer.
  if (deviceText != nullptr && deviceLength > orv::scandevice::kMaxProfileText) {
    fLog->LogPrintf("SPF: device text of %lu bytes is too long", deviceLength);
  } else if (device.LoadFromBuffer(reinterpret_cast<const char*>(deviceText), long(deviceLength),
                                   0) == 0) {
    fLog->LogString("SPF: ISPF interface not available");
  }

  CSPFSrc file;
  if (supportFolder.empty()) {
    fLog->LogString("SPF: no scanner support folder");
  } else if (!UsableBaseName(baseName)) {
    fLog->LogString("SPF: the profile's base name names no file");
  } else {
    fFilePath = supportFolder + "/SPF/" + baseName + ".spf";
    std::string error;
    struct stat info;
    // A model without a file of its own is no fault; what is there and
    // cannot be read is named.
    if (file.LoadFromFile(fFilePath, &error) == 0 && ::lstat(fFilePath.c_str(), &info) == 0)
      fLog->LogPrintf("SPF: %s", error.c_str());
  }

  if (!device.Present() && !file.Present()) {
    fLog->LogString(kLogError, "Failed load of SPF data from all sources");
    return;
  }
  double best = -1.0;
  if (device.Present()) {
    fText = CopyText(device.Text(), device.Length());
    best = VersionOf(device.Text());
    fLog->LogPrintf(kLogText, "using ISPF data: version %f, size %d", best,
                    int(device.Length() + 1));
    std::string path;
    // The log switch is tested first, so no dump file is made while it is off.
    if (fLog->IsEnabled(0x1000000) && DumpDeviceText(device.Text(), device.Length(), path)) {
      fLog->LogPrintf("txt version of SPF data dumped to %s", path.c_str());
    }
  }
  if (file.Present()) {
    const double version = VersionOf(file.Text());
    // Strictly greater: device 1.2 and file 1.3 keep the file, while 1.2 and 1.2 keep the device's
    // text. Without a device text `best` is still -1.0, so a file of version 0.0 is taken.
    if (version > best) {
      fText = CopyText(file.Text(), file.Length());
      fLog->LogPrintf(kLogText, "using SPF data from .SPF: version %f, size %d", version,
                      int(file.Length() + 1));
    }
  }
}

// Either '\n' or '\r' ends a piece, so "\r\n" yields the line and then a piece holding only "\n".
// A line longer than the buffer comes in parts: with size 512, the first part has 511 characters
// and the next call continues there. On null the position does not move.
char* CScannerProfile::sgets(char* buffer, int size, Reader& reader) {
  if (buffer == nullptr || size < 2 || reader.text == nullptr) return nullptr;
  const char* start = reader.text + reader.position;
  int n = 0;
  while (n < size - 1 && start[n] != '\0') {
    const char c = start[n++];
    if (c == '\n' || c == '\r') break;
  }
  if (n == 0) return nullptr;
  // A last line without its line end is never used.
  const char last = start[n - 1];
  if (n < size - 1 && last != '\n' && last != '\r') return nullptr;
  // A piece that fills the buffer without a line end is returned only if more text follows;
  // otherwise it is the unfinished last line.
  if (n == size - 1 && last != '\n' && last != '\r' && start[n] == '\0') return nullptr;
  std::memcpy(buffer, start, std::size_t(n));
  buffer[n] = '\0';
  reader.position += std::size_t(n);
  return buffer;
}

// Values may spread over several lines, and pieces without tokens are passed over. Nothing stops
// at the next section's key: a word there is read as 0.0, so `count` must match the section. On
// failure, values already stored stay in `values`.
bool CScannerProfile::GetTheMatrix(double* values, const char* separators, unsigned short count,
                                   Reader& reader) {
  if (count == 0 || values == nullptr) return false;
  char line[kLineBuffer];
  char* rest = nullptr;
  bool haveLine = false;
  unsigned short stored = 0;
  // One step per line read and per token taken.
  for (int steps = 0;;) {
    char* token = haveLine ? strtok_r(nullptr, separators, &rest) : nullptr;
    if (token == nullptr) {
      if (++steps > kMaxSteps || sgets(line, sizeof line, reader) == nullptr) return false;
      haveLine = true;
      token = strtok_r(line, separators, &rest);
      if (token == nullptr) continue;
    }
    // Line reads and tokens share one budget: six values on two lines ending in '\n' take eight
    // steps.
    if (++steps > kMaxSteps) return false;
    values[stored++] = TokenValue(token);
    if (stored == count) return true;
  }
}

bool CScannerProfile::ParseScannerProfile(const char* name, const char* tag, double* values,
                                          unsigned short count) const {
  return ParseScannerProfile(name, tag, values, count, fText.get());
}

bool CScannerProfile::ParseScannerProfile(const char* name, const char* tag, double* values,
                                          unsigned short count, const char* text) {
  if (text == nullptr || name == nullptr) return false;
  std::string key = name;
  if (tag != nullptr && tag[0] != '\0') key += std::string("_") + tag;
  Reader reader{text, 0};
  char line[kLineBuffer];
  while (sgets(line, sizeof line, reader) != nullptr) {
    if (line[0] == '#' || (line[0] == '/' && line[1] == '/')) continue;
    char copy[kLineBuffer];
    std::memcpy(copy, line, sizeof copy);
    char* rest = nullptr;
    const char* first = strtok_r(copy, kSeparators, &rest);
    // The whole first token must equal the key, so "SLIDE" does not match "SLIDE_LOG". The first
    // match decides the result, even when its values cannot be read.
    if (first != nullptr && key == first) {
      return GetTheMatrix(values, kSeparators, count, reader);
    }
  }
  return false;
}

bool CScannerProfile::ParseScannerProfileRaw(const char* name, char* destination,
                                             unsigned long capacity, unsigned long* length) const {
  if (name == nullptr || name[0] == '\0' || capacity == 0 || destination == nullptr ||
      length == nullptr || !fText) {
    return false;
  }
  const std::string_view text(fText.get());
  const std::string open = std::string(name) + "\r\n";
  // Both marks need "\r\n"; a block whose marks end in a bare "\n" is not found.
  const std::size_t opening = text.find(open);
  if (opening == std::string_view::npos) return false;
  const std::size_t closing = text.find("/" + open);
  if (closing == std::string_view::npos) return false;
  const std::size_t start = opening + open.size();
  std::size_t size = capacity - 1;
  // For "RCF\r\nabc\r\n/RCF\r\n" start is 5 and closing is 10, so the five bytes "abc\r\n" are
  // copied; a capacity of 4 cuts them to "abc". The stored length leaves out the terminator.
  if (closing >= start) size = std::min<std::size_t>(size, closing - start);
  // Never past the end of the text.
  size = std::min(size, text.size() - start);
  std::memcpy(destination, text.data() + start, size);
  destination[size] = '\0';
  *length = size;
  return true;
}

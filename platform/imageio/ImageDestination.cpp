#include "platform/imageio/Codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orv::imageio {

using detail::Fail;

namespace {

// The process's umask, read without changing it (umask(2) would, for every
// thread): the "Umask:" line of /proc/self/status; 022 when it is not there.
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (status != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
  }
  return static_cast<mode_t>(mask & 0777);
}

}  // namespace

// Writes `bytes` to a new temporary file beside `path`, then renames it
// over `path`; on any failure the temporary goes and `path` is untouched.
// The temporary is made 0600 by mkostemp; the file then gets 0644 less
// the umask, as a plain create would give it, since a picture is for other
// programs to read.
bool WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    std::string* why) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(why, path + ": " + std::strerror(errno));
  if (::fchmod(fd, 0644 & ~CurrentUmask()) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(why, path + ": " + std::strerror(e));
  }
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<std::size_t>(n);
  }
  const int error = errno;
  if (put != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0) {
    if (put == bytes.size()) ::close(fd);
    ::unlink(temp.c_str());
    return Fail(why, path + ": " + std::strerror(put != bytes.size() ? error : errno));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return Fail(why, path + ": " + std::strerror(e));
  }
  return true;
}

std::unique_ptr<ImageDestination> ImageDestination::CreateWithFile(const std::string& path,
                                                                   const std::string& type) {
  if (!IsKnownType(type) || path.empty()) return nullptr;
  std::unique_ptr<ImageDestination> d(new ImageDestination());
  d->path_ = path;
  d->type_ = type;
  return d;
}

std::unique_ptr<ImageDestination> ImageDestination::CreateWithData(std::vector<std::uint8_t>* out,
                                                                   const std::string& type) {
  if (!IsKnownType(type) || out == nullptr) return nullptr;
  std::unique_ptr<ImageDestination> d(new ImageDestination());
  d->data_ = out;
  d->type_ = type;
  return d;
}

void ImageDestination::AddImage(const RGBView& image, const DestinationProperties& properties) {
  image_ = image;
  properties_ = properties;
  added_ = true;
}

bool ImageDestination::Finalize(std::string* why) {
  if (finalized_) return Fail(why, "destination: finalized already");
  if (!added_) return Fail(why, "destination: no image");
  if (image_.pixels == nullptr || image_.bytesPerRow < static_cast<std::size_t>(image_.width) * 3)
    return Fail(why, "destination: bad pixels");
  finalized_ = true;
  std::vector<std::uint8_t> bytes;
  bool ok = false;
  if (type_ == kTypeJPEG)
    ok = detail::JpegEncode(image_, properties_, bytes, why);
  else if (type_ == kTypePNG)
    ok = detail::PngEncode(image_, properties_, bytes, why);
  else if (type_ == kTypeTIFF)
    ok = detail::TiffEncode(image_, properties_, bytes, why);
  else
    ok = detail::BmpEncode(image_, bytes, why);
  if (!ok) return false;
  if (data_ != nullptr) {
    *data_ = std::move(bytes);
    return true;
  }
  return WriteFileWhole(path_, bytes, why);
}

}  // namespace orv::imageio

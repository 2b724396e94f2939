/*
 * Opens an encoded image from a file or a byte vector, picks its codec by the leading bytes, and
 * decodes it on request. One table ties a type identifier to a signature test, a header reader and
 * a decoder. Opening loads the bytes, tries the signatures and fills the properties; CreateImage
 * later finds the same table row through the stored type and runs its decoder over the kept bytes.
 * Codecs report bare reasons, and the source puts its name in front.
 */
#include "platform/imageio/Codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace orv::imageio {

using detail::Bytes;
using detail::Fail;

namespace {

struct Codec {
  const char* type;
  bool (*magic)(Bytes);
  bool (*properties)(Bytes, ImageProperties&, std::string*);
  bool (*decode)(Bytes, RGBImage&, std::string*);
};

bool IsJpeg(Bytes b) {
  return b.size >= 3 && b.data[0] == 0xFF && b.data[1] == 0xD8 && b.data[2] == 0xFF;
}
bool IsPng(Bytes b) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size >= 8 && std::memcmp(b.data, kSig, 8) == 0;
}
bool IsTiff(Bytes b) {
  return b.size >= 4 &&
         ((b.data[0] == 'I' && b.data[1] == 'I' && b.data[2] == 42 && b.data[3] == 0) ||
          (b.data[0] == 'M' && b.data[1] == 'M' && b.data[2] == 0 && b.data[3] == 42));
}
bool IsBmp(Bytes b) { return b.size >= 2 && b.data[0] == 'B' && b.data[1] == 'M'; }

// No two signatures share a first byte, so at most one row matches. IsKnownType reads this table
// too, and ImageDestination::Finalize writes BMP for a known type it has no branch for, so a new
// row needs a branch there and an entry in TypeIdentifiers.
const Codec kCodecs[] = {
    {kTypeJPEG, IsJpeg, detail::JpegProperties, detail::JpegDecode},
    {kTypePNG, IsPng, detail::PngProperties, detail::PngDecode},
    {kTypeTIFF, IsTiff, detail::TiffProperties, detail::TiffDecode},
    {kTypeBMP, IsBmp, detail::BmpProperties, detail::BmpDecode},
};

const Codec* CodecOf(const std::string& type) {
  for (const Codec& c : kCodecs)
    if (type == c.type) return &c;
  return nullptr;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(why, path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(why, path + ": not a file");
  }
  // Checked before the resize, so an oversized file costs no allocation; a file of exactly the
  // limit passes.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return Fail(why, path + ": over the limit of a source's bytes");
  }
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // read may return less than asked, so the loop goes on until the size from fstat is filled or
  // nothing more comes; the vector is then cut to what was got.
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return true;
}

}  // namespace

const std::vector<std::string>& TypeIdentifiers() {
  static const std::vector<std::string> kTypes = {kTypeJPEG, kTypePNG, kTypeTIFF, kTypeBMP};
  return kTypes;
}

bool IsKnownType(const std::string& type) { return CodecOf(type) != nullptr; }

RGBView ViewOf(const RGBImage& image) {
  return {image.pixels.data(), image.width, image.height,
          static_cast<std::size_t>(image.width) * 3};
}

// Rounds first, then clamps: 0.856 gives 86, 0 gives 1 and 1.5 gives 100.
int JpegQuality(double factor) {
  const long q = std::lround(100.0 * factor);
  return static_cast<int>(std::clamp(q, 1L, 100L));
}

ImageSource::~ImageSource() = default;

std::unique_ptr<ImageSource> ImageSource::CreateWithFile(const std::string& path,
                                                         std::string* why) {
  std::unique_ptr<ImageSource> s(new ImageSource());
  s->name_ = path;
  if (!ReadFile(path, s->bytes_, why) || !s->Open(why)) return nullptr;
  return s;
}

std::unique_ptr<ImageSource> ImageSource::CreateWithData(std::vector<std::uint8_t> bytes,
                                                         std::string* why) {
  if (bytes.size() > kMaxFileBytes) {
    Fail(why, "data: over the limit of a source's bytes");
    return nullptr;
  }
  std::unique_ptr<ImageSource> s(new ImageSource());
  s->name_ = "data";
  s->bytes_ = std::move(bytes);
  if (!s->Open(why)) return nullptr;
  return s;
}

bool ImageSource::Open(std::string* why) {
  const Bytes b{bytes_.data(), bytes_.size()};
  for (const Codec& c : kCodecs) {
    if (!c.magic(b)) continue;
    std::string reason;
    if (!c.properties(b, properties_, &reason)) return Fail(why, name_ + ": " + reason);
    type_ = c.type;
    return true;
  }
  return Fail(why, name_ + ": not an image of a known type");
}

bool ImageSource::CreateImage(RGBImage& out, const DecodeOptions& options, std::string* why) const {
  const Codec* c = CodecOf(type_);
  // Decoding into a local leaves `out` as it was on failure.
  RGBImage image;
  std::string reason;
  if (c == nullptr || !c->decode({bytes_.data(), bytes_.size()}, image, &reason))
    return Fail(why, name_ + ": " + reason);
  // Orientations 0 (none) and 1 (upright) need no turn. A 4000 x 3000 image with orientation 6 and
  // maxPixelSize 1000 becomes 3000 x 4000, then 750 x 1000.
  if (options.applyOrientation && properties_.orientation > 1)
    image = Orient(image, properties_.orientation);
  if (options.maxPixelSize > 0) image = ScaleToFit(image, options.maxPixelSize);
  out = std::move(image);
  return true;
}

}  // namespace orv::imageio

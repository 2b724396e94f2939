/*
 * Finds the orientation in a TIFF structure, builds a minimal structure that holds one, and
 * supplies the failure and size checks the codecs share. Reading goes through a bounds-checked
 * reader whose byte order is set from the first two bytes, then follows the header's offset to the
 * first directory and scans its entries. Damaged input gives 0, the same answer as a missing tag,
 * so callers cannot tell the two apart. What the builder writes for an orientation from 1 to 8,
 * the reader returns unchanged.
 */
#include "platform/imageio/Codecs.h"

namespace orv::imageio::detail {

namespace {

constexpr unsigned kOrientationTag = 274;
constexpr unsigned kTypeShort = 3;
constexpr std::size_t kEntryBytes = 12;

struct Reader {
  Bytes b;
  bool little;
  bool U16(std::size_t at, unsigned& v) const {
    // Comparing the remaining length, not at + 2, keeps a huge offset from wrapping past the
    // check.
    if (at > b.size || b.size - at < 2) return false;
    v = little ? (b.data[at] | b.data[at + 1] << 8) : (b.data[at] << 8 | b.data[at + 1]);
    return true;
  }
  bool U32(std::size_t at, std::uint32_t& v) const {
    if (at > b.size || b.size - at < 4) return false;
    const std::uint8_t* p = b.data + at;
    v = little ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                  std::uint32_t{p[3]} << 24)
               : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
                  std::uint32_t{p[3]});
    return true;
  }
};

}  // namespace

int ReadTiffOrientation(Bytes tiff) {
  if (tiff.size < 8) return 0;
  Reader r{tiff, false};
  if (tiff.data[0] == 'I' && tiff.data[1] == 'I')
    r.little = true;
  else if (!(tiff.data[0] == 'M' && tiff.data[1] == 'M'))
    return 0;
  unsigned magic = 0;
  std::uint32_t ifd = 0;
  // The number 42 is read in the byte order just chosen, so a wrong order mark is refused here as
  // well.
  if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd)) return 0;
  unsigned count = 0;
  if (!r.U16(ifd, count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    // Entries follow the 2-byte count: with the directory at 8, entry 0 starts at 10 and entry 1
    // at 22.
    const std::size_t entry = std::size_t{ifd} + 2 + i * kEntryBytes;
    unsigned tag = 0, type = 0;
    std::uint32_t n = 0;
    if (!r.U16(entry, tag) || !r.U16(entry + 2, type) || !r.U32(entry + 4, n)) return 0;
    if (tag != kOrientationTag) continue;
    unsigned v = 0;
    // A single SHORT is stored in the entry's own value field at offset 8, so there is no further
    // offset to follow.
    if (type != kTypeShort || n != 1 || !r.U16(entry + 8, v)) return 0;
    // The first orientation entry decides; a value outside 1 to 8 counts as none, and later
    // entries are not tried.
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 0;
  }
  return 0;
}

// The bytes 1, 18 spell the tag, 1 * 256 + 18 = 274. The value is cut to one byte and its range is
// not checked here.
std::vector<std::uint8_t> MakeOrientationTiff(int orientation) {
  const auto o = static_cast<std::uint8_t>(orientation);
  return {'M', 'M', 0, 42, 0, 0, 0, 8,              // header, IFD0 at 8
          0,   1,                                   // one entry
          1,   18,  0, 3,  0, 0, 0, 1, 0, o, 0, 0,  // orientation, SHORT, 1
          0,   0,   0, 0};                          // no next IFD
}

bool Fail(std::string* why, const std::string& text) {
  // The reason is optional; returning false lets callers report and leave in one statement.
  if (why != nullptr) *why = text;
  return false;
}

bool CheckSize(std::int64_t width, std::int64_t height, const std::string& where,
               std::string* why) {
  if (width <= 0 || height <= 0)
    return Fail(why, where + ": image size " + std::to_string(width) + " x " +
                         std::to_string(height) + " is empty");
  // The sides are tested before the product, so the multiplication sees only sides within the
  // limit.
  if (width > kMaxDimension || height > kMaxDimension ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels)
    return Fail(why, where + ": image size " + std::to_string(width) + " x " +
                         std::to_string(height) + " is over the limits");
  return true;
}

}  // namespace orv::imageio::detail

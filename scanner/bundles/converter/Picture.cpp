/*
 * Decodes one picture by demanding, field after field, the form written for RGB, grey or line art,
 * and refuses a deviation instead of interpreting it. ReadPicture drives a single Reader from
 * front to back and lends it to the helpers for the pixel map, the colour table and the rows, so
 * their calls must follow the order of the fields. Each row is unpacked into a scratch buffer,
 * checked for padding where it is indexed, and then spread into image->samples.
 */
#include "scanner/bundles/converter/Picture.h"

#include <algorithm>
#include <cstring>

#include "scanner/bundles/converter/PackBits.h"

namespace orv::converter {

namespace {

// Big-endian reading that fails, once and for good, at the end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : fData(data), fSize(size) {}
  bool Ok() const { return fOk; }
  std::size_t Offset() const { return fAt; }
  std::size_t Left() const { return fSize - fAt; }

  // fAt moves only after the bound has passed, so it stays at or below fSize and Left() cannot
  // wrap. Once fOk is false, even Take(0) gives null.
  const std::uint8_t* Take(std::size_t count) {
    if (!fOk || Left() < count) {
      fOk = false;
      return nullptr;
    }
    const std::uint8_t* p = fData + fAt;
    fAt += count;
    return p;
  }
  std::uint32_t U16() {
    const std::uint8_t* p = Take(2);
    return p == nullptr ? 0 : std::uint32_t{p[0]} << 8 | p[1];
  }
  std::uint32_t U32() {
    // The halves are read in two statements because the operands of | have no fixed order of
    // evaluation.
    const std::uint32_t high = U16();
    return high << 16 | U16();
  }
  // Checks that the next 16-bit value is `want`.
  bool Expect16(std::uint32_t want) { return U16() == want && fOk; }
  // A failed read yields 0, so fOk is tested after the value; otherwise an expected 0 would pass
  // at the end of the data.
  bool Expect32(std::uint32_t want) { return U32() == want && fOk; }
  // A rectangle that must be (0, 0, height, width).
  bool ExpectFrame(std::uint32_t height, std::uint32_t width) {
    return Expect16(0) && Expect16(0) && Expect16(height) && Expect16(width);
  }

 private:
  const std::uint8_t* fData;
  std::size_t fSize;
  std::size_t fAt = 0;
  bool fOk = true;
};

// The pixel map after the row bytes: the forms written for RGB, grey and
// line art, told apart by the pixel size.
struct PixMapForm {
  std::uint32_t packType;
  std::uint32_t pixelType;
  std::uint32_t pixelSize;
  std::uint32_t components;
  std::uint32_t componentSize;
  bool operator==(const PixMapForm&) const = default;
};
constexpr PixMapForm kDirectForm{kPictPackComponents, kPictDirectPixels, 32, 3, 8};
constexpr PixMapForm kGreyForm{0, 0, 8, 1, 8};
constexpr PixMapForm kLineArtForm{0, 0, 1, 1, 1};

double DpiOf(std::uint32_t fixed) { return fixed / 65536.0; }

bool ReadPixMap(Reader& in, std::uint32_t height, std::uint32_t width, PixMapForm* form,
                PictImage* image) {
  if (!in.ExpectFrame(height, width) || !in.Expect16(0)) return false;
  form->packType = in.U16();
  if (!in.Expect32(0)) return false;
  image->xDpi = DpiOf(in.U32());
  image->yDpi = DpiOf(in.U32());
  form->pixelType = in.U16();
  form->pixelSize = in.U16();
  form->components = in.U16();
  form->componentSize = in.U16();
  return in.Expect32(0) && in.Expect32(0) && in.Expect32(0);
}

// The colour table that grey (256 entries, index 0 white) or line art (two
// entries, 0 black) has: true when it is exactly that one.
bool ReadColourTable(Reader& in, bool lineArt) {
  const std::uint32_t entries = lineArt ? 2 : 256;
  if (!in.Expect32(0) || !in.Expect16(0) || !in.Expect16(entries - 1)) return false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Grey falls in steps of 256: index 0 is 0xFF00, index 254 is 0x0100, index 255 is 0. Line art
    // has 0 and 0xFFFF.
    const std::uint32_t level = lineArt ? i * 0xFFFF : (255 - i) * 256;
    if (!in.Expect16(i) || !in.Expect16(level) || !in.Expect16(level) || !in.Expect16(level)) {
      return false;
    }
  }
  return true;
}

// One stored row of `rowBytes` into `out` (`packedBytes` long when coded).
bool ReadRow(Reader& in, std::uint32_t rowBytes, std::uint8_t* out, std::size_t packedBytes) {
  if (rowBytes < kPictPackedRowMinimum) {
    const std::uint8_t* p = in.Take(rowBytes);
    if (p != nullptr) std::memcpy(out, p, rowBytes);
    return p != nullptr;
  }
  const std::uint32_t length = rowBytes > kPictShortCountRow ? in.U16() : [&in] {
    const std::uint8_t* p = in.Take(1);
    return p == nullptr ? 0u : std::uint32_t{*p};
  }();
  // A length that could not be read is 0, but Take still answers null here, since the earlier
  // failure sticks.
  const std::uint8_t* coded = in.Take(length);
  return coded != nullptr && UnpackBits(coded, length, out, packedBytes);
}

// The bits of an indexed row past its pixels are 0.
bool PaddingClear(const std::uint8_t* row, std::uint32_t rowBytes, std::uint32_t pixelBits) {
  // Ten line-art pixels in a 2-byte row: pixelBits is 10, so the mask 0xFF >> 2 = 0x3F tests the
  // low six bits of row[1], and the loop starts at 2 with nothing left.
  if (pixelBits % 8 != 0 && (row[pixelBits / 8] & (0xFF >> (pixelBits % 8))) != 0) return false;
  for (std::uint32_t i = (pixelBits + 7) / 8; i < rowBytes; ++i) {
    if (row[i] != 0) return false;
  }
  return true;
}

}  // namespace

// The image is filled in on the way, so after false its fields may be partly set.
bool ReadPicture(const std::uint8_t* picture, std::size_t size, PictImage* image,
                 std::size_t maxSamples) {
  Reader in(picture, size);
  const std::uint32_t pictureSize = in.U16();
  if (!in.Expect16(0) || !in.Expect16(0)) return false;
  const std::uint32_t height = in.U16();
  const std::uint32_t width = in.U16();
  // The picture stores only the low 16 bits of its size: 70000 bytes give 4464. Ok() catches a
  // size or dimension that was cut off.
  if (!in.Ok() || height == 0 || width == 0 || height > kPictMaxDimension ||
      width > kPictMaxDimension || (size & 0xFFFF) != pictureSize) {
    return false;
  }
  if (!in.Expect16(kPictOpVersion) || !in.Expect16(kPictVersion2) || !in.Expect16(kPictOpHeader) ||
      !in.Expect16(kPictHeaderVersion) || !in.Expect16(0)) {
    return false;
  }
  const std::uint32_t xRes = in.U32();  // the pixel map's, below
  const std::uint32_t yRes = in.U32();
  if (!in.ExpectFrame(height, width) || !in.Expect32(0)) return false;

  const std::uint32_t opcode = in.U16();
  // A direct pixel map has a base address before its row bytes. On a mismatch the field becomes 0,
  // which the flag test below refuses.
  const std::uint32_t rowField = opcode == kPictOpDirectBitsRect
                                     ? (in.Expect32(kPictDirectBaseAddress) ? in.U16() : 0)
                                     : in.U16();
  if (!in.Ok() || (opcode != kPictOpDirectBitsRect && opcode != kPictOpPackBitsRect) ||
      (rowField & kPictPixMapFlag) == 0) {
    return false;
  }
  const std::uint32_t rowBytes = rowField & ~std::uint32_t{kPictPixMapFlag};
  const bool direct = opcode == kPictOpDirectBitsRect;
  PixMapForm form{};
  if (!ReadPixMap(in, height, width, &form, image) || image->xDpi != DpiOf(xRes) ||
      image->yDpi != DpiOf(yRes)) {
    return false;
  }
  const bool lineArt = !direct && form == kLineArtForm;
  // Indexed rows are padded to an even length; RGB is even anyway at four bytes a pixel. Width 10
  // in RGB needs 40 bytes, width 5 in grey 6, width 17 in line art 4.
  const std::uint32_t wantRowBytes = direct    ? width * 4
                                     : lineArt ? (width + 15) / 16 * 2
                                               : (width + 1) / 2 * 2;
  if ((direct ? form != kDirectForm : !lineArt && form != kGreyForm) || rowBytes != wantRowBytes ||
      rowBytes > kPictMaxRowBytes) {
    return false;
  }
  if (!direct && !ReadColourTable(in, lineArt)) return false;
  if (!in.ExpectFrame(height, width) || !in.ExpectFrame(height, width) || !in.Expect16(0)) {
    return false;
  }

  image->width = width;
  image->height = height;
  image->channels = direct ? 3 : 1;
  image->bits = lineArt ? 1 : 8;
  const std::size_t samples = std::size_t{image->channels} * width * height;
  if (samples > maxSamples) return false;
  image->samples.assign(samples, 0);
  // The coded part of a direct row is its three planes; short rows are
  // stored whole, 0, red, green, blue a pixel.
  const std::size_t packedBytes = direct ? std::size_t{3} * width : rowBytes;
  std::vector<std::uint8_t> row(std::max<std::size_t>(rowBytes, packedBytes));
  // The loop writes channels × width bytes a row, which adds up to exactly `samples`; `out` has no
  // other bound.
  std::uint8_t* out = image->samples.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    if (!ReadRow(in, rowBytes, row.data(), packedBytes)) return false;
    if (!direct && !PaddingClear(row.data(), rowBytes, width * form.pixelSize)) return false;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (direct && rowBytes < kPictPackedRowMinimum) {
        if (row[4 * x] != 0) return false;
        for (std::uint32_t c = 0; c < 3; ++c) *out++ = row[4 * x + 1 + c];
      } else if (direct) {
        // The planes lie one after the other: with width 4, pixel 1 is at row[1], row[5] and
        // row[9].
        for (std::uint32_t c = 0; c < 3; ++c) *out++ = row[c * width + x];
      } else if (lineArt) {
        *out++ = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        *out++ = static_cast<std::uint8_t>(255 - row[x]);
      }
    }
  }
  // The end opcode starts at an even offset from the picture's first byte, so an odd total is
  // followed by one zero byte.
  if (in.Offset() % 2 != 0) {
    const std::uint8_t* pad = in.Take(1);
    if (pad == nullptr || *pad != 0) return false;
  }
  if (!in.Expect16(kPictOpEnd) || in.Left() != 0) return false;
  return true;
}

}  // namespace orv::converter

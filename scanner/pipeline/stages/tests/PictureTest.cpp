// The pixel-map description of an image and the memory destination's
// picture: fields and colour tables by type, the PNG handed over through
// the board, and the refusals.
#include <gtest/gtest.h>

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/stages/CPictSection.h"
#include "scanner/pipeline/stages/TPictHandle.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"

#include <png.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using orv_test::MakeMap;

// Makes a pixel-map section from a transform map and reads its fields and colour table back for
// several image types. The memory destination is then fed rows through a chain and leaves a PNG on
// the board, which is decoded and compared with colours worked out straight from the source bytes.
// Reading the picture takes it off the board, so the first read has to keep it. The last test
// refuses chosen allocations or gives a row that is too long, and checks the result codes.
struct Colour {
  int red, green, blue;
  bool operator==(const Colour&) const = default;
};

Colour Entry(const ColorTable& table, int i) {
  const RGBColor& c = table.ctTable[i].rgb;
  return Colour{c.red, c.green, c.blue};
}

// Sixteen colours, entry i = (16i, 255 - 16i, 8i).
ThtPalette SixteenColours() {
  ThtPalette palette;
  palette.count = 16;
  for (int i = 0; i < 16; ++i) {
    palette.entries[i] = ThtPaletteEntry{std::uint16_t(i), std::uint16_t(16 * i),
                                         std::uint16_t(255 - 16 * i), std::uint16_t(8 * i)};
  }
  return palette;
}

TEST(CPictSectionTest, FieldsAndColourTablesByType) {
  static const ThtPalette palette = SixteenColours();
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    const ThtPalette* palette;
    SInt16 pixelType, pixelSize, cmpCount, cmpSize;
    bool flag;
    int entries;  // 0: no table of its own
    int filled;   // the entries that carry their index as value
    std::vector<std::pair<int, Colour>> expected;
  };
  const Colour white{0xFF00, 0xFF00, 0xFF00}, black{0, 0, 0};
  // Palette levels sit in the high byte of the 16-bit components, so the 240, 15, 120 of entry 15
  // appear as 0xF000, 0x0F00, 0x7800. The 256 grays run down from white, with 0xFE00 at entry 1,
  // and the 16 grays run up in steps of 0x1100. The 1-bit table uses the full 0xFFFF for white.
  const Row rows[] = {
      {"colour", kTypeXRGB8, nullptr, 16, 32, 3, 8, true, 0, 0, {}},
      {"gray: 0 white",
       kTypeGray8Aligned,
       nullptr,
       0,
       8,
       1,
       8,
       true,
       256,
       256,
       {{0, white}, {1, {0xFE00, 0xFE00, 0xFE00}}, {255, black}}},
      {"16 grays: 0 black",
       kTypeGray4Aligned,
       nullptr,
       0,
       4,
       1,
       4,
       true,
       16,
       16,
       {{0, black}, {1, {0x1100, 0x1100, 0x1100}}, {15, white}}},
      {"1 bit: 0 black, 1 white",
       kTypeLineArtAligned,
       nullptr,
       0,
       1,
       1,
       1,
       false,
       2,
       2,
       {{0, black}, {1, {0xFFFF, 0xFFFF, 0xFFFF}}}},
      {"16 colours in 256 entries",
       kTypeIndexed8Aligned,
       &palette,
       0,
       8,
       1,
       8,
       true,
       256,
       16,
       {{0, {0, 0xFF00, 0}}, {15, {0xF000, 0x0F00, 0x7800}}, {16, black}, {255, black}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TransformMap map = MakeMap(row.type, kFormatPixMap, 37, 5, 300);
    map.fPalette = const_cast<ThtPalette*>(row.palette);
    CPictSection section;
    ASSERT_TRUE(section.Create(map));
    const PixMap& pm = **section.GetPixMapHandle();
    EXPECT_EQ(pm.pixelType, row.pixelType);
    EXPECT_EQ(pm.pixelSize, row.pixelSize);
    EXPECT_EQ(section.bitsPerPixel(), row.pixelSize);
    EXPECT_EQ(pm.cmpCount, row.cmpCount);
    EXPECT_EQ(pm.cmpSize, row.cmpSize);
    // rowBytes carries the pixel-map flag together with the row length, so each part is masked out
    // and checked by itself.
    EXPECT_EQ(pm.rowBytes & kPixMapFlag, row.flag ? kPixMapFlag : 0);
    EXPECT_EQ(pm.rowBytes & kRowBytesMask, map.fBytesPerRow);
    EXPECT_EQ(pm.hRes, 300 << 16);
    EXPECT_EQ(pm.bounds.bottom, 5);
    EXPECT_EQ(pm.bounds.right, 37);
    EXPECT_EQ(section.GetLine(3), section.GetBits() + 3 * map.fBytesPerRow);
    const ColorTable& table = **pm.pmTable;
    // ctSize is the number of entries less one, so the colour type, which has no table of its own,
    // shows -1.
    EXPECT_EQ(table.ctSize + 1, row.entries);
    EXPECT_EQ(table.ctFlags, 0);
    for (const auto& [at, colour] : row.expected) {
      EXPECT_EQ(Entry(table, at), colour) << "entry " << at;
      // Entries beyond the palette's own colours have value 0: with 16 colours, entry 15 holds 15
      // and entry 16 holds 0.
      EXPECT_EQ(table.ctTable[at].value, at < row.filled ? at : 0) << "entry " << at;
    }
  }
}

// A PNG decoded to 8-bit RGB, and the pixels a metre of its pHYs chunk.
struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t ppm = 0;
  Colour At(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (std::size_t(y) * width + x) * 3;
    return Colour{p[0], p[1], p[2]};
  }
};

Decoded Decode(CFDataRef data) {
  Decoded out;
  const std::uint8_t* bytes = CFDataGetBytePtr(data);
  const auto length = std::size_t(CFDataGetLength(data));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, length)) return out;
  // The format must be chosen before the buffer is sized, since PNG_IMAGE_SIZE works from it; RGB
  // takes 3 bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  // The simplified libpng interface does not report pHYs, so the chunks are walked by hand. After
  // the 8-byte signature each chunk is a 4-byte big-endian length, a 4-byte type, the data and a
  // 4-byte checksum, so the step is 12 plus the length: the 13-byte IHDR at 8 puts the next chunk
  // at 33.
  for (std::size_t i = 8; i + 12 <= length;
       i += 12 + (std::size_t(bytes[i]) << 24 | std::size_t(bytes[i + 1]) << 16 |
                  std::size_t(bytes[i + 2]) << 8 | bytes[i + 3])) {
    if (std::memcmp(bytes + i + 4, "pHYs", 4) == 0) {
      const std::uint8_t* v = bytes + i + 8;
      out.ppm =
          std::uint32_t(v[0]) << 24 | std::uint32_t(v[1]) << 16 | std::uint32_t(v[2]) << 8 | v[3];
    }
  }
  return out;
}

TEST(TPictHandleTest, ThePictureDecodesToThePixelsAndColours) {
  static const ThtPalette palette = SixteenColours();
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    const ThtPalette* palette;
    // The byte at (x, y) of the source rows, and the colour it shows.
    std::uint8_t (*byte)(int x, int y, int i);
    Colour (*colour)(const std::uint8_t* row, int x);
  };
  const Row rows[] = {
      {"colour", kTypeXRGB8, nullptr,
       [](int x, int y, int i) { return std::uint8_t(i % 4 == 0 ? 0x55 : x * 7 + y * 3 + i); },
       [](const std::uint8_t* r, int x) {
         // Byte 0 of each pixel is filler, set to 0x55 by the row above so that it shows if it is
         // taken for a colour.
         return Colour{r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]};
       }},
      {"gray", kTypeGray8Aligned, nullptr,
       [](int x, int y, int) { return std::uint8_t(x * 9 + y); },
       [](const std::uint8_t* r, int x) {
         return Colour{255 - r[x], 255 - r[x], 255 - r[x]};
       }},
      {"16 grays", kTypeGray4Aligned, nullptr,
       [](int x, int y, int) { return std::uint8_t(x * 37 + y * 11); },
       [](const std::uint8_t* r, int x) {
         // The left pixel of a pair lies in the high four bits, and 17 * k spreads 0 to 15 over 0
         // to 255.
         const int k = x % 2 == 0 ? r[x / 2] >> 4 : r[x / 2] & 15;
         return Colour{17 * k, 17 * k, 17 * k};
       }},
      {"palette", kTypeIndexed8Aligned, &palette,
       [](int x, int y, int) { return std::uint8_t((x + 2 * y) % 16); },
       [](const std::uint8_t* r, int x) {
         return Colour{16 * r[x], 255 - 16 * r[x], 8 * r[x]};
       }},
      {"1 bit", kTypeLineArtAligned, nullptr,
       [](int x, int y, int) { return std::uint8_t(0x35 * (x + 1) + y); },
       [](const std::uint8_t* r, int x) {
         const int v = (r[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
         return Colour{v, v, v};
       }},
  };
  for (const Row& row : rows) {
    // A height of 23 divides by neither 7 nor 20, so the last band is a short one. The width of 29
    // likewise ends partway through a byte in the 4-bit and 1-bit types.
    for (const std::int32_t band : {1, 7, 20}) {
      SCOPED_TRACE(std::string(row.name) + " by " + std::to_string(band));
      cCollabMap board;
      TransformMap map = MakeMap(row.type, kFormatPixMap, 29, 23, 300);
      map.fPalette = const_cast<ThtPalette*>(row.palette);
      std::vector<std::uint8_t> bytes(std::size_t(map.fBytesPerRow) * map.fHeight);
      for (int y = 0; y < map.fHeight; ++y) {
        for (int i = 0; i < map.fBytesPerRow; ++i) {
          // The x passed is i / 4, which is the pixel number for 4-byte colour; in the other types
          // four neighbouring bytes share it.
          bytes[std::size_t(y) * map.fBytesPerRow + i] = row.byte(i / 4, y, i);
        }
      }
      orv_test::ImageSource source(&board, map, bytes);
      TPictHandle dest(&board);
      orv_test::Chain chain{&source, &dest};
      EXPECT_EQ(dest.wantsFormat(), kFormatPixMap);
      const orv_test::Pulled out = orv_test::PullAll(&dest, band);
      ASSERT_EQ(out.initResult, 0);
      ASSERT_EQ(out.result, 0);
      ASSERT_EQ(out.termResult, 0);
      cCollaborator reader(&board);
      const orv::cf::CFHolder<CFDataRef> picture(
          CollabRecord<std::remove_pointer_t<CFDataRef>>(reader.CoGetValue(kIMpictHandle)));
      ASSERT_TRUE(picture);
      const Decoded decoded = Decode(picture.get());
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.width, 29);
      EXPECT_EQ(decoded.height, 23);
      // 300 dots an inch divided by 0.0254 metres is 11811.02, stored as 11811.
      EXPECT_EQ(decoded.ppm, 11811u);
      for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 29; ++x) {
          ASSERT_EQ(decoded.At(x, y), row.colour(bytes.data() + y * map.fBytesPerRow, x))
              << x << "," << y;
        }
      }
      EXPECT_EQ(reader.CoGetValue(kIMpictHandle), 0) << "handed over once";
    }
  }
}

TEST(TPictHandleTest, RefusalsAndTheirResults) {
  struct Row {
    const char* name;
    std::int32_t width;
    int refuse;  // the nth allocation refused (0: none)
    std::int16_t init;
  };
  // The limit on the row length lies between 4095 * 4 = 16380 bytes, which pass, and 4100 * 4 =
  // 16400, which give 71. The refused allocations are picked by their order during the pull, so a
  // change in that order moves these numbers.
  const Row rows[] = {
      {"a 4100-pixel colour row is 16400 bytes", 4100, 0, 71},
      {"4095 pixels fit", 4095, 0, 0},
      {"no room for twice the image", 40, 1, 2},
      {"no pixel map", 40, 2, 70},
      {"no pixels", 40, 4, 70},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cCollabMap board;
    const TransformMap map = MakeMap(kTypeXRGB8, kFormatPixMap, row.width, 2, 300);
    orv_test::ImageSource source(&board, map,
                                 std::vector<std::uint8_t>(std::size_t(map.fBytesPerRow) * 2));
    TPictHandle dest(&board);
    orv_test::Chain chain{&source, &dest};
    // The refusal starts after the source and the destination exist and ends before the checks,
    // which need memory of their own.
    std::optional<orv_test::RefusedAllocation> refuse;
    if (row.refuse > 0) refuse.emplace(row.refuse);
    const orv_test::Pulled out = orv_test::PullAll(&dest, 1);
    refuse.reset();
    EXPECT_EQ(out.initResult, row.init);
    if (row.init == 70) {
      // Without its pixels the destination takes no lines.
      Tbuffer buffer(&out.map);
      ASSERT_TRUE(buffer.resize(1));
      std::int32_t count = 1;
      // The base class call answers 0 for the same line, which shows that the 70 on the next line
      // comes from the derived destination's own check.
      EXPECT_EQ(dest.TPictDest::postGetImage(&count, &buffer), 0);
      EXPECT_EQ(dest.postGetImage(&count, &buffer), 70);
    }
    cCollaborator reader(&board);
    const orv::cf::CFHolder<CFDataRef> picture(
        CollabRecord<std::remove_pointer_t<CFDataRef>>(reader.CoGetValue(kIMpictHandle)));
    // The holder must be empty after each failed init, so a refused picture leaves nothing on the
    // board.
    EXPECT_EQ(static_cast<bool>(picture), row.init == 0);
  }
}

}  // namespace

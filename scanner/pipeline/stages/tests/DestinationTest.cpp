// The destination bases, the file pipe end's progress and format, the
// file branch's line gathering and the taps' fixed-point resampling.
#include <gtest/gtest.h>

#include "scanner/pipeline/stages/TSBoundFile.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/ToutpBuf.h"
#include "scanner/pipeline/stages/TxyScaleListener.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <vector>

namespace {

using orv_test::MakeMap;

// The product alone repeats every 256 bytes; i / 977 shifts the pattern now and then so that
// distant stretches differ. Byte 1024 is 1 where byte 0 is 0.
std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 977);
  return bytes;
}

TEST(TSBoundFileTest, PostsProgressAtEachStepAndAtTheEnd) {
  struct Row {
    const char* name;
    std::int32_t width, height, band;
    std::int32_t step;
    // The lines delivered at each post. A post falls on the first band end at or past the next
    // multiple of the step: with step 87 and bands of 20, 87 is reached at 100, 174 at 180 and 957
    // at 960. The multiples do not restart from the last post, or the second would come at 200.
    // The end posts as well, at 1000; in the second row it coincides with a step and shows up
    // once.
    std::vector<std::int32_t> posts;
  };
  const Row rows[] = {
      {"1000 lines of 3000 bytes by 20",
       1000,
       1000,
       20,
       87,
       {100, 180, 280, 360, 440, 540, 620, 700, 800, 880, 960, 1000}},
      {"8 lines: every second", 10, 8, 1, 2, {2, 4, 6, 8}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMpercentDone, 0}});
    const TransformMap map = MakeMap(kTypeRGB8, kFormatAny, row.width, row.height);
    orv_test::ImageSource source(&board, map, Bytes(std::size_t(map.fBytesPerRow) * row.height));
    TSBoundFile file(&board);
    orv_test::Chain chain{&source, &file};
    std::vector<std::int32_t> posts;
    // The engine hears each post; the lines so far tell where it came.
    struct Listener final : cCollaborator {
      Listener(cCollabMap* b, std::vector<std::int32_t>* p, orv_test::ImageSource* s)
          : cCollaborator(b), posts(p), source(s) {
        CoSubscribe(kIMpercentDone);
      }
      // Records the source's line count and not the percentage, which ties each post to a place in
      // the image.
      void CoReceiveMessage(COLLAB_MSG) override { posts->push_back(source->fDelivered); }
      std::vector<std::int32_t>* posts;
      orv_test::ImageSource* source;
    } listener(&board, &posts, &source);
    const orv_test::Pulled out = orv_test::PullAll(&file, row.band);
    EXPECT_EQ(out.lines, row.height);
    EXPECT_EQ(file.step(), row.step) << row.name;
    EXPECT_EQ(posts, row.posts) << row.name;
  }
}

TEST(TSBoundFileTest, TheFormatItWants) {
  struct Row {
    COLLAB_VALUE depth, deep;
    IMAGE_FORMAT set, wanted;
  };
  // The deep format needs all three: a 16-bit request, a depth of 16 and deep pixels enabled.
  // Without one of the last two a 16-bit request turns into a DIB, while a pixel map request stays
  // as it is.
  for (const Row& row :
       {Row{16, 1, kFormat16Bit, kFormat16Bit10}, Row{16, 0, kFormat16Bit, kFormatDIB},
        Row{8, 1, kFormat16Bit, kFormatDIB}, Row{16, 1, kFormatPixMap, kFormatPixMap}}) {
    cCollabMap board;
    orv_test::TableParticipant model(
        &board, {{kIMscannerBitDepth, row.depth}, {kIMdeepPixelEnabled, row.deep}});
    TSBoundFile file(&board);
    // The overload with an argument sets the request and the one without reads the outcome; the
    // board values are in place before either runs.
    file.wantsFormat(row.set);
    EXPECT_EQ(file.wantsFormat(), row.wanted) << row.depth << " " << row.deep << " " << row.set;
  }
  cCollabMap board;
  TSBoundFile file(&board);
  EXPECT_FALSE(file.enabled());
  file.enable(true);
  EXPECT_TRUE(file.enabled());
}

TEST(ToutpBufTest, GathersWholeRequestsThroughABoundedBuffer) {
  struct Row {
    std::int32_t width;  // 8-bit gray: bytes per row
    std::int32_t lines;
  };
  // 32 lines of 1000 bytes are 32000 bytes and 3276 lines of 10 are 32760, while the 40000-byte
  // row still gets two lines. So the 45-line image needs many fills in the first case, two in the
  // second and fits whole in the third.
  for (const Row& row : {Row{40000, 2}, Row{1000, 32}, Row{10, 3276}}) {
    std::vector<std::uint8_t> reference;
    // With the two-line buffer, bands of 7 and 20 ask for more than the buffer holds; with the
    // larger ones, several bands are served from one fill.
    for (std::int32_t band : {1, 7, 20}) {
      cCollabMap board;
      const TransformMap map = MakeMap(kTypeGray8, kFormatAny, row.width, 45);
      const std::vector<std::uint8_t> bytes = Bytes(std::size_t(row.width) * 45);
      orv_test::ImageSource source(&board, map, bytes);
      ToutpBuf gather(&board);
      orv_test::Chain chain{&source, &gather};
      // Initialised once by hand just to read bufferLines, and terminated again so that the pull
      // starts from a stage at rest.
      ASSERT_EQ(gather.init(), 0);
      EXPECT_EQ(gather.bufferLines(), row.lines) << row.width;
      gather.term();
      const orv_test::Pulled out = orv_test::PullAll(&gather, band);
      ASSERT_EQ(out.result, 0);
      EXPECT_EQ(out.rows, bytes) << row.width << " band " << band;
      for (std::int32_t lines : out.bands) EXPECT_LE(lines, band) << "never more than asked";
      // Upstream must not be asked for more than the buffer can take, however large the caller's
      // band is.
      for (std::int32_t asked : source.fRequests) EXPECT_LE(asked, row.lines);
    }
  }
  cCollabMap board;
  orv_test::ImageSource source(&board, MakeMap(kTypeGray8, kFormatAny, 10, 4), Bytes(40));
  source.fFailAt = 2;
  source.fError = 7;
  ToutpBuf gather(&board);
  orv_test::Chain chain{&source, &gather};
  // The source's own error has to come through unchanged.
  EXPECT_EQ(orv_test::PullAll(&gather, 4).result, 7);
  // Created after the setup, so its count starts with the allocations of init. The 2 expected is
  // the out-of-memory result, and term has to cope with an init that failed.
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(gather.init(), 2);
  gather.term();
}

// A tap with the reduced map of its own choosing.
class Tap final : public TxyScaleListener {
 public:
  using TxyScaleListener::TxyScaleListener;
};

TEST(TxyScaleListenerTest, TablesAndResampling) {
  cCollabMap board;
  Tap tap(&board);
  tap.fInputMap = MakeMap(kTypeGray16, kFormat16Bit, 1001, 10);
  tap.fReducedMap = MakeMap(kTypeGray16, kFormat16Bit, 500, 5);
  tap.fOutputMap = MakeMap(kTypeGray16, kFormat16Bit, 500, 9);
  ASSERT_EQ(tap.buildTables(), 0);
  const ScaleSteps& x = tap.xSteps();
  ASSERT_EQ(x.fraction.size(), 500u);
  // Each reduced pixel moves on by 2 input pixels and 2/65536 more, so the fraction of pixel i has
  // grown to 2 * i.
  for (std::size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(x.advance[i], 2u) << i;
    ASSERT_EQ(x.fraction[i], 2 * i) << i;
  }
  // One entry for each of the 9 output lines, not for the 5 reduced ones.
  EXPECT_EQ(tap.ySteps().fraction.size(), 9u);

  std::vector<std::uint16_t> in(1001);
  // The ramp tops out at 1000 * 60 = 60000, which still fits 16 bits.
  for (int i = 0; i < 1001; ++i) in[i] = static_cast<std::uint16_t>(i * 60);
  std::vector<std::uint16_t> out(500);
  tap.scaleXGray(in.data(), out.data(), 1);
  EXPECT_EQ(out[0], 0);
  // The shift rounds down, so -120 >> 16 is -1 and the result is 121, not 120.
  EXPECT_EQ(out[1], 120 - ((-60 * 2) >> 16)) << "pixel 2 towards pixel 3 by 2/65536";
  // The last pixel is a plain copy, although its fraction is 998: interpolating would give -59880
  // >> 16 = -1 and so one more than in[998].
  EXPECT_EQ(out[499], in[998]);

  // Colour: each of the three samples towards the next pixel's own.
  std::vector<std::uint16_t> rgb(1001 * 3);
  for (int i = 0; i < 1001; ++i) {
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<std::uint16_t>(i * 60 + c * 7);
  }
  std::vector<std::uint16_t> rgbOut(500 * 3);
  tap.scaleXColor(rgb.data(), rgbOut.data(), 1);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(rgbOut[c], rgb[c]);
    // Gives 121, 128 and 135 for the three channels; the offset of 7 per channel exposes samples
    // that land in the wrong one.
    EXPECT_EQ(rgbOut[3 + c], 120 + c * 7 - ((-60 * 2) >> 16));
    EXPECT_EQ(rgbOut[499 * 3 + c], rgb[998 * 3 + c]);
  }

  // Across the lines: between a line and the next, or a copy.
  std::vector<std::uint16_t> a(500, 1000), b(500, 3000), line(500);
  // Selects entry 1 of the Y table. processLine leaves the counter alone, so the copy further down
  // works from the same entry.
  tap.fLineCounter = 1;
  const std::int64_t f = tap.ySteps().fraction[1];
  EXPECT_EQ(tap.processLine(line.data(), nullptr, a.data(), b.data()),
            static_cast<std::int16_t>(tap.ySteps().advance[1]));
  // A fraction of 32768 would give 2000, halfway between the two lines.
  EXPECT_EQ(line[7], 1000 - ((f * -2000) >> 16));
  // Without a next line the fraction plays no part and the line is copied.
  tap.processLine(line.data(), nullptr, b.data(), nullptr);
  EXPECT_EQ(line[7], 3000);
  tap.releaseTables();
  EXPECT_TRUE(tap.xSteps().fraction.empty());

  // Set up after the tables were released, so the refusal hits the rebuild. The X table must be
  // empty afterwards wherever in the build it strikes.
  orv_test::RefusedAllocation refuse(2);
  EXPECT_EQ(tap.buildTables(), 2);
  EXPECT_TRUE(tap.xSteps().fraction.empty());
}

TEST(Tconv8Test, ConvertsToTheFormatTheDestinationWants) {
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
    std::int32_t width;
    std::vector<std::uint8_t> in;  // one row
    IMAGE_TYPE outType;
    std::vector<std::uint8_t> out;  // the row's first bytes
  };
  // The 16-bit samples are stored low byte first, so 0x11, 0xA0 is 0xA011 and its 8-bit value is
  // the high byte 0xA0. The reversed 16-bit row swaps the order of the samples but keeps the bytes
  // within each. Gray for a pixel map is inverted, 0x10 to 0xEF, and its two padding bytes are
  // 0xFF; the DIB row checks just its two pixels and leaves the padding open.
  const Row rows[] = {
      {"RGB for a DIB: blue, green, red",
       kTypeRGB16,
       kFormatDIB,
       1,
       {0x11, 0xA0, 0x22, 0xB0, 0x33, 0xC0},
       kTypeRGB8Aligned,
       {0xC0, 0xB0, 0xA0}},
      {"RGB for a pixel map: 0, red, green, blue",
       kTypeRGB16,
       kFormatPixMap,
       1,
       {0x11, 0xA0, 0x22, 0xB0, 0x33, 0xC0},
       kTypeXRGB8,
       {0, 0xA0, 0xB0, 0xC0}},
      {"RGB as 16 bits",
       kTypeRGB16,
       kFormat16Bit8,
       1,
       {1, 2, 3, 4, 5, 6},
       kTypeRGB16,
       {1, 2, 3, 4, 5, 6}},
      {"RGB as 16 bits reversed",
       kTypeRGB16,
       kFormat16Bit10,
       1,
       {1, 2, 3, 4, 5, 6},
       kTypeRGB16,
       {5, 6, 3, 4, 1, 2}},
      {"RGB as 8 bits",
       kTypeRGB16,
       kFormat8Bit,
       1,
       {0x11, 0xA0, 0x22, 0xB0, 0x33, 0xC0},
       kTypeRGB8,
       {0xA0, 0xB0, 0xC0}},
      {"gray for a pixel map: inverted, padded white",
       kTypeGray16,
       kFormatPixMap,
       2,
       {0, 0x10, 0, 0xF0},
       kTypeGray8Aligned,
       {0xEF, 0x0F, 0xFF, 0xFF}},
      {"gray for a DIB",
       kTypeGray16,
       kFormatDIB,
       2,
       {0, 0x10, 0, 0xF0},
       kTypeGray8Aligned,
       {0x10, 0xF0}},
      {"line art for a pixel map: padded with zeros",
       kTypeLineArt,
       kFormatPixMap,
       8,
       {0x5A},
       kTypeLineArtAligned,
       {0x5A, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    const IMAGE_FORMAT inFormat = row.type == kTypeLineArt ? kFormatAny : kFormat16Bit;
    const TransformMap map = MakeMap(row.type, inFormat, row.width, 2);
    // Two equal lines, so a wrong row stride on either side shows up in the second.
    std::vector<std::uint8_t> two(row.in);
    two.insert(two.end(), row.in.begin(), row.in.end());
    orv_test::ImageSource source(&board, map, two);
    Tconv8 conv(&board);
    conv.putFormat(row.format);
    orv_test::Chain chain{&source, &conv};
    const orv_test::Pulled out = orv_test::PullAll(&conv, 2);
    ASSERT_EQ(out.result, 0) << row.name;
    EXPECT_EQ(out.map.fType, row.outType) << row.name;
    ASSERT_EQ(out.lines, 2) << row.name;
    for (int y = 0; y < 2; ++y) {
      const std::vector<std::uint8_t> got(out.Row8(y), out.Row8(y) + row.out.size());
      EXPECT_EQ(got, row.out) << row.name << " line " << y;
    }
    // The same pixels many times over in a row wider than a vector of
    // samples: each converted as in the narrow row.
    constexpr std::int32_t kTimes = 37;
    // Bytes of real pixels in a row, without padding: 6 for one RGB16 pixel, 1 for eight line-art
    // pixels.
    const std::size_t pixelsIn = std::size_t(map.fWidth) * std::size_t(map.fBitsPerPixel) / 8;
    const std::size_t pixelsOut =
        std::size_t(out.map.fWidth) * std::size_t(out.map.fBitsPerPixel) / 8;
    // With zero bytes per copy the comparisons below would pass on empty vectors.
    ASSERT_GT(pixelsOut, 0u) << row.name;
    // 37 copies make 111 samples for the RGB rows and 74 for the gray ones, neither a multiple of
    // 4, so a conversion that works in vectors also has a remainder to handle.
    const TransformMap wideMap = MakeMap(row.type, inFormat, row.width * kTimes, 2);
    std::vector<std::uint8_t> wide;
    for (int y = 0; y < 2; ++y) {
      for (std::int32_t i = 0; i < kTimes; ++i) {
        wide.insert(wide.end(), row.in.begin(), row.in.begin() + std::ptrdiff_t(pixelsIn));
      }
      // Fills the row up to its stride with zeros, so the second line starts where the map expects
      // it.
      wide.resize(std::size_t(wideMap.fBytesPerRow) * std::size_t(y + 1));
    }
    cCollabMap wideBoard;
    orv_test::ImageSource wideSource(&wideBoard, wideMap, wide);
    Tconv8 wideConv(&wideBoard);
    wideConv.putFormat(row.format);
    orv_test::Chain wideChain{&wideSource, &wideConv};
    const orv_test::Pulled wideOut = orv_test::PullAll(&wideConv, 2);
    ASSERT_EQ(wideOut.result, 0) << row.name;
    ASSERT_EQ(wideOut.lines, 2) << row.name;
    for (int y = 0; y < 2; ++y) {
      for (std::int32_t i = 0; i < kTimes; ++i) {
        const std::uint8_t* p = wideOut.Row8(y) + std::size_t(i) * pixelsOut;
        // Compared without padding, which comes once at the end of the wide row and not after each
        // copy.
        ASSERT_EQ(std::vector<std::uint8_t>(p, p + pixelsOut),
                  std::vector<std::uint8_t>(out.Row8(y), out.Row8(y) + pixelsOut))
            << row.name << " line " << y << " copy " << i;
      }
    }
  }
}

}  // namespace

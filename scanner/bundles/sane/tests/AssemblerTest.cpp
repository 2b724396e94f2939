// The page assembled from a frame: one table of frames (as devices send
// them) against the page each must give, read in every chunking.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/bundles/sane/FrameAssembler.h"

namespace {

using orv_sane::FrameAssembler;
using orv_sane::FrameLayout;
using orv_sane::PageLayout;

// A frame line's byte: line l, byte b (never 0xFF, white).
std::uint8_t Byte(std::uint32_t line, std::uint32_t byte) {
  return static_cast<std::uint8_t>((line * 7 + byte) % 251);
}

struct Case {
  const char* name;
  PageLayout page;
  FrameLayout frame;
  std::uint32_t sent;       // frame bytes the device sends before its end
  bool endsEarly;           // the page ends before its lines
  std::uint32_t pageLines;  // lines of the page made
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// What the page must hold: page line l, byte b is the frame's line l +
// lineOffset, byte b + byteOffset where the frame has a pixel there, else
// white: lines and bytes outside the frame, white lines after it, a line
// begun padded.
std::vector<std::uint8_t> Expected(const Case& c) {
  std::vector<std::uint8_t> page;
  for (std::uint32_t l = 0; l < c.pageLines; ++l) {
    for (std::uint32_t b = 0; b < c.page.bytesPerLine; ++b) {
      const std::int64_t fl = l + c.frame.lineOffset;
      const std::int64_t fb = b + c.frame.byteOffset;
      const std::int64_t at = fl * c.frame.bytesPerLine + fb;
      const bool fromFrame = fl >= 0 && fb >= 0 && fb < c.frame.pixelBytes && at < c.sent &&
                             (c.frame.lines < 0 || fl < c.frame.lines);
      page.push_back(
          fromFrame ? Byte(static_cast<std::uint32_t>(fl), static_cast<std::uint32_t>(fb)) : 0xFF);
    }
  }
  return page;
}

const Case kCases[] = {
    {"SameLayout", {30, 4}, {30, 30, 4}, 120, false, 4},
    {"PixelLoss", {21, 4}, {30, 21, 4}, 120, false, 4},
    {"WiderPromise", {36, 4}, {30, 30, 4}, 120, false, 4},
    {"NarrowerPromise", {24, 4}, {30, 30, 4}, 120, false, 4},
    {"ShortFrame", {30, 6}, {30, 30, 4}, 120, false, 6},
    {"ExtraLines", {30, 3}, {30, 30, 5}, 150, false, 3},
    {"EndsEarly", {30, 5}, {30, 30, 5}, 75, true, 3},
    {"EndsAtALine", {30, 5}, {30, 30, 5}, 60, true, 2},
    {"HandScannerShort", {30, 5}, {30, 30, -1}, 75, false, 5},
    {"HandScannerLong", {30, 3}, {30, 30, -1}, 300, false, 3},
    {"NothingSent", {30, 3}, {30, 30, 3}, 0, true, 0},
    // The page inside a frame that covers it: lines above it and bytes
    // left of it dropped, the page's own cut out.
    {"CutFromACoveringFrame", {18, 3}, {30, 30, 5, 1, 6}, 150, false, 3},
    {"CutToTheFramesEnd", {27, 4}, {30, 28, 5, 2, 3}, 150, false, 4},
    {"CoveringFrameEndsEarly", {18, 4}, {30, 30, 6, 2, 6}, 105, true, 2},
    // A frame that begins inside the page: white lines and bytes before it.
    {"FrameInsideThePage", {30, 4}, {30, 30, 3, -1, -6}, 90, false, 4},
};

class Assembler : public ::testing::TestWithParam<std::tuple<Case, std::uint32_t, std::uint32_t>> {
};

// `chunk`: the most the device gives per read; `want`: the most asked per
// call.
TEST_P(Assembler, GivesThePromisedLayoutInEveryChunking) {
  const auto& [c, chunk, want] = GetParam();
  std::uint32_t position = 0;
  std::uint32_t calls = 0;
  FrameAssembler::Source source = [&, c = c, chunk = chunk](std::uint8_t* into, std::uint32_t max,
                                                            std::uint32_t& got) {
    ++calls;
    got = 0;
    if (position >= c.sent) return SANE_STATUS_EOF;
    got = std::min({max, chunk, c.sent - position});
    for (std::uint32_t i = 0; i < got; ++i, ++position)
      into[i] = Byte(position / c.frame.bytesPerLine, position % c.frame.bytesPerLine);
    return SANE_STATUS_GOOD;
  };
  std::uint32_t hooked = 0;
  FrameAssembler assembler(c.page, c.frame, [&](std::uint8_t*, std::uint32_t bytes) {
    EXPECT_EQ(bytes, c.page.bytesPerLine);
    ++hooked;
  });
  std::vector<std::uint8_t> page;
  FrameAssembler::Result r;
  std::vector<std::uint8_t> buffer(want);
  do {
    r = assembler.Read(buffer.data(), want, source);
    page.insert(page.end(), buffer.begin(), buffer.begin() + r.delivered);
    if (r.end == FrameAssembler::End::kNone) {
      ASSERT_EQ(r.delivered, want);
    }
  } while (r.end == FrameAssembler::End::kNone);
  EXPECT_EQ(r.end, c.endsEarly ? FrameAssembler::End::kEarly : FrameAssembler::End::kPage);
  EXPECT_TRUE(page == Expected(c)) << page.size() << " bytes";
  EXPECT_EQ(hooked, c.pageLines);
  // Ended: later reads end alike, without asking the device.
  const std::uint32_t before = calls;
  EXPECT_EQ(assembler.Read(buffer.data(), want, source).end, r.end);
  EXPECT_EQ(calls, before);
}

INSTANTIATE_TEST_SUITE_P(Frames, Assembler,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(1u, 7u, 45u, 4096u),
                                            ::testing::Values(1u, 30u, 64u, 1000u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_chunk" +
                                  std::to_string(std::get<1>(info.param)) + "_want" +
                                  std::to_string(std::get<2>(info.param));
                         });

TEST(AssemblerFailure, AFailedReadEndsThePageWithItsStatus) {
  FrameAssembler assembler({30, 4}, {30, 30, 4}, nullptr);
  int reads = 0;
  FrameAssembler::Source source = [&](std::uint8_t* into, std::uint32_t max, std::uint32_t& got) {
    got = 0;
    if (reads++ > 0) return SANE_STATUS_JAMMED;
    got = std::min<std::uint32_t>(max, 40);
    std::fill(into, into + got, 1);
    return SANE_STATUS_GOOD;
  };
  std::vector<std::uint8_t> buffer(120);
  const FrameAssembler::Result r = assembler.Read(buffer.data(), 120, source);
  EXPECT_EQ(r.end, FrameAssembler::End::kFailed);
  EXPECT_EQ(r.status, SANE_STATUS_JAMMED);
  EXPECT_EQ(r.delivered, 30u);  // the one whole line
}

}  // namespace

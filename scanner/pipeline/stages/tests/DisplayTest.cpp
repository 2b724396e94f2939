// The DIB description of a map and the display destination's messages:
// header fields and colour tables, bands told one by one, the valid flag.
#include <gtest/gtest.h>

#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/stages/CDibHeader.h"
#include "scanner/pipeline/stages/TKivraWindow.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/TselGray.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <vector>

namespace {

using orv_test::MakeMap;

// Create fills the header and colour table from a map alone, so GetBits stays null until pixels
// are attached. The expected numbers follow from the map: 100 one-byte pixels by 50 rows give 5000
// bytes, and 300 dpi times 39.37 gives 11811 pixels per metre.
TEST(CDibHeaderTest, HeaderAndColourTablesFromTheMap) {
  CDibHeader dib;
  const TransformMap gray = MakeMap(kTypeGray8Aligned, kFormatAny, 100, 50, 300);
  ASSERT_TRUE(dib.Create(gray));
  const BITMAPINFOHEADER& h = *dib.GetBitmapInfoHeader();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 100);
  EXPECT_EQ(h.biHeight, 50);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biSizeImage, 5000u);
  EXPECT_EQ(h.biXPelsPerMeter, 11811);
  EXPECT_EQ(h.biClrUsed, 256u);
  ASSERT_EQ(dib.colorCount(), 256u);
  EXPECT_EQ(dib.GetColorTable()[0].rgbRed, 0) << "DIB gray: 0 black";
  EXPECT_EQ(dib.GetColorTable()[200].rgbGreen, 200);
  EXPECT_EQ(dib.GetBits(), nullptr);
  CDibHeader screen;
  screen.Create(MakeMap(kTypeGray8Aligned, kFormatAny, 10, 5, 72));
  EXPECT_EQ(screen.GetBitmapInfoHeader()->biXPelsPerMeter, 2835) << "72 x 39.37, rounded";

  // The first two reds are enough to fix the step of a gray ramp: two entries run 0, 255, and
  // sixteen entries step by 255 / 15 = 17.
  struct Row {
    IMAGE_TYPE type;
    std::size_t entries;
    std::uint8_t first, second;  // red of entries 0 and 1
  };
  for (const Row& row : {Row{kTypeThresholded, 2, 0, 255}, Row{kTypeGray4, 16, 0, 17},
                         Row{kTypeRGB8Aligned, 0, 0, 0}}) {
    CDibHeader table;
    table.Create(MakeMap(row.type, kFormatAny, 9, 3));
    ASSERT_EQ(table.colorCount(), row.entries) << row.type;
    if (row.entries == 0) {
      EXPECT_EQ(table.GetColorTable(), nullptr);
      // Without a table the pointer is null, so the entry checks below must be skipped.
      continue;
    }
    EXPECT_EQ(table.GetColorTable()[0].rgbRed, row.first) << row.type;
    EXPECT_EQ(table.GetColorTable()[1].rgbRed, row.second) << row.type;
  }

  // Palette entries hold the index first and then red, green and blue, so entry 1 must come back
  // with red 40 and blue 60. Checking both ends catches a swap, since RGBQUAD stores blue first.
  ThtPalette palette;
  palette.count = 2;
  palette.entries[0] = {0, 10, 20, 30};
  palette.entries[1] = {1, 40, 50, 60};
  TransformMap indexed = MakeMap(kTypeIndexed8, kFormatAny, 9, 3);
  // The map holds a plain pointer, so the palette has to outlive the call to Create.
  indexed.fPalette = &palette;
  CDibHeader coloured;
  coloured.Create(indexed);
  const RGBQUAD* t = coloured.GetColorTable();
  EXPECT_EQ(t[1].rgbRed, 40);
  EXPECT_EQ(t[1].rgbBlue, 60);
  EXPECT_EQ(t[2].rgbRed, 0) << "past the palette: zero";
}

// The engine's side: it reads the band on each message.
class Receiver final : public cCollaborator {
 public:
  explicit Receiver(cCollabMap* board) : cCollaborator(board) {
    for (COLLAB_MSG id : {kIMwindowCreated, kIMwindowLines, kIMwindowDone}) CoSubscribe(id);
  }
  // Logs the id of each message, but reads a band just when the valid flag is nonzero. The band is
  // reached through a pointer on the board, so its range and first byte are copied out here,
  // during the message.
  void CoReceiveMessage(COLLAB_MSG id) override {
    heard.push_back(id);
    if (id == kIMwindowLines && CollabInt(CoGetValue(kIMwindowValid)) != 0) {
      const auto* band = CollabRecord<TwindowBand>(CoGetValue(kIMwindowBand));
      bands.emplace_back(band->first, band->end);
      firstBytes.push_back(band->lines->buf8(0, 0)[0]);
    }
  }
  std::vector<COLLAB_MSG> heard;
  std::vector<std::pair<std::int32_t, std::int32_t>> bands;
  std::vector<std::uint8_t> firstBytes;
};

// Drives a 100-line image through the 8-bit conversion into the window in pulls of 20, then
// repeats one pull after an erase. Five bands must be told between one created message and one
// done message.
TEST(TKivraWindowTest, TellsTheHeaderEachBandAndTheEnd) {
  cCollabMap board;
  Receiver engine(&board);
  const TransformMap map = MakeMap(kTypeGray16, kFormat16Bit, 8, 100);
  // The row number sits in the high byte, so after the reduction to 8 bits a row's samples equal
  // its number. The first byte of a band then names its first line: 0, 20, 40 and so on.
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, [](int, int y, int) {
    return static_cast<std::uint16_t>(y << 8);
  }));
  Tconv8 conv(&board);
  TKivraWindow window(&board);
  // The converter has to know the window's format before the chain is pulled, because it chooses
  // its output by it.
  conv.putFormat(window.wantsFormat());
  EXPECT_EQ(window.wantsFormat(), kFormatDIB);
  orv_test::Chain chain{&source, &conv, &window};
  engine.heard.clear();  // the publications
  const orv_test::Pulled out = orv_test::PullAll(&window, 20);
  EXPECT_EQ(out.lines, 100);
  // The ranges are half open: the end of one band is the first line of the next.
  const std::vector<std::pair<std::int32_t, std::int32_t>> bands = {
      {0, 20}, {20, 40}, {40, 60}, {60, 80}, {80, 100}};
  EXPECT_EQ(engine.bands, bands);
  EXPECT_EQ(engine.firstBytes, (std::vector<std::uint8_t>{0, 20, 40, 60, 80}));
  std::vector<COLLAB_MSG> heard = {kIMwindowCreated};
  heard.insert(heard.end(), 5, kIMwindowLines);
  heard.push_back(kIMwindowDone);
  EXPECT_EQ(engine.heard, heard);

  // After an erase the engine ignores the bands of the pass.
  engine.bands.clear();
  ASSERT_EQ(window.init(), 0);
  // The erase falls between init and the pull, so it applies to this pass. Lines messages may
  // still arrive, but the receiver keeps a band just when the flag is nonzero, so an empty list
  // shows that no valid band was told.
  engine.CoPostMessage(kIMwindowErase);
  Tbuffer band(window.getOutputMap());
  band.resize(20);
  std::int32_t n = 20;
  ASSERT_EQ(window.getImage(&n, &band), 0);
  window.term();
  EXPECT_TRUE(engine.bands.empty());
}

// A 4 x 4 black image is pulled through the stage with different selections. The selection (1, 1,
// 3, 3) covers rows and columns 1 and 2, so (3, 3) is already outside: its far edges are
// exclusive.
TEST(TselGrayTest, ShadesOutsideTheSelection) {
  struct Row {
    const char* name;
    Trect selection;
    COLLAB_VALUE adapter;
    std::uint16_t inside, outside;  // a 0 sample at (1, 1) and at (0, 0) after the stage
  };
  const Row rows[] = {
      {"a selection: outside lightened by half", Trect(1, 1, 3, 3), 0, 0, 0},
      {"the adapter: 0 becomes 800", Trect(1, 1, 3, 3), 1, 0, 800},
      {"an empty selection: off", Trect(1, 1, 1, 3), 1, 0, 0},
      {"the whole image: nothing shaded", Trect(0, 0, 4, 4), 1, 0, 0},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMxpaScanEnabled, row.adapter}});
    // The board carries an address, so the rectangle must stay alive while the stage uses it. The
    // cast makes it the address of the TrectBase part, the type stored under this id.
    engine.Set(kIMwindowSelectionRect,
               CollabAddress(static_cast<const TrectBase*>(&row.selection)));
    TselGray shade(&board);
    // The rectangle is set first and the message posted once the stage exists, so the stage can
    // hear it and find the new value.
    engine.CoPostMessage(kIMwindowSelectionRect);
    const TransformMap map = MakeMap(kTypeGray16, kFormat16Bit, 4, 4);
    orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(32, 0));
    orv_test::Chain chain{&source, &shade};
    // Pulling three lines at a time puts row 3 in a second band, so the stage must count rows from
    // the top of the image and not from the top of the band.
    const orv_test::Pulled out = orv_test::PullAll(&shade, 3);
    ASSERT_EQ(out.lines, 4);
    EXPECT_EQ(out.Row16(1)[1], row.inside) << row.name;
    EXPECT_EQ(out.Row16(0)[0], row.outside) << row.name;
    EXPECT_EQ(out.Row16(3)[3], row.outside) << row.name;
  }
  // Lightening by half: 60000 outside becomes 30000 (or 30800 with the adapter).
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  const Trect selection(0, 0, 1, 1);
  engine.Set(kIMwindowSelectionRect, CollabAddress(static_cast<const TrectBase*>(&selection)));
  TselGray shade(&board);
  engine.CoPostMessage(kIMwindowSelectionRect);
  const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 2, 1);
  orv_test::ImageSource source(
      &board, map, orv_test::Rows16(map, [](int, int, int) { return std::uint16_t(60000); }));
  orv_test::Chain chain{&source, &shade};
  const orv_test::Pulled out = orv_test::PullAll(&shade, 1);
  EXPECT_EQ(out.Row16(0)[0], 60000);
  // Sample 3 is the red of the second pixel, the first one outside the 1 x 1 selection.
  EXPECT_EQ(out.Row16(0)[3], 30000);
  // The 8-bit curve is not a plain half: it adds 125 first, so 255 gives 380 >> 1 = 190 and 0
  // gives 62.
  EXPECT_EQ(shade.curve8()[255], (255 + 125) >> 1);
}

TEST(TselGrayTest, PaletteImagesTakeTheIndexOfTheShadedColour) {
  cCollabMap board;
  ThtPalette byIndex;
  byIndex.count = 2;
  byIndex.entries[0] = {0, 0, 0, 0};
  byIndex.entries[1] = {1, 255, 255, 255};
  // The table has 16 x 16 x 16 cells, four bits a channel. The filler 9 shows up in the output if
  // a wrong cell is looked up.
  std::vector<std::uint8_t> inverse(4096, 9);
  // Black shaded: 62 each, cell (0x30 x 16) + 0x30 + 3; white: 190, cell
  // (0xB0 x 16) + 0xB0 + 11.
  inverse[0x30 * 16 + 0x30 + 3] = 4;
  inverse[0xB0 * 16 + 0xB0 + 11] = 5;
  orv_test::TableParticipant engine(&board, {{kIMpaletteByIndex, CollabAddress(&byIndex)},
                                             {kIMdisplayPalette, CollabAddress(&byIndex)},
                                             {kIMinverseColorTable, CollabAddress(inverse.data())},
                                             {kIMimageType, 1}});
  const Trect selection(0, 0, 1, 1);
  engine.Set(kIMwindowSelectionRect, CollabAddress(static_cast<const TrectBase*>(&selection)));
  TselGray shade(&board);
  engine.CoPostMessage(kIMwindowSelectionRect);
  const TransformMap map = MakeMap(kTypeIndexed8, kFormatAny, 3, 1);
  // Pixel 0 is selected and keeps index 0. Pixel 1, black outside, becomes 62 and finds 4; pixel
  // 2, white outside, becomes 190 and finds 5.
  orv_test::ImageSource source(&board, map, {0, 0, 1});
  orv_test::Chain chain{&source, &shade};
  const orv_test::Pulled out = orv_test::PullAll(&shade, 1);
  EXPECT_EQ(out.rows, (std::vector<std::uint8_t>{0, 4, 5}));
}

}  // namespace

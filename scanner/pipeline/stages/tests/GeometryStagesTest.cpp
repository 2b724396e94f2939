// The geometry stages, the scanner finder and the input buffering: board
// puts, maps at init, the geometry control, crop rectangles, the creation
// hooks, chunked reading with its progress and its refusals.
#include <gtest/gtest.h>

#include "platform/win32compat/Win32Misc.h"
#include "scanner/device/CZorlaClassFactory.h"
#include "scanner/engine/SelMapHook.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/stages/Tcrop.h"
#include "scanner/pipeline/stages/Tgeom.h"
#include "scanner/pipeline/stages/TgeomMap.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/TscanSrc.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <string>
#include <vector>

namespace {

using orv_test::MakeMap;

// Values arrive through the board and through direct calls. A bad value on the board is dropped
// and the old one stays; a bad value in a direct call is answered with 22.
TEST(TgeomTest, PutsTakeValidValuesAndIgnoreTheRest) {
  cCollabMap board;
  Tgeom geom(&board);
  orv_test::TableParticipant ui(&board);
  ui.Subscribe({kIMgeomWidth, kIMgeomHeight, kIMgeomResolution});

  ui.CoPutValue(kIMgeomResolution, 0);
  EXPECT_EQ(ui.CoGetValue(kIMgeomResolution), 72);
  ui.CoPutValue(kIMgeomResolution, 600);
  EXPECT_EQ(ui.CoGetValue(kIMgeomResolution), 600);

  // The rectangle's order is top, left, bottom, right. Here the top, 100, lies below the bottom,
  // 50, so the put is ignored and the default of 3300 high by 2550 wide remains.
  const Trect inverted(100, 200, 50, 300);
  ui.CoPutValue(kIMgeomRect, inverted);
  TrectBase rect;
  ui.CoGetValue(kIMgeomRect, &rect);
  EXPECT_TRUE(rect.EqualRect(Trect(0, 0, 3300, 2550)));
  ui.CoPutValue(kIMgeomRect, Trect(10, 20, 30, 40));
  ui.CoGetValue(kIMgeomRect, &rect);
  EXPECT_TRUE(rect.EqualRect(Trect(10, 20, 30, 40)));

  ui.CoPutValue(kIMgeomWidth, 1000);
  EXPECT_EQ(ui.CoGetValue(kIMgeomWidth), 1000);
  EXPECT_EQ(ui.CoGetValue(kIMgeomHeight), 3300);

  // Each size given is set and told; the answer needs the height.
  struct Row {
    std::int32_t width, height;
    std::int16_t answer;
  };
  // The pair is not taken as a whole: (0, 7) still sets and tells the height and (5, 0) the width,
  // though both answer 22. With (-1, -1) nothing is told, which leaves four messages in all.
  const Row rows[] = {{5, 7, 0}, {0, 7, 22}, {5, 0, 22}, {-1, -1, 22}};
  ui.fHeard.clear();
  for (const Row& row : rows) {
    EXPECT_EQ(geom.putWidthHeight(row.width, row.height), row.answer)
        << row.width << "x" << row.height;
  }
  // The listener also subscribes to the resolution, so the message list below shows that a refused
  // resolution is not told.
  EXPECT_EQ(geom.putResolution(0), 22);
  EXPECT_EQ(geom.putResolution(-3), 22);
  const std::vector<COLLAB_MSG> expected = {kIMgeomWidth, kIMgeomHeight, kIMgeomHeight,
                                            kIMgeomWidth};
  EXPECT_EQ(ui.fHeard, expected);
  EXPECT_EQ(geom.getWidth(), 5);
  EXPECT_EQ(geom.getHeight(), 7);

  geom.putOffsetXY(Tpoint(4, 5));
  ui.CoPostMessage(kIMresetPageInfo);
  // Starts away from zero, so the zeros read below must have been written by getOffsetXY.
  Tpoint offset(9, 9);
  geom.getOffsetXY(offset);
  EXPECT_EQ(offset.x, 0);
  EXPECT_EQ(offset.y, 0);
}

// Init works out the output map from the incoming one. In a preview 300 dpi at 50 and 200 percent
// becomes 150 and 600 dpi with both scales at 100. In a final pass the stage's 600 dpi applies and
// 124.6 percent is rounded to 125.
TEST(TgeomTest, InitSetsResolutionsAndScalesByPass) {
  struct Row {
    const char* name;
    std::uint8_t preview;
    IMAGE_TYPE type;
    std::int32_t xScale, yScale;
    std::int32_t xres, yres, xScaleOut, yScaleOut;
  };
  const Row rows[] = {
      {"preview: resolutions times their scales", 1, kTypeRGB16, 50, 200, 150, 600, 100, 100},
      {"final: the stage's resolution and the output scale", 0, kTypeRGB16, 50, 200, 600, 600, 125,
       125},
      {"final one-bit: left alone", 0, kTypeLineArt, 50, 200, 300, 300, 50, 200},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMpercentScale, DoubleToFix(124.6)}});
    TransformMap map =
        MakeMap(row.type, row.type == kTypeLineArt ? kFormatAny : kFormat16Bit, 8, 6);
    orv_test::ImageSource source(&board, map, {});
    Tgeom geom(&board);
    geom.fPreview = row.preview;
    geom.fScale = 2.5;
    geom.putResolution(600);
    orv_test::Chain chain{&source, &geom};
    // The scales are set on the source's map before init, which computes the output from them. No
    // line is pulled, so the source needs no rows.
    source.fOutputMap.fXScale = row.xScale;
    source.fOutputMap.fYScale = row.yScale;
    ASSERT_EQ(geom.init(), 0) << row.name;
    const TransformMap& out = *geom.getOutputMap();
    EXPECT_EQ(out.fPreview, row.preview) << row.name;
    EXPECT_EQ(out.fXResolution, row.xres) << row.name;
    EXPECT_EQ(out.fYResolution, row.yres) << row.name;
    EXPECT_EQ(out.fXScale, row.xScaleOut) << row.name;
    EXPECT_EQ(out.fYScale, row.yScaleOut) << row.name;
    EXPECT_EQ(out.fScale, 2.5) << row.name;
    // Init also takes the width and height from the map, replacing the stage's own.
    EXPECT_EQ(geom.getWidth(), 8) << row.name;
    EXPECT_EQ(geom.getHeight(), 6) << row.name;
  }
}

// The origin is the selection's corner plus the offset: 60 + 5 across and 30 + 7 down. The extents
// are 960 - 60 = 900 across and 630 - 30 = 600 down. In duplex the height follows the selection's
// proportions: 600 x 600 / 900 = 400 instead of 900.
TEST(TgeomTest, TheGeometryControlTakesSelectionOffsetsAndSizes) {
  struct Row {
    const char* name;
    std::uint8_t preview;
    COLLAB_VALUE duplex;
    std::int16_t answer;
    std::int32_t height;
  };
  const Row rows[] = {
      {"preview ends the negotiation", 1, 0, 3, 900},
      {"final passes it on", 0, 0, 2, 900},
      {"duplex: the height follows a shorter selection", 0, 1, 2, 400},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant model(&board, {{kIMuseADFDuplex, row.duplex}});
    Tgeom geom(&board);
    geom.fPreview = row.preview;
    geom.putResolution(200);
    geom.putSelectionRect(Trect(30, 60, 630, 960));
    geom.putOffsetXY(Tpoint(5, 7));
    geom.putWidthHeight(600, 900);
    TgeomControl control;
    EXPECT_EQ(geom.delegateToHW(&control), row.answer) << row.name;
    EXPECT_EQ(control.resX, 200);
    EXPECT_EQ(control.resY, 200);
    EXPECT_EQ(control.originX, 65);
    EXPECT_EQ(control.originY, 37);
    EXPECT_EQ(control.extentX, 900);
    EXPECT_EQ(control.extentY, 600);
    EXPECT_EQ(control.width, 600);
    EXPECT_EQ(control.height, row.height) << row.name;
    // Filling the geometry control settles the pending state.
    EXPECT_EQ(geom.fPending, 0);
  }
  cCollabMap board;
  Tgeom geom(&board);
  ThalfControl half;
  // Another kind of control is answered with 1 while the geometry is pending and with 2 once it is
  // not.
  geom.fPending = 1;
  EXPECT_EQ(geom.delegateToHW(&half), 1);
  geom.fPending = 0;
  EXPECT_EQ(geom.delegateToHW(&half), 2);
}

// The negative top and left of the scan rectangle are raised to 0, while the bottom and right are
// kept. A map needs at least three pixels each way: 2 in either direction makes init answer 22.
TEST(TcropTest, KeepsTheScanRectAndRefusesTinyMaps) {
  cCollabMap board;
  orv_test::TableParticipant model(&board);
  const Trect scan(-5, -9, 40, 50);
  model.Set(kIMscanRect, CollabAddress(static_cast<const TrectBase*>(&scan)));
  Tcrop crop(&board);
  // Pending is set from construction, before a rectangle has arrived.
  EXPECT_EQ(crop.fPending, 1);
  model.CoPostMessage(kIMscanRect);
  EXPECT_TRUE(crop.cropRect().EqualRect(Trect(0, 0, 40, 50)));

  struct Row {
    std::int32_t width, height;
    std::int16_t answer;
  };
  for (const Row& row : {Row{3, 3, 0}, Row{2, 9, 22}, Row{9, 2, 22}}) {
    orv_test::ImageSource source(&board, MakeMap(kTypeGray16, kFormat16Bit, row.width, row.height),
                                 std::vector<std::uint8_t>(2 * row.width * row.height, 7));
    orv_test::Chain chain{&source, &crop};
    const orv_test::Pulled out = orv_test::PullAll(&crop, 2);
    EXPECT_EQ(out.initResult, row.answer) << row.width << "x" << row.height;
    if (row.answer == 0) {
      EXPECT_EQ(out.lines, row.height);
    }
  }
}

// A scanner source whose driver start gives a chosen result, so the finder's success and failure
// paths can be run without a device.
class Model final : public Tsource {
 public:
  Model(cCollabMap* board, std::int16_t result) : Tsource(board), fResult(result) {}
  std::int16_t initDriver() override { return fResult; }
  std::int16_t fResult;
};

std::int16_t gDriverResult = 0;
int gMade = 0;

// Stands in for the factory's maker. A negative gDriverResult yields no model at all; other values
// become the new model's driver result. The name is optional, and it is filled in even when no
// model is made. A returned model belongs to the caller.
Tsource* MakeModel(cCollabMap* board, char* name) {
  ++gMade;
  if (name != nullptr) name[0] = 'S';
  return gDriverResult < 0 ? nullptr : new Model(board, gDriverResult);
}

class TraceLines final : public orv::win32::TraceSink {
 public:
  void Trace(const char* text) override { fLines.emplace_back(text); }
  std::vector<std::string> fLines;
};

// Without a maker the finder answers null with error 3. With one, a driver result of 0 gives the
// model, a driver result of 9 gives null and error 9, and a maker that returns null gives error 3
// again.
TEST(TscanSrcTest, FindsTheScannerThroughTheFactorysMaker) {
  cCollabMap board;
  TraceLines trace;
  orv::win32::TraceSink* previous = orv::win32::InstallTraceSink(&trace);
  {
    TscanSrc finder(&board);
    std::int16_t error = -1;
    EXPECT_EQ(finder.findScanner(&error, nullptr), nullptr);
    EXPECT_EQ(error, 3);
    // A second failing search must not add a second trace line.
    EXPECT_EQ(finder.findScanner(&error, nullptr), nullptr);
  }
  // The sink is a local object, so the previous one is put back before it goes out of scope.
  orv::win32::InstallTraceSink(previous);
  const std::vector<std::string> once = {
      "CZorlaClassFactory::GetKembraScanModel is not available\n"};
  EXPECT_EQ(trace.fLines, once);

  CZorlaClassFactory::SetKembraScanModelMaker(&MakeModel);
  struct Row {
    std::int16_t driver;
    bool found;
    std::int16_t error;
  };
  for (const Row& row : {Row{0, true, 0}, Row{9, false, 9}, Row{-1, false, 3}}) {
    gDriverResult = row.driver;
    char name[8] = {};
    std::int16_t error = -1;
    // The finder is a temporary and ends with this statement, so the model has to outlive it; the
    // test owns the model and deletes it below.
    Tsource* model = TscanSrc(&board).findScanner(&error, name);
    EXPECT_EQ(model != nullptr, row.found) << row.driver;
    EXPECT_EQ(error, row.error) << row.driver;
    EXPECT_EQ(name[0], 'S');
    delete model;
  }
  // The maker is shared by the whole process and has to be cleared, or later tests would still
  // find a scanner.
  CZorlaClassFactory::SetKembraScanModelMaker(nullptr);
}

// Publishes the scan rectangle on construction, so a lookup on the board tells whether the
// selection map is alive.
class SelMap final : public cCollaborator {
 public:
  explicit SelMap(cCollabMap* board) : cCollaborator(board) { CoPublish(kIMscanRect); }
};

TEST(TgeomMapTest, OwnsTheSelectionMapWhenTheEngineMakesOne) {
  cCollabMap board;
  {
    TgeomMap geom(&board);
    EXPECT_EQ(geom.selectionMap(), nullptr);
  }
  // The maker is global: stages built from here on get a selection map, until it is reset at the
  // end of the test.
  orv::engine::SetSelMapMaker(
      [](cCollabMap* b) -> std::unique_ptr<cCollaborator> { return std::make_unique<SelMap>(b); });
  {
    TgeomMap geom(&board);
    ASSERT_NE(geom.selectionMap(), nullptr);
    orv_test::TableParticipant probe(&board);
    EXPECT_TRUE(probe.IsPublished(kIMscanRect));
  }
  orv::engine::SetSelMapMaker(nullptr);
}

// Fills a test image with a pattern that does not simply repeat after 256 bytes: byte 0 is 0 and
// byte 256 is 7936 + 1, which is 1. Rows delivered out of place therefore show up in a comparison.
std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  return bytes;
}

// A chunk is 256 KiB divided by the row length, rounded down but at least one line: 262144 / 600
// gives 436, and rows of 300000 bytes give 1. The size of the caller's bands must not change the
// bytes delivered.
TEST(TinpBufTest, ReadsInChunksOfAtLeastALineWhateverTheBands) {
  struct Row {
    const char* name;
    std::int32_t width;
    std::int32_t chunk;
  };
  const Row rows[] = {
      {"256 KiB of 600-byte rows", 100, 436},
      {"rows wider than 256 KiB: one line", 50000, 1},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> reference;
    for (std::int32_t band : {1, 7, 20}) {
      cCollabMap board;
      const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, row.width, 30);
      orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 30));
      TinpBuf buffer(&board);
      orv_test::Chain chain{&source, &buffer};
      ASSERT_EQ(buffer.init(), 0);
      EXPECT_EQ(buffer.chunkLines(), row.chunk) << row.name;
      // The chunk size is read in a pass of its own, which is closed before PullAll starts the
      // real one.
      buffer.term();
      const orv_test::Pulled out = orv_test::PullAll(&buffer, band);
      EXPECT_EQ(out.result, 0);
      EXPECT_EQ(out.lines, 30) << row.name << " band " << band;
      // The first band size sets the reference and the other sizes are compared with it.
      if (reference.empty()) reference = out.rows;
      EXPECT_EQ(out.rows, reference) << row.name << " band " << band;
      if (row.chunk > 1) {
        for (std::int32_t asked : source.fRequests) {
          // The full chunk is asked for even though the image has just 30 lines.
          EXPECT_EQ(asked, 436) << "the source is read a chunk at a time";
        }
      }
    }
  }
}

// The stage puts its progress after each chunk: 25 lines in chunks of 20 give 20 and then 25. For
// a turned image the same share is counted in widths, 20 x 13107 / 25 = 10485. The starting total
// of -1 shows where the stage leaves the total alone.
TEST(TinpBufTest, ReportsProgressOnlyWhenALaterStageHoldsTheImage) {
  struct Row {
    const char* name;
    COLLAB_VALUE rotate, multi, preview, cache;
    COLLAB_VALUE total;
    std::vector<COLLAB_VALUE> lines;
  };
  const Row rows[] = {
      {"nothing holds the image", 0, 0, 0, 0, -1, {}},
      {"multi-photo final pass", 0, 1, 0, 0, 25, {20, 25}},
      {"turned by 90: counted in widths", 90, 0, 0, 0, 13107, {10485, 13107}},
      {"preview: total set, no progress", 0, 1, 1, 0, 25, {}},
      {"cache valid", 0, 1, 0, 1, -1, {}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMrotateTo90, row.rotate},
                                               {kIMmultiPhotoEnabled, row.multi},
                                               {kIMisPreview, row.preview},
                                               {kIMcacheValid, row.cache},
                                               {kIMprogressTotal, -1},
                                               {kIMprogressLines, 0}});
    // 20 lines a chunk.
    const TransformMap map = MakeMap(kTypeGray8, kFormatAny, TinpBuf::kChunkBytes / 20, 25);
    orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 25));
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    const orv_test::Pulled out = orv_test::PullAll(&buffer, 5);
    EXPECT_EQ(out.lines, 25) << row.name;
    EXPECT_EQ(engine.Value(kIMprogressTotal), row.total) << row.name;
    std::vector<COLLAB_VALUE> lines;
    for (const auto& [id, value] : engine.fPuts) {
      if (id == kIMprogressLines) lines.push_back(value);
    }
    EXPECT_EQ(lines, row.lines) << row.name;
  }
}

TEST(TinpBufTest, CancelFailuresAndRefusedMemory) {
  // Rows of an eighth of the chunk size make a normal chunk eight lines, the number the cases
  // below build on.
  const TransformMap map = MakeMap(kTypeGray8, kFormatAny, TinpBuf::kChunkBytes / 8, 20);
  {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMcancel, 1}});
    orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 20));
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    EXPECT_EQ(orv_test::PullAll(&buffer, 4).result, 1);
  }
  {
    cCollabMap board;
    orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 20));
    // The source fails at its start, and its error 9 must come through unchanged.
    source.fFailAt = 0;
    source.fError = 9;
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    EXPECT_EQ(orv_test::PullAll(&buffer, 4).result, 9);
  }
  {
    cCollabMap board;
    orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 20));
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    // Created after the chain, so the refusal meets the chunk's allocation in init: eight lines
    // are refused and four are then granted.
    orv_test::RefusedAllocation refuse(1);
    ASSERT_EQ(buffer.init(), 0);
    EXPECT_EQ(buffer.chunkLines(), 4) << "halved once";
    buffer.term();
  }
  {
    // Only a line of chunk, and that refused.
    cCollabMap board;
    const TransformMap wide = MakeMap(kTypeGray8, kFormatAny, TinpBuf::kChunkBytes * 2, 3);
    orv_test::ImageSource source(&board, wide, {});
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    orv_test::RefusedAllocation refuse(1);
    // One line is the smallest chunk and cannot be halved, so init gives up with 2.
    EXPECT_EQ(buffer.init(), 2);
    buffer.term();
  }
  {
    // A request larger than an empty chunk goes straight upstream.
    cCollabMap board;
    orv_test::ImageSource source(&board, map, Ramp(std::size_t(map.fBytesPerRow) * 20));
    TinpBuf buffer(&board);
    orv_test::Chain chain{&source, &buffer};
    const orv_test::Pulled out = orv_test::PullAll(&buffer, 12);
    EXPECT_EQ(out.lines, 20);
    // Twelve lines exceed the chunk of eight, so requests reach the source unchanged: 12 lines
    // come, then the remaining 8, and the third request finds the image at its end.
    const std::vector<std::int32_t> direct = {12, 12, 12};
    EXPECT_EQ(source.fRequests, direct);
  }
}

}  // namespace

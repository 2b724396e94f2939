// The threshold stage: line-art and preview output, the automatic
// threshold, the board's values, the hand-over to the scanner and bad input.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/tone/Tthreshold.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// 16-bit grey lines, `width` pixels wide, from the samples (repeated).
orv_test::Pulled RunGray(cCollabMap* board, Tthreshold* stage, std::int32_t width,
                         std::int32_t height, const std::vector<std::uint16_t>& samples) {
  const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, width, height);
  const auto rows = orv_test::Rows16(map, [&](std::int32_t x, std::int32_t y, std::int32_t) {
    // The samples run on from line to line and start again at their end. A list as long as the
    // width gives equal lines, and a single sample fills the whole image.
    return samples[std::size_t(y * width + x) % samples.size()];
  });
  return orv_tone_test::RunBands(board, stage, stage, map, rows);
}

std::vector<std::uint8_t> Bytes(const orv_test::Pulled& out) {
  // Only the first line, padding bits included. The output map gives the length, 3 bytes for 17
  // line-art pixels, and the output must hold at least one line.
  return std::vector<std::uint8_t>(out.rows.begin(), out.rows.begin() + out.map.fBytesPerRow);
}

TEST(Threshold, LineArtAndPreviewBytes) {
  // The threshold a new stage starts with; the rows below put no other value on the board.
  const std::uint16_t t = 28160;
  // One pixel more than a block of 16, so a third byte is needed. The first pixel is the top bit:
  // pixel 0 gives 0x80, pixel 9 is the second bit of byte 1 and gives 0x40, and pixel 16 gives
  // 0x80 in byte 2.
  std::vector<std::uint16_t> seventeen(17, 0);
  seventeen[0] = 65535;
  seventeen[9] = t + 1;
  seventeen[10] = t;  // at the threshold: off
  seventeen[16] = 40000;
  // Differs from the line above in pixel 16 alone: the third byte is still written, now as 0x00.
  std::vector<std::uint16_t> lastAtThreshold = seventeen;
  lastAtThreshold[16] = t;
  std::vector<std::uint16_t> thirtyTwo(32, 0);
  // Every third pixel is on, so the pattern shifts from byte to byte. Pixels 0, 3 and 6 give 0x92,
  // 9, 12 and 15 give 0x49, 18 and 21 give 0x24, and 24, 27 and 30 give 0x92 again. A swapped byte
  // or a block taken twice would show.
  for (int i = 0; i < 32; i += 3) thirtyTwo[std::size_t(i)] = 40000;
  struct Row {
    const char* name;
    int preview;
    std::int32_t imageType;
    std::vector<std::uint16_t> line;
    IMAGE_TYPE type;
    // The expected first line. In a preview a pixel is 0x0 or 0xF, the left one in the upper half
    // of the byte: off, on, on gives 0x0F 0xF0, the last half byte being padding.
    std::vector<std::uint8_t> bytes;
  };
  const Row rows[] = {
      {"17 pixels: three bytes", 0, 0, seventeen, kTypeLineArt, {0x80, 0x40, 0x80}},
      {"the last pixel at the threshold: off",
       0,
       0,
       lastAtThreshold,
       kTypeLineArt,
       {0x80, 0x40, 0x00}},
      {"type 1 thresholds alike", 0, 1, seventeen, kTypeThresholded, {0x80, 0x40, 0x80}},
      {"two blocks of 16", 0, 0, thirtyTwo, kTypeLineArt, {0x92, 0x49, 0x24, 0x92}},
      {"preview: four bits a pixel", 1, 0, {0, 40000, 40000}, kTypeGray4, {0x0F, 0xF0}},
      {"preview at the threshold", 1, 0, {t, t + 1}, kTypeGray4, {0x0F}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    // The values are on the board before the stage is built, so it finds them from its start.
    orv_test::TableParticipant engine(&board,
                                      {{kIMisPreview, row.preview}, {kIMimageType, row.imageType}});
    Tthreshold stage(&board);
    const auto width = std::int32_t(row.line.size());
    // The samples fill exactly one line, so all three lines are alike and comparing the first is
    // enough for the bytes.
    const orv_test::Pulled out = RunGray(&board, &stage, width, 3, row.line);
    EXPECT_EQ(out.result, 0) << row.name;
    EXPECT_EQ(out.map.fType, row.type) << row.name;
    EXPECT_EQ(out.lines, 3) << row.name;
    EXPECT_EQ(Bytes(out), row.bytes) << row.name;
  }
}

TEST(Threshold, OtherTypesAndOtherInputPassUnchanged) {
  struct Row {
    const char* name;
    std::int32_t imageType;
    IMAGE_TYPE input;
  };
  for (const Row& row : {Row{"image type 2", 2, kTypeGray16}, Row{"image type 4", 4, kTypeGray16},
                         Row{"RGB input", 0, kTypeRGB16}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, row.imageType}});
    Tthreshold stage(&board);
    const TransformMap map = orv_test::MakeMap(row.input, kFormat16Bit, 5, 4);
    const auto rows = orv_test::Rows16(map, [](std::int32_t x, std::int32_t y, std::int32_t c) {
      // Differs by column, line and channel, so a moved or swapped sample would show. The largest
      // value, 4 * 9000 + 3 * 100 + 2, still fits 16 bits.
      return std::uint16_t(x * 9000 + y * 100 + c);
    });
    const orv_test::Pulled out = orv_tone_test::RunBands(&board, &stage, &stage, map, rows);
    EXPECT_EQ(out.map.fType, row.input) << row.name;
    EXPECT_EQ(out.rows, rows) << row.name;
  }
}

// The counted pixels: `dark` at 1000, `light` at 60000, the rest at 30000.
struct AutoRow {
  const char* name;
  std::int32_t pixels, dark, light;
  std::uint16_t darkLevel;
  std::int32_t defaultThreshold;
  // 51 parts of the dark level and 49 of the light one: with 1000 and 60000 that is 29910, and
  // with 30000 as the light level 15210.
  std::uint16_t expected;
};

// Of 5000 pixels 2 % are 100 and 0.5 % are 25, which is why the rows use these counts. With 25
// dark pixels the 2 % level is already 30000, above the default 28160, so the 0.5 % levels are
// taken: 1000 for dark, and for light 60000, or 30000 when there are no light pixels.
TEST(Threshold, TheAutomaticThreshold) {
  const AutoRow rows[] = {
      {"2 % at each end", 5000, 100, 100, 1000, 28160, (51 * 1000 + 49 * 60000) / 100},
      {"100 pixels keep the default", 100, 2, 2, 1000, 28160, 28160},
      {"101 pixels are enough", 101, 2, 2, 1000, 28160, (51 * 1000 + 49 * 60000) / 100},
      // The 2 % dark level (30000) lies above the default: 0.5 % instead.
      {"dark above the default", 5000, 25, 25, 1000, 28160, (51 * 1000 + 49 * 60000) / 100},
      {"the 0.5 % light level", 5000, 25, 0, 1000, 28160, (51 * 1000 + 49 * 30000) / 100},
  };
  for (const AutoRow& row : rows) {
    std::vector<std::uint16_t> samples(std::size_t(row.pixels), 30000);
    std::fill_n(samples.begin(), row.dark, row.darkLevel);
    // Filled from the back, so the dark and light pixels stay apart as long as their counts
    // together do not exceed the pixels. With light at 0 nothing is written.
    std::fill_n(samples.end() - row.light, row.light, 60000);
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, 0}});
    engine.Subscribe({kIMblackWhiteThreshold});
    Tthreshold stage(&board);
    // The default the result is compared with, and the one that 100 pixels or fewer fall back to.
    engine.CoPutValue(kIMresetThreshold, row.defaultThreshold);
    // A pixel outside the region: not counted.
    const TrectBase region{0, 0, 1, row.pixels};
    engine.Set(kIMwindowSelectionRect, CollabAddress(&region));
    // With a preview requested the region is used as it stands; otherwise it would first be
    // converted to scan coordinates.
    engine.Set(kIMpreviewRequested, 1);
    engine.CoPostMessage(kIMpreviewRequested);
    samples.push_back(0);
    // Drops what was heard during the set-up, so that the count at the end covers the three passes
    // alone.
    engine.fHeard.clear();
    // The result must not depend on how many lines are pulled at a time. The image has two lines,
    // so 7 and 20 ask for more than there are.
    for (int band : {1, 7, 20}) {
      // One request serves one pass: fAutoPending is 0 again afterwards, so each band size has to
      // ask anew.
      engine.CoPostMessage(kIMdoAutoThreshold);
      const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, row.pixels, 2);
      const auto lines = orv_test::Rows16(map, [&](std::int32_t x, std::int32_t y, std::int32_t) {
        // The second line is black and lies below the region. If it were counted, the dark level
        // would drop to 0, and the row of 100 pixels would have enough of them to leave the
        // default.
        return y == 0 ? samples[std::size_t(x)] : std::uint16_t(0);
      });
      orv_test::ImageSource source(&board, map, lines);
      stage.connectInput(&source);
      // A value no row expects, so the result cannot be left over from the band size before. It
      // also shows that the row of 100 pixels sets the default and does not just keep the old
      // threshold.
      stage.fThreshold = 1;
      EXPECT_EQ(orv_test::PullAll(&stage, band).result, 0);
      // The source ends with this round of the loop, while the stage lives on; it must not keep a
      // pointer to it.
      stage.connectInput(nullptr);
      EXPECT_EQ(stage.fThreshold, row.expected) << row.name << " band " << band;
      EXPECT_EQ(stage.fAutoPending, 0);
    }
    // One post for each of the three passes, also in the row where the default is used.
    EXPECT_EQ(std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMblackWhiteThreshold), 3)
        << row.name;
  }
}

TEST(Threshold, ThresholdPresetsAndInversionOnTheBoard) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  engine.Subscribe({kIMblackWhiteThreshold});
  Tthreshold stage(&board);
  struct Row {
    int preset;
    std::int32_t threshold;
  };
  // The order matters, because all rows share one stage: presets 0 and 6 lie outside 1 to 5,
  // change nothing and post nothing, so the 20114 of preset 5 is still there.
  for (const Row& row : {Row{1, 39424}, Row{2, 33792}, Row{3, 28160}, Row{4, 23467}, Row{5, 20114},
                         Row{0, 20114}, Row{6, 20114}}) {
    engine.fHeard.clear();
    engine.CoPutValue(kIMthresholdPreset, row.preset);
    EXPECT_EQ(CollabInt(engine.CoGetValue(kIMblackWhiteThreshold)), row.threshold) << row.preset;
    const bool posts = row.preset >= 1 && row.preset <= 5;
    EXPECT_EQ(engine.fHeard.size(), posts ? 1u : 0u) << row.preset;
  }
  // Values outside 0 to 65535 are brought to the nearer end, not wrapped: cut to 16 bits, 70000
  // would become 4464.
  engine.CoPutValue(kIMblackWhiteThreshold, 70000);
  EXPECT_EQ(stage.fThreshold, 65535);
  engine.CoPutValue(kIMblackWhiteThreshold, -3);
  EXPECT_EQ(stage.fThreshold, 0);
  // Inverted: stored mirrored, read back as written.
  engine.Set(kIMinvertColors, 1);
  engine.fHeard.clear();
  engine.CoPostMessage(kIMinvertColors);
  EXPECT_EQ(engine.fHeard.size(), 2u);  // the invert and the threshold it posts
  engine.CoPutValue(kIMblackWhiteThreshold, 10000);
  // Mirrored as 65535 - 10000. Reading mirrors it once more and gives 10000 again, so a reader on
  // the board does not notice the inversion, but code that uses fThreshold directly does.
  EXPECT_EQ(stage.fThreshold, 55535);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMblackWhiteThreshold)), 10000);
  // The default, and a reset to it.
  engine.CoPutValue(kIMresetThreshold, 99999);
  // The default has the same upper end as the threshold, and it reads back unmirrored although the
  // inversion is still on.
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMresetThreshold)), 65535);
  engine.CoPutValue(kIMresetThreshold, 12345);
  engine.CoPostMessage(kIMresetThreshold);
  // A reset copies the default as it is. Even while inverted the stage holds 12345 and not 65535 -
  // 12345 = 53190.
  EXPECT_EQ(stage.fThreshold, 12345);
  engine.CoPutValue(kIMthresholdExtra, 77);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMthresholdExtra)), 77);
}

TEST(Threshold, ImageTypesAndTheScanChannel) {
  struct Row {
    std::int32_t imageType;
    std::int32_t pixelType;
  };
  for (const Row& row : {Row{0, 24}, Row{1, 26}, Row{2, 12}, Row{4, 12}, Row{-1, 12}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, row.imageType}});
    Tthreshold stage(&board);
    // Already set by the constructor from the image type on the board; no message is needed. Types
    // 0 and 1 have their own value, and the others here, -1 included, share 12.
    EXPECT_EQ(stage.fPixelType, row.pixelType) << row.imageType;
  }
  struct Channel {
    std::int32_t written;
    std::int32_t hasColour;
    std::int32_t channel;
  };
  // Channels 1 to 4 are valid. 0 and 5 become 1, and without colour in the scanner the 3 becomes 1
  // as well; 2 and 4 are kept.
  for (const Channel& row :
       {Channel{0, 1, 1}, Channel{5, 1, 1}, Channel{2, 1, 2}, Channel{3, 0, 1}, Channel{4, 1, 4}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscannerHasColor, row.hasColour}});
    Tthreshold stage(&board);
    engine.CoPutValue(kIMblackWhiteScanChannel, row.written);
    EXPECT_EQ(CollabInt(engine.CoGetValue(kIMblackWhiteScanChannel)), row.channel) << row.written;
  }
  // During a preview pass the change waits for a pass of kind 4.
  cCollabMap board;
  orv_test::TableParticipant engine(&board,
                                    {{kIMscannerHasColor, 1}, {kIMscanMode, 1}, {kIMimageType, 0}});
  Tthreshold stage(&board);
  // Built and subscribed after the stage, so it does not log what is posted during the stage's
  // construction.
  orv_test::TableParticipant listener(&board);
  listener.Subscribe({kIMimageType});
  engine.CoPutValue(kIMblackWhiteScanChannel, 2);
  // The new channel is announced by posting the image type. In scan mode 1 that post is held back.
  EXPECT_TRUE(listener.fHeard.empty());
  RunGray(&board, &stage, 4, 2, {0});
  EXPECT_TRUE(listener.fHeard.empty());  // a pass of kind 1
  // The first pass in mode 4 makes up for the held post, and does so exactly once.
  engine.Set(kIMscanMode, 4);
  RunGray(&board, &stage, 4, 2, {0});
  EXPECT_EQ(listener.fHeard, std::vector<COLLAB_MSG>{kIMimageType});
  // Outside the preview mode nothing is held: the post comes with the write itself, before any
  // pass runs.
  engine.Set(kIMscanMode, 2);
  listener.fHeard.clear();
  engine.CoPutValue(kIMblackWhiteScanChannel, 3);
  EXPECT_EQ(listener.fHeard, std::vector<COLLAB_MSG>{kIMimageType});
}

TEST(Threshold, ThePublishedHistogram) {
  struct Row {
    int invert;
    int bin;
  };
  // A level's bin is the level divided by 16, counted from the other end when inverted: 32 / 16 =
  // 2, and 4095 - 2 = 4093.
  for (const Row& row : {Row{0, 2}, Row{1, 4093}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, 0}, {kIMinvertColors, row.invert}});
    engine.Subscribe({kIMbwHistogram, kIMlineArtHistogramPixCount});
    Tthreshold stage(&board);
    // Switched on before the pass, since the bins are filled from the lines that pass through.
    engine.CoPutValue(kIMcollectThresholdHistogram, 1);
    EXPECT_EQ(CollabInt(engine.CoGetValue(kIMcollectThresholdHistogram)), 1);
    // Levels 32 and 47 fall in bin 2 (4093 inverted), 48 in bin 3 (4092).
    RunGray(&board, &stage, 6, 3, {32, 47, 48, 32, 47, 48});
    const auto* bins = CollabRecord<std::int32_t>(engine.CoGetValue(kIMbwHistogram));
    EXPECT_EQ(bins[row.bin], 12) << row.invert;
    EXPECT_EQ(bins[row.invert != 0 ? 4092 : 3], 6) << row.invert;
    EXPECT_EQ(CollabInt(engine.CoGetValue(kIMlineArtHistogramPixCount)), 18);
    // The count comes before the bins, so a listener that reads both on the second message finds
    // the count of the same pass. Other messages may come earlier, so only the last two are
    // compared.
    const std::vector<COLLAB_MSG> order{kIMlineArtHistogramPixCount, kIMbwHistogram};
    EXPECT_EQ(std::vector<COLLAB_MSG>(engine.fHeard.end() - 2, engine.fHeard.end()), order);
  }
}

// A head that answers pixel probes with one grey value.
class ProbeSource : public TransformSW {
 public:
  ProbeSource(cCollabMap* board, std::uint16_t grey) : TransformSW(board), fGrey(grey) {}
  // Answers without looking at the requested position. Both the stored and the current colour are
  // filled, and the 1 reports success.
  std::int16_t getPixel(Tpixel& pixel) override {
    pixel.stored = {0, fGrey, fGrey, fGrey};
    pixel.value = pixel.stored;
    return 1;
  }
  std::uint16_t fGrey;
};

// A probe at exactly the threshold is white, while in the scanned lines such a pixel is off: 28160
// gives 65535 here and a cleared bit there. Image type 2 is not thresholded, so its grey comes
// back unchanged.
TEST(Threshold, APixelProbeIsWhiteAtOrAboveTheThreshold) {
  struct Row {
    std::int32_t imageType;
    std::uint16_t grey, expected;
  };
  for (const Row& row :
       {Row{0, 28160, 65535}, Row{0, 28159, 0}, Row{1, 30000, 65535}, Row{2, 28159, 28159}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, row.imageType}});
    ProbeSource source(&board, row.grey);
    Tthreshold stage(&board);
    stage.connectInput(&source);
    Tpixel pixel;
    EXPECT_NE(stage.getPixel(pixel), 0);
    EXPECT_EQ(pixel.value.red, row.expected) << row.grey;
    EXPECT_EQ(pixel.value.blue, row.expected) << row.grey;
    stage.connectInput(nullptr);
  }
}

TEST(Threshold, TheHandOverToTheScannersHalftone) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMimageType, 0}});
  Tthreshold stage(&board);
  // The low byte is 0xFF to show that the matrix takes the high byte alone: 0xA1, not rounded up
  // to 0xA2.
  stage.fThreshold = 0xA1FF;
  ASSERT_EQ(stage.preInit(), 0);
  TlutControl other;
  // Before the halftone control has come, a control of another kind or none at all is answered as
  // taken and hands nothing over.
  EXPECT_EQ(stage.delegateToHW(&other), Transform::kControlTaken);
  EXPECT_EQ(stage.delegateToHW(nullptr), Transform::kControlTaken);
  ThalfControl half;
  EXPECT_EQ(stage.delegateToHW(&half), Transform::kControlPassedOn);
  EXPECT_TRUE(std::all_of(std::begin(half.matrix), std::end(half.matrix),
                          [](std::uint8_t b) { return b == 0xA1; }));
  EXPECT_EQ(stage.fDelegated, 1);
  // Marks one entry, to show that a second call passes the control on without filling the matrix
  // again.
  half.matrix[3] = 0;
  EXPECT_EQ(stage.delegateToHW(&half), Transform::kControlPassedOn);
  EXPECT_EQ(half.matrix[3], 0);
  // The same control that was taken above is now passed on: the answer depends on whether the
  // threshold has been handed over.
  EXPECT_EQ(stage.delegateToHW(&other), Transform::kControlPassedOn);
  // Delegated, the lines pass through.
  EXPECT_EQ(stage.fBypass, 1);
  // The compression control may compress line art.
  TcompressionControl compression;
  EXPECT_EQ(stage.compressionSpecs(&compression), Transform::kNegotiationEnds);
  EXPECT_TRUE(compression.thresholdFollows);
}

TEST(Threshold, RefusedMemoryFailsWithoutACrash) {
  struct Row {
    const char* name;
    int nth;  // the histograms are the first two, the work buffer the next
  };
  for (const Row& row :
       {Row{"level histogram", 1}, Row{"published histogram", 2}, Row{"work buffer", 3}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, 0}});
    std::unique_ptr<orv_test::RefusedAllocation> refuse;
    // Both histograms are allocated in the constructor, so the refusal has to be in place before
    // the stage is built.
    if (row.nth <= 2) refuse = std::make_unique<orv_test::RefusedAllocation>(row.nth);
    Tthreshold stage(&board);
    // Set up only after the stage exists, so the constructor's allocations are not counted; the
    // count starts afresh here and is not row.nth.
    if (row.nth > 2) refuse = std::make_unique<orv_test::RefusedAllocation>(2);
    const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 8, 2);
    orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(32, 0));
    stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&stage, 2);
    // A constructor has no result to return, so a refused histogram shows only when lines are
    // pulled, with the same failure 2 as the work buffer.
    EXPECT_EQ(orv_test::FirstFailure(out), 2) << row.name;
    // Proves that the refusal really took place and that the failure above did not come from
    // something else.
    EXPECT_TRUE(refuse->Refused()) << row.name;
    stage.connectInput(nullptr);
  }
}

TEST(Threshold, PerPhotoStateAndRestorePosts) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  engine.Subscribe({kIMblackWhiteThreshold, kIMblackWhiteScanChannel});
  Tthreshold stage(&board);
  stage.fThreshold = 1234;
  engine.CoPostMessage(kIMsavePhotoState);
  // Overwritten after the save, so the 1234 below can only come from the table.
  stage.fThreshold = 9;
  engine.fHeard.clear();
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fThreshold, 1234);
  // A restore posts the threshold first and the scan channel last, which tells listeners to read
  // both again.
  const std::vector<COLLAB_MSG> order{kIMblackWhiteThreshold, kIMblackWhiteScanChannel};
  // Without two entries, end() - 2 would point before the start of the log, so the test must stop
  // here.
  ASSERT_GE(engine.fHeard.size(), 2u);
  EXPECT_EQ(std::vector<COLLAB_MSG>(engine.fHeard.end() - 2, engine.fHeard.end()), order);
  engine.Set(kIMcurrentPhoto, 2);
  engine.CoPostMessage(kIMrestorePhotoState);
  // Nothing was saved for photo 2, so it gets the default, not the value of photo 1.
  EXPECT_EQ(stage.fThreshold, 28160);
}

}  // namespace

namespace {

// The analysis region in scan coordinates.
TEST(Threshold, TheRegionFromDisplayToScanCoordinates) {
  struct Row {
    const char* name;
    TrectBase region, selection, drawn;
    std::int32_t resolution, xpa, rotation;
    TrectBase expected;
  };
  // An edge is multiplied by selection size over drawing size and by resolution over 300. In the
  // first row that is 200 / 100 = 2, so top 10 becomes 20; at 150 dpi it is halved back to 10. The
  // rounded row has the factor 1.5: 1 becomes 1.5 and then 2, 3 becomes 4.5 and then 5. Rotated by
  // 90, the selection's 400 by 200 counts as 200 by 400, again giving 2. A drawing without height
  // or width cannot be divided by, so the whole image is taken.
  const Row rows[] = {
      {"selection twice the drawing, at 300 dpi",
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {0, 0, 100, 200},
       300,
       0,
       0,
       {20, 40, 60, 80}},
      {"and at 150 dpi",
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {0, 0, 100, 200},
       150,
       0,
       0,
       {10, 20, 30, 40}},
      {"rounded", {1, 1, 3, 3}, {0, 0, 3, 3}, {0, 0, 2, 2}, 300, 0, 0, {2, 2, 5, 5}},
      {"rotated transparency: bottom and right exchanged",
       {10, 20, 30, 40},
       {0, 0, 400, 200},
       {0, 0, 100, 200},
       300,
       1,
       90,
       {20, 40, 60, 80}},
      {"an empty drawing: the whole image",
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {0, 0, 0, 0},
       300,
       0,
       0,
       {0, 0, 6, 8}},
      {"no preview drawn yet",
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {5, 5, 5, 90},
       300,
       0,
       0,
       {0, 0, 6, 8}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMimageType, 0},
                                               {kIMwindowSelectionRect, CollabAddress(&row.region)},
                                               {kIMscanRect, CollabAddress(&row.selection)},
                                               {kIMdrawRect, CollabAddress(&row.drawn)},
                                               {kIMcacheResolution, row.resolution},
                                               {kIMxpaScanEnabled, row.xpa},
                                               {kIMxpaRotation, row.rotation}});
    Tthreshold stage(&board);
    // 8 pixels wide and 6 lines high, hence {0, 0, 6, 8} for the whole image. The converted
    // regions are larger than that, so these checks also show that they are not cut to the image.
    RunGray(&board, &stage, 8, 6, {0});
    EXPECT_EQ(stage.fRegion.top, row.expected.top) << row.name;
    EXPECT_EQ(stage.fRegion.left, row.expected.left) << row.name;
    EXPECT_EQ(stage.fRegion.bottom, row.expected.bottom) << row.name;
    EXPECT_EQ(stage.fRegion.right, row.expected.right) << row.name;
  }
  // Once a preview was requested the region stays in display coordinates.
  cCollabMap board;
  // Selection and drawing again differ by a factor of 2: if the region were converted, bottom 3
  // and right 4 would become 6 and 8.
  const TrectBase region{1, 2, 3, 4}, selection{0, 0, 200, 400}, drawn{0, 0, 100, 200};
  orv_test::TableParticipant engine(&board, {{kIMimageType, 0},
                                             {kIMwindowSelectionRect, CollabAddress(&region)},
                                             {kIMscanRect, CollabAddress(&selection)},
                                             {kIMdrawRect, CollabAddress(&drawn)},
                                             {kIMcacheResolution, 300},
                                             {kIMpreviewRequested, 1}});
  Tthreshold stage(&board);
  // The value is on the board already; the message tells the stage that a preview was requested,
  // and it has to arrive before the pass.
  engine.CoPostMessage(kIMpreviewRequested);
  RunGray(&board, &stage, 8, 6, {0});
  EXPECT_EQ(stage.fRegion.bottom, 3);
  EXPECT_EQ(stage.fRegion.right, 4);
}

}  // namespace

// The software dust and scratch removal: its parameters by resolution and
// level, the exact median, specks rebuilt (an edge through them kept),
// the border and the bypass, and the ends of a pass.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/DustDebug.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/TIFFFile.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/TableParticipant.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::InSpeck;
using orv_enhance_test::Picture;
using orv_enhance_test::Speck;

// A 160 x 160 colour picture: 30000 left of column 80, 50000 from it on,
// with specks of `speck` drawn in.
Picture Film(const std::vector<Speck>& specks, int speck) {
  // The step of 200 between the channels makes a swapped or shifted sample show up in the
  // comparisons. `speck` goes into all three channels alike.
  return orv_enhance_test::Make(kTypeRGB16, 160, 160, [&](int x, int y, int c) {
    if (InSpeck(specks, x, y)) return speck;
    return (x < 80 ? 30000 : 50000) + 200 * c;
  });
}

// The scanner's records: kernel 9 from 0 dpi, kernel 5 from 600.
const _DUSTNSCRATCH_COEFFS kRecords[] = {{0, 9, 4, 10}, {600, 5, 3, 12}, {1200, 17, 2, 8}};

// A stage ready to work, with the scanner that answers its questions. The board is declared first
// because the other two are built on its address and must be gone before it is. Level 2 leaves the
// kernel and volume of the record as they are. kIMhwDustAndScratchEnabled at 1 means the infrared
// removal is off, without which the software stage could stand aside on a transparency.
struct DustBoard {
  cCollabMap board;
  orv_test::TableParticipant scanner{&board};
  Tdustnscratch stage{&board};
  explicit DustBoard(bool transparency, std::int32_t level = 2) {
    scanner.Set(kIMdustnscratchCount, 3);
    scanner.Set(kIMdustnscratchCoeffs, CollabAddress(kRecords));
    scanner.Set(kIMxpaScanEnabled, transparency ? 1 : 0);
    scanner.Set(kIMhwDustAndScratchEnabled, 1);
    // All values are in the table before the first message goes out, so whoever reads them on a
    // message finds the count and the records agreeing.
    scanner.CoPostMessage(kIMdustnscratchCount);
    scanner.CoPostMessage(kIMdustnscratchCoeffs);
    scanner.CoPostMessage(kIMxpaScanEnabled);
    scanner.CoPutValue(kIMdustAndScratchEnabled, 1);
    scanner.CoPutValue(kIMdustAndScratchLevel, level);
  }
};

TEST(SoftwareDust, TheLevelMovesKernelOrVolume) {
  struct Row {
    std::int32_t level, kernel;
    double volume;
    std::int32_t wantKernel;
    double wantVolume;
  };
  // Level 1 takes 2 off the kernel, and only at the smallest kernel, 3, lowers the volume instead:
  // 4.0 to 2.0, 2.5 to 1.5, 1.5 to 1.0, while 0.5 stays. Level 3 adds 2 to the kernel, and at the
  // largest, 15, raises the volume by 1. Level 2 changes neither.
  for (const Row& row :
       {Row{1, 3, 4.0, 3, 2.0}, Row{1, 3, 2.5, 3, 1.5}, Row{1, 3, 1.5, 3, 1.0},
        Row{1, 3, 0.5, 3, 0.5}, Row{1, 5, 4.0, 3, 4.0}, Row{1, 9, 4.0, 7, 4.0},
        Row{2, 9, 4.0, 9, 4.0}, Row{3, 13, 4.0, 15, 4.0}, Row{3, 15, 4.0, 15, 5.0}}) {
    std::int32_t kernel = row.kernel;
    double volume = row.volume;
    Tdustnscratch::AdjustForLevel(row.level, kernel, volume);
    EXPECT_EQ(kernel, row.wantKernel) << row.level << " " << row.kernel << " " << row.volume;
    EXPECT_EQ(volume, row.wantVolume) << row.level << " " << row.kernel << " " << row.volume;
  }
}

TEST(SoftwareDust, TheRecordByEffectiveResolution) {
  struct Row {
    const char* name;
    std::vector<_DUSTNSCRATCH_COEFFS> records;
    std::int32_t dpi;
    std::int32_t kernel;
    double volume, gray;
  };
  // The record used is the last one whose resolution does not exceed the picture's: 599 dpi still
  // takes the one from 0, 2400 the one from 1200. The grey difference is the fourth field times
  // 256, so 10 gives 2560, and 300 would give 76800 and is held at 65535. The volume is kept from
  // 1 to 5, the kernel odd and from 3 to 15.
  const std::vector<Row> rows = {
      {"below the second record", {kRecords, kRecords + 3}, 599, 9, 4.0, 2560.0},
      {"equal to a record picks it", {kRecords, kRecords + 3}, 600, 5, 3.0, 3072.0},
      {"kernel 17 cut to 15", {kRecords, kRecords + 3}, 2400, 15, 2.0, 2048.0},
      {"kernel 2 becomes 3", {{0, 2, 9, 300}}, 300, 3, 5.0, 65535.0},
      {"kernel 4 becomes 3, volume 0 raised to 1", {{0, 4, 0, 1}}, 300, 3, 1.0, 256.0},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(
        &board, {{kIMdustnscratchCount, std::int32_t(row.records.size())},
                 {kIMdustnscratchCoeffs, CollabAddress(row.records.data())}});
    Tdustnscratch stage(&board);
    scanner.CoPutValue(kIMdustAndScratchEnabled, 1);
    const Picture p = orv_enhance_test::Make(kTypeRGB16, 4, 4, [](int, int, int) { return 100; });
    TransformMap map = p.map;
    // The resolution travels with the map of the source, so it has to be set before the source is
    // built and the stage's init reads it.
    map.fXResolution = map.fYResolution = row.dpi;
    orv_test::ImageSource source(&board, map, p.rows);
    stage.connectInput(&source);
    // init alone settles the parameters; no line needs to be pulled. The term below closes the
    // pass.
    ASSERT_EQ(stage.init(), 0) << row.name;
    EXPECT_EQ(stage.fBypass, 0) << row.name;
    EXPECT_EQ(stage.fKernel, row.kernel) << row.name;
    EXPECT_EQ(stage.fVolume, row.volume) << row.name;
    EXPECT_EQ(stage.fGrayDifference, row.gray) << row.name;
    stage.term();
  }
}

// Without the scanner's records every pass starts from kernel 3 and
// volume 4.0: the level moves them once, not once more each pass.
TEST(SoftwareDust, EachPassStartsFromTheDefaults) {
  struct Row {
    std::int32_t level, kernel;
    double volume;
  };
  // At level 3 a kernel carried over from pass to pass would go 5, 7, 9; it must be 5 each time.
  for (const Row& row : {Row{1, 3, 2.0}, Row{2, 3, 4.0}, Row{3, 5, 4.0}}) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board, {{kIMhwDustAndScratchEnabled, 1}});
    Tdustnscratch stage(&board);
    scanner.CoPutValue(kIMdustAndScratchEnabled, 1);
    scanner.CoPutValue(kIMdustAndScratchLevel, row.level);
    const Picture in = Film({}, 0);
    // The same stage object goes through all three passes, with a new source for each, because
    // only state left in the stage could make the passes differ.
    for (int pass = 0; pass < 3; ++pass) {
      orv_test::ImageSource source(&board, in.map, in.rows);
      stage.connectInput(&source);
      ASSERT_EQ(stage.init(), 0);
      EXPECT_EQ(stage.fKernel, row.kernel) << row.level << " pass " << pass;
      EXPECT_EQ(stage.fVolume, row.volume) << row.level << " pass " << pass;
      stage.term();
    }
  }
}

TEST(SoftwareDust, TheLevelIsPutWithinOneToThreeAndKeptPerPhoto) {
  cCollabMap board;
  orv_test::TableParticipant ui(&board,
                                {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  Tdustnscratch stage(&board);
  // What is read back is the value already brought into range, so 7 comes back as 3 and both 0 and
  // -4 as 1.
  for (auto [put, want] : {std::pair{0, 1}, {7, 3}, {-4, 1}, {2, 2}}) {
    ui.CoPutValue(kIMdustAndScratchLevel, put);
    EXPECT_EQ(CollabInt(ui.CoGetValue(kIMdustAndScratchLevel)), want) << put;
  }
  ui.CoPutValue(kIMdustAndScratchEnabled, 1);
  ui.CoPutValue(kIMdustAndScratchLevel, 3);
  ui.CoPostMessage(kIMsavePhotoState);
  // The current photo is the key for saving and restoring, so it is changed between the two
  // messages. Nothing was saved for photo 2: it gets the defaults, off and level 2, and not what
  // photo 1 left in the stage. Going back to photo 1 brings its own values again.
  ui.Set(kIMcurrentPhoto, 2);
  ui.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fEnabled, 0);
  EXPECT_EQ(stage.fLevel, 2);
  ui.Set(kIMcurrentPhoto, 1);
  ui.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fEnabled, 1);
  EXPECT_EQ(stage.fLevel, 3);
}

// The median the long way: the window of every pixel with its rows and
// columns reflected at the edges, sorted.
std::vector<std::uint16_t> SortedMedian(const std::vector<std::uint16_t>& in, int w, int h, int k) {
  // Mirrored at the border, as often as a small picture needs.
  auto reflect = [](int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
  };
  std::vector<std::uint16_t> out(in.size());
  const int r = k / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::vector<std::uint16_t> window;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          window.push_back(in[std::size_t(reflect(y + dy, h) * w + reflect(x + dx, w))]);
        }
      }
      std::sort(window.begin(), window.end());
      // k is odd, so the window holds an odd number of samples and this is the true middle: index
      // 4 of 9 for k = 3.
      out[std::size_t(y * w + x)] = window[window.size() / 2];
    }
  }
  return out;
}

TEST(SoftwareDust, TheMedianEqualsASortedWindow) {
  // A fixed seed, so that a failure comes back with the same samples on the next run.
  std::mt19937 random(71);
  const int w = 23, h = 19;
  std::vector<std::uint16_t> in(std::size_t(w * h));
  for (std::uint16_t& v : in) v = static_cast<std::uint16_t>(random());
  // The last argument of Median is asked whether to stop; this one lets it run to the end.
  auto never = [] { return false; };
  for (int k = 3; k <= 15; k += 2) {
    std::vector<std::uint16_t> out(in.size());
    ASSERT_EQ(Tdustnscratch::Median(in.data(), w, h, k, out.data(), never), 0) << k;
    EXPECT_EQ(out, SortedMedian(in, w, h, k)) << k;
  }
  // A picture narrower and lower than the window (borders mirrored more
  // than once), and one of few values close together.
  std::vector<std::uint16_t> tiny(4 * 3);
  for (std::uint16_t& v : tiny) v = static_cast<std::uint16_t>(random());
  std::vector<std::uint16_t> close(in.size());
  // Only seven values, 30000 to 30006, so each window is full of equal samples and the median has
  // to be counted out among ties.
  for (std::uint16_t& v : close) v = static_cast<std::uint16_t>(30000 + random() % 7);
  for (int k : {3, 9, 15}) {
    std::vector<std::uint16_t> out(tiny.size());
    ASSERT_EQ(Tdustnscratch::Median(tiny.data(), 4, 3, k, out.data(), never), 0) << k;
    EXPECT_EQ(out, SortedMedian(tiny, 4, 3, k)) << k;
    out.assign(close.size(), 0);
    ASSERT_EQ(Tdustnscratch::Median(close.data(), w, h, k, out.data(), never), 0) << k;
    EXPECT_EQ(out, SortedMedian(close, w, h, k)) << k;
  }
  std::vector<std::uint16_t> out(in.size());
  // Only odd kernels from 3 to 15 are taken. An even one has no centre pixel; these, and one above
  // 15, are answered with 22.
  for (int k : {2, 4, 17}) {
    EXPECT_EQ(Tdustnscratch::Median(in.data(), w, h, k, out.data(), never), 22) << k;
  }
  // A stop is reported as 1, the same result a cancelled pass gives further down.
  EXPECT_EQ(Tdustnscratch::Median(in.data(), w, h, 3, out.data(), [] { return true; }), 1);
}

// The specks of a transparency are dark, a print's bright.
TEST(SoftwareDust, SpecksAreRebuiltAndTheRestKept) {
  for (bool transparency : {true, false}) {
    // On the print the speck on the edge stands out too little from the
    // edge's own structure to be taken for dust.
    std::vector<Speck> specks = {{40, 40, 2}, {120, 100, 2}, {30, 130, 1}};
    if (transparency) specks.push_back({80, 60, 2});
    DustBoard s(transparency);
    const Picture in = Film(specks, transparency ? 4000 : 64000);
    const orv_test::Pulled out = orv_enhance_test::Bands(s.stage, &s.board, in);
    ASSERT_EQ(out.result, 0);
    // The stage gives back as many lines as it was given, whatever the band height.
    ASSERT_EQ(out.lines, 160);
    EXPECT_EQ(out.termResult, 0);
    EXPECT_GT(s.stage.fRebuiltCount, 0);
    for (int y = 0; y < 160; ++y) {
      const std::uint16_t* row = out.Row16(y);
      for (int x = 0; x < 160; ++x) {
        for (int c = 0; c < 3; ++c) {
          const int got = row[x * 3 + c];
          if (InSpeck(specks, x, y)) {
            // The edge through the speck at column 80 is kept.
            const int clean = (x < 80 ? 30000 : 50000) + 200 * c;
            // The two sides of the edge lie 20000 apart, so a tolerance of 900 fails any
            // rebuilding that blends them or moves the edge by a pixel.
            EXPECT_LE(std::abs(got - clean), 900) << transparency << " " << x << "," << y;
          } else if (!InSpeck(specks, x, y, 3)) {
            // Beyond 3 pixels from a speck each sample must be exactly the one that went in. The
            // ring in between is left unchecked, since the repair may reach a little past the
            // speck.
            EXPECT_EQ(got, At(in, x, y, c)) << transparency << " " << x << "," << y;
          }
        }
      }
    }
  }
}

// Dots crowded closer than the volume threshold allows (here more than 64
// in a 33 x 33 box) are structure and stay; a dot alone is dust, also one
// in the columns of the crowd but farther down than its box reaches.
TEST(SoftwareDust, CrowdedDetectionsAreStructure) {
  struct Row {
    const char* name;
    int spacing;  // of the dots in the 30 x 30 patch at (20, 20)
    bool kept;
  };
  // With a spacing of 2 the patch holds 15 x 15 dots, and the box around its corner dot at (20,
  // 20), reaching 16 pixels each way, still covers 9 x 9 = 81 of them, more than 64. With a
  // spacing of 10 there are 9 dots in the whole patch.
  const Row rows[] = {{"crowded", 2, true}, {"sparse", 10, false}};
  for (const Row& row : rows) {
    auto dot = [&](int x, int y) {
      return x >= 20 && x < 50 && y >= 20 && y < 50 && (x - 20) % row.spacing == 0 &&
             (y - 20) % row.spacing == 0;
    };
    const Picture in = orv_enhance_test::Make(kTypeRGB16, 160, 160, [&](int x, int y, int c) {
      // The dot at (35, 100) shares its column with the patch, but its box begins at row 84 and
      // the patch ends at row 49. A count that ran on down the columns without dropping the rows
      // left behind would take it for part of the crowd.
      if (dot(x, y) || (x == 120 && y == 120) || (x == 35 && y == 100)) return 4000;
      return 30000 + 200 * c;
    });
    DustBoard s(true);
    const orv_test::Pulled out = orv_enhance_test::Bands(s.stage, &s.board, in);
    ASSERT_EQ(out.result, 0);
    // The points (20, 20) and (40, 40) are dots at both spacings, one at the corner and one inside
    // the patch.
    EXPECT_EQ(out.Row16(20)[20 * 3] == 4000, row.kept) << row.name;
    EXPECT_EQ(out.Row16(40)[40 * 3] == 4000, row.kept) << row.name;
    // The surroundings are flat, so a rebuilt dot comes out at exactly their value.
    EXPECT_EQ(out.Row16(120)[120 * 3], 30000) << row.name;
    // Below the patch, farther than the box reaches: alone.
    EXPECT_EQ(out.Row16(100)[35 * 3], 30000) << row.name;
  }
}

TEST(SoftwareDust, NothingNearTheBorderIsADefect) {
  // Kernel 9: h = 4; single-pixel specks on rows and columns 5 and 154
  // lie within h + 2 of a border, those on 6 and 153 just inside.
  const std::vector<Speck> specks = {{60, 5, 0}, {100, 154, 0}, {5, 40, 0},  {154, 120, 0},
                                     {40, 6, 0}, {120, 153, 0}, {6, 100, 0}, {153, 30, 0}};
  DustBoard s(true);
  const Picture in = Film(specks, 4000);
  const orv_test::Pulled out = orv_enhance_test::Bands(s.stage, &s.board, in);
  ASSERT_EQ(out.result, 0);
  for (const Speck& speck : specks) {
    // h + 2 = 6 rows or columns on each side are left out: 0 to 5 and 154 to 159.
    const bool border = speck.x < 6 || speck.y < 6 || speck.x > 153 || speck.y > 153;
    const std::uint16_t got = out.Row16(speck.y)[speck.x * 3 + 1];
    if (border) {
      EXPECT_EQ(got, 4000) << speck.x << "," << speck.y;
    } else {
      // Only a change is asked for here; how good the repair is belongs to the tests with larger
      // specks.
      EXPECT_NE(got, 4000) << speck.x << "," << speck.y;
    }
  }
}

TEST(SoftwareDust, BypassedWhileTheInfraredStageWorks) {
  struct Row {
    const char* name;
    // infraredOff is put as kIMhwDustAndScratchEnabled, whose 1 stands for the infrared removal
    // being off, against what the key's name suggests.
    std::int32_t enabled, infraredOff, capable, xpa, kodachrome;
    IMAGE_TYPE type;
    bool bypass;
  };
  // The second row has everything the infrared stage needs, so the software stands aside. Each of
  // the next four rows changes one of those conditions alone, and that is enough to bring the
  // software back. The last two show the sample formats: 16-bit grey is treated, 8-bit colour
  // passes by.
  const std::vector<Row> rows = {
      {"off", 0, 1, 1, 1, 0, kTypeRGB16, true},
      {"infrared stage works", 1, 0, 1, 1, 0, kTypeRGB16, true},
      {"infrared removal off", 1, 1, 1, 1, 0, kTypeRGB16, false},
      {"no infrared scanner", 1, 0, 0, 1, 0, kTypeRGB16, false},
      {"Kodachrome", 1, 0, 1, 1, 1, kTypeRGB16, false},
      {"reflective", 1, 0, 1, 0, 0, kTypeRGB16, false},
      {"16-bit grey", 1, 1, 0, 0, 0, kTypeGray16, false},
      {"8-bit colour", 1, 1, 0, 0, 0, kTypeRGB8, true},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board, {{kIMhwDustAndScratchEnabled, row.infraredOff},
                                                {kIMhwDustAndScratchCapable, row.capable},
                                                {kIMxpaScanEnabled, row.xpa},
                                                {kIMkodachromeEnabled, row.kodachrome}});
    Tdustnscratch stage(&board);
    scanner.CoPutValue(kIMdustAndScratchEnabled, row.enabled);
    const TransformMap map =
        orv_test::MakeMap(row.type, row.type == kTypeRGB8 ? kFormat8Bit : kFormat16Bit, 8, 8);
    // One buffer large enough for every type in the table: the biggest picture needs 8 lines of 8
    // pixels at 6 bytes, 384 bytes.
    orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(64 * 8 * 6, 7));
    stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&stage, 3);
    EXPECT_EQ(out.result, 0) << row.name;
    // A bypassed stage still hands on all its lines; it does not end the picture early.
    EXPECT_EQ(out.lines, 8) << row.name;
    EXPECT_EQ(stage.fBypass, row.bypass ? 1 : 0) << row.name;
  }
}

// A source that counts how often it is ended and can be made to fail at init. A stage must end its
// upstream exactly once for each pass, and the count shows both a missing and a doubled end.
class CountingSource : public orv_test::ImageSource {
 public:
  using ImageSource::ImageSource;
  std::int16_t init() override { return fInitError != 0 ? fInitError : ImageSource::init(); }
  std::int16_t postTerm() override {
    ++fTerms;
    return ImageSource::postTerm();
  }
  int fTerms = 0;
  std::int16_t fInitError = 0;
};

TEST(SoftwareDust, TheEndsOfAPass) {
  const Picture in = Film({{40, 40, 2}}, 4000);
  {
    // A failed pull: its error, no line delivered; term ends the upstream.
    DustBoard s(true);
    CountingSource source(&s.board, in.map, in.rows);
    source.fFailAt = 50;
    source.fError = 9;
    s.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&s.stage, 7);
    EXPECT_EQ(out.result, 9);
    // The lines before the failure did arrive, yet none of them is passed on: a picture that broke
    // off is not delivered in part.
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(source.fTerms, 1);
  }
  {
    // Ended before any pull: the upstream still ends.
    DustBoard s(true);
    CountingSource source(&s.board, in.map, in.rows);
    s.stage.connectInput(&source);
    ASSERT_EQ(s.stage.init(), 0);
    // No line was read, so the upstream has not been ended on the way, and term has to do it.
    EXPECT_EQ(s.stage.term(), 0);
    EXPECT_EQ(source.fTerms, 1);
  }
  {
    // Read whole: the upstream ended once, when the last line came.
    DustBoard s(true);
    CountingSource source(&s.board, in.map, in.rows);
    s.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&s.stage, 7);
    EXPECT_EQ(out.lines, 160);
    // The count stays at 1 although PullAll has also ended the stage by now; term must not end an
    // upstream a second time.
    EXPECT_EQ(source.fTerms, 1);
    EXPECT_EQ(source.fRequests.front(), 7);
    // 160 lines are 22 bands of 7 and 6 lines over; the caller's band height is used at first, and
    // the last request is for a single line.
    EXPECT_EQ(source.fRequests.back(), 1);
    // The next pass fails in the upstream's init: its term still ends it.
    source.fInitError = 9;
    // The error of the upstream comes back unchanged. The term that follows takes the count from 1
    // to 2, one end for each pass, the failed one included.
    EXPECT_EQ(s.stage.init(), 9);
    s.stage.term();
    EXPECT_EQ(source.fTerms, 2);
  }
  {
    // A cancel: 1 and no line.
    DustBoard s(true);
    s.scanner.Set(kIMcancel, 1);
    CountingSource source(&s.board, in.map, in.rows);
    s.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&s.stage, 7);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(source.fTerms, 1);
  }
}

}  // namespace

namespace {

TEST(SoftwareDustLog, InThePrivateFolderNeverThroughALink) {
  // The debug mask and the temporary folder have to be in place before a stage is built, and they
  // must outlast it, so this scope comes first.
  const orv_enhance_test::DnsDebugScope debug(0x7E);
  const orv_test::TempFolder& temp = debug.temp;
  const std::string& dir = debug.dns;
  const std::string log = dir + "/Tdustnscratch.txt";
  const Picture in = Film({{40, 40, 2}}, 4000);
  {
    DustBoard s(true);
    struct stat info {};
    // No line has been pulled yet: the folder is there as soon as the board has been set up, open
    // to its owner only.
    ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    orv_test::ImageSource source(&s.board, in.map, in.rows);
    s.stage.connectInput(&source);
    ASSERT_EQ(orv_test::PullAll(&s.stage, 7).result, 0);
    // lstat looks at the name itself, so a link standing there would not pass for the log through
    // the file it points to.
    ASSERT_EQ(::lstat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream text(log);
    const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    // The two phrases come from the start of the detection and the end of the rebuilding, so the
    // log covers the whole work.
    EXPECT_NE(all.find("begin detect"), std::string::npos);
    EXPECT_NE(all.find("end reconstruct"), std::string::npos);
  }
  // A link planted at the log's name: the stage writes nothing through it.
  DustBoard s(true);
  const std::string target = temp.PathOf("target");
  { std::ofstream(target) << ""; }
  // symlink fails where a name is already taken, so its success also shows that the first stage's
  // log is gone. The link is made after the second stage is built and before its pass, so that the
  // stage meets it when it comes to write.
  ASSERT_EQ(::symlink(target.c_str(), log.c_str()), 0);
  orv_test::ImageSource source(&s.board, in.map, in.rows);
  s.stage.connectInput(&source);
  // A log that cannot be written does not spoil the scan: the pass still succeeds.
  ASSERT_EQ(orv_test::PullAll(&s.stage, 7).result, 0);
  struct stat info {};
  // stat follows links, but this is the target's own name; its size of 0 shows that nothing came
  // through.
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  CFPreferencesSetAppValue(CFSTR("DNSDebug"), nullptr, CFSTR("com.orv.scanvela.registry"));
}

}  // namespace

namespace {

// The fixture for the dump files. The members are built in the order written: `temp` and `dir`
// refer into `debug`, which therefore stands before them.
class DumpFolder : public ::testing::Test {
 protected:
  // Each call builds a new stage, so the number of the next dump has to come from the files in the
  // folder and not from a count kept in the stage.
  void Pass() {
    DustBoard s(true);
    orv_test::ImageSource source(&s.board, in.map, in.rows);
    s.stage.connectInput(&source);
    ASSERT_EQ(orv_test::PullAll(&s.stage, 7).result, 0);
  }
  std::string Path(const char* name, int number) const {
    char text[64];
    // Three digits with leading zeros: number 0 of dns_src is dns_src000.tif.
    std::snprintf(text, sizeof text, "/%s%.3d.tif", name, number);
    return dir + text;
  }

  orv_enhance_test::DnsDebugScope debug{0x7E};
  orv_test::TempFolder& temp = debug.temp;
  const std::string& dir = debug.dns;
  const Picture in = Film({{40, 40, 2}}, 4000);
};

TEST_F(DumpFolder, EveryDumpPrivateAndReadable) {
  Pass();
  Pass();
  struct Dumped {
    const char* name;
    std::uint16_t samples;
  };
  for (const Dumped& d :
       {Dumped{"dns_src", 3}, Dumped{"dns_dst", 3}, Dumped{"dns_graylum", 1},
        Dumped{"dns_median", 1}, Dumped{"dns_marked", 3}, Dumped{"dns_reconstruct", 3}}) {
    // The two passes above must leave two sets: the second takes number 1 and does not write over
    // number 0.
    for (int number : {0, 1}) {
      const std::string path = Path(d.name, number);
      struct stat info {};
      ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
      TIFFFile file(path.c_str(), 0x4949);
      ASSERT_NE(file.codec(), nullptr) << path;
      EXPECT_EQ(file.codec()->fSubfile.imageWidth, 160u) << path;
      EXPECT_EQ(file.codec()->fSubfile.imageLength, 160u) << path;
      EXPECT_EQ(file.codec()->fSubfile.samplesPerPixel, d.samples) << path;
    }
  }
  // The speck is marked, and rebuilt in the reconstruction.
  std::vector<std::uint8_t> line(160 * 6);
  // px looks into `line`, so after each readLines below it shows the line just read.
  const auto* px = reinterpret_cast<const std::uint16_t*>(line.data());
  TIFFFile marked(Path("dns_marked", 0).c_str(), 0x4949);
  ASSERT_TRUE(marked.readLines(line.data(), 40, 1));
  EXPECT_EQ(px[40 * 3], 65535);
  TIFFFile rebuilt(Path("dns_reconstruct", 0).c_str(), 0x4949);
  ASSERT_TRUE(rebuilt.readLines(line.data(), 40, 1));
  EXPECT_EQ(px[40 * 3], 30000);
}

TEST_F(DumpFolder, WithAllNumbersTakenTheFirstIsMadeAgainNeverThroughALink) {
  Pass();  // makes the folder
  const std::string target = temp.PathOf("target");
  { std::ofstream(target) << "kept"; }
  ::unlink(Path("dns_src", 0).c_str());
  ASSERT_EQ(::symlink(target.c_str(), Path("dns_src", 0).c_str()), 0);
  // Together with the link at number 0 this takes all 500 numbers, 0 to 499. Dump 1 and the later
  // ones are plain files with a known word in them, so any that was written over can be told.
  for (int number = 1; number < 500; ++number) {
    const std::string path = Path("dns_src", number);
    ::unlink(path.c_str());
    std::ofstream(path) << "old";
  }
  Pass();
  struct stat info {};
  // The link itself must have been replaced by a regular file. Had the stage written through it,
  // lstat would still find a link here and the target would have lost its word.
  ASSERT_EQ(::lstat(Path("dns_src", 0).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream kept(target);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  std::ifstream old(Path("dns_src", 499));
  // `text` still holds "kept" from the read above. If the file were missing, the read would leave
  // it so and the comparison would fail.
  old >> text;
  EXPECT_EQ(text, "old");
}

}  // namespace

namespace {

// A dump is only ever created: a file or a link already at its path (put
// there after the number was chosen) is left as it is.
TEST(DustDumpFile, NeverWritesOverWhatStandsAtItsPath) {
  orv_test::TempFolder temp;
  const std::vector<std::uint16_t> first(4 * 3, 1000);
  const std::vector<std::uint16_t> second(4 * 3, 2000);
  auto bytes = [](const std::vector<std::uint16_t>& v) {
    return reinterpret_cast<const std::uint8_t*>(v.data());
  };
  const std::string target = temp.PathOf("target.tif");
  // The picture is 4 samples wide and 3 lines high with one sample a pixel, so a row takes 8
  // bytes.
  ASSERT_EQ(orv::enhance::WriteDustDump(target, bytes(first), 8, 4, 3, 1, 300), 0);
  struct stat info {};
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string link = temp.PathOf("link.tif");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string dangling = temp.PathOf("dangling.tif");
  ASSERT_EQ(::symlink(temp.PathOf("nothing").c_str(), dangling.c_str()), 0);
  // Three things that may stand at the path: a file, a link to a file, and a link to nothing. Each
  // is refused with 2. The last one matters because opening it to create a file would make the
  // file it points to.
  for (const std::string& path : {target, link, dangling}) {
    EXPECT_EQ(orv::enhance::WriteDustDump(path, bytes(second), 8, 4, 3, 1, 300), 2) << path;
  }
  TIFFFile kept(target.c_str(), 0x4949);
  std::vector<std::uint16_t> row(4);
  ASSERT_TRUE(kept.readLines(reinterpret_cast<std::uint8_t*>(row.data()), 1, 1));
  // The first picture is still there, so neither the direct path nor the link to it let the second
  // one in.
  EXPECT_EQ(row, std::vector<std::uint16_t>(4, 1000));
  EXPECT_NE(::stat(temp.PathOf("nothing").c_str(), &info), 0);
}

}  // namespace

namespace {

namespace si = orv_scan_images;

// The generated slide bed with its dust as the simulated adapter scans it
// without infrared (the visible samples x 0.15 under dust), the software
// removal at kernel 9: specks of radius 3 pixels or less are rebuilt
// within 6 % of full scale of the clean slide; of the pixels farther than
// 3 pixels from every defect at most 0.1 % change.
TEST(SoftwareDust, TheSlideBedsSmallSpecksAreRebuilt) {
  const orv_enhance_test::FilmBed film("adapter-slides");
  const si::Picture& clean = film.Clean();
  const si::Truth& dust = film.Dust();
  const int w = film.width, h = film.height;
  auto dusty = [&](int x, int y) { return film.Dusty(x, y); };
  const Picture scan = orv_enhance_test::Make(kTypeRGB16, w, h, [&](int x, int y, int c) {
    const int v = clean.at(x, y, c);
    return dusty(x, y) ? int(std::floor(v * 0.15 + 0.5)) : v;
  });
  DustBoard s(true);
  // The bed's grain (about 900) calls for a grey difference well above it
  // (20 steps of 256).
  static const _DUSTNSCRATCH_COEFFS kGrainy[] = {{0, 9, 4, 20}};
  s.scanner.Set(kIMdustnscratchCoeffs, CollabAddress(kGrainy));
  // Both values are changed before either message is posted; otherwise a reader could meet the old
  // count of 3 with a table of one record.
  s.scanner.Set(kIMdustnscratchCount, 1);
  s.scanner.CoPostMessage(kIMdustnscratchCoeffs);
  s.scanner.CoPostMessage(kIMdustnscratchCount);
  orv_test::ImageSource source(&s.board, scan.map, scan.rows);
  s.stage.connectInput(&source);
  const orv_test::Pulled out = orv_test::PullAll(&s.stage, 16);
  ASSERT_EQ(out.result, 0);
  // The small specks' pixels.
  double error = 0;
  long n = 0;
  const si::Truth& specks = dust["specks"];
  for (std::size_t i = 0; i < specks.size(); ++i) {
    const si::Truth& speck = specks.at(i);
    if (speck["radius"].number() > 3) continue;
    const int cx = int(speck["x"].number()), cy = int(speck["y"].number());
    // The box reaches one pixel past the largest radius taken, since the centre has been cut to
    // whole pixels and the speck may stick out on one side.
    for (int y = cy - 4; y <= cy + 4; ++y) {
      for (int x = cx - 4; x <= cx + 4; ++x) {
        // This also keeps the indexes below within the picture, as Dusty is false outside it.
        if (!dusty(x, y)) continue;
        for (int c = 0; c < 3; ++c)
          error += std::fabs(double(out.Row16(y)[x * 3 + c]) - clean.at(x, y, c));
        // Samples are counted, not pixels, so the sum divided by n is the mean error of a sample.
        n += 3;
      }
    }
  }
  // Without a single pixel to judge, the mean below would be 0 divided by 0.
  ASSERT_GT(n, 0);
  // The pixels farther than 3 from every defect that changed.
  long changed = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool near = false;
      for (int dy = -3; dy <= 3 && !near; ++dy) {
        // Both loops stop at the first dusty neighbour. The neighbourhood is a square of 7 x 7,
        // corners included.
        for (int dx = -3; dx <= 3 && !near; ++dx) near = dusty(x + dx, y + dy);
      }
      if (near) continue;
      for (int c = 0; c < 3; ++c) {
        // The comparison is with the scan that went into the stage, because the question here is
        // what the stage altered. The break counts a pixel once, however many of its samples
        // changed.
        if (out.Row16(y)[x * 3 + c] != At(scan, x, y, c)) {
          ++changed;
          break;
        }
      }
    }
  }
  // 6 % of full scale is about 3932. Dust left as it was would miss its clean value by 85 %, about
  // 25500 where that value is 30000.
  EXPECT_LE(error / double(n), 0.06 * 65535);
  EXPECT_LE(double(changed), 0.001 * double(w) * double(h));
}

}  // namespace

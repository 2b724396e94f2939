// Lid removal: which scans get it, which file, the bitmap's checks, both
// methods and the high-gain branch, and against the truth of generated
// beds with their lid bitmaps.

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CLidRemoval.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/finding/tests/FindingTestSupport.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

using namespace finding_test;
using orv::finding::cDataCollab;
using orv::finding::CLidRemoval;
using orv::finding::LidRecord;
using orv::finding::VardeenImpl;

// A 24-bit bitmap of `w` × `h` (rows padded) whose pixels are `rgb`.
std::string Bitmap(std::int32_t w, std::int32_t h, std::array<std::uint8_t, 3> rgb) {
  const std::vector<std::uint8_t> header = orv::finding::BitmapHeader(w, h, 75);
  std::string b(header.begin(), header.end());
  // Rows are rounded up to whole 4-byte units: 40 pixels take 120 bytes, while 30 pixels take 90
  // and are padded to 92.
  const std::size_t padded = ((std::size_t(w) * 24 + 31) / 32) * 4;
  for (std::int32_t y = 0; y < h; ++y) {
    std::string row(padded, '\0');
    for (std::int32_t x = 0; x < w; ++x) {
      // The format stores blue first, so the red-first `rgb` goes in reversed.
      row[std::size_t(x) * 3] = char(rgb[2]);
      row[std::size_t(x) * 3 + 1] = char(rgb[1]);
      row[std::size_t(x) * 3 + 2] = char(rgb[0]);
    }
    b += row;
  }
  return b;
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  // Lowest byte first, as the bitmap header has it: -30 becomes E2 FF FF FF.
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char(v >> (8 * i));
}

// Fills the shared table with what CLidRemoval reads, so that most tests need no engine: a 40 × 30
// image at 75 dpi and 24 bits, model Z907. The table holds the addresses of `fRecord`, `fModel`
// and `fXpa`, so the fixture must outlive any use of them.
class LidRemovalTest : public FindingTest {
 protected:
  // Some tests call this again for each row to start over. It leaves `fRecord` as it is, so a test
  // that varies the lid method has to set it for each row.
  void SetUp() override {
    FindingTest::SetUp();
    Model("Z907");
    fTable.CoPutValue(31, 40);
    fTable.CoPutValue(32, 30);
    fTable.CoPutValue(30, 75);
    fTable.CoPutValue(4, 24);
    // The level the legacy method writes over lid pixels. The other methods replace this entry
    // with a level of their own, which the tests read back.
    fTable.CoPutValue(66, 245);
    fTable.CoPutPointer(44, &fRecord);
  }
  // Assigning a string may move its characters, so both pointers are put again after every change;
  // an old one could dangle.
  void Model(const std::string& model, const std::string& xpa = "Unknown") {
    fModel = model;
    fXpa = xpa;
    fTable.CoPutPointer(68, fModel.c_str());
    fTable.CoPutPointer(69, fXpa.c_str());
  }
  std::vector<std::uint8_t> Image(std::array<std::uint8_t, 3> rgb, std::int32_t w = 40,
                                  std::int32_t h = 30) {
    std::vector<std::uint8_t> image(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < image.size(); i += 3) {
      image[i] = rgb[0];
      image[i + 1] = rgb[1];
      image[i + 2] = rgb[2];
    }
    return image;
  }

  cDataCollab fTable;
  LidRecord fRecord;
  std::string fModel, fXpa;
};

TEST_F(LidRemovalTest, TheLidFileByModelResolutionAndFeeder) {
  struct Row {
    std::string model;
    std::int32_t resolution, adfScan, adfType;
    std::string name;  // "" for none
  };
  // Several rules meet here. The Z907 at 50 and the Z901 at 150 fall back to the 100 file, while
  // the Z911 at 60 gets none, and the Z950 has a file under its own name at 75 only. A feeder scan
  // takes a "wnd" file whatever the model, except with feeder type 3, where the Z907 gets its
  // ordinary file back.
  const Row rows[] = {
      {"Z907", 75, 0, 0, "lid75.xqa"},
      {"Z907", 100, 0, 0, "lid100.xqa"},
      {"Z907", 50, 0, 0, "lid100.xqa"},
      {"Z909", 72, 0, 0, "lid75.xqb"},
      {"Z901", 150, 0, 0, "lid100.xqc"},
      {"Z910", 75, 0, 0, "lid75.xqd"},
      {"Z911", 100, 0, 0, "lid100.xqd"},
      {"Z911", 60, 0, 0, ""},
      {"Z950", 75, 0, 0, "lidZ95075.bmp"},
      {"Z950", 100, 0, 0, ""},
      {"Z907", 75, 1, 0, "lid75wnd.xqd"},
      {"Z950", 100, 1, 0, "lid100wnd.xqd"},
      {"Z907", 150, 1, 0, ""},
      {"Z907", 75, 1, 3, "lid75.xqa"},
  };
  for (const Row& row : rows) {
    Model(row.model);
    fTable.CoPutValue(30, row.resolution);
    fTable.CoPutValue(7, row.adfScan);
    fTable.CoPutValue(70, row.adfType);
    CLidRemoval lid;
    // Model, resolution and feeder are read from the table, so they must be in place before this
    // call.
    lid.init();
    // Where no file applies the name is empty, not the bare support folder.
    EXPECT_EQ(lid.LidFileName(), row.name.empty() ? "" : Folders::Get().Support() + row.name)
        << row.model << " " << row.resolution << " " << row.adfScan;
  }
}

TEST_F(LidRemovalTest, WhichScansGetLidRemoval) {
  struct Row {
    const char* name;
    std::string model, xpa;
    std::int32_t useXpa, convolutions, method;
    bool namedFile;
    bool yes;
  };
  // The rows that expect a refusal do have the named bitmap, save the one about its absence, so
  // only the condition in the row's name can be the reason.
  const Row rows[] = {
      {"transparency scans never", "Z907", "Unknown", 1, 0, 0, true, false},
      {"a method above 1 never", "Z907", "Unknown", 0, 0, 2, true, false},
      {"Z907 without a bitmap of its name", "Z907", "Unknown", 0, 0, 0, false, true},
      {"Z909 even with convolutions", "Z909", "Unknown", 0, 1, 0, false, true},
      {"Z901 with convolutions: no", "Z901", "Unknown", 0, 1, 0, true, false},
      {"Z901 without", "Z901", "Unknown", 0, 0, 0, false, true},
      {"another model with its bitmap", "Z950", "Unknown", 0, 0, 0, true, true},
      {"another model without", "Z950", "Unknown", 0, 0, 0, false, false},
      {"another model with convolutions", "Z950", "Unknown", 0, 1, 0, true, false},
      {"the Z908 with the K4 never", "Z908", "K4", 0, 0, 0, true, false},
  };
  for (const Row& row : rows) {
    // Needed for more than the table: "another model without" follows a row that wrote
    // lidZ95075.bmp, and it can only pass if that file is gone.
    SetUp();
    Model(row.model, row.xpa);
    fTable.CoPutValue(63, row.useXpa);
    fTable.CoPutValue(72, row.convolutions);
    fRecord.lidMethod = row.method;
    // A 4 × 4 bitmap is enough although the image is 40 × 30, since the check does not compare
    // sizes.
    if (row.namedFile) WriteSupportFile("lid" + row.model + "75.bmp", Bitmap(4, 4, {1, 2, 3}));
    CLidRemoval lid;
    EXPECT_EQ(lid.CheckForRemoval(), row.yes) << row.name;
  }
}

TEST_F(LidRemovalTest, EachBitmapFaultLeavesTheImageUnchanged) {
  const std::string good = Bitmap(40, 30, {200, 200, 200});
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string magic = good;
  magic[1] = 'X';
  std::string offset = good;
  // Bytes 10 to 13 say where the pixels begin; one more than the file's size lies past its end.
  Put32(offset, 10, std::uint32_t(good.size() + 1));
  std::string eight = good;
  // Byte 28 is the low byte of the bits per pixel, 24 in the good file.
  eight[28] = 8;
  std::string compressed = good;
  // Bytes 30 to 33 name the compression; 0 is none, the only kind accepted here.
  Put32(compressed, 30, 1);
  std::string negative = good;
  // Bytes 22 to 25 are the height. The format uses a negative one for rows stored top first, and
  // the loader turns that down.
  Put32(negative, 22, std::uint32_t(-30));
  std::string huge = good;
  // Bytes 18 to 21 are the width: 1048576 pixels would mean a row of about 3 MB.
  Put32(huge, 18, 1u << 20);
  const Row rows[] = {{"good (changes it)", good},
                      {"magic", magic},
                      {"offset past the end", offset},
                      {"8 bits", eight},
                      {"compressed", compressed},
                      {"short: a row missing", good.substr(0, good.size() - 1)},
                      {"a header alone", good.substr(0, 40)},
                      {"a negative height", negative},
                      {"a width past the limit", huge}};
  for (const Row& row : rows) {
    WriteSupportFile("lid75.xqa", row.bytes);
    std::vector<std::uint8_t> image = Image({200, 200, 200});
    const std::vector<std::uint8_t> before = image;
    CLidRemoval lid;
    lid.doLidRemoval(image.data(), 30);
    // The good file must change the image. Without that row the others could pass merely because
    // the removal never ran.
    EXPECT_EQ(image == before, row.bytes != good) << row.name;
  }
}

TEST_F(LidRemovalTest, LegacyInteriorPixelsSearchTheWindowBorderPixelsOnlyTheirOwn) {
  // The lid is 100 everywhere but one pixel of 200 at row 15, column 5
  // (within the window of columns 9 to 14 at row 15, not at their place).
  std::string lid = Bitmap(40, 30, {100, 100, 100});
  const std::size_t padded = 120;
  // The pixels start at byte 54 and a row takes 120 bytes. The file's rows are matched to the
  // image's in the order they are stored, so file row 15 answers to image row 15.
  for (int k = 0; k < 3; ++k) lid[54 + 15 * padded + 5 * 3 + std::size_t(k)] = char(200);
  WriteSupportFile("lid75.xqa", lid);
  // The image: 200 at row 15 (tone-mapped first: take a curve-free level
  // by making the pixel the curve's image of 200 unknown; compare instead
  // with the same pixel through the map).
  orv::finding::CTonemap map;
  map.MakeCurrentTonemap();
  std::vector<std::uint8_t> image = Image({0, 0, 0});
  auto at = [&](int x, int y) { return &image[(std::size_t(y) * 40 + x) * 3]; };
  // Levels that the tone map sends to 200: found from the curve.
  int level = 0;
  while (map.curve()[std::size_t(level)] < 200) ++level;
  // All five pixels get the same level, so their different results can only come from their
  // columns: 5 and 9 lie in the 10-pixel border, the others inside. From column 14 the window
  // still reaches back to 5, from 15 only to 6.
  for (int x : {5, 9, 10, 14, 15}) std::fill(at(x, 15), at(x, 15) + 3, std::uint8_t(level));
  CLidRemoval removal;
  removal.doLidRemoval(image.data(), 30);
  const int lidLevel = 245;
  // A pixel not taken for lid keeps its tone-mapped value and not the original one, because the
  // map is applied before the comparison.
  const std::uint8_t mapped = map.curve()[std::size_t(level)];
  EXPECT_EQ(*at(5, 15), lidLevel) << "its own place";
  EXPECT_EQ(*at(9, 15), mapped) << "9 columns in: one lid pixel only";
  EXPECT_EQ(*at(10, 15), lidLevel) << "10 columns in: the window";
  EXPECT_EQ(*at(14, 15), lidLevel) << "14 columns in: the window's edge";
  EXPECT_EQ(*at(15, 15), mapped) << "15 columns in: beyond the window";
}

TEST_F(LidRemovalTest, TheNewMethodComparesLikeChannelsAndStretchesByItsNumbers) {
  fRecord.lidMethod = 1;
  struct Row {
    const char* text;
    std::int32_t lidLevel;
  };
  // An image identical to the lid becomes 255 before the levels: nothing
  // lies in 180 … 225, so N1 and N2 serve.
  for (const Row row : {Row{"", 240}, Row{"200 210 30", 210}}) {
    std::snprintf(fRecord.lidText, sizeof fRecord.lidText, "%s", row.text);
    // Three different channels catch a mix-up of blue-first file and red-first image: red 230
    // would then be compared with 40 and could not come out as 255.
    WriteSupportFile("lid75.xqa", Bitmap(40, 30, {230, 120, 40}));
    std::vector<std::uint8_t> image = Image({230, 120, 40});
    CLidRemoval lid;
    lid.doLidRemoval(image.data(), 30);
    // No difference gives 255 - 0 = 255, and the stretch cannot go higher: 255 * 255 / 200 would
    // be 325 and is held at 255.
    EXPECT_EQ(image, std::vector<std::uint8_t>(image.size(), 255)) << row.text;
    EXPECT_EQ(fTable.CoGetValue(66), row.lidLevel) << row.text;
  }
}

TEST_F(LidRemovalTest, TheNewMethodTakesN4AndN5WhenEnoughLiesIn180To225) {
  fRecord.lidMethod = 1;
  std::snprintf(fRecord.lidText, sizeof fRecord.lidText, "%s", "240 240 30 230 222");
  WriteSupportFile("lid75.xqa", Bitmap(40, 30, {200, 200, 200}));
  // 50 darker than the lid: 255 - 50 = 205, all of it in 180 … 225.
  std::vector<std::uint8_t> image = Image({150, 150, 150});
  CLidRemoval lid;
  lid.doLidRemoval(image.data(), 30);
  // 52275 / 230 gives 227. Stretching by the first number, 240, would give 217, so the value shows
  // which pair was used, as does the 222 in id 66.
  EXPECT_EQ(image[0], 205 * 255 / 230);
  EXPECT_EQ(fTable.CoGetValue(66), 222);
}

TEST_F(LidRemovalTest, TheLegacyMethodSkipsTheRowsBeyondANarrowerLid) {
  // The lid covers columns 0 to 29 of the 40 in the image. Its rows also take 92 bytes against the
  // image's 120, so the two need separate row steps.
  WriteSupportFile("lid75.xqa", Bitmap(30, 30, {100, 100, 100}));
  orv::finding::CTonemap map;
  map.MakeCurrentTonemap();
  // An image whose tone-mapped pixels equal the lid's (written raw).
  int level = 0;
  while (map.curve()[std::size_t(level)] < 100) ++level;
  std::vector<std::uint8_t> image =
      Image({std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)});
  CLidRemoval removal;
  removal.doLidRemoval(image.data(), 30);
  const std::uint8_t mapped = map.curve()[std::size_t(level)];
  for (int y = 0; y < 30; ++y) {
    // Column 29 is the last with a lid pixel to compare and is replaced by the level; column 30
    // has none and keeps its tone-mapped value.
    EXPECT_EQ(image[(std::size_t(y) * 40 + 29) * 3], 245) << y;
    EXPECT_EQ(image[(std::size_t(y) * 40 + 30) * 3], mapped) << y;
  }
}

TEST_F(LidRemovalTest, TheNewMethodWalksTheImagesRowsWhenTheLidIsNarrower) {
  fRecord.lidMethod = 1;
  WriteSupportFile("lid75.xqa", Bitmap(30, 30, {100, 100, 100}));
  std::vector<std::uint8_t> image = Image({100, 100, 100});
  CLidRemoval lid;
  lid.doLidRemoval(image.data(), 30);
  // Checked on every row: stepping through the image by the lid's 30 pixels instead of its own 40
  // would drift 10 columns further with each row.
  for (int y = 0; y < 30; ++y) {
    EXPECT_EQ(image[(std::size_t(y) * 40 + 29) * 3], 255) << y;
    // Beyond the lid's width: not differenced, only stretched (100 → 106).
    EXPECT_EQ(image[(std::size_t(y) * 40 + 30) * 3], 106) << y;
  }
}

TEST_F(LidRemovalTest, TheHighGainBranchNeedsNoFile) {
  fRecord.lidMethod = 2;
  CLidRemoval check;
  // The check says no to method 2, yet doLidRemoval below still works on the image, so the method
  // is looked at again there.
  EXPECT_FALSE(check.CheckForRemoval());
  std::vector<std::uint8_t> image = Image({110, 110, 110});
  CLidRemoval lid;
  lid.doLidRemoval(image.data(), 30);
  // The kernel's weights sum to a little below 1: a flat interior of 110
  // becomes 109, then 0 … 220 stretches it to 126; the border, never
  // filtered, to 127.
  EXPECT_EQ(image[(15 * 40 + 15) * 3], 126);
  // 110 * 255 / 220 is 127.5, cut to 127; the filtered 109 gives 126.3, cut to 126.
  EXPECT_EQ(image[0], 127);
  EXPECT_EQ(fTable.CoGetValue(66), 240);
}

// ---- Against the truth of generated beds ------------------------------------

struct BedRun {
  orv_scan_images::Bed bed;
  std::vector<std::uint8_t> analysis;  // as the finder holds it before finding
  std::int32_t width = 0, height = 0;
};

// `scan` (whose texts the engine keeps) outlives the engine's run.
BedRun AnalysisOf(const std::string& options, VardeenImpl& engine, Scan& scan) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.width = 6;
  o.height = 5;
  o.values.emplace("photo", options);
  o.values.emplace("lid", "240");
  BedRun run;
  run.bed = orv_scan_images::MakeBed("photos", o);
  const orv_scan_images::Picture& p = run.bed.picture;
  scan.width = p.width;
  scan.height = p.height;
  scan.resolution = 150;
  Describe(engine, scan);
  engine.Init();
  Feed(engine, Samples16(p, 24), p.width, p.height, 3, 37);
  run.analysis = FinishedAnalysisImage(engine);
  run.width = std::int32_t(engine.GetParameter(31));
  // Read once the finished image has been taken, so the rows of the last part band are counted
  // too.
  run.height = engine.finder().rowsAppended();
  return run;
}

// Where an analysis pixel lies: 1 on the lid at least 2 pixels from every
// photo, 2 inside a photo's picture at least 2 pixels from its edge, else 0.
int Place(const orv_scan_images::Truth& truth, int x, int y) {
  // One analysis pixel spans 4 units of the truth's coordinates, and the half moves to its centre:
  // pixel 0 lies at 2.0. The inset of 8.0 below is therefore 2 pixels.
  const orv_scan_images::Point centre{(x + 0.5) * 4.0, (y + 0.5) * 4.0};
  const orv_scan_images::Truth& photos = truth["photos"];
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const orv_scan_images::Quad q = photos.at(i)["corners"].corners();
    // The shrunken outline has to be tried first. A point inside it also lies inside the grown one
    // below, which would call it 0; what is left for that second test is the band along the edge.
    if (orv_scan_images::Contains(orv_scan_images::Inset(q, 8.0), centre)) return 2;
    if (orv_scan_images::Contains(orv_scan_images::Inset(q, -8.0), centre)) return 0;
  }
  return 1;
}

int Chroma(const std::uint8_t* p) {
  // The spread between the strongest and weakest channel: 0 for any grey, 20 for (200, 180, 190).
  return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

TEST_F(LidRemovalTest, OnAGeneratedBedTheLidGoesAndThePhotoStays) {
  struct Row {
    const char* name;
    const char* block;  // the configuration: the lid method
    bool legacy;
  };
  const Row rows[] = {{"legacy, Z907", nullptr, true},
                      {"new, >LR 1", "VardeenConfig\n>M Z907 Unknown\n>LR 1\n", false}};
  for (const Row& row : rows) {
    SetUp();
    VardeenImpl engine;
    Scan scan;
    scan.lid = 240;
    // Without a block the run uses the legacy method; the line ">LR 1" selects the new one.
    scan.block = row.block;
    BedRun run = AnalysisOf("3,2,2.6,2.4,3", engine, scan);
    orv::finding::CTonemap map;
    map.MakeCurrentTonemap();
    std::vector<std::uint8_t> curve;
    // The legacy method tone-maps the image but not the lid, so its lid file must already hold
    // mapped values. The new method compares unmapped pixels, and the curve stays empty.
    if (row.legacy) curve.assign(map.curve().begin(), map.curve().end());
    const std::vector<std::uint8_t> bmp =
        orv_scan_images::LidBitmap(orv_scan_images::ScanView(*run.bed.lidOnly, 75.0), curve);
    WriteSupportFile("lid75.xqa", std::string(bmp.begin(), bmp.end()));
    std::vector<std::uint8_t> mapped = run.analysis;
    // A mapped copy of the untouched image, against which the photo pixels of the legacy run are
    // compared.
    map.ApplyTonemap(mapped.data(), run.height);
    std::vector<std::uint8_t> image = run.analysis;
    // Size and method now come from what the engine run left in the shared table, not from the 40
    // × 30 of SetUp, so `engine` and `scan` must still be alive here.
    CLidRemoval lid;
    ASSERT_TRUE(lid.CheckForRemoval()) << row.name;
    lid.doLidRemoval(image.data(), run.height);
    const int n5 = 240;
    std::int64_t lidPixels = 0, lidGone = 0, photoPixels = 0, photoKept = 0;
    for (int y = 0; y < run.height; ++y) {
      for (int x = 0; x < run.width; ++x) {
        const std::size_t i = (std::size_t(y) * run.width + x) * 3;
        const int place = Place(run.bed.truth, x, y);
        const int grey = (image[i] + image[i + 1] + image[i + 2]) / 3;
        if (place == 1) {
          ++lidPixels;
          // The legacy method writes the level itself, so all three channels must be exactly 240.
          // The new one only stretches the pixel, so anything from 240 up counts as lid.
          const bool gone = row.legacy
                                ? image[i] == 240 && image[i + 1] == 240 && image[i + 2] == 240
                                : image[i] >= n5 && image[i + 1] >= n5 && image[i + 2] >= n5;
          lidGone += gone ? 1 : 0;
        } else if (place == 2 && Chroma(&run.analysis[i]) >= 16) {
          // The photo's colour pixels: its light grey patch (200) lies
          // within the legacy tolerance of the lid once both are
          // tone-mapped, and goes with the lid by design.
          ++photoPixels;
          // Kept means untouched apart from the tone map in the legacy run. The new method alters
          // every pixel, so there it is enough that the mean stays below the lid level.
          const bool kept =
              row.legacy ? std::equal(&image[i], &image[i] + 3, &mapped[i]) : grey < n5;
          photoKept += kept ? 1 : 0;
        }
      }
    }
    // Makes sure that the shares below rest on enough pixels and that neither division is by zero.
    ASSERT_GT(lidPixels, 1000) << row.name;
    ASSERT_GT(photoPixels, 1000) << row.name;
    // One pixel in a hundred may go wrong, since the bed is a generated scan and not a flat
    // colour.
    EXPECT_GE(double(lidGone) / lidPixels, 0.99) << row.name;
    EXPECT_GE(double(photoKept) / photoPixels, 0.99) << row.name;
  }
}

}  // namespace

// The format stages: the 16-bit conversion of every input type, its dump
// files (names, modes, short images), and the image-type stage's gray
// conversion, type choice, per-photo records and hardware answers.
#include <gtest/gtest.h>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/TIFFFile.h"
#include "scanner/pipeline/stages/Tconv16.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orv_test::MakeMap;

// The conversion stage with the pull its derived stage adds.
class Converter final : public Tconv16 {
 public:
  using Tconv16::Tconv16;
  // Pulls a band from upstream, converts it and dumps the converted rows. Upstream may lower the
  // count, so the later steps use the updated value. A failing result is handed back before
  // anything is converted, dumped or counted.
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    if (fInput == nullptr) fInput = std::make_unique<Tbuffer>(&fInputMap);
    // The buffer grows when a request exceeds its capacity and is otherwise reused; a refused
    // growth answers 2.
    if (*count > fInput->capacity() && !fInput->resize(*count)) return 2;
    const std::int16_t result = fUpstream->getImage(count, fInput.get());
    if (result != 0) return result;
    doConv16(*fInput, *out, *count);
    writeDump(*out, *count);
    // Advanced last, so that during the conversion and the dump the counter still holds the number
    // of lines before this band.
    fLinesDelivered += *count;
    return 0;
  }
};

// One input pixel in memory order and the samples it must become. The lengths may differ: a type
// with an unused byte has four bytes in and three samples out.
struct Conversion {
  IMAGE_TYPE type;
  std::vector<std::uint8_t> pixel;  // one input pixel, as bytes
  std::vector<std::uint16_t> expected;
};

// Splits samples into bytes, low byte first: 1023 becomes 0xFF, 0x03.
std::vector<std::uint8_t> Bytes16(std::initializer_list<std::uint16_t> samples) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  return bytes;
}

// Samples are shifted up to fill 16 bits: 8-bit ones by 8, 10-bit ones by 6 (1023 gives 65472) and
// 12-bit ones by 4 (4095 gives 65520). The freed low bits stay zero, so full 8-bit white is 0xFF00
// and not 0xFFFF. The table also covers reversed channel order, a kept fourth sample and a skipped
// leading byte.
TEST(Tconv16Test, ConvertsEveryInputTypeToSixteenBits) {
  const Conversion rows[] = {
      {kTypeRGB8, {1, 2, 0xFF}, {0x100, 0x200, 0xFF00}},
      {kTypeRGB8Second, {1, 2, 3}, {0x300, 0x200, 0x100}},
      {kTypeRGBA8, {1, 2, 3, 4}, {0x100, 0x200, 0x300, 0x400}},
      {kTypeXRGB8, {9, 1, 2, 3}, {0x100, 0x200, 0x300}},
      {kTypeRGB10, Bytes16({1023, 1, 512}), {65472, 64, 32768}},
      {kTypeRGB12, Bytes16({4095, 1, 2048}), {65520, 16, 32768}},
      {kTypeRGB16, Bytes16({65535, 7, 300}), {65535, 7, 300}},
      {kTypeGray8, {0x7F}, {0x7F00}},
      {kTypeGray10, Bytes16({1023}), {65472}},
      {kTypeGray12, Bytes16({4095}), {65520}},
      {kTypeGray16, Bytes16({4242}), {4242}},
  };
  // Rows wider than a vector of samples: every pixel of a row converted.
  constexpr std::int32_t kWidth = 37;
  for (const Conversion& row : rows) {
    cCollabMap board;
    const TransformMap map = MakeMap(row.type, kFormatAny, kWidth, 2);
    // Guards the table itself: with a wrong pixel size the rows built below would not line up with
    // the map.
    ASSERT_EQ(std::size_t(map.fBytesPerPixel), row.pixel.size()) << row.type;
    std::vector<std::uint8_t> rows2;
    for (int y = 0; y < 2; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        rows2.insert(rows2.end(), row.pixel.begin(), row.pixel.end());
      }
      // Pads the row with zeros to the map's row length, so that row 1 starts where the map says.
      // It has to run after each row; one resize at the end would leave the second row too early.
      rows2.resize(std::size_t(map.fBytesPerRow) * std::size_t(y + 1));
    }
    orv_test::ImageSource source(&board, map, rows2);
    Converter conv(&board);
    orv_test::Chain chain{&source, &conv};
    const orv_test::Pulled out = orv_test::PullAll(&conv, 2);
    ASSERT_EQ(out.result, 0) << row.type;
    ASSERT_EQ(out.lines, 2) << row.type;
    EXPECT_EQ(out.map.fFormat, kFormat16Bit);
    const std::size_t samples = row.expected.size();
    // Checked before the loop, because the pointer step below relies on this count.
    ASSERT_EQ(std::size_t(out.map.fSamplesPerPixel), samples) << row.type;
    for (int y = 0; y < 2; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const std::uint16_t* p = out.Row16(y) + std::size_t(x) * samples;
        const std::vector<std::uint16_t> got(p, p + samples);
        ASSERT_EQ(got, row.expected) << "type " << row.type << " line " << y << " pixel " << x;
      }
    }
  }
}

// A compressed byte times 256 is an index into the stage's curve: 200 reads entry 51200. The
// expected samples are looked up in the stage's own curve, so this test fixes the indexes and the
// channel order, not the curve's values.
TEST(Tconv16Test, CompressedTypesGoThroughTheInverseCurveClamped) {
  struct Row {
    IMAGE_TYPE type;
    std::vector<std::uint8_t> pixel;
    std::vector<std::int32_t> indexes;  // into the curve
  };
  // For type 28 the index is Y x 256 plus or minus shares of U and V, which count as unsigned from
  // zero. With Y 255 and V 255 the red index would be 65280 + 91356, so it is held at 65535; with
  // Y 0 the green one would be negative and is held at 0.
  const Row rows[] = {
      {kTypeRGB8Compressed, {1, 2, 255}, {256, 512, 65280}},
      {kTypeRGB8SecondCompressed, {1, 2, 3}, {768, 512, 256}},
      {kTypeGray8Compressed, {200}, {51200}},
      // Y 100, U 10, V 20: 25600 + 7165, 25600 - (881 + 3672), 25600 + 4537.
      {28, {100, 10, 20}, {32765, 21047, 30137}},
      // Indexes past either end are clamped.
      {28, {255, 0, 255}, {65535, 65280 - 46818, 65280}},
      {28, {0, 255, 255}, {65535 < 91356 ? 65535 : 0, 0, 65535}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    // Type 28 borrows the three-byte layout of kTypeRGB8, and the real type is written over it
    // afterwards, so the stage sees type 28 with rows of the right size.
    TransformMap map = MakeMap(row.type == 28 ? kTypeRGB8 : row.type, kFormatAny, 1, 1);
    map.fType = row.type;
    orv_test::ImageSource source(&board, map, row.pixel);
    Converter conv(&board);
    orv_test::Chain chain{&source, &conv};
    const orv_test::Pulled out = orv_test::PullAll(&conv, 1);
    ASSERT_EQ(out.result, 0) << row.type;
    // The curve is asked for after the pull and checked before it is dereferenced. Its 65536
    // entries cover the whole clamped index range, 0 to 65535.
    ASSERT_NE(conv.toneMap(), nullptr);
    const Ttonemap& curve = *conv.toneMap();
    EXPECT_EQ(curve.size(), 65536);
    EXPECT_LT(curve[256], curve[65280]) << "an inverse gamma curve rises";
    for (std::size_t c = 0; c < row.indexes.size(); ++c) {
      EXPECT_EQ(out.Row16(0)[c], curve[row.indexes[c]]) << "type " << row.type << " sample " << c;
    }
  }
}

// Redirects the temporary folder and turns on the stage's dump through the RawFile preference, so
// a dump lands in a folder owned by the test.
class Tconv16DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is changed before the preference is written, so the order of these steps
    // must be kept.
    fEnv.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs")).Set("TMPDIR", fFolder.Path());
    std::int32_t one = 1;
    // CFNumberCreate hands over a reference that the holder releases; the preferences keep their
    // own.
    const orv::cf::CFHolder<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
    CFPreferencesSetAppValue(CFSTR("RawFile"), number.get(), CFSTR("com.orv.scanvela.registry"));
  }
  // The private folder carries the effective user id, so the expected path has to be built at run
  // time.
  std::string Private() const {
    return fFolder.Path() + "/orv-" + std::to_string(::geteuid()) + "/";
  }
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  // Declared before fEnv and therefore destroyed after it: the folder still exists while the
  // environment scope ends.
  orv_test::TempFolder fFolder{"conv16"};
  orv_test::EnvironmentScope fEnv;
};

// Runs one converter twice. With two names taken, the first dump must be number 2; with all of
// them taken, the second must fall back to number 0.
TEST_F(Tconv16DumpTest, DumpsTakeTheFirstFreeNameInThePrivateFolder) {
  cCollabMap board;
  // With rescanning off, the dump of an image that ends early is kept and shortened. The next test
  // sets 1 and expects it to be deleted.
  orv_test::TableParticipant model(&board, {{kIMrescanCapable, 0}});
  const TransformMap map = MakeMap(kTypeGray8, kFormatAny, 4, 6);
  std::vector<std::uint8_t> rows(24);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i);
  Converter conv(&board);
  ::mkdir(Private().c_str(), 0700);
  Touch(Private() + "Tconv16dat000.tif");
  Touch(Private() + "Tconv16dat001.tif");
  {
    // A short image: 4 of its 6 rows.
    orv_test::ImageSource source(&board, map,
                                 std::vector<std::uint8_t>(rows.begin(), rows.begin() + 16));
    orv_test::Chain chain{&source, &conv};
    orv_test::Pulled out = orv_test::PullAll(&conv, 2);
    EXPECT_EQ(std::string(conv.dumpPath()), Private() + "Tconv16dat002.tif");
  }
  struct stat info {};
  ASSERT_EQ(::stat(conv.dumpPath(), &info), 0);
  // The dump may be read and written by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  TIFFFile file(conv.dumpPath(), 0x4949);
  ASSERT_NE(file.codec(), nullptr);
  EXPECT_EQ(file.codec()->fSubfile.imageWidth, 4u);
  EXPECT_EQ(file.codec()->fSubfile.imageLength, 4u) << "shortened to the rows written";
  std::vector<std::uint8_t> back(4 * 2 * 4);
  ASSERT_TRUE(file.readLines(back.data(), 0, 4));
  // Each input byte equals its position, so row 1, pixel 1 holds 1 x 4 + 1 = 5. Converted it is
  // 0x0500, stored low byte first, which puts the 5 at byte 2 x 5 + 1 = 11.
  EXPECT_EQ(back[2 * 5 + 1], 5) << "row 1, pixel 1: 5 << 8";

  // All 500 names taken: number 0 again, its old file replaced.
  for (int n = 0; n < Tconv16::kDumpNames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Tconv16dat%.3d.tif", n);
    // Touch truncates as well as creates, so the dump written above is also reduced to one byte.
    Touch(Private() + name);
  }
  orv_test::ImageSource again(&board, map, rows);
  orv_test::Chain chain{&again, &conv};
  const orv_test::Pulled out = orv_test::PullAll(&conv, 3);
  EXPECT_EQ(out.lines, 6);
  EXPECT_EQ(std::string(conv.dumpPath()), Private() + "Tconv16dat000.tif");
  struct stat replaced {};
  ASSERT_EQ(::stat(conv.dumpPath(), &replaced), 0);
  // A touched file is one byte long, so a size above 100 shows that number 0 was written anew.
  EXPECT_GT(replaced.st_size, 100) << "a TIFF file, not the old one";
}

// The source holds 8 bytes, two of the six rows the map promises. The path stays readable after
// the end of the pass although the file is gone.
TEST_F(Tconv16DumpTest, ARescannableShortImageIsDeleted) {
  cCollabMap board;
  orv_test::TableParticipant model(&board, {{kIMrescanCapable, 1}});
  const TransformMap map = MakeMap(kTypeGray8, kFormatAny, 4, 6);
  orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(8, 1));
  Converter conv(&board);
  orv_test::Chain chain{&source, &conv};
  orv_test::PullAll(&conv, 2);
  EXPECT_NE(::access(conv.dumpPath(), F_OK), 0);
}

// Timtyp ---------------------------------------------------------------

TEST(TimtypTest, ColourToGrayByTheChosenChannel) {
  struct Row {
    COLLAB_VALUE channel;
    std::uint16_t gray;
  };
  // R 1000, G 2000, B 3000: 300 + 1180 + 330 + 0.5; no channel chosen (0,
  // or the scanner's grey 5) is the luminance too.
  const Row rows[] = {{1, 1810}, {2, 1000}, {3, 2000}, {4, 3000}, {0, 1810}, {5, 1810}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant model(&board,
                                     {{kIMscannerHasColor, 1}, {kIMgrayChannel, row.channel}});
    const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 2, 3);
    orv_test::ImageSource source(&board, map, orv_test::Rows16(map, [](int, int, int c) {
      return static_cast<std::uint16_t>(1000 * (c + 1));
    }));
    Timtyp imtyp(&board);
    // The image type is put after the stage is made, so that the stage is on the board to receive
    // it; 2 asks for gray.
    model.CoPutValue(kIMimageType, 2);
    orv_test::Chain chain{&source, &imtyp};
    const orv_test::Pulled out = orv_test::PullAll(&imtyp, 2);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.map.fType, kTypeGray16);
    EXPECT_EQ(out.lines, 3);
    // Row 2 lies in the second pull of two lines, so the conversion is checked past the first
    // band.
    EXPECT_EQ(out.Row16(2)[1], row.gray) << row.channel;
  }
  // White stays white through the single-precision weights.
  cCollabMap board;
  orv_test::TableParticipant model(&board, {{kIMscannerHasColor, 1}, {kIMgrayChannel, 1}});
  const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 1, 1);
  // Six 0xFF bytes make one pixel of three samples at 65535. The weighted sum plus the rounding
  // half must neither fall to 65534 nor wrap round to 0.
  orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(6, 0xFF));
  Timtyp imtyp(&board);
  model.CoPutValue(kIMimageType, 2);
  orv_test::Chain chain{&source, &imtyp};
  EXPECT_EQ(orv_test::PullAll(&imtyp, 1).Row16(0)[0], 65535);
}

// The user type picks gray or colour and the depth picks the sample size. A depth of 14 falls to
// the 12-bit type, with the deep flag off the output is 8-bit, and user type 1 stays 8-bit gray
// even with the flag on.
TEST(TimtypTest, TheOutputTypeFollowsTheUserTypeAndTheScannersDepth) {
  struct Row {
    COLLAB_VALUE ui, depth, deep, colour;
    std::int32_t uiAfter;
    IMAGE_TYPE type;
  };
  const Row rows[] = {
      {2, 16, 1, 1, 2, kTypeGray16},
      {2, 16, 0, 1, 2, kTypeGray8},
      {2, 10, 1, 1, 2, kTypeGray10},
      {2, 12, 1, 1, 2, kTypeGray12},
      {3, 16, 1, 1, 3, kTypeRGB16},
      {4, 8, 1, 1, 4, kTypeRGB10},
      {3, 14, 1, 1, 3, kTypeRGB12},
      {3, 14, 0, 1, 3, kTypeRGB8},
      {1, 16, 1, 1, 1, kTypeGray8},
      // A scanner without colour turns colour into gray.
      {3, 16, 1, 0, 2, kTypeGray16},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant model(&board, {{kIMscannerBitDepth, row.depth},
                                              {kIMdeepPixelActive, row.deep},
                                              {kIMscannerHasColor, row.colour}});
    Timtyp imtyp(&board);
    // Makes the stage read the flag from the table before a type is chosen.
    model.CoPostMessage(kIMdeepPixelActive);
    model.CoPutValue(kIMimageType, row.ui);
    // The correction for a scanner without colour happens at the put, before preInit: 3 already
    // reads back as 2.
    EXPECT_EQ(model.CoGetValue(kIMimageType), row.uiAfter) << row.ui;
    imtyp.preInit();
    EXPECT_EQ(imtyp.outputType(), row.type) << row.ui << " " << row.depth << " " << row.deep;
  }
}

// Records are kept by page and photo. The messages act on the current pair, here (1, 1), while the
// direct calls name their pair.
TEST(TimtypTest, PhotoRecordsSaveRestoreAndDelete) {
  cCollabMap board;
  orv_test::TableParticipant model(
      &board,
      {{kIMscannerHasColor, 1}, {kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  model.Subscribe({kIMimageType});
  Timtyp imtyp(&board);
  model.CoPutValue(kIMimageType, 2);
  imtyp.preInit();
  model.CoPostMessage(kIMsavePhotoState);  // (1, 1): gray
  imtyp.savePhotoState(1, 3);              // two beyond the last photo: ignored
  imtyp.savePhotoState(3, 1);              // two beyond the last page: ignored
  model.CoPutValue(kIMimageType, 4);
  imtyp.preInit();
  // Cleared just before the restore, so the count below covers the restore alone.
  model.fHeard.clear();
  model.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(model.CoGetValue(kIMimageType), 2);
  // The restore brings back the output type too, with no further preInit.
  EXPECT_EQ(imtyp.outputType(), kTypeGray8);
  EXPECT_EQ(std::count(model.fHeard.begin(), model.fHeard.end(), kIMimageType), 1)
      << "the changed type is told";
  imtyp.restorePhotoState(1, 3);
  EXPECT_EQ(model.CoGetValue(kIMimageType), 3) << "no record: the defaults";
  // Brings the type back to 2, so that the 3 expected after the deletion can come just from the
  // missing record.
  imtyp.restorePhotoState(1, 1);
  EXPECT_EQ(model.CoGetValue(kIMimageType), 2);
  model.CoPostMessage(kIMdeletePhotoState);
  imtyp.restorePhotoState(1, 1);
  EXPECT_EQ(model.CoGetValue(kIMimageType), 3) << "deleted";
}

// A control is answered with 2 when the stage hands the work to the hardware and with 1 when it
// does not. Compression kinds 6 and 7 become 21 for gray, while kind 5, and kind 6 in colour, stay
// as they are.
TEST(TimtypTest, AnswersToControlsAndCompressionKinds) {
  struct Row {
    const char* name;
    COLLAB_VALUE rotate, angle, finalRes, ui;
    bool imtypControl;
    std::int16_t answer;
    IMAGE_TYPE controlType;
  };
  const Row rows[] = {
      {"image-type control taken", 0, 0, 300, 3, true, 2, kTypeRGB8},
      {"other control, not delegated", 0, 0, 300, 3, false, 1, -1},
      {"a straightening angle keeps it in software", 0, DoubleToFix(1.5), 300, 3, true, 1, -1},
      {"above 1200 dpi", 0, 0, 2400, 3, true, 1, -1},
      {"one-bit turned by 90", 90, 0, 300, 0, true, 1, -1},
      {"colour turned by 90 is delegated", 90, 0, 300, 3, true, 2, kTypeRGB8},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant model(&board, {{kIMscannerHasColor, 1},
                                              {kIMrotateTo90, row.rotate},
                                              {kIMsmallAngleRotation, row.angle},
                                              {kIMfinalResolution, row.finalRes}});
    Timtyp imtyp(&board);
    model.CoPutValue(kIMimageType, row.ui);
    imtyp.preInit();
    TimtypControl imtypControl;
    // The marker -1 shows whether the stage wrote a type: it must survive in each row answered
    // with 1.
    imtypControl.type = -1;
    ThalfControl half;
    // The two controls have different types, so one branch is cast to their common base to give
    // the conditional expression a single type.
    TscanControl* control = row.imtypControl ? static_cast<TscanControl*>(&imtypControl) : &half;
    EXPECT_EQ(imtyp.delegateToHW(control), row.answer) << row.name;
    EXPECT_EQ(imtypControl.type, row.controlType) << row.name;
  }
  struct Kind {
    COLLAB_VALUE ui;
    IMAGE_TYPE kind, after;
  };
  for (const Kind& k : {Kind{2, 6, 21}, Kind{2, 7, 21}, Kind{2, 5, 5}, Kind{3, 6, 6}}) {
    cCollabMap board;
    orv_test::TableParticipant model(&board, {{kIMscannerHasColor, 1}});
    Timtyp imtyp(&board);
    model.CoPutValue(kIMimageType, k.ui);
    imtyp.preInit();
    TcompressionControl control;
    control.type = k.kind;
    EXPECT_EQ(imtyp.compressionSpecs(&control), 2);
    EXPECT_EQ(control.type, k.after) << k.ui << " " << k.kind;
  }
}

}  // namespace

// The stitch controller and the stitch action's run, on generator tiles, with a sheet that
// records what it is asked to show.

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actions/runtime/AppUtils.h"
#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/stitchbundle/StitchController.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "stitch/action/PanoStitch.h"
#include "tests/support/AsUser.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/stitchfront/PanoramaReference.h"

namespace {

using orv::actions::OrvAction;
using orv::actions::OrvActionData;
using orv::actions::OrvActionJob;
using orv::actions::StitchController;

// Drives the stitch controller and the stitch action's run on small generated tiles, then checks
// what they leave on the sheet, in the job and in the errors. The fixture sets the environment
// first, then joins a recording sheet, a job and an action to one controller. The sheet keeps the
// bar values and status texts in the order they come and can call back into a test while it opens;
// a delegate answers failures with a fixed number. Localize returns the keys themselves, so
// expected errors are spelled as key names. The last test leaves the fixture aside and checks the
// bundle's own text table.
class RecordingSheet : public orv::actions::StitchProgressSheet {
 public:
  void Begin() override {
    // Set before the hook runs: a hook that ends the sheet must leave it closed, and setting this
    // afterwards would show it again.
    fShown = true;
    ++fBegun;
    if (fOnBegin) fOnBegin();
  }
  void End() override {
    fShown = false;
    ++fEnded;
  }
  bool IsShown() const override { return fShown; }
  void SetProgress(double value) override { fBar.push_back(value); }
  void SetStatus(const std::string& text) override { fStatus.push_back(text); }
  void EnableCancel(bool enabled) override { fCancelEnabled = enabled; }

  bool fShown = false;
  int fBegun = 0, fEnded = 0;
  bool fCancelEnabled = false;
  std::vector<double> fBar;
  std::vector<std::string> fStatus;
  // Called from inside Begin, so a test can act in the middle of StitchImages; left empty, it does
  // nothing.
  std::function<void()> fOnBegin;
};

// Keys as texts; those about one file name it.
std::string Localize(std::string_view key) {
  // These five keys become formats: "CANNOT_OPEN_TITLE" gives "CANNOT_OPEN_TITLE %@", which the
  // tests expect back as "CANNOT_OPEN_TITLE gone.jpg". Other keys come back unchanged, so a file
  // name wrongly added to one would show in the compared text.
  for (const char* format : {"CANNOT_OPEN_TITLE", "ERROR_ACCESS_RIGHTS", "ERROR_NOT_AN_IMAGE",
                             "UNSUPPORTED_COLOR_MODEL_MSG", "UNSUPPORTED_COLOR_MODEL"}) {
    if (key == format) return std::string(key) + " %@";
  }
  return std::string(key);
}

// Answers every failure with `answer`, keeping the errors' codes.
class AnsweringDelegate : public orv::actions::OrvActionJobDelegate {
 public:
  // In the run's table below, 1 passes over the failure and goes on, while 0 stops the job.
  explicit AnsweringDelegate(int answer) : fAnswer(answer) {}
  int ActionDidFailWithError(const std::shared_ptr<OrvAction>&, OrvActionJob&,
                             const std::shared_ptr<NSError>& error) override {
    fCodes.push_back(int(error->Code()));
    return fAnswer;
  }
  const int fAnswer;
  // In order of arrival, so a test can check the sequence of failures as well as their number.
  std::vector<int> fCodes;
};

class StitchControllerTest : public ::testing::Test {
 protected:
  StitchControllerTest() {
    // Comes before the controller is built and before a cache folder is asked for, so both find
    // the test's environment in place.
    fEnv.Set("TMPDIR", fTmp.Path()).Set("ORV_PREFS_ROOT", fTmp.PathOf("prefs"));
    fSheet = std::make_shared<RecordingSheet>();
    fController = std::make_shared<StitchController>(fSheet, Localize);
    fController->Observe();
    // The job is handed over as a plain pointer; fJob keeps it alive. It is declared before
    // fController and is therefore destroyed after the fixture's hold on the controller.
    fController->SetActionJob(fJob.get());
    fController->SetAction(fAction);
  }

  // The folder carries the count in its name, so rows of two and of three tiles in one test stay
  // apart.
  std::vector<std::string> Tiles(int count) {
    return orv::stitch::test::WriteRow(fTiles.MakeFolder("row" + std::to_string(count)), count, 200,
                                       150, orv::imageio::kTypeJPEG)
        .paths;
  }

  // An 8-bit PNG of one grey, or of index 1 into a palette of two.
  std::string GreyPng(const std::string& name, int colourType = PNG_COLOR_TYPE_GRAY) const {
    const std::string path = fTiles.PathOf(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 8, 4, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const png_color palette[2] = {{0, 0, 0}, {200, 40, 90}};
    // A palette picture needs its palette set before png_write_info, which writes the chunks that
    // precede the pixels.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // Eight pixels of 8 bits make a row of 8 bytes, written four times. The value is grey 128, or
    // palette index 1, the coloured entry {200, 40, 90}: that picture has colour and is still
    // refused for its colour model.
    std::vector<png_byte> row(8, colourType == PNG_COLOR_TYPE_PALETTE ? 1 : 128);
    for (int y = 0; y < 4; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
  }

  orv_test::TempFolder fTmp{"stitchcontroller"}, fTiles{"stitchcontroller-tiles"};
  orv_test::EnvironmentScope fEnv;
  std::shared_ptr<OrvActionJob> fJob = std::make_shared<OrvActionJob>();
  std::shared_ptr<OrvAction> fAction = std::make_shared<OrvAction>();
  std::shared_ptr<RecordingSheet> fSheet;
  std::shared_ptr<StitchController> fController;
};

// A fatal assertion leaves only this helper, not the calling test. It stands first so that a
// missing error is reported and then not dereferenced.
void ExpectError(const std::shared_ptr<NSError>& error, int code, const std::string& description,
                 const std::string& suggestion) {
  ASSERT_NE(error, nullptr) << description;
  EXPECT_EQ(error->Domain(), "com.orv.actionError.stitch");
  EXPECT_EQ(error->Code(), code);
  EXPECT_EQ(error->LocalizedDescription(), description);
  EXPECT_EQ(*error->UserInfo().Find("NSLocalizedRecoverySuggestion"), PlistValue(suggestion));
  EXPECT_EQ(*error->UserInfo().Find("NSLocalizedRecoveryOptions"),
            PlistValue(PlistValue::Array{"OK"}));
  // The exact count makes an additional entry in the error's dictionary fail too.
  EXPECT_EQ(error->UserInfo().size(), 3u);
}

TEST_F(StitchControllerTest, AFileIsValidOnlyWhenItIsThereReadableAnRGBPicture) {
  const std::string text = fTiles.Write("notes.jpg", "not a picture");
  const std::string grey = GreyPng("grey.png");
  // Tiles are JPEG files from the generator; this one is the accepted case, and later the
  // unreadable one.
  const std::string tile = Tiles(2)[0];
  ExpectError(fController->IsValidFile(fTiles.PathOf("gone.jpg")), 1, "CANNOT_OPEN_TITLE gone.jpg",
              "ERROR_CANNOT_FIND_FILE");
  ExpectError(fController->IsValidFile(text), 2, "CANNOT_OPEN_TITLE notes.jpg",
              "ERROR_NOT_AN_IMAGE notes.jpg");
  ExpectError(fController->IsValidFile(grey), 4, "UNSUPPORTED_COLOR_MODEL_MSG grey.png",
              "UNSUPPORTED_COLOR_MODEL grey.png");
  ExpectError(fController->IsValidFile(GreyPng("palette.png", PNG_COLOR_TYPE_PALETTE)), 4,
              "UNSUPPORTED_COLOR_MODEL_MSG palette.png", "UNSUPPORTED_COLOR_MODEL palette.png");
  EXPECT_EQ(fController->IsValidFile(tile), nullptr);
  // Permission bits do not stop root, so mode 0 proves something only for other users. The code is
  // 2, as for a file that is no picture; only the suggestion tells the two apart.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(tile.c_str(), 0), 0);
    const std::string name = std::filesystem::path(tile).filename();
    ExpectError(fController->IsValidFile(tile), 2, "CANNOT_OPEN_TITLE " + name,
                "ERROR_ACCESS_RIGHTS " + name);
  }
}

// Root reads every file, so the unreadable file is checked by `nobody`, in a child that drops
// to that user; it answers the error's code, or 99 when the texts are not the access ones.
TEST_F(StitchControllerTest, AFileTheUserCannotReadIsError2) {
  if (::geteuid() != 0) GTEST_SKIP() << "checked above without root; here it needs root to setuid";
  const struct passwd* nobody = orv_test::Nobody();
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  // The child has to reach the file through its folder, so the folder is open to everyone and the
  // file's own mode alone decides the result.
  orv_test::TempFolder open{"stitchcontroller-open", orv_test::TempFolder::Access::kReadableByAll};
  const std::string tile = open.PathOf("tile.jpg");
  std::filesystem::copy_file(Tiles(2)[0], tile);
  // 0644 is the control: `nobody` can read the file and gets 0, which shows that neither the
  // folder nor the change of user causes the failure. 0600 leaves the file to its owner, and the
  // answer is 2.
  for (const mode_t mode : {0644, 0600}) {
    ASSERT_EQ(::chmod(tile.c_str(), mode), 0);
    const int status = orv_test::RunAsUser(*nobody, [&] {
      const std::shared_ptr<NSError> error = fController->IsValidFile(tile);
      if (error == nullptr) return 0;
      const bool texts = error->LocalizedDescription() == "CANNOT_OPEN_TITLE tile.jpg" &&
                         *error->UserInfo().Find("NSLocalizedRecoverySuggestion") ==
                             PlistValue("ERROR_ACCESS_RIGHTS tile.jpg");
      return texts ? int(error->Code()) : 99;
    });
    EXPECT_EQ(status, mode == 0644 ? 0 : 2) << std::oct << mode;
  }
}

TEST_F(StitchControllerTest, FewerThanTwoPicturesAreError1) {
  // Only the number of entries matters here: no file is made for these names, and two of them are
  // still enough.
  for (std::size_t count : {0, 1}) {
    ExpectError(fController->HasSufficientImages(std::vector<std::string>(count, "a.jpg")), 1,
                "ERROR_MESSAGE", "ERROR_NO_IMAGES");
  }
  EXPECT_EQ(fController->HasSufficientImages({"a.jpg", "b.jpg"}), nullptr);
}

TEST_F(StitchControllerTest, TheBarMovesHalfAFileAStepAndNeverShowsMoreThan98) {
  struct Row {
    int files;
    // 100 divided by twice the files: 2 files give 100 / 4 = 25, 3 files give 100 / 6, about
    // 16.67.
    double step;
  } rows[] = {{2, 25.0}, {3, 100.0 / 6.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.files);
    // Both rows share the fixture's sheet; without this, the first entries would still be those of
    // the two-file run.
    fSheet->fBar.clear();
    fController->StitchImages(Tiles(row.files));
    ASSERT_GE(fSheet->fBar.size(), 3u);
    EXPECT_EQ(fSheet->fBar[0], 0.0);
    EXPECT_DOUBLE_EQ(fSheet->fBar[1], row.step);
    EXPECT_DOUBLE_EQ(fSheet->fBar[2], 2 * row.step);
    EXPECT_THAT(fSheet->fBar, ::testing::Each(::testing::Le(98.0)));
    // With two files the fourth step of 25 would reach 100; the last value shown is 98 instead.
    EXPECT_EQ(fSheet->fBar.back(), 98.0);
    EXPECT_FALSE(fSheet->IsShown());
    const auto image = std::dynamic_pointer_cast<NSBitmapImageRep>(
        fJob->GetParameterValueForKey("IMAGE_REPRESENTATION").AsObject());
    ASSERT_NE(image, nullptr);
    // Wider than one tile of 200 pixels, so the result is more than a copy of a single input.
    EXPECT_GT(image->PixelsWide(), 200);
    EXPECT_EQ(image->ColorSpaceName(), NSCalibratedRGBColorSpace);
    EXPECT_EQ(image->SamplesPerPixel(), 3);
  }
  // Read after the loop, so this is the name left by the second run, the one with three tiles.
  EXPECT_EQ(fJob->GetParameterValueForKey("RECOMMENDED_FILE_NAME"),
            PlistValue("tile_2-Panorama.jpg"));
}

TEST_F(StitchControllerTest, CancelBeforeTheFirstCallbackStopsTheStitchAndClosesTheSheet) {
  int cancelled = 0;
  auto sink = std::make_shared<std::function<void(const NSNotification&)>>(
      [&](const NSNotification&) { ++cancelled; });
  // The notification centre takes an object and a member function, so this type wraps the counting
  // function to make it fit.
  struct Sink {
    std::shared_ptr<std::function<void(const NSNotification&)>> call;
    void On(const NSNotification& n) { (*call)(n); }
  };
  auto observer = std::make_shared<Sink>(Sink{sink});
  NSNotificationCenter::DefaultCenter().AddObserver(
      observer, &Sink::On, std::optional<std::string>(orv::stitch::kStitchCancelledNotification));
  // Cancels from within Begin, while StitchImages is still on the stack, so no timing or second
  // thread is involved.
  fSheet->fOnBegin = [&] { fController->CancelStitch(); };
  fController->StitchImages(Tiles(2));
  // The default centre outlives this test, while the counter it would reach is a local variable.
  NSNotificationCenter::DefaultCenter().RemoveObserver(observer.get());
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(fSheet->IsShown());
  // Exactly one End: the cancel and the end of the run must not both close the sheet.
  EXPECT_EQ(fSheet->fEnded, 1);
  EXPECT_TRUE(fJob->IsTerminated());
  EXPECT_FALSE(fSheet->fCancelEnabled);
  EXPECT_EQ(fSheet->fStatus.back(), "CANCELING");
  EXPECT_TRUE(fJob->GetParameterValueForKey("IMAGE_REPRESENTATION").IsNull());
}

TEST_F(StitchControllerTest, ARerunRemovesTheEarlierCacheAndAnEmptyListStillClosesTheSheet) {
  const std::string cache = orv::actions::AppUtils::cacheFolderPath();
  // An empty list brings no tile that could replace this file, so its absence afterwards means
  // that the run removed it.
  const std::string earlier = cache + "/Tile_7";
  std::FILE* file = std::fopen(earlier.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  fController->StitchImages({});
  EXPECT_FALSE(std::filesystem::exists(earlier));
  EXPECT_EQ(fSheet->fBegun, 1);
  EXPECT_FALSE(fSheet->IsShown());
}

TEST_F(StitchControllerTest, TilesThatCannotBeCopiedLeaveTheListAndUnderTwoIsError3) {
  AnsweringDelegate delegate(0);
  fJob->SetDelegate(&delegate);
  const std::vector<std::string> tiles = Tiles(2);
  // The first tile is copied, the second does not exist: one remains, which is under two and gives
  // code 3. The delegate's 0 then terminates the job.
  fController->StitchImages({tiles[0], fTiles.PathOf("gone.jpg")});
  EXPECT_THAT(delegate.fCodes, ::testing::ElementsAre(3));
  EXPECT_TRUE(fJob->IsTerminated());
  EXPECT_FALSE(fSheet->IsShown());
  // The list names the copy in the cache folder, not the path that was passed in.
  EXPECT_THAT(fController->ImageList(),
              ::testing::ElementsAre(orv::actions::AppUtils::cacheFolderPath() + "/Tile_0"));
}

// The action's run: which files reach the stitch, and what the job holds afterwards.
TEST_F(StitchControllerTest, TheRunStitchesTheValidFilesAsTheDelegateAllowsAndEmptiesTheJob) {
  const std::vector<std::string> tiles = Tiles(3);
  const std::string grey = GreyPng("grey.png");
  struct Row {
    const char* what;
    int answer;
    std::vector<std::string> items;  // "": an item without path
    // The codes in order. For "one left, passed over", 4 is the grey file, 1 the single file left,
    // and 3 the stitch itself giving up.
    std::vector<int> codes;
    bool stitched;
  } rows[] = {
      {"all good", 0, {tiles[0], "", tiles[1], tiles[2]}, {}, true},
      {"grey passed over", 1, {tiles[0], grey, tiles[1], tiles[2]}, {4}, true},
      {"missing not passed over", 0, {fTiles.PathOf("gone.jpg"), tiles[0], tiles[1]}, {1}, false},
      // Passed over to the stitch, which cannot make a panorama of one picture.
      {"one left, passed over", 1, {tiles[0], grey}, {4, 1, 3}, false},
      {"one left", 0, {tiles[0]}, {1}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A run empties its job and may terminate it, so every row gets a new job, delegate, sheet and
    // controller.
    auto job = std::make_shared<OrvActionJob>();
    AnsweringDelegate delegate(row.answer);
    job->SetDelegate(&delegate);
    for (const std::string& item : row.items) {
      // An item without a path is skipped silently: the "all good" row holds one and expects no
      // code.
      job->AddData(item.empty() ? std::make_shared<OrvActionData>()
                                : OrvActionData::ActionDataWithFilepath(item));
    }
    auto sheet = std::make_shared<RecordingSheet>();
    auto controller = std::make_shared<StitchController>(sheet, Localize);
    controller->Observe();
    orv::actions::RunStitchAction(fAction, *job, *controller);
    EXPECT_THAT(delegate.fCodes, ::testing::ElementsAreArray(row.codes));
    EXPECT_EQ(!job->GetParameterValueForKey("IMAGE_REPRESENTATION").IsNull(), row.stitched);
    // Holds for failed and stopped runs as well as for stitched ones.
    EXPECT_TRUE(job->Data().empty());
    EXPECT_FALSE(sheet->IsShown());
    // Failure alone does not terminate the job: "one left, passed over" makes no picture, yet with
    // answer 1 the job stays unterminated.
    EXPECT_EQ(job->IsTerminated(), !row.stitched && row.answer == 0);
  }
}

// The bundle's English texts: one for every key the controller asks for, naming the file
// exactly where the key is a format of its name.
TEST(StitchTexts, TheBundlesEnglishTableHasEveryKeyWithItsFileNameWhereItTakesOne) {
  // Only the strings table is copied, into the folder layout of a bundle, so the localizer reads
  // it by way of a bundle path.
  orv_test::TempFolder bundle("stitchtexts");
  const std::string table = "/resources/actions/stitchbundle/English.lproj/Localizable.strings";
  std::filesystem::create_directories(bundle.PathOf("x.action/Contents/Resources/English.lproj"));
  std::filesystem::copy_file(
      ORV_SOURCE_DIR + table,
      bundle.PathOf("x.action/Contents/Resources/English.lproj/Localizable.strings"));
  const orv::actions::StitchLocalizer localize =
      orv::actions::BundleLocalizer(bundle.PathOf("x.action"));
  std::ifstream in(ORV_SOURCE_DIR + table, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<PlistValue> texts =
      PlistValue::FromPropertyListData(NSData(bytes.begin(), bytes.end()));
  ASSERT_TRUE(texts && texts->AsDictionary() != nullptr);
  // Equal counts, together with the lookup of each key below, also catch a text in the table that
  // no listed key asks for.
  EXPECT_EQ(texts->AsDictionary()->size(), std::size(orv::actions::kStitchTextKeys));
  for (const orv::actions::StitchTextKey& key : orv::actions::kStitchTextKeys) {
    SCOPED_TRACE(key.key);
    const std::string text = localize(key.key);
    ASSERT_NE(texts->AsDictionary()->Find(key.key), nullptr);
    EXPECT_EQ(*texts->AsDictionary()->Find(key.key), PlistValue(text));
    EXPECT_EQ(text.find("%@") != std::string::npos, key.namesFile);
    // Looks for a second percent sign. With "%@" at position 5 the search starts at 6; without
    // one, npos + 1 wraps to 0 and the whole text is searched, so a stray '%' fails in either
    // case.
    EXPECT_EQ(text.find('%', text.find("%@") + 1), std::string::npos);
  }
  // An unknown key comes back as its own text rather than as an empty one.
  EXPECT_EQ(localize("NO_SUCH_KEY"), "NO_SUCH_KEY");
}

}  // namespace

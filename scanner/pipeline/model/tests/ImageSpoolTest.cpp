/*
 * Runs a spooling stage between a source whose samples can be computed from their position and a
 * harness that pulls the result, then compares lines, request sizes and error codes. The stage is
 * asked through init, getImage and term; its first request for lines draws in the whole image,
 * which is held in memory or in a work file and handed down in bands. A derived stage swaps in
 * files that are missing or fail, and a fixture gives each test its own folder and a board whose
 * values let spooling happen. Most tests also check that no work file remains.
 */
#include "scanner/pipeline/model/TimageSpool.h"

#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/TIFFFile.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/RecordingStage.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orv_test::CodedSource;

constexpr IMAGE_TYPE kRgb16 = 9;
constexpr IMAGE_TYPE kGray16 = 19;
// A gray image this wide and 105 lines tall holds more samples than memory
// mode keeps.
constexpr std::int32_t kFileWidth = 399458;

// A work file whose writes or close can be made to fail.
class FlakyFile final : public FileIO {
 public:
  FlakyFile(const char* path, bool failWrite, bool failClose)
      : FileIO(path), fFailWrite(failWrite), fFailClose(failClose) {}
  std::int64_t FileWrite(const void* buffer, std::int64_t n) override {
    // The header and directory go through; the image's rows fail.
    if (fFailWrite && n > 4096) return -1;
    return FileIO::FileWrite(buffer, n);
  }
  int FileClose() override {
    // The real close comes first even when a failure is to be reported. The handle is then
    // released, and the test sees the reaction to the error code without an open file left over.
    const int result = FileIO::FileClose();
    return fFailClose ? -1 : result;
  }

 private:
  bool fFailWrite;
  bool fFailClose;
};

class Spool final : public TimageSpool {
 public:
  using TimageSpool::TimageSpool;
  // Chosen before the stage is run, since the choice is read when the stage asks for its work
  // file. The default leaves the stage's own behaviour unchanged.
  enum class File { kReal, kNone, kFailWrite, kFailClose } fFile = File::kReal;

 protected:
  std::unique_ptr<TIFFFile> MakeSpoolFile() override {
    if (fFile == File::kReal) return TimageSpool::MakeSpoolFile();
    if (fFile == File::kNone) return nullptr;
    // The flaky file is opened at the stage's own spoolPath(), so the stage's clean-up finds and
    // removes it just as it would a real one.
    return std::make_unique<TIFFFile>(
        std::make_unique<FlakyFile>(spoolPath().c_str(), fFile == File::kFailWrite,
                                    fFile == File::kFailClose),
        std::uint16_t(0x4949));
  }
};

class ImageSpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stage's private folder is made below TMPDIR. Pointing that at the fixture's folder keeps
    // the test out of the real one and lets Left() see nothing but this test's files.
    fEnv.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs")).Set("TMPDIR", fFolder.Path());
  }
  std::string Private() const { return fFolder.Path() + "/orv-" + std::to_string(::geteuid()); }
  // The files in the private folder.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    // A stage that has not spooled may not have made the folder, and iterating a folder that does
    // not exist would throw, so that case counts as no files.
    if (std::filesystem::exists(Private())) {
      for (const auto& entry : std::filesystem::directory_iterator(Private())) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // participant goes before the board it is attached to, and the environment scope before the
  // folder its variables point into.
  orv_test::TempFolder fFolder{"imagespool"};
  orv_test::EnvironmentScope fEnv;
  cCollabMap fBoard;
  // Together these values let the stage spool. The rows of the bypass test each change one of
  // them, or the image, to show that a single miss is enough.
  orv_test::TableParticipant fEngine{&fBoard,
                                     {{kIMautoSharpenPresent, 1},
                                      {kIMcopyScanEnabled, 0},
                                      {kIMadfEnabled, 0},
                                      {kIMimageType, 3},
                                      {kIMsharpenLevel, 2},
                                      {kIMisPreview, 1}}};
};

// Every row's lines equal the source's, top down.
void ExpectCoded(const orv_test::Pulled& out, std::int32_t lines, const char* what) {
  // An ASSERT leaves only this function, so the calling test goes on with its own checks after a
  // mismatch.
  ASSERT_EQ(out.lines, lines) << what;
  const std::int32_t samples = out.map.fSamplesPerPixel;
  // Compares a grid of points in the first channel, which keeps images of millions of samples
  // quick to check: 105 lines are visited every 15. The lower bound of 1 stops the step from
  // becoming 0, and the loop from running forever, for fewer than 7 lines or 5 columns.
  for (std::int32_t y = 0; y < lines; y += std::max(1, lines / 7)) {
    for (std::int32_t x = 0; x < out.map.fWidth; x += std::max(1, out.map.fWidth / 5)) {
      ASSERT_EQ(out.Row16(y)[x * samples], CodedSource::Sample(x, y, 0))
          << what << " " << x << "," << y;
    }
  }
}

TEST_F(ImageSpoolTest, BypassesItselfUnlessEveryConditionHolds) {
  struct Row {
    const char* what;
    COLLAB_MSG id;  // 0: none changed
    COLLAB_VALUE value;
    IMAGE_TYPE type;
    std::int32_t width, height;
    bool spools;
  };
  const Row rows[] = {
      {"colour", 0, 0, kRgb16, 40, 40, true},
      {"16-bit gray", 0, 0, kGray16, 40, 40, true},
      {"no automatic sharpening", kIMautoSharpenPresent, 0, kRgb16, 40, 40, false},
      {"copy scan", kIMcopyScanEnabled, 1, kRgb16, 40, 40, false},
      {"document feeder", kIMadfEnabled, 1, kRgb16, 40, 40, false},
      {"image type 4", kIMimageType, 4, kRgb16, 40, 40, false},
      {"sharpening 0", kIMsharpenLevel, 0, kRgb16, 40, 40, false},
      {"34 wide", 0, 0, kRgb16, 34, 40, false},
      {"34 tall", 0, 0, kRgb16, 40, 34, false},
      {"35 by 35", 0, 0, kRgb16, 35, 35, true},
      {"16-bit with infrared", 0, 0, 11, 40, 40, false},
  };
  for (const Row& row : rows) {
    // The old value is remembered and put back at the end of the row, so that each row differs
    // from the fixture's board in one value at most.
    const COLLAB_VALUE before = row.id != 0 ? fEngine.CoGetValue(row.id) : 0;
    if (row.id != 0) fEngine.Set(row.id, row.value);
    CodedSource source(&fBoard, row.type, row.width, row.height);
    Spool spool(&fBoard);
    spool.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&spool, 5);
    EXPECT_EQ(out.result, 0) << row.what;
    ExpectCoded(out, row.height, row.what);
    // A spooling stage pulls the whole image on the first request.
    const std::size_t firstPulls = std::size_t((row.height + 4) / 5);
    // To count as spooling, a stage must both leave the bypass flag at 0 and have made exactly
    // that many requests. A bypassed row fails the first half, so its request count is of no
    // importance.
    EXPECT_EQ(source.fRequests.size() == firstPulls && spool.fBypass == 0, row.spools) << row.what;
    if (row.id != 0) fEngine.Set(row.id, before);
  }
  for (IMAGE_TYPE type : {IMAGE_TYPE(5), IMAGE_TYPE(24)}) {  // 8-bit colour, one bit
    const TransformMap map = orv_test::MakeMap(type, kFormatAny, 40, 40);
    // A flat fill of 7 will do here, because only the number of lines and the bypass flag are
    // checked.
    orv_test::ImageSource source(&fBoard, map, std::vector<std::uint8_t>(map.fBytesPerRow * 40, 7));
    Spool spool(&fBoard);
    spool.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&spool, 5);
    EXPECT_EQ(out.lines, 40) << type;
    EXPECT_EQ(spool.fBypass, 1) << type;
  }
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(ImageSpoolTest, KeepsUpToTheSampleLimitInMemoryOneMoreInAFile) {
  struct Row {
    IMAGE_TYPE type;
    std::int32_t height;
    bool file;
  };
  for (const Row& row : {Row{kRgb16, 13981013, false}, Row{kRgb16, 13981014, true},
                         Row{kGray16, 41943040, false}, Row{kGray16, 41943041, true}}) {
    // The limit is 41943040 samples. A colour pixel has three, so 13981013 lines of one pixel make
    // 41943039 and stay in memory, while one more line makes 41943042 and goes to a file. Gray
    // meets the limit exactly and passes it by one.
    CodedSource source(&fBoard, row.type, 1, row.height);
    Spool spool(&fBoard);
    spool.connectInput(&source);
    ASSERT_EQ(spool.init(), 0);
    Tbuffer lines(spool.getOutputMap());
    // No lines are asked for, so the mode can be read without sending tens of millions of lines
    // through the stage.
    std::int32_t count = 0;
    EXPECT_EQ(spool.getImage(&count, &lines), 0);
    EXPECT_EQ(spool.fileMode(), row.file) << row.type << " " << row.height;
    spool.term();
  }
  // A first request of no lines spools nothing and delivers none.
  CodedSource source(&fBoard, kRgb16, 40, 40);
  Spool spool(&fBoard);
  spool.connectInput(&source);
  ASSERT_EQ(spool.init(), 0);
  // Makes sure the stage is really spooling, since the answer to an empty request would otherwise
  // be that of the bypass.
  ASSERT_EQ(spool.fBypass, 0);
  Tbuffer lines(spool.getOutputMap());
  std::int32_t count = 0;
  EXPECT_EQ(spool.getImage(&count, &lines), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(source.fRequests.empty());
  spool.term();
}

TEST_F(ImageSpoolTest, HandsDownTheLastPullFirstThenTheRestInOrder) {
  // 105 lines read 20 at a time: the first request pulls 20 five times and
  // the last 5, and hands down lines 0 to 4; the rest follow in bands.
  for (const std::int32_t width : {105, kFileWidth}) {
    CodedSource source(&fBoard, kGray16, width, 105);
    Spool spool(&fBoard);
    spool.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&spool, 20);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.termResult, 0);
    // kFileWidth is the smallest width that needs a file at 105 lines: 399458 x 105 = 41943090
    // samples are over the limit, 399457 x 105 = 41942985 are not.
    EXPECT_EQ(spool.fileMode(), width == kFileWidth);
    EXPECT_EQ(source.fRequests, (std::vector<std::int32_t>{20, 20, 20, 20, 20, 5}));
    // The short piece ends the requests but opens the output, so whoever pulls from this stage
    // must accept a first band smaller than it asked for without taking it for the end.
    EXPECT_EQ(out.bands, (std::vector<std::int32_t>{5, 20, 20, 20, 20, 20}));
    ExpectCoded(out, 105, "105 lines");
    EXPECT_EQ(Left(), std::vector<std::string>{}) << width;
  }
}

TEST_F(ImageSpoolTest, AnUpstreamRunningDryStillGetsItsLinesHandedDown) {
  CodedSource source(&fBoard, kRgb16, 40, 105);
  // The source still announces 105 lines but stops after 50, so the stage learns the true height
  // only while it is pulling.
  source.fEndAfter = 50;
  Spool spool(&fBoard);
  spool.connectInput(&source);
  const orv_test::Pulled out = orv_test::PullAll(&spool, 20);
  EXPECT_EQ(out.result, 0);
  // Here the short band comes last, unlike in a complete image, where it comes first. The map is
  // corrected to the 50 lines that came by the time the pass has ended.
  EXPECT_EQ(out.bands, (std::vector<std::int32_t>{20, 20, 10}));
  ExpectCoded(out, 50, "dry");
  EXPECT_EQ(out.termMap.fHeight, 50);
}

TEST_F(ImageSpoolTest, TheWorkFileIsPrivateAndGoesAtTermAndBeforeTheNextPass) {
  CodedSource source(&fBoard, kGray16, kFileWidth, 105);
  Spool spool(&fBoard);
  spool.connectInput(&source);
  // Read once and used for both passes: the name stays the same for the life of the stage, which
  // is why a leftover from an earlier pass can be in the way.
  const std::string path = spool.spoolPath();
  ASSERT_EQ(path.rfind(Private() + "/orvp", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
  for (int pass = 0; pass < 2; ++pass) {
    // A file left at the name (a pass that could not clean up) is replaced.
    if (pass == 1) std::ofstream(path) << "left over";
    ASSERT_EQ(spool.init(), 0);
    Tbuffer lines(spool.getOutputMap());
    ASSERT_TRUE(lines.resize(20));
    std::int32_t count = 20;
    ASSERT_EQ(spool.getImage(&count, &lines), 0) << pass;
    EXPECT_EQ(count, 5);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The samples alone take 83886180 bytes, and the file's own header and directory come on top,
    // so the size must be greater.
    EXPECT_GT(info.st_size, std::int64_t(kFileWidth) * 2 * 105);
    EXPECT_EQ(spool.term(), 0);
    // The stage object is still alive here, so it is term that removed the file, not the
    // destructor.
    EXPECT_FALSE(std::filesystem::exists(path)) << pass;
  }
}

TEST_F(ImageSpoolTest, FailuresAnswerTheirErrorAndLeaveNothingBehind) {
  struct Row {
    const char* what;
    Spool::File file;
    std::int32_t width;
    // Counts from 1. The first allocation of a run is the harness's line buffer, so 2 hits the
    // spool's own memory at a width that stays out of the file.
    int refuse;  // the allocation refused, 0 none
    // The error of the pull and the error of term are kept apart: a failed close shows only when
    // the pass is ended, after all lines went down, so that row has 0 and then 18.
    std::int16_t result, termResult;
  };
  const Row rows[] = {
      {"no work file", Spool::File::kNone, kFileWidth, 0, 2, 0},
      {"write fails", Spool::File::kFailWrite, kFileWidth, 0, 21, 0},
      {"close fails", Spool::File::kFailClose, kFileWidth, 0, 0, 18},
      {"no memory", Spool::File::kReal, 105, 2, 2, 0},
  };
  for (const Row& row : rows) {
    orv_test::CallLog log;
    CodedSource source(&fBoard, kGray16, row.width, 105);
    // Sits between source and spool and logs the calls it gets, which is how the test sees that
    // ending the pass reaches the stages upstream.
    orv_test::RecordingStage above(&fBoard, "above", &log);
    above.connectInput(&source);
    Spool spool(&fBoard);
    spool.fFile = row.file;
    spool.connectInput(&above);
    orv_test::Pulled out;
    {
      // Lives only as long as the pull, so the allocations made by the checks that follow are not
      // refused.
      std::unique_ptr<orv_test::RefusedAllocation> refuse;
      if (row.refuse != 0) refuse = std::make_unique<orv_test::RefusedAllocation>(row.refuse);
      out = orv_test::PullAll(&spool, 20);
      if (refuse != nullptr) {
        // Proves that the refusal was really met. Without this the row could pass or fail for
        // another reason once the number of allocations changes.
        EXPECT_TRUE(refuse->Refused()) << row.what;
      }
    }
    EXPECT_EQ(out.result, row.result) << row.what;
    EXPECT_EQ(out.termResult, row.termResult) << row.what;
    if (row.result != 0) {
      EXPECT_EQ(out.lines, 0) << row.what;
    }
    // The stages above are ended whatever happened.
    EXPECT_NE(std::find(log.begin(), log.end(), "above.postTerm"), log.end()) << row.what;
    EXPECT_EQ(Left(), std::vector<std::string>{}) << row.what;
  }
}

// Every allocation of a spooling pass refused in turn, in memory and in a
// work file: the pass hands down the source's lines or ends with 2, leaving
// nothing allocated and no file behind.
TEST_F(ImageSpoolTest, EveryRefusedAllocationEndsInTheImageOrOutOfMemory) {
  struct Row {
    const char* what;
    std::int32_t width;
    bool file;
    int allocations;  // at least: the harness's lines, and the spool's in memory
  };
  for (const Row& row :
       {Row{"in memory", 105, false, 2}, Row{"in a work file", kFileWidth, true, 1}}) {
    SCOPED_TRACE(row.what);
    // The body is run again for each allocation and builds its source and spool anew, so a round
    // with a refusal leaves nothing for the next. It returns the failure code, by which the sweep
    // tells an image from running out of memory.
    const int allocations = orv_test::ForEachRefusedAllocation([&] {
      CodedSource source(&fBoard, kGray16, row.width, 105);
      Spool spool(&fBoard);
      spool.connectInput(&source);
      const orv_test::Pulled out = orv_test::PullAll(&spool, 20);
      const std::int32_t result = orv_test::FirstFailure(out);
      if (result == 0) {
        EXPECT_EQ(spool.fileMode(), row.file);
        ExpectCoded(out, 105, row.what);
      }
      // Checked while the spool still exists, so a file left by a failed pass cannot be hidden by
      // the stage's destruction.
      EXPECT_EQ(Left(), std::vector<std::string>{});
      return result;
    });
    // A lower bound on the count guards the test itself: if the sweep stopped catching the stage's
    // allocations, it would otherwise succeed without refusing anything.
    EXPECT_GE(allocations, row.allocations);
  }
}

}  // namespace

// The save action's core: the estimate's words, the run's parameters and estimate files, and
// the JPEG it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/panosaver/PanoSaverCore.h"
#include "actions/runtime/AppUtils.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSFormatter.h"
#include "platform/imageio/ImageIO.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::actions::EstimatedSizeText;
using orv::actions::OrvActionJob;
using orv::actions::PanoSaverCore;

// Turns "BYTES" into "Bytes" and hands back other keys unchanged, so expected texts show which key
// was asked for.
std::string Units(std::string_view key) { return key == "BYTES" ? "Bytes" : std::string(key); }

// A textured 64 x 48 RGB picture over pixels its owner keeps.
std::shared_ptr<NSBitmapImageRep> Picture() {
  // 64 * 48 * 3 = 9216 bytes, in rows of 64 * 3 = 192. The shared pointer is also passed as the
  // owner, so the pixels outlive this function.
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 3);
  // The uneven bytes give the encoder detail to lose, so that quality shows in the file size.
  for (std::size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = std::uint8_t((i * 37) ^ (i / 7));
  return NSBitmapImageRep::WithBitmapData(pixels->data(), pixels, 64, 48, 8, 3, false,
                                          NSCalibratedRGBColorSpace, 64 * 3);
}

class PanoSaverCoreTest : public ::testing::Test {
 protected:
  // Puts the cache folder inside fFolder. The tests rely on it when they cut fFolder's path off a
  // cache path to get a relative name.
  PanoSaverCoreTest() { fEnv.Set("TMPDIR", fFolder.Path()); }

  // A missing file reads as 0 instead of throwing.
  std::uintmax_t SizeOf(const std::string& path) const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  }

  // Members are destroyed in reverse order, so the environment scope ends before the folder its
  // TMPDIR names.
  orv_test::TempFolder fFolder{"panosaver"};
  orv_test::EnvironmentScope fEnv;
  PanoSaverCore fCore{Units};
};

TEST(PanoSaverEstimate, SizesInBytesKilobytesAndMegabytesWithTheLocalesSeparator) {
  struct Row {
    std::uint64_t bytes;
    char separator;
    const char* text;
  } rows[] = {
      {0, '.', "0"},
      {1, '.', "1 Bytes"},
      {1023, '.', "1023 Bytes"},
      {1024, '.', " 1.0 KB"},
      {1536, '.', " 1.5 KB"},
      {1536, ',', " 1,5 KB"},
      {1048575, '.', "1024.0 KB"},
      {1048576, '.', " 1.0 MB"},
      {5 * 1048576 / 2, ',', " 2,5 MB"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EstimatedSizeText(row.bytes, Units, row.separator), row.text) << row.bytes;
  }
  orv_test::EnvironmentScope env;
  // The separator is asked for again after each change, so it must follow the environment within
  // one process.
  env.Set("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(EstimatedSizeText(1536, Units, NSNumberFormatter::DecimalSeparator()), " 1,5 KB");
  env.Set("LC_ALL", "C");
  EXPECT_EQ(EstimatedSizeText(1536, Units, NSNumberFormatter::DecimalSeparator()), " 1.5 KB");
}

TEST_F(PanoSaverCoreTest, ARunTakesTheJobsQualityElseThreeQuartersAndDropsEarlierEstimates) {
  const std::string cache = orv::actions::AppUtils::cacheFolderPath();
  const std::string earlier = cache + "/TempPanoSaved_0.9.JPG";
  const std::string preview = cache + "/TempPano.JPG";
  for (const std::string& file : {earlier, preview}) {
    fFolder.Write(file.substr(fFolder.Path().size() + 1), "x");
  }
  OrvActionJob job;
  // An empty job: the quality falls back to 0.75 and the image is null, yet the clean-up still
  // happens.
  fCore.BeginRun(job);
  EXPECT_FLOAT_EQ(fCore.Quality(), 0.75f);
  EXPECT_FALSE(std::filesystem::exists(earlier));
  // The preview shares only the start "TempPano" with the estimate files, so the clean-up must
  // leave it.
  EXPECT_TRUE(std::filesystem::exists(preview));
  EXPECT_EQ(fCore.Image(), nullptr);

  job.SetParameterValue(0.6, "COMPRESSION_FACTOR");
  job.SetParameterValue("p-Panorama.jpg", "RECOMMENDED_FILE_NAME");
  job.SetParameterValue(preview, "PREVIEW_IMAGE_FILE");
  job.SetParameterValue(Picture(), "IMAGE_REPRESENTATION");
  // A second run on the same core has to replace every value of the first.
  fCore.BeginRun(job);
  EXPECT_FLOAT_EQ(fCore.Quality(), 0.6f);
  EXPECT_EQ(fCore.RecommendedFileName(), "p-Panorama.jpg");
  EXPECT_EQ(fCore.PreviewImageFile(), preview);
  EXPECT_NE(fCore.Image(), nullptr);
}

TEST_F(PanoSaverCoreTest, QualitiesThatReadAlikeShareOneEstimateFileWithinARun) {
  OrvActionJob job;
  job.SetParameterValue(Picture(), "IMAGE_REPRESENTATION");
  fCore.BeginRun(job);
  // 0.75 rounds to 0.8 at one decimal, hence the same name. A whole 1 keeps its decimal, as "1.0".
  EXPECT_EQ(fCore.EstimatePathForQuality(0.75f), fCore.EstimatePathForQuality(0.8f));
  EXPECT_EQ(fCore.EstimatePathForQuality(1.0f),
            orv::actions::AppUtils::cacheFolderPath() + "/TempPanoSaved_1.0.JPG");
  fCore.SetQuality(0.75f);
  const std::string shown = fCore.EstimatedSize('.');
  const std::string file = fCore.EstimatePathForQuality(0.75f);
  // Stops here on a missing file, as the next check would otherwise pass emptily: size 0 gives "0"
  // on both sides.
  ASSERT_GT(SizeOf(file), 0u);
  EXPECT_EQ(shown, EstimatedSizeText(SizeOf(file), Units, '.'));
  // 0.8 reuses the file, not refreshed: a file of 1023 bytes there is what it reports.
  fFolder.Write(file.substr(fFolder.Path().size() + 1), std::string(1023, 'x'));
  fCore.SetQuality(0.8f);
  EXPECT_EQ(fCore.EstimatedSize('.'), "1023 Bytes");
  // Without a panorama nothing is written: the estimate is "0".
  fCore.BeginRun(OrvActionJob());
  // Needs the clean-up too: the quality is back at 0.75, whose name is that of the 1023-byte file,
  // so a leftover would be reported again.
  EXPECT_EQ(fCore.EstimatedSize('.'), "0");
}

TEST_F(PanoSaverCoreTest, SavingWritesTheJPEGAtTheQualityReplacingTheFileWhole) {
  OrvActionJob job;
  job.SetParameterValue(Picture(), "IMAGE_REPRESENTATION");
  fCore.BeginRun(job);
  const std::string low = fFolder.PathOf("low.jpg"), high = fFolder.PathOf("high.jpg");
  ASSERT_TRUE(fCore.SaveFileAt(low, 0.2f));
  ASSERT_TRUE(fCore.SaveFileAt(high, 0.95f));
  // Shows that the quality reaches the encoder, as both files come from the same picture.
  EXPECT_LT(SizeOf(low), SizeOf(high));
  const auto source = orv::imageio::ImageSource::CreateWithFile(high);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Type(), "public.jpeg");
  EXPECT_EQ(source->Properties().pixelWidth, 64);

  // A reader of the old file keeps reading it; the path gets the new one whole.
  const std::string old = fFolder.Write("pano.jpg", "old picture");
  // Opened before the save, so the descriptor stays on the old file while the rename gives the
  // path a new one.
  const int reader = ::open(old.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(fCore.SaveFileAt(old, 0.5f));
  char buffer[16] = {};
  // 11 is the length of "old picture"; a save that rewrote the file in place would change what
  // this reads.
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer, 11), "old picture");
  ::close(reader);
  EXPECT_NE(orv::imageio::ImageSource::CreateWithFile(old), nullptr);

  // The folder does not exist, so the write fails and is reported as false.
  EXPECT_FALSE(fCore.SaveFileAt(fFolder.PathOf("gone/pano.jpg"), 0.5f));
  PanoSaverCore empty(Units);
  // Never given a run, this core has no image and returns before touching the path, which the next
  // check confirms.
  EXPECT_FALSE(empty.SaveFileAt(fFolder.PathOf("none.jpg"), 0.5f));
  EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("none.jpg")));
}

}  // namespace

// The enhancement path of the one-scan stage: the tool of the system
// folder is started with its argument list in a private folder of the scan
// (0700), its result is the scan's frame, and a tool that fails, is killed
// or writes nothing gives no frame; no working file stays either way.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MosaicOneScantpl.h"
#include "stitch/engine/tests/FileReader.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include "platform/cf/LocalSocket.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::FileReader;
using test::Image;
namespace fs = std::filesystem;

// A system folder holding the stand-in tool as "Enhance" and a filter
// file, and a log the tool appends to; all removed at the end.
struct SystemFolder {
  std::string path;
  std::string log;
  SystemFolder() {
    std::string pattern = (fs::temp_directory_path() / "enhance-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path = ::mkdtemp(name.data());
    fs::copy_file(ORV_FAKE_ENHANCE, path + "/Enhance");
    std::ofstream(path + "/pyrg.fir") << "filter";
    log = path + "/log.txt";
    ::setenv("ENHANCE_LOG", log.c_str(), 1);
  }
  ~SystemFolder() {
    ::unsetenv("ENHANCE_LOG");
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // One line per start: working folder, its mode, the scale.
  std::vector<std::array<std::string, 3>> Starts() const {
    std::vector<std::array<std::string, 3>> starts;
    std::ifstream in(log);
    std::array<std::string, 3> s;
    while (in >> s[0] >> s[1] >> s[2]) starts.push_back(s);
    return starts;
  }
};

// Sets an environment variable for the scope (the tool inherits it).
struct Env {
  const char* name;
  Env(const char* n, const char* v) : name(n) {
    if (v != nullptr) ::setenv(n, v, 1);
  }
  ~Env() { ::unsetenv(name); }
};

// Video frames: 64 x 48 crops of one scene, frame k four columns further,
// held by a file reader.
struct Video {
  test::Scene scene = test::MakeScene(200, 80, 3, 61, 4, false);
  std::vector<Image<unsigned char>> frames;
  FileReader reader{4, 8, 3};
  Video() {
    for (int k = 0; k < 16; ++k)
      frames.push_back(test::Crop<unsigned char>(scene, 4 * k, 10, 64, 48));
    for (auto& f : frames) reader.Hold(f.px.data(), f.width, f.height);
  }
};

struct Recorded {
  std::vector<int> widths, heights, ids, dxs, dys;
  std::vector<double> times;
  std::array<char, 260> name{};
  explicit Recorded(int n) {
    for (int i = 0; i < n; ++i) {
      widths.push_back(64);
      heights.push_back(48);
      ids.push_back(i);
      dxs.push_back(i == 0 ? 0 : 16);
      dys.push_back(0);
      times.push_back(4.0 * i);
    }
    std::snprintf(name.data(), name.size(), "video");
  }
};

TEST(Enhance, AScaledScanTakesTheToolsFramesFromAPrivateFolder) {
  SystemFolder system;
  Video video;
  FileReader& reader = video.reader;
  CountingBuffer buffers;
  const int n = 3;
  Recorded rec(n);
  {
    CMosaicOneScantpl<unsigned char> scan(1, 4, &buffers, &reader, nullptr, 0, 2, 0, 0, n, 0,
                                          system.path.c_str(), 8, 1, 0, 9);
    const int r = scan.RunMosaicOneScan(n, rec.widths.data(), rec.heights.data(), rec.times.data(),
                                        rec.ids.data(), nullptr, nullptr, nullptr, rec.dxs.data(),
                                        rec.dys.data(), kDirectionRight, 1,
                                        reinterpret_cast<const char(*)[260]>(&rec.name));
    ASSERT_GE(r, 0);
    const auto starts = system.Starts();
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(n));
    for (const auto& s : starts) {
      EXPECT_EQ(fs::path(s[0]).parent_path().string(), orv::cf::PrivateFolderPath());
      EXPECT_EQ(s[0], starts[0][0]);  // one folder for the scan
      EXPECT_EQ(s[1], "700");
      EXPECT_EQ(s[2], "2");
      EXPECT_FALSE(fs::exists(s[0])) << s[0];  // gone with the scan
    }
    // The first frame is the tool's: video frame 3 (org_003 of the burst
    // at time 0) with each pixel doubled, less the scaled margin of 8, up
    // to where the second one (32 columns on) blends in.
    const Image<unsigned char>& third = video.frames[3];
    const unsigned char* m = scan.mosaic();
    ASSERT_NE(m, nullptr);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(m[(static_cast<std::size_t>(y) * scan.mosaicWidth() + x) * 3 + c],
                    third.px[(static_cast<std::size_t>((y + 8) / 2) * 64 + (x + 8) / 2) * 3 + c])
              << x << "," << y;
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TEST(Enhance, AToolThatFailsGivesNoFrameAndLeavesNoFile) {
  struct Row {
    const char* name;
    const char* variable;  // null: the tool is missing
    const char* value;
  };
  const std::vector<Row> rows = {
      {"exit 1", "ENHANCE_EXIT", "1"},
      {"killed", "ENHANCE_SIGNAL", "1"},
      {"no output", "ENHANCE_NO_OUTPUT", "1"},
      {"no tool", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SystemFolder system;
    if (row.variable == nullptr) fs::remove(system.path + "/Enhance");
    Env env(row.variable != nullptr ? row.variable : "ENHANCE_UNUSED", row.value);
    Video video;
    CountingBuffer buffers;
    std::string folder;
    {
      CMosaicOneScantpl<unsigned char> scan(1, 4, &buffers, &video.reader, nullptr, 0, 2, 0, 0, 3,
                                            0, system.path.c_str(), 8, 1, 0, 9);
      int w = 0, h = 0, dx = 0, dy = 0;
      EXPECT_EQ(scan.GetNextEnhanceImage("video", 0.0, w, h, dx, dy, 0, 0), nullptr);
      const auto starts = system.Starts();
      ASSERT_EQ(starts.size(), row.variable != nullptr ? 1u : 0u);
      if (!starts.empty()) {
        // The scan's folder is still there, and empty.
        folder = starts[0][0];
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
      }
      Recorded rec(3);
      EXPECT_EQ(scan.RunMosaicOneScan(3, rec.widths.data(), rec.heights.data(), rec.times.data(),
                                      rec.ids.data(), nullptr, nullptr, nullptr, rec.dxs.data(),
                                      rec.dys.data(), kDirectionRight, 1,
                                      reinterpret_cast<const char(*)[260]>(&rec.name)),
                kStitchFirstFrameUnreadable);
    }
    if (!folder.empty()) {
      EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace orv::stitch

/*
 * Gives each test a clean process-wide state and drives the engine the way a scan does.
 * FindingTest empties the stores and folders before a case; SetSwitches and WriteSupportFile then
 * set up what the engine will read, and so belong before the run that needs them. A run takes a
 * Scan through Describe, Init, Feed, DoAnalysis and Regions, in that order, and RunEngine does all
 * of it for one picture. The engine receives strings and arrays as bare pointers, so the Scan has
 * to live as long as the engine uses them.
 */
#pragma once
// What the engine's tests share: one private installation root, temporary
// folder and preferences root per test process (set before anything reads
// them), the engine's process-wide state reset before every case, the
// registry switches, files in the support folder, and an engine run over a
// picture fed in strips.

#include "platform/cf/CFPreferences.h"
#include "scanner/finding/CExclusionAreas.h"
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/VardeenImpl.h"
#include "scanner/finding/cDataCollab.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanPicture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace finding_test {

// The process's folders, made once.
class Folders {
 public:
  // The folders are made, and the environment set, at the first call. SetUp makes that call before
  // it touches the engine, so that no path is taken from the real environment.
  static Folders& Get() {
    static Folders folders;
    return folders;
  }
  std::string Support() const {
    return fRoot.PathOf("root/Library/Application Support/Orvane/Scanwise/Support/");
  }
  // The path ends in a slash so that a file name can be appended. The constructor makes only the
  // tmp folder; the folder named after the effective user id is made by SetUp.
  std::string Temp() const { return fRoot.PathOf("tmp/orv-" + std::to_string(::geteuid()) + "/"); }
  std::string Prefs() const { return fRoot.PathOf("prefs"); }

 private:
  // fRoot is initialised before this body runs, although it is declared below. The last argument
  // of setenv replaces values inherited from the shell.
  Folders() {
    fRoot.MakeFolder("root/Library/Application Support/Orvane/Scanwise/Support");
    fRoot.MakeFolder("tmp");
    fRoot.MakeFolder("prefs");
    ::setenv("ORV_ROOT", fRoot.PathOf("root").c_str(), 1);
    ::setenv("TMPDIR", fRoot.PathOf("tmp").c_str(), 1);
    ::setenv("ORV_PREFS_ROOT", fRoot.PathOf("prefs").c_str(), 1);
  }
  orv_test::TempFolder fRoot{"finding-test"};
};

// The registry switches (name → value); all others absent.
inline void SetSwitches(const std::map<std::string, int>& switches) {
  // The whole file is written anew, so a switch not in the map is absent afterwards; an empty map
  // turns them all off.
  std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
  for (const auto& [name, value] : switches) {
    plist += "<key>" + name + "</key><integer>" + std::to_string(value) + "</integer>\n";
  }
  plist += "</dict></plist>\n";
  const std::filesystem::path file =
      Folders::Get().Prefs() + "/User/com.orv.scanvela.registry.plist";
  std::filesystem::create_directories(file.parent_path());
  // The unnamed stream is closed when this statement ends. The file is therefore complete before
  // the preferences are synchronised, which makes later reads see it and not older values.
  std::ofstream(file) << plist;
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanvela.registry"));
}

inline void WriteSupportFile(const std::string& name, const std::string& bytes) {
  std::ofstream(Folders::Get().Support() + name, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so a test that must tell the two apart needs Exists as
// well.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// symlink_status looks at the link itself, so a link counts as existing even when its target is
// gone. An error other than "not found" also answers true.
inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// Files in the private temporary folder.
inline std::vector<std::string> TempFiles() {
  // The order of the names is unspecified, and a folder that cannot be opened gives an empty list.
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folders::Get().Temp(), error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class FindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folders::Get();
    orv::finding::ResetParameterStoreForTests();
    orv::finding::ResetDiagnosticsForTests();
    // Removes the switches a previous case left behind; they are in a file and would outlast the
    // resets above.
    SetSwitches({});
    std::error_code error;
    std::filesystem::remove_all(Folders::Get().Temp(), error);
    std::filesystem::create_directories(Folders::Get().Temp());
    // Sets the mode to 0700 whatever the umask is, which keeps the folder private to its owner.
    std::filesystem::permissions(Folders::Get().Temp(), std::filesystem::perms::owner_all);
    for (const auto& entry : std::filesystem::directory_iterator(Folders::Get().Support(), error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
};

// A scan's description as the page analysis sets it.
struct Scan {
  // The defaults describe a 150 dpi colour scan without areas or a configuration block. A test
  // names just the fields it cares about.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t depth = 24;
  std::int32_t resolution = 150;
  std::int32_t photoMode = 0;
  std::int32_t analysisMode = 0;
  std::int32_t multiPhoto = 0;
  std::int32_t lid = 240;
  std::string model = "Z907";
  std::string xpaModel = "Unknown";
  std::vector<orv::finding::ExclusionArea> areas;
  std::int32_t adfPresent = 0;
  std::int32_t xpaReady = 0;
  std::int32_t xpa = 0;
  std::int32_t convolutions = 0;
  const char* block = nullptr;
};

// Strings, areas and the block are passed as addresses in an integer. The engine may read them
// later, so s must not be changed or destroyed before the analysis is over.
inline void Describe(orv::finding::Vardeen& engine, const Scan& s) {
  engine.SetParameter(2, s.width);
  engine.SetParameter(3, s.height);
  engine.SetParameter(4, s.depth);
  engine.SetParameter(5, s.resolution);
  engine.SetParameter(1, s.photoMode);
  engine.SetParameter(8, s.analysisMode);
  engine.SetParameter(67, s.multiPhoto);
  engine.SetParameter(66, s.lid);
  engine.SetParameter(63, s.xpa);
  engine.SetParameter(72, s.convolutions);
  engine.SetParameter(75, s.adfPresent);
  engine.SetParameter(76, s.xpaReady);
  engine.SetParameter(68, reinterpret_cast<std::intptr_t>(s.model.c_str()));
  engine.SetParameter(69, reinterpret_cast<std::intptr_t>(s.xpaModel.c_str()));
  engine.SetParameter(73, std::int32_t(s.areas.size()));
  engine.SetParameter(74, reinterpret_cast<std::intptr_t>(s.areas.data()));
  engine.SetParameter(77, reinterpret_cast<std::intptr_t>(s.block));
}

// The picture's samples as the engine takes them: 16 bits, 3 channels for
// depth 24, 1 for depth 8.
inline std::vector<std::uint16_t> Samples16(const orv_scan_images::Picture& p, int depth) {
  std::vector<std::uint16_t> out;
  const int channels = depth == 8 ? 1 : 3;
  out.reserve(std::size_t(p.width) * p.height * channels);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // A one-channel picture repeats its channel 0 for each output channel; a colour picture
        // taken at depth 8 gives its first channel alone.
        const std::uint16_t v = p.at(x, y, p.channels == 1 ? 0 : c);
        // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535 and 240 becomes
        // 61680.
        out.push_back(p.depth == 16 ? v : std::uint16_t(v * 257));
      }
    }
  }
  return out;
}

// Feeds `samples` in strips of `strip` lines (0: one strip).
inline void Feed(orv::finding::Vardeen& engine, const std::vector<std::uint16_t>& samples,
                 std::int32_t width, std::int32_t height, std::int32_t channels,
                 std::int32_t strip) {
  const std::size_t line = std::size_t(width) * std::size_t(channels);
  // The step is kept at 1 or more so that the loop moves on. With 60 lines and strips of 37 the
  // engine gets 37 lines and then 23.
  const std::int32_t step = strip > 0 ? strip : std::max(height, 1);
  for (std::int32_t y = 0; y < height; y += step) {
    engine.ImageStrip16(samples.data() + std::size_t(y) * line, std::min(step, height - y));
  }
}

inline std::vector<orv::finding::RegionTypedef> Regions(orv::finding::Vardeen& engine) {
  // Parameter 9 is the number of regions found, so this is meaningful only after DoAnalysis.
  std::vector<orv::finding::RegionTypedef> regions(std::size_t(engine.GetParameter(9)));
  for (std::size_t i = 0; i < regions.size(); ++i) engine.GetRegion(std::int32_t(i), &regions[i]);
  return regions;
}

// The analysis image the finder holds once the intake is finished (the
// rows it received).
inline std::vector<std::uint8_t> FinishedAnalysisImage(orv::finding::VardeenImpl& engine) {
  engine.FinishIntake();
  const std::vector<std::uint8_t>& image = engine.finder().image();
  // Counts the bytes of the rows received, at parameter 31 pixels a row and 3 bytes a pixel.
  // Anything the buffer holds beyond them is left out.
  const std::size_t bytes =
      std::size_t(engine.finder().rowsAppended()) * std::size_t(engine.GetParameter(31)) * 3;
  return std::vector<std::uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(bytes));
}

// A run of a new engine over the picture.
inline std::vector<orv::finding::RegionTypedef> RunEngine(const orv_scan_images::Picture& picture,
                                                          Scan scan, std::int32_t strip = 37) {
  orv::finding::VardeenImpl engine;
  // Size and resolution are taken from the picture and override those in the Scan; depth is the
  // caller's. Describe then passes pointers into this local copy, which lives until the regions
  // have been read.
  scan.width = picture.width;
  scan.height = picture.height;
  scan.resolution = std::int32_t(picture.resolution);
  Describe(engine, scan);
  engine.Init();
  Feed(engine, Samples16(picture, scan.depth), picture.width, picture.height,
       scan.depth == 8 ? 1 : 3, strip);
  engine.DoAnalysis();
  return Regions(engine);
}

// A uniform picture of (r, g, b), 8 bits.
inline orv_scan_images::Picture Uniform(int width, int height, double dpi, int r, int g, int b) {
  orv_scan_images::Picture p(width, height, 3, 8, dpi);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.at(x, y, 0) = std::uint16_t(r);
      p.at(x, y, 1) = std::uint16_t(g);
      p.at(x, y, 2) = std::uint16_t(b);
    }
  }
  return p;
}

}  // namespace finding_test

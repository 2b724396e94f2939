// The scanner search over 200 installed definitions: the definitions read
// (the master list and 200 device files) and searched on the bus through
// the simulated scanner's access bundle, none connected; beside reading and
// parsing the same 201 property-list files.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPropertyList.h"
#include "scanner/services/ScannerAccess.h"

namespace {

// Sets both the files written and the number the search must report, so the two cannot drift
// apart.
constexpr int kDefinitions = 200;

// A throwaway installation under /tmp: the folders, the access bundle and the definitions, with
// the environment pointed at it. `files` lists just what the reference parses, the 200 device
// files and then the master list.
struct Root {
  Root() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/orv-search-bench.XXXXXX";
    path = ::mkdtemp(pattern);
    const std::string support = path + "/Library/Application Support/Orvane";
    const std::string bundle = support + "/Orv Scanvela Scanner/ScannerInfo.bundle/Contents";
    std::filesystem::create_directories(bundle + "/Resources");
    std::filesystem::create_directories(support + "/Devices");
    // The copy below creates only the bundle's own folder, so its parents must exist first.
    std::filesystem::create_directories(support + "/Scanwise/LIB");
    std::filesystem::copy(ORV_SIM_ACCESS_BUNDLE, support + "/Scanwise/LIB/orvAccess.bundle",
                          std::filesystem::copy_options::recursive);
    Write(bundle + "/Info.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
          "<string>com.orv.bench</string></dict></plist>");
    std::string master = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    for (int i = 0; i < kDefinitions; ++i) {
      // The number is written in decimal: the ids run from 4096 to 4295. The same id goes into the
      // master entry, its model name, the device file's name and its ProductID, so the first
      // entry, "Orv Scanvela 4096", goes with "Orv Scanvela 4096.plist".
      const std::string id = std::to_string(0x1000 + i);
      master += "<dict><key>productID</key><integer>" + id +
                "</integer><key>vendorID</key><integer>1200</integer>"
                "<key>connectionType</key><string>USB</string><key>modelNumber</key><string>M" +
                id + "</string><key>modelName</key><string>Orv Scanvela " + id +
                "</string><key>zorlaDriver</key><string>OrvScanSim</string>"
                "<key>frontPanelButtons</key><array/><key>deviceManagerTasks</key><array/></dict>";
      const std::string file = support + "/Devices/Orv Scanvela " + id + ".plist";
      Write(file,
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProductID</key><integer>" +
                id + "</integer></dict></plist>");
      files.push_back(file);
    }
    // The array is closed only here, once the loop has added all entries.
    Write(bundle + "/Resources/Devices.plist", master + "</array></plist>");
    files.push_back(bundle + "/Resources/Devices.plist");
    ::setenv("ORV_ROOT", path.c_str(), 1);
    ::setenv("ORV_PREFS_ROOT", (path + "/prefs").c_str(), 1);
    ::unsetenv("ORV_SCANNER_SIM_SCRIPT");
    ::unsetenv("ORV_SCANNER_SIM_RECORD");
  }
  ~Root() { std::filesystem::remove_all(path); }
  // The stream is a temporary, so the file is flushed and closed before Write returns. It creates
  // no folders; they must be there already.
  static void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string path;
  std::vector<std::string> files;
};

// Made by whichever benchmark runs first and shared by both; the folder is removed when the
// process exits normally.
Root& TheRoot() {
  static Root root;
  return root;
}

void scanner_search(benchmark::State& state) {
  // Called before the loop to keep the file writing out of the timing and to have ORV_ROOT set
  // before any definitions are read.
  TheRoot();
  for (auto _ : state) {
    // Constructed anew each round, so nothing held in this object carries over to the next search.
    ScannerDef definitions;
    PrefRec rec{};
    bool found = false;
    benchmark::DoNotOptimize(ScannerUtils::FindFirstScannerOnBus(&rec, &found, definitions));
    // With no scanner connected, `found` tells nothing about the installation. The count does: a
    // search that missed files would look quicker than it is.
    if (definitions.GetScannerDefNum() != kDefinitions) state.SkipWithError("definitions lost");
  }
}
BENCHMARK(scanner_search)->Unit(benchmark::kMillisecond);

void scanner_search_reference(benchmark::State& state) {
  const Root& root = TheRoot();
  for (auto _ : state) {
    for (const std::string& file : root.files) {
      std::ifstream in(file, std::ios::binary);
      // The files are opened and read again each round, so the reference pays for file access as
      // well as for parsing.
      std::stringstream text;
      text << in.rdbuf();
      const std::string bytes = text.str();
      // Both Create calls return objects the caller owns, and the holders keep them for this one
      // file only.
      orv::cf::CFHolder<CFDataRef> data(CFDataCreate(
          nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
      orv::cf::CFHolder<CFPropertyListRef> list(
          CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
      benchmark::DoNotOptimize(list.get());
    }
  }
}
BENCHMARK(scanner_search_reference)->Unit(benchmark::kMillisecond);

}  // namespace

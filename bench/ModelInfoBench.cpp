// Model information: the first vendorName of 200 generated models (each
// file deciphered, parsed as a property list and merged with the default
// file it names as parent) beside CFPropertyListCreateWithData of the same
// 201 plain files in the same run; and vendorName of the 200 models once
// their trees are read.  The models sit in the framework table of a root
// of the benchmark's own, enciphered with the tests' secure-data plug-in.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devicemodel/base/ADMSecureData.h"
#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPropertyList.h"

namespace {

namespace fs = std::filesystem;
// Times vendor name lookups through the model information manager, cold and cached, against bare
// property list parsing. A temporary database is built once, on first use, and shared by the three
// benchmarks; it keeps enciphered files on disk for the manager and the plain texts in memory for
// the reference. The cold benchmark resets the manager in every iteration, while the cached one
// resets it once and reads the names before timing.
constexpr int kModels = 200;

// A model file like the database's: an information block, limits, a few
// functional entries.
std::string ModelFile(int i) {
  // The file has no VendorName of its own, so the lookup can succeed only through the parent named
  // here.
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n"
      "<dict>\n\t<key>Parent</key>\n\t<string>ModelName/Default</string>\n"
      "\t<key>Information</key>\n\t<dict>\n"
      "\t\t<key>ModelCodeName</key>\n\t\t<string>Bench " +
      std::to_string(i) +
      "</string>\n"
      "\t\t<key>ModelId</key>\n\t\t<string>" +
      std::to_string(10000 + i) + "</string>\n\t</dict>\n\t<key>Limits</key>\n\t<dict>\n";
  // The values differ between models: Limit5 is 15 in model 3 and 0 in model 0.
  for (int k = 0; k < 40; ++k) {
    body += "\t\t<key>Limit" + std::to_string(k) + "</key>\n\t\t<integer>" + std::to_string(k * i) +
            "</integer>\n";
  }
  body += "\t</dict>\n</dict>\n</plist>\n";
  return body;
}

// The parent of the generated models and the only place where VendorName is set. The 60 features
// just add bulk to parse and merge.
std::string DefaultFile() {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "\t<key>Information</key>\n\t<dict>\n"
      "\t\t<key>VendorName</key>\n\t\t<string>Orv</string>\n"
      "\t\t<key>Family</key>\n\t\t<string>Orv devices</string>\n"
      "\t\t<key>IconPath</key>\n\t\t<string>/Library/Icons/OrvDevice.icns</string>\n"
      "\t</dict>\n\t<key>Features</key>\n\t<dict>\n";
  for (int k = 0; k < 60; ++k) {
    body += "\t\t<key>Feature" + std::to_string(k) + "</key>\n\t\t<string>value " +
            std::to_string(k) + "</string>\n";
  }
  body += "\t</dict>\n</dict>\n</plist>\n";
  return body;
}

// Used both for writing the files and for looking them up, so the two cannot drift apart.
std::string ModelName(int i) { return "Bench Model " + std::to_string(i); }

// Owns the temporary root for the life of the process. The order in the constructor matters: the
// framework's files are copied and ORV_ROOT is set before the secure-data object is created.
struct Database {
  std::string root;
  std::vector<std::string> plainFiles;

  Database() {
    char pattern[] = "/tmp/orv-modelinfo-bench.XXXXXX";
    // mkdtemp replaces the X's in the array itself, which is why the pattern is not a string
    // literal pointer.
    root = ::mkdtemp(pattern);
    const std::string core = root + "/Library/Frameworks/Core.framework";
    fs::create_directories(core + "/Contents/Resources/PlugIns");
    fs::copy(ORV_TEST_CORE "/Contents/Info.plist", core + "/Contents/Info.plist");
    // The plug-in is a directory, so the copy has to be recursive.
    fs::copy(ORV_TEST_CORE "/Contents/Resources/PlugIns/OrvTestSecureData.plugin",
             core + "/Contents/Resources/PlugIns/OrvTestSecureData.plugin",
             fs::copy_options::recursive);
    ::setenv("ORV_ROOT", root.c_str(), 1);
    auto secure = ADMSecureData::New();
    ADMInfoFileManager names;
    // Names on disk are translated, the folder's as well as the files'.
    auto name = [&](const std::string& plain) { return *names.RealFileNameForFile(plain); };
    const std::string folder = core + "/Contents/Resources/ZMF/" + name("ModelName");
    fs::create_directories(folder);
    // Writes the enciphered form and keeps the plain one, so the reference parses the same
    // contents that the manager has to decipher.
    auto write = [&](const std::string& plain, const std::string& contents) {
      const NSData coded =
          *secure->EncryptDataWithCipher(NSData(contents.begin(), contents.end()), 0);
      // The temporary stream closes at the end of the statement, so the file is complete when the
      // lambda returns.
      std::ofstream(folder + "/" + name(plain), std::ios::binary)
          .write(reinterpret_cast<const char*>(coded.data()), std::streamsize(coded.size()));
      plainFiles.push_back(contents);
    };
    // With the default file and 200 models, plainFiles ends up with 201 entries.
    write("Default", DefaultFile());
    for (int i = 0; i < kModels; ++i) write(ModelName(i), ModelFile(i));
  }
  ~Database() { fs::remove_all(root); }
};

Database& TheDatabase() {
  static Database database;
  return database;
}

void dm_first_vendor_name(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 2.5 or less (0.4 of the speed of the reference)");
  TheDatabase();
  for (auto _ : state) {
    // Without this reset, iterations after the first would find the trees already read. The shared
    // manager is fetched again afterwards.
    ADMPrivateModelInfoManager::ResetForTesting();
    auto manager = ADMModelInfoManager::SharedManager();
    for (int i = 0; i < kModels; ++i) {
      auto vendor = manager->ModelInfoWithModelName(ModelName(i))->VendorName();
      if (!vendor) state.SkipWithError("no vendor");
      benchmark::DoNotOptimize(vendor);
    }
  }
}
BENCHMARK(dm_first_vendor_name)->Unit(benchmark::kMillisecond);

void dm_first_vendor_name_reference(benchmark::State& state) {
  const Database& database = TheDatabase();
  for (auto _ : state) {
    for (const std::string& file : database.plainFiles) {
      // The holder releases the data at the end of each pass, so memory does not grow with the
      // iterations.
      orv::cf::CFHolder<CFDataRef> data(
          CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.data()), CFIndex(file.size())));
      orv::cf::CFHolder<CFPropertyListRef> list(CFPropertyListCreateWithData(
          nullptr, data.get(), kCFPropertyListMutableContainers, nullptr, nullptr));
      if (!list) state.SkipWithError("no property list");
    }
  }
}
BENCHMARK(dm_first_vendor_name_reference)->Unit(benchmark::kMillisecond);

void dm_cached_vendor_name(benchmark::State& state) {
  TheDatabase();
  ADMPrivateModelInfoManager::ResetForTesting();
  auto manager = ADMModelInfoManager::SharedManager();
  // Holding the pointers keeps the model objects, with what they have read, alive through the
  // timed loop.
  std::vector<std::shared_ptr<ADMModelInfo>> models;
  for (int i = 0; i < kModels; ++i) {
    models.push_back(manager->ModelInfoWithModelName(ModelName(i)));
    // This first call does the reading, outside the measured time.
    models.back()->VendorName();
  }
  // One iteration covers 200 calls, so the printed time must be divided by 200 for a single
  // lookup.
  for (auto _ : state) {
    for (auto& model : models) benchmark::DoNotOptimize(model->VendorName());
  }
}
BENCHMARK(dm_cached_vendor_name)->Unit(benchmark::kMicrosecond);

}  // namespace

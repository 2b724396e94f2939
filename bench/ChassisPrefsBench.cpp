// The application's preferences saved whole (SavePrefs: every key of the
// table, the frames as four keys, the eleven resolutions) beside writing
// the same dictionary once as a property-list file (data, write, rename)
// in the same run: saving costs one file write, not one per key.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFPropertyList.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-prefs-bench.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    unsetenv("ORV_PREFS_ROOT");
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return pattern;
  }();
  return folder;
}

CChassisPrefs& Prefs() {
  Folder();
  static CChassisPrefs* prefs = [] {
    auto* p = new CChassisPrefs(nullptr, {}, OCRSupport::Instance());
    p->fDeviceName = "Orv Tessel Scanner 4800";
    p->SetDimensionsBounds({40, 60, 400, 600});
    return p;
  }();
  return *prefs;
}

void chassis_save_prefs(benchmark::State& state) {
  CChassisPrefs& prefs = Prefs();
  for (auto _ : state) benchmark::DoNotOptimize(prefs.SavePrefs());
}
BENCHMARK(chassis_save_prefs)->Unit(benchmark::kMicrosecond);

// The saved domain, read back as one dictionary, written as the layer
// writes a domain.
void chassis_save_prefs_reference(benchmark::State& state) {
  Prefs().SavePrefs();
  const std::string file = Folder() + "/com.orv.scanwise.plist";
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  orv::cf::CFHolder<CFDataRef> data(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  orv::cf::CFHolder<CFPropertyListRef> dict(CFPropertyListCreateWithData(
      nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
  if (!dict) std::abort();
  const std::string out = Folder() + "/reference.plist";
  for (auto _ : state) {
    orv::cf::CFHolder<CFDataRef> xml(
        CFPropertyListCreateData(nullptr, dict.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    const std::string temporary = out + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    std::fwrite(CFDataGetBytePtr(xml.get()), 1,
                static_cast<std::size_t>(CFDataGetLength(xml.get())), f);
    std::fclose(f);
    std::rename(temporary.c_str(), out.c_str());
  }
}
BENCHMARK(chassis_save_prefs_reference)->Unit(benchmark::kMicrosecond);

}  // namespace

// The bundles orv_bundle makes: their layout on disk, loading through the
// Core Foundation layer, the symbols they export and that each binds its
// own symbols even where the host defines the same names.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"

// The host's function of the bundles' name (the test executable exports
// its symbols, as a host of plug-ins may).
extern "C" int OrvBundleProbeAnswer() { return 2; }

namespace {

namespace fs = std::filesystem;
using orv::cf::CFHolder;

struct Probe {
  const char* name;
  const char* extension;
};

void PrintTo(const Probe& probe, std::ostream* out) {
  *out << probe.name << "." << probe.extension;
}

std::string Utf8(CFStringRef s) {
  if (s == nullptr) return "<null>";
  char buffer[256];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<long>";
}

class OrvBundleTest : public ::testing::TestWithParam<Probe> {
 protected:
  void SetUp() override {
    fPath = std::string(ORV_PROBE_ROOT) + "/" + GetParam().name + "." + GetParam().extension;
    const CFHolder<CFStringRef> path(
        CFStringCreateWithCString(nullptr, fPath.c_str(), kCFStringEncodingUTF8));
    const CFHolder<CFURLRef> url(
        CFURLCreateWithFileSystemPath(nullptr, path.get(), kCFURLPOSIXPathStyle, true));
    fHeld.reset(CFBundleCreate(nullptr, url.get()));
    fBundle = fHeld.get();
    ASSERT_NE(fBundle, nullptr) << fPath;
  }
  void* Symbol(const char* name) {
    const CFHolder<CFStringRef> s(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    return CFBundleGetFunctionPointerForName(fBundle, s.get());
  }

  std::string fPath;
  CFHolder<CFBundleRef> fHeld;
  CFBundleRef fBundle = nullptr;  // the one held
};

TEST_P(OrvBundleTest, IsAssembledInTheMacLayout) {
  const std::string name = GetParam().name;
  EXPECT_TRUE(fs::is_regular_file(fPath + "/Contents/Info.plist"));
  EXPECT_TRUE(fs::is_regular_file(fPath + "/Contents/MacOS/" + name));
  EXPECT_EQ(Utf8(CFBundleGetIdentifier(fBundle)),
            "com.orv.test." + name + "." + GetParam().extension);
  const CFHolder<CFURLRef> executable(CFBundleCopyExecutableURL(fBundle));
  EXPECT_TRUE(executable);
}

TEST_P(OrvBundleTest, ExportsOnlyTheListedSymbols) {
  EXPECT_NE(Symbol("OrvBundleProbeAnswer"), nullptr);
  EXPECT_NE(Symbol("OrvBundleProbeOwnAnswer"), nullptr);
  auto length = reinterpret_cast<long (*)(const char*)>(Symbol("OrvBundleProbeLength"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("B\xC3\xBChne \xF0\x9F\x8E\xAD"), 8);  // the mask is two UTF-16 units
  // An extern "C" function, a C++ function and the linked library's
  // functions that the list does not name.
  EXPECT_EQ(Symbol("OrvBundleProbeHidden"), nullptr);
  EXPECT_EQ(Symbol("_ZN9orv_probe6HelperEv"), nullptr);
  EXPECT_EQ(Symbol("CFStringCreateWithCString"), nullptr);
  EXPECT_EQ(Symbol("CFStringGetLength"), nullptr);
}

TEST_P(OrvBundleTest, BindsItsOwnSymbols) {
  auto own = reinterpret_cast<int (*)()>(Symbol("OrvBundleProbeOwnAnswer"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), 10);  // 20: the host's OrvBundleProbeAnswer was called
  EXPECT_EQ(OrvBundleProbeAnswer(), 2);
}

INSTANTIATE_TEST_SUITE_P(Extensions, OrvBundleTest,
                         ::testing::Values(Probe{"OrvBundleProbe", "bundle"},
                                           Probe{"OrvPlugInProbe", "plugin"}),
                         [](const auto& info) { return std::string(info.param.extension); });

}  // namespace

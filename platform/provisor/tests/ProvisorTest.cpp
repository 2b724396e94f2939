// Packets of the resource-download framework.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/provisor/Provisor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The levels sit on and just past the limits: -50 and 50 must survive, 51 and -51 must turn into
// 0. The fields between product and tone get distinct values, so a swapped order shows up in the
// bytes.
TPVConfiguration Config(int32_t product) {
  TPVConfiguration c{};
  c.structureSize = sizeof c;
  c.product = product;
  c.inkSet = 3;
  c.media = 4;
  c.quality = 5;
  c.colorSpace = 6;
  c.colorTone = 10;
  c.brightness = -50;
  c.saturation = 50;
  c.blackAdjustment = 51;
  c.cyanAdjustment = -51;
  c.magentaAdjustment = int8_t(0xCE);  // -50
  c.yellowAdjustment = 1;
  c.inkDensity = uint32_t(-2);
  return c;
}

// The three calls have the same shape for every kind of packet, so one helper can drive them all
// through this table of function pointers.
struct Kind {
  int32_t (*download)(OrvResourceMgrRef);
  uint32_t (*size)(OrvResourceMgrRef);
  int32_t (*get)(OrvResourceMgrRef, void*, uint32_t);
};
const Kind kResources{OrvResourceMgrDownloadResources, OrvResourceMgrGetResourcePacketSize,
                      OrvResourceMgrGetResourcePacket};
const Kind kSliders{OrvResourceMgrDownloadSliders, OrvResourceMgrGetSliderPacketSize,
                    OrvResourceMgrGetSliderPacket};
const Kind kSignatures{OrvResourceMgrDownloadMediaSignatures,
                       OrvResourceMgrGetMediaSignaturesPacketSize,
                       OrvResourceMgrGetMediaSignaturesPacket};

// The packet of a kind, or nothing when it is not offered.
std::optional<Bytes> Download(OrvResourceMgrRef mgr, const Kind& k) {
  if (!k.download(mgr)) return std::nullopt;
  // Sizing the buffer from the size call is what lets the fill succeed. A failed fill gives the
  // same empty result as a packet that is not offered.
  Bytes b(k.size(mgr));
  if (k.get(mgr, b.data(), uint32_t(b.size())) != 0) return std::nullopt;
  return b;
}

// Spells out the 12 header bytes separately from the code under test, so a change of layout there
// makes the comparisons fail.
Bytes Header(const char* tag, uint32_t length) {
  Bytes b(tag, tag + 4);
  for (uint8_t v : {0, 1, 0, 0}) b.push_back(v);
  // Most significant byte first: a length of 24 becomes 00 00 00 18.
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(length >> s));
  return b;
}

// A product file in the main bundle's Halftoning folder for the test's life.
struct ProductFile : ::testing::Test {
  std::filesystem::path folder;
  void SetUp() override {
    const orv::cf::CFHolder<CFURLRef> url(
        CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle()));
    ASSERT_TRUE(url);
    char path[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path),
                                                 sizeof path));
    // A subfolder of its own under Halftoning is enough, since the search visits each folder there
    // whose name does not start with a dot. It also lets TearDown remove everything the test wrote
    // without touching its neighbours.
    folder = std::filesystem::path(path) / "Halftoning" / "ProvisorTest";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Write(int32_t product, const std::string& body) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and is complete before Configure reads it.
    std::ofstream(folder / ("Provisor-" + std::to_string(product) + ".plist"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" << body
        << "</plist>\n";
  }
};

TEST(Provisor, SliderPacketAlwaysAndLevelsOutOfRangeBecomeZero) {
  // Starts at a value other than 0 or -1, so the check below proves that Create wrote to it.
  int32_t status = 7;
  OrvResourceMgrRef mgr = OrvResourceMgrCreate(&status);
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(OrvResourceMgrDownloadSliders(mgr), 0);  // not configured yet
  TPVConfiguration c = Config(987654);
  OrvResourceMgrConfigure(mgr, &c);
  auto sliders = Download(mgr, kSliders);
  ASSERT_TRUE(sliders);
  // The body is 8 bytes for product and ink set plus 8 one-byte settings, hence 16.
  Bytes want = Header("PVSL", 16);
  // 987654 is 0x000F1206, followed by ink set 3.
  for (uint8_t v : {0, 0x0F, 0x12, 0x06, 0, 0, 0, 3}) want.push_back(v);
  // tone, brightness, saturation, black, cyan, magenta, yellow, density
  for (uint8_t v : {10, 0xCE, 50, 0, 0, 0xCE, 1, 0xFE}) want.push_back(v);
  EXPECT_EQ(*sliders, want);
  EXPECT_FALSE(Download(mgr, kResources));  // no product file
  EXPECT_FALSE(Download(mgr, kSignatures));
  // Fills of the wrong size fail.
  Bytes small(sliders->size() - 1);
  // One byte short, 27 instead of 28, is refused rather than filled in part.
  EXPECT_NE(OrvResourceMgrGetSliderPacket(mgr, small.data(), uint32_t(small.size())), 0);
  // Here the size is right, so it is the null buffer that makes the call fail.
  EXPECT_NE(OrvResourceMgrGetSliderPacket(mgr, nullptr, uint32_t(sliders->size())), 0);
  // A density of 3 counts as 0; a record of another size offers nothing.
  c.inkDensity = 3;
  OrvResourceMgrConfigure(mgr, &c);
  // Density is the last byte of the body, so `back()` reads it directly.
  EXPECT_EQ(Download(mgr, kSliders)->back(), 0);
  // Only the declared size changes, which no longer equals the 36 bytes of the structure. The
  // handle held a packet until now, so this also shows that a refused record clears it.
  c.structureSize = 32;
  OrvResourceMgrConfigure(mgr, &c);
  EXPECT_FALSE(Download(mgr, kSliders));
  OrvResourceMgrDelete(mgr);
}

TEST(Provisor, NullHandleOffersNothing) {
  TPVConfiguration c = Config(2);
  OrvResourceMgrConfigure(nullptr, &c);
  for (const Kind* k : {&kResources, &kSliders, &kSignatures}) {
    EXPECT_EQ(k->download(nullptr), 0);
    EXPECT_EQ(k->size(nullptr), 0u);
    // A null buffer with size 0 still has to fail: the handle is checked before the size and
    // buffer are looked at.
    EXPECT_NE(k->get(nullptr, nullptr, 0), 0);
  }
  OrvResourceMgrDelete(nullptr);
}

TEST_F(ProductFile, ResourcePacketCarriesTheProductFile) {
  Write(987001, "<dict><key>Resources</key><data>AAECAw==</data></dict>");
  // A dictionary without the Resources key, and below it a list whose root is no dictionary; each
  // one stops at a different check of the search.
  Write(987002, "<dict><key>Other</key><data>AAECAw==</data></dict>");
  Write(987003, "<array/>");
  OrvResourceMgrRef mgr = OrvResourceMgrCreate(nullptr);
  TPVConfiguration c = Config(987001);
  OrvResourceMgrConfigure(mgr, &c);
  auto res = Download(mgr, kResources);
  ASSERT_TRUE(res);
  // Five 4-byte settings and 4 bytes of file data make a body of 24.
  Bytes want = Header("PVRS", 24);
  for (int32_t v : {987001, 3, 4, 5, 6})
    for (int s = 24; s >= 0; s -= 8) want.push_back(uint8_t(uint32_t(v) >> s));
  for (uint8_t v : {0, 1, 2, 3}) want.push_back(v);
  EXPECT_EQ(*res, want);
  EXPECT_TRUE(Download(mgr, kSliders));
  // The handle still holds the resources of 987001 here, so these rounds also prove that they do
  // not carry over to a product whose file is unusable. The sliders do not depend on the file and
  // stay available.
  for (int32_t product : {987002, 987003}) {
    c.product = product;
    OrvResourceMgrConfigure(mgr, &c);
    EXPECT_FALSE(Download(mgr, kResources)) << product;
    EXPECT_TRUE(Download(mgr, kSliders)) << product;
  }
  OrvResourceMgrDelete(mgr);
}

// The H840's shipped file is a product file of product 2.
TEST(Provisor, ShippedH840FileHasResources) {
  // Reads the file from the source tree, not through Configure, which would look in the test
  // program's own bundle. The steps below repeat the checks that the search makes on a product
  // file.
  std::string path = std::string(ORV_SOURCE_DIR) +
                     "/resources/Tessel1.driver/Contents/Resources/Halftoning/Tessel_H840/"
                     "Provisor-2.plist";
  const orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false));
  CFDataRef read = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.get(), &read, nullptr, nullptr,
                                                       nullptr));
  const orv::cf::CFHolder<CFDataRef> data(read);
  const orv::cf::CFHolder<CFPropertyListRef> plist(CFPropertyListCreateWithData(
      nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
  ASSERT_TRUE(plist);
  // Has to stop the test on failure, because the cast below relies on the root being a dictionary.
  ASSERT_EQ(CFGetTypeID(plist.get()), CFDictionaryGetTypeID());
  CFTypeRef v = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("Resources"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(CFGetTypeID(v), CFDataGetTypeID());
  // Stricter than the search itself, which would accept empty data as a find.
  EXPECT_GT(CFDataGetLength(static_cast<CFDataRef>(v)), 0);
}

}  // namespace

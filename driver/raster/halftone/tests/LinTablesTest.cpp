// Linearisation curves from a table dictionary of the device-model plug-in.
#include <gtest/gtest.h>

#include <vector>

#include "driver/raster/halftone/ALinTablesDataProvider.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// indicator → {"Entries": bytes}; an indicator with empty bytes gets a
// per-dye dictionary without "Entries".
CFDictionaryRef Tables(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& entries) {
  // The caller owns the returned dictionary and must release it. The standard callbacks make each
  // dictionary retain its keys and values, which is why the local references are released as soon
  // as they are stored.
  CFMutableDictionaryRef tables = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (const auto& [indicator, bytes] : entries) {
    CFNumberRef key = CFNumberCreate(nullptr, kCFNumberSInt32Type, &indicator);
    CFMutableDictionaryRef perDye = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (!bytes.empty()) {
      CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
      CFDictionarySetValue(perDye, CFSTR("Entries"), data);
      CFRelease(data);
    }
    CFDictionarySetValue(tables, key, perDye);
    CFRelease(perDye);
    CFRelease(key);
  }
  return tables;
}

TEST(LinTables, CurvesAreServedInHostOrder) {
  std::vector<uint8_t> big;  // 256 big-endian entries: i * 16
  // The high byte goes first: for 255 the value is 4080, 0x0FF0, stored as 0F F0.
  for (int i = 0; i < 256; ++i) {
    big.push_back(uint8_t((i * 16) >> 8));
    big.push_back(uint8_t(i * 16));
  }
  // Cyan is indicator 1, black pigment 0; yellow (3) has no "Entries";
  // magenta (2) an odd length.
  CFDictionaryRef tables = Tables({{1, big}, {0, {0x0F, 0xFF}}, {3, {}}, {2, {0x01, 0x02, 0x03}}});
  ALinTablesDataProviderImpl provider(tables);
  // Released before any curve is read, so the provider has to keep what it needs alive by itself.
  CFRelease(tables);
  ASSERT_EQ(provider.GetCurveSizeForDye(kTOrvDyeCyan), 256);
  const uint16_t* cyan = provider.GetCurveDataForDye(kTOrvDyeCyan);
  ASSERT_NE(cyan, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(cyan[i], i * 16) << i;
  // A second dye with its own bytes shows that the curves are not mixed up: 0F FF reads as 0x0FFF.
  EXPECT_EQ(provider.GetCurveDataForDye(kTOrvDyeBlackPigment)[0], 0x0FFF);
  // Three bytes hold one whole 16-bit entry, so the size is 3 / 2 = 1.
  EXPECT_EQ(provider.GetCurveSizeForDye(kTOrvDyeMagenta), 1);
  // Viewed as bytes because the third one lies beyond the single entry. On a little-endian host
  // the first two are swapped.
  const uint8_t* magenta =
      reinterpret_cast<const uint8_t*>(provider.GetCurveDataForDye(kTOrvDyeMagenta));
  EXPECT_EQ(magenta[0], 0x02);
  EXPECT_EQ(magenta[1], 0x01);
  EXPECT_EQ(magenta[2], 0x03);  // the odd last byte stays
  // A dye without "Entries", one without an indicator and dyes that this dictionary does not list
  // get the same answer, null with size 0, and no exception.
  for (TOrvDye dye : {kTOrvDyeYellow, kTOrvDyeReserved7, kTOrvDyeBlack, kTOrvDyeGray}) {
    EXPECT_EQ(provider.GetCurveDataForDye(dye), nullptr) << dye;
    EXPECT_EQ(provider.GetCurveSizeForDye(dye), 0) << dye;
  }
  // The calibration value does not depend on a curve being there.
  EXPECT_EQ(provider.GetCalibrationValueForDye(kTOrvDyeReserved7), 4095);
  EXPECT_EQ(provider.ColorIndicatorForDye(kTOrvDyeReserved7), nullptr);
  // Starts at -1, so the 7 can only have come from the number that was read.
  int32_t v = -1;
  ASSERT_TRUE(
      CFNumberGetValue(provider.ColorIndicatorForDye(kTOrvDyeLightGray), kCFNumberSInt32Type, &v));
  EXPECT_EQ(v, 7);
}

// The constructor itself throws, so no provider without a dictionary can exist.
TEST(LinTables, NullDictionaryIsRefused) {
  try {
    ALinTablesDataProviderImpl provider(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const util::AOrvInternalException& e) {
    EXPECT_STREQ(e.GetMessage(), "Passed invalid Dye2Table dictionary");
  }
}

// A missing plug-in is an ordinary result, not an error. Both an empty bundle and one over the
// build folder give null, which the engine accepts as having no curves.
TEST(LinTables, NoPlugInGivesNoProvider) {
  EXPECT_EQ(CreateLinTablesDataProvider(util::AOrvString("usb://x"), util::ABundle()), nullptr);
  util::ABundle here(util::AUrl(util::AOrvString(ORV_BINARY_DIR), true));
  EXPECT_EQ(CreateLinTablesDataProvider(util::AOrvString("usb://x"), here), nullptr);
}

}  // namespace

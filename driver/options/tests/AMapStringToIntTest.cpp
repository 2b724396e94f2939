/*
 * Checks a table from strings to integer codes, filled from an array of rows either by the
 * constructor or by a later InitWithData.
 */
#include "driver/options/AMapStringToInt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/orvutils/AOrvException.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;

// Gives the exception's text, or "found" when the lookup succeeds, so an unexpected hit also fails
// the comparison.
std::string Missing(const AMapStringToInt& map, CFStringRef key) {
  try {
    map.GetValueForKey(key);
  } catch (const AOrvNotFoundException& e) {
    return e.what();
  }
  return "found";
}

TEST(AMapStringToInt, LooksCodesUpByExactName) {
  const tagMapStringToIntPair rows[] = {
      {CFSTR("Plain"), 0}, {CFSTR("Photo"), 7}, {CFSTR("Negative"), -3}, {CFSTR("Photo"), 9}};
  AMapStringToInt map(rows, 4);
  EXPECT_EQ(map.GetValueForKey(CFSTR("Plain")), 0);  // a zero value is present
  EXPECT_EQ(map.GetValueForKey(CFSTR("Negative")), -3);
  EXPECT_EQ(map.GetValueForKey(CFSTR("Photo")), 9);  // the later row wins
  EXPECT_EQ(Missing(map, CFSTR("plain")), "EXCEPTION. The key [plain] is not found.");

  AMapStringToInt empty(nullptr, 0);
  EXPECT_EQ(Missing(empty, CFSTR("Plain")), "EXCEPTION. The key [Plain] is not found.");
  // Passes the first two rows alone, so Photo is 7 here and not the 9 of row four.
  empty.InitWithData(rows, 2);
  EXPECT_EQ(empty.GetValueForKey(CFSTR("Photo")), 7);
}

}  // namespace

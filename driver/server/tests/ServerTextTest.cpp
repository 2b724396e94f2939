/*
 * Checks the small text helpers of the server and the region override, mostly through tables of
 * input and expected result. Output strings start as "stale" where a helper writes into its
 * argument, so a helper that appends or leaves the old text fails. The version table treats 0 as
 * the answer for refused text. The region test works on process-wide state, the LC_ALL variable
 * and the override, and its steps build on each other in the order written.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "driver/server/AAttributeMgrUtils.h"
#include "driver/server/ServerText.h"
#include "platform/orvutils/RegionUtils.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

TEST(ReadBracketedString, Table) {
  struct Case {
    const char* input;
    const char* first;
    const char* rest;  // what a plain word read gives next
  };
  // A quote opens a quoted string only as the first character after the blanks. In ab"c d" e the
  // word has already begun, so the read stops at the blank with ab"c and leaves d" for the next
  // read. No blank is needed after a closing quote.
  const Case cases[] = {
      {"word rest", "word", "rest"},
      {"  \t word rest", "word", "rest"},
      {"\"two words\" rest", "two words", "rest"},
      {"\"\" rest", "", "rest"},
      {" \t\"a\tb\"rest", "a\tb", "rest"},
      {"ab\"c d\" e", "ab\"c", "d\""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::string out = "stale";
    ReadBracketedString(in, out);
    EXPECT_EQ(c.first, out) << c.input;
    std::string next;
    in >> next;
    EXPECT_EQ(c.rest, next) << c.input;
  }
  // Text with nothing but blanks and a quote that is never closed both throw; an empty string is a
  // valid result only when written as "".
  for (const char* bad : {"", "   \t", "\"unclosed", "\"unclosed with blanks  "}) {
    std::istringstream in(bad);
    std::string out;
    EXPECT_THROW(ReadBracketedString(in, out), std::exception) << bad;
  }
}

TEST(ConvertToVersionNumber, Table) {
  struct Case {
    const char* text;
    std::uint32_t number;
  };
  // The number has two decimal digits of major version in the top byte, one hex digit each for the
  // second and third field, a stage byte and a revision byte. "1.0b12" gives 01, 0, 0, 60 and 0c,
  // the revision being binary. Text without a stage letter gets the same stage byte as "f", 80.
  // The longest accepted text has 10 characters.
  const Case cases[] = {
      {"1.0", 0x01008000},
      {"1", 0x01008000},
      {"12", 0x12008000},
      {"10.4.11", 0},  // one digit per field after the major
      {"10.4.1", 0x10418000},
      {"2.3.4", 0x02348000},
      {"1.0d", 0x01002000},
      {"1.0a1", 0x01004001},
      {"1.0b12", 0x0100600c},
      {"1.0f255", 0x010080ff},
      {"1.0f256", 0},
      {"1.0b1234", 0},
      {"99.9.9b255", 0x99996000 | 0xff},
      {"99.9.9b2550", 0},  // 11 characters
      {"1.2.3d0001", 0},   // four revision digits
      {"1.2.3d001", 0x01232001},
      {"123", 0},
      {"1.", 0},
      {"1..2", 0},
      {".1", 0},
      {"1.0x", 0},
      {"1.0 ", 0},
      {"", 0},
      {"v1.0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, ConvertToVersionNumber(c.text)) << c.text;
  // A null pointer is answered like malformed text, with 0.
  EXPECT_EQ(0u, ConvertToVersionNumber(static_cast<const char*>(nullptr)));
  EXPECT_EQ(0x01008000u, ConvertToVersionNumber(AOrvString("1.0")));
}

TEST(PrefixStringIfNotYet, Table) {
  struct Case {
    const char* text;
    const char* prefix;
    const char* result;
  };
  // The prefix counts as present only when a blank follows it, and letter case is ignored. So
  // "ABCD" becomes "ABC ABCD", and "ABC" alone is doubled, while "ABC Printer" with "abc" stays as
  // it is.
  const Case cases[] = {
      {"ABC Printer", "abc", "ABC Printer"},
      {"ABCD", "ABC", "ABC ABCD"},
      {"ABC", "ABC", "ABC ABC"},
      {"ABC  x", "ABC", "ABC  x"},
      {"AB Printer", "ABC", "ABC AB Printer"},
      {"XBC Printer", "ABC", "ABC XBC Printer"},
      {"", "Orv", "Orv "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AOrvString(c.result), PrefixStringIfNotYet(AOrvString(c.text), AOrvString(c.prefix)))
        << c.text << " / " << c.prefix;
}

TEST(ToString, ReplacesTheContent) {
  for (const auto& [value, text] : std::vector<std::pair<long, const char*>>{
           {-5, "-5"}, {0, "0"}, {2147483647, "2147483647"}}) {
    AOrvString out("stale");
    ToString(value, out);
    EXPECT_EQ(AOrvString(text), out);
  }
}

TEST(RegionOverride, WinsOverTheLocaleUntilRemoved) {
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(14, RegionUtils::GetCurrentRegionCode());
  RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, 71);
  EXPECT_EQ(71, RegionUtils::GetCurrentRegionCode());
  // 0 is a region code like the others, so setting it does not remove the override; that takes -1.
  RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, 0);
  EXPECT_EQ(0, RegionUtils::GetCurrentRegionCode());
  // A variable other than the region code must leave the override alone, so the answer stays 0.
  RegionUtils::SetScriptManagerVariable(41, 2);  // not the region
  EXPECT_EQ(0, RegionUtils::GetCurrentRegionCode());
  // LC_ALL is still set here, so removing the override brings the locale's 14 back.
  RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, -1);
  EXPECT_EQ(14, RegionUtils::GetCurrentRegionCode());
  ::unsetenv("LC_ALL");
}

}  // namespace

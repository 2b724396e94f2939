// Every code of Twain.h and every state has its name, read from the headers
// themselves, and the triplet line the debug logs write.
#include "platform/twain/TwainNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace orv::twain {
namespace {

struct Declared {
  std::map<std::string, unsigned long> values;  // name -> value
  std::set<std::string> mentioned;              // every name the header spells
};

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The end of the number (0x... or decimal) that starts at `at`, or npos.
std::size_t NumberEnd(const std::string& line, std::size_t at) {
  std::size_t end = at;
  if (line.compare(at, 2, "0x") == 0) {
    end += 2;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])) != 0) ++end;
    return end > at + 2 ? end : std::string::npos;
  }
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) ++end;
  return end > at ? end : std::string::npos;
}

// The value of a declaration that follows a name ending at `end`: "X(NAME,
// VALUE)" when the name starts at `start` after "X(", or "NAME = VALUE;".
std::optional<unsigned long> DeclaredValue(const std::string& line, std::size_t start,
                                           std::size_t end) {
  std::size_t number = std::string::npos;
  char close = 0;
  if (start >= 2 && line.compare(start - 2, 2, "X(") == 0 && line.compare(end, 2, ", ") == 0) {
    number = end + 2;
    close = ')';
  } else if (line.compare(end, 3, " = ") == 0) {
    number = end + 3;
    close = ';';
  } else {
    return std::nullopt;
  }
  const std::size_t numberEnd = NumberEnd(line, number);
  if (numberEnd == std::string::npos || numberEnd >= line.size() || line[numberEnd] != close) {
    return std::nullopt;
  }
  return std::stoul(line.substr(number, numberEnd - number), nullptr, 0);
}

// The codes named `prefix`_... that a header declares, as a list item
// "X(NAME, VALUE)" or a constant "NAME = VALUE;", and every name of that
// prefix it spells anywhere: a name spelt but not read as either was
// declared some other way.
Declared ReadHeader(const std::string& file, const std::string& prefix) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/platform/twain/" + file);
  EXPECT_TRUE(in.is_open()) << file;
  const std::string head = prefix + "_";
  Declared declared;
  std::string line;
  while (std::getline(in, line)) {
    for (std::size_t at = line.find(head); at != std::string::npos; at = line.find(head, at + 1)) {
      if (at > 0 && IsWordChar(line[at - 1])) continue;
      std::size_t end = at + head.size();
      while (end < line.size() &&
             (std::isupper(static_cast<unsigned char>(line[end])) != 0 ||
              std::isdigit(static_cast<unsigned char>(line[end])) != 0 || line[end] == '_')) {
        ++end;
      }
      if (end == at + head.size() || (end < line.size() && IsWordChar(line[end]))) continue;
      const std::string name = line.substr(at, end - at);
      declared.mentioned.insert(name);
      if (const std::optional<unsigned long> value = DeclaredValue(line, at, end)) {
        EXPECT_TRUE(declared.values.emplace(name, *value).second)
            << name << " declared twice in " << file;
      }
    }
  }
  return declared;
}

using Namer = std::function<const char*(unsigned long)>;

const std::map<std::string, Namer>& Namers() {
  static const std::map<std::string, Namer> namers = {
      {"DG", [](unsigned long v) { return DataGroupName(TW_UINT32(v)); }},
      {"DAT", [](unsigned long v) { return DataTypeName(TW_UINT16(v)); }},
      {"MSG", [](unsigned long v) { return MessageName(TW_UINT16(v)); }},
      {"TWRC", [](unsigned long v) { return ReturnCodeName(TW_UINT16(v)); }},
      {"TWCC", [](unsigned long v) { return ConditionCodeName(TW_UINT16(v)); }},
      {"STATE", [](unsigned long v) { return StateName(std::int16_t(v)); }},
  };
  return namers;
}

struct HeaderCase {
  const char* file;
  const char* prefix;
  // A first and a last code of the header, so that a reading that finds
  // nothing cannot pass.
  const char* first;
  const char* last;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.file << " " << c.prefix; }

class NamesTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(NamesTest, EveryCodeTheHeaderDeclaresHasItsName) {
  const HeaderCase& c = GetParam();
  const Declared declared = ReadHeader(c.file, c.prefix);
  EXPECT_TRUE(declared.values.count(c.first)) << c.first;
  EXPECT_TRUE(declared.values.count(c.last)) << c.last;
  for (const std::string& name : declared.mentioned) {
    EXPECT_TRUE(declared.values.count(name))
        << c.file << " spells " << name << " but not as X(" << name << ", value)";
  }
  for (const auto& [name, value] : declared.values) {
    const char* named = Namers().at(c.prefix)(value);
    EXPECT_STREQ(named != nullptr ? named : "(none)", name.c_str()) << "value " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, NamesTest,
    ::testing::Values(HeaderCase{"Twain.h", "DG", "DG_CONTROL", "DG_AUDIO"},
                      HeaderCase{"Twain.h", "DAT", "DAT_NULL", "DAT_SETUPFILEXFER2"},
                      HeaderCase{"Twain.h", "MSG", "MSG_NULL", "MSG_INVOKE_CALLBACK"},
                      HeaderCase{"Twain.h", "TWRC", "TWRC_SUCCESS", "TWRC_DATANOTAVAILABLE"},
                      HeaderCase{"Twain.h", "TWCC", "TWCC_SUCCESS", "TWCC_CAPSEQERROR"},
                      HeaderCase{"TwainNames.h", "STATE", "STATE_PRETW",
                                 "STATE_DSMCLOSEDUNLOADED"}),
    [](const auto& info) { return std::string(info.param.prefix); });

TEST(NamesTest, AValueWithoutACodeHasNoName) {
  EXPECT_EQ(DataGroupName(8), nullptr);
  EXPECT_EQ(DataTypeName(0x777), nullptr);
  EXPECT_EQ(MessageName(0x999), nullptr);
  EXPECT_EQ(ReturnCodeName(10), nullptr);
  EXPECT_EQ(ConditionCodeName(7), nullptr);
  EXPECT_EQ(StateName(41), nullptr);
}

struct LineCase {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  const char* line;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class TripletLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TripletLineTest, NamesEachCodeOrPrintsIt) {
  const LineCase& c = GetParam();
  EXPECT_EQ(TripletLine(c.dg, c.dat, c.msg), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TripletLineTest,
    ::testing::Values(
        LineCase{"Control", DG_CONTROL, DAT_CAPABILITY, MSG_GET,
                 "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GET'"},
        LineCase{"Image", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET,
                 "     'DG_IMAGE'  'DAT_IMAGEMEMXFER'  'MSG_GET'"},
        LineCase{"AudioAndNulls", DG_AUDIO, DAT_NULL, MSG_NULL,
                 "     'DG_AUDIO'  'DAT_NULL'  'MSG_NULL'"},
        LineCase{"Callback", DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK,
                 "     'DG_CONTROL'  'DAT_CALLBACK'  'MSG_INVOKE_CALLBACK'"},
        LineCase{"Unknown", 8, 0x777, 0x999,
                 "     'default control 8'  'default data 0x777'  'default message 0x999'"},
        LineCase{"ZeroAndTop", 0, 0xffff, 0xabcd,
                 "     'default control 0'  'default data 0xffff'  'default message 0xabcd'"},
        // A group above the signed range prints as the signed number.
        LineCase{"SignedGroup", 0x80000000u, DAT_STATUS, MSG_GET,
                 "     'default control -2147483648'  'DAT_STATUS'  'MSG_GET'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TripletLineTest, EachCodesTextIsTheLinesPart) {
  EXPECT_EQ(DataGroupText(DG_IMAGE), "DG_IMAGE");
  EXPECT_EQ(DataTypeText(0x10), "DAT_CALLBACK");
  EXPECT_EQ(MessageText(MSG_GETCURRENT), "MSG_GETCURRENT");
  EXPECT_EQ(MessageText(0x999), "default message 0x999");
}

}  // namespace
}  // namespace orv::twain

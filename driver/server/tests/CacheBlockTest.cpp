/*
 * Checks that job settings written as a PPD comment block read back equal, and that damaged blocks
 * are refused with the expected message. Block produces the text from a small two-setting object,
 * the tests cut or extend it, and Read turns the outcome into a string so that a table can compare
 * it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "driver/server/JobSettingsCacheBlock.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

AJobSettings SmallSettings() {
  AJobSettings settings;
  for (const char* name : {"Alpha", "Beta"}) {
    auto setting = std::make_unique<ASetting>(AOrvString(name), AOrvString(), AOrvString("int"));
    settings.AddSetting(std::move(setting));
  }
  return settings;
}

std::string Block(const AJobSettings& settings) {
  std::ostringstream out;
  SerializeJobSettingsToPPD(out, settings);
  return out.str();
}

std::string Read(const std::string& text) {
  try {
    DeserializeJobSettingsBlock(text.data(), text.size());
    return "ok";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(CacheBlock, RoundTripAnywhereAfterTheFirstLine) {
  const AJobSettings settings = SmallSettings();
  const std::string block = Block(settings);
  ASSERT_EQ(0u, block.find("*%ORVCACHE START\n*%PLIST <?xml"));
  // The end marker with its newline is 15 characters, so this places it at the very end of the
  // block.
  ASSERT_EQ(block.size() - 15, block.rfind("*%ORVCACHE END\n"));
  // Each prefix holds at least one line end, which the start marker needs before it; an empty
  // first line is enough.
  for (const std::string& before : {std::string("*PPD-Adobe: \"4.3\"\n"), std::string("\n"),
                                    std::string("*PPD-Adobe: \"4.3\"\n*%comment\n")}) {
    const std::string text = before + block + "*CloseUI: *X\n";
    const auto back = DeserializeJobSettingsBlock(text.data(), text.size());
    EXPECT_TRUE(*back == settings);
    EXPECT_TRUE(back->IsImmutable());
  }
  // Without a final newline after the end marker too.
  const std::string clipped = "x\n" + block.substr(0, block.size() - 1);
  EXPECT_EQ("ok", Read(clipped));
}

TEST(CacheBlock, DamageIsAlwaysTheFormatError) {
  const std::string block = Block(SmallSettings());
  const std::string head = "*PPD-Adobe: \"4.3\"\n";
  const std::string bad = "Invalid format of Job Template in PPD file";
  std::string otherComment = head + block;
  // The start line is 17 characters long, so the first "*%PLIST " begins at head.size() + 17.
  // Searching from + 20 skips it and finds the second one, which puts the foreign line inside the
  // list.
  otherComment.insert(otherComment.find("*%PLIST ", head.size() + 20), "*%other comment\n");
  std::string shortPrefix = head + block;
  shortPrefix.insert(shortPrefix.find("*%PLIST ", head.size() + 20), "*%PLI\n");
  // Broken markers or lines give the format error; the last two rows have a sound block around bad
  // content and fail later, with messages of their own.
  const struct {
    const char* label;
    std::string text;
    std::string error;
  } cases[] = {
      {"on the first line", block, bad},
      {"no start", head + block.substr(block.find('\n') + 1), bad},
      {"no end", head + block.substr(0, block.rfind("*%ORVCACHE END")), bad},
      {"nothing between", head + "*%ORVCACHE START\n*%ORVCACHE END\n", bad},
      {"another comment between", otherComment, bad},
      {"a short line between", shortPrefix, bad},
      {"too short", "\n*%ORVCACHE START\n*%ORVCACHE EN", bad},
      {"empty", "", bad},
      {"no property list", head + "*%ORVCACHE START\n*%PLIST garbage\n*%ORVCACHE END\n",
       "Unable to create property list"},
      {"no entry",
       head + "*%ORVCACHE START\n*%PLIST <plist version=\"1.0\"><dict/></plist>\n*%ORVCACHE END\n",
       "Unable to get pfTemplate data"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, Read(c.text)) << c.label;
}

TEST(CacheBlock, PlistFormIsTheBareStorage) {
  std::ostringstream out;
  SerializeJobSettingsToPLIST(out, SmallSettings());
  EXPECT_EQ(0u, out.str().find("<?xml"));
  EXPECT_EQ(std::string::npos, out.str().find("*%"));
}

}  // namespace

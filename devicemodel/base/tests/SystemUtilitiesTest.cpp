// Colour names, the locale tag and the system version.
#include <gtest/gtest.h>

#include "devicemodel/base/DMSystemUtilities.h"
#include "platform/cf/CFHolder.h"
#include "tests/support/DMTestSupport.h"

namespace dmbase_test {
namespace {

// Blanks and hyphens are dropped and letters go to lower case, also beyond ASCII: the bytes C3 84
// come out as C3 A4. "Ink" and "cartridge" fall away as later words, both of them in "Cyan Ink
// Cartridge".
TEST(SystemUtilitiesTest, CanonicalColorNames) {
  const std::pair<const char*, const char*> rows[] = {
      {"Light Cyan Ink", "lightcyan"},
      {"light-cyan cartridge", "lightcyan"},
      {"INK black", "inkblack"},  // "ink" without a blank before it stays
      {"Photo Black INK", "photoblack"},
      {"Cyan Ink Cartridge", "cyan"},
      {"Gelb \xC3\x84 Ink", "gelb\xC3\xA4"},
      {"12-34", ""},  // no letter: empty, not nothing
  };
  for (const auto& [name, canonical] : rows)
    EXPECT_EQ(DMCanonicalColorName(std::string(name)), canonical) << name;
  // No name gives no result, unlike "12-34", which gives an empty string.
  EXPECT_EQ(DMCanonicalColorName(std::nullopt), std::nullopt);
}

class LocaleTest : public DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    // Cleared so that the locale of the machine running the tests cannot decide a result.
    fEnvironment.Unset("LC_ALL").Unset("LC_MESSAGES").Unset("LANG");
  }
  void SetLanguages(const PlistValue::Array& languages) {
    const orv::cf::CFHolder<CFPropertyListRef> value(PlistValue(languages).CreateCFPropertyList());
    CFPreferencesSetAppValue(CFSTR("AppleLanguages"), value.get(),
                             kCFPreferencesCurrentApplication);
  }
};

TEST_F(LocaleTest, FromThePreferenceElseTheLocale) {
  EXPECT_EQ(DMSystemLocaleString(), std::nullopt);  // no language at all
  fEnvironment.Set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(DMSystemLocaleString(), "fr-FR");
  // The first language wins over both the second and LANG, and its underscore becomes a hyphen.
  SetLanguages({"en_US", "fr"});
  EXPECT_EQ(DMSystemLocaleString(), "en-US");
  // LANG is still fr_FR here: a preference that is set but not accepted gives nothing, with no
  // return to the environment.
  SetLanguages({"zz_QQ"});
  EXPECT_EQ(DMSystemLocaleString(), std::nullopt);
  SetLanguages({"de"});
  EXPECT_EQ(DMSystemLocaleString(), "de");
  SetLanguages({"pt-BR"});
  EXPECT_EQ(DMSystemLocaleString(), "pt-BR");
}

TEST(SystemUtilitiesTest, SystemVersion) { EXPECT_EQ(DMGetLocalSysVersion(), 0x1040u); }

}  // namespace
}  // namespace dmbase_test

// The entry fields' formatters, as the nib makes and wakes them: each
// keystroke at the end of the field's text is taken or refused with its
// error text, by class and by the locale's decimal separator; the display
// format follows the engine's output units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NumberFormatters.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

// LANG for the test's life, LC_ALL and LC_NUMERIC unset.
class Locale {
 public:
  // LC_ALL and LC_NUMERIC take precedence over LANG, so either one left set would hide the
  // language under test. Each value is copied into a string before it is unset, because the
  // pointer from getenv need not outlive the change.
  explicit Locale(const char* lang) {
    for (const char* name : {"LANG", "LC_ALL", "LC_NUMERIC"}) {
      const char* value = std::getenv(name);
      fSaved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name);
    }
    ::setenv("LANG", lang, 1);
  }
  // A variable that was absent is removed again, not set to an empty string, which is a different
  // state.
  ~Locale() {
    for (const auto& [name, value] : fSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

// The classes are registered before the lookup by name. No nib is loaded here, so the waking call
// is made by hand. An object of another class gives null, which the caller has to check.
std::shared_ptr<MyNumberFormatter> Made(const std::string& name) {
  RegisterScanwiseClasses();
  auto f = std::dynamic_pointer_cast<MyNumberFormatter>(NSClassFromString(name)->New());
  if (f) f->AwakeFromNib();
  return f;
}

TEST(NumberFormattersTest, EachKeystrokeIsTakenOrRefused) {
  struct Row {
    const char* formatter;
    const char* lang;
    const char* before;  // the field's text
    const char* typed;   // at its end; empty: its last character deleted
    const char* error;   // null: taken
  };
  // The sign and the separator count towards the length: "-123" and "1.5" are already full for
  // their formatters. The second separator after "12.5" would be only the fifth of six characters,
  // so that refusal is not about length.
  const Row rows[] = {
      {"My3DigitIntFormatter", "C", "12", "3", nullptr},
      {"My3DigitIntFormatter", "C", "123", "4", "Input is too long"},
      {"My3DigitIntFormatter", "C", "1", "a", "Input is not an integer"},
      {"My3DigitIntFormatter", "C", "", "-", "Input is not an integer"},
      {"My3DigitIntFormatter", "C", "12", ".", "Input is not an integer"},
      {"My3DigitIntFormatter", "C", "123", "", nullptr},
      {"My4DigitIntFormatter", "C", "123", "4", nullptr},
      {"My4DigitIntFormatter", "C", "1234", "5", "Input is too long"},
      {"My6DigitIntFormatter", "C", "12345", "6", nullptr},
      {"My6DigitIntFormatter", "C", "123456", "7", "Input is too long"},
      {"My4NegDigitIntFormatter", "C", "", "-", nullptr},
      {"My4NegDigitIntFormatter", "C", "-", "5", nullptr},
      {"My4NegDigitIntFormatter", "C", "5", "-", "Input is not an integer"},
      {"My4NegDigitIntFormatter", "C", "-123", "4", "Input is too long"},
      {"My3FloatFormatter", "C", "1", ".", nullptr},
      {"My3FloatFormatter", "C", "1.", "5", nullptr},
      {"My3FloatFormatter", "C", "1.5", "6", "Input is too long"},
      {"My6FloatFormatter", "C", "12", ".", nullptr},
      {"My6FloatFormatter", "C", "12.", "5", nullptr},
      {"My6FloatFormatter", "C", "12.5", ".", "Input is not an integer"},
      {"My6FloatFormatter", "C", "12", ",", "Input is not an integer"},
      {"My6FloatFormatter", "C", "12.5", "", nullptr},
      {"My6FloatFormatter", "de_DE.UTF-8", "12", ",", nullptr},
      {"My6FloatFormatter", "de_DE.UTF-8", "12,", "5", nullptr},
      {"My6FloatFormatter", "de_DE.UTF-8", "12", ".", "Input is not an integer"},
      {"My6FloatFormatter", "de_DE.UTF-8", "12,5", ",", "Input is not an integer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.formatter) + " " + row.lang + " \"" + row.before + "\" + \"" +
                 row.typed + "\"");
    // Set before the formatter is made and kept until after it is gone, so waking and checking
    // both see this language.
    Locale locale(row.lang);
    auto formatter = Made(row.formatter);
    ASSERT_TRUE(formatter);
    const std::string before = row.before;
    const std::string typed = row.typed;
    std::string partial = before + typed;
    // The selection before the edit: for typing, an empty one at the end of the text. For a
    // deletion it covers the removed character: "123" becomes "12" and the range is {2, 1}. Rows
    // that delete need a text that is not empty.
    NSRange was{before.size(), 0};
    if (typed.empty()) {
      partial.pop_back();
      was = {partial.size(), 1};
    }
    // Starts with a text no row expects, so a taken keystroke passes only if the formatter clears
    // the error.
    std::string error = "stale";
    const bool taken =
        formatter->IsPartialStringValid(partial, NSRange{partial.size(), 0}, before, was, &error);
    EXPECT_EQ(taken, row.error == nullptr);
    EXPECT_EQ(error, row.error ? row.error : "");
  }
}

TEST(NumberFormattersTest, FormatsByClassAndByOutputUnits) {
  EXPECT_EQ(Made("My3DigitIntFormatter")->Format(), "0");
  EXPECT_EQ(Made("My4DigitIntFormatter")->Format(), "0");
  EXPECT_EQ(Made("My6DigitIntFormatter")->Format(), "");

  // From here on the recording engine stands in, and the formatter starts at two decimals before
  // any notification is posted.
  orv_test::RecordingKivra::Install install;
  auto formatter = Made("My6FloatFormatter");
  EXPECT_EQ(formatter->Format(), "0.00");
  // Each of the first five rows expects a format other than the one before it, starting from
  // "0.00", so a notification that was ignored would show. Units without a format give an empty
  // one.
  const std::pair<int, const char*> units[] = {{3, "0.0"},  {1, "0.00"}, {4, "0"},
                                               {2, "0.00"}, {0, ""},     {5, ""}};
  for (const auto& [unit, format] : units) {
    SCOPED_TRACE(unit);
    // The unit is written before the engine is fetched and again into the current engine, so both
    // places agree. The notification comes last, when the value is already there to be read.
    orv_test::RecordingKivra::NextValues()["OutputUnits"] = unit;
    KVInterface::GetKivra();
    orv_test::RecordingKivra::Current()->values["OutputUnits"] = unit;
    NSNotificationCenter::DefaultCenter().PostNotificationName("DimensionsChangedNotification",
                                                               nullptr);
    EXPECT_EQ(formatter->Format(), format);
  }
  // The engine and the default notification center are shared by the whole process, so both are
  // given up here to keep this test's state from later ones.
  KVInterface::ReleaseKivra();
  NSNotificationCenter::ResetForTesting();
}

}  // namespace

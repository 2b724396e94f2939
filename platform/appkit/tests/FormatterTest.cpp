// Text fields and their formatters on both backends: each keystroke (typed
// through the object, or on Qt through QTest into the widget) offered to
// the formatter with the original text, the inserted range and the
// insertion point; refused ones leave the text as it was; each taken one
// posts NSTextDidChangeNotification. Number formats and the locale's
// decimal separator.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace orv::appkit::test {
namespace {

// Takes at most `max` bytes, of which the inserted ones are digits; notes
// each edit it was offered as "original|inserted range|point".
class Digits final : public NSFormatter {
 public:
  explicit Digits(std::size_t max) : fMax(max) {}
  bool IsPartialStringValid(const std::string& partial, NSRange proposed,
                            const std::string& original, NSRange originalSelection,
                            std::string* error) override {
    offered.push_back(original + "|" + std::to_string(originalSelection.location) + "+" +
                      std::to_string(originalSelection.length) + "|" +
                      std::to_string(proposed.location));
    if (partial.size() > fMax) return false;
    for (std::size_t i = originalSelection.location; i < proposed.location; ++i) {
      if (partial[i] < '0' || partial[i] > '9') {
        if (error) *error = "not a digit";
        return false;
      }
    }
    return true;
  }
  std::vector<std::string> offered;

 private:
  std::size_t fMax;
};

// Counts the text-change notices of one field.
class Listener final : public NSObject {
 public:
  void Changed(const NSNotification& n) { texts.push_back(Field(n)); }
  static std::string Field(const NSNotification& n) {
    return static_cast<NSTextField&>(*n.object).StringValue();
  }
  std::vector<std::string> texts;
};

class FormatterTest : public ::testing::TestWithParam<Kind> {};

TEST_P(FormatterTest, EachKeystrokeIsOfferedToTheFormatterAndTakenOnesAreNoticed) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 200, 60));
  auto field = std::make_shared<NSTextField>(NSMakeRect(10, 10, 120, 22));
  field->SetEditable(true);
  window->ContentView()->AddSubview(field);
  window->MakeKeyAndOrderFront();
  auto digits = std::make_shared<Digits>(3);
  field->SetFormatter(digits);
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Changed,
                                                    NSTextDidChangeNotification, field);
  const auto type = [&](const std::string& text) {
    if (GetParam() == Kind::kQt) {
      auto* edit = dynamic_cast<QLineEdit*>(WidgetOf(*field));
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, QString::fromStdString(text));
    } else {
      field->TypeText(text);
    }
  };
  type("1a2");
  EXPECT_EQ(field->StringValue(), "12");
  type("34");
  EXPECT_EQ(field->StringValue(), "123");
  EXPECT_EQ(listener->texts, (std::vector<std::string>{"1", "12", "123"}));
  // Each offer: the text before, the range it replaces, the point after.
  EXPECT_EQ(digits->offered,
            (std::vector<std::string>{"|0+0|1", "1|1+0|2", "1|1+0|2", "12|2+0|3", "123|3+0|4"}));
  // A deletion is an edit too.
  if (GetParam() == Kind::kQt) {
    QTest::keyClick(dynamic_cast<QLineEdit*>(WidgetOf(*field)), Qt::Key_Backspace);
  } else {
    EXPECT_TRUE(field->ReplaceCharacters(NSRange{2, 1}, ""));
  }
  EXPECT_EQ(field->StringValue(), "12");
  EXPECT_EQ(digits->offered.back(), "123|2+1|2");
  EXPECT_EQ(listener->texts.back(), "12");
  // Without a formatter every keystroke is taken.
  field->SetFormatter(nullptr);
  type("x");
  EXPECT_EQ(field->StringValue(), "12x");
  NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
}

TEST(FormatterEditTest, AnEditOutsideTheTextIsRefused) {
  NSTextField field;
  field.SetStringValue("12");
  EXPECT_FALSE(field.ReplaceCharacters(NSRange{3, 0}, "4"));
  EXPECT_FALSE(field.ReplaceCharacters(NSRange{1, 2}, "4"));
  EXPECT_TRUE(field.ReplaceCharacters(NSRange{0, 2}, "7"));
  EXPECT_EQ(field.StringValue(), "7");
}

TEST(FormatterNumberTest, FormatsRoundToTheirDecimalsWithTheLocalesSeparator) {
  const struct {
    const char* format;
    double value;
    const char* lang;
    const char* shown;
  } rows[] = {
      {"0", 299.6, "en_US.UTF-8", "300"},   {"0", 2.4, "de_DE.UTF-8", "2"},
      {"0.0", 2.25, "en_US.UTF-8", "2.2"},  {"0.0", 12.36, "de_DE.UTF-8", "12,4"},
      {"0.00", 0.5, "en_US.UTF-8", "0.50"}, {"0.00", 8.5, "de_DE.UTF-8", "8,50"},
      {"0.00", 1.005, "C", "1.00"},         {"0.00", 3, "fr_FR.UTF-8", "3,00"},
      {"", 2.5, "de_DE.UTF-8", "2.5"},      {"0.00", 1234.5, "en_US.UTF-8", "1234.50"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + row.lang);
    orv_test::EnvironmentScope env;
    env.Unset("LC_ALL").Unset("LC_NUMERIC").Set("LANG", row.lang);
    NSNumberFormatter f;
    f.SetFormat(row.format);
    EXPECT_EQ(f.StringForDouble(row.value), row.shown);
  }
  orv_test::EnvironmentScope env;
  env.Set("LC_ALL", "de_DE.UTF-8").Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(NSNumberFormatter::DecimalSeparator(), ',');
  env.Unset("LC_ALL").Unset("LC_NUMERIC").Unset("LANG");
  EXPECT_EQ(NSNumberFormatter::DecimalSeparator(), '.');
}

INSTANTIATE_TEST_SUITE_P(Backends, FormatterTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test

// Titles wrap at the width, less 20, of the first button measured, for
// every later button too (the recording backend lays out seven points a
// character; on Qt the buttons' font, DejaVu Sans here). Each case runs in
// a process of its own, so each has its own first button.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/ui/TextWrapping.h"
#include "tests/support/DejaVuFonts.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(TextWrappingTest, TheFirstButtonSetsTheWidthForEvery) {
  orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
  // 90 wide: 70 for the text, ten characters a line.
  auto first = std::make_shared<NSButton>(NSMakeRect(0, 0, 90, 40));
  auto wider = std::make_shared<NSButton>(NSMakeRect(0, 0, 300, 40));
  struct Row {
    std::shared_ptr<NSButton> cell;
    const char* text;
    const char* wrapped;
  };
  const Row rows[] = {
      {first, "Scan at 300 dpi instead", "Scan at \n300 dpi \ninstead"},
      {wider, "Scan at 300 dpi instead", "Scan at \n300 dpi \ninstead"},
      {wider, "Cancel", "Cancel"},
      {first, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(StringWrappedForCell(row.text, row.cell), row.wrapped);
  }
  EXPECT_EQ(SharedTextViewForCell(wider).width, 70);
  EXPECT_EQ(SharedTextViewForCell(wider).fontOf, first);
}

std::vector<std::string> Lines(const std::string& wrapped) {
  std::vector<std::string> lines;
  std::istringstream in(wrapped);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(TextWrappingTest, OnQtLinesFitTheFirstButtonInDejaVuSans) {
  orv_test::TempFolder folder("scanui-wrapping");
  orv_test::EnvironmentScope env;
  folder.Write("fonts.conf", orv_test::kDejaVuSansFontsConf);
  env.Set("HOME", folder.Path())
      .Set("XDG_CONFIG_HOME", folder.PathOf("config"))
      .Set("FONTCONFIG_FILE", folder.PathOf("fonts.conf"))
      .Set("QT_QPA_PLATFORM", "offscreen");
  orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 500, 200));
  auto first = std::make_shared<NSButton>(NSMakeRect(10, 10, 140, 60));
  auto wider = std::make_shared<NSButton>(NSMakeRect(10, 80, 400, 60));
  window->ContentView()->AddSubview(first);
  window->ContentView()->AddSubview(wider);
  window->MakeKeyAndOrderFront();
  const std::string text = "Change the resolution to 300 dpi and scan the photo at its larger size";
  const double width = 120;  // the first button's, less 20
  for (const auto& cell : {first, wider, first}) {
    SCOPED_TRACE(cell->Frame().size.width);
    const std::vector<std::string> lines = Lines(StringWrappedForCell(text, cell));
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      EXPECT_LE(orv::appkit::StringWidth(Trimmed(lines[i]), *first), width) << lines[i];
      if (i + 1 < lines.size()) {
        // The next line's first word would not have fitted.
        const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(orv::appkit::StringWidth(lines[i] + next, *first), width) << lines[i];
      }
    }
    EXPECT_EQ(joined, text);
  }
  EXPECT_EQ(SharedTextViewForCell(wider).width, width);
  EXPECT_EQ(SharedTextViewForCell(wider).fontOf, first);
}

}  // namespace

// A cut at a character's first byte keeps the whole character before it;
// a cut inside one drops that character.
TEST(Utf8PrefixTest, NeverCutsACharacter) {
  const std::string e = "\xC3\xA9";          // two bytes
  const std::string k = "\xE5\x86\x99";      // three bytes
  const std::string g = "\xF0\x9F\x98\x80";  // four bytes
  struct Row {
    std::string text;
    std::size_t bytes;
    std::string prefix;
  } rows[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ab" + e + "x", 4, "ab" + e},
      {"ab" + e + "x", 3, "ab"},
      {k + k, 3, k},
      {k + k, 5, k},
      {k + k, 6, k + k},
      {"a" + g + "b", 5, "a" + g},
      {"a" + g, 4, "a"},
      {g, 0, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.text.size()) + " bytes cut at " + std::to_string(r.bytes));
    EXPECT_EQ(Utf8Prefix(r.text, r.bytes), r.prefix);
  }
}

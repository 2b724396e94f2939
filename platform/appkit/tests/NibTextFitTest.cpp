// The titles of nibs fit their controls in DejaVu Sans: every nib the build
// installs, found when the test runs, and nibs of the test's own with
// titles (a pop-up's items) at the edge of their room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibTextFit.h"
#include "tests/support/DejaVuFonts.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv::appkit::test {
namespace {

namespace fs = std::filesystem;

// Qt on the offscreen platform with the system's fonts, the sans-serif
// ones DejaVu Sans first (no user's font settings).
class DejaVuQt {
 public:
  // The order matters: fontconfig and Qt read these variables when they start, so the file and the
  // environment must be in place before the backend is made. HOME and XDG_CONFIG_HOME point into
  // the temporary folder, where no user's settings are found. ORV_APPKIT_OFFSCREEN_CONFIG must be
  // a string literal, as it is joined to the one before it.
  DejaVuQt() {
    fFolder.Write("fonts.conf", orv_test::kDejaVuSansFontsConf);
    fEnv.Set("HOME", fFolder.Path())
        .Set("XDG_CONFIG_HOME", fFolder.PathOf("config"))
        .Set("FONTCONFIG_FILE", fFolder.PathOf("fonts.conf"))
        .Set("QT_QPA_PLATFORM", "offscreen:configfile=" ORV_APPKIT_OFFSCREEN_CONFIG);
    UseBackend(MakeQtBackend());
  }
  // The backend goes in the destructor's body, before the members: first the environment, then the
  // folder with the font settings. It also leaves no backend in use, which the test of errors at
  // the end counts on.
  ~DejaVuQt() { UseBackend(nullptr); }
  orv_test::TempFolder& Folder() { return fFolder; }

 private:
  // Declared before fEnv, whose values are paths in it, so it is made first and destroyed last.
  orv_test::TempFolder fFolder{"orv-appkit-textfit"};
  orv_test::EnvironmentScope fEnv;
};

TEST(NibTextFit, EveryInstalledNibsTitlesFitTheirControls) {
  DejaVuQt qt;
  // A copy of the application's font keeps its size and changes only the family.
  QFont dejavu = QApplication::font();
  dejavu.setFamily("DejaVu Sans");
  // QFontInfo tells the family really matched, where QFont would only repeat the one asked for.
  // With another font the widths would mean nothing, so the test stops here.
  ASSERT_EQ(QFontInfo(dejavu).family(), "DejaVu Sans") << "fonts-dejavu-core is not installed";
  std::vector<std::string> nibs;
  for (const auto& entry : fs::recursive_directory_iterator(ORV_BUILD_ROOT)) {
    const std::string name = entry.path().filename().string();
    // The suffix has 10 characters. "Main.nib.plist" has 14 and is compared from 4; for a name
    // shorter than 10 the unsigned subtraction would wrap, so the length is tested first.
    if (entry.is_regular_file() && name.size() > 10 &&
        name.compare(name.size() - 10, 10, ".nib.plist") == 0) {
      nibs.push_back(entry.path().string());
    }
  }
  // Without this check a tree that was not built would give an empty list and the test would pass
  // having measured nothing.
  bool scanwise = false;
  for (const std::string& nib : nibs) {
    scanwise = scanwise || nib.find("/Scanwise.app/") != std::string::npos;
  }
  ASSERT_TRUE(scanwise) << "no nib of Scanwise.app below " ORV_BUILD_ROOT " (built?)";
  // Titles whose nibs are still to be mended, each "NIB: CONTROL": a mended
  // one fails here too, so that its entry goes.
  std::set<std::string> known = {};
  for (const std::string& nib : nibs) {
    SCOPED_TRACE(nib);
    const TextFitResult result = CheckNibTextFits(nib);
    EXPECT_EQ(result.error, "");
    for (const TextMisfit& m : result.misfits) {
      // erase returns 0 for a misfit that is not listed, which fails, and 1 for a listed one,
      // which is let through and struck off. A second misfit of the same control then counts as
      // unlisted. With the list empty, each misfit fails.
      if (known.erase(m.nib + ": " + m.control) == 0) ADD_FAILURE() << m.Describe();
    }
  }
  // What is left was listed but not met as a misfit in any nib.
  for (const std::string& mended : known)
    ADD_FAILURE() << mended << " fits now: drop it from the list";
}

// One control as a dictionary. more is pasted in as it is, so it must hold whole key and value
// pairs, and no text is escaped, so titles must do without & and <. An empty name leaves the key
// out, for the row on unnamed controls. Controls of one row share the origin 10, 10 and overlap.
std::string Control(const std::string& cls, const std::string& name, int width, int height,
                    const std::string& more) {
  std::string d = "<dict><key>class</key><string>" + cls + "</string>";
  if (!name.empty()) d += "<key>name</key><string>" + name + "</string>";
  d += "<key>frame</key><array><integer>10</integer><integer>10</integer><integer>" +
       std::to_string(width) + "</integer><integer>" + std::to_string(height) +
       "</integer></array>" + more + "</dict>";
  return d;
}

std::string Title(const std::string& t) { return "<key>title</key><string>" + t + "</string>"; }

// Items are bare strings here, not dictionaries as a menu's are in the nib of NibTest.
std::string Items(const std::vector<std::string>& titles) {
  std::string items = "<key>items</key><array>";
  for (const std::string& t : titles) items += "<string>" + t + "</string>";
  return items + "</array>";
}

// subviews is any number of Control() results one after the other; they become the elements of the
// panel's array.
std::string Nib(const std::string& subviews) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>objects</key><array><dict><key>class</key><string>NSPanel</string>"
         "<key>name</key><string>Panel</string><key>frame</key><array><integer>0</integer>"
         "<integer>0</integer><integer>600</integer><integer>400</integer></array>"
         "<key>subviews</key><array>" +
         subviews + "</array></dict></array></dict></plist>\n";
}

TEST(NibTextFit, ATitleBeyondItsControlsRoomIsNamedWithItsNib) {
  DejaVuQt qt;
  QFont dejavu = QApplication::font();
  dejavu.setFamily("DejaVu Sans");
  const std::string text = "Scan the selection at 300 dpi";
  const QFontMetricsF metrics(dejavu);
  // Just wide enough for the bare text, a line high: a label's room, not a
  // check box's (its indicator) nor a push button's (its bevel).
  const int bare = int(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
  const int line = int(std::ceil(metrics.height()));
  // The check box rows use type 3 and the radio rows type 4; a button without the key is the push
  // button of the rows below.
  const std::string check = "<key>buttonType</key><integer>3</integer>";
  const std::string radio = "<key>buttonType</key><integer>4</integer>";
  const std::string label = "<key>string</key><string>" + text + "</string>";
  // The same text in an editable field is no misfit even at a width of 20.
  const std::string edit = label + "<key>editable</key><true/>";
  // misfits holds the controls that must be named, so a twin 40 wider that is missing from it must
  // fit. Among the wrapped labels, two thirds of the width fits at a height of 2 * line + 2, fails
  // at 2 * line - 2, where there is no second line, and a quarter of the width needs more than two
  // lines. A control without a name is called by its class and title.
  struct Row {
    const char* what;
    std::string controls;
    std::vector<std::string> misfits;  // the controls named, in order
  } rows[] = {
      {"a label as wide as its text", Control("NSTextField", "mLabel", bare, line, label), {}},
      {"a label a pixel narrower",
       Control("NSTextField", "mLabel", bare - 1, line, label),
       {"mLabel"}},
      {"a label lower than a line",
       Control("NSTextField", "mLabel", bare, line - 2, label),
       {"mLabel"}},
      {"a label's title when it has no string",
       Control("NSTextField", "mLabel", bare - 1, line, Title(text)),
       {"mLabel"}},
      {"an editable field holds what is typed",
       Control("NSTextField", "mEdit", 20, line, edit),
       {}},
      {"a check box leaves room for its indicator",
       Control("NSButton", "mCheck", bare, line + 4, Title(text) + check) +
           Control("NSButton", "mWideCheck", bare + 40, line + 4, Title(text) + check),
       {"mCheck"}},
      {"a radio button likewise",
       Control("NSButton", "mRadio", bare, line + 4, Title(text) + radio) +
           Control("NSButton", "mWideRadio", bare + 40, line + 4, Title(text) + radio),
       {"mRadio"}},
      {"a push button leaves room for its bevel",
       Control("NSButton", "mPush", bare, 28, Title(text)) +
           Control("NSButton", "mWidePush", bare + 40, 28, Title(text)),
       {"mPush"}},
      {"a button without a title", Control("NSButton", "mImage", 8, 8, ""), {}},
      {"a pop-up leaves room for its arrow, each item measured",
       Control("NSPopUpButton", "mPopUp", bare, 26, Items({"Low", text})) +
           Control("NSPopUpButton", "mWidePopUp", bare + 40, 26, Items({text, "Low"})) +
           Control("NSPopUpButton", "mEmptyPopUp", 8, 26, ""),
       {"mPopUp"}},
      {"a box's title",
       Control("NSBox", "mBox", bare - 1, 80, Title(text)) +
           Control("NSBox", "mWideBox", bare, 80, Title(text)),
       {"mBox"}},
      {"a label two lines high wraps at its width",
       Control("NSTextField", "mTwoLines", bare * 2 / 3, 2 * line + 2, label) +
           Control("NSTextField", "mOneLine", bare * 2 / 3, 2 * line - 2, label) +
           Control("NSTextField", "mThreeWords", bare / 4, 2 * line + 2, label),
       {"mOneLine", "mThreeWords"}},
      {"a word wider than a wrapped label",
       Control("NSTextField", "mWord", 30, 3 * line,
               "<key>string</key><string>Sharpening</string>"),
       {"mWord"}},
      {"a control inside a box, unnamed",
       Control("NSBox", "mOuter", 500, 200,
               "<key>subviews</key><array>" + Control("NSButton", "", bare - 10, 28, Title(text)) +
                   "</array>"),
       {"NSButton \"" + text + "\""}},
      {"a scroll view's document and a tab's view",
       Control("NSScrollView", "mScroll", 500, 200,
               "<key>document</key>" + Control("NSTextField", "mInDocument", 5, line, label)) +
           Control("NSTabView", "mTabs", 500, 200,
                   "<key>tabs</key><array><dict><key>label</key><string>One</string>"
                   "<key>view</key>" +
                       Control("NSView", "mTab", 500, 180,
                               "<key>subviews</key><array>" +
                                   Control("NSTextField", "mInTab", 5, line, label) + "</array>") +
                       "</dict></array>"),
       {"mInDocument", "mInTab"}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A file name for each row, Planted1, Planted2 and so on, so that a misfit's nib can be
    // checked against the row it came from.
    const std::string file = "Planted" + std::to_string(++n) + ".nib.plist";
    qt.Folder().Write(file, Nib(row.controls));
    const TextFitResult result = CheckNibTextFits(qt.Folder().PathOf(file));
    ASSERT_EQ(result.error, "");
    std::vector<std::string> named;
    for (const TextMisfit& m : result.misfits) {
      named.push_back(m.control);
      EXPECT_EQ(m.nib, file);
      // Only the start of the message is fixed, for the second row: Planted2.nib.plist: mLabel:
      // "Scan the selection at 300 dpi". The wording around it is free.
      EXPECT_NE(m.Describe().find(file + ": " + m.control + ": \"" + m.text + "\""),
                std::string::npos)
          << m.Describe();
    }
    // Order and number count too: the narrow pop-up is named once, for its long item, and not for
    // "Low".
    EXPECT_EQ(named, row.misfits);
  }
}

TEST(NibTextFit, OnQtAStaticTextTwoLinesHighWrapsAsMeasured) {
  DejaVuQt qt;
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 400, 200));
  // Heights are taken in the application's own font. If a line were 16.3 high, the rows would be
  // 17, 32 and 33, and only 33 has room for two lines.
  const double line = QFontMetricsF(QApplication::font()).height();
  struct Row {
    const char* text;
    double height;
    bool wraps;
  } rows[] = {{"one line high", std::ceil(line), false},
              {"just short of two", std::ceil(2 * line) - 1, false},
              {"two lines high", std::ceil(2 * line), true}};
  for (const Row& row : rows) {
    auto field = std::make_shared<NSTextField>(NSMakeRect(10, 10, 200, row.height));
    // The text also serves as the key by which the label is found again, so each row needs a text
    // of its own.
    field->SetStringValue(row.text);
    window->ContentView()->AddSubview(field);
  }
  window->MakeKeyAndOrderFront();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    QLabel* shown = nullptr;
    // The widgets of the whole application are searched, and the one label with the row's text is
    // taken.
    for (QWidget* w : QApplication::allWidgets()) {
      auto* l = qobject_cast<QLabel*>(w);
      if (l && l->text() == row.text) shown = l;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->wordWrap(), row.wraps);
  }
}

TEST(NibTextFit, FilesThatAreNoNibAndAMissingApplicationAreErrors) {
  // A folder of its own, because the first check has to run before DejaVuQt and its folder exist.
  orv_test::TempFolder folder("orv-appkit-textfit-errors");
  folder.Write("Bad.nib.plist", "not a property list");
  // No Qt backend is in use yet, so the error is about that, not about the file, though the file
  // is bad as well.
  EXPECT_NE(CheckNibTextFits(folder.PathOf("Bad.nib.plist")).error.find("Qt backend"),
            std::string::npos);
  // From here on there is a backend to measure with, and the same file now fails for what it
  // holds.
  DejaVuQt qt;
  EXPECT_EQ(CheckNibTextFits(folder.PathOf("Bad.nib.plist")).error,
            folder.PathOf("Bad.nib.plist") + ": not a nib's property list");
  // This file was never written: one that cannot be read gets another message than one that cannot
  // be parsed.
  EXPECT_EQ(CheckNibTextFits(folder.PathOf("None.nib.plist")).error,
            folder.PathOf("None.nib.plist") + ": cannot be read");
}

}  // namespace
}  // namespace orv::appkit::test

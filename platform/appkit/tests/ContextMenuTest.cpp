// Context menus on both backends: items validated before the menu shows,
// the item answered ahead chosen (its action sent) once the menu is up, a
// disabled or unknown item or no answer dismissing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// Answers "scan:" and "preview:"; validates every item but tag 3.
class Target final : public Responder {
 public:
  std::vector<std::string> performed;
  Target() {
    for (const char* action : {"scan:", "preview:", "other:"}) {
      DeclareAction(action, [this, action](NSObject*) { performed.push_back(action); });
    }
  }
  bool ValidatesMenuItems() const override { return true; }
  bool ValidateMenuItem(NSMenuItem& item) override { return item.Tag() != 3; }
};

std::shared_ptr<NSMenu> Menu(const std::shared_ptr<Target>& target) {
  auto menu = std::make_shared<NSMenu>("New Scan");
  const struct {
    const char* title;
    const char* action;
    int tag;
  } items[] = {{"Scan", "scan:", 1}, {"Preview", "preview:", 2}, {"Never", "other:", 3}};
  for (const auto& i : items) {
    auto item = std::make_shared<NSMenuItem>(i.title, i.action);
    item->SetTag(i.tag);
    item->SetTarget(target);
    menu->AddItem(item);
    if (i.tag == 2) menu->AddItem(NSMenuItem::SeparatorItem());
  }
  return menu;
}

class ContextMenuTest : public ::testing::TestWithParam<Kind> {};

TEST_P(ContextMenuTest, TheAnswerGivenAheadChoosesOnceTheMenuIsUp) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  auto button = std::make_shared<NSView>(NSMakeRect(20, 150, 40, 30));
  button->SetName("menu button");
  window->ContentView()->AddSubview(button);
  window->MakeKeyAndOrderFront();
  auto target = std::make_shared<Target>();
  auto menu = Menu(target);
  const struct {
    std::optional<std::string> answer;
    std::vector<std::string> performed;
    const char* outcome;  // the recording backend's last line
  } rows[] = {
      {std::string("Never"), {}, "menu dismissed"},  // validated off before it showed
      {std::string("Missing"), {}, "menu dismissed"},
      {std::nullopt, {}, "menu dismissed"},
      {std::string("Preview"), {"preview:"}, "chose Preview"},
      {std::string("Scan"), {"scan:"}, "chose Scan"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer.value_or("(dismissed)"));
    target->performed.clear();
    menu->ItemWithTag(3)->SetEnabled(true);
    if (RecordingBackend* r = backend.Recording()) r->ClearJournal();
    AnswerNextContextMenu(row.answer);
    NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, NSPoint{20, 146}), *button);
    EXPECT_EQ(target->performed, row.performed);
    EXPECT_FALSE(menu->ItemWithTag(3)->IsEnabled());
    if (RecordingBackend* r = backend.Recording()) {
      EXPECT_EQ(r->Journal(),
                (std::vector<std::string>{"context menu New Scan at 20 146", row.outcome}));
    }
  }
  EXPECT_FALSE(AnswerContextMenu(std::string("Scan")));  // none is up
  if (RecordingBackend* r = backend.Recording()) {
    // Answered once: the next menu waits for the user (here: none comes).
    target->performed.clear();
    NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, NSPoint{20, 146}), *button);
    EXPECT_EQ(r->Journal().back(), "menu dismissed");
    EXPECT_TRUE(target->performed.empty());
  }
  window->OrderOut();
}

// An item's image drawn at the size it was given: a 32 × 32 red picture
// sized 16 × 16 shows as a 16 × 16 red square before the item's title.
TEST(ContextMenuImageTest, TheItemsImageShowsAtItsSizeOnQt) {
  BackendScope backend(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  auto button = std::make_shared<NSView>(NSMakeRect(20, 150, 40, 30));
  window->ContentView()->AddSubview(button);
  window->MakeKeyAndOrderFront();
  auto target = std::make_shared<Target>();
  auto menu = Menu(target);
  Pixels red{32, 32, {}};
  for (int i = 0; i < 32 * 32; ++i) red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
  auto image = NSImage::ImageWithPixels(red);
  image->SetSize({16, 16});
  menu->ItemWithTag(1)->SetImage(image);
  EXPECT_EQ(menu->ItemWithTag(1)->Image()->Size().width, 16);
  QImage shown;
  // Grabbed from the popup's own loop once it is up, then dismissed.
  QTimer::singleShot(0, [&shown] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = popup->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
      popup->close();
    }
  });
  NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, NSPoint{20, 146}), *button);
  ASSERT_FALSE(shown.isNull());
  int reds = 0, left = shown.width(), right = -1, top = shown.height(), bottom = -1;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb c = shown.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) < 15 && qBlue(c) < 15) {
        ++reds;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_EQ(reds, 16 * 16);
  EXPECT_EQ(right - left + 1, 16);
  EXPECT_EQ(bottom - top + 1, 16);
  window->OrderOut();
}

INSTANTIATE_TEST_SUITE_P(Backends, ContextMenuTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test

// Control state round trips on both backends: the object's state as set,
// the widget showing it (Qt), and what the user does to the widget coming
// back as the object's state and its action, sent with the control.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <cmath>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// Records the actions it is sent.
class Target final : public Responder {
 public:
  Target() {
    DeclareAction("act:", [this](NSObject* sender) { senders.push_back(sender); });
  }
  std::vector<NSObject*> senders;
};

struct ControlCase {
  const char* name;
  std::function<std::shared_ptr<NSControl>()> make;
  // Sets the state through the object.
  std::function<void(NSControl&)> set;
  // The object's state, and the widget's (Qt), as one text.
  std::function<std::string(NSControl&)> state;
  std::function<std::string(QWidget&)> shown;
  // The user's edit: on the widget (Qt), through the object (recording).
  std::function<void(QWidget&)> edit;
  std::function<void(NSControl&)> click;
  std::string afterEdit;
};

std::string OnOff(bool b) { return b ? "on" : "off"; }

std::string Hundredths(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Where along its track a slider's handle is, 0 to 1, and the user's drag
// to a place along it.
double TrackAt(QWidget& w) {
  auto& s = static_cast<QSlider&>(w);
  return double(s.value() - s.minimum()) / (s.maximum() - s.minimum());
}
void DragTo(QWidget& w, double at) {
  auto& s = static_cast<QSlider&>(w);
  s.setValue(s.minimum() + int(std::lround(at * (s.maximum() - s.minimum()))));
}

// A slider from `min` to `max` set to `value`, then dragged `at` along its
// track (Qt) or set to what that drag gives (recording): on Qt the handle
// stands where the value lies in the range, whatever the bounds.
ControlCase SliderCase(const char* name, double min, double max, double value, double at,
                       double dragged) {
  return {name,
          [min, max] {
            auto s = std::make_shared<NSSlider>(NSMakeRect(10, 10, 100, 20));
            s->SetRange(min, max);
            return s;
          },
          [value](NSControl& c) { c.SetDoubleValue(value); },
          [](NSControl& c) { return Hundredths(c.DoubleValue()); },
          [min, max](QWidget& w) { return Hundredths(min + TrackAt(w) * (max - min)); },
          [at](QWidget& w) { DragTo(w, at); },
          [dragged](NSControl& c) {
            c.SetDoubleValue(dragged);
            c.SendAction();
          },
          Hundredths(dragged)};
}

const ControlCase kCases[] = {
    {"check box",
     [] {
       auto b = std::make_shared<NSButton>(NSMakeRect(10, 10, 100, 20));
       b->SetButtonType(NSSwitchButton);
       return b;
     },
     [](NSControl& c) {
       c.SetTitle("Sharpen");
       c.SetState(NSOnState);
     },
     [](NSControl& c) { return c.Title() + " " + OnOff(c.State() == NSOnState); },
     [](QWidget& w) {
       auto& b = static_cast<QAbstractButton&>(w);
       return b.text().toStdString() + " " + OnOff(b.isChecked());
     },
     [](QWidget& w) { static_cast<QAbstractButton&>(w).click(); },
     [](NSControl& c) { c.PerformClick(); }, "Sharpen off"},
    {"push button", [] { return std::make_shared<NSButton>(NSMakeRect(10, 10, 100, 20)); },
     [](NSControl& c) { c.SetTitle("Accept"); },
     [](NSControl& c) { return c.Title() + " " + OnOff(c.IsEnabled()); },
     [](QWidget& w) {
       return static_cast<QAbstractButton&>(w).text().toStdString() + " " + OnOff(w.isEnabled());
     },
     [](QWidget& w) { static_cast<QAbstractButton&>(w).click(); },
     [](NSControl& c) { c.PerformClick(); }, "Accept on"},
    SliderCase("slider", 0, 50, 25, 0.8, 40),
    SliderCase("slider from 0 to 1", 0, 1, 0.75, 0.3, 0.3),
    SliderCase("slider from 20 to 120", 20, 120, 95, 0.25, 45),
    {"editable field",
     [] {
       auto t = std::make_shared<NSTextField>(NSMakeRect(10, 10, 100, 20));
       t->SetEditable(true);
       return t;
     },
     [](NSControl& c) { c.SetStringValue("25"); }, [](NSControl& c) { return c.StringValue(); },
     [](QWidget& w) { return static_cast<QLineEdit&>(w).text().toStdString(); },
     [](QWidget& w) {
       auto& e = static_cast<QLineEdit&>(w);
       e.setText("31");
       emit e.editingFinished();
     },
     [](NSControl& c) {
       c.SetStringValue("31");
       c.SendAction();
     },
     "31"},
    {"label", [] { return std::make_shared<NSTextField>(NSMakeRect(10, 10, 100, 20)); },
     [](NSControl& c) { c.SetStringValue("3 photos"); },
     [](NSControl& c) { return c.StringValue(); },
     [](QWidget& w) { return static_cast<QLabel&>(w).text().toStdString(); }, nullptr, nullptr,
     "3 photos"},
    {"pop-up",
     [] {
       auto p = std::make_shared<NSPopUpButton>(NSMakeRect(10, 10, 100, 20));
       for (const char* t : {"Image File", "Text File", "PDF File"}) p->AddItemWithTitle(t);
       return p;
     },
     [](NSControl& c) { static_cast<NSPopUpButton&>(c).SelectItemAtIndex(2); },
     [](NSControl& c) {
       auto& p = static_cast<NSPopUpButton&>(c);
       return std::to_string(p.NumberOfItems()) + " " + p.TitleOfSelectedItem();
     },
     [](QWidget& w) {
       auto& b = static_cast<QComboBox&>(w);
       return std::to_string(b.count()) + " " + b.currentText().toStdString();
     },
     [](QWidget& w) { emit static_cast<QComboBox&>(w).activated(1); },
     [](NSControl& c) {
       static_cast<NSPopUpButton&>(c).SelectItemAtIndex(1);
       c.SendAction();
     },
     "3 Text File"},
};

class ControlStateTest : public ::testing::TestWithParam<Kind> {};

TEST_P(ControlStateTest, StateRoundTrips) {
  BackendScope backend(GetParam());
  for (const ControlCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 300, 200));
    std::shared_ptr<NSControl> control = c.make();
    window->ContentView()->AddSubview(control);
    window->MakeKeyAndOrderFront();
    auto target = std::make_shared<Target>();
    control->SetTarget(target);
    control->SetAction("act:");
    c.set(*control);
    const std::string set = c.state(*control);
    QWidget* widget = WidgetOf(*control);
    if (GetParam() == Kind::kQt) {
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(c.shown(*widget), set);
    }
    if (!c.edit) continue;
    if (GetParam() == Kind::kQt) {
      c.edit(*widget);
    } else {
      c.click(*control);
    }
    EXPECT_EQ(c.state(*control), c.afterEdit);
    if (GetParam() == Kind::kQt) {
      EXPECT_EQ(c.shown(*widget), c.afterEdit);
    }
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->senders[0], control.get());
    // Disabled, it sends nothing and its widget takes nothing.
    control->SetEnabled(false);
    if (GetParam() == Kind::kQt) {
      EXPECT_FALSE(widget->isEnabled());
    }
    c.click(*control);
    EXPECT_EQ(target->senders.size(), 1u);
    window->OrderOut();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ControlStateTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test

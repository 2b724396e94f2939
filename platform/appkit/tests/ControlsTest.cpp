// Segmented controls, one-column tables and tab views on both backends:
// state as set, on Qt the widget's buttons, rows and tabs at their sizes,
// and the user's clicks (QTest on Qt, the object's click otherwise) coming
// back as the selection and the action; and the three made from a nib.
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// Notes the selected segment (or row) each action sees.
class Target final : public Responder {
 public:
  // Each action casts its sender unchecked, so "segment:" may be set only on a segmented control
  // and "row:" only on a table. The selection is read while the action runs, which shows that the
  // control updates it before sending.
  Target() {
    DeclareAction("segment:", [this](NSObject* sender) {
      seen.push_back(static_cast<NSSegmentedControl*>(sender)->SelectedSegment());
    });
    DeclareAction("row:", [this](NSObject* sender) {
      seen.push_back(static_cast<NSTableView*>(sender)->SelectedRow());
    });
  }
  std::vector<int> seen;
};

std::shared_ptr<NSImage> Square(int side) {
  // Four bytes a pixel, all 128: a side of 16 takes 1024 bytes of half-transparent grey.
  return NSImage::ImageWithPixels(
      Pixels{side, side, std::vector<unsigned char>(std::size_t(side * side * 4), 128)});
}

class ControlsTest : public ::testing::TestWithParam<Kind> {};

TEST_P(ControlsTest, SegmentsTrackSelectOneOrMomentarily) {
  BackendScope backend(GetParam());
  // One window and one target serve all the rows, so each row clears what was seen and takes its
  // control out again at the end.
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 200, 60));
  auto target = std::make_shared<Target>();
  const struct {
    const char* name;
    NSSegmentSwitchTracking tracking;
    double width;
    int count;
    std::vector<int> seen;  // by the actions of clicks on 1, 0, 1
    int after;              // the segment selected after them
  } rows[] = {
      {"select one, 90 x 28", NSSegmentSwitchTrackingSelectOne, 38, 2, {1, 0, 1}, 1},
      {"momentary, 60 x 26", NSSegmentSwitchTrackingMomentary, 25, 2, {1, 0, 1}, -1},
      {"momentary, one segment of 35", NSSegmentSwitchTrackingMomentary, 35, 1, {0}, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    target->seen.clear();
    auto control = std::make_shared<NSSegmentedControl>(NSMakeRect(10, 10, 90, 28));
    // The count comes first, so that the indices used for images and widths name segments that
    // exist.
    control->SetSegmentCount(row.count);
    for (int i = 0; i < row.count; ++i) {
      control->SetImage(Square(16), i);
      control->SetWidth(row.width, i);
    }
    control->SetTrackingMode(row.tracking);
    control->SetTarget(target);
    control->SetAction("segment:");
    window->ContentView()->AddSubview(control);
    window->MakeKeyAndOrderFront();
    EXPECT_EQ(control->WidthForSegment(row.count - 1), row.width);
    // Nothing is selected until the first click, even in select-one mode.
    EXPECT_EQ(control->SelectedSegment(), -1);
    QList<QToolButton*> buttons;
    if (GetParam() == Kind::kQt) {
      QWidget* w = WidgetOf(*control);
      ASSERT_NE(w, nullptr);
      buttons = w->findChildren<QToolButton*>();
      // The loops below index `buttons` by segment, so a wrong count has to end the test here.
      ASSERT_EQ(buttons.size(), row.count);
      for (int i = 0; i < row.count; ++i) {
        // The buttons stand edge to edge from the left at the control's full height: with a width
        // of 38 the second starts at x 38 and is 38 x 28. This also confirms that findChildren
        // lists them in segment order, which the clicks rely on.
        EXPECT_EQ(buttons[i]->geometry(), QRect(int(row.width) * i, 0, int(row.width), 28));
        EXPECT_FALSE(buttons[i]->icon().isNull());
      }
    }
    for (int segment : {1, 0, 1}) {
      // The row with one segment skips both clicks on segment 1, which leaves the single 0 it
      // expects.
      if (segment >= row.count) continue;
      if (GetParam() == Kind::kQt) {
        QTest::mouseClick(buttons[segment], Qt::LeftButton);
      } else {
        control->ClickSegment(segment);
      }
    }
    EXPECT_EQ(target->seen, row.seen);
    // In momentary mode the actions saw 1, 0, 1 and yet nothing is selected now: the selection
    // lasts while the action is sent and is then dropped. Select-one keeps the last click.
    EXPECT_EQ(control->SelectedSegment(), row.after);
    if (GetParam() == Kind::kQt) {
      // An `after` of -1 equals no index, so in momentary mode every button has to be unchecked.
      for (int i = 0; i < row.count; ++i) EXPECT_EQ(buttons[i]->isChecked(), i == row.after);
    }
    // Disabled, a click does nothing.
    control->SetEnabled(false);
    // Clicked through the object on both backends, so it is the control itself that has to refuse,
    // not just a disabled widget.
    control->ClickSegment(0);
    EXPECT_EQ(target->seen, row.seen);
    // Without this the next row's control would be laid over this one in the same window.
    control->RemoveFromSuperview();
  }
}

// Rows from a list it holds.
class Source final : public NSTableViewDataSource {
 public:
  int NumberOfRowsInTableView(NSTableView&) override {
    // Counts the calls, so the test can tell that a reload asks for the number of rows just once.
    ++asked;
    return int(values.size());
  }
  std::string ObjectValueForRow(NSTableView&, int row) override {
    // The index is not checked: a table may ask only for rows below the number last answered.
    return std::to_string(values[std::size_t(row)]);
  }
  std::vector<int> values;
  int asked = 0;
};

TEST_P(ControlsTest, ATablesRowsComeFromItsDataSourceOnReload) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 200, 200));
  auto table = std::make_shared<NSTableView>(NSMakeRect(10, 10, 100, 150));
  auto source = std::make_shared<Source>();
  auto target = std::make_shared<Target>();
  source->values = {150, 300, 600};
  table->SetDataSource(source);
  table->SetTarget(target);
  table->SetAction("row:");
  window->ContentView()->AddSubview(table);
  window->MakeKeyAndOrderFront();
  EXPECT_EQ(table->NumberOfRows(), 0);  // not asked before a reload
  table->ReloadData();
  EXPECT_EQ(source->asked, 1);
  EXPECT_EQ(table->Rows(), (std::vector<std::string>{"150", "300", "600"}));
  // Selecting from code sends no action. The checks of `seen` further down hold the user's click
  // alone, despite three calls of SelectRow.
  table->SelectRow(2);
  EXPECT_EQ(table->SelectedRow(), 2);
  // Null on the recording backend, and also on Qt if the widget is of another class, which the
  // assertion below catches. Later checks use it to tell the backends apart.
  auto* list = GetParam() == Kind::kQt ? dynamic_cast<QListWidget*>(WidgetOf(*table)) : nullptr;
  if (GetParam() == Kind::kQt) {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "300");
    EXPECT_EQ(list->currentRow(), 2);
    // The user's click on the first row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
  } else {
    table->ClickRow(0);
  }
  EXPECT_EQ(target->seen, std::vector<int>{0});
  EXPECT_EQ(table->SelectedRow(), 0);
  // Fewer rows: a selection past the last is let go of.
  table->SelectRow(2);
  // Row 2 was selected and only rows 0 and 1 remain, so the reload has to drop the selection to
  // -1.
  source->values = {150, 1200};
  table->ReloadData();
  EXPECT_EQ(table->SelectedRow(), -1);
  EXPECT_EQ(table->Rows(), (std::vector<std::string>{"150", "1200"}));
  if (list) {
    EXPECT_EQ(list->count(), 2);
  }
  // A row past the end is not clamped to the last one; nothing is selected.
  table->SelectRow(5);
  EXPECT_EQ(table->SelectedRow(), -1);
  // The data source gone: no rows.
  source.reset();
  // The reset dropped the test's only strong reference. The table must not own its data source, so
  // whoever sets one has to keep it alive for as long as rows are wanted.
  table->ReloadData();
  EXPECT_EQ(table->NumberOfRows(), 0);
  EXPECT_EQ(target->seen, std::vector<int>{0});
}

TEST_P(ControlsTest, ATabViewShowsTheSelectedItemsViewAlone) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  auto tabs = std::make_shared<NSTabView>(NSMakeRect(0, 0, 300, 200));
  window->ContentView()->AddSubview(tabs);
  auto general = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 170));
  auto ocr = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 170));
  tabs->AddTabViewItem("General", general);
  tabs->AddTabViewItem("OCR", ocr);
  window->MakeKeyAndOrderFront();
  // The first item added is selected without a call, and the second item's view is hidden from the
  // start.
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 0);
  EXPECT_FALSE(general->IsHidden());
  EXPECT_TRUE(ocr->IsHidden());
  QTabBar* bar = nullptr;
  if (GetParam() == Kind::kQt) {
    // The bar is looked up among the children of the tab view's widget, and stays null on the
    // recording backend.
    bar = WidgetOf(*tabs)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(1), "OCR");
    // The point is in the bar's own coordinates, the centre of the second tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  } else {
    tabs->SelectTabViewItemAtIndex(1);
  }
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 1);
  EXPECT_TRUE(general->IsHidden());
  EXPECT_FALSE(ocr->IsHidden());
  if (bar) {
    // isHidden reports the widget's own state, whereas isVisible would depend on its parents too.
    EXPECT_FALSE(WidgetOf(*ocr)->isHidden());
    EXPECT_TRUE(WidgetOf(*general)->isHidden());
  }
  tabs->SelectTabViewItemAtIndex(2);  // none such: nothing
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 1);
  tabs->SelectFirstTabViewItem();
  EXPECT_EQ(tabs->IndexOfSelectedTabViewItem(), 0);
  if (bar) {
    // A selection made from code moves the bar as well, so the object and the widget agree in both
    // directions.
    EXPECT_EQ(bar->currentIndex(), 0);
  }
  EXPECT_FALSE(general->IsHidden());
}

INSTANTIATE_TEST_SUITE_P(Backends, ControlsTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

// A number formatter of the nib, woken after the load.
class NibFormatter final : public NSNumberFormatter {
 public:
  // Leaves a mark that the test reads to see that the loader woke the formatter.
  void AwakeFromNib() override { awoken = true; }
  bool awoken = false;
};

// Runs while the program's statics are set up, so the class name is known before a test loads the
// nib that uses it. The constant serves only to run the registration.
const bool kFormatterClass = [] {
  NSRegisterClass("TestNibFormatter", [] { return std::make_shared<NibFormatter>(); });
  return true;
}();

TEST(ControlsNibTest, SegmentsTabsTablesAndFormattersComeFromANib) {
  BackendScope backend(Kind::kRecording);
  orv_test::TempFolder folder("orv-appkit-controls-nib");
  const std::string path =
      folder.Write("Controls.nib.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>objects</key><array>
 <dict><key>name</key><string>panel</string><key>class</key><string>NSPanel</string>
  <key>frame</key><array><integer>0</integer><integer>0</integer><integer>300</integer><integer>200</integer></array>
  <key>subviews</key><array>
   <dict><key>name</key><string>tabs</string><key>class</key><string>NSTabView</string>
    <key>frame</key><array><integer>0</integer><integer>0</integer><integer>300</integer><integer>200</integer></array>
    <key>tabs</key><array>
     <dict><key>label</key><string>General</string><key>view</key>
      <dict><key>name</key><string>page1</string><key>class</key><string>NSView</string><key>subviews</key><array>
       <dict><key>name</key><string>list</string><key>class</key><string>NSTableView</string></dict>
       <dict><key>name</key><string>field</string><key>class</key><string>NSTextField</string>
        <key>editable</key><true/><key>formatter</key><string>TestNibFormatter</string><key>format</key><string>0.00</string></dict>
      </array></dict></dict>
     <dict><key>label</key><string>Other</string><key>view</key>
      <dict><key>name</key><string>page2</string><key>class</key><string>NSView</string><key>subviews</key><array>
       <dict><key>name</key><string>nav</string><key>class</key><string>NSSegmentedControl</string><key>tracking</key><integer>2</integer>
        <key>segments</key><array><dict><key>width</key><integer>25</integer><key>label</key><string>a</string></dict><dict><key>width</key><integer>25</integer></dict></array></dict>
      </array></dict></dict>
    </array></dict>
  </array></dict>
</array></dict></plist>)");
  NibResult nib = LoadNib(path);
  ASSERT_EQ(nib.error, "");
  // The cast gives null for a missing object as well as for one of another class, so the assertion
  // after it covers both.
  auto tabs = std::dynamic_pointer_cast<NSTabView>(nib.objects["tabs"]);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->NumberOfTabViewItems(), 2);
  EXPECT_EQ(tabs->LabelAtIndex(1), "Other");
  // The second page is hidden as soon as the nib is loaded, because the first tab is the selected
  // one. The pointer is tested first, as the static cast does not check what it is given.
  EXPECT_TRUE(nib.objects["page2"] &&
              std::static_pointer_cast<NSView>(nib.objects["page2"])->IsHidden());
  EXPECT_TRUE(std::dynamic_pointer_cast<NSTableView>(nib.objects["list"]));
  auto nav = std::dynamic_pointer_cast<NSSegmentedControl>(nib.objects["nav"]);
  ASSERT_TRUE(nav);
  EXPECT_EQ(nav->SegmentCount(), 2);
  // The second segment gives a width but no label, so either key can be left out.
  EXPECT_EQ(nav->WidthForSegment(1), 25);
  EXPECT_EQ(nav->LabelForSegment(0), "a");
  // The nib stores the mode as a number; its 2 has to arrive as momentary.
  EXPECT_EQ(nav->TrackingMode(), NSSegmentSwitchTrackingMomentary);
  // The field sits inside a tab's page, yet it is found by name at the top level like the panel's
  // own children.
  auto field = std::dynamic_pointer_cast<NSTextField>(nib.objects["field"]);
  ASSERT_TRUE(field);
  // The nib names the formatter's class as a plain string on the field; the loader makes the
  // object from the registered class, wakes it and gives it the field's format.
  auto formatter = std::dynamic_pointer_cast<NibFormatter>(field->Formatter());
  ASSERT_TRUE(formatter);
  EXPECT_TRUE(formatter->awoken);
  EXPECT_EQ(formatter->Format(), "0.00");
}

}  // namespace
}  // namespace orv::appkit::test

// Nibs: objects, outlets, actions and masks as written; each unknown name
// fails naming file, object and name; the autoresizing masks at work when
// the window is zoomed; menu validation before a menu shows and before a
// key equivalent.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
#include <fstream>

#include <gtest/gtest.h>
#include "platform/appkit/Nib.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// The owner of the test nib: two outlets, one action, a validator that
// answers from a flag and counts its calls.
class Owner final : public Responder, public NSApplicationDelegate, public NSWindowDelegate {
 public:
  // Each outlet name is tied to the member it fills. These are the keys the nib's outlets
  // dictionaries use; a name not declared here makes the load fail, which the outlet row of the
  // failure test relies on.
  Owner() {
    Outlet_("mWindow", &Owner::window);
    Outlet_("mScroll", &Owner::scroll);
    Outlet_("mItem", &Owner::item);
    // The selector is spelled with its colon, exactly as in the nib. The button and the menu item
    // both name it, so done adds up clicks and menu choices alike.
    DeclareAction("doIt:", [this](NSObject*) { ++done; });
  }
  bool ValidatesMenuItems() const override { return true; }
  bool ValidateMenuItem(NSMenuItem&) override {
    // Counted before the answer is given, so a refusal counts too. That lets a test tell "asked
    // and refused" from "not asked at all", which look the same in done.
    ++validations;
    return allow;
  }
  void AwakeFromNib() override { ++awoken; }

  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSScrollView> scroll;
  std::shared_ptr<NSMenuItem> item;
  int done = 0, validations = 0, awoken = 0;
  bool allow = true;
};

// The registrations run while the program's statics are initialised, before any test loads a nib.
// The stored true only gives the lambda a variable to initialise. The factory makes a new Owner
// each time it is called, so its counters start at 0.
const bool kOwnerClass = [] {
  NSRegisterClass("TestOwner", [] { return std::make_shared<Owner>(); });
  // A plain NSView under another name: the loaded view has to report the name it was registered
  // under, not that of its C++ type.
  NSRegisterClass("TestStandIn", [] { return std::make_shared<NSView>(); });
  return true;
}();

// A window with a scroll view that follows the window's size, a button
// fixed at the top left, a menu bar of one menu.
std::string Nib(const std::string& ownerClass = "TestOwner", const std::string& outlet = "mScroll",
                const std::string& action = "doIt:", const std::string& viewClass = "TestStandIn") {
  // The defaults make a nib that loads; a failure case swaps one argument. The owner comes first
  // and names window, scroll and doItem, which are defined further down or nested, so names must
  // resolve whatever their order. Mask 18 lets the scroll view grow both ways, 32 leaves the
  // button at its bottom-left place. The menu item, unlike the button, names no target, so its
  // action has to find the owner by itself.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>delegate</key><string>owner</string>
<key>mainMenu</key><string>menu</string>
<key>objects</key><array>
 <dict><key>name</key><string>owner</string><key>class</key><string>)" +
         ownerClass + R"(</string>
  <key>outlets</key><dict><key>mWindow</key><string>window</string><key>)" +
         outlet +
         R"(</key><string>scroll</string><key>mItem</key><string>doItem</string></dict></dict>
 <dict><key>name</key><string>window</string><key>class</key><string>NSWindow</string>
  <key>frame</key><array><integer>100</integer><integer>100</integer><integer>400</integer><integer>300</integer></array>
  <key>title</key><string>Test</string>
  <key>outlets</key><dict><key>delegate</key><string>owner</string></dict>
  <key>subviews</key><array>
   <dict><key>name</key><string>scroll</string><key>class</key><string>NSScrollView</string>
    <key>frame</key><array><integer>10</integer><integer>40</integer><integer>380</integer><integer>250</integer></array>
    <key>mask</key><integer>18</integer>
    <key>document</key><dict><key>name</key><string>preview</string><key>class</key><string>)" +
         viewClass + R"(</string>
     <key>frame</key><array><integer>0</integer><integer>0</integer><integer>360</integer><integer>240</integer></array></dict></dict>
   <dict><key>name</key><string>button</string><key>class</key><string>NSButton</string>
    <key>frame</key><array><integer>10</integer><integer>10</integer><integer>80</integer><integer>24</integer></array>
    <key>mask</key><integer>32</integer><key>title</key><string>Go</string>
    <key>action</key><string>)" +
         action + R"(</string><key>target</key><string>owner</string></dict>
  </array></dict>
 <dict><key>name</key><string>menu</string><key>class</key><string>NSMenu</string>
  <key>items</key><array><dict><key>title</key><string>File</string><key>submenu</key><dict>
   <key>items</key><array><dict><key>name</key><string>doItem</string><key>title</key><string>Do It</string>
    <key>tag</key><integer>100</integer><key>key</key><string>d</string><key>action</key><string>doIt:</string></dict>
   </array></dict></dict></array></dict>
</array></dict></plist>
)";
}

// The returned path lies inside the folder, so the caller keeps the folder until the nib is
// loaded.
std::string Write(orv_test::TempFolder& folder, const std::string& text) {
  folder.Write("Test.nib.plist", text);
  return folder.PathOf("Test.nib.plist");
}

// The parameter is the backend, so each test body runs once on the recording backend and once on
// Qt.
class NibTest : public ::testing::TestWithParam<Kind> {};

TEST_P(NibTest, ObjectsOutletsActionsAndMasks) {
  // Declared first so that it is destroyed last: the nib and the owner let go of their objects
  // while the backend is still in use.
  BackendScope backend(GetParam());
  orv_test::TempFolder folder{"orv-nib"};
  NibResult nib = LoadNib(Write(folder, Nib()));
  ASSERT_EQ(nib.error, "");
  // The cast gives null for a missing object as well as for one of another class, and the
  // assertion after it stops the test before the pointer is used.
  auto owner = std::dynamic_pointer_cast<Owner>(nib.objects["owner"]);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->awoken, 1);
  ASSERT_TRUE(owner->window && owner->scroll && owner->item);
  EXPECT_EQ(owner->window->Title(), "Test");
  // Owner has several bases, so the cast picks the delegate part of the same object before the
  // addresses are compared.
  EXPECT_EQ(owner->window->Delegate().get(), static_cast<NSWindowDelegate*>(owner.get()));
  EXPECT_EQ(NSApp.Delegate().get(), static_cast<NSApplicationDelegate*>(owner.get()));
  EXPECT_EQ(owner->scroll->DocumentView()->ClassName(), "TestStandIn");
  auto button = std::dynamic_pointer_cast<NSButton>(owner->window->FindView("button"));
  ASSERT_TRUE(button);
  // The window has not been shown yet: a click reaches the target's action without that.
  button->PerformClick();
  EXPECT_EQ(owner->done, 1);

  owner->window->MakeKeyAndOrderFront();
  NSRect f = owner->window->Frame();
  // The origin drops by 150 while the height grows by 150, so the top edge stays where it was. The
  // content goes from 400 x 300 to 600 x 450; the scroll view takes all of the change, 380 to 580
  // and 250 to 400, and keeps its margins of 10 at the right and the top.
  owner->window->Zoom(
      NSMakeRect(f.origin.x, f.origin.y - 150, f.size.width + 200, f.size.height + 150));
  const NSRect s = owner->scroll->Frame();
  EXPECT_EQ(s.size.width, 380 + 200);
  EXPECT_EQ(s.size.height, 250 + 150);
  EXPECT_EQ(s.origin.x, 10);
  EXPECT_EQ(s.origin.y, 40);
  // The button keeps its bottom-left place (its top margin took the change).
  EXPECT_EQ(button->Frame().origin.y, 10);
  if (GetParam() == Kind::kQt) {
    // Only Qt has a widget to ask. Its y runs downwards from the content's top, so the same frame
    // has to come out flipped.
    QWidget* w = WidgetOf(*owner->scroll);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width(), 580);
    EXPECT_EQ(w->height(), 400);
    // Window y up: 40 above the content's bottom edge of 450.
    EXPECT_EQ(w->y(), 450 - 40 - 400);
  }
  owner->window->OrderOut();
}

TEST_P(NibTest, MenusAreValidatedBeforeTheyShowAndBeforeAKeyEquivalent) {
  BackendScope backend(GetParam());
  orv_test::TempFolder folder{"orv-nib"};
  NibResult nib = LoadNib(Write(folder, Nib()));
  ASSERT_EQ(nib.error, "");
  auto owner = std::dynamic_pointer_cast<Owner>(nib.objects["owner"]);
  // Refusing comes first: the item has the key "d", but validation switches it off, so the key
  // finds nothing to run and the item stays disabled afterwards.
  owner->allow = false;
  EXPECT_FALSE(NSApp.MainMenu()->PerformKeyEquivalent("d"));
  EXPECT_EQ(owner->validations, 1);
  EXPECT_EQ(owner->done, 0);
  EXPECT_FALSE(owner->item->IsEnabled());
  // The disabled state left by the refusal must not stick. The next key asks again, which makes
  // the second validation, and this time the action runs.
  owner->allow = true;
  EXPECT_TRUE(NSApp.MainMenu()->PerformKeyEquivalent("d"));
  EXPECT_EQ(owner->validations, 2);
  EXPECT_EQ(owner->done, 1);
  if (GetParam() == Kind::kQt) {
    owner->window->MakeKeyAndOrderFront();
    auto* main = static_cast<QMainWindow*>(WidgetOf(*owner->window));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->menuBar(), nullptr);
    // The search goes down through submenus too, so a size of 1 means the File menu and nothing
    // nested in it.
    QList<QMenu*> menus = main->menuBar()->findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    owner->allow = false;
    // Sending the signal stands in for opening the menu, so validation is checked without a pop-up
    // on the screen.
    emit menus[0]->aboutToShow();
    EXPECT_EQ(owner->validations, 3);
    ASSERT_EQ(menus[0]->actions().size(), 1);
    EXPECT_FALSE(menus[0]->actions()[0]->isEnabled());
    // Qt draws what follows the tab in the shortcut column. It is text only and binds no key,
    // hence the separate test with real key presses below.
    EXPECT_EQ(menus[0]->actions()[0]->text().toStdString(), "Do It\tCtrl+D");
    owner->allow = true;
    emit menus[0]->aboutToShow();
    EXPECT_TRUE(menus[0]->actions()[0]->isEnabled());
    // Qt ignores trigger() on a disabled action, so this works only after the second aboutToShow
    // has enabled it.
    menus[0]->actions()[0]->trigger();
    EXPECT_EQ(owner->done, 2);
    // A real Ctrl+D on the window: validated first, refused while the
    // owner says no, run when it says yes.
    main->activateWindow();
    // Key presses are meant for the active window, and activation may take a moment; the wait
    // returns false if it does not come in time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const struct {
      bool allow;
      int done;
    } presses[] = {{false, 2}, {true, 3}};
    // Counting starts afresh from here, so validations caused by showing, activating or triggering
    // do not matter. After the trigger done is 2: the refused press leaves it there, the allowed
    // one makes it 3.
    int validations = owner->validations;
    for (const auto& press : presses) {
      owner->allow = press.allow;
      QTest::keyClick(main, Qt::Key_D, Qt::ControlModifier);
      // Exactly one validation for each press, whether it is refused or not.
      EXPECT_EQ(owner->validations, ++validations);
      EXPECT_EQ(owner->done, press.done);
    }
    // The key alone is no equivalent.
    QTest::keyClick(main, Qt::Key_D);
    // The loop has raised the local count twice, so equality here means the plain key asked the
    // owner nothing.
    EXPECT_EQ(owner->validations, validations);
    EXPECT_EQ(owner->done, 3);
    owner->window->OrderOut();
  }
}

// The expected message is the path followed by error, as in the path and then ": owner: unknown
// class NoSuchController".
struct FailureCase {
  const char* name;
  std::string nib;
  std::string error;  // after the file's path
};

TEST_P(NibTest, UnknownNamesFailNamingFileObjectAndName) {
  BackendScope backend(GetParam());
  const FailureCase cases[] = {
      {"class", Nib("NoSuchController"), ": owner: unknown class NoSuchController"},
      {"view class", Nib("TestOwner", "mScroll", "doIt:", "NoSuchView"),
       ": preview: unknown class NoSuchView"},
      {"outlet", Nib("TestOwner", "mNoSuchOutlet"), ": owner: unknown outlet mNoSuchOutlet"},
      {"selector", Nib("TestOwner", "mScroll", "noSuchAction:"),
       ": button: unknown selector noSuchAction:"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::TempFolder folder{"orv-nib"};
    const std::string path = Write(folder, c.nib);
    // The whole message is compared, so it names the first unknown thing and nothing more.
    EXPECT_EQ(LoadNib(path).error, path + c.error);
  }
}

// The suffix puts the backend's name in the test's name instead of an index; googletest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, NibTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test

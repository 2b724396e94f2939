// The preview view on the recording backend with the recording engine: its
// hit zones, stretches, moves and spans through the pointer's events, the
// release's engine calls, keys, the swatch, the band a preview update
// redisplays, the allowed rectangle after a zoom, and its drawing (white
// without an image, the ants, the other photos).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/ScanPreview.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// A view that hears the keys its subviews pass on.
class KeyCatcher final : public NSView {
 public:
  using NSView::NSView;
  // Does not call the base class, so a key that climbs up to the content view ends here and is
  // recorded.
  void KeyDown(const NSEvent& e) override { keys.push_back(e.FirstCharacter()); }
  std::vector<char32_t> keys;
};

// Builds a window with a scroll view and the preview in it, on a started recording engine. View
// coordinates run downwards and the window's upwards; the pointer helpers convert between them. A
// test that uses the pointer calls Update first, since the view ignores it without an image.
class ScanPreviewTest : public ::testing::Test {
 protected:
  ScanPreviewTest() {
    // Preferences go to a temporary folder, because one test writes an application value that must
    // not reach the user's own settings.
    folder.MakeFolder("config");
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Unset("ORV_PREFS_ROOT");
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    // Taken before the move, after which the unique pointer is empty. The backend is owned by the
    // appkit layer from then on.
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    // Follows UseBackend because the control's idle timer runs on the backend.
    control->Startup();
    Engine()->rects["DrawRect"] = tagRECT{0, 0, 400, 300};
    window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 600, 500));
    content = std::make_shared<KeyCatcher>(NSMakeRect(0, 0, 600, 500));
    window->SetContentView(content);
    // The scroll view's frame in the window: x 20, y 30 (up), 417 × 317.
    scroll = std::make_shared<NSScrollView>(NSMakeRect(20, 30, 417, 317));
    // Both dimensions follow the window. The zoom test relies on it: a window larger by 200 by 150
    // enlarges the scroll view by the same.
    scroll->SetAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->AddSubview(scroll);
    preview = std::make_shared<ScanPreview>(NSMakeRect(0, 0, 400, 300));
    preview->Init();
    scroll->SetDocumentView(preview);
    NSApp.Register(window);
    preview->InitView(control);
    // Drops the lines of the start and of InitView, so a test's journal begins with its own calls.
    Engine()->journal.clear();
    // The phase is static and survives from one view to the next. Without the reset the drawing
    // test would depend on which tests ran before.
    ScanPreview::SetDashPhase(1);
  }
  ~ScanPreviewTest() override {
    preview.reset();
    // Done by hand while the control still lives, since the engine is global and would otherwise
    // reach into the next test.
    if (gsKivraPtr) control->Shutdown();
    NSNotificationCenter::ResetForTesting();
  }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }

  // The window's point of a point of the view (no scrolling).
  static NSPoint At(double x, double y) { return NSMakePoint(x + 20 + 1, 30 + 317 - 1 - y); }
  // The three helpers call the view directly, so no window decides which view gets the event.
  void Down(double x, double y) { preview->MouseDown(NSEvent(NSLeftMouseDown, At(x, y))); }
  void Drag(double x, double y) { preview->MouseDragged(NSEvent(NSLeftMouseDragged, At(x, y))); }
  void Up(double x, double y) { preview->MouseUp(NSEvent(NSLeftMouseUp, At(x, y))); }

  // A preview update of lines [start, end) over a white 400 × 300 RGB image.
  void Update(std::int32_t start, std::int32_t end) {
    // The image below borrows these bytes through a plain pointer, so they live in the fixture and
    // must outlast the drawing. A repeated call assigns the same size and keeps the memory where
    // it is.
    pixels.assign(std::size_t(400) * 3 * 300, 0xFF);
    auto image = std::make_shared<PreviewImage>();
    image->data = pixels.data();
    image->width = 400;
    image->height = 300;
    image->bitsPerComponent = 8;
    image->bitsPerPixel = 24;
    image->bytesPerRow = 400 * 3;
    image->rgb = true;
    auto info = std::make_shared<ScanHeaderInfo>();
    info->PutImageRef(image);
    info->PutLineStart(start);
    info->PutLineEnd(end);
    // As large as the view, so one image pixel is one view unit and a line number is also a y in
    // the view.
    info->PutSourceRect(NSMakeRect(0, 0, 400, 300));
    NSNotificationCenter::DefaultCenter().PostNotificationName("PreviewUpdateNotification", info);
  }

  // Members are destroyed from the last to the first: the views go before the control, the control
  // before the recording install, and the environment is restored while the folder still exists.
  orv_test::TempFolder folder{"orv-scanpreview"};
  orv_test::EnvironmentScope env;
  orv_test::FakeClock clock;
  RecordingKivra::Install install;
  orv::appkit::RecordingBackend* recording = nullptr;
  std::shared_ptr<ScanControl> control = std::make_shared<ScanControl>();
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KeyCatcher> content;
  std::shared_ptr<NSScrollView> scroll;
  std::shared_ptr<ScanPreview> preview;
  std::vector<std::uint8_t> pixels;
};

// %g prints whole numbers without decimals, so expectations read as "115 100 10 50": origin, then
// width and height, not the far edges.
std::string Text(const NSRect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%g %g %g %g", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
  return text;
}

TEST_F(ScanPreviewTest, HitZonesOfTheSelectionAndOfOtherPhotos) {
  // The selection spans 100 to 150 both ways. An edge still catches the pointer 2 outside it, as
  // at (125, 98) and (152, 125), while (94, 94) is 6 away and misses. Four units in from both
  // sides is a corner, but (102, 101), closer to the edges, counts as the left edge.
  preview->SetSelection(NSMakeRect(100, 100, 50, 50));
  // Photo 0 is current; photo 1 lies at 200..260.
  Engine()->photos = {tagRECT{100, 100, 150, 150}, tagRECT{200, 200, 260, 260}};
  const struct {
    double x, y;
    std::int32_t zone, photo;
  } rows[] = {
      {104, 104, kZoneTopLeft, 0},    {102, 101, kZoneLeft, 0},
      {125, 98, kZoneTop, 0},         {125, 125, kZoneInside, 0},
      {300, 300, kZoneOutside, 0},    {146, 104, kZoneTopRight, 0},
      {104, 146, kZoneBottomLeft, 0}, {146, 146, kZoneBottomRight, 0},
      {125, 152, kZoneBottom, 0},     {152, 125, kZoneRight, 0},
      {94, 94, kZoneOutside, 0},      {210, 210, kZoneOtherPhoto, 1},
  };
  for (const auto& r : rows) {
    // Starts at -1 so that a photo number of 0 is known to have been written by the call.
    std::int32_t photo = -1;
    EXPECT_EQ(preview->MouseLocationRectNum(NSMakePoint(r.x, r.y), &photo), r.zone)
        << r.x << "," << r.y;
    EXPECT_EQ(photo, r.photo) << r.x << "," << r.y;
  }
  // Zoomed, or the list unreadable: no other photo.
  Engine()->values["CanUnZoom"] = 1;
  std::int32_t photo = -1;
  EXPECT_EQ(preview->MouseLocationRectNum(NSMakePoint(210, 210), &photo), kZoneOutside);
  // Unzoomed again first, so that the failing list is the one reason left for the last answer.
  Engine()->values["CanUnZoom"] = 0;
  Engine()->results["GetAllPhotos"] = -1;
  EXPECT_EQ(preview->MouseLocationRectNum(NSMakePoint(210, 210), &photo), kZoneOutside);
  EXPECT_EQ(photo, 0);
}

TEST_F(ScanPreviewTest, DragsStretchMoveAndSpanTheSelection) {
  Update(0, 300);
  // Each row drags from one point to another. The minimum side is 10: a left edge moved from 100
  // to 115 would leave 5, so the right edge is pushed on to 125, while a corner pulled back past
  // its opposite stops at 10 by 10. Moves keep their size and stop at the bounds. With the aspect
  // locked, dragging an edge moves the selection instead, here by 15 and 5.
  const struct {
    const char* name;
    // An empty rectangle stands for no selection, so the press begins a new one at its own point.
    // Dragged to (500, 20) from (50, 60), it is cut at the view's width: 400 - 50 = 350 wide and
    // 40 high.
    NSRect selection;
    NSPoint from, to;
    bool locked;
    const char* after;
  } rows[] = {
      {"left edge +15",
       NSMakeRect(100, 100, 20, 50),
       {100, 125},
       {115, 125},
       false,
       "115 100 10 50"},
      {"bottom-right corner past the minimum",
       NSMakeRect(100, 100, 20, 20),
       {120, 120},
       {70, 70},
       false,
       "100 100 10 10"},
      {"a move held at the left edge",
       NSMakeRect(0, 0, 50, 50),
       {25, 25},
       {20, 30},
       false,
       "0 5 50 50"},
      {"a new selection up and left", NSRect{}, {50, 60}, {10, 20}, false, "10 20 40 40"},
      {"a new selection past the bounds", NSRect{}, {50, 60}, {500, 20}, false, "50 20 350 40"},
      {"an edge with the aspect locked moves",
       NSMakeRect(100, 100, 20, 50),
       {100, 125},
       {115, 130},
       true,
       "115 105 20 50"},
      {"a stretch clipped to the bounds",
       NSMakeRect(350, 100, 40, 40),
       {390, 120},
       {420, 120},
       false,
       "350 100 50 40"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Engine()->values["SelectionAspectLock"] = r.locked ? 1 : 0;
    preview->SetSelection(r.selection);
    Down(r.from.x, r.from.y);
    Drag(r.to.x, r.to.y);
    // Read during the drag, before the release makes its calls to the engine.
    EXPECT_EQ(Text(preview->Selection()), r.after);
    // Ends the drag, so the next row's press starts from a clean state.
    Up(r.to.x, r.to.y);
  }
}

TEST_F(ScanPreviewTest, AReleasePutsTheNewSelectionAfterItsAutomatics) {
  Update(0, 300);
  // Stored under the application's own identifier as a number. With 1 set, the engine hears
  // AutoType between the new photo and the exposure.
  CFPreferencesSetAppValue(
      CFSTR("AutoType"),
      orv::cf::CFHolder<CFNumberRef>(
          CFNumberCreate(nullptr, kCFNumberSInt32Type, std::array<std::int32_t, 1>{1}.data()))
          .get(),
      CFSTR("com.orv.scanwise"));
  // Both switches are read from the engine at the release, and each 1 lets its automatic run.
  Engine()->values["AutoExposureEnabled"] = 1;
  Engine()->values["AutoColorEnabled"] = 1;
  Engine()->journal.clear();
  Down(50, 60);
  Drag(90, 100);
  Up(90, 100);
  // The selection is put last, after the automatics. With no photo in the engine the release first
  // adds one, given as edges: from (50, 60) to (90, 100).
  const std::vector<std::string> expected = {
      "get_SelectionAspectLock",       "get_NumberOfPhotos", "AddPhoto 50 60 90 100", "AutoType",
      "get_AutoExposureEnabled",       "AutoExpose",         "get_AutoColorEnabled",  "AutoColor",
      "put_SelectionRect 50 60 90 100"};
  std::vector<std::string> calls;
  for (const std::string& c : Engine()->journal) {
    // These are questions the view asks while it tracks the pointer. They are left out so that the
    // comparison covers just the steps of the release.
    if (c != "get_CanUnZoom" && c != "GetAllPhotos" && c != "get_CurrentPhoto") calls.push_back(c);
  }
  EXPECT_EQ(calls, expected);
}

TEST_F(ScanPreviewTest, AClickWithoutMovementOrWithoutImageCallsNothing) {
  // Without an image a press, a drag and a release are ignored.
  Down(50, 60);
  Drag(90, 100);
  Up(90, 100);
  EXPECT_TRUE(Engine()->Calls("AddPhoto").empty());
  EXPECT_TRUE(Engine()->Calls("put_SelectionRect").empty());
  EXPECT_TRUE(NSIsEmptyRect(preview->Selection()));
  Update(0, 300);
  preview->SetSelection(NSMakeRect(100, 100, 50, 50));
  Engine()->journal.clear();
  // Pressed inside the selection and released at the same point: a move by nothing, which must not
  // write the unchanged rectangle back.
  Down(125, 125);
  Up(125, 125);
  EXPECT_TRUE(Engine()->Calls("put_").empty());
  EXPECT_TRUE(Engine()->Calls("AddPhoto").empty());
}

TEST_F(ScanPreviewTest, ArrowKeysPostTheirNotificationsOthersGoOn) {
  std::vector<std::string> posted;
  struct Listener : NSObject {
    std::vector<std::string>* into;
    void Heard(const NSNotification& n) { into->push_back(n.name); }
  };
  auto listener = std::make_shared<Listener>();
  listener->into = &posted;
  // Registers for the two names alone. The right arrow's notification is called
  // LeftRightNotification, and an observer has to use exactly that spelling.
  for (const char* name : {"LeftArrowNotification", "LeftRightNotification"})
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string(name));
  preview->KeyDown(NSEvent(NSKeyDown, {}, NSCharacterString(NSLeftArrowFunctionKey)));
  preview->KeyDown(NSEvent(NSKeyDown, {}, NSCharacterString(NSRightArrowFunctionKey)));
  preview->KeyDown(NSEvent(NSKeyDown, {}, NSCharacterString(0xF700)));  // up arrow
  EXPECT_EQ(posted, (std::vector<std::string>{"LeftArrowNotification", "LeftRightNotification"}));
  // The key went up through the scroll view to the content view.
  EXPECT_EQ(content->keys, std::vector<char32_t>{0xF700});
}

TEST_F(ScanPreviewTest, TheSwatchFollowsColourPreviewsAndTurnsBlackOnExit) {
  Update(0, 300);
  // Entering switches on the window's mouse-moved events and makes the view first responder, so
  // that it gets both moves and keys. Leaving switches the moves off again.
  preview->MouseEntered(NSEvent(NSMouseEntered, At(0, 0)));
  EXPECT_TRUE(window->AcceptsMouseMovedEvents());
  EXPECT_EQ(window->FirstResponder(), preview);
  Engine()->values["PixelColor"] = 77;
  // Type 5 runs first. The view asks the engine for no pixel then, so the 77 seen under type 0
  // comes from that round's own question.
  for (int type : {5, 0}) {
    SCOPED_TRACE(type);
    Engine()->values["ImageType"] = type;
    Engine()->journal.clear();
    // Fractions are cut before the engine is asked: 12.7 becomes pixel 12, not 13.
    preview->MouseMoved(NSEvent(NSMouseMoved, At(12.7, 30.2)));
    KV_COLOR_VAL colour{};
    StateValues::Instance().GetColorValue(&colour);
    if (type == 0) {
      EXPECT_EQ(Engine()->Calls("getPixelColor"), std::vector<std::string>{"getPixelColor 12 30"});
      EXPECT_EQ(colour.red, 77);
    } else {
      EXPECT_TRUE(Engine()->Calls("getPixelColor").empty());
    }
  }
  // The swatch must not keep the last pixel's colour once the pointer is outside, and the cursor
  // goes back to the arrow.
  preview->MouseExited(NSEvent(NSMouseExited, At(0, 0)));
  KV_COLOR_VAL colour{};
  StateValues::Instance().GetColorValue(&colour);
  EXPECT_EQ(colour.red, 0);
  EXPECT_FALSE(window->AcceptsMouseMovedEvents());
  EXPECT_EQ(recording->Journal().back(), "cursor arrow");
}

TEST_F(ScanPreviewTest, AnUpdateRedisplaysItsBandAndAZoomGrowsTheAllowedRectangle) {
  recording->ClearJournal();
  Update(40, 60);
  EXPECT_EQ(recording->Journal(), std::vector<std::string>{"redisplay ScanPreview 0 40 400 20"});
  preview->Zoomed();
  ASSERT_EQ(Engine()->Calls("put_AllowedRect"),
            std::vector<std::string>{"put_AllowedRect 0 0 400 300"});
  // The frame grows from 417 by 317 to 617 by 467. The view's area is 17 less each way, which
  // gives 600 by 450.
  window->SetFrame(NSMakeRect(0, 0, 800, 650));
  preview->Zoomed();
  EXPECT_EQ(Engine()->Calls("put_AllowedRect").back(), "put_AllowedRect 0 0 600 450");
}

// Pixels of the drawn view: rows top to bottom.
std::string Pixel(const orv::appkit::Pixels& p, int x, int y) {
  const unsigned char* px = p.rgba.data() + (std::size_t(y) * std::size_t(p.width) + x) * 4;
  // Black is tested on all three colours, white on red alone. A grey shows as "?", so a blurred
  // line cannot pass for a dash.
  return px[0] == 0 && px[1] == 0 && px[2] == 0 ? "#" : px[0] == 255 ? "." : "?";
}

// The top edge of a rectangle inset by 1, columns x0 to x0 + 15.
std::string Edge(const orv::appkit::Pixels& p, int x0, int y) {
  std::string s;
  // Sixteen columns cover the dash pattern of 8 twice.
  for (int x = x0; x < x0 + 16; ++x) s += Pixel(p, x, y);
  return s;
}

TEST_F(ScanPreviewTest, DrawingTheAntsAndTheOtherPhotos) {
  // No image: white.
  orv::appkit::Pixels p = orv::appkit::DrawView(*preview);
  ASSERT_EQ(p.width, 400);
  EXPECT_EQ(Pixel(p, 10, 10), ".");
  Update(0, 300);
  preview->SetSelection(NSMakeRect(100, 100, 50, 50));
  Engine()->photos = {tagRECT{100, 100, 150, 150}, tagRECT{200, 200, 260, 260}};
  // The pattern is 5 black and 3 white. Phase 1 starts one pixel into it, which leaves 4 black at
  // the front; phase 2 leaves 3.
  p = orv::appkit::DrawView(*preview);
  // The ants along y 101 from x 101 at phase 1, then 2 at the next draw.
  EXPECT_EQ(Edge(p, 101, 101), "####...#####...#");
  EXPECT_EQ(Pixel(p, 100, 100), ".");
  EXPECT_EQ(Pixel(p, 125, 125), ".");
  // The other photo, inset by 1, at phase 0.
  EXPECT_EQ(Edge(p, 201, 201), "#####...#####...");
  // Each draw moves the phase on by one, and that makes the ants march. The other photo's outline
  // keeps phase 0 and stands still, as the second draw shows.
  EXPECT_EQ(ScanPreview::DashPhase(), 2);
  p = orv::appkit::DrawView(*preview);
  EXPECT_EQ(Edge(p, 101, 101), "###...#####...##");
  EXPECT_EQ(Edge(p, 201, 201), "#####...#####...");
  // Zoomed: no other photos.
  Engine()->values["CanUnZoom"] = 1;
  p = orv::appkit::DrawView(*preview);
  EXPECT_EQ(Edge(p, 201, 201), "................");
}

// A redisplayed rectangle draws only the buffer's rows under it: drawn
// row r is buffer row height - 1 - r; a scaled image gives the rows that
// touch the rectangle, the part they fill in view units.
TEST(ImageRowsUnderTest, TheRowsUnderARectangleAndThePartTheyFill) {
  // Needs no view or engine: the function works on an image and rectangles alone.
  std::vector<std::uint8_t> buffer(300 * 1200);
  PreviewImage image;
  image.data = buffer.data();
  image.width = 400;
  image.height = 300;
  image.bitsPerPixel = 24;
  image.bytesPerRow = 1200;
  // Rows are stored bottom up. The band from 100 to 120 ends with drawn row 119, so its first
  // buffer row is 300 - 1 - 119 = 180. At half size the dirty part from 10.25 to 20.25 covers
  // image rows 20.5 to 40.5 and touches 20 to 40, which is 21 rows: the first in the buffer is 299
  // - 40 = 259, the top is 20 / 2 = 10 and the height 21 / 2 = 10.5.
  const struct {
    const char* name;
    NSRect into, dirty;
    bool drawn;
    int firstBufferRow, rows;
    double top, height;
  } rows[] = {
      {"a band", NSMakeRect(0, 0, 400, 300), NSMakeRect(0, 100, 400, 20), true, 180, 20, 100, 20},
      {"the top band", NSMakeRect(0, 0, 400, 300), NSMakeRect(0, 0, 400, 20), true, 280, 20, 0, 20},
      {"the whole view", NSMakeRect(0, 0, 400, 300), NSMakeRect(0, 0, 400, 300), true, 0, 300, 0,
       300},
      {"reaching beyond the image", NSMakeRect(0, 0, 400, 300), NSMakeRect(0, 290, 400, 50), true,
       0, 10, 290, 10},
      {"outside the image", NSMakeRect(0, 0, 400, 300), NSMakeRect(0, 300, 400, 20), false, 0, 0, 0,
       0},
      {"drawn at half size", NSMakeRect(0, 0, 200, 150), NSMakeRect(0, 10.25, 200, 10), true, 259,
       21, 10, 10.5},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    PreviewImage part;
    NSRect into{};
    ASSERT_EQ(ImageRowsUnder(image, r.into, r.dirty, &part, &into), r.drawn);
    // A rectangle that misses the image gives false, and the two results are not looked at.
    if (!r.drawn) continue;
    // The part points into the same buffer and copies nothing, so it is valid for as long as the
    // whole image's bytes are.
    EXPECT_EQ(part.data - buffer.data(), std::ptrdiff_t(r.firstBufferRow) * 1200);
    EXPECT_EQ(part.height, r.rows);
    // Rows are cut but columns are not: the part keeps the full width whatever the dirty
    // rectangle's.
    EXPECT_EQ(part.width, 400);
    EXPECT_DOUBLE_EQ(into.origin.y, r.top);
    EXPECT_DOUBLE_EQ(into.size.height, r.height);
    EXPECT_EQ(into.size.width, r.into.size.width);
  }
}

}  // namespace

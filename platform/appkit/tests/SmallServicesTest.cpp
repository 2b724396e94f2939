// The small services on both backends: an image view's pixels (drawn, and
// on Qt grabbed from its widget), the main screen's frames, actions run
// after a delay on the one clock and their cancelling, a URL handed to
// xdg-open, the system beep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::appkit::test {
namespace {

// Checks small AppKit services by driving the public calls and reading back what came of them. The
// parameterised tests open a BackendScope first and run once per backend. Where the two must be
// observed differently they branch: the recording backend offers a journal and a loop run by a
// stated time, while Qt is checked through a grabbed widget, a spun event loop or a script
// launched in place of the real program. The PNG test needs no backend, and the single-backend
// delay and beep tests use the recording one.
class SmallServicesTest : public ::testing::TestWithParam<Kind> {};

// An image of `w` x `h` whose top half is red and bottom half blue.
std::shared_ptr<NSImage> TwoBands(int w, int h) {
  // Four bytes a pixel in red, green, blue, alpha order, rows from the top down with no padding
  // between them.
  Pixels p{w, h, std::vector<unsigned char>(std::size_t(w) * std::size_t(h) * 4)};
  unsigned char* px = p.rgba.data();
  for (int y = 0; y < h; ++y) {
    // Integer division: for a height of 10 rows 0 to 4 are red and 5 to 9 blue; an odd height
    // gives the extra row to blue.
    const bool top = y < h / 2;
    for (int x = 0; x < w; ++x, px += 4) {
      px[0] = top ? 255 : 0;
      px[1] = 0;
      px[2] = top ? 0 : 255;
      px[3] = 255;
    }
  }
  return NSImage::ImageWithPixels(std::move(p));
}

// Gives a pixel as "r,g,b" so that a failure prints readable colours; alpha is left out. Nothing
// checks the range, so x and y must lie inside the picture, with y counted from the top.
std::string At(const Pixels& p, int x, int y) {
  const unsigned char* px = p.rgba.data() + (std::size_t(y) * std::size_t(p.width) + x) * 4;
  return std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
}

TEST_P(SmallServicesTest, AnImageViewShowsItsImageCentredAndUpright) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 40, 40));
  auto view = std::make_shared<NSImageView>(NSMakeRect(0, 0, 40, 40));
  window->SetContentView(view);
  view->SetImage(TwoBands(20, 10));
  const struct { bool flipped; } rows[] = {{false}, {true}};
  // Both rows expect the same pixels: flipping the view's coordinates must not turn the image
  // over.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flipped ? "flipped" : "not flipped");
    view->SetFlipped(row.flipped);
    const Pixels drawn = DrawView(*view);
    ASSERT_EQ(drawn.width, 40);
    // The image at (10, 15) to (30, 25), its top band on top.
    EXPECT_EQ(At(drawn, 9, 20), "255,255,255");
    // The probes sit on the edges: column 9 is the last one outside and 10 the first inside, row
    // 19 the last red and 20 the first blue, row 25 the first below the image. A shift of one
    // pixel fails.
    EXPECT_EQ(At(drawn, 10, 15), "255,0,0");
    EXPECT_EQ(At(drawn, 29, 19), "255,0,0");
    EXPECT_EQ(At(drawn, 10, 20), "0,0,255");
    EXPECT_EQ(At(drawn, 29, 24), "0,0,255");
    EXPECT_EQ(At(drawn, 20, 25), "255,255,255");
  }
  // Larger than the view: scaled down in proportion.
  view->SetFlipped(false);
  // An 80 x 40 image halves to 40 x 20 to fit the width, so it fills rows 10 to 29 and leaves row
  // 9 white.
  view->SetImage(TwoBands(80, 40));
  const Pixels scaled = DrawView(*view);
  EXPECT_EQ(At(scaled, 0, 10), "255,0,0");
  EXPECT_EQ(At(scaled, 39, 29), "0,0,255");
  EXPECT_EQ(At(scaled, 20, 9), "255,255,255");
  if (GetParam() == Kind::kQt) {
    window->MakeKeyAndOrderFront();
    const Pixels shown = GrabPixels(*view);
    ASSERT_EQ(shown.width, 40);
    // Still the scaled image: rows 12 and 27 lie well inside the red band (10 to 19) and the blue
    // one (20 to 29).
    EXPECT_EQ(At(shown, 20, 12), "255,0,0");
    EXPECT_EQ(At(shown, 20, 27), "0,0,255");
  }
}

TEST(SmallServicesImageTest, ImagesComeFromPNGBytesAndGoBackAtTheirDrawnSize) {
  auto image = TwoBands(20, 10);
  ASSERT_TRUE(image);
  const NSData png = image->PNGRepresentation();
  ASSERT_GE(png.size(), 8u);
  // The PNG signature has eight bytes, the letters being the second to fourth; the size is
  // asserted first so that these iterators stay in range.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  auto back = NSImage::ImageWithData(png);
  ASSERT_TRUE(back);
  // PNG is lossless, so the bytes must match exactly.
  EXPECT_EQ(back->Rgba().rgba, image->Rgba().rgba);
  // The pixels stay 20 x 10; the new size is what the next PNG must come out at.
  image->SetSize(NSSize{16, 16});
  auto small = NSImage::ImageWithData(image->PNGRepresentation());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Rgba().width, 16);
  EXPECT_EQ(small->Rgba().height, 16);
  // Bad input yields null rather than an image: three bytes that are no PNG, then a 2 x 2 picture
  // with 3 bytes where 16 are needed.
  EXPECT_FALSE(NSImage::ImageWithData(NSData{1, 2, 3}));
  EXPECT_FALSE(NSImage::ImageWithPixels(Pixels{2, 2, {0, 0, 0}}));
}

TEST_P(SmallServicesTest, TheMainScreenIs1280By1024AllVisible) {
  BackendScope backend(GetParam());
  auto screen = NSScreen::MainScreen();
  const NSRect frame = screen->Frame(), visible = screen->VisibleFrame();
  EXPECT_TRUE(NSEqualRects(frame, NSMakeRect(0, 0, 1280, 1024)));
  EXPECT_TRUE(NSEqualRects(visible, NSMakeRect(0, 0, 1280, 1024)));
}

// Records the actions it is sent, with their senders.
class Delayed final : public Responder {
 public:
  Delayed() {
    DeclareAction("tick:", [this](NSObject* sender) { heard.push_back(Name(sender) + " tick"); });
    DeclareAction("tock:", [this](NSObject* sender) {
      heard.push_back(Name(sender) + " tock");
      // An action may cancel what is still pending.
      if (cancelInTock) CancelPreviousPerformRequests();
    });
  }
  static std::string Name(NSObject* o) { return o ? o->ClassName() : "nil"; }
  std::vector<std::string> heard;
  bool cancelInTock = false;
};

// Lets delayed actions run. The recording backend runs its loop for the given seconds and ignores
// the condition; Qt spins until the condition holds and ignores the seconds, so callers must
// supply both.
void RunFor(BackendScope& backend, double seconds, const std::function<bool()>& done) {
  if (RecordingBackend* r = backend.Recording()) {
    r->RunUntil(seconds);
  } else {
    SpinUntil(done);
  }
}

TEST_P(SmallServicesTest, ActionsRunAfterTheirDelayInOrderAndCancelledOnesNever) {
  BackendScope backend(GetParam());
  orv_test::FakeClock clock;
  auto target = std::make_shared<Delayed>();
  auto image = TwoBands(2, 2);
  const struct {
    const char* name;
    std::function<void(Delayed&)> cancel;
    std::vector<std::string> heard;
  } rows[] = {
      {"none cancelled", [](Delayed&) {}, {"NSImage tock", "nil tick", "nil tick"}},
      {"all cancelled", [](Delayed& d) { d.CancelPreviousPerformRequests(); }, {}},
      {"the ticks of nil cancelled",
       [](Delayed& d) { d.CancelPreviousPerformRequests("tick:", nullptr); },
       {"NSImage tock"}},
      {"a tick of another object: none",
       [&](Delayed& d) { d.CancelPreviousPerformRequests("tick:", image.get()); },
       {"NSImage tock", "nil tick", "nil tick"}},
      {"cancelled by the first to run",
       [](Delayed& d) { d.cancelInTock = true; },
       {"NSImage tock"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    target->heard.clear();
    target->cancelInTock = false;
    // Queued out of date order, so the tock at 0.5 heard first shows that dates decide, not the
    // order of the calls.
    target->PerformAfterDelay("tick:", nullptr, 2.0);
    target->PerformAfterDelay("tock:", image, 0.5);
    target->PerformAfterDelay("tick:", nullptr, 3.0);
    // The target is shared by the rows, so exactly three also means that the row before left
    // nothing behind.
    EXPECT_EQ(target->PendingPerformRequests(), 3u);
    // Nothing runs before the loop does.
    EXPECT_TRUE(target->heard.empty());
    row.cancel(*target);
    // A mark past the last date: what is still pending has run by then.
    auto mark = std::make_shared<Delayed>();
    // The mark is an object of its own, so cancelling the target's requests leaves it pending. It
    // gives Qt something to wait for even in the row where nothing is heard.
    mark->PerformAfterDelay("tick:", nullptr, 5.0);
    RunFor(backend, 10.0, [&] { return !mark->heard.empty(); });
    EXPECT_EQ(target->heard, row.heard);
    EXPECT_EQ(target->PendingPerformRequests(), 0u);
  }
}

TEST(SmallServicesDelayTest, TheDelayIsOnTheOneClock) {
  BackendScope backend(Kind::kRecording);
  orv_test::FakeClock clock;
  auto target = std::make_shared<Delayed>();
  target->PerformAfterDelay("tick:", nullptr, 2.0);
  backend.Recording()->RunUntil(1.9);
  EXPECT_TRUE(target->heard.empty());
  // The argument counts from the present time: 1.9 and then 0.2 reach 2.1, just past the action's
  // 2.0.
  backend.Recording()->RunUntil(0.2);
  EXPECT_EQ(target->heard, std::vector<std::string>{"nil tick"});
}

TEST_P(SmallServicesTest, AURLGoesToXdgOpenAsItsOneArgument) {
  BackendScope backend(GetParam());
  // The ampersand, dollar, brackets, space and semicolon would be split or expanded by a shell;
  // the URL must arrive whole and unchanged.
  const std::string url = "https://www.orv.example/support?a=1&b=$(x) ;-";
  if (RecordingBackend* r = backend.Recording()) {
    NSWorkspace::SharedWorkspace().OpenURL(url);
    EXPECT_EQ(r->Journal(), std::vector<std::string>{"open " + url});
    return;
  }
  orv_test::TempFolder folder("orv-appkit-url");
  orv_test::EnvironmentScope env;
  // The folder's bin comes first so that the recording script is found before any installed
  // xdg-open; the system folders remain for the tools a script may need.
  env.Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  orv_test::InstallRecordingScript(folder, "xdg-open");
  orv_test::LaunchRecord record(folder, "url");
  NSWorkspace::SharedWorkspace().OpenURL(url);
  EXPECT_EQ(record.Arguments(), std::vector<std::string>{url});
}

TEST(SmallServicesBeepTest, SysBeepIsTheBeep) {
  BackendScope backend(Kind::kRecording);
  // The argument leaves no trace in the journal: both calls record the same entry.
  SysBeep(10);
  NSBeep();
  EXPECT_EQ(backend.Recording()->Journal(), (std::vector<std::string>{"beep", "beep"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SmallServicesTest,
                         ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test

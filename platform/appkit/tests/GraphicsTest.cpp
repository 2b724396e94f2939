// Drawing: images of every depth read from their bottom-up buffers, the
// buffer's last row on top in flipped and unflipped views; rectangles
// filled in the view's direction; outlines stroked with dashes at a phase;
// a view's drawing shown by its Qt widget.
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/QtGraphics.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// Draws what it is given.
class Canvas final : public NSView {
 public:
  Canvas(NSRect frame, bool flipped, std::function<void()> draw)
      : NSView(frame), fDraw(std::move(draw)) {
    SetFlipped(flipped);
  }
  void DrawRect(const NSRect&) override {
    ++draws;
    fDraw();
  }
  int draws = 0;

 private:
  std::function<void()> fDraw;
};

// The pixel at (x, y), rows top to bottom, as "r,g,b".
std::string At(const Pixels& p, int x, int y) {
  const unsigned char* px = p.rgba.data() + (std::size_t(y) * std::size_t(p.width) + x) * 4;
  return std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
}

std::string Grey(int v) {
  return std::to_string(v) + "," + std::to_string(v) + "," + std::to_string(v);
}

struct ImageCase {
  const char* name;
  int depth;
  std::uint32_t bytesPerRow;
  // The buffer: 3 rows of 2 pixels, row 0 first (the bottom one drawn).
  std::vector<std::uint8_t> buffer;
  // What each drawn row shows, top row first, "pixel pixel".
  std::vector<std::string> shown;
};

const ImageCase kImages[] = {
    {"RGB 24, rows padded to 8 bytes",
     24,
     8,
     {1, 2, 3, 4, 5, 6, 0, 0, 11, 12, 13, 14, 15, 16, 0, 0, 21, 22, 23, 24, 25, 26, 0, 0},
     {"21,22,23 24,25,26", "11,12,13 14,15,16", "1,2,3 4,5,6"}},
    {"grey 8",
     8,
     2,
     {0, 10, 100, 110, 200, 255},
     {Grey(200) + " " + Grey(255), Grey(100) + " " + Grey(110), Grey(0) + " " + Grey(10)}},
    // Two pixels a byte, the high nibble first: n shows as n × 17.
    {"grey 4",
     4,
     1,
     {0x0F, 0x13, 0xA5},
     {Grey(170) + " " + Grey(85), Grey(17) + " " + Grey(51), Grey(0) + " " + Grey(255)}},
    // The most significant bit first: 0 black, 1 white.
    {"grey 1",
     1,
     1,
     {0x80, 0x40, 0xC0},
     {Grey(255) + " " + Grey(255), Grey(0) + " " + Grey(255), Grey(255) + " " + Grey(0)}},
};

TEST(GraphicsTest, ImagesOfEachDepthShowTheirLastBufferRowOnTop) {
  BackendScope scope(Kind::kRecording);
  for (const ImageCase& c : kImages) {
    for (bool flipped : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (flipped ? ", flipped view" : ", view y up"));
      BufferImage image{c.buffer.data(), 2, 3, c.depth, c.bytesPerRow};
      ASSERT_TRUE(IsDrawable(image));
      Canvas view(NSMakeRect(0, 0, 2, 3), flipped,
                  [&] { CurrentContext()->Draw(image, NSMakeRect(0, 0, 2, 3)); });
      const Pixels p = DrawView(view);
      ASSERT_EQ(p.width, 2);
      ASSERT_EQ(p.height, 3);
      for (int y = 0; y < 3; ++y) EXPECT_EQ(At(p, 0, y) + " " + At(p, 1, y), c.shown[y]) << y;
      // The same drawn into a window's kind of image (32-bit: straight in).
      OffscreenImage offscreen(2, 3);
      offscreen.Display(view, NSMakeRect(0, 0, 2, 3));
      const Pixels q = offscreen.ToPixels();
      for (int y = 0; y < 3; ++y) EXPECT_EQ(At(q, 0, y) + " " + At(q, 1, y), c.shown[y]) << y;
    }
  }
}

// A band of a picture drawn at its size into 32-bit images: only the
// dirty rows change, each pixel from its buffer row (the last on top), the
// painter's offset and clip region (two rectangles) kept.
TEST(GraphicsTest, BandsAreDrawnOnlyWhereDirtyAtThePaintersOffset) {
  BackendScope scope(Kind::kQt);
  constexpr int kW = 7, kH = 5, kRow = 24;  // rows padded
  std::vector<std::uint8_t> buffer(kRow * kH, 0);
  for (int r = 0; r < kH; ++r) {
    for (int x = 0; x < kW; ++x) {
      for (int c = 0; c < 3; ++c) buffer[r * kRow + x * 3 + c] = std::uint8_t(10 * r + x + 100 * c);
    }
  }
  BufferImage image{buffer.data(), kW, kH, 24, kRow};
  const NSRect into = NSMakeRect(2, 3, kW, kH);
  Canvas view(NSMakeRect(0, 0, 12, 10), true, [&] {
    NSColor{1, 0, 0, 1}.Set();
    NSRectFill(NSMakeRect(0, 0, 12, 10));
    CurrentContext()->Draw(image, into);
  });
  // What a pixel of the view shows when it was drawn.
  auto expected = [&](int x, int y) {
    if (x < 2 || x >= 2 + kW || y < 3 || y >= 3 + kH) return std::string("255,0,0");
    const std::uint8_t* p = buffer.data() + (kH - 1 - (y - 3)) * kRow + (x - 2) * 3;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  const struct {
    const char* name;
    int dx, dy;               // the painter's offset in the image
    std::vector<QRect> clip;  // in the view's coordinates
  } rows[] = {
      {"an offscreen image's band", 0, 0, {QRect(0, 4, 12, 2)}},
      {"a moved painter clipped to two rectangles", 5, 7, {QRect(0, 4, 12, 2), QRect(3, 7, 2, 1)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
      QPainter painter(&target);
      painter.translate(row.dx, row.dy);
      QRegion clip;
      for (const QRect& r : row.clip) clip += r;
      painter.setClipRegion(clip);
      PaintView(view, painter, NSMakeRect(0, 0, 12, 10));
    }
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const int vx = x - row.dx, vy = y - row.dy;
        bool dirty = false;
        for (const QRect& r : row.clip) dirty = dirty || r.contains(vx, vy);
        const QRgb px = target.pixel(x, y);
        const std::string shown = std::to_string(qRed(px)) + "," + std::to_string(qGreen(px)) +
                                  "," + std::to_string(qBlue(px));
        ASSERT_EQ(shown, dirty ? expected(vx, vy) : "255,255,255") << x << "," << y;
      }
    }
  }
  // The offscreen image's own band.
  OffscreenImage offscreen(12, 10);
  offscreen.Display(view, NSMakeRect(0, 4, 12, 2));
  const Pixels p = offscreen.ToPixels();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(At(p, x, y), y == 4 || y == 5 ? expected(x, y) : "255,255,255") << x << "," << y;
    }
  }
}

TEST(GraphicsTest, ImagesThatCannotBeReadDrawNothing) {
  BackendScope scope(Kind::kRecording);
  const std::vector<std::uint8_t> buffer(64, 0);
  const BufferImage bad[] = {
      {buffer.data(), 2, 3, 16, 8},  // no such depth
      {buffer.data(), 2, 3, 24, 5},  // a row of 6 bytes in 5
      {buffer.data(), 0, 3, 8, 2},   // no width
      {buffer.data(), 2, 0, 8, 2},   // no height
      {nullptr, 2, 3, 8, 2},         // no data
  };
  for (const BufferImage& image : bad) {
    EXPECT_FALSE(IsDrawable(image)) << image.bitsPerPixel << " " << image.bytesPerRow;
    Canvas view(NSMakeRect(0, 0, 2, 3), true,
                [&] { CurrentContext()->Draw(image, NSMakeRect(0, 0, 2, 3)); });
    EXPECT_EQ(At(DrawView(view), 0, 0), Grey(255));
  }
}

// A fill of the bottom row lands at the bottom of a view with y up, at the
// top of a flipped one.
TEST(GraphicsTest, FillsFollowTheViewsDirection) {
  BackendScope scope(Kind::kRecording);
  for (bool flipped : {true, false}) {
    SCOPED_TRACE(flipped ? "flipped" : "y up");
    Canvas view(NSMakeRect(0, 0, 4, 4), flipped, [] {
      NSColor::BlackColor().Set();
      NSRectFill(NSMakeRect(0, 0, 4, 1));
    });
    const Pixels p = DrawView(view);
    const int black = flipped ? 0 : 3, white = flipped ? 3 : 0;
    EXPECT_EQ(At(p, 2, black), Grey(0));
    EXPECT_EQ(At(p, 2, white), Grey(255));
    EXPECT_EQ(At(p, 2, 1), Grey(255));
  }
}

// An image laid over what is drawn at its opacity: black over white at
// half opacity is mid grey, at full opacity black, at none white.
TEST(GraphicsTest, ImagesAreLaidOverAtTheirOpacity) {
  BackendScope scope(Kind::kRecording);
  Pixels black;
  black.width = black.height = 2;
  black.rgba = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const NSImage image(black);
  const struct {
    double opacity;
    int lo, hi;  // the grey drawn, within rounding
  } rows[] = {{1.0, 0, 0}, {0.5, 127, 128}, {0.0, 255, 255}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.opacity);
    Canvas view(NSMakeRect(0, 0, 4, 4), false,
                [&] { CurrentContext()->Draw(image, NSMakeRect(1, 1, 2, 2), row.opacity); });
    const Pixels p = DrawView(view);
    const int grey = p.rgba[(std::size_t(1) * 4 + 1) * 4];
    EXPECT_GE(grey, row.lo);
    EXPECT_LE(grey, row.hi);
    EXPECT_EQ(At(p, 0, 0), Grey(255));
  }
}

// The outline's top edge along {1, 1, 18, 8}: dashes of 5 on and 3 off,
// starting `phase` into the pattern; the row inside stays white.
TEST(GraphicsTest, OutlinesAreDashedFromTheirPhase) {
  BackendScope scope(Kind::kRecording);
  const struct {
    double phase;
    const char* topEdge;  // columns 1 to 18: # black, . white
  } cases[] = {
      {0, "#####...#####...##"},
      {1, "####...#####...###"},
      {5, "...#####...#####.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    Canvas view(NSMakeRect(0, 0, 20, 10), true, [&] {
      NSColor::BlackColor().Set();
      NSBezierPath path = NSBezierPath::BezierPathWithRect(NSMakeRect(1, 1, 18, 8));
      path.SetLineWidth(1);
      const double dash[] = {5, 3};
      path.SetLineDash(dash, 2, c.phase);
      path.Stroke();
    });
    const Pixels p = DrawView(view);
    std::string edge;
    for (int x = 1; x <= 18; ++x) edge += At(p, x, 1) == Grey(0) ? '#' : '.';
    EXPECT_EQ(edge, c.topEdge);
    EXPECT_EQ(At(p, 0, 1), Grey(255));
    EXPECT_EQ(At(p, 5, 2), Grey(255));
    EXPECT_EQ(At(p, 19, 1), Grey(255));
  }
  // Solid: the whole outline, its four edges' pixels.
  Canvas view(NSMakeRect(0, 0, 20, 10), true, [] {
    NSColor::BlackColor().Set();
    NSBezierPath::BezierPathWithRect(NSMakeRect(1, 1, 18, 8)).Stroke();
  });
  const Pixels p = DrawView(view);
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{1, 1}, {18, 1}, {18, 8}, {1, 8}, {10, 8}, {1, 5}})
    EXPECT_EQ(At(p, x, y), Grey(0)) << x << "," << y;
  EXPECT_EQ(At(p, 19, 9), Grey(255));
  EXPECT_EQ(At(p, 10, 5), Grey(255));
}

// On Qt the view's widget paints through its -drawRect:.
TEST(GraphicsTest, AViewsWidgetShowsItsDrawing) {
  BackendScope scope(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 60, 40));
  auto view = std::make_shared<Canvas>(NSMakeRect(0, 0, 60, 40), true, [] {
    NSColor{1, 0, 0, 1}.Set();
    NSRectFill(NSMakeRect(0, 0, 30, 40));
  });
  window->ContentView()->AddSubview(view);
  window->MakeKeyAndOrderFront();
  const Pixels p = GrabPixels(*view);
  ASSERT_EQ(p.width, 60);
  EXPECT_EQ(At(p, 10, 10), "255,0,0");
  EXPECT_NE(At(p, 50, 10), "255,0,0");
  EXPECT_GT(view->draws, 0);
}

// A view's redisplays are drawn at once by DisplayIfNeeded, with the
// rectangle asked (a document view in a scroll view on Qt); nothing is
// drawn on the recording backend.
class Dirty final : public NSView {
 public:
  using NSView::NSView;
  bool IsFlipped() const override { return true; }
  void DrawRect(const NSRect& dirty) override { drawn.push_back(dirty); }
  std::vector<NSRect> drawn;
};

TEST(GraphicsTest, RedisplaysAreDrawnAtOnceWhenAsked) {
  for (Kind kind : {Kind::kQt, Kind::kRecording}) {
    SCOPED_TRACE(KindName(kind));
    BackendScope scope(kind);
    auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 300, 200));
    auto scroll = std::make_shared<NSScrollView>(NSMakeRect(0, 0, 300, 200));
    window->ContentView()->AddSubview(scroll);
    auto view = std::make_shared<Dirty>(NSMakeRect(0, 0, 280, 180));
    scroll->SetDocumentView(view);
    window->MakeKeyAndOrderFront();
    // On screen once the platform has exposed it (Qt: from its loop).
    while (!IsOnScreen(*window)) RunModalSessionStep(*window);
    DisplayIfNeeded(*window);
    view->drawn.clear();
    view->SetNeedsDisplayInRect(NSMakeRect(0, 40, 280, 20));
    DisplayIfNeeded(*window);
    if (kind == Kind::kRecording) {
      EXPECT_TRUE(view->drawn.empty());
      continue;
    }
    ASSERT_EQ(view->drawn.size(), 1u);
    EXPECT_TRUE(NSEqualRects(view->drawn[0], NSMakeRect(0, 40, 280, 20)));
    // Nothing owed: nothing drawn.
    DisplayIfNeeded(*window);
    EXPECT_EQ(view->drawn.size(), 1u);
  }
}

// The offscreen image: a view's repaint of a rectangle and plain rows drawn.
TEST(GraphicsTest, AnOffscreenImageTakesAViewsRepaintAndPlainRows) {
  BackendScope scope(Kind::kQt);
  auto view = std::make_shared<Canvas>(NSMakeRect(0, 0, 40, 30), true, [] {
    NSColor{0, 0, 1, 1}.Set();
    NSRectFill(NSMakeRect(0, 0, 40, 30));
  });
  OffscreenImage image(50, 40);
  image.Display(*view, NSMakeRect(0, 10, 40, 5));
  const std::uint8_t rows[] = {255, 0, 0, 0, 255, 0};  // one row of two pixels
  image.DrawRGBRows(rows, 2, 1, 6, 45, 35);
  const Pixels p = image.ToPixels();
  ASSERT_EQ(p.width, 50);
  ASSERT_EQ(p.height, 40);
  EXPECT_EQ(At(p, 5, 9), "255,255,255");  // above the rectangle
  EXPECT_EQ(At(p, 5, 10), "0,0,255");
  EXPECT_EQ(At(p, 5, 14), "0,0,255");
  EXPECT_EQ(At(p, 5, 15), "255,255,255");  // below it
  EXPECT_EQ(At(p, 45, 35), "255,0,0");
  EXPECT_EQ(At(p, 46, 35), "0,255,0");
  EXPECT_EQ(At(p, 47, 35), "255,255,255");
}

}  // namespace
}  // namespace orv::appkit::test

#pragma once
// Drawing. A view draws itself in -drawRect: (NSView::DrawRect) into the
// current graphics context, which is set around the call: a QPainter on
// the view's widget while Qt paints it (Qt backend), or on an image of the
// view's bounds (orv::appkit::DrawView, any backend, for tests). Drawing
// is in the view's coordinates, y down in a flipped view and up otherwise,
// one unit a pixel; it is not antialiased. Main thread only.
//
// The calls are the ones the preview draws: a rectangle filled, an image
// drawn into a rectangle, a rectangle's outline stroked with a line width
// and a dash pattern (NSBezierPath) in the colour set last (NSColor::Set).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGeometry.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"

class NSImage;

namespace orv::appkit {

// An image over its owner's buffer, read in place while it is drawn: 24
// bits RGB (red, green, blue bytes), or grey of 8, 4 or 1 bits (0 black;
// 4- and 1-bit pixels from each byte's most significant bits). Rows of
// `bytesPerRow` bytes lie bottom-up: the buffer's last row is drawn at the
// top of the rectangle (the first line a scan gives goes there). 24, 8 and
// 1 bits are drawn from the buffer itself; 4 bits are widened to 8, the
// rows in the drawn part only.
struct BufferImage {
  const std::uint8_t* data = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerPixel = 0;
  std::uint32_t bytesPerRow = 0;
};
// A positive width and height, a depth of 24, 8, 4 or 1, rows that hold
// their pixels, data.
bool IsDrawable(const BufferImage& image);

class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;
  virtual void Fill(const NSRect& rect, const NSColor& colour) = 0;
  // The outline of `rect` (its edges' pixels), dashes `dash` (on, off, …
  // lengths; empty: solid) starting `phase` units into the pattern.
  virtual void Stroke(const NSRect& rect, const NSColor& colour, double width,
                      const std::vector<double>& dash, double phase) = 0;
  // Nothing for an image that is not drawable.
  virtual void Draw(const BufferImage& image, const NSRect& into) = 0;
  // An image's pixels into the rectangle, its first row on top, laid over
  // what is there at `opacity` (1 opaque, 0.5 half).
  virtual void Draw(const NSImage& image, const NSRect& into, double opacity) = 0;

  // The colour NSColor::Set gave last (black at first).
  NSColor colour{0, 0, 0, 1};
};

// The context -drawRect: draws into; null outside it.
GraphicsContext* CurrentContext();

// What the view's -drawRect: draws over white, as RGBA rows of its bounds'
// size (the view's subviews are not drawn).
Pixels DrawView(NSView& view);

// The redisplays asked of the window's views so far (SetNeedsDisplay…),
// drawn now rather than when the loop next runs: on Qt the window's
// repaint of its dirty region into its backing store, as Qt's loop does
// it, for a window on screen (IsOnScreen); nothing on the recording
// backend. Main thread only.
void DisplayIfNeeded(NSWindow& window);
// The window can be drawn on: shown and, on Qt, exposed by the platform
// (which it hears from Qt's loop after it is shown); on the recording
// backend, shown.
bool IsOnScreen(NSWindow& window);

// An offscreen image in the format of a window's backing store, white at
// first: a drawing target for measuring and checking drawing without a
// window (Qt: a QImage and a QPainter on it). Main thread only.
class OffscreenImage {
 public:
  OffscreenImage(int width, int height);
  ~OffscreenImage();
  OffscreenImage(const OffscreenImage&) = delete;
  OffscreenImage& operator=(const OffscreenImage&) = delete;
  int Width() const;
  int Height() const;
  // Plain image drawing (QPainter::drawImage): 24-bit RGB rows, top to
  // bottom, their top left at (x, y), y down, a pixel a unit.
  void DrawRGBRows(const std::uint8_t* rows, int width, int height, std::size_t bytesPerRow, int x,
                   int y);
  // A view's repaint as its widget does it: what its -drawRect: draws in
  // `dirty` (the view's coordinates; the painter clipped to it), its bounds
  // at the image's top left.
  void Display(NSView& view, const NSRect& dirty);
  Pixels ToPixels() const;

 private:
  struct Image;
  std::unique_ptr<Image> fImage;
};

}  // namespace orv::appkit

// Fills the rectangle in the colour set last.
void NSRectFill(const NSRect& rect);

class NSBezierPath {
 public:
  static NSBezierPath BezierPathWithRect(const NSRect& rect);
  void SetLineWidth(double width) { fWidth = width; }
  // `count` lengths of `pattern`; a count of 0 draws solid lines.
  void SetLineDash(const double* pattern, int count, double phase);
  // Strokes the outline in the colour set last.
  void Stroke() const;

 private:
  NSRect fRect{};
  double fWidth = 1;
  std::vector<double> fDash;
  double fPhase = 0;
};

#pragma once
// The graphics context over a QPainter (for the Qt backend's widgets and
// DrawView): the view's coordinates mapped to the painter's, and the
// context made current for the life of the object.

#include <QPainter>

#include "platform/appkit/NSGraphics.h"

namespace orv::appkit {

// A static text wraps at word boundaries within its width when its frame
// is two lines high or more (a line `lineHeight` high); on one line it is
// cut at its frame.
inline bool LabelWraps(double lineHeight, double frameHeight) {
  return frameHeight >= 2 * lineHeight;
}

class PainterContext final : public GraphicsContext {
 public:
  // `height` is the view's bounds height (a view that is not flipped has
  // y up).
  PainterContext(QPainter& painter, bool flipped, double height);
  ~PainterContext() override;
  PainterContext(const PainterContext&) = delete;
  PainterContext& operator=(const PainterContext&) = delete;

  void Fill(const NSRect& rect, const NSColor& colour) override;
  void Stroke(const NSRect& rect, const NSColor& colour, double width,
              const std::vector<double>& dash, double phase) override;
  void Draw(const BufferImage& image, const NSRect& into) override;
  void Draw(const NSImage& image, const NSRect& into, double opacity) override;

 private:
  bool DrawDirect(const BufferImage& image, const NSRect& into);
  bool DrawUnscaled(const BufferImage& image, const NSRect& into);

  QPainter& fPainter;
  bool fFlipped;
  GraphicsContext* fPrevious;
};

// Draws `view` through its DrawRect into `painter` (already on the view's
// area), the dirty rectangle in view coordinates.
void PaintView(NSView& view, QPainter& painter, const NSRect& dirty);

}  // namespace orv::appkit

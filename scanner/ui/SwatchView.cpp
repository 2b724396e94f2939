// The swatch and the glass background.
#include "scanner/ui/SwatchView.h"

#include "platform/appkit/NSGraphics.h"
#include "scanner/services/KivraTypes.h"
#include "scanner/services/StateValues.h"

namespace {

// A 16-bit component as a fraction; 0 outside the scale.
float Component(std::int32_t value) {
  // The division is done in double: 65535 gives exactly 1 and 32768 just over 0.5.
  const float f = float(value / 65535.0);
  // Too large a value is not clamped to full: 70000 gives about 1.07 and so becomes 0.
  return f < 0.0f || f > 1.0f ? 0.0f : f;
}

NSColor White(double level) { return {level, level, level, 1.0}; }

}  // namespace

SwatchView::~SwatchView() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

void SwatchView::AwakeFromNib() {
  // shared_from_this needs an owning shared_ptr, so this cannot move into the constructor.
  NSNotificationCenter::DefaultCenter().AddObserver(
      std::static_pointer_cast<SwatchView>(shared_from_this()), &SwatchView::CheckSwatchColor,
      std::string("SwatchUpdateNotification"));
  m_fRed = m_fGreen = m_fBlue = 0;
}

void SwatchView::CheckSwatchColor(const NSNotification&) {
  // Zeroed first, so a component that GetColorValue leaves unwritten reads as 0.
  KV_COLOR_VAL colour{};
  StateValues::Instance().GetColorValue(&colour);
  m_fRed = Component(colour.red);
  m_fGreen = Component(colour.green);
  m_fBlue = Component(colour.blue);
  SetNeedsDisplay();
}

void SwatchView::DrawRect(const NSRect&) {
  NSColor{m_fRed, m_fGreen, m_fBlue, 1.0}.Set();
  NSRectFill(Bounds());
}

void OrvUIGlassView::DrawRect(const NSRect&) {
  const NSRect b = Bounds();
  // A height of 40 gives two bands of 20, the darker one from the bottom edge.
  const double half = b.size.height * 0.5;
  White(0.905).Set();
  NSRectFill(NSMakeRect(b.origin.x, b.origin.y, b.size.width, half));
  White(0.99).Set();
  NSRectFill(NSMakeRect(b.origin.x, b.origin.y + half, b.size.width, half));
  // Stroked last, or the two fills would cover the inner part of the line.
  White(0.75).Set();
  NSBezierPath::BezierPathWithRect(b).Stroke();
}

#pragma once
// Two small views of the main window: the swatch, in the colour of the
// preview pixel under the pointer (the preview posts
// "SwatchUpdateNotification" after putting it in StateValues), and the
// two-tone glass behind groups of controls. Main thread only.

#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/NSNotificationCenter.h"

class SwatchView : public NSImageView {
 public:
  using NSImageView::NSImageView;
  ~SwatchView() override;
  std::string ClassName() const override { return "SwatchView"; }

  // Listens for the preview's colour; black until it is heard. Views hear
  // no -awakeFromNib here: the class's factory calls it once it is made.
  void AwakeFromNib();
  // Takes StateValues' colour (16-bit components): a component outside
  // 0…65535 shows as 0.
  void CheckSwatchColor(const NSNotification& notification);
  void DrawRect(const NSRect& dirty) override;

  float Red() const { return m_fRed; }
  float Green() const { return m_fGreen; }
  float Blue() const { return m_fBlue; }

 private:
  float m_fRed = 0;
  float m_fGreen = 0;
  float m_fBlue = 0;
};

// White 0.99 over its upper half, 0.905 over its lower half (y up), framed
// in 0.75.
class OrvUIGlassView : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "OrvUIGlassView"; }
  void DrawRect(const NSRect& dirty) override;
};

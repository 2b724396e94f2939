// The colour tool and its hue wheel.
#include <cmath>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Nib.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"

namespace {

// Lets the user set saturation and midtone hue in a ScanControl, either from a panel of fields, a
// slider, steppers and arrow buttons, or by clicking on a wheel. The ScanControl holds the values.
// Handlers write to it, and both classes read it back to redraw when
// "UpdateUIControlsNotification" arrives. The wheel also redraws straight after its own clicks.
// SetScanControl on the panel hands the same pointer to the wheel, and until it is set the
// handlers change nothing. Hue runs from -1 to 1 on each axis in the control and is shown as whole
// hundredths, with Y's sign reversed.
constexpr std::int32_t kColour = 0;
// The wheel's margin on each side, in points.
constexpr double kMargin = 5;

// A shown value moved 0.05 away from zero.
double Biased(double v) { return v > 0 ? v + 0.05 : v < 0 ? v - 0.05 : v; }

// The marker's rectangle around (x, y).
NSRect MarkerRect(float x, float y) { return NSMakeRect(double(x) - 2, double(y) - 3, 5, 5); }

}  // namespace

// ---- the wheel

ColorWheelView::~ColorWheelView() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

// Registration needs shared_from_this, so the view must already be owned by a shared_ptr; that
// rules out doing this in the constructor. The destructor removes the observer.
void ColorWheelView::AwakeFromNib() {
  NSNotificationCenter::DefaultCenter().AddObserver(
      std::static_pointer_cast<ColorWheelView>(shared_from_this()),
      &ColorWheelView::UpdateUIControls, std::string("UpdateUIControlsNotification"));
  // A negative x means there is no marker position yet, and DrawRect tests for it.
  m_pt[0] = m_pt[1] = -1.0f;
}

// Replaces the old tracking rectangle so that only one is held. The new one takes the bounds as
// they are now, so a later resize is not followed until this is called again.
void ColorWheelView::SetScanControl(ScanControl* control) {
  if (m_tracking) RemoveTrackingRect(m_tracking);
  m_tracking = AddTrackingRect(Bounds());
  m_pScanControl = control;
  Refresh();
}

// The type starts at -1, so having no control counts as not colour.
bool ColorWheelView::IsColour() const {
  std::int32_t type = -1;
  if (m_pScanControl) m_pScanControl->get_ImageType(&type);
  return type == kColour;
}

void ColorWheelView::UpdateUIControls(const NSNotification&) { Refresh(); }

void ColorWheelView::Refresh() {
  if (!m_pScanControl) return;
  double x = 0, y = 0;
  m_pScanControl->get_MidtoneHueX(&x);
  m_pScanControl->get_MidtoneHueY(&y);
  const NSRect b = Bounds();
  // Maps -1..1 onto the width inside the margins. With a view 110 wide, -1 gives 5, 0 gives 55 and
  // 1 gives 105.
  m_pt[0] = float((x + 1) * (b.size.width - 2 * kMargin) * 0.5 + kMargin);
  // Y is negated, so a hue of -1 lies at the largest view coordinate and 1 at the margin.
  m_pt[1] = float((-y + 1) * (b.size.height - 2 * kMargin) * 0.5 + kMargin);
  m_enabled = IsColour();
  SetNeedsDisplay();
}

// The inverse of the mapping in Refresh: 110 wide, a click 80 points in gives (80 - 5) * 2 / 100 -
// 1 = 0.5. Refresh then reads the hue back, so the marker shows what the control holds rather than
// where the mouse was.
void ColorWheelView::SetHue(const NSEvent& event) {
  if (!m_pScanControl || !IsColour()) return;
  const NSPoint at = event.LocationInWindow();
  // Taking off the frame's origin turns window coordinates into local ones as long as the
  // superview's origin is the window's.
  const NSRect f = Frame(), b = Bounds();
  const double x = (at.x - f.origin.x - kMargin) * 2 / (b.size.width - 2 * kMargin) - 1;
  const double y = -((at.y - f.origin.y - kMargin) * 2 / (b.size.height - 2 * kMargin) - 1);
  m_pScanControl->put_MidtoneHueX(double(float(x)));
  m_pScanControl->put_MidtoneHueY(double(float(y)));
  Refresh();
}

void ColorWheelView::MouseDown(const NSEvent& event) { SetHue(event); }
void ColorWheelView::MouseDragged(const NSEvent& event) { SetHue(event); }

void ColorWheelView::MouseMoved(const NSEvent& event) {
  if (!IsColour()) return;
  const NSPoint at = event.LocationInWindow();
  const NSPoint local{at.x - Frame().origin.x, at.y - Frame().origin.y};
  // The same rectangle that DrawRect outlines, with its far edges excluded: a marker at (55, 55)
  // covers x from 53 up to 58 and y from 52 up to 57.
  const NSRect marker = MarkerRect(m_pt[0], m_pt[1]);
  const bool inside = local.x >= marker.origin.x && local.x < marker.origin.x + marker.size.width &&
                      local.y >= marker.origin.y && local.y < marker.origin.y + marker.size.height;
  (inside ? NSCursor::CrosshairCursor() : NSCursor::ArrowCursor()).Set();
}

// Mouse-moved events go to the first responder and only when the window accepts them, so
// MouseMoved needs both calls. MouseExited turns the events off again.
void ColorWheelView::MouseEntered(const NSEvent&) {
  if (NSWindow* window = Window()) {
    window->SetAcceptsMouseMovedEvents(true);
    window->MakeFirstResponder(std::static_pointer_cast<NSView>(shared_from_this()));
  }
}

void ColorWheelView::MouseExited(const NSEvent&) {
  if (NSWindow* window = Window()) window->SetAcceptsMouseMovedEvents(false);
}

void ColorWheelView::DrawRect(const NSRect&) {
  // The artwork is loaded at the first draw and kept as the view's image.
  if (!Image()) {
    SetImage(
        NSImage::ImageWithContentsOfFile(orv::appkit::MainBundleResources() + "/colorwheel.jpg"));
  }
  if (Image() && orv::appkit::CurrentContext()) {
    orv::appkit::CurrentContext()->Draw(*Image(), Bounds(), 1.0);
  }
  if (m_pt[0] < 0) return;
  // A circle five points across: the layer strokes rectangles only, so its
  // outline is laid out point by point.
  const NSRect r = MarkerRect(m_pt[0], m_pt[1]);
  // Whole coordinates keep the one-point cells below on the point grid.
  const double x = std::floor(r.origin.x), y = std::floor(r.origin.y);
  NSColor::BlackColor().Set();
  // Three cells on each side with the corners left out make a rounded outline of 12 cells in a 5
  // by 5 square.
  for (int i = 1; i <= 3; ++i) {
    NSRectFill(NSMakeRect(x + i, y, 1, 1));
    NSRectFill(NSMakeRect(x + i, y + 4, 1, 1));
    NSRectFill(NSMakeRect(x, y + i, 1, 1));
    NSRectFill(NSMakeRect(x + 4, y + i, 1, 1));
  }
}

// ---- the panel

ColorTool::ColorTool() : NibToolPanel("ColorTool", "ColorDialogRect") {}

// The outlet names and action selectors must match those in the nib. The actions capture this, so
// they must not run after the panel is gone.
void ColorTool::AwakeFromNib() {
  mColorEdit = Outlet<NSTextField>("mColorEdit");
  mColorSlider = Outlet<NSSlider>("mColorSlider");
  mColorArrow = Outlet<NSStepper>("mColorArrow");
  mXEdit = Outlet<NSTextField>("mXEdit");
  mXArrow = Outlet<NSStepper>("mXArrow");
  mYEdit = Outlet<NSTextField>("mYEdit");
  mYArrow = Outlet<NSStepper>("mYArrow");
  mEnhancedButton = Outlet<NSButton>("mEnhancedButton");
  mAutoButton = Outlet<NSButton>("mAutoButton");
  mRedArrowButton = Outlet<NSButton>("mRedArrowButton");
  mYellowArrowButton = Outlet<NSButton>("mYellowArrowButton");
  mGreenArrowButton = Outlet<NSButton>("mGreenArrowButton");
  mCyanArrowButton = Outlet<NSButton>("mCyanArrowButton");
  mBlueArrowButton = Outlet<NSButton>("mBlueArrowButton");
  mMagentaArrowButton = Outlet<NSButton>("mMagentaArrowButton");
  mColorWheelView = Outlet<ColorWheelView>("mColorWheelView");
  Wire(mAutoButton, "AutoButton:", [this] { AutoButton(); });
  Wire(mColorEdit, "ColorEdit:", [this] { ColorEdit(); });
  Wire(mColorSlider, "ColorSlider:", [this] { ColorSlider(); });
  Wire(mColorArrow, "ColorArrow:", [this] { ColorArrow(); });
  Wire(mEnhancedButton, "EnhancedColorButton:", [this] { EnhancedColorButton(); });
  Wire(mXEdit, "XEdit:", [this] { XEdit(); });
  Wire(mXArrow, "XArrow:", [this] { XArrow(); });
  Wire(mYEdit, "YEdit:", [this] { YEdit(); });
  Wire(mYArrow, "YArrow:", [this] { YArrow(); });
  // Each button beside the colour it moves towards on the wheel's
  // artwork: red left, yellow upper left, magenta lower left, cyan right,
  // green upper right, blue lower right.
  Wire(mYellowArrowButton, "LeftUpperButton:", [this] { Nudge(-0.1, -0.1); });
  Wire(mRedArrowButton, "LeftCenterButton:", [this] { Nudge(-0.1, 0); });
  Wire(mMagentaArrowButton, "LeftLowerButton:", [this] { Nudge(-0.1, 0.1); });
  Wire(mGreenArrowButton, "RightUpperButton:", [this] { Nudge(0.1, -0.1); });
  Wire(mCyanArrowButton, "RightCenterButton:", [this] { Nudge(0.1, 0); });
  Wire(mBlueArrowButton, "RightLowerButton:", [this] { Nudge(0.1, 0.1); });
  Wire(Outlet<NSButton>("mHelpButton"),
       "HelpButton:", [] { AppleHelpUtil::LaunchHelp("c_adjust_color.html"); });
  // Clears the pointer, so SetScanControl has to come after this; a control set earlier would be
  // lost.
  m_pScanControl = nullptr;
  m_bShutdown = false;
  Observe("UpdateUIControlsNotification", &ColorTool::UpdateUIControls);
}

// The wheel redraws at once, but the panel's own fields wait for InitValues or the next
// notification.
void ColorTool::SetScanControl(ScanControl* control) {
  m_pScanControl = control;
  if (mColorWheelView) mColorWheelView->SetScanControl(control);
}

// Starts with automatic colour off; Restore can turn it on again from the preference. The enhanced
// flag starts at 0 and any nonzero preference becomes 1. The direct update at the end fills the
// fields without waiting for a notification.
void ColorTool::InitValues() {
  if (!m_pScanControl) return;
  m_pScanControl->put_AutoColorEnabled(0);
  std::int32_t enhanced = 0;
  CChassisPrefs::GetIntValue("EnhancedColor", &enhanced);
  m_pScanControl->put_EnhancedColorEnabled(std::int8_t(enhanced != 0));
  UpdateUIControls({});
}

void ColorTool::AutoButton() {
  // Moving the focus first ends an edit still open in a field before the automatic colour runs.
  if (mColorWheelView) MakeFirstResponder(mColorWheelView);
  if (m_pScanControl) m_pScanControl->AutoColor();
}

void ColorTool::ColorEdit() {
  if (m_pScanControl && mColorEdit) m_pScanControl->put_Saturation(mColorEdit->DoubleValue() / 100);
}

void ColorTool::ColorSlider() {
  if (m_pScanControl && mColorSlider) {
    m_pScanControl->put_Saturation(mColorSlider->DoubleValue() / 100);
  }
}

// Steps from the control's own saturation, not from the rounded number in the field, so fractions
// survive: 0.574 and one step up give 0.584. The hue steppers start from the field instead.
void ColorTool::ColorArrow() {
  const std::int32_t d = TakeStep(mColorArrow.get());
  if (!m_pScanControl) return;
  double saturation = 0;
  m_pScanControl->get_Saturation(&saturation);
  m_pScanControl->put_Saturation(saturation + d * 0.01);
}

void ColorTool::EnhancedColorButton() {
  if (m_pScanControl && mEnhancedButton) {
    m_pScanControl->put_EnhancedColorEnabled(std::int8_t(mEnhancedButton->State()));
  }
}

// Takes hundredths as shown. Typing 29 puts 0.2905, which UpdateUIControls turns into 29.1 and
// cuts back to 29.
void ColorTool::PutHueX(double shown) {
  if (m_pScanControl) m_pScanControl->put_MidtoneHueX(Biased(shown) / 100);
}

// Dividing by -100 undoes the reversed sign of the shown Y: 40 puts -0.4005 and reads back as 40.
void ColorTool::PutHueY(double shown) {
  if (m_pScanControl) m_pScanControl->put_MidtoneHueY(Biased(shown) / -100);
}

void ColorTool::XEdit() {
  if (mXEdit) PutHueX(mXEdit->DoubleValue());
}

void ColorTool::XArrow() {
  const std::int32_t d = TakeStep(mXArrow.get());
  if (mXEdit) PutHueX(mXEdit->DoubleValue() + d);
}

void ColorTool::YEdit() {
  if (mYEdit) PutHueY(mYEdit->DoubleValue());
}

void ColorTool::YArrow() {
  const std::int32_t d = TakeStep(mYArrow.get());
  if (mYEdit) PutHueY(mYEdit->DoubleValue() + d);
}

// An axis with a zero step is neither read nor written. The steps are in the control's units, so
// -0.1 in dy moves the marker up the wheel and raises the shown Y by about 10.
void ColorTool::Nudge(double dx, double dy) {
  if (!m_pScanControl) return;
  double x = 0, y = 0;
  if (dx != 0) {
    m_pScanControl->get_MidtoneHueX(&x);
    m_pScanControl->put_MidtoneHueX(x + dx);
  }
  if (dy != 0) {
    m_pScanControl->get_MidtoneHueY(&y);
    m_pScanControl->put_MidtoneHueY(y + dy);
  }
}

void ColorTool::UpdateUIControls(const NSNotification&) {
  if (!m_pScanControl) return;
  std::int8_t enhanced = 0;
  m_pScanControl->get_EnhancedColorEnabled(&enhanced);
  if (mEnhancedButton) mEnhancedButton->SetState(enhanced ? 1 : 0);
  std::int32_t type = -1;
  m_pScanControl->get_ImageType(&type);
  const bool enabled = type == kColour;
  // The help button is not in this list, so it keeps its state for images that are not colour.
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mAutoButton, mEnhancedButton, mColorEdit, mColorSlider, mColorArrow, mXEdit, mXArrow,
           mYEdit, mYArrow, mRedArrowButton, mYellowArrowButton, mGreenArrowButton,
           mCyanArrowButton, mBlueArrowButton, mMagentaArrowButton}) {
    if (c) c->SetEnabled(enabled);
  }
  double saturation = 0;
  m_pScanControl->get_Saturation(&saturation);
  // The cast cuts off the fraction, so half a hundredth is added first: 0.57 becomes about 57.5
  // and shows 57, even if the stored value is a hair below.
  if (mColorEdit) mColorEdit->SetIntValue(std::int32_t((saturation + 0.005) * 100));
  if (mColorSlider) mColorSlider->SetDoubleValue((saturation + 0.005) * 100);
  double x = 0, y = 0;
  m_pScanControl->get_MidtoneHueX(&x);
  m_pScanControl->get_MidtoneHueY(&y);
  // Without the bias 100 * 0.29 comes out just under 29 and would be cut to 28. Biased moves away
  // from zero, so negative values are kept from the same slip.
  if (mXEdit) mXEdit->SetIntValue(std::int32_t(Biased(100 * x)));
  if (mYEdit) mYEdit->SetIntValue(std::int32_t(Biased(-100 * y)));
}

// Only ever turns automatic colour on; a preference that is absent or zero leaves the control as
// it is.
void ColorTool::Restore() {
  if (!m_pScanControl) return;
  std::int32_t automatic = 0;
  if (CChassisPrefs::GetIntValue("AutoColor", &automatic) && automatic) {
    m_pScanControl->put_AutoColorEnabled(1);
  }
}

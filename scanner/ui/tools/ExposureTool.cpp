// The exposure tool and its luminance histogram.
#include <algorithm>
#include <cmath>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/KivraTypes.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"

namespace {

// The image type for which UpdateUIControls disables the panel's adjusting controls.
constexpr std::int32_t kBlackAndWhite = 6;
// The bounds a typed gamma is clamped to; the upper one also limits the stepper.
constexpr double kGammaLow = 1.0, kGammaHigh = 4.0;
// A stepper's gamma is accepted down to this.
constexpr double kGammaStepLow = 0.9;

NSColor Grey(double level) { return {level, level, level, 1.0}; }

// Without a control the type stays 0, which differs from kBlackAndWhite.
std::int32_t ImageType(ScanControl* c) {
  std::int32_t type = 0;
  if (c) c->get_ImageType(&type);
  return type;
}

}  // namespace

// ---- the histogram

ExHistogramView::~ExHistogramView() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

// shared_from_this needs a shared_ptr that already owns the view, so this runs after construction
// and cannot move into the constructor.
void ExHistogramView::AwakeFromNib() {
  auto self = std::static_pointer_cast<ExHistogramView>(shared_from_this());
  NSNotificationCenter& centre = NSNotificationCenter::DefaultCenter();
  centre.AddObserver(self, &ExHistogramView::HistogramChanged,
                     std::string("HistogramChangedNotification"));
  centre.AddObserver(self, &ExHistogramView::CheckSwatchColor,
                     std::string("SwatchUpdateNotification"));
  // Zeroed so that a draw before the first successful build shows columns of no height rather than
  // stray values.
  m_histoDisplay.fill(0);
  m_histoBuild.fill(0);
  m_pixHighlight = m_pixShadow = m_lastPixHighlight = m_lastPixShadow = -1;
  m_increment = orv_tools::BinsPerColumn(Bounds().size.width);
}

// The way from the engine to the screen: the notification rebuilds the columns and asks for a
// redraw, and DrawRect paints them later. With fewer than two pixels counted neither happens,
// which matches the count DrawRect asks for.
void ExHistogramView::HistogramChanged(const NSNotification&) {
  std::int32_t count = 0;
  if (!m_pScanControl) return;
  m_pScanControl->get_autoExposeHistoPixCount(&count);
  if (count < 2) return;
  BuildHistogram();
  SetNeedsDisplay();
}

// A redraw is enough here, since DrawPixelLine fetches the swatch colour while drawing and the
// columns don't depend on it.
void ExHistogramView::CheckSwatchColor(const NSNotification&) { SetNeedsDisplay(); }

// Turns the engine's three channel histograms into one bar height per point of width, kept in
// m_histoBuild until DrawHistogram copies it. The channels are added together, so a column counts
// red, green and blue alike.
void ExHistogramView::BuildHistogram() {
  if (!m_pScanControl) return;
  const NSRect b = Bounds();
  // The width may have changed since the view was made (or been 0 then).
  m_increment = orv_tools::BinsPerColumn(b.size.width);
  // At least one column keeps the search for the maximum off an empty range; at most kColumns
  // keeps it inside the array.
  const std::int32_t n = std::clamp(std::int32_t(b.size.width), 1, orv_tools::kColumns);
  // The engine fills these through bare pointers, so each must have room for kBins counts. They
  // start at zero, so if nothing is written the build ends at the check for an empty histogram.
  std::vector<std::int32_t> red(orv_tools::kBins), green(orv_tools::kBins), blue(orv_tools::kBins);
  m_pScanControl->HistogramDataRedGreenBlue(red.data(), green.data(), blue.data());
  std::array<std::int32_t, orv_tools::kColumns> sums =
      orv_tools::ColumnSums({red.data(), green.data(), blue.data()}, n, m_increment);
  const std::int32_t most = *std::max_element(sums.begin(), sums.begin() + n);
  // An empty histogram keeps the columns shown (and built) before it.
  if (most == 0) return;
  const double height = std::floor(b.size.height);
  for (std::int32_t c = 0; c < n; ++c) {
    // The square root lifts low columns that a linear scale would flatten. With a height of 101
    // and a largest sum of 400, a sum of 100 gives 10 * 100 / 20 + 0.5, cut to 50, while the
    // largest gives 100, one point short of the top.
    sums[std::size_t(c)] = std::int32_t(
        std::sqrt(double(sums[std::size_t(c)])) * (height - 1) / std::sqrt(double(most)) + 0.5);
  }
  // Stored only after scaling, so drawing never meets raw sums. Entries from n on are the zeros
  // ColumnSums left there.
  m_histoBuild = sums;
}

void ExHistogramView::DrawRect(const NSRect&) {
  // Both keep these values when there is no control, and a count of 0 leads to the plain grey
  // view.
  std::int32_t count = 0, type = 0;
  if (m_pScanControl) {
    m_pScanControl->get_autoExposeHistoPixCount(&count);
    m_pScanControl->get_ImageType(&type);
  }
  // Types 0 to 3 and 5 show a histogram once two pixels are counted; others, such as 4 and 6, get
  // the grey fill.
  if (count > 1 && ((type >= 0 && type <= 3) || type == 5)) {
    DrawHistogram();
    // The highlight and shadow markers are not drawn.
    DrawPixelLine();
  } else {
    Grey(0.5).Set();
    NSRectFill(Bounds());
  }
}

// Takes the width of the moment, not that of the last build. If the view has grown since, the
// added columns have a height of zero until the next build.
void ExHistogramView::DrawHistogram() {
  const std::int32_t n = std::clamp(std::int32_t(Bounds().size.width), 1, orv_tools::kColumns);
  for (std::int32_t i = 0; i < n; ++i) {
    m_histoDisplay[std::size_t(i)] = m_histoBuild[std::size_t(i)];
    DrawHistoLine(i);
  }
}

// Paints the full column in three parts: the grey bar, a black point on top of it and white above.
// The white part wipes what a taller bar left there, so a column can be redrawn without clearing
// the view.
void ExHistogramView::DrawHistoLine(std::int32_t i) {
  const NSRect b = Bounds();
  const double v = m_histoDisplay[std::size_t(i)];
  const double w = b.size.width, h = b.size.height;
  // The bar's grey brightens from left to right but stays short of white: in a view 241 points
  // wide the last column gets 240 / 256, about 0.94.
  Grey(double(i) / (w + 15)).Set();
  NSRectFill(NSMakeRect(b.origin.x + i, b.origin.y, 1, v));
  NSColor::BlackColor().Set();
  NSRectFill(NSMakeRect(b.origin.x + i, v, 1, 1));
  NSColor::WhiteColor().Set();
  NSRectFill(NSMakeRect(b.origin.x + i, v + 1, 1, h - v + 1));
}

// Maps a 16-bit colour to its histogram column, using weights of 30, 59 and 11 that add up to 100.
// Pure red, 65535, becomes 4095 on the 12-bit scale and 30 * 4095 / 100 = 1228 as intensity, which
// is then divided by the bins per column.
std::int32_t ExHistogramView::GetIntensity(std::int32_t red, std::int32_t green,
                                           std::int32_t blue) const {
  auto twelve = [](std::int32_t v) { return std::int32_t(std::int64_t(v) * 4095 / 65535); };
  std::int32_t e = (30 * twelve(red) + 59 * twelve(green) + 11 * twelve(blue)) / 100;
  std::int8_t inverted = 0;
  if (m_pScanControl) m_pScanControl->get_InvertColors(&inverted);
  // Inverted colours mirror the scale, so 1228 becomes 2867.
  if (inverted) e = 4095 - e;
  // The bins per column of the width the view has now.
  return e / orv_tools::BinsPerColumn(Bounds().size.width);
}

// Marks the current swatch colour with a cyan line over the full height. It must follow
// DrawHistogram, whose columns would paint over it.
void ExHistogramView::DrawPixelLine() {
  KV_COLOR_VAL colour{};
  StateValues::Instance().GetColorValue(&colour);
  const std::int32_t column = GetIntensity(colour.red, colour.green, colour.blue);
  const NSRect b = Bounds();
  NSColor{0, 1, 1, 1}.Set();
  NSRectFill(NSMakeRect(b.origin.x + column, b.origin.y, 1, b.size.height));
  m_indicator = column;
  m_indicatorValid = true;
}

// ---- the panel

ExposureTool::ExposureTool() : NibToolPanel("ExposureTool", "XPADialogRect") {}

// Outlets are fetched before they are wired because Wire skips a null control, which would leave
// that control without an action.
void ExposureTool::AwakeFromNib() {
  mGammaEdit = Outlet<NSTextField>("mGammaEdit");
  mGammaSlider = Outlet<NSSlider>("mGammaSlider");
  mGammaArrow = Outlet<NSStepper>("mGammaArrow");
  mHighlightsEdit = Outlet<NSTextField>("mHighlightsEdit");
  mHighlightsSlider = Outlet<NSSlider>("mHighlightsSlider");
  mHighlightsArrow = Outlet<NSStepper>("mHighlightsArrow");
  mMidtonesEdit = Outlet<NSTextField>("mMidtonesEdit");
  mMidtonesSlider = Outlet<NSSlider>("mMidtonesSlider");
  mMidtonesArrow = Outlet<NSStepper>("mMidtonesArrow");
  mShadowsEdit = Outlet<NSTextField>("mShadowsEdit");
  mShadowsSlider = Outlet<NSSlider>("mShadowsSlider");
  mShadowsArrow = Outlet<NSStepper>("mShadowsArrow");
  mHighlightsAlarmButton = Outlet<NSButton>("mHighlightsAlarmButton");
  mShadowsAlarmButton = Outlet<NSButton>("mShadowsAlarmButton");
  mAutoButton = Outlet<NSButton>("mAutoButton");
  mRedText = Outlet<NSTextField>("mRedText");
  mGreenText = Outlet<NSTextField>("mGreenText");
  mBlueText = Outlet<NSTextField>("mBlueText");
  mRGBView = Outlet<NSView>("mRGBView");
  mHistogramView = Outlet<ExHistogramView>("mHistogramView");
  // The actions capture this as a bare pointer, so they must not run after the panel is destroyed.
  Wire(mAutoButton, "AutoButton:", [this] { AutoButton(); });
  Wire(mGammaEdit, "GammaEdit:", [this] { GammaEdit(); });
  Wire(mGammaSlider, "GammaSlider:", [this] { GammaSlider(); });
  Wire(mGammaArrow, "GammaArrow:", [this] { GammaArrow(); });
  Wire(mHighlightsEdit, "HighlightsEdit:", [this] { HighlightsEdit(); });
  Wire(mHighlightsSlider, "HighlightsSlider:", [this] { HighlightsSlider(); });
  Wire(mHighlightsArrow, "HighlightsArrow:", [this] { HighlightsArrow(); });
  Wire(mMidtonesEdit, "MidtonesEdit:", [this] { MidtonesEdit(); });
  Wire(mMidtonesSlider, "MidtonesSlider:", [this] { MidtonesSlider(); });
  Wire(mMidtonesArrow, "MidtonesArrow:", [this] { MidtonesArrow(); });
  Wire(mShadowsEdit, "ShadowsEdit:", [this] { ShadowsEdit(); });
  Wire(mShadowsSlider, "ShadowsSlider:", [this] { ShadowsSlider(); });
  Wire(mShadowsArrow, "ShadowsArrow:", [this] { ShadowsArrow(); });
  Wire(mHighlightsAlarmButton, "HighlightsAlarmButton:", [this] { HighlightsAlarmButton(); });
  Wire(mShadowsAlarmButton, "ShadowsAlarmButton:", [this] { ShadowsAlarmButton(); });
  Wire(Outlet<NSButton>("mHelpButton"),
       "HelpButton:", [] { AppleHelpUtil::LaunchHelp("c_adjust_exposure.html"); });
  // With no control the handlers change nothing in the engine. SetScanControl therefore has to
  // come after this call, which would otherwise clear the pointer again.
  m_pScanControl = nullptr;
  // While this is false, Close runs Restore.
  m_bShutdown = false;
  Observe("UpdateUIControlsNotification", &ExposureTool::UpdateUIControls);
  Observe("SwatchUpdateNotification", &ExposureTool::CheckSwatchColor);
}

// The histogram view queries the engine by itself, so it needs the same pointer, also when that is
// null.
void ExposureTool::SetScanControl(ScanControl* control) {
  m_pScanControl = control;
  if (mHistogramView) mHistogramView->SetScanControl(control);
}

// Puts the engine under manual control while the panel is in use; Restore may switch automatic
// exposure back on. The controls are refreshed last so that they show the engine after these
// changes.
void ExposureTool::InitValues() {
  if (!m_pScanControl) return;
  m_pScanControl->put_AutoExposureEnabled(0);
  // The colour readouts stay at 0 until the next swatch notification fills them.
  for (const auto& field : {mRedText, mGreenText, mBlueText}) {
    if (field) field->SetIntValue(0);
  }
  m_pScanControl->put_HighlightPixel(tagPOINT{-1, -1});
  UpdateUIControls({});
}

void ExposureTool::AutoButton() {
  // Focus leaves any field being edited before the automatic exposure runs.
  if (mHistogramView) MakeFirstResponder(mHistogramView);
  if (m_pScanControl) m_pScanControl->AutoExpose();
}

void ExposureTool::GammaEdit() {
  if (m_pScanControl && mGammaEdit) {
    // A typed 9 is sent as 4.0 and a typed 0.5 as 1.0.
    m_pScanControl->put_Gamma(std::clamp(mGammaEdit->DoubleValue(), kGammaLow, kGammaHigh));
  }
}

void ExposureTool::GammaSlider() {
  // The slider holds ten times the gamma, so 22 means 2.2; UpdateUIControls multiplies by ten on
  // the way back.
  if (m_pScanControl && mGammaSlider) m_pScanControl->put_Gamma(mGammaSlider->DoubleValue() / 10);
}

void ExposureTool::GammaArrow() {
  // The step is taken before the check for a control, so the stepper returns to 0 even when there
  // is nothing to adjust.
  const std::int32_t d = TakeStep(mGammaArrow.get());
  if (!m_pScanControl) return;
  double gamma = 0;
  m_pScanControl->get_Gamma(&gamma);
  // The step as the single-precision number the stepper's increment is.
  const double next = gamma + double(float(d * 0.1));
  // A step that would leave the range is dropped, not clamped: from 3.95 one step up gives about
  // 4.05, and the gamma stays at 3.95.
  if (next >= kGammaStepLow && next <= kGammaHigh) m_pScanControl->put_Gamma(next);
}

void ExposureTool::HighlightsEdit() {
  if (m_pScanControl && mHighlightsEdit) m_pScanControl->put_Highlight(mHighlightsEdit->IntValue());
}

void ExposureTool::HighlightsSlider() {
  if (m_pScanControl && mHighlightsSlider) {
    m_pScanControl->put_Highlight(mHighlightsSlider->IntValue());
  }
}

// Adds the step to the level the engine holds, not to the text in the field, so a half-typed
// number has no influence. A level of 200 and a step of -1 give 199.
void ExposureTool::HighlightsArrow() {
  const std::int32_t d = TakeStep(mHighlightsArrow.get());
  if (!m_pScanControl) return;
  std::int32_t level = 0;
  m_pScanControl->get_Highlight(&level);
  m_pScanControl->put_Highlight(level + d);
}

void ExposureTool::ShadowsEdit() {
  if (m_pScanControl && mShadowsEdit) m_pScanControl->put_Shadow(mShadowsEdit->IntValue());
}

void ExposureTool::ShadowsSlider() {
  if (m_pScanControl && mShadowsSlider) m_pScanControl->put_Shadow(mShadowsSlider->IntValue());
}

// Works as HighlightsArrow does, on the shadow level.
void ExposureTool::ShadowsArrow() {
  const std::int32_t d = TakeStep(mShadowsArrow.get());
  if (!m_pScanControl) return;
  std::int32_t level = 0;
  m_pScanControl->get_Shadow(&level);
  m_pScanControl->put_Shadow(level + d);
}

void ExposureTool::MidtonesEdit() {
  if (m_pScanControl && mMidtonesEdit) {
    m_pScanControl->put_MidtoneGamma(mMidtonesEdit->DoubleValue());
  }
}

// The slider and the field share one scale here, without the factor of ten of the gamma slider.
void ExposureTool::MidtonesSlider() {
  if (m_pScanControl && mMidtonesSlider) {
    m_pScanControl->put_MidtoneGamma(mMidtonesSlider->DoubleValue());
  }
}

void ExposureTool::MidtonesArrow() {
  const std::int32_t d = TakeStep(mMidtonesArrow.get());
  if (!m_pScanControl) return;
  double gamma = 0;
  m_pScanControl->get_MidtoneGamma(&gamma);
  m_pScanControl->put_MidtoneGamma(gamma + d);
}

void ExposureTool::HighlightsAlarmButton() {
  if (m_pScanControl && mHighlightsAlarmButton) {
    // Any state but 0 counts as on, including AppKit's mixed state of -1.
    m_pScanControl->put_HighlightClipAlarm(std::int8_t(mHighlightsAlarmButton->State() != 0));
  }
}

void ExposureTool::ShadowsAlarmButton() {
  if (m_pScanControl && mShadowsAlarmButton) {
    m_pScanControl->put_ShadowClipAlarm(std::int8_t(mShadowsAlarmButton->State() != 0));
  }
}

// The way back from the engine to the controls, run on each update notification and by InitValues.
// Variables are preset before their getters, so a getter that writes nothing shows as 0 or off.
void ExposureTool::UpdateUIControls(const NSNotification&) {
  if (!m_pScanControl) return;
  const bool enabled = ImageType(m_pScanControl) != kBlackAndWhite;
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mAutoButton, mHighlightsAlarmButton, mShadowsAlarmButton, mGammaEdit, mGammaSlider,
           mGammaArrow, mHighlightsEdit, mHighlightsSlider, mHighlightsArrow, mMidtonesEdit,
           mMidtonesSlider, mMidtonesArrow, mShadowsEdit, mShadowsSlider, mShadowsArrow}) {
    // An outlet the nib lacks is null and is passed over.
    if (c) c->SetEnabled(enabled);
  }
  double gamma = 0;
  m_pScanControl->get_Gamma(&gamma);
  if (mGammaSlider) mGammaSlider->SetDoubleValue(gamma * 10);
  if (mGammaEdit) mGammaEdit->SetDoubleValue(gamma);
  std::int32_t level = 0;
  m_pScanControl->get_Highlight(&level);
  if (mHighlightsEdit) mHighlightsEdit->SetIntValue(level);
  if (mHighlightsSlider) mHighlightsSlider->SetIntValue(level);
  // Cleared so that the highlight level cannot appear as the shadow level if the getter leaves it
  // untouched.
  level = 0;
  m_pScanControl->get_Shadow(&level);
  if (mShadowsEdit) mShadowsEdit->SetIntValue(level);
  if (mShadowsSlider) mShadowsSlider->SetIntValue(level);
  double midtones = 0;
  m_pScanControl->get_MidtoneGamma(&midtones);
  if (mMidtonesEdit) mMidtonesEdit->SetDoubleValue(midtones);
  if (mMidtonesSlider) mMidtonesSlider->SetDoubleValue(midtones);
  std::int8_t alarm = 0;
  m_pScanControl->get_HighlightClipAlarm(&alarm);
  // Set only on a difference; a mixed state equals neither 0 nor 1 and is replaced too.
  if (mHighlightsAlarmButton && mHighlightsAlarmButton->State() != (alarm ? 1 : 0)) {
    mHighlightsAlarmButton->SetState(alarm ? 1 : 0);
  }
  alarm = 0;
  m_pScanControl->get_ShadowClipAlarm(&alarm);
  if (mShadowsAlarmButton && mShadowsAlarmButton->State() != (alarm ? 1 : 0)) {
    mShadowsAlarmButton->SetState(alarm ? 1 : 0);
  }
}

void ExposureTool::CheckSwatchColor(const NSNotification&) {
  KV_COLOR_VAL colour{};
  StateValues::Instance().GetColorValue(&colour);
  auto show = [](const std::shared_ptr<NSTextField>& field, std::int32_t value) {
    // Reduces 16 bits to 8: 65535 gives 255 and 32768 gives 128. A quotient outside 0 to 255 is
    // shown as 0, so 70000, which gives 273, reads 0.
    const std::int32_t eight = value / 256;
    if (field) field->SetIntValue(eight < 0 || eight > 255 ? 0 : eight);
  };
  show(mRedText, colour.red);
  show(mGreenText, colour.green);
  show(mBlueText, colour.blue);
}

// Undoes the panel's hold on the engine when it closes outside a shutdown.
void ExposureTool::Restore() {
  if (!m_pScanControl) return;
  std::int32_t automatic = 0;
  // Automatic exposure comes back only if the preference can be read and is not zero; otherwise it
  // stays off, as InitValues left it.
  if (CChassisPrefs::GetIntValue("AutoExpose", &automatic) && automatic) {
    m_pScanControl->put_AutoExposureEnabled(1);
  }
  // The buttons and the engine's alarms are cleared together, so they agree without waiting for a
  // refresh.
  if (mHighlightsAlarmButton) mHighlightsAlarmButton->SetState(0);
  if (mShadowsAlarmButton) mShadowsAlarmButton->SetState(0);
  m_pScanControl->put_HighlightClipAlarm(0);
  m_pScanControl->put_ShadowClipAlarm(0);
}

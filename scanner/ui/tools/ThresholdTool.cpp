// The black-and-white threshold tool and its line-art histogram.
#include <algorithm>
#include <cmath>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"

namespace {

// The image type this panel works on; with any other the controls are disabled and the view is
// plain grey.
constexpr std::int32_t kBlackAndWhite = 6;
// The engine's 16-bit threshold over the panel's 8-bit one.
constexpr std::int32_t kScale = 257;

NSColor Grey(double level) { return {level, level, level, 1.0}; }

}  // namespace

// ---- the histogram

BWHistorgramView::~BWHistorgramView() {
  NSNotificationCenter::DefaultCenter().RemoveObserver(this);
}

void BWHistorgramView::AwakeFromNib() {
  // The view must already be owned by a shared_ptr for shared_from_this, so this cannot be done in
  // the constructor.
  NSNotificationCenter::DefaultCenter().AddObserver(
      std::static_pointer_cast<BWHistorgramView>(shared_from_this()),
      &BWHistorgramView::HistogramChanged, std::string("HistogramChangedNotification"));
  m_histoDisplay.fill(0);
  m_histoBuild.fill(0);
  m_colors = 256;
}

bool BWHistorgramView::IsLineArt() const {
  // Preset to -1 so that a view without a control does not pass for line art.
  std::int32_t type = -1;
  if (m_pScanControl) m_pScanControl->get_ImageType(&type);
  return type == kBlackAndWhite;
}

std::int32_t BWHistorgramView::PixelCount() const {
  std::int32_t count = 0;
  if (m_pScanControl) m_pScanControl->get_lineArtHistogramPixCount(&count);
  return count;
}

void BWHistorgramView::HistogramChanged(const NSNotification&) {
  BuildHistogram();
  SetNeedsDisplay();
}

// Builds the bar heights from the single line-art histogram. Scaling is linear, unlike the
// exposure view's square root: with a height of 100 and a largest column of 500, a column of 250
// becomes 50.
void BWHistorgramView::BuildHistogram() {
  if (!m_pScanControl) return;
  const NSRect b = Bounds();
  // The width may have changed since the view was made (or been 0 then).
  m_width = std::clamp(std::int32_t(b.size.width), 1, orv_tools::kColumns);
  m_increment = orv_tools::BinsPerColumn(b.size.width);
  std::vector<std::int32_t> counts(orv_tools::kBins);
  m_pScanControl->HistogramDataBW(counts.data());
  m_histoBuild = orv_tools::ColumnSums({counts.data()}, m_width, m_increment);
  m_histMax = *std::max_element(m_histoBuild.begin(), m_histoBuild.begin() + m_width);
  // An empty histogram would divide by zero; its columns simply stay at 0 and replace the earlier
  // ones.
  if (m_histMax > 0) {
    // In 64 bits because the height times a column's count can exceed 32 bits before the division.
    const std::int64_t height = std::int64_t(b.size.height);
    for (std::int32_t c = 0; c < m_width; ++c) {
      std::int32_t& h = m_histoBuild[std::size_t(c)];
      h = std::int32_t(height * h / m_histMax);
    }
  }
  std::int8_t inverted = 0;
  m_pScanControl->get_InvertColors(&inverted);
  // Only the columns in use are mirrored; reversing the whole array would move the unused zeros to
  // the front.
  if (inverted) std::reverse(m_histoBuild.begin(), m_histoBuild.begin() + m_width);
}

void BWHistorgramView::DrawRect(const NSRect&) {
  if (IsLineArt()) {
    NSColor::WhiteColor().Set();
    NSRectFill(Bounds());
    DrawHistogram();
  } else {
    Grey(0.5).Set();
    NSRectFill(Bounds());
  }
}

void BWHistorgramView::DrawHistogram() {
  // With no pixels counted only the columns that changed are drawn.
  const bool all = PixelCount() != 0;
  for (std::int32_t i = 0; i < m_width; ++i) {
    const std::size_t c = std::size_t(i);
    if (!all && m_histoDisplay[c] == m_histoBuild[c]) continue;
    m_histoDisplay[c] = m_histoBuild[c];
    DrawHistoLine(i);
  }
}

void BWHistorgramView::DrawHistoLine(std::int32_t i) {
  if (!IsLineArt() || PixelCount() == 0) return;
  const NSRect b = Bounds();
  const double h = std::floor(b.size.height);
  // At least one point high, so an empty column still shows a trace of its grey.
  const double v = std::max(m_histoDisplay[std::size_t(i)], 1);
  // With 256 colours the grey rises in whole steps: at a width of 100 each column adds 256 / 100 =
  // 2, so column 99 gets 198 / 256, about 0.77. With fewer colours the bars are black.
  const double level = m_colors - 1 < 255 ? 0.0 : double((256 / std::max(m_width, 1)) * i) / 256.0;
  Grey(level).Set();
  NSRectFill(NSMakeRect(b.origin.x + i, b.origin.y, 1, v));
  NSColor::BlackColor().Set();
  NSRectFill(NSMakeRect(b.origin.x + i, v, 1, 1));
  NSColor::WhiteColor().Set();
  NSRectFill(NSMakeRect(b.origin.x + i, v + 1, 1, h - v));
}

// ---- the panel

ThresholdTool::ThresholdTool() : NibToolPanel("ThresholdTool", "BWDialogRect") {}

void ThresholdTool::AwakeFromNib() {
  mThresholdEdit = Outlet<NSTextField>("mThresholdEdit");
  mThresholdSlider = Outlet<NSSlider>("mThresholdSlider");
  mThresholdArrow = Outlet<NSStepper>("mThresholdArrow");
  mChannelMenu = Outlet<NSPopUpButton>("mChannelMenu");
  mAutoButton = Outlet<NSButton>("mAutoButton");
  mHistogramView = Outlet<BWHistorgramView>("mHistogramView");
  Wire(mAutoButton, "AutoButton:", [this] { AutoButton(); });
  Wire(mChannelMenu, "ChannelMenu:", [this] { ChannelMenu(); });
  Wire(mThresholdEdit, "ThresholdEdit:", [this] { ThresholdEdit(); });
  Wire(mThresholdSlider, "ThresholdSlider:", [this] { ThresholdSlider(); });
  Wire(mThresholdArrow, "ThresholdArrow:", [this] { ThresholdArrow(); });
  Wire(Outlet<NSButton>("mHelpButton"),
       "HelpButton:", [] { AppleHelpUtil::LaunchHelp("c_adjust_bw.html"); });
  // Cleared here, so SetScanControl has to be called afterwards.
  m_pScanControl = nullptr;
  m_bShutdown = false;
  Observe("UpdateUIControlsNotification", &ThresholdTool::UpdateUIControls);
}

void ThresholdTool::SetScanControl(ScanControl* control) {
  m_pScanControl = control;
  // The view reads its counts from the engine directly and needs the pointer too.
  if (mHistogramView) mHistogramView->SetScanControl(control);
}

// Switches the automatic threshold off while the panel is in use and remembers its setting for
// Restore. The setting must be read before it is cleared, and a second call without Restore
// between them would remember the 0 written here.
void ThresholdTool::InitValues() {
  if (!m_pScanControl) return;
  m_doAutoThresholdSave = 0;
  m_pScanControl->get_AutoThresholdEnabled(&m_doAutoThresholdSave);
  m_pScanControl->put_AutoThresholdEnabled(0);
  UpdateUIControls({});
}

void ThresholdTool::AutoButton() {
  if (m_pScanControl) m_pScanControl->AutoThreshold();
}

void ThresholdTool::ChannelMenu() {
  if (!m_pScanControl || !mChannelMenu) return;
  const int index = mChannelMenu->IndexOfSelectedItem();
  // Rows 0 to 3 stand for channels 1 to 4; no selection, -1, sends 0.
  m_pScanControl->put_BlackWhiteScanChannel(index >= 0 && index <= 3 ? index + 1 : 0);
}

void ThresholdTool::ThresholdEdit() {
  if (m_pScanControl && mThresholdEdit) {
    // 128 is sent as 32896 and 255 as 65535, so the panel's 8 bits span the full 16-bit range.
    m_pScanControl->put_BlackWhiteThreshold(mThresholdEdit->IntValue() * kScale);
  }
}

void ThresholdTool::ThresholdSlider() {
  if (m_pScanControl && mThresholdSlider) {
    m_pScanControl->put_BlackWhiteThreshold(mThresholdSlider->IntValue() * kScale);
  }
}

void ThresholdTool::ThresholdArrow() {
  const std::int32_t d = TakeStep(mThresholdArrow.get());
  if (!m_pScanControl) return;
  std::int32_t threshold = 0;
  m_pScanControl->get_BlackWhiteThreshold(&threshold);
  // The division drops what lies between two panel steps: 33000 counts as 128, and one step up
  // gives 129 * 257 = 33153.
  m_pScanControl->put_BlackWhiteThreshold((threshold / kScale + d) * kScale);
}

void ThresholdTool::UpdateUIControls(const NSNotification&) {
  if (!m_pScanControl) return;
  std::int32_t type = -1;
  m_pScanControl->get_ImageType(&type);
  const bool enabled = type == kBlackAndWhite;
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mAutoButton, mChannelMenu, mThresholdSlider, mThresholdEdit, mThresholdArrow}) {
    if (c) c->SetEnabled(enabled);
  }
  std::int32_t channel = 0;
  m_pScanControl->get_BlackWhiteScanChannel(&channel);
  if (mChannelMenu) {
    // The reverse of ChannelMenu for channels 1 to 4; 0 and unknown channels share row 1 with
    // channel 2.
    mChannelMenu->SelectItemAtIndex(channel == 1 ? 0 : channel == 3 ? 2 : channel == 4 ? 3 : 1);
  }
  std::int32_t threshold = 0;
  m_pScanControl->get_BlackWhiteThreshold(&threshold);
  // Shifting undoes the factor of 257, since n * 257 is n * 256 + n: 32896 gives 128 again.
  if (mThresholdEdit) mThresholdEdit->SetIntValue(threshold >> 8);
  if (mThresholdSlider) mThresholdSlider->SetIntValue(threshold >> 8);
}

// Hands back the setting InitValues saved; Close calls this unless the application is shutting
// down.
void ThresholdTool::Restore() {
  if (m_pScanControl) m_pScanControl->put_AutoThresholdEnabled(m_doAutoThresholdSave);
}

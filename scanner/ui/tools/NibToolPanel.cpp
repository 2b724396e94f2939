// What the tool windows share: the nib, the target of their controls, the
// frame kept in the preferences, the step of their steppers and the
// column sums of the histogram views.
#include "scanner/ui/tools/ToolPanels.h"

#include <algorithm>
#include <cmath>

#include "platform/carbon/QuickDraw.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"

namespace orv_tools {

// The division drops the remainder: if there were 1000 bins, 300 points would get 3 each and the
// last 100 would belong to no column. The lower bound of 1 prevents a division by zero for an
// empty view.
std::int32_t BinsPerColumn(double width) {
  const std::int32_t points = std::clamp(std::int32_t(std::max(width, 0.0)), 1, kColumns);
  return kBins / points;
}

// Every histogram must hold kBins counts. With a step of 16, column 2 adds bins 32 to 47 of each;
// entries from count on stay 0.
std::array<std::int32_t, kColumns> ColumnSums(const std::vector<const std::int32_t*>& histograms,
                                              std::int32_t count, std::int32_t step) {
  std::array<std::int32_t, kColumns> sums{};
  count = std::clamp(count, 0, kColumns);
  for (std::int32_t c = 0; c < count; ++c) {
    const std::int32_t first = c * step;
    const std::int32_t last = std::min((c + 1) * step - 1, kBins - 1);
    std::int64_t sum = 0;
    for (const std::int32_t* h : histograms) {
      for (std::int32_t b = first; b <= last; ++b) sum += h[b];
    }
    // Summed in 64 bits and capped, so a huge total cannot wrap to a negative height.
    sums[std::size_t(c)] = std::int32_t(std::min<std::int64_t>(sum, INT32_MAX));
  }
  return sums;
}

namespace {

// A coordinate truncated to an integer, then to 16 bits.
SInt16 Short(double v) { return static_cast<SInt16>(static_cast<std::int32_t>(v)); }

struct PanelKeys {
  const char* rect;
  Rect CChassisPrefs::*bounds;
  void (CChassisPrefs::*visible)(int);
};

// A panel whose key has no row here gets neither its frame nor its visibility saved.
constexpr PanelKeys kPanelKeys[] = {
    {"XPADialogRect", &CChassisPrefs::fXPARect, &CChassisPrefs::SetXPAExposureVisible},
    {"ColorDialogRect", &CChassisPrefs::fColorRect, &CChassisPrefs::SetColorVisible},
    {"BWDialogRect", &CChassisPrefs::fBWRect, &CChassisPrefs::SetBWVisible},
    {"ResizeDialogRect", &CChassisPrefs::fResizeRect, &CChassisPrefs::SetDimensionsVisible},
};

}  // namespace

void SavePanelFrame(const NSRect& frame, const char* key, bool visible) {
  // The domain as stored now, so that nothing else it holds is lost.
  CChassisPrefs prefs(nullptr, {}, OCRSupport::Instance());
  for (const PanelKeys& k : kPanelKeys) {
    if (std::string(k.rect) != key) continue;
    Rect& r = prefs.*k.bounds;
    // AppKit's y grows upwards, so top receives the lower edge: y 100 and height 250 give top 100
    // and bottom 350.
    r.top = Short(frame.origin.y);
    r.left = Short(frame.origin.x);
    r.bottom = Short(frame.origin.y + frame.size.height);
    r.right = Short(frame.origin.x + frame.size.width);
    (prefs.*k.visible)(visible ? 1 : 0);
  }
  prefs.SaveToPlist();
}

}  // namespace orv_tools

NibToolPanel::NibToolPanel(const char* nib, const char* rectKey) : fRectKey(rectKey) {
  SetName(nib);
  m_bLoaded = TakePanelFromNib(*this, ScanwiseNibPath(nib), nib);
}

NibToolPanel::~NibToolPanel() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

void NibToolPanel::Wire(const std::shared_ptr<NSControl>& control, const std::string& selector,
                        std::function<void()> action) {
  // Lets callers pass outlets the nib may lack.
  if (!control) return;
  fActions->On(selector, std::move(action));
  fActions->Connect(control, selector);
}

void NibToolPanel::SaveLocation() {
  // Stored as visible only if the panel is still open at shutdown; one closed earlier is stored as
  // hidden.
  orv_tools::SavePanelFrame(Frame(), fRectKey, m_bShutdown && IsVisible());
}

void NibToolPanel::Close() {
  if (!m_bShutdown) Restore();
  // Must precede OrderOut, after which IsVisible would no longer tell that the panel was open.
  SaveLocation();
  OrderOut();
}

std::int32_t TakeStep(NSStepper* stepper) {
  if (!stepper) return 0;
  const std::int32_t d = stepper->IntValue();
  // Back to 0, so that the next value read is again a difference and not a running total.
  stepper->SetIntValue(0);
  return d;
}

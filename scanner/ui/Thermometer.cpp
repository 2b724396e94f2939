// The progress sheet: its text fitted to the field, the bar and the phase.
#include "scanner/ui/Thermometer.h"

#include "scanner/ui/NibPanel.h"

#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/win32compat/Win32Misc.h"

namespace {

// Where each character of UTF-8 text starts.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are skipped: "aé", three bytes long,
    // gives starts 0 and 1.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// The phase codes that have a text of their own.
const char* PhaseKey(std::int32_t phase) {
  switch (phase) {
    case 2:
      return "6-Color Scan";
    case 3:
      return "IR Scan";
    case 4:
      return "Calibrating";
    case 5:
      return "Warming Up Lamp";
    default:
      // Null tells UpdateProgressAndStatus to go back to the sheet's own description.
      return nullptr;
  }
}

// The Cancel button's target.
class CancelTarget final : public orv::appkit::Responder {
 public:
  explicit CancelTarget(std::function<void()> cancel) : fCancel(std::move(cancel)) {
    DeclareAction("Cancel:", [this](NSObject*) {
      if (fCancel) fCancel();
    });
  }

 private:
  std::function<void()> fCancel;
};

// The field's room: its width less 10.
constexpr double kFieldMargin = 10;

}  // namespace

// Measures the whole text first, then ever shorter starts of it with "..." added, until one fits.
// The result can still be too wide when even "..." does not fit.
std::string FitStatusString(const std::string& text, double available,
                            const std::function<double(const std::string&)>& width) {
  const std::vector<std::size_t> starts = CharacterStarts(text);
  const std::int64_t length = std::int64_t(starts.size());
  std::string shown = text;
  // The cuts end with "..." alone: nothing is left to take away then.
  for (std::int64_t k = 2; width(shown) > available && shown != "...";) {
    ++k;
    // k is already 3 at the first cut, so ten characters keep 10 - 3 - 1 = 6, then 5, 4 and so on.
    // A text of four characters or fewer goes straight to "...".
    const std::int64_t keep = length - k > 0 ? length - k - 1 : 0;
    // keep counts characters and starts turns it into a byte offset, so no character is split.
    // When keep is 0 starts is not read, as it is empty for an empty text.
    shown = text.substr(0, keep > 0 ? starts[std::size_t(keep)] : 0) + "...";
  }
  return shown;
}

Thermometer::Thermometer(const std::string& nib, std::function<std::string(const char*)> localized,
                         std::function<void()> cancel)
    : NSPanel(NSMakeRect(0, 0, 400, 90)),
      fLocalized(std::move(localized)),
      fCancelTarget(std::make_shared<CancelTarget>(std::move(cancel))) {
  SetName("Thermometer");
  // The nib's panel lends its views and size.
  if (!TakePanelFromNib(*this, nib, "Thermometer")) return;
  const std::shared_ptr<NSView> content = ContentView();
  // Each cast gives null when the view is missing or of another type; Loaded() is then false and
  // the methods that check it do nothing.
  mScanDescription = std::dynamic_pointer_cast<NSTextField>(content->FindView("mScanDescription"));
  mProgressBar = std::dynamic_pointer_cast<NSProgressIndicator>(content->FindView("mProgressBar"));
  mCancelButton = std::dynamic_pointer_cast<NSButton>(content->FindView("mCancelButton"));
  if (mScanDescription) mScanDescription->SetEditable(false);
  if (mCancelButton) {
    mCancelButton->SetTitle(fLocalized("Cancel"));
    mCancelButton->SetTarget(fCancelTarget);
    mCancelButton->SetAction("Cancel:");
  }
}

bool Thermometer::Loaded() const { return mScanDescription && mProgressBar && mCancelButton; }

void Thermometer::Initialize(const std::string& description, bool ignoreDispose) {
  if (!Loaded()) return;
  // Phase 0 counts as already shown, so reports of phase 0 leave the description in place until
  // another phase comes.
  m_nStatus = 0;
  m_bIgnoreDispose = ignoreDispose;
  mProgressBar->SetIndeterminate(false);
  SetStatusString(description);
  mProgressBar->SetDoubleValue(0);
  m_bInitialized = true;
  m_nsScanDescription = description;
}

void Thermometer::SetDescription(const std::string& description) {
  if (!Loaded()) return;
  // Kept unshortened, so that it can be fitted afresh when a phase text gives way to it. m_nStatus
  // is untouched: another report of the current phase leaves this description showing.
  m_nsScanDescription = description;
  SetStatusString(description);
  mProgressBar->SetDoubleValue(0);
  m_bInitialized = true;
  m_bIgnoreDispose = false;
}

void Thermometer::SetStatusString(const std::string& text) {
  if (!mScanDescription) return;
  NSTextField& field = *mScanDescription;
  // A field 300 wide leaves 290 for the text.
  const double available = field.Frame().size.width - kFieldMargin;
  mScanDescription->SetStringValue(FitStatusString(text, available, [&field](const std::string& s) {
    return orv::appkit::StringWidth(s, field);
  }));
}

void Thermometer::UpdateProgressAndStatus(std::int32_t percent, std::int32_t phase) {
  if (!Loaded()) return;
  mProgressBar->SetDoubleValue(percent);
  // The bar moves at every report, but the text is measured and set again only when the phase
  // changes.
  if (phase == m_nStatus) return;
  m_nStatus = phase;
  const char* key = PhaseKey(phase);
  // Going from phase 3 to phase 0, for example, replaces the "IR Scan" text with the description.
  SetStatusString(key ? fLocalized(key) : m_nsScanDescription);
}

// The ignore flag holds back one close only. After Initialize with ignoreDispose true, the first
// unforced call just clears the flag and the second closes the sheet; a forced call closes it at
// once.
void Thermometer::CloseThermometerForce(bool force) {
  if (force) m_bIgnoreDispose = false;
  if (!m_bIgnoreDispose) {
    Close();
  } else {
    m_bIgnoreDispose = false;
  }
}

void Thermometer::Close() {
  m_bInitialized = false;
  // The sheet is ordered out before the notification is posted, so observers run after that. Each
  // call posts, even if the sheet was closed before.
  OrderOut();
  NSNotificationCenter::DefaultCenter().PostNotificationName("ProgressBarClosedNotification",
                                                             nullptr);
}

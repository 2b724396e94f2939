// The advice checks before a final scan: the image size, then the numbered
// topics the user has not switched off, each as the advice sheet.
#include "platform/appkit/NSApplication.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/KindloPanel.h"

namespace {

// From this size on (the engine's image size, doubled with deep pixels)
// the image is too large to handle.
constexpr double kLargestImage = 2000;
// Image types of the engine.
constexpr std::int32_t kColour = 0, kGrey = 5, kBlackWhite = 6;
// A black-and-white print needs this resolution.
constexpr std::int32_t kPrintResolution = 300;
// Negatives are at most this large, in output units.
constexpr double kLargestNegative = 1.5;

// The current photo, put back when the scope goes.
class KeepCurrentPhoto {
 public:
  // Reads the photo index before a loop moves it. The destructor puts it back on the normal way
  // out and on an early return alike, so a cancelled check leaves the engine on the photo it
  // started with. A reference is kept, so the engine must outlive this object.
  explicit KeepCurrentPhoto(ScanControl& c) : fControl(c) { c.get_CurrentPhoto(&fPhoto); }
  ~KeepCurrentPhoto() { fControl.put_CurrentPhoto(fPhoto); }
  KeepCurrentPhoto(const KeepCurrentPhoto&) = delete;
  KeepCurrentPhoto& operator=(const KeepCurrentPhoto&) = delete;

 private:
  ScanControl& fControl;
  std::int32_t fPhoto = 0;
};

// A count below one is raised to one, so the loops over the photos run at least once, for index 0.
std::int32_t Photos(ScanControl& c) {
  std::int32_t n = 0;
  c.get_NumberOfPhotos(&n);
  return n < 1 ? 1 : n;
}

// The getter's result code is ignored: the value starts at 0, so a getter that leaves it untouched
// reads as false.
bool Flag(ScanControl& c, HRESULT (ScanControl::*get)(std::int8_t*)) {
  std::int8_t v = 0;
  (c.*get)(&v);
  return v != 0;
}

}  // namespace

// Built at the first topic that has to be shown and kept for the later ones, so it is registered
// once. Its text lookup captures this controller and must not be called after the controller is
// gone.
const std::shared_ptr<KindloPanel>& Controller::AdvicePanel() {
  if (!mKindloPanel) {
    mKindloPanel = std::make_shared<KindloPanel>(
        ScanwiseNibPath("KindloPanel"),
        [this](const char* key) { return Localized(key, "Kindlos"); }, m_prefs.get());
    NSApp.Register(mKindloPanel);
  }
  return mKindloPanel;
}

// A topic switched off, or missing preferences, answers Continue without building the panel. setUp
// runs inside this call, so the callers' lambdas may capture by reference. RunSheet returns once
// the modal run has ended, so the result read after it belongs to this topic.
std::int32_t Controller::RunAdvice(std::int32_t topic,
                                   const std::function<void(KindloPanel&)>& setUp) {
  if (!m_prefs || !m_prefs->GetKindlo(topic)) return kKindloContinue;
  const std::shared_ptr<KindloPanel>& panel = AdvicePanel();
  setUp(*panel);
  RunSheet(panel);
  return panel->result();
}

std::int32_t Controller::OpenTopic(std::int32_t topic) {
  return RunAdvice(topic, [topic](KindloPanel& p) { p.setTopic(topic); });
}

std::int32_t Controller::OpenTopicWithWarnAltCont(std::int32_t topic, const std::string& warn,
                                                  const std::string& alt, const std::string& cont) {
  return RunAdvice(topic,
                   [&](KindloPanel& p) { p.setTopicWithWarnAltCont(topic, warn, alt, cont); });
}

// Applies one change at a time and measures again: automatic resolution, then the scale, and last
// 200 dpi at 100 percent, which is not measured again. With deep pixels an engine size of 1200
// counts as 2400 and opens the sheet, while 900 counts as 1800 and passes. Declining the sheet
// refuses the scan, but changes already made to earlier photos stay.
bool Controller::ImageSizesAllowed() {
  ScanControl& c = *m_pScanControl;
  const bool deep = Flag(c, &ScanControl::get_DeepPixelEnabled);
  const std::int32_t photos = Photos(c);
  KeepCurrentPhoto keep(c);
  auto size = [&] {
    double s = 0;
    c.get_ImageSize(&s);
    return deep ? s * 2 : s;
  };
  for (std::int32_t i = 0; i < photos; ++i) {
    c.put_CurrentPhoto(i);
    if (size() < kLargestImage) continue;
    if (!RunResolutionTooHigh()) return false;
    c.put_AutoResolutionEnabled(1);
    if (size() < kLargestImage) continue;
    double scale = 100;
    // With transparency scanning the photo goes to the engine's film scale; otherwise it goes to
    // 100 percent.
    if (Flag(c, &ScanControl::get_XPAScanEnabled)) c.get_SpfTmaScale(&scale);
    c.put_PercentScale(scale);
    if (size() < kLargestImage) continue;
    c.put_FinalResolution(200);
    c.put_PercentScale(100);
  }
  return true;
}

bool Controller::TransparencyAdviceApproves() {
  ScanControl& c = *m_pScanControl;
  const std::int32_t photos = Photos(c);
  const bool negatives = Flag(c, &ScanControl::get_PhotoNegativeEnabled);
  const bool sixColours = Flag(c, &ScanControl::get_T5RTMAEnabled);
  // Six colours off, in the engine and the preference.
  auto sixColoursAdvice = [&](std::int32_t topic) {
    const std::int32_t answer = OpenTopic(topic);
    // Fix is written to the preferences and saved at once. Fix and Continue both let the checks go
    // on.
    if (answer == kKindloFix && m_prefs) {
      m_prefs->SetSixColorTMA(0);
      m_prefs->SavePrefs();
    }
    return answer != kKindloCancel;
  };
  // Topic 15 needs positives and topic 16 needs negatives, so at most one of the two opens in a
  // run.
  if (sixColours && photos > 1 && !negatives && !sixColoursAdvice(15)) return false;
  if (Flag(c, &ScanControl::get_HWDustAndScratchEnabled) && sixColours && negatives && photos > 1 &&
      !sixColoursAdvice(16)) {
    return false;
  }
  if (negatives) {
    double width = 0, height = 0;
    c.get_SelectionWidth(&width);
    c.get_SelectionHeight(&height);
    // A side of exactly 1.5 passes. Here Fix stops the scan just as Cancel does, because only
    // Continue goes on.
    if ((width > kLargestNegative || height > kLargestNegative) &&
        OpenTopic(13) != kKindloContinue) {
      return false;
    }
  }
  double scale = 0;
  c.get_SpfTmaScale(&scale);
  std::int32_t defaultResolution = 0;
  c.get_defaultFinalXPAResolution(&defaultResolution);
  KeepCurrentPhoto keep(c);
  for (std::int32_t i = 0; i < photos; ++i) {
    c.put_CurrentPhoto(i);
    std::int32_t resolution = 0;
    double percent = 0;
    c.get_FinalResolution(&resolution);
    c.get_PercentScale(&percent);
    std::int32_t answer = kKindloContinue;
    // The percentage is cut to a whole number, so 100.9 still counts as 100. The film scale is cut
    // the same way for the texts, but Fix sets the uncut value.
    if (resolution == defaultResolution && std::int32_t(percent) == 100) {
      answer = OpenTopicWithWarnAltCont(
          12, FormatWithNumber(Localized("warn12", "Kindlos"), long(scale)),
          FormatWithNumber(Localized("alt12", "Kindlos"), long(scale)),
          Localized("cont12", "Kindlos"));
      if (answer == kKindloFix) c.put_PercentScale(scale);
    } else if (resolution > defaultResolution) {
      if (std::int32_t(percent) != std::int32_t(scale)) {
        answer = OpenTopic(14);
        if (answer == kKindloFix) {
          c.put_PercentScale(scale);
          c.put_FinalResolution(defaultResolution);
        }
      } else if (percent > 100 && resolution * percent > 60000) {
        // Reached when the percentage already equals the film scale in whole numbers. 300 dpi at
        // 200 percent gives exactly 60000 and passes; 400 dpi at 200 percent gives 80000 and opens
        // the topic.
        answer = OpenTopic(1);
        if (answer == kKindloFix) c.put_FinalResolution(defaultResolution);
      }
    }
    if (answer == kKindloCancel) return false;
  }
  return true;
}

bool Controller::ReflectiveAdviceApproves(bool printing) {
  ScanControl& c = *m_pScanControl;
  const std::int32_t photos = Photos(c);
  std::int32_t contone = 0, binary = 0;
  c.get_defaultFinalContoneRes(&contone);
  c.get_defaultFinalBinaryRes(&binary);
  {
    KeepCurrentPhoto keep(c);
    std::int32_t answer = kKindloContinue, fix = 0;
    for (std::int32_t i = 0; i < photos; ++i) {
      c.put_CurrentPhoto(i);
      std::int32_t type = 0, resolution = 0;
      c.get_ImageType(&type);
      c.get_FinalResolution(&resolution);
      std::int32_t topic = 0;
      // The limit itself is allowed: with a contone default of 300, a colour photo at 300 dpi
      // passes, and one at 301 opens topic 1 with 300 as the fix.
      if ((type == kColour || type == kGrey) && resolution > contone) {
        topic = 1;
        fix = contone;
      } else if (type == kBlackWhite && resolution > binary) {
        topic = 1;
        fix = binary;
      } else if (type == kBlackWhite && printing && resolution < kPrintResolution) {
        topic = 2;
        fix = kPrintResolution;
      }
      if (topic != 0) answer = OpenTopic(topic);
      if (answer == kKindloCancel) return false;
      // The last answer holds for the photos after it.
      if (answer == kKindloFix) c.put_FinalResolution(fix);
    }
  }
  double percent = 0;
  // The first guard's scope has ended, so this reads the photo that was current at the start, not
  // the last one of the loop.
  c.get_PercentScale(&percent);
  if (std::uint32_t(percent) != 100) return true;
  KeepCurrentPhoto keep(c);
  for (std::int32_t i = 0; i < photos; ++i) {
    c.put_CurrentPhoto(i);
    std::int32_t type = 0, level = 0;
    c.get_ImageType(&type);
    c.get_SharpenLevel(&level);
    // Sharpening advice is for the three known image types, and a photo already at level 2 is
    // passed over.
    if ((type != kColour && type != kGrey && type != kBlackWhite) || level == 2) continue;
    const std::int32_t answer = OpenTopic(type == kBlackWhite ? 5 : 4);
    if (answer == kKindloCancel) return false;
    if (answer == kKindloFix) c.put_AutoSharpenEnabled(1);
  }
  return true;
}

// The size check comes before the override, so a scan started with the override still has its
// image size checked. The override is cleared as it is used and covers one approval. Without an
// engine the answer is no.
bool Controller::KindloApprovesIsPrintingSelectionAreaOnly(bool printing, bool selectionOnly) {
  if (!m_pScanControl) return false;
  ScanControl& c = *m_pScanControl;
  if (!ImageSizesAllowed()) return false;
  if (m_bKindlosOverride) {
    m_bKindlosOverride = false;
    return true;
  }
  if (StateValues::Instance().GetFlatbedState() && !Flag(c, &ScanControl::get_SelectionMade) &&
      OpenTopic(7) != kKindloContinue) {
    return false;
  }
  if (selectionOnly) return true;
  if (Flag(c, &ScanControl::get_XPAScanEnabled)) return TransparencyAdviceApproves();
  return ReflectiveAdviceApproves(printing);
}

#pragma once
// The advice sheet: a numbered topic's warning, the fix and continue
// choices (a radio pair whose titles are wrapped to the buttons) and the
// box that stops the reminders of the topic. Made from the nib
// KindloPanel.nib.plist of the application's resources. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "scanner/ui/NibPanel.h"

class CChassisPrefs;

// Answers of the sheet (and of the checks that open it).
enum : std::int32_t { kKindloContinue = 0, kKindloFix = -2, kKindloCancel = 2 };

// `text` with its first "%d" (or "%ld", "%i") replaced by `value`; any
// other text as it is (the texts are resources, never a format given to
// printf).
std::string FormatWithNumber(const std::string& text, long value);

class KindloPanel : public NSPanel {
 public:
  // `localized` gives the texts of table "Kindlos"; `prefs` keeps the
  // topics' bits (the preference "Kindlos").
  KindloPanel(const std::string& nib, std::function<std::string(const char*)> localized,
              CChassisPrefs* prefs);
  std::string ClassName() const override { return "KindloPanel"; }
  bool Loaded() const { return mWarningText && mFixItButton && mContinueButton; }

  // The texts "warn%02d", "alt%02d" and "cont%02d" of the topic, each
  // formatted with the topic.
  void setTopic(std::int32_t topic);
  // The given texts: the warning shown, the fix and continue texts wrapped
  // to their buttons; fix chosen, the reminder box clear.
  void setTopicWithWarnAltCont(std::int32_t topic, const std::string& warn, const std::string& alt,
                               const std::string& cont);
  // The topic stays on unless the box is ticked; −2 with fix chosen,
  // else 0; ends the modal run.
  void OKButton();
  // 2; ends the modal run.
  void CancelButton();
  std::int32_t result() const { return m_Result; }
  std::int32_t topic() const { return m_topic; }

 private:
  std::function<std::string(const char*)> fLocalized;
  CChassisPrefs* fPrefs;
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSButton> mContinueButton, mDontRemindMeButton, mFixItButton;
  std::shared_ptr<NSTextField> mWarningText;
  std::int32_t m_Result = 0;
  std::int32_t m_topic = 0;
};

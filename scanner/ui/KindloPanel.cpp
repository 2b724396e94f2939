// The advice sheet.
#include "scanner/ui/KindloPanel.h"

#include <cstdio>

#include "platform/appkit/NSApplication.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/ui/TextWrapping.h"

// Shows advice on a numbered topic and records whether to remind the user of it again. The number
// selects three localized texts, into which it is also inserted; they then fill the warning and
// the two choice buttons. The topic must be set before the modal run, because OK stores the
// reminder setting under it. Both endings leave a result for the caller and stop the run.
std::string FormatWithNumber(const std::string& text, long value) {
  std::size_t at = std::string::npos, length = 0;
  for (const char* spec : {"%d", "%ld", "%i"}) {
    const std::size_t found = text.find(spec);
    // npos is the largest value, so a spec that is not found never passes, and the leftmost one
    // wins. In "%ld of %d" the first pass sets 7, the second replaces it with 0 and length 3; the
    // value 5 then gives "5 of %d".
    if (found < at) {
      at = found;
      length = std::char_traits<char>::length(spec);
    }
  }
  if (at == std::string::npos) return text;
  std::string formatted = text.substr(0, at);
  formatted.append(std::to_string(value)).append(text, at + length);
  return formatted;
}

// `prefs` may be null, in which case OK stores nothing. Otherwise the pointer is kept without
// ownership and must outlive the panel.
KindloPanel::KindloPanel(const std::string& nib, std::function<std::string(const char*)> localized,
                         CChassisPrefs* prefs)
    : NSPanel(NSMakeRect(0, 0, 460, 230)), fLocalized(std::move(localized)), fPrefs(prefs) {
  SetName("KindloPanel");
  if (!TakePanelFromNib(*this, nib, "KindloPanel")) return;
  auto find = [this](const char* name) {
    return std::dynamic_pointer_cast<NSButton>(ContentView()->FindView(name));
  };
  mWarningText = std::dynamic_pointer_cast<NSTextField>(ContentView()->FindView("mWarningText"));
  mFixItButton = find("mFixItButton");
  mContinueButton = find("mContinueButton");
  mDontRemindMeButton = find("mDontRemindMeButton");
  if (mWarningText) mWarningText->SetEditable(false);
  // The choices are a radio pair.
  fActions->On("FixIt:", [this] {
    if (mContinueButton) mContinueButton->SetState(NSOffState);
  });
  fActions->On("Continue:", [this] {
    if (mFixItButton) mFixItButton->SetState(NSOffState);
  });
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->Connect(mFixItButton, "FixIt:");
  fActions->Connect(mContinueButton, "Continue:");
  fActions->Connect(find("mOKButton"), "OKButton:");
  fActions->Connect(find("mCancelButton"), "CancelButton:");
}

void KindloPanel::setTopic(std::int32_t topic) {
  // Topic 7 gives the keys "warn07", "alt07" and "cont07". Sixteen bytes hold even the longest:
  // "warn", eleven characters of a negative number and the NUL.
  char warn[16], alt[16], cont[16];
  std::snprintf(warn, sizeof warn, "warn%02d", int(topic));
  std::snprintf(alt, sizeof alt, "alt%02d", int(topic));
  std::snprintf(cont, sizeof cont, "cont%02d", int(topic));
  setTopicWithWarnAltCont(topic, FormatWithNumber(fLocalized(warn), topic),
                          FormatWithNumber(fLocalized(alt), topic),
                          FormatWithNumber(fLocalized(cont), topic));
}

void KindloPanel::setTopicWithWarnAltCont(std::int32_t topic, const std::string& warn,
                                          const std::string& alt, const std::string& cont) {
  // Kept even when the nib did not load, so topic() still answers with it.
  m_topic = topic;
  if (!Loaded()) return;
  mWarningText->SetStringValue(warn);
  mFixItButton->SetTitle(StringWrappedForCell(alt, mFixItButton));
  mContinueButton->SetTitle(StringWrappedForCell(cont, mContinueButton));
  mFixItButton->SetState(NSOnState);
  mContinueButton->SetState(NSOffState);
  if (mDontRemindMeButton) mDontRemindMeButton->SetState(NSOffState);
}

void KindloPanel::OKButton() {
  // A missing box counts as not ticked, so the reminder stays on.
  const bool remind = !mDontRemindMeButton || mDontRemindMeButton->State() != NSOnState;
  if (fPrefs) fPrefs->SetKindlo(m_topic, remind);
  m_Result = mFixItButton && mFixItButton->State() == NSOnState ? kKindloFix : kKindloContinue;
  NSApp.StopModal();
}

void KindloPanel::CancelButton() {
  // The preferences are not touched, so a ticked reminder box has no effect after Cancel.
  m_Result = kKindloCancel;
  NSApp.StopModal();
}

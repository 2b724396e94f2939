#pragma once
// Alert sheets: a panel with a title, a message and up to three buttons,
// begun as a sheet on a window; a button (or AnswerSheet) ends it and
// calls the did-end callback with the button's code. NSBeep beeps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"

enum : int { NSAlertDefaultReturn = 1, NSAlertAlternateReturn = 0, NSAlertOtherReturn = -1 };

using NSSheetDidEnd = std::function<void(NSWindow& sheet, int returnCode)>;

// An empty button title leaves that button out (the default one is "OK"
// when empty). The panel is named "Alert"; its views "title", "message"
// and the buttons "default", "alternate", "other".
std::shared_ptr<NSPanel> NSBeginAlertSheet(const std::string& title,
                                           const std::string& defaultButton,
                                           const std::string& alternateButton,
                                           const std::string& otherButton,
                                           const std::shared_ptr<NSWindow>& docWindow,
                                           NSSheetDidEnd didEnd, const std::string& message);
void NSBeep();
// The system beep (Carbon's SysBeep): the duration is not heard here; the
// same beep as NSBeep.
void SysBeep(short duration);

// An application-modal alert: a panel "Alert" with its message ("title"),
// informative text ("message") and buttons, the first added the default
// (Return); RunModal answers NSAlertFirstButtonReturn for the first,
// NSAlertSecondButtonReturn for the second and so on. Main thread only.
enum NSAlertStyle : int {
  NSWarningAlertStyle = 0,
  NSInformationalAlertStyle = 1,
  NSCriticalAlertStyle = 2,
};
enum : int {
  NSAlertFirstButtonReturn = 1000,
  NSAlertSecondButtonReturn = 1001,
  NSAlertThirdButtonReturn = 1002,
};

class NSAlert : public NSObject {
 public:
  NSAlert();
  std::string ClassName() const override { return "NSAlert"; }
  void SetAlertStyle(NSAlertStyle style) { fStyle = style; }
  NSAlertStyle AlertStyle() const { return fStyle; }
  void SetMessageText(const std::string& text);
  const std::string& MessageText() const;
  void SetInformativeText(const std::string& text);
  const std::string& InformativeText() const;
  // The buttons right to left in the order added ("default", "alternate",
  // "other", then "button4"…); a first button "OK" when none was added.
  std::shared_ptr<NSButton> AddButtonWithTitle(const std::string& title);
  const std::vector<std::shared_ptr<NSButton>>& Buttons() const { return fButtons; }
  // The alert's panel (named "Alert"), for scripts and tests.
  const std::shared_ptr<NSPanel>& Window() const { return fPanel; }
  // Runs the panel modally until a button ends it: its code. An answer
  // given ahead (orv::appkit::AnswerNextSheet) presses the button of that
  // code once the run is up: NSAlertDefaultReturn the first,
  // NSAlertAlternateReturn the second, NSAlertOtherReturn the third, a
  // code from NSAlertFirstButtonReturn on that button.
  int RunModal();

 private:
  std::shared_ptr<NSPanel> fPanel;
  std::shared_ptr<orv::appkit::Responder> fTarget;
  std::vector<std::shared_ptr<NSButton>> fButtons;
  NSAlertStyle fStyle = NSWarningAlertStyle;
};

namespace orv::appkit {

// Ends the alert sheet on `window` as its button of that code would: false
// when none is there or it has no such button.
bool AnswerSheet(NSWindow& window, int returnCode);
// The answer to the next alert sheet begun or application-modal alert run
// (for scripts and other programs): it ends with that code from the main
// loop once it is shown.
void AnswerNextSheet(int returnCode);

}  // namespace orv::appkit

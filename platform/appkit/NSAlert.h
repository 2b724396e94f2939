#pragma once
// Alert sheets: a panel with a title, a message and up to three buttons,
// begun as a sheet on a window; a button (or AnswerSheet) ends it and
// calls the did-end callback with the button's code. NSBeep beeps.

#include <functional>
#include <memory>
#include <string>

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

namespace orv::appkit {

// Ends the alert sheet on `window` as its button of that code would: false
// when none is there or it has no such button.
bool AnswerSheet(NSWindow& window, int returnCode);
// The answer to the next alert sheet begun (for scripts and other
// programs): it ends with that code from the main loop once it is shown.
void AnswerNextSheet(int returnCode);

}  // namespace orv::appkit

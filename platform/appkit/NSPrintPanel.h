#pragma once
// The print and page setup dialogs over platform/printmgr, and the page
// layout sheet: panels of this layer's own views, so both backends show
// them.
//
// The print panel "PrintPanel": the destination pop-up "destination" (the
// scheduler's destinations by name, with their descriptions), the fields
// "copies", "from" and "to", and the buttons "print" (the default) and
// "cancel". The page setup panel "PageSetupPanel": the pop-up "media" (the
// current destination's media) and the buttons "ok" (the default) and
// "cancel". A print or OK whose fields do not hold a valid choice (copies
// a whole number from 1, pages from 1 with the first at most the last)
// beeps and keeps the panel open.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSWindow.h"
#include "platform/printmgr/PrintManager.h"

class NSPrintDialogPanel final : public NSPanel {
 public:
  enum class Kind { kPrint, kPageSetup };
  explicit NSPrintDialogPanel(Kind kind);
  std::string ClassName() const override { return "NSPrintDialogPanel"; }
  Kind GetKind() const { return fKind; }

  // Fills the fields from the session: the destinations (the settings' one
  // chosen, else the scheduler's default), the copies and the range; or the
  // media (the format's, else the first, the default). The session's error
  // when it cannot list them.
  OSStatus FillForPrint(PMPrintSession session, PMPrintSettings settings);
  OSStatus FillForPageSetup(PMPrintSession session, PMPageFormat format);
  // What the fields hold, written to the settings or the format (false:
  // not a valid choice, nothing written).
  bool WriteTo(PMPrintSettings settings) const;
  bool WriteTo(PMPageFormat format) const;

  // The buttons: OK (print) ends with NSOKButton once the fields are
  // valid (else beeps, false); Cancel with NSCancelButton.
  bool Confirm();
  void Cancel() { End(NSCancelButton); }

  // Modally (answers the button's code), or as a sheet on `window`.
  int RunModal();
  void BeginSheet(const std::shared_ptr<NSWindow>& window, std::function<void(int code)> didEnd);

 private:
  bool Valid() const;
  void End(int code);

  Kind fKind;
  std::shared_ptr<orv::appkit::Responder> fTarget;
  std::vector<std::string> fNames;  // the pop-up's items' destinations or media
  bool fModal = false;
  std::function<void(int)> fDidEnd;
};

// The print dialog, run modally: filled from the session and settings;
// Print writes the copies, the page range and the destination chosen into
// the settings and validates them against the session (its error
// answered), `accepted` true; Cancel leaves them as they were, `accepted`
// false, kPMNoError. A destination list the scheduler cannot give is
// answered at once, no panel shown. The page format is not used.
OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings, PMPageFormat format,
                              Boolean* accepted);
// The page setup dialog, run modally: the media chosen set in the format
// and validated (its error answered) on OK; Cancel keeps the format.
OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted);

// What a print is made with: a session, its page format and print
// settings (made with the session's defaults on first use), held.
class NSPrintInfo {
 public:
  // A session of its own and its defaults; IsValid false when the
  // scheduler could not be reached.
  NSPrintInfo();
  ~NSPrintInfo();
  NSPrintInfo(const NSPrintInfo&) = delete;
  NSPrintInfo& operator=(const NSPrintInfo&) = delete;
  bool IsValid() const { return fSession != nullptr; }
  PMPrintSession Session() const { return fSession; }
  PMPrintSettings PrintSettings() const { return fSettings; }
  PMPageFormat PageFormat() const { return fFormat; }

  // The application's shared print information (made on first use).
  static std::shared_ptr<NSPrintInfo> SharedPrintInfo();
  static void SetSharedPrintInfo(std::shared_ptr<NSPrintInfo> info);

 private:
  PMPrintSession fSession = nullptr;
  PMPrintSettings fSettings = nullptr;
  PMPageFormat fFormat = nullptr;
};

// The page layout sheet: the page setup panel begun as a sheet on a window
// for a print information; its end is told the code (NSOKButton, the
// media written into the information's page format and validated, or
// NSCancelButton) and the information.
class NSPageLayout : public std::enable_shared_from_this<NSPageLayout> {
 public:
  using DidEnd = std::function<void(NSPageLayout& layout, int returnCode,
                                    const std::shared_ptr<NSPrintInfo>& info)>;
  static std::shared_ptr<NSPageLayout> PageLayout();
  // Without a valid information, or media it cannot list, ends at once
  // with NSCancelButton.
  void BeginSheetWithPrintInfo(const std::shared_ptr<NSPrintInfo>& info,
                               const std::shared_ptr<NSWindow>& window, DidEnd didEnd);
  // The panel while the sheet is up (null otherwise).
  std::shared_ptr<NSPrintDialogPanel> Panel() const { return fPanel; }

 private:
  std::shared_ptr<NSPrintDialogPanel> fPanel;
};

#pragma once
// The save panel: a name field, the folder it saves into, a message, the
// caller's accessory view below the fields, and Save and Cancel. Run
// modally or begun as a sheet on a window; Save asks the delegate about the
// name entered, gives it the required (or first allowed) type, asks the
// delegate about the whole path and ends with NSOKButton; Cancel ends with
// NSCancelButton.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"

enum : int { NSOKButton = 1, NSCancelButton = 0 };

class NSSavePanel;

class NSSavePanelDelegate {
 public:
  virtual ~NSSavePanelDelegate() = default;
  // The name the user entered (without folder); answers the name to save
  // under, or nullopt to keep the panel open.
  virtual std::optional<std::string> PanelUserEnteredFilename(NSSavePanel&,
                                                              const std::string& filename,
                                                              bool /*confirmed*/) {
    return filename;
  }
  // panel:isValidFilename: the whole path about to be saved to (folder,
  // name and type): false keeps the panel open.
  virtual bool PanelIsValidFilename(NSSavePanel&, const std::string& /*path*/) { return true; }
};

class NSSavePanel final : public NSPanel {
 public:
  using DidEnd = std::function<void(NSSavePanel& panel, int returnCode)>;

  // A new panel (views "message", "name", "directory", "accessory", the
  // buttons "save" and "cancel"), named "SavePanel".
  static std::shared_ptr<NSSavePanel> SavePanel();
  NSSavePanel();
  std::string ClassName() const override { return "NSSavePanel"; }

  void SetAccessoryView(const std::shared_ptr<NSView>& view);
  std::shared_ptr<NSView> AccessoryView() const { return fAccessory; }
  // The extension the saved name gets ("tif"; "" none), without its dot.
  void SetRequiredFileType(const std::string& type) { fTypes.assign(1, type); }
  std::string RequiredFileType() const { return fTypes.empty() ? std::string() : fTypes[0]; }
  // setAllowedFileTypes: a name ending in one of them (in any case) keeps
  // it, any other gets the first; empty: names as entered.
  void SetAllowedFileTypes(const std::vector<std::string>& types) { fTypes = types; }
  const std::vector<std::string>& AllowedFileTypes() const { return fTypes; }
  // Kept as set (the panel shows every name whole and takes only the
  // allowed types).
  void SetCanSelectHiddenExtension(bool can) { fCanSelectHiddenExtension = can; }
  bool CanSelectHiddenExtension() const { return fCanSelectHiddenExtension; }
  void SetAllowsOtherFileTypes(bool allows) { fAllowsOtherFileTypes = allows; }
  bool AllowsOtherFileTypes() const { return fAllowsOtherFileTypes; }
  void SetDirectory(const std::string& directory);
  std::string Directory() const;
  void SetMessage(const std::string& message);
  void SetDelegate(NSSavePanelDelegate* delegate) { fDelegate = delegate; }

  // Runs the panel modally in `directory` with `filename` entered.
  int RunModalForDirectory(const std::string& directory, const std::string& filename);
  // Begins it as a sheet on `window`; `didEnd` is told the button.
  void BeginSheetForDirectory(const std::string& directory, const std::string& filename,
                              const std::shared_ptr<NSWindow>& window, DidEnd didEnd);

  // The chosen path (folder, name and required type) after Save.
  const std::string& Filename() const { return fFilename; }

  // Save as its button does: false when the delegate kept the panel open.
  bool Save();
  void Cancel() { End(NSCancelButton); }

 private:
  void Prepare(const std::string& directory, const std::string& filename);
  void AnswerIfAsked();
  void End(int code);

  std::shared_ptr<NSView> fAccessory;
  std::shared_ptr<orv::appkit::Responder> fTarget;
  std::vector<std::string> fTypes;
  bool fCanSelectHiddenExtension = false;
  bool fAllowsOtherFileTypes = false;
  std::string fFilename;
  NSSavePanelDelegate* fDelegate = nullptr;
  bool fModal = false;
  DidEnd fDidEnd;
};

namespace orv::appkit {

// The answer to the next save panel shown (for scripts and other programs):
// a path (its folder and name entered, then Save) or nullopt (Cancel),
// given from the main loop once the panel is up.
void AnswerNextSavePanel(std::optional<std::string> path);
// Answers the panel up now so: the path's folder and name entered, then
// Save (Cancel when the delegate refuses it), or Cancel for nullopt.
void AnswerSavePanel(NSSavePanel& panel, const std::optional<std::string>& path);

}  // namespace orv::appkit

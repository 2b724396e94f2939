#pragma once
// The application's small panels made from their nibs: a panel object of
// its own takes the frame and the views of the nib's panel (which goes with
// the load), and a target answers the panel's buttons. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"

// The folder of the application's resources a test gives (empty: the main
// bundle's).
std::string& ScanwiseResourcesFolder();
// The nib NAME.nib.plist of the application's resources (the main bundle's,
// or the folder Controller::SetResourcesFolder gave).
std::string ScanwiseNibPath(const std::string& name);
// The text of `key` in the main bundle's strings table `table` (the key
// itself when there is none).
std::string ScanwiseLocalized(const std::string& key, const char* table);

// Moves the frame and views of the panel `name` of the nib at `path` into
// `panel`; false, with one trace line naming the nib, when it has none.
bool TakePanelFromNib(NSPanel& panel, const std::string& path, const std::string& name);
// The panel known to the application (NSApp's windows).
void RegisterPanel(const std::shared_ptr<NSWindow>& panel);

// The panel in `slot`, made by `make` and registered with the application
// the first time.
template <class Panel, class Make>
const std::shared_ptr<Panel>& MadeOnce(std::shared_ptr<Panel>& slot, Make make) {
  if (!slot) {
    slot = make();
    RegisterPanel(slot);
  }
  return slot;
}

// A target whose actions are the functions it is given.
class PanelActions final : public orv::appkit::Responder {
 public:
  void On(const std::string& selector, std::function<void()> action) {
    DeclareAction(selector, [action = std::move(action)](NSObject*) { action(); });
  }
  // Makes `button` send `selector` here (nothing for a null button).
  void Connect(const std::shared_ptr<NSControl>& button, const std::string& selector);
};

// Panels that borrow a nib's panel's frame and views.
#include "scanner/ui/NibPanel.h"

#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Misc.h"

// Finds the application's localized texts and nibs, and moves a nib's panel contents into a panel
// object of the caller's own. The folder held here is shared state: while it is empty, nib paths
// start at the main bundle's resources, so it must be set before a path is asked for. Text lookups
// do not use it and go to the main bundle.
std::string& ScanwiseResourcesFolder() {
  static std::string folder;
  return folder;
}

std::string ScanwiseLocalized(const std::string& key, const char* table) {
  CFBundleRef bundle = CFBundleGetMainBundle();
  if (!bundle) return key;
  orv::cf::CFHolder<CFStringRef> k(
      CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFStringRef> t(
      CFStringCreateWithCString(nullptr, table, kCFStringEncodingUTF8));
  // The key is also passed as the default value, so a missing entry comes back as the key.
  orv::cf::CFHolder<CFStringRef> s(CFBundleCopyLocalizedString(bundle, k.get(), k.get(), t.get()));
  char text[2048];
  // Text that needs more than 2047 bytes of UTF-8 does not fit, and the key is returned instead.
  if (!s || !CFStringGetCString(s.get(), text, sizeof text, kCFStringEncodingUTF8)) return key;
  return text;
}

std::string ScanwiseNibPath(const std::string& name) {
  std::string path = ScanwiseResourcesFolder().empty() ? orv::appkit::MainBundleResources()
                                                       : ScanwiseResourcesFolder();
  path.append("/en.lproj/").append(name).append(".nib.plist");
  return path;
}

bool TakePanelFromNib(NSPanel& panel, const std::string& path, const std::string& name) {
  orv::appkit::NibResult loaded = orv::appkit::LoadNib(path);
  auto source = std::dynamic_pointer_cast<NSWindow>(loaded.objects[name]);
  if (!source) {
    ATLTRACE("%s: %s: %s\n", name.c_str(), path.c_str(),
             loaded.error.empty() ? "no such panel" : loaded.error.c_str());
    return false;
  }
  panel.SetName(name);
  panel.SetFrame(source->Frame());
  auto content = std::make_shared<NSView>(source->ContentView()->Frame());
  // The list is held by value, because the loop takes these views out of their parent while
  // walking it.
  const std::vector<std::shared_ptr<NSView>> views = source->ContentView()->Subviews();
  for (const auto& view : views) {
    view->RemoveFromSuperview();
    content->AddSubview(view);
  }
  panel.SetContentView(content);
  source->OrderOut();
  return true;
}

void RegisterPanel(const std::shared_ptr<NSWindow>& panel) { NSApp.Register(panel); }

void PanelActions::Connect(const std::shared_ptr<NSControl>& button, const std::string& selector) {
  if (!button) return;
  // shared_from_this needs this object to be owned by a shared_ptr already, as the panels'
  // fActions is.
  button->SetTarget(std::static_pointer_cast<PanelActions>(shared_from_this()));
  button->SetAction(selector);
}

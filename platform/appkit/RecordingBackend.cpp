#include "platform/appkit/RecordingBackend.h"

#include <stdexcept>
#include <utility>

#include "platform/carbon/Clock.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"

namespace orv::appkit {

namespace {

// Runs the main run loop once in the application's current mode: what is
// due and signalled.
void RunLoopOnce() {
  orv::cf::CFHolder<CFStringRef> mode(
      CFStringCreateWithCString(nullptr, NSApp.CurrentMode().c_str(), kCFStringEncodingUTF8));
  CFRunLoopRunInMode(mode.get(), 0, false);
}

}  // namespace

std::string RecordingBackend::NameOf(const NSWindow& window) {
  return window.Name().empty() ? window.Title() : window.Name();
}

void RecordingBackend::WindowChanged(NSWindow& window) {
  bool& shown = fShown[&window];
  if (window.IsVisible() == shown) return;
  shown = window.IsVisible();
  Note(std::string(shown ? "show " : "hide ") + NameOf(window));
}

void RecordingBackend::Redisplay(NSView& view, const NSRect* rect) {
  std::string line = "redisplay " + (view.Name().empty() ? view.ClassName() : view.Name());
  if (rect != nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, " %g %g %g %g", rect->origin.x, rect->origin.y,
                  rect->size.width, rect->size.height);
    line += text;
  }
  if (fStepPanel != nullptr && view.Window() != fStepPanel) {
    fDeferred.push_back(line);
    return;
  }
  Note(line);
}

void RecordingBackend::SessionStep(NSWindow& panel) {
  const std::string name = NameOf(panel);
  Note("session step " + name);
  fStepPanel = &panel;
  struct Reset {
    const NSWindow*& panel;
    ~Reset() { panel = nullptr; }
  } reset{fStepPanel};
  RunLoopOnce();
  Note("end session step " + name);
  for (std::string& line : fDeferred) Note(std::move(line));
  fDeferred.clear();
}

double RecordingBackend::StringWidth(const std::string& text, NSView&) {
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return 7.0 * double(characters);
}

void RecordingBackend::SheetBegun(NSWindow& sheet, NSWindow& parent) {
  Note("sheet " + NameOf(sheet) + " on " + NameOf(parent));
}

void RecordingBackend::SheetEnded(NSWindow& sheet) { Note("end sheet " + NameOf(sheet)); }

void RecordingBackend::RunModal(NSWindow& window, const bool& stopped) {
  const std::string name = NameOf(window);
  Note("modal " + name);
  auto it = fBodies.find(name);
  if (it == fBodies.end()) throw std::logic_error("modal run without a body: " + name);
  ModalBody body = it->second;
  body(window);
  if (!stopped) throw std::logic_error("modal run left open: " + name);
  Note("end modal " + name);
}

NSMenuItem* RecordingBackend::PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) {
  char where[64];
  std::snprintf(where, sizeof where, " at %g %g", at.x, at.y);
  Note("context menu " + (menu.Title().empty() ? view.Name() : menu.Title()) + where);
  fMenu = &menu;
  fChosen = nullptr;
  // The menu's own turn of the loop: an answer given ahead comes now.
  RunLoopOnce();
  fMenu = nullptr;
  NSMenuItem* chosen = std::exchange(fChosen, nullptr);
  Note(chosen ? "chose " + chosen->Title() : std::string("menu dismissed"));
  return chosen;
}

bool RecordingBackend::AnswerMenu(const std::optional<std::string>& title) {
  if (fMenu == nullptr) return false;
  std::shared_ptr<NSMenuItem> item = title ? fMenu->ItemWithTitle(*title) : nullptr;
  fChosen = item && item->IsEnabled() ? item.get() : nullptr;
  return true;
}

void RecordingBackend::RunUntil(double seconds) {
  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  const std::int64_t end = clock.MonotonicMicroseconds() + std::int64_t(seconds * 1e6);
  for (;;) {
    const std::int64_t now = clock.MonotonicMicroseconds();
    if (now >= end) return;
    orv::cf::CFHolder<CFStringRef> mode(
        CFStringCreateWithCString(nullptr, NSApp.CurrentMode().c_str(), kCFStringEncodingUTF8));
    if (CFRunLoopRunInMode(mode.get(), double(end - now) / 1e6, false) == kCFRunLoopRunFinished) {
      return;
    }
  }
}

}  // namespace orv::appkit

/*
 * Turns window, view, menu and clipboard events into journal lines and plays the person's part in
 * modal runs. Events get their label from a window's or view's name and end in Note. Modal runs,
 * session steps and context menus journal an opening line, run code that may call back into this
 * object, then journal the outcome. During that time fStepPanel and fMenu hold what is up, for
 * Redisplay and AnswerMenu to consult. A modal body must be registered before RunModal looks it
 * up.
 */
#include "platform/appkit/RecordingBackend.h"

#include <algorithm>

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
  // A window not seen before enters the map as hidden, so its first change is journalled only if
  // it is visible.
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
  // The line waits in fDeferred until SessionStep has written its end line; the panel's own
  // redisplays are journalled at once.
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
  // Clears fStepPanel through the reference even when the loop throws, so later redisplays are not
  // held for a finished step.
  struct Reset {
    const NSWindow*& panel;
    ~Reset() { panel = nullptr; }
  } reset{fStepPanel};
  RunLoopOnce();
  Note("end session step " + name);
  for (std::string& line : fDeferred) Note(std::move(line));
  fDeferred.clear();
}

void RecordingBackend::SetClipboard(const std::map<std::string, NSData>& data) {
  if (data.empty()) Note("clipboard cleared");
  // Compared with the kept flavours before they are replaced, so adding a second flavour beside an
  // unchanged first journals just the second.
  for (const auto& [mime, bytes] : data) {
    auto it = fClipboard.find(mime);
    if (it == fClipboard.end() || it->second != bytes) {
      Note("clipboard " + mime + " " + std::to_string(bytes.size()) + " bytes");
    }
  }
  fClipboard = data;
}

std::vector<std::string> RecordingBackend::LayOutLines(const std::string& text, double width,
                                                       NSView&) {
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter counts
  // once.
  const auto count = [](const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  // Width 50 gives 7 characters. The minimum of 1 matters: with 0 the loop that breaks long words
  // would never shorten one.
  const std::size_t fit = std::max<std::size_t>(1, std::size_t(std::max(width, 0.0) / 7.0));
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  // The bound includes text.size() so that a final newline yields an empty last line: "a\n" gives
  // "a" and "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      // A word and the spaces after it.
      std::size_t wordEnd = paragraph.find(' ', at);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::size_t tokenEnd = paragraph.find_first_not_of(' ', wordEnd);
      if (tokenEnd == std::string::npos) tokenEnd = paragraph.size();
      std::string word = paragraph.substr(at, wordEnd - at);
      const std::string spaces = paragraph.substr(wordEnd, tokenEnd - wordEnd);
      at = tokenEnd;
      // The spaces after the new word are not counted and may run past the width: with fit 7, "one
      // two three" gives "one two " and "three".
      if (!line.empty() && count(line) + count(word) > fit) {
        lines.push_back(line);
        line.clear();
      }
      if (line.empty()) {
        // A word wider than the line is broken anywhere.
        while (count(word) > fit) {
          std::size_t cut = 0;
          for (std::size_t n = 0; n < fit; ++n) {
            ++cut;
            while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) {
              ++cut;
            }
          }
          lines.push_back(word.substr(0, cut));
          word = word.substr(cut);
        }
      }
      line += word + spaces;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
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
  // A copy, because the body may call OnModal for the same name and replace the stored function
  // while it runs.
  ModalBody body = it->second;
  body(window);
  if (!stopped) throw std::logic_error("modal run left open: " + name);
  Note("end modal " + name);
}

NSMenuItem* RecordingBackend::PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) {
  char where[64];
  std::snprintf(where, sizeof where, " at %g %g", at.x, at.y);
  Note("context menu " + (menu.Title().empty() ? view.Name() : menu.Title()) + where);
  // Set before the loop runs, as AnswerMenu refuses an answer while no menu is up.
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
  // No title, an unknown title and a disabled item all dismiss the menu. The raw pointer does not
  // keep the item alive, so something else must hold it until PopUpMenu has used it.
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
    // The mode is read anew on each pass, as a callback may change it. Finished means it has no
    // sources or timers to wait for, so this returns before the deadline.
    if (CFRunLoopRunInMode(mode.get(), double(end - now) / 1e6, false) == kCFRunLoopRunFinished) {
      return;
    }
  }
}

}  // namespace orv::appkit

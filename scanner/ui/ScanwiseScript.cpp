#include "scanner/ui/ScanwiseScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/carbon/MacMemory.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/ui/Controller.h"

namespace {

// The windows' pictures composed as they stand on the screen (frames y up):
// one picture of the rectangle round them, the rest transparent, later
// windows over earlier ones. Empty when a window has no picture.
orv::appkit::Pixels ComposeWindows(const std::vector<NSWindow*>& windows) {
  struct Placed {
    orv::appkit::Pixels pixels;
    int left, top;  // from the screen's top left
  };
  std::vector<Placed> placed;
  const double screenTop = orv::appkit::ScreenFrame().size.height;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (NSWindow* w : windows) {
    Placed p{orv::appkit::GrabPixels(*w), 0, 0};
    if (p.pixels.rgba.empty()) return {};
    const NSRect f = w->Frame();
    p.left = int(std::lround(f.origin.x));
    p.top = int(std::lround(screenTop - (f.origin.y + f.size.height)));
    if (placed.empty()) left = p.left, top = p.top, right = p.left, bottom = p.top;
    left = std::min(left, p.left);
    top = std::min(top, p.top);
    right = std::max(right, p.left + p.pixels.width);
    bottom = std::max(bottom, p.top + p.pixels.height);
    placed.push_back(std::move(p));
  }
  orv::appkit::Pixels out{right - left, bottom - top, {}};
  out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
  for (const Placed& p : placed) {
    for (int y = 0; y < p.pixels.height; ++y) {
      const auto* from = &p.pixels.rgba[std::size_t(y) * std::size_t(p.pixels.width) * 4];
      auto* to = &out.rgba[(std::size_t(p.top - top + y) * std::size_t(out.width) +
                            std::size_t(p.left - left)) *
                           4];
      std::copy(from, from + std::size_t(p.pixels.width) * 4, to);
    }
  }
  return out;
}

struct Step {
  int line;
  std::string text;
  std::vector<std::string> words;
};

// Hears the notification a `wait` step waits for while the step before it
// runs, so that an event posted before the wait begins (a file waited on
// can settle after the pass that wrote it ended) is not lost.
class AheadListener : public NSObject {
 public:
  AheadListener(std::size_t s, std::string n) : step(s), name(std::move(n)) {}
  const std::size_t step;  // the wait step's index
  const std::string name;
  bool heard = false;
  void Heard(const NSNotification& n) {
    if (n.name == name) heard = true;
  }
};

class Script : public NSObject {
 public:
  std::vector<Step> steps;
  std::size_t next = 0;
  int status = 0;
  std::shared_ptr<NSTimer> limit;
  std::string waiting;
  std::shared_ptr<AheadListener> ahead;  // for the step after the one running
  // The window's idle tick (ScanControl's timer), and a minute of them.
  static constexpr double kIdleTick = 0.4;
  static constexpr int kBusyTicks = 150;
  // How often a save panel is looked for, and a minute of looks.
  static constexpr double kPanelLook = 0.05;
  static constexpr int kPanelLooks = 1200;
  int busyTicks = 0;

  void Schedule() {
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    NSTimer::ScheduledTimerWithTimeInterval(0, [self](NSTimer&) { self->Run(); });
  }
  void Fail(const Step& s, const std::string& why) {
    std::fprintf(stderr, "Scanwise script: line %d: %s: %s\n", s.line, s.text.c_str(), why.c_str());
    std::fflush(stderr);
    status = 1;
    NSApp.Terminate();
  }
  void Heard(const NSNotification& n) {
    if (n.name != waiting) return;
    waiting.clear();
    if (limit) limit->Invalidate();
    NSNotificationCenter::DefaultCenter().RemoveObserver(this);
    std::printf("%s\n", steps[next - 1].text.c_str());
    std::fflush(stdout);
    Schedule();
  }
  void Run();
  // The step again at the next idle tick, for at most a minute of them.
  void TryAgainAtTheNextTick(const Step& s, const std::string& why) {
    if (++busyTicks > kBusyTicks) return Fail(s, why);
    --next;
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    NSTimer::ScheduledTimerWithTimeInterval(kIdleTick, [self](NSTimer&) { self->Run(); });
  }

  std::unique_ptr<FileSettling> settling;  // while a wait-file step runs
  void LookForFile() {
    if (!settling) return;
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    if (!settling->Look()) {
      NSTimer::ScheduledTimerWithTimeInterval(kIdleTick, [self](NSTimer&) { self->LookForFile(); });
      return;
    }
    settling.reset();
    if (limit) limit->Invalidate();
    std::printf("%s\n", steps[next - 1].text.c_str());
    std::fflush(stdout);
    Schedule();
  }
};

// "X,Y" in numbers.
bool PointOf(const std::string& word, NSPoint* p) {
  const std::size_t comma = word.find(',');
  if (comma == std::string::npos) return false;
  char* end = nullptr;
  const std::string x = word.substr(0, comma), y = word.substr(comma + 1);
  p->x = std::strtod(x.c_str(), &end);
  if (x.empty() || *end != '\0') return false;
  p->y = std::strtod(y.c_str(), &end);
  return !y.empty() && *end == '\0';
}

std::shared_ptr<Script>& TheScript() {
  static std::shared_ptr<Script> script;
  return script;
}

void Script::Run() {
  if (next >= steps.size()) return;
  const std::size_t index = next++;
  const Step& s = steps[index];
  auto controller = std::dynamic_pointer_cast<Controller>(NSApp.Delegate());
  const std::string& verb = s.words[0];
  // What this step's wait heard while the step before it ran; the next
  // step's wait listens from now on (a step tried again keeps its own),
  // unless this step is a wait itself, whose own event must not end the
  // next one too.
  std::shared_ptr<AheadListener> heardBefore;
  if (ahead && ahead->step == index) {
    heardBefore = std::move(ahead);
    NSNotificationCenter::DefaultCenter().RemoveObserver(heardBefore.get());
  }
  if (!ahead && verb != "wait" && next < steps.size() && steps[next].words[0] == "wait") {
    ahead = std::make_shared<AheadListener>(next, steps[next].words[1]);
    NSNotificationCenter::DefaultCenter().AddObserver(ahead, &AheadListener::Heard, ahead->name);
  }
  if (verb == "quit") {
    std::printf("quit\n");
    std::fflush(stdout);
    NSApp.Terminate();
    return;
  }
  if (!controller) return Fail(s, "no application delegate");
  if (verb == "wait") {
    if (heardBefore && heardBefore->heard) {
      std::printf("%s\n", s.text.c_str());
      std::fflush(stdout);
      Schedule();
      return;
    }
    waiting = s.words[1];
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    NSNotificationCenter::DefaultCenter().AddObserver(self, &Script::Heard, waiting);
    const Step copy = s;
    limit = NSTimer::ScheduledTimerWithTimeInterval(std::stod(s.words[2]), [self, copy](NSTimer&) {
      if (!self->waiting.empty()) self->Fail(copy, "not posted in time");
    });
    return;
  }
  if (verb == "wait-file") {
    // Looked at on the window's idle ticks until the file is there and its
    // size has stopped changing; the step fails when SECONDS pass first.
    settling = std::make_unique<FileSettling>(s.words[1]);
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    const Step copy = s;
    limit = NSTimer::ScheduledTimerWithTimeInterval(std::stod(s.words[2]), [self, copy](NSTimer&) {
      if (!self->settling) return;
      self->settling.reset();
      self->Fail(copy, "no settled file in time");
    });
    return LookForFile();
  }
  if (verb == "click") {
    auto control = std::dynamic_pointer_cast<NSControl>(controller->OutletNamed(s.words[1]));
    if (!control) return Fail(s, "no control of that name");
    if (!control->IsEnabled()) return Fail(s, "disabled");
    control->PerformClick();
  } else if (verb == "set") {
    // The rest of the line is the value.
    std::string value = s.words[2];
    for (std::size_t w = 3; w < s.words.size(); ++w) value.append(" ").append(s.words[w]);
    auto control = std::dynamic_pointer_cast<NSControl>(controller->OutletNamed(s.words[1]));
    if (!control) return Fail(s, "no control of that name");
    if (!control->IsEnabled()) return Fail(s, "disabled");
    if (auto menu = std::dynamic_pointer_cast<NSPopUpButton>(control)) {
      int index = -1;
      for (int i = 0; i < menu->NumberOfItems() && index < 0; ++i) {
        if (menu->ItemTitleAtIndex(i) == value) index = i;
      }
      if (index < 0) return Fail(s, "no item of that title");
      menu->SelectItemAtIndex(index);
    } else if (std::dynamic_pointer_cast<NSTextField>(control)) {
      control->SetStringValue(value);
    } else {
      return Fail(s, "not a field or a pop-up");
    }
    control->SendAction();
  } else if (verb == "toolbar") {
    const std::shared_ptr<NSToolbar> bar =
        controller->MainWindow() ? controller->MainWindow()->Toolbar() : nullptr;
    std::shared_ptr<NSToolbarItem> item;
    for (const auto& i : bar ? bar->Items() : std::vector<std::shared_ptr<NSToolbarItem>>{}) {
      if (i->ItemIdentifier() == s.words[1]) item = i;
    }
    if (!item) return Fail(s, "no such item in the toolbar");
    const int segment = std::stoi(s.words[2]);
    if (auto segments = std::dynamic_pointer_cast<NSSegmentedControl>(item->View())) {
      if (!item->IsEnabled() || !segments->IsEnabled()) return Fail(s, "disabled");
      if (segment < 0 || segment >= segments->SegmentCount()) return Fail(s, "no such segment");
      segments->ClickSegment(segment);
    } else {
      if (segment != 0) return Fail(s, "no such segment");
      if (!item->PerformAction()) return Fail(s, "disabled");
    }
  } else if (verb == "choose") {
    auto item = controller->MenuItemWithTag(std::stoi(s.words[1]));
    if (!item) return Fail(s, "no menu item of that tag");
    if (!item->Choose()) return Fail(s, "disabled");
  } else if (verb == "drag") {
    auto view = std::dynamic_pointer_cast<NSView>(controller->OutletNamed("mScanView"));
    NSPoint from{}, to{};
    if (!view) return Fail(s, "no preview view");
    if (!PointOf(s.words[1], &from) || !PointOf(s.words[2], &to)) return Fail(s, "not a point");
    if (!orv::appkit::DragInView(*view, from, to)) return Fail(s, "the view is not shown");
  } else if (verb == "sheet") {
    // The sheet up now, else the next one begun.
    const int code = std::stoi(s.words[1]);
    if (!controller->MainWindow() || !NSApp.AttachedSheet(*controller->MainWindow())) {
      orv::appkit::AnswerNextSheet(code);
    } else if (!orv::appkit::AnswerSheet(*controller->MainWindow(), code)) {
      return Fail(s, "the sheet has no such button");
    }
  } else if (verb == "save") {
    // The save panel up now on the window, else the next one shown.
    std::optional<std::string> path;
    if (s.words[1] != "cancel") path = s.words[1];
    auto panel =
        controller->MainWindow()
            ? std::dynamic_pointer_cast<NSSavePanel>(NSApp.AttachedSheet(*controller->MainWindow()))
            : nullptr;
    if (panel) {
      orv::appkit::AnswerSavePanel(*panel, path);
    } else {
      orv::appkit::AnswerNextSavePanel(path);
    }
  } else if (verb == "grab-save-panel") {
    // The next save panel shown, looked for on a timer of the common modes
    // (it fires inside the panel's modal run): its region of the display
    // server's picture once the server shows it, then the answer `save`
    // gives.
    if (!orv::appkit::HasScreenToGrab()) {
      return Fail(s,
                  "no screen to grab: the window is not on a display server (offscreen platform)");
    }
    auto self = std::static_pointer_cast<Script>(shared_from_this());
    auto looks = std::make_shared<int>(0);
    auto timer = NSTimer::TimerWithTimeInterval(
        kPanelLook,
        [self, s, looks](NSTimer& t) {
          std::shared_ptr<NSSavePanel> panel;
          for (const std::shared_ptr<NSWindow>& w : NSApp.Windows()) {
            auto shown = std::dynamic_pointer_cast<NSSavePanel>(w);
            if (shown && shown->IsVisible()) panel = shown;
          }
          if (!panel || !orv::appkit::IsOnScreen(*panel)) {
            if (++*looks > kPanelLooks) {
              t.Invalidate();
              self->Fail(s, "no save panel came on the screen");
            }
            return;
          }
          t.Invalidate();
          orv::appkit::DisplayIfNeeded(*panel);
          if (!orv::appkit::WritePNG(orv::appkit::GrabScreenRegion(*panel), s.words[1])) {
            panel->Cancel();
            return self->Fail(s, "the panel is not on the screen, or the file cannot be written");
          }
          orv::appkit::AnswerSavePanel(*panel, s.words[2]);
        },
        PlistValue(), true);
    NSRunLoop::MainRunLoop()->AddTimer(*timer, NSRunLoopCommonModes);
  } else if (verb == "selection") {
    CKivra* engine = gsKivraPtr;
    if (!engine) return Fail(s, "no engine");
    tagRECT r{};
    std::int32_t resolution = 0;
    engine->get_ScannerSelectionRect(&r);
    engine->get_FinalResolution(&resolution);
    std::printf("selection %d,%d,%d,%d resolution %d\n", int(r.left), int(r.top), int(r.right),
                int(r.bottom), int(resolution));
  } else if (verb == "photos") {
    CKivra* engine = gsKivraPtr;
    if (!engine) return Fail(s, "no engine");
    // The analysis a preview sets runs in the engine's time slices, one at
    // each of the window's idle ticks, and the photos cannot be read before
    // it ends: the step is tried again at the next tick (for at most a
    // minute).
    std::int8_t busy = 0;
    engine->get_IsBusy(&busy);
    if (busy != 0) {
      return TryAgainAtTheNextTick(s, "the engine stayed busy");
    }
    busyTicks = 0;
    std::int32_t count = 0;
    tagRECT* rects = nullptr;
    if (engine->GetAllPhotos(&count, &rects) < 0) return Fail(s, "the photos cannot be read");
    std::printf("photos %d\n", int(count));
    for (std::int32_t i = 0; rects != nullptr && i < count; ++i) {
      std::printf("photo %d: %d,%d,%d,%d\n", int(i), int(rects[i].left), int(rects[i].top),
                  int(rects[i].right), int(rects[i].bottom));
    }
    if (rects != nullptr) DisposePtr(reinterpret_cast<Ptr>(rects));
  } else if (verb == "grab-screen") {
    // What the display server shows in the main window's region.
    if (!orv::appkit::HasScreenToGrab()) {
      return Fail(s,
                  "no screen to grab: the window is not on a display server (offscreen platform)");
    }
    if (!controller->MainWindow()) return Fail(s, "no main window");
    if (!orv::appkit::IsOnScreen(*controller->MainWindow())) {
      // Mapped and exposed by the server a few events later: tried again
      // at the next idle tick (for at most a minute).
      return TryAgainAtTheNextTick(s, "the window never came on the screen");
    }
    busyTicks = 0;
    orv::appkit::DisplayIfNeeded(*controller->MainWindow());
    if (!orv::appkit::WritePNG(orv::appkit::GrabScreenRegion(*controller->MainWindow()),
                               s.words[1])) {
      return Fail(s, "the window is not on the screen, or the file cannot be written");
    }
  } else if (verb == "grab") {
    const std::string& file = s.words[2];
    bool written = false;
    std::string what = s.words[1];
    if (what == "window") {
      if (!controller->MainWindow()) return Fail(s, "no main window");
      written = orv::appkit::GrabToPNG(*controller->MainWindow(), file);
      what = "window \"" + controller->MainWindow()->Title() + "\"";
    } else if (what == "window+drawer") {
      // The main window and its drawer's window where each stands.
      auto drawer = std::dynamic_pointer_cast<NSDrawer>(controller->OutletNamed("mAdjustDrawer"));
      if (!controller->MainWindow() || !drawer) return Fail(s, "no main window or drawer");
      written = orv::appkit::WritePNG(
          ComposeWindows({controller->MainWindow().get(), drawer->ToolWindow().get()}), file);
    } else {
      const std::shared_ptr<NSObject> outlet = controller->OutletNamed(what);
      if (auto drawer = std::dynamic_pointer_cast<NSDrawer>(outlet)) {
        // A drawer shows its own window beside the main one.
        written = orv::appkit::GrabToPNG(*drawer->ToolWindow(), file);
      } else if (auto view = std::dynamic_pointer_cast<NSView>(outlet)) {
        written = orv::appkit::GrabToPNG(*view, file);
      } else {
        return Fail(s, "no view of that name");
      }
    }
    if (!written) return Fail(s, "nothing to grab");
    std::printf("grab %s %s\n", what.c_str(), file.c_str());
    std::fflush(stdout);
    Schedule();
    return;
  }
  if (verb != "selection" && verb != "photos") std::printf("%s\n", s.text.c_str());
  std::fflush(stdout);
  Schedule();
}

}  // namespace

bool StartScanwiseScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "Scanwise script: %s cannot be read\n", path.c_str());
    return false;
  }
  auto script = std::make_shared<Script>();
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::istringstream words(text);
    Step s{line, text, {}};
    for (std::string w; words >> w;) s.words.push_back(w);
    if (s.words.empty() || s.words[0][0] == '#') continue;
    const std::string& v = s.words[0];
    const std::size_t n = s.words.size();
    auto number = [](const std::string& w, bool integer) {
      char* end = nullptr;
      if (integer) {
        std::strtol(w.c_str(), &end, 10);
      } else {
        std::strtod(w.c_str(), &end);
      }
      return !w.empty() && *end == '\0';
    };
    NSPoint at{};
    const bool ok =
        (v == "wait" && n == 3 && number(s.words[2], false)) || (v == "click" && n == 2) ||
        (v == "choose" && n == 2 && number(s.words[1], true)) || (v == "grab" && n == 3) ||
        (v == "quit" && n == 1) || (v == "grab-screen" && n == 2) ||
        (v == "wait-file" && n == 3 && number(s.words[2], false)) ||
        (v == "drag" && n == 3 && PointOf(s.words[1], &at) && PointOf(s.words[2], &at)) ||
        (v == "selection" && n == 1) || (v == "photos" && n == 1) ||
        (v == "sheet" && n == 2 && number(s.words[1], true)) || (v == "save" && n == 2) ||
        (v == "grab-save-panel" && n == 3) || (v == "set" && n >= 3) ||
        (v == "toolbar" && n == 3 && number(s.words[2], true));
    if (!ok) {
      std::fprintf(stderr, "Scanwise script: line %d: %s: not a step\n", line, text.c_str());
      return false;
    }
    script->steps.push_back(std::move(s));
  }
  TheScript() = script;
  script->Schedule();
  return true;
}

bool FileSettling::Look() {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(fPath, error);
  if (error) {
    fLastSize = -1;
    return false;
  }
  const bool settled = fLastSize >= 0 && std::uintmax_t(fLastSize) == size;
  fLastSize = std::intmax_t(size);
  return settled;
}

int ScanwiseScriptStatus() { return TheScript() ? TheScript()->status : 0; }

// Alert sheets.
#include "platform/appkit/NSAlert.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/appkit/NSApplication.h"

namespace {

class AlertPanel;

// The sheets begun and not yet ended: the application keeps them.
std::vector<std::shared_ptr<AlertPanel>>& OpenAlerts() {
  // Allocated once and not deleted, so the list stays valid even during static destruction at
  // exit. Its strong references matter because the application's own sheet list holds only weak
  // ones.
  static auto* open = new std::vector<std::shared_ptr<AlertPanel>>;
  return *open;
}

// The buttons' target: ends its panel with the button's tag.
class AlertTarget final : public orv::appkit::Responder {
 public:
  explicit AlertTarget(AlertPanel* panel);
};

class AlertPanel final : public NSPanel {
 public:
  AlertPanel() : NSPanel(NSMakeRect(0, 0, 420, 130)) {}
  std::string ClassName() const override { return "NSAlertPanel"; }
  std::weak_ptr<NSWindow> parent;
  NSSheetDidEnd didEnd;
  std::shared_ptr<AlertTarget> target;
  // The return codes that have a button. Only the presence of a key is tested, not its value.
  std::map<int, bool> buttons;

  // Closes the sheet, hides it, drops it from the open list and only then reports the code. By the
  // time the callback runs the sheet is detached, so the callback may begin another one on the
  // same window.
  void End(int code) {
    auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
    NSApp.EndSheet(self);
    OrderOut();
    // Moved out and then cleared explicitly, since a moved-from function has no guaranteed state.
    // A second End on the same panel therefore finds no callback to run.
    NSSheetDidEnd callback = std::move(didEnd);
    didEnd = nullptr;
    // Kept until the callback has run.
    std::shared_ptr<AlertPanel> keep = std::static_pointer_cast<AlertPanel>(self);
    auto& open = OpenAlerts();
    open.erase(std::remove(open.begin(), open.end(), keep), open.end());
    if (callback) callback(*this, code);
  }
};

// Defined after AlertPanel because the action calls End, which needs the complete class. The panel
// owns this target, so the raw pointer is held instead of a shared one that would form a cycle.
AlertTarget::AlertTarget(AlertPanel* panel) {
  DeclareAction("answer:", [panel](NSObject* sender) {
    if (auto* button = dynamic_cast<NSButton*>(sender)) panel->End(button->Tag());
  });
}

// One slot serves both sheets and modal alerts: whichever comes up first takes the answer, and a
// second answer set before then replaces the first.
std::optional<int>& NextAnswer() {
  static std::optional<int> answer;
  return answer;
}

}  // namespace

std::shared_ptr<NSPanel> NSBeginAlertSheet(const std::string& title,
                                           const std::string& defaultButton,
                                           const std::string& alternateButton,
                                           const std::string& otherButton,
                                           const std::shared_ptr<NSWindow>& docWindow,
                                           NSSheetDidEnd didEnd, const std::string& message) {
  auto panel = std::make_shared<AlertPanel>();
  panel->SetName("Alert");
  panel->SetTitle(title);
  panel->parent = docWindow;
  panel->didEnd = std::move(didEnd);
  panel->target = std::make_shared<AlertTarget>(panel.get());
  auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 420, 130));
  auto titleField = std::make_shared<NSTextField>(NSMakeRect(20, 96, 380, 20));
  titleField->SetName("title");
  titleField->SetStringValue(title);
  auto messageField = std::make_shared<NSTextField>(NSMakeRect(20, 50, 380, 40));
  messageField->SetName("message");
  messageField->SetStringValue(message);
  content->AddSubview(titleField);
  content->AddSubview(messageField);
  // Buttons are 80 wide on a 420 wide panel: the default spans 320 to 400, leaving a margin of 20,
  // and the alternate spans 230 to 310, leaving a gap of 10.
  const struct {
    const char* name;
    std::string title;
    int code;
    double x;
  } buttons[] = {
      {"default", defaultButton.empty() ? "OK" : defaultButton, NSAlertDefaultReturn, 320},
      {"alternate", alternateButton, NSAlertAlternateReturn, 230},
      {"other", otherButton, NSAlertOtherReturn, 20}};
  for (const auto& b : buttons) {
    if (b.title.empty()) continue;
    auto button = std::make_shared<NSButton>(NSMakeRect(b.x, 12, 80, 28));
    button->SetName(b.name);
    button->SetTitle(b.title);
    button->SetTag(b.code);
    button->SetTarget(panel->target);
    button->SetAction("answer:");
    if (b.code == NSAlertDefaultReturn) button->SetKeyEquivalent("\r");
    content->AddSubview(button);
    // Lets AnswerSheet and the queued answer below turn down a code whose button was left out.
    panel->buttons[b.code] = true;
  }
  panel->SetContentView(content);
  NSApp.Register(panel);
  // From here the panel lives until End, even if the caller drops the returned pointer.
  OpenAlerts().push_back(panel);
  if (docWindow) NSApp.BeginSheet(panel, docWindow);
  // Taking the answer also empties the slot, so it serves a single alert.
  if (std::optional<int> answer = std::exchange(NextAnswer(), std::nullopt)) {
    std::weak_ptr<AlertPanel> weak = panel;
    // Queued instead of ended here, so that on the main thread the caller has the panel back
    // before the callback runs. The weak pointer covers a sheet that was ended and freed in the
    // meantime.
    orv::appkit::PerformOnMainThread([weak, code = *answer] {
      if (auto p = weak.lock(); p && p->buttons.count(code)) p->End(code);
    });
  }
  return panel;
}

namespace {

// The button an answer given ahead presses: the sheets' codes by position,
// the alert's own codes as they are.
std::size_t ButtonIndexOf(int code) {
  switch (code) {
    case NSAlertDefaultReturn:
      return 0;
    case NSAlertAlternateReturn:
      return 1;
    case NSAlertOtherReturn:
      return 2;
    default:
      return code >= NSAlertFirstButtonReturn ? std::size_t(code - NSAlertFirstButtonReturn)
                                              : std::size_t(-1);
  }
}

constexpr double kAlertWidth = 420, kAlertHeight = 130;

// The modal alert's buttons' target: stops the run with the button's tag.
class ModalAlertTarget final : public orv::appkit::Responder {
 public:
  // Holds no panel: it stops the innermost modal run, which is the one whose buttons the user can
  // press.
  ModalAlertTarget() {
    DeclareAction("press:", [](NSObject* sender) {
      if (auto* button = dynamic_cast<NSButton*>(sender)) NSApp.StopModalWithCode(button->Tag());
    });
  }
};

}  // namespace

NSAlert::NSAlert()
    : fPanel(std::make_shared<NSPanel>(NSMakeRect(0, 0, kAlertWidth, kAlertHeight))) {
  fPanel->SetName("Alert");
  auto content = std::make_shared<NSView>(NSMakeRect(0, 0, kAlertWidth, kAlertHeight));
  auto titleField = std::make_shared<NSTextField>(NSMakeRect(20, 96, 380, 20));
  // The text setters and getters find these two fields by name, so the names must match the ones
  // they look up.
  titleField->SetName("title");
  auto messageField = std::make_shared<NSTextField>(NSMakeRect(20, 50, 380, 40));
  messageField->SetName("message");
  content->AddSubview(titleField);
  content->AddSubview(messageField);
  fPanel->SetContentView(content);
  fTarget = std::make_shared<ModalAlertTarget>();
}

void NSAlert::SetMessageText(const std::string& text) {
  auto field = std::static_pointer_cast<NSTextField>(fPanel->FindView("title"));
  field->SetStringValue(text);
  fPanel->SetTitle(text);
}

const std::string& NSAlert::MessageText() const {
  return std::static_pointer_cast<NSTextField>(fPanel->FindView("title"))->StringValue();
}

void NSAlert::SetInformativeText(const std::string& text) {
  std::static_pointer_cast<NSTextField>(fPanel->FindView("message"))->SetStringValue(text);
}

const std::string& NSAlert::InformativeText() const {
  return std::static_pointer_cast<NSTextField>(fPanel->FindView("message"))->StringValue();
}

std::shared_ptr<NSButton> NSAlert::AddButtonWithTitle(const std::string& title) {
  static const char* const kNames[] = {"default", "alternate", "other"};
  const std::size_t index = fButtons.size();
  // The first four buttons run leftwards in steps of 90: x is 320, 230, 140 and 50.
  auto button = std::make_shared<NSButton>(NSMakeRect(320 - 90 * double(index % 4), 12, 80, 28));
  button->SetName(index < 3 ? kNames[index] : "button" + std::to_string(index + 1));
  button->SetTitle(title);
  // The tag is what RunModal returns: index 0 gives 1000, index 2 gives 1002.
  button->SetTag(NSAlertFirstButtonReturn + int(index));
  button->SetTarget(fTarget);
  button->SetAction("press:");
  if (index == 0) button->SetKeyEquivalent("\r");
  fPanel->ContentView()->AddSubview(button);
  fButtons.push_back(button);
  return button;
}

int NSAlert::RunModal() {
  if (fButtons.empty()) AddButtonWithTitle("OK");
  // Registering the same panel again does nothing, so one alert can be run repeatedly.
  NSApp.Register(fPanel);
  if (std::optional<int> answer = std::exchange(NextAnswer(), std::nullopt)) {
    // An answer naming no button is used up all the same, and the run then waits for a real press.
    const std::size_t index = ButtonIndexOf(*answer);
    if (index < fButtons.size()) {
      std::weak_ptr<NSButton> weak = fButtons[index];
      // Queued before the run begins and performed inside it, because the queue is also served in
      // the modal mode. The InModalRun check drops the press if no run is up by then.
      orv::appkit::PerformOnMainThread([weak] {
        if (auto button = weak.lock(); button && NSApp.InModalRun()) button->PerformClick();
      });
    }
  }
  return NSApp.RunModalForWindow(fPanel);
}

void NSBeep() { NSApp.Beep(); }

void SysBeep(short) { NSApp.Beep(); }

namespace orv::appkit {

void AnswerNextSheet(int returnCode) { NextAnswer() = returnCode; }

bool AnswerSheet(NSWindow& window, int returnCode) {
  // The cast yields null both when the window has no sheet and when its sheet is some other kind
  // of panel.
  auto panel = std::dynamic_pointer_cast<AlertPanel>(NSApp.AttachedSheet(window));
  if (!panel || !panel->buttons.count(returnCode)) return false;
  panel->End(returnCode);
  return true;
}

}  // namespace orv::appkit

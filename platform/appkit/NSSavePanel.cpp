// The save panel.
#include "platform/appkit/NSSavePanel.h"

#include <cctype>
#include <utility>

#include "platform/appkit/NSApplication.h"

namespace {

// The outer optional tells whether an answer is waiting, the inner one what it is: a path to save
// to, or nullopt for Cancel.
std::optional<std::optional<std::string>>& NextAnswer() {
  static std::optional<std::optional<std::string>> answer;
  return answer;
}

constexpr double kWidth = 440;
constexpr double kFieldsHeight = 130;

std::shared_ptr<NSTextField> Field(NSWindow& panel, const char* name) {
  return std::static_pointer_cast<NSTextField>(panel.FindView(name));
}

// Compares the end of the name with the dot and type, ignoring case: "scan.TIF" matches "tif" on
// its last four characters. A name that is nothing but the suffix does not match, so ".tif"
// becomes ".tif.tif" in WithType.
bool EndsWithType(const std::string& name, const std::string& type) {
  const std::string suffix = "." + type;
  if (name.size() <= suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which the bytes of a
    // non-ASCII name can be where char is signed.
    if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

// The name with an allowed type: with "tif", "scan" and "scan.tif" both end
// in ".tif"; with "jpg" and "jpeg", "pano.JPEG" keeps its own.
std::string WithType(const std::string& name, const std::vector<std::string>& types) {
  // An empty first type leaves names as entered, whatever types follow it.
  if (types.empty() || types[0].empty()) return name;
  for (const std::string& type : types) {
    if (!type.empty() && EndsWithType(name, type)) return name;
  }
  return name + "." + types[0];
}

// The buttons' target.
class SaveTarget final : public orv::appkit::Responder {
 public:
  // Holds the panel by plain pointer: the panel owns this target through fTarget, and a shared
  // pointer back would keep both alive for good.
  explicit SaveTarget(NSSavePanel* panel) {
    DeclareAction("save:", [panel](NSObject*) { panel->Save(); });
    DeclareAction("cancel:", [panel](NSObject*) { panel->Cancel(); });
  }
};

}  // namespace

std::shared_ptr<NSSavePanel> NSSavePanel::SavePanel() {
  auto panel = std::make_shared<NSSavePanel>();
  // Done here and not in the constructor, which has no shared pointer to the panel yet.
  NSApp.Register(panel);
  return panel;
}

NSSavePanel::NSSavePanel() : NSPanel(NSMakeRect(0, 0, kWidth, kFieldsHeight)) {
  SetName("SavePanel");
  SetTitle("Save");
  fTarget = std::make_shared<SaveTarget>(this);
  // One content view for the panel's life: the accessory is laid out
  // within it.
  auto content = std::make_shared<NSView>(NSMakeRect(0, 0, kWidth, kFieldsHeight));
  auto add = [&content](const std::shared_ptr<NSView>& v, const char* viewName) {
    v->SetName(viewName);
    content->AddSubview(v);
  };
  add(std::make_shared<NSTextField>(), "message");
  for (const char* editable : {"name", "directory"}) {
    auto field = std::make_shared<NSTextField>();
    field->SetEditable(true);
    add(field, editable);
  }
  add(std::make_shared<NSView>(), "accessory");
  const struct {
    const char* name;
    const char* title;
    const char* action;
  } buttons[] = {{"save", "Save", "save:"}, {"cancel", "Cancel", "cancel:"}};
  for (const auto& b : buttons) {
    auto button = std::make_shared<NSButton>();
    button->SetTitle(b.title);
    button->SetTarget(fTarget);
    button->SetAction(b.action);
    // One side is made a std::string so that the text is compared, not two addresses.
    if (b.action == std::string("save:")) button->SetKeyEquivalent("\r");
    add(button, b.name);
  }
  SetContentView(content);
  // Gives the views their first frames. It looks them up by name, so it has to come after the
  // content view is set.
  SetAccessoryView(nullptr);
}

// Grows the panel by the accessory's height and lays everything out again. With an accessory 60
// high the panel is 190 high, the message at y 160, the name at 130, the directory at 102, and the
// accessory's box fills 42 to 102. Null gives the plain height of 130 and an empty box.
void NSSavePanel::SetAccessoryView(const std::shared_ptr<NSView>& view) {
  // The fields on top, the accessory below them, the buttons at the
  // bottom (y up).
  std::shared_ptr<NSView> box = FindView("accessory");
  // Setting the same view again keeps it in place and only lays out anew, which serves an
  // accessory whose height has changed.
  if (fAccessory && fAccessory != view) fAccessory->RemoveFromSuperview();
  fAccessory = view;
  const double accessory = view ? view->Frame().size.height : 0;
  const double height = kFieldsHeight + accessory;
  SetFrame(NSMakeRect(Frame().origin.x, Frame().origin.y, kWidth, height));
  const struct {
    const char* name;
    NSRect frame;
  } frames[] = {{"message", NSMakeRect(20, height - 30, 400, 20)},
                {"name", NSMakeRect(20, height - 60, 400, 22)},
                {"directory", NSMakeRect(20, height - 88, 400, 22)},
                {"accessory", NSMakeRect(0, 42, kWidth, accessory)},
                {"save", NSMakeRect(340, 10, 80, 28)},
                {"cancel", NSMakeRect(250, 10, 80, 28)}};
  ContentView()->SetFrame(NSMakeRect(0, 0, kWidth, height));
  for (const auto& f : frames) FindView(f.name)->SetFrame(f.frame);
  if (view) {
    view->SetFrame(NSMakeRect(0, 0, view->Frame().size.width, accessory));
    if (view->Superview() != box) box->AddSubview(view);
  }
}

void NSSavePanel::SetDirectory(const std::string& directory) {
  Field(*this, "directory")->SetStringValue(directory);
}

std::string NSSavePanel::Directory() const {
  return std::static_pointer_cast<NSTextField>(FindView("directory"))->StringValue();
}

void NSSavePanel::SetMessage(const std::string& message) {
  Field(*this, "message")->SetStringValue(message);
}

// An empty directory keeps the one already in the field. The last result is cleared so that
// Filename() cannot answer a path from an earlier run.
void NSSavePanel::Prepare(const std::string& directory, const std::string& filename) {
  if (!directory.empty()) SetDirectory(directory);
  Field(*this, "name")->SetStringValue(filename);
  fFilename.clear();
}

int NSSavePanel::RunModalForDirectory(const std::string& directory, const std::string& filename) {
  Prepare(directory, filename);
  fModal = true;
  // Has to precede the modal loop, which returns only when the panel ends; the answer posted here
  // is carried out from within that loop. fModal is set by then, so End knows to stop the loop.
  AnswerIfAsked();
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  const int code = NSApp.RunModalForWindow(self);
  fModal = false;
  return code;
}

void NSSavePanel::BeginSheetForDirectory(const std::string& directory, const std::string& filename,
                                         const std::shared_ptr<NSWindow>& window, DidEnd didEnd) {
  Prepare(directory, filename);
  fDidEnd = std::move(didEnd);
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSApp.BeginSheet(self, window);
  AnswerIfAsked();
}

void NSSavePanel::AnswerIfAsked() {
  // Taking the answer out leaves nullopt behind, so it serves one panel only.
  auto answer = std::exchange(NextAnswer(), std::nullopt);
  if (!answer) return;
  // Held weakly: a panel let go of before the call runs is not kept alive for it.
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  orv::appkit::PerformOnMainThread([weak, path = *answer] {
    auto panel = std::static_pointer_cast<NSSavePanel>(weak.lock());
    if (panel) orv::appkit::AnswerSavePanel(*panel, path);
  });
}

// With the directory "/scans", the name "page" and the type "tif", the path is "/scans/page.tif";
// an empty directory gives just "page.tif". Each false return comes before fFilename is set and
// before End, so the panel stays up as it was.
bool NSSavePanel::Save() {
  std::string name = Field(*this, "name")->StringValue();
  if (name.empty()) return false;
  if (fDelegate) {
    std::optional<std::string> accepted = fDelegate->PanelUserEnteredFilename(*this, name, true);
    if (!accepted || accepted->empty()) return false;
    name = *accepted;
  }
  std::string folder = Directory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string path = folder + WithType(name, fTypes);
  if (fDelegate && !fDelegate->PanelIsValidFilename(*this, path)) return false;
  fFilename = path;
  End(NSOKButton);
  return true;
}

// A modal run only has its loop stopped here, and RunModalForDirectory answers the code. A sheet
// is taken down first and its callback told afterwards.
void NSSavePanel::End(int code) {
  if (code != NSOKButton) fFilename.clear();
  if (fModal) {
    NSApp.StopModalWithCode(code);
    return;
  }
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSApp.EndSheet(self);
  OrderOut();
  // Moved out before it is called, so that a callback which begins this panel as a sheet again
  // does not have its new callback cleared.
  DidEnd callback = std::move(fDidEnd);
  fDidEnd = nullptr;
  if (callback) callback(*this, code);
}

namespace orv::appkit {

void AnswerNextSavePanel(std::optional<std::string> path) { NextAnswer() = std::move(path); }

void AnswerSavePanel(NSSavePanel& panel, const std::optional<std::string>& path) {
  if (!path) {
    panel.Cancel();
    return;
  }
  // "/a/b.tif" gives the directory "/a" and the name "b.tif"; "/b.tif" gives "/" and "b.tif"; a
  // path without a slash leaves the directory field alone.
  const std::size_t slash = path->rfind('/');
  if (slash != std::string::npos) panel.SetDirectory(slash == 0 ? "/" : path->substr(0, slash));
  Field(panel, "name")
      ->SetStringValue(slash == std::string::npos ? *path : path->substr(slash + 1));
  // Save also fails on an empty name, as from a path ending in a slash; cancelling then keeps the
  // panel from waiting for a user.
  if (!panel.Save()) panel.Cancel();
}

}  // namespace orv::appkit

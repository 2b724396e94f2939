/*
 * Builds a tree of live objects from a property list in two passes, since an entry may name an
 * object that comes later in the list. In the first, Load makes each top-level entry with Make and
 * sets it up with Fill, which recurses through MakeView and MakeItems while Remember files every
 * named object and queues its links. In the second, Connect resolves the queue by name. Only then
 * are the main menu and delegate installed and the objects woken. The passes share one NibResult,
 * and the first failure stops the load.
 */
#include "platform/appkit/Nib.h"

#include <fstream>
#include <iterator>

#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NibKeys.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "platform/foundation/PlistValue.h"

namespace orv::appkit {

namespace {

using nib::Dict;
using nib::Flag;
using nib::Num;
using nib::RectOf;
using nib::Str;

// One link waiting for Connect. Remember fills either `outlet` or `action` and leaves the other
// empty; Connect tells the two apart by testing `action`. The source is held as a pointer, so the
// link stays with its object even if another takes the same name in the map.
struct Pending {
  std::shared_ptr<NSObject> source;
  std::string sourceName;
  std::string outlet;  // an outlet, or
  std::string action;  // an action
  std::string destination;
};

// Holds the state of a single load: LoadNib makes a new one each time, so names, queued links and
// the counter for unnamed views never carry over.
class Loader {
 public:
  Loader(std::string file, std::shared_ptr<Responder> owner)
      : fFile(std::move(file)), fOwner(std::move(owner)) {}

  // On failure the result still carries whatever was made before the error, so a caller must test
  // `error` before it uses `objects` or `windows`.
  NibResult Load(const PlistValue& root);

 private:
  // Keeps only the first error, so a later, more general one cannot hide the cause. It returns
  // false so that callers can write `return Fail(...)`; those that return a pointer follow it with
  // a comma and nullptr.
  bool Fail(const std::string& object, const std::string& what) {
    if (fResult.error.empty()) fResult.error = fFile + ": " + object + ": " + what;
    return false;
  }
  std::shared_ptr<NSObject> Make(const Dict& d, const std::string& name);
  bool Fill(const Dict& d, const std::string& name, const std::shared_ptr<NSObject>& object);
  std::shared_ptr<NSView> MakeView(const PlistValue& v, const std::string& parent);
  bool MakeItems(const Dict& d, const std::string& name, NSMenu& menu);
  void Remember(const Dict& d, const std::string& name, const std::shared_ptr<NSObject>& object);
  bool Connect();

  std::string fFile;
  std::shared_ptr<Responder> fOwner;
  NibResult fResult;
  std::vector<Pending> fPending;
  // Counts unnamed views over the whole load, not per parent, so two generated names never share a
  // number.
  int fAnonymous = 0;
  // The object that stands in for "First Responder" when Connect looks up a target.
  std::string fDelegateName;
  // Formatters made for text fields are not entered in `objects`, so they are kept here for Load
  // to wake.
  std::vector<std::shared_ptr<NSFormatter>> fFormatters;
};

// Only constructs the object, with its frame or title; every other key is left to Fill. A missing
// or malformed frame gives a zero rectangle, and classes that have no use for a frame ignore it.
std::shared_ptr<NSObject> Loader::Make(const Dict& d, const std::string& name) {
  const std::string* cls = Str(d, "class");
  if (!cls) return Fail(name, "no class"), nullptr;
  const NSRect frame = RectOf(d, "frame").value_or(NSRect{});
  const std::string& c = *cls;
  std::shared_ptr<NSObject> o;
  if (c == "NSView")
    o = std::make_shared<NSView>(frame);
  else if (c == "NSButton")
    o = std::make_shared<NSButton>(frame);
  else if (c == "NSTextField")
    o = std::make_shared<NSTextField>(frame);
  else if (c == "NSSlider")
    o = std::make_shared<NSSlider>(frame);
  else if (c == "NSStepper")
    o = std::make_shared<NSStepper>(frame);
  else if (c == "NSProgressIndicator")
    o = std::make_shared<NSProgressIndicator>(frame);
  else if (c == "NSPopUpButton")
    o = std::make_shared<NSPopUpButton>(frame);
  else if (c == "NSComboBox")
    o = std::make_shared<NSComboBox>(frame);
  else if (c == "NSScrollView")
    o = std::make_shared<NSScrollView>(frame);
  else if (c == "NSBox")
    o = std::make_shared<NSBox>(frame);
  else if (c == "NSImageView")
    o = std::make_shared<NSImageView>(frame);
  else if (c == "NSSegmentedControl")
    o = std::make_shared<NSSegmentedControl>(frame);
  else if (c == "NSTableView")
    o = std::make_shared<NSTableView>(frame);
  else if (c == "NSTabView")
    o = std::make_shared<NSTabView>(frame);
  else if (c == "NSWindow")
    o = std::make_shared<NSWindow>(frame);
  else if (c == "NSPanel")
    o = std::make_shared<NSPanel>(frame);
  else if (c == "NSDrawer")
    o = std::make_shared<NSDrawer>(frame.size);
  else if (c == "NSMenu")
    o = std::make_shared<NSMenu>(Str(d, "title") ? *Str(d, "title") : "");
  else if (c == "NSMenuItem")
    o = std::make_shared<NSMenuItem>();
  else if (Class registered = NSClassFromString(c)) {
    // Built-in names are tested first, so a registered class under one of those names is not
    // reached from here. A registered class is made without arguments, so a view gets its frame
    // and class name afterwards.
    o = registered->New();
    if (auto* v = dynamic_cast<NSView*>(o.get())) {
      v->SetFrame(frame);
      v->SetClassName(c);
    }
  }
  // Reached both for a name nobody registered and for a registered class whose New gives nothing.
  if (!o) return Fail(name, "unknown class " + c), nullptr;
  return o;
}

// Files the object under its name and queues its links without looking up any destination, which
// may not exist yet. A second object of the same name replaces the first in the map.
void Loader::Remember(const Dict& d, const std::string& name,
                      const std::shared_ptr<NSObject>& object) {
  fResult.objects[name] = object;
  if (const PlistValue* outlets = d.Find("outlets"); outlets && outlets->AsDictionary()) {
    for (const auto& [outlet, dest] : *outlets->AsDictionary()) {
      // Outlets whose value is not a string are passed over without an error.
      if (dest.AsString()) fPending.push_back({object, name, outlet, "", *dest.AsString()});
    }
  }
  if (const std::string* action = Str(d, "action")) {
    const std::string* target = Str(d, "target");
    // An action without a target is queued for "First Responder", which Connect turns into the
    // nib's delegate.
    fPending.push_back({object, name, "", *action, target ? *target : "First Responder"});
  }
}

// Fills a menu from the "items" array of `d`, which may belong to a menu, a submenu or a pop-up
// button. No array means an empty menu, not an error.
bool Loader::MakeItems(const Dict& d, const std::string& name, NSMenu& menu) {
  const PlistValue* items = d.Find("items");
  if (!items || !items->AsArray()) return true;
  for (const PlistValue& v : *items->AsArray()) {
    // Entries written as plain strings get no name and skip Remember, so nothing in the nib can
    // link to them.
    if (v.AsString()) {  // "-" a separator, else a plain title
      if (*v.AsString() == "-") {
        menu.AddItem(NSMenuItem::SeparatorItem());
      } else {
        menu.AddItem(std::make_shared<NSMenuItem>(*v.AsString()));
      }
      continue;
    }
    const Dict* id = v.AsDictionary();
    if (!id) return Fail(name, "an item that is neither a title nor a dictionary");
    // The count is taken before this item is added, so it equals the item's position: a nameless
    // dictionary after two other entries of the menu "File" becomes "File.2", and the first
    // nameless one in its submenu "File.2.0".
    const std::string itemName =
        Str(*id, "name") ? *Str(*id, "name") : name + "." + std::to_string(menu.NumberOfItems());
    auto item = std::make_shared<NSMenuItem>(Str(*id, "title") ? *Str(*id, "title") : "");
    item->SetName(itemName);
    if (auto tag = Num(*id, "tag")) item->SetTag(std::int32_t(*tag));
    if (const std::string* key = Str(*id, "key")) item->SetKeyEquivalent(*key);
    item->SetEnabled(Flag(*id, "enabled", true));
    if (auto state = Num(*id, "state")) item->SetState(std::int32_t(*state));
    // Sets the selector alone; the target follows in Connect, from the link that Remember queues
    // below.
    if (const std::string* action = Str(*id, "action")) item->SetAction(*action);
    if (const PlistValue* sub = id->Find("submenu"); sub && sub->AsDictionary()) {
      auto submenu = std::make_shared<NSMenu>(item->Title());
      // The submenu is filled under the item's own name, which keeps generated names distinct
      // between menus. A failure inside it ends the whole load.
      if (!MakeItems(*sub->AsDictionary(), itemName, *submenu)) return false;
      item->SetSubmenu(submenu);
    }
    menu.AddItem(item);
    Remember(*id, itemName, item);
  }
  return true;
}

// Makes a view and everything below it, or returns null with the error already recorded. The
// caller attaches the view to its parent.
std::shared_ptr<NSView> Loader::MakeView(const PlistValue& v, const std::string& parent) {
  const Dict* d = v.AsDictionary();
  if (!d) return Fail(parent, "a view that is not a dictionary"), nullptr;
  // The counter rises only when a name is missing. With nameless views first in "main" and then in
  // "box", the names are "main.view1" and "box.view2".
  const std::string name =
      Str(*d, "name") ? *Str(*d, "name") : parent + ".view" + std::to_string(++fAnonymous);
  std::shared_ptr<NSObject> o = Make(*d, name);
  auto view = std::dynamic_pointer_cast<NSView>(o);
  // A null `o` means Make has already reported the reason; an object of another kind is reported
  // here.
  if (!view) return o ? (Fail(name, "not a view"), nullptr) : nullptr;
  if (!Fill(*d, name, view)) return nullptr;
  return view;
}

// Applies the keys that suit the object's type. View, window, drawer and menu are exclusive
// branches that return; an object of another kind needs nothing beyond Remember.
bool Loader::Fill(const Dict& d, const std::string& name, const std::shared_ptr<NSObject>& o) {
  Remember(d, name, o);
  if (auto* view = dynamic_cast<NSView*>(o.get())) {
    view->SetName(name);
    if (auto mask = Num(d, "mask")) view->SetAutoresizingMask(unsigned(*mask));
    if (auto tag = Num(d, "tag")) view->SetTag(std::int32_t(*tag));
    view->SetHidden(Flag(d, "hidden", false));
    // A missing key keeps the orientation the class chose for itself, rather than forcing false.
    view->SetFlipped(Flag(d, "flipped", view->IsFlipped()));
    // From here on the casts are tried in turn, not as alternatives, so one view can take keys
    // from several blocks.
    if (auto* control = dynamic_cast<NSControl*>(view)) {
      if (const std::string* t = Str(d, "title")) control->SetTitle(*t);
      if (const std::string* s = Str(d, "string")) control->SetStringValue(*s);
      if (auto value = Num(d, "value")) control->SetDoubleValue(*value);
      if (auto state = Num(d, "state")) control->SetState(std::int32_t(*state));
      control->SetEnabled(Flag(d, "enabled", true));
    }
    if (auto* button = dynamic_cast<NSButton*>(view)) {
      if (auto type = Num(d, "buttonType")) button->SetButtonType(NSButtonType(int(*type)));
      if (const std::string* key = Str(d, "key")) button->SetKeyEquivalent(*key);
    }
    if (auto* field = dynamic_cast<NSTextField*>(view)) {
      field->SetEditable(Flag(d, "editable", false));
      if (const std::string* f = Str(d, "formatter")) {
        Class formatter = NSClassFromString(*f);
        // A formatter class that is not registered fails the load. One that is registered but does
        // not make an NSFormatter leaves just its class name on the field.
        if (!formatter) return Fail(name, "unknown class " + *f);
        std::shared_ptr<NSObject> made = formatter->New();
        field->SetFormatterClass(*f);
        if (auto object = std::dynamic_pointer_cast<NSFormatter>(made)) {
          if (auto* number = dynamic_cast<NSNumberFormatter*>(object.get())) {
            if (const std::string* format = Str(d, "format")) number->SetFormat(*format);
          }
          field->SetFormatter(object);
          fFormatters.push_back(object);
        }
      }
    }
    if (auto* slider = dynamic_cast<NSSlider*>(view)) {
      // Without these keys a slider runs from 0 to 100.
      slider->SetRange(Num(d, "min").value_or(0), Num(d, "max").value_or(100));
    }
    if (auto* box = dynamic_cast<NSBox*>(view)) {
      if (const std::string* t = Str(d, "title")) box->SetTitle(*t);
    }
    if (auto* segments = dynamic_cast<NSSegmentedControl*>(view)) {
      if (const PlistValue* list = d.Find("segments"); list && list->AsArray()) {
        // The count has to be set before the loop, which addresses segments by index.
        segments->SetSegmentCount(int(list->AsArray()->size()));
        int i = 0;
        for (const PlistValue& seg : *list->AsArray()) {
          if (const Dict* sd = seg.AsDictionary()) {
            if (const std::string* image = Str(*sd, "image")) {
              segments->SetImage(NSImage::ImageNamed(*image), i);
            }
            if (const std::string* label = Str(*sd, "label")) segments->SetLabel(*label, i);
            if (auto width = Num(*sd, "width")) segments->SetWidth(*width, i);
          }
          // Advances even past an entry that is not a dictionary, so later entries still land on
          // the segment of their own position.
          ++i;
        }
      }
      if (auto tracking = Num(d, "tracking")) {
        segments->SetTrackingMode(NSSegmentSwitchTracking(int(*tracking)));
      }
    }
    if (auto* tabs = dynamic_cast<NSTabView*>(view)) {
      if (const PlistValue* list = d.Find("tabs"); list && list->AsArray()) {
        for (const PlistValue& tab : *list->AsArray()) {
          const Dict* td = tab.AsDictionary();
          if (!td) return Fail(name, "a tab that is not a dictionary");
          // Stays null for a tab without a "view" key; the tab is added all the same, with its
          // label and no page.
          std::shared_ptr<NSView> page;
          if (const PlistValue* pv = td->Find("view")) {
            page = MakeView(*pv, name);
            if (!page) return false;
          }
          tabs->AddTabViewItem(Str(*td, "label") ? *Str(*td, "label") : "", page);
        }
      }
    }
    if (auto* popup = dynamic_cast<NSPopUpButton*>(view)) {
      // A pop-up keeps its items in its own dictionary, so that dictionary is passed on as if it
      // were the menu's.
      if (!MakeItems(d, name, *popup->Menu())) return false;
      // Selects the first item once the menu is filled, or -1, no selection, when it is empty.
      popup->SelectItemAtIndex(popup->NumberOfItems() > 0 ? 0 : -1);
    }
    if (auto* combo = dynamic_cast<NSComboBox*>(view)) {
      if (const PlistValue* values = d.Find("values"); values && values->AsArray()) {
        for (const PlistValue& s : *values->AsArray()) {
          if (s.AsString()) combo->AddItemWithObjectValue(*s.AsString());
        }
      }
    }
    if (const PlistValue* subs = d.Find("subviews"); subs && subs->AsArray()) {
      for (const PlistValue& s : *subs->AsArray()) {
        std::shared_ptr<NSView> sub = MakeView(s, name);
        if (!sub) return false;
        view->AddSubview(sub);
      }
    }
    // The document view goes in through SetDocumentView, not AddSubview, and may come in addition
    // to ordinary subviews.
    if (auto* scroll = dynamic_cast<NSScrollView*>(view)) {
      if (const PlistValue* doc = d.Find("document")) {
        std::shared_ptr<NSView> sub = MakeView(*doc, name);
        if (!sub) return false;
        scroll->SetDocumentView(sub);
      }
    }
    return true;
  }
  if (auto* window = dynamic_cast<NSWindow*>(o.get())) {
    window->SetName(name);
    if (const std::string* t = Str(d, "title")) window->SetTitle(*t);
    fResult.windows.push_back(std::static_pointer_cast<NSWindow>(o));
    NSApp.Register(std::static_pointer_cast<NSWindow>(o));
    // A window's subviews go into its content view, whose name is derived from the window's:
    // "main" gives "main.content".
    std::shared_ptr<NSView> content = window->ContentView();
    content->SetName(name + ".content");
    if (const PlistValue* subs = d.Find("subviews"); subs && subs->AsArray()) {
      for (const PlistValue& s : *subs->AsArray()) {
        std::shared_ptr<NSView> sub = MakeView(s, name);
        if (!sub) return false;
        content->AddSubview(sub);
      }
    }
    return true;
  }
  if (auto* drawer = dynamic_cast<NSDrawer*>(o.get())) {
    drawer->ToolWindow()->SetName(name);
    if (const PlistValue* subs = d.Find("subviews"); subs && subs->AsArray()) {
      for (const PlistValue& s : *subs->AsArray()) {
        std::shared_ptr<NSView> sub = MakeView(s, name);
        if (!sub) return false;
        drawer->ContentView()->AddSubview(sub);
      }
    }
    if (const std::string* parent = Str(d, "parent")) {
      // The parent window may come later in the nib, so it is queued like an outlet. Connect
      // recognises a drawer by its type, not by this outlet name.
      fPending.push_back({o, name, "parentWindow", "", *parent});
    }
    return true;
  }
  if (auto* menu = dynamic_cast<NSMenu*>(o.get())) return MakeItems(d, name, *menu);
  return true;
}

// Runs once every object exists, so the order of entries in the nib does not matter. It stops at
// the first link that cannot be made; those before it stay connected.
bool Loader::Connect() {
  auto find = [&](const std::string& n) -> std::shared_ptr<NSObject> {
    // With no owner this gives null, so a link to "File's Owner" then fails as an unknown object.
    if (n == "File's Owner") return fOwner;
    // Actions without a target go to the application's delegate.
    auto it = fResult.objects.find(n == "First Responder" ? fDelegateName : n);
    return it == fResult.objects.end() ? nullptr : it->second;
  };
  for (const Pending& p : fPending) {
    std::shared_ptr<NSObject> dest = find(p.destination);
    if (!dest) return Fail(p.sourceName, "unknown object " + p.destination);
    if (!p.action.empty()) {
      auto target = std::dynamic_pointer_cast<Responder>(dest);
      // The selector is checked before anything is set, so a misspelt action fails at load time
      // rather than at the first click.
      if (!target || !target->RespondsTo(p.action)) {
        return Fail(p.sourceName, "unknown selector " + p.action);
      }
      if (auto* control = dynamic_cast<NSControl*>(p.source.get())) {
        control->SetTarget(target);
        control->SetAction(p.action);
      } else if (auto* item = dynamic_cast<NSMenuItem*>(p.source.get())) {
        item->SetTarget(target);
        item->SetAction(p.action);
      }
      continue;
    }
    if (auto* drawer = dynamic_cast<NSDrawer*>(p.source.get())) {
      auto window = std::dynamic_pointer_cast<NSWindow>(dest);
      if (!window) return Fail(p.sourceName, "parent " + p.destination + " is not a window");
      drawer->SetParentWindow(window);
      continue;
    }
    // Only a window's "delegate" is handled here; its other outlets fall through to the class's
    // own outlet table below.
    if (auto* window = dynamic_cast<NSWindow*>(p.source.get()); window && p.outlet == "delegate") {
      auto delegate = std::dynamic_pointer_cast<NSWindowDelegate>(dest);
      if (!delegate) return Fail(p.sourceName, "unknown outlet delegate");
      window->SetDelegate(delegate);
      continue;
    }
    auto responder = std::dynamic_pointer_cast<Responder>(p.source);
    if (!responder || !responder->SetOutlet(p.outlet, dest)) {
      return Fail(p.sourceName, "unknown outlet " + p.outlet);
    }
  }
  return true;
}

NibResult Loader::Load(const PlistValue& root) {
  const Dict* top = root.AsDictionary();
  const PlistValue* objects = top ? top->Find("objects") : nullptr;
  if (!objects || !objects->AsArray()) {
    Fail("(nib)", "no objects");
    return fResult;
  }
  // Must be known before Connect, which sends actions without a target to this name.
  if (const std::string* delegate = Str(*top, "delegate")) fDelegateName = *delegate;
  int index = 0;
  for (const PlistValue& v : *objects->AsArray()) {
    const Dict* d = v.AsDictionary();
    // The index counts every entry, named or not: a nameless third entry is "object2" whatever the
    // first two are called.
    const std::string name =
        d && Str(*d, "name") ? *Str(*d, "name") : "object" + std::to_string(index);
    ++index;
    if (!d) {
      Fail(name, "not a dictionary");
      return fResult;
    }
    std::shared_ptr<NSObject> o = Make(*d, name);
    if (!o || !Fill(*d, name, o)) return fResult;
  }
  if (!Connect()) return fResult;
  // Both top-level names are looked up after Connect, and an object of the wrong type is reported
  // just like a missing one.
  if (const std::string* menu = Str(*top, "mainMenu")) {
    auto m = std::dynamic_pointer_cast<NSMenu>(fResult.objects[*menu]);
    if (!m) {
      Fail("(nib)", "unknown object " + *menu);
      return fResult;
    }
    NSApp.SetMainMenu(m);
  }
  if (const std::string* delegate = Str(*top, "delegate")) {
    auto d = std::dynamic_pointer_cast<NSApplicationDelegate>(fResult.objects[*delegate]);
    if (!d) {
      Fail("(nib)", "unknown object " + *delegate);
      return fResult;
    }
    NSApp.SetDelegate(d);
  }
  // Waking comes last, so AwakeFromNib can rely on outlets, targets, main menu and delegate. The
  // map is ordered by name, so objects wake in name order, not in nib order. The owner is not in
  // the map and is not woken here.
  for (auto& [name, o] : fResult.objects) {
    if (auto r = std::dynamic_pointer_cast<Responder>(o)) r->AwakeFromNib();
  }
  for (const std::shared_ptr<NSFormatter>& f : fFormatters) f->AwakeFromNib();
  return fResult;
}

}  // namespace

NibResult LoadNib(const std::string& path, const std::shared_ptr<Responder>& owner) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return NibResult{path + ": cannot be read", {}, {}};
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  NSData bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<PlistValue> root = PlistValue::FromPropertyListData(bytes);
  if (!root) return NibResult{path + ": not a property list", {}, {}};
  return Loader(path, owner).Load(*root);
}

std::string MainBundleResources() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  if (!bundle) return "";
  // A Copy function hands over ownership, so the holder releases the URL on every return path.
  orv::cf::CFHolder<CFURLRef> url(CFBundleCopyResourcesDirectoryURL(bundle));
  char path[4096];
  // Passing true resolves the URL to an absolute path. The call fails if the path and its
  // terminator do not fit the buffer, which gives the empty result.
  if (!url || !CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path),
                                                sizeof path)) {
    return "";
  }
  return path;
}

// Passes no owner, so a nib loaded this way cannot link to "File's Owner"; its delegate object
// takes that part.
NibResult LoadMainBundleNib(const std::string& name) {
  return LoadNib(MainBundleResources() + "/en.lproj/" + name + ".nib.plist");
}

}  // namespace orv::appkit

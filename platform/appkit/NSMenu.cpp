/*
 * Holds a tree of menus and items, decides which items are enabled, and sends the action of the
 * chosen one. A change to an item travels through its back pointer to its menu, and from there to
 * the backend, which redraws either the owning view or the menu itself. Every choice, by key or
 * from a context menu, goes through the item's Choose, so the target is asked again just before
 * its action is sent.
 */
#include "platform/appkit/NSMenu.h"

#include <algorithm>
#include <utility>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSImage.h"

NSMenuItem::NSMenuItem(std::string title, std::string action, std::string key)
    : fTitle(std::move(title)), fKey(std::move(key)), fAction(std::move(action)) {}

std::shared_ptr<NSMenuItem> NSMenuItem::SeparatorItem() {
  auto item = std::make_shared<NSMenuItem>();
  item->fSeparator = true;
  item->fEnabled = false;
  return item;
}

void NSMenuItem::Changed() {
  if (fMenu) fMenu->Changed();
}

void NSMenuItem::SetTitle(const std::string& title) {
  fTitle = title;
  Changed();
}

void NSMenuItem::SetEnabled(bool enabled) {
  // Validation comes through here each time a menu is updated; without this return every pass
  // would notify the backend though nothing changed.
  if (fEnabled == enabled) return;
  fEnabled = enabled;
  Changed();
}

void NSMenuItem::SetState(std::int32_t state) {
  if (fState == state) return;
  fState = state;
  Changed();
}

void NSMenuItem::SetImage(std::shared_ptr<NSImage> image) {
  fImage = std::move(image);
  Changed();
}

void NSMenuItem::SetKeyEquivalent(const std::string& key) {
  fKey = key;
  Changed();
}

bool NSMenuItem::Validate() {
  if (fSeparator) return false;
  // The target is held weakly, so one that has been destroyed counts as none: the item keeps its
  // set state, but Choose then has nobody to send to and returns false.
  std::shared_ptr<orv::appkit::Responder> target = fTarget.lock();
  if (!target) return fEnabled;
  const bool enabled =
      target->ValidatesMenuItems() ? target->ValidateMenuItem(*this) : target->RespondsTo(fAction);
  SetEnabled(enabled);
  return enabled;
}

bool NSMenuItem::Choose() {
  if (!Validate()) return false;
  std::shared_ptr<orv::appkit::Responder> target = fTarget.lock();
  return target && target->Perform(fAction, this);
}

void NSMenu::Changed() {
  // Menus can be built and edited before a backend exists.
  if (!orv::appkit::HasBackend()) return;
  if (fOwner) {
    orv::appkit::CurrentBackend().ViewChanged(*fOwner);
  } else {
    orv::appkit::CurrentBackend().MenuChanged(*this);
  }
}

void NSMenu::AddItem(const std::shared_ptr<NSMenuItem>& item) { InsertItem(item, NumberOfItems()); }

void NSMenu::InsertItem(const std::shared_ptr<NSMenuItem>& item, int index) {
  // Out-of-range positions are pulled in: in a menu of 3 items, -1 inserts at 0 and 9 appends at
  // 3.
  index = std::clamp(index, 0, NumberOfItems());
  fItems.insert(fItems.begin() + index, item);
  item->fMenu = this;
  Changed();
}

void NSMenu::RemoveItem(const std::shared_ptr<NSMenuItem>& item) {
  const int i = IndexOfItem(*item);
  if (i >= 0) RemoveItemAtIndex(i);
}

void NSMenu::RemoveItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems()) return;
  // Cleared before the erase, while the slot still exists; an item kept elsewhere would otherwise
  // go on reporting to this menu.
  fItems[std::size_t(index)]->fMenu = nullptr;
  fItems.erase(fItems.begin() + index);
  Changed();
}

void NSMenu::RemoveAllItems() {
  for (auto& item : fItems) item->fMenu = nullptr;
  fItems.clear();
  Changed();
}

std::shared_ptr<NSMenuItem> NSMenu::ItemWithTag(std::int32_t tag) const {
  for (const auto& item : fItems) {
    if (item->Tag() == tag && !item->IsSeparator()) return item;
    if (item->Submenu()) {
      if (auto found = item->Submenu()->ItemWithTag(tag)) return found;
    }
  }
  return nullptr;
}

std::shared_ptr<NSMenuItem> NSMenu::ItemWithTitle(const std::string& title) const {
  for (const auto& item : fItems) {
    // Unlike the search by tag, an item that opens a submenu is never the answer itself; only its
    // submenu is searched.
    if (item->Title() == title && !item->IsSeparator() && !item->Submenu()) return item;
    if (item->Submenu()) {
      if (auto found = item->Submenu()->ItemWithTitle(title)) return found;
    }
  }
  return nullptr;
}

int NSMenu::IndexOfItem(const NSMenuItem& item) const {
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i].get() == &item) return int(i);
  }
  return -1;
}

void NSMenu::Update() {
  for (const auto& item : fItems) item->Validate();
}

bool NSMenu::PerformKeyEquivalent(const std::string& key) {
  for (const auto& item : fItems) {
    // The first match ends this menu's search even when it is disabled, but a false from a submenu
    // lets the parent go on to its next items.
    if (!item->IsSeparator() && !key.empty() && item->KeyEquivalent() == key) return item->Choose();
    if (item->Submenu() && item->Submenu()->PerformKeyEquivalent(key)) return true;
  }
  return false;
}

namespace {

// The outer optional says whether an answer is waiting; the inner one is the title to choose, or
// empty to dismiss.
std::optional<std::optional<std::string>>& NextMenuAnswer() {
  static std::optional<std::optional<std::string>> answer;
  return answer;
}

void Validate(NSMenu& menu) {
  // Update covers one level only, hence the recursion.
  menu.Update();
  for (const auto& item : menu.Items()) {
    if (item->Submenu()) Validate(*item->Submenu());
  }
}

}  // namespace

void NSMenu::PopUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                              NSView& view) {
  Validate(*menu);
  // Taken out as it is read, so it serves one menu. It is queued before PopUpMenu because that
  // call returns only once the menu is done.
  if (auto answer = std::exchange(NextMenuAnswer(), std::nullopt)) {
    orv::appkit::PerformOnMainThread([title = *answer] { orv::appkit::AnswerContextMenu(title); });
  }
  // Kept while it shows: an action may let go of the menu.
  std::shared_ptr<NSMenu> shown = menu;
  NSMenuItem* chosen =
      orv::appkit::CurrentBackend().PopUpMenu(*shown, event.LocationInWindow(), view);
  if (chosen) chosen->Choose();
}

namespace orv::appkit {

void AnswerNextContextMenu(std::optional<std::string> title) {
  NextMenuAnswer() = std::move(title);
}

bool AnswerContextMenu(const std::optional<std::string>& title) {
  return CurrentBackend().AnswerMenu(title);
}

}  // namespace orv::appkit

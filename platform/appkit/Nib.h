#pragma once
// Nibs: windows, panels, drawers, menus and custom objects written as
// property lists (docs/appkit-nibs.md). Loading makes every object, puts
// views in their superviews, sets each object's outlets by name from the
// table its class declares (orv::appkit::Responder), points controls and
// menu items at their targets by selector, and wakes the custom objects
// (AwakeFromNib) once all are connected. Classes other than AppKit's come
// from platform/foundation's class registry (NSClassFromString). An
// unknown class, object, outlet or selector fails the load, naming the
// file, the object and the name.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"

namespace orv::appkit {

struct NibResult {
  std::string error;  // empty: loaded
  // Every object of the nib by its name.
  std::map<std::string, std::shared_ptr<NSObject>> objects;
  std::vector<std::shared_ptr<NSWindow>> windows;
};

// Loads the nib at `path`; `owner` answers to the name "File's Owner"
// (null: the application's delegate is the nib's "delegate" object).
NibResult LoadNib(const std::string& path, const std::shared_ptr<Responder>& owner = nullptr);
// The nib NAME.nib.plist of the main bundle's English resources; the
// application gets its main menu and delegate from it.
NibResult LoadMainBundleNib(const std::string& name);
// The main bundle's Resources folder ("" without a main bundle).
std::string MainBundleResources();

}  // namespace orv::appkit

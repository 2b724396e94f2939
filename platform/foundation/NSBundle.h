#pragma once
// Bundles in the Mac layout, over the Core Foundation layer's CFBundle
// (platform/cf/CFBundle.h has the layout).
//
// One object per folder for the life of the process (BundleWithPath hands
// out the same object for the same path), and code once loaded stays
// loaded: classes registered from it may be in use anywhere.
//
// Code is loaded only from a bundle that could not have been changed by
// another user: its executable, and every folder from the bundle's own
// folder down to the executable's, must belong to root or to the effective
// user, and none may be writable by everyone (links followed).  A bundle
// that fails this is not loaded, and Load says why.

#include <memory>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class NSBundle {
 public:
  // The bundle at `path`; null when that is not a folder.
  static std::shared_ptr<NSBundle> BundleWithPath(const std::string& path);
  // The bundle the class was registered with; null when it names none.
  static std::shared_ptr<NSBundle> BundleForClass(Class cls);

  NSBundle(const NSBundle&) = delete;
  NSBundle& operator=(const NSBundle&) = delete;

  const std::string& BundlePath() const { return fPath; }
  // The folder of the bundle's resources (Contents/Resources).
  std::string ResourcePath() const;
  // The executable's path; empty when the bundle has none.
  std::string ExecutablePath() const;
  // The Info.plist (an empty dictionary when the file is missing).
  const PlistValue& InfoDictionary() const { return fInfo; }

  // Empty when the bundle's code may be loaded (see above), else why not.
  std::string WhyUntrusted() const;
  // Loads the executable; true when it is loaded (now or before).  When
  // false, *why (when given) says why.
  bool Load(std::string* why = nullptr);
  bool IsLoaded() const;
  // The exported symbol of the loaded executable; null when the bundle is
  // not loaded or has no such symbol.
  void* FunctionPointerForName(const std::string& name) const;

 private:
  NSBundle(std::string path, CFBundleRef bundle);

  const std::string fPath;
  orv::cf::CFHolder<CFBundleRef> fBundle;
  PlistValue fInfo;
};

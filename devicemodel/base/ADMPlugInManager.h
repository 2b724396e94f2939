#pragma once
// Plug-ins: bundles in the "PlugIns" folder of a bundle's resources whose
// information dictionary matches a pattern (docs/devicemodel-plugins.md is
// the contract).  Loading a plug-in registers, for each class name it lists
// under "DMPlugInClasses", a class of that name whose objects are proxies
// of the plug-in's table for the class; the framework then makes objects
// of it by name (NSClassFromString).  How the proxies of a protocol are
// made is registered by the part of the framework that speaks it.
//
// The entries of a folder are tried in the order of their names; the first
// bundle that matches is loaded, a bundle already loaded loads again
// without effect.  A plug-in whose code another user could have changed
// (NSBundle.h) is skipped with one "debug" line of the log, and the search
// goes on.  All searching and loading happens under one class-wide lock.

#include <functional>
#include <memory>
#include <string>

#include "devicemodel/base/DMPlugIn.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

// The information-dictionary key of a plug-in's class names, and the
// exported key naming a plug-in's protocol.
extern const char* const kDMPlugInClasses;       // "DMPlugInClasses"
extern const char* const kDMPlugInProtocolName;  // "DMPlugInProtocolName"

// The framework's own bundle: $ORV_ROOT/Library/Frameworks/Core.framework.
std::string DMCoreBundlePath();

class ADMPlugInManager : public NSObject {
 public:
  // Makes the factory of a class's proxies from the plug-in's table of it;
  // an empty factory when the table cannot be used.
  using ProxyMaker =
      std::function<NSClass::Factory(const std::string& className, const DMPlugInClass* table)>;

  static std::shared_ptr<ADMPlugInManager> SharedManager();
  // How the proxies of `protocol` are made (the first registration holds).
  static void RegisterProtocol(const std::string& protocol, ProxyMaker maker);

  std::string ClassName() const override { return "ADMPlugInManager"; }

  // Searches the "PlugIns" folder of the framework's resources.
  bool LoadPlugInMatching(const PlistValue::Dictionary& pattern);
  // Searches the "PlugIns" folder of the resources of the bundle that holds
  // `cls` (the framework's, for a class that names no bundle).
  bool LoadPlugInForClass(Class cls, const PlistValue::Dictionary& pattern);
  // Searches the folder `path`: false when nothing is there or no bundle
  // matches; true once a matching bundle was loaded (also when its code
  // then failed to load).
  bool LoadPlugInFromBaseDir(const std::string& path, const PlistValue::Dictionary& pattern);

  // Tests: a new shared manager next time (protocols stay registered).
  static void ResetForTesting();

 private:
  void RegisterClasses(const class NSBundle& bundle);
};

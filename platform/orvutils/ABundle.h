#pragma once
// A wrapper of one CFBundle (a bundle folder in the Mac layout:
// X.driver/Contents/Info.plist, Contents/MacOS/, Contents/Resources/).

#include "platform/cf/CFBundle.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace com_orv_cups_tessel1_util_1_0 {

class ABundle {
 public:
  // The empty bundle (GetCFBundle() is null).
  ABundle() = default;
  // The bundle at `url`; empty when there is none.
  explicit ABundle(const AUrl& url);
  // Retains `bundle` (null gives the empty bundle).
  explicit ABundle(CFBundleRef bundle);

  // The bundle of the running executable; empty when it is not in one.
  static ABundle MainBundle();

  CFBundleRef GetCFBundle() const noexcept { return fBundle.get(); }
  bool IsEmpty() const noexcept { return !fBundle; }

  // The bundle identifier, not retained; null when none (or empty bundle).
  CFStringRef GetIdentifier() const;
  // The bundle version as a number (CFBundleGetVersionNumber); 0 when none.
  UInt32 GetVersionNumber() const;
  // The Info.plist value, not retained; null when none.
  CFTypeRef GetValueForInfoKey(const AOrvString& key) const;
  // The localised text of `key` from the bundle's "Localizable" table in
  // the preferred language; the key itself when there is none.
  AOrvString LocalizedString(const AOrvString& key) const;

  AUrl GetBundleUrl() const;
  AUrl GetResourcesUrl() const;
  AUrl GetPluginsUrl() const;
  // The resource `name`.`type` (type may be empty) in `subfolder` (may be
  // empty) of the resources folder; the empty URL when there is none.
  AUrl GetResourceUrl(const AOrvString& name, const AOrvString& type,
                      const AOrvString& subfolder) const;
  // Contents/MacOS/<name>; the empty URL when there is no such file.
  AUrl GetExecutableUrlForName(const AOrvString& name) const;

  // Loads the bundle's executable; false when it cannot be loaded.
  bool LoadExecutable() const;
  // The address of the exported function `name` of the loaded executable,
  // or null.
  void* GetFunctionForName(const AOrvString& name) const;

 private:
  CF_auto_ptr<CFBundleRef> fBundle;
};

}  // namespace com_orv_cups_tessel1_util_1_0

/*
 * Wraps CFBundle calls so that an empty bundle answers with null, 0, false, an empty URL or the
 * key itself. Results of Copy functions sit in a CF_auto_ptr while they are converted; values from
 * Get functions are passed on unretained, so they must not be used after the bundle goes away.
 */
#include "platform/orvutils/ABundle.h"

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

// CFBundleCopyResourceURL expects null, not an empty string, when there is no type or subfolder to
// match.
CFStringRef OrNull(const AOrvString& text) { return text.IsEmpty() ? nullptr : text.GetCFString(); }

}  // namespace

ABundle::ABundle(const AUrl& url) {
  if (!url.IsEmpty()) fBundle.reset(CFBundleCreate(kCFAllocatorDefault, url.GetCFURL()));
}

ABundle::ABundle(CFBundleRef bundle) {
  // The caller keeps its own reference, as with the unowned one from CFBundleGetMainBundle, so
  // fBundle needs another.
  if (bundle) fBundle.reset(static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle))));
}

ABundle ABundle::MainBundle() { return ABundle(CFBundleGetMainBundle()); }

CFStringRef ABundle::GetIdentifier() const {
  return fBundle ? CFBundleGetIdentifier(fBundle.get()) : nullptr;
}

UInt32 ABundle::GetVersionNumber() const {
  return fBundle ? CFBundleGetVersionNumber(fBundle.get()) : 0;
}

CFTypeRef ABundle::GetValueForInfoKey(const AOrvString& key) const {
  return fBundle ? CFBundleGetValueForInfoDictionaryKey(fBundle.get(), key.GetCFString()) : nullptr;
}

AOrvString ABundle::LocalizedString(const AOrvString& key) const {
  if (!fBundle) return key;
  // The key is also passed as the default value, so a missing entry already yields the key; the
  // test below covers a null result.
  CF_auto_ptr<CFStringRef> text(
      CFBundleCopyLocalizedString(fBundle.get(), key.GetCFString(), key.GetCFString(), nullptr));
  return text ? AOrvString(text.get()) : key;
}

AUrl ABundle::GetBundleUrl() const {
  if (!fBundle) return AUrl();
  CF_auto_ptr<CFURLRef> url(CFBundleCopyBundleURL(fBundle.get()));
  return AUrl(url.get());
}

AUrl ABundle::GetResourcesUrl() const {
  if (!fBundle) return AUrl();
  CF_auto_ptr<CFURLRef> url(CFBundleCopyResourcesDirectoryURL(fBundle.get()));
  return AUrl(url.get());
}

AUrl ABundle::GetPluginsUrl() const {
  if (!fBundle) return AUrl();
  CF_auto_ptr<CFURLRef> url(CFBundleCopyBuiltInPlugInsURL(fBundle.get()));
  return AUrl(url.get());
}

AUrl ABundle::GetResourceUrl(const AOrvString& name, const AOrvString& type,
                             const AOrvString& subfolder) const {
  if (!fBundle) return AUrl();
  CF_auto_ptr<CFURLRef> url(
      CFBundleCopyResourceURL(fBundle.get(), name.GetCFString(), OrNull(type), OrNull(subfolder)));
  return AUrl(url.get());
}

AUrl ABundle::GetExecutableUrlForName(const AOrvString& name) const {
  AUrl bundle = GetBundleUrl();
  // A slash would make the name a path rather than a file directly in Contents/MacOS, so it counts
  // as not found.
  if (bundle.IsEmpty() || name.IsEmpty() || name.Find("/") >= 0) return AUrl();
  // For X.driver and the name "tool" this gives X.driver/Contents/MacOS/tool; the true flags mark
  // folders.
  AUrl executable = bundle.AppendPathComponent(AOrvString("Contents"), true)
                        .AppendPathComponent(AOrvString("MacOS"), true)
                        .AppendPathComponent(name, false);
  return executable.Exists() ? executable : AUrl();
}

bool ABundle::LoadExecutable() const { return fBundle && CFBundleLoadExecutable(fBundle.get()); }

void* ABundle::GetFunctionForName(const AOrvString& name) const {
  return fBundle ? CFBundleGetFunctionPointerForName(fBundle.get(), name.GetCFString()) : nullptr;
}

}  // namespace com_orv_cups_tessel1_util_1_0

/*
 * Turns a bundle path into a lookup function that owns the opened bundle. Each lookup converts the
 * key to a CFString, asks the bundle and converts the answer back to UTF-8, falling back to the
 * key when a stage yields nothing.
 */
#include "actions/runtime/BundleStrings.h"

#include <memory>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"

namespace orv::actions {

namespace {

// Works in two passes: the first has no buffer and only measures, the second fills a string of
// that size. The length in UTF-16 units would not do, as "é" is one unit but two bytes.
std::string Utf8(CFStringRef text) {
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  CFIndex bytes = 0;
  CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &bytes);
  std::string utf8(std::size_t(bytes), '\0');
  CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(utf8.data()), bytes, &bytes);
  return utf8;
}

}  // namespace

BundleTexts BundleLocalizer(const std::string& bundlePath) {
  // Copies of the returned function share this holder, so the bundle is opened once and released
  // with the last copy.
  auto bundle = std::make_shared<orv::cf::CFHolder<CFBundleRef>>();
  const orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(bundlePath.data()), CFIndex(bundlePath.size()),
      true));
  if (url) bundle->reset(CFBundleCreate(nullptr, url.get()));
  return [bundle](std::string_view key) {
    const std::string text(key);
    if (!*bundle) return text;
    const orv::cf::CFHolder<CFStringRef> cfKey(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                CFIndex(text.size()), kCFStringEncodingUTF8, false));
    // Bytes that are not valid UTF-8 make no CFString, so such a key is returned unchanged.
    if (!cfKey) return text;
    // The key is passed a second time as the default value, which is what the bundle answers when
    // its table has no entry.
    const orv::cf::CFHolder<CFStringRef> localized(
        CFBundleCopyLocalizedString(bundle->get(), cfKey.get(), cfKey.get(), nullptr));
    return localized ? Utf8(localized.get()) : text;
  };
}

}  // namespace orv::actions

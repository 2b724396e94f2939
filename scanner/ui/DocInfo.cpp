// The request's conversions and the all-in-one application reference.
#include "scanner/ui/DocInfo.h"

#include <cstring>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/LaunchTable.h"

namespace {

// Each pair: the request's code, the window's or the engine's.
template <class A, class B, std::size_t N>
std::optional<B> Forward(const std::pair<A, B> (&pairs)[N], A value) {
  // No code appears twice in the first column of either table, so the order of the rows does not
  // matter.
  for (const auto& [a, b] : pairs) {
    if (a == value) return b;
  }
  return std::nullopt;
}

// Reads the same table from right to left. It inverts Forward only while the second column has no
// duplicates either: source 4 gives 1, and 1 gives 4 back.
template <class A, class B, std::size_t N>
std::optional<A> Backward(const std::pair<A, B> (&pairs)[N], B value) {
  for (const auto& [a, b] : pairs) {
    if (b == value) return a;
  }
  return std::nullopt;
}

// The two numberings partly agree (2 and 3 map to themselves) but 1 becomes 0 and 4 becomes 1, so
// a code must not be passed on unconverted.
constexpr std::pair<std::uint16_t, std::int32_t> kSources[] = {{1, 0}, {2, 2}, {3, 3}, {4, 1}};
constexpr std::pair<std::uint16_t, std::int32_t> kTypes[] = {{2000, 0}, {2001, 5}, {2002, 6}};

// A bundle's signature: four characters of its Info.plist.
std::uint32_t BundleSignature(const std::string& path) {
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), true));
  if (!url) return 0;
  orv::cf::CFHolder<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  if (!bundle) return 0;
  // The value is borrowed from the bundle, so no holder releases it and it must be used while
  // `bundle` lives.
  CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleSignature"));
  char text[8] = {};
  // A plist may hold another type under this key, so the type is checked before the cast. Text
  // that has no MacRoman form or exceeds seven characters and the NUL also gives 0.
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID() ||
      !CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text,
                          kCFStringEncodingMacRoman)) {
    return 0;
  }
  return orv::launch::OSTypeFromText(text);
}

}  // namespace

std::optional<std::int32_t> CurrentSourceFromScanSource(std::uint16_t scanSource) {
  return Forward(kSources, scanSource);
}
std::optional<std::uint16_t> ScanSourceFromCurrentSource(std::int32_t currentSource) {
  return Backward(kSources, currentSource);
}
std::optional<std::int32_t> ImageTypeFromOutputType(std::uint16_t outputType) {
  return Forward(kTypes, outputType);
}
std::optional<std::uint16_t> OutputTypeFromImageType(std::int32_t imageType) {
  return Backward(kTypes, imageType);
}

std::optional<ApplicationReference> ResolveApplicationReference(
    const std::uint8_t (&reference)[80]) {
  // The search is bounded by the 80 bytes, so an unterminated reference is refused before a string
  // is made from it.
  const void* end = std::memchr(reference, 0, sizeof reference);
  if (end == nullptr) return std::nullopt;
  const std::string path(reinterpret_cast<const char*>(reference),
                         static_cast<const std::uint8_t*>(end) - reference);
  if (path.empty() || path[0] != '/') return std::nullopt;
  ApplicationReference found{path, 0};
  // A row with creator 0 counts as no row: the bundle is still asked.
  if (auto row = orv::launch::ApplicationForProgram(path)) found.creator = row->creator;
  if (found.creator == 0) found.creator = BundleSignature(path);
  if (found.creator == 0) return std::nullopt;
  return found;
}

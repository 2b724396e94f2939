/*
 * Keeps a numbered current scrap over the backend's clipboard. ClearCurrentScrap empties the
 * clipboard and starts a new number; a caller then gets the reference and passes it to the put and
 * get functions, which refuse a stale one. The flavours themselves stay in the backend.
 */
#include "platform/appkit/Scrap.h"

#include <algorithm>
#include <cstring>

#include "platform/appkit/Backend.h"

namespace {

// The current scrap's number: each clear makes a new one.
std::uintptr_t gGeneration = 1;

// The reference is the number itself cast to a pointer: it is compared, never dereferenced.
ScrapRef Current() { return reinterpret_cast<ScrapRef>(gGeneration); }

}  // namespace

namespace orv::appkit {

std::string MimeTypeOfFlavor(ScrapFlavorType type) {
  switch (type) {
    case kScrapFlavorTypePicture:
      return "image/png";
    case kScrapFlavorTypeText:
      return "text/plain";
    default:
      return "";
  }
}

}  // namespace orv::appkit

OSStatus ClearCurrentScrap() {
  ++gGeneration;
  orv::appkit::CurrentBackend().SetClipboard({});
  return noErr;
}

OSStatus GetCurrentScrap(ScrapRef* scrap) {
  if (scrap == nullptr) return paramErr;
  *scrap = Current();
  return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags, Size size,
                        const void* data) {
  // Null data with size 0 is accepted and stores an empty flavour.
  if (size < 0 || (data == nullptr && size > 0)) return paramErr;
  if (scrap != Current()) return noScrapErr;
  const std::string mime = orv::appkit::MimeTypeOfFlavor(type);
  if (mime.empty()) return scrapFlavorNotFoundErr;
  orv::appkit::Backend& backend = orv::appkit::CurrentBackend();
  // SetClipboard takes the whole set, so the flavours already there are read first and sent back
  // with the new one.
  std::map<std::string, NSData> flavours = backend.ClipboardData();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  flavours[mime] = NSData(bytes, bytes + size);
  backend.SetClipboard(flavours);
  return noErr;
}

namespace {

// The bytes of a flavour on the clipboard, or why there are none.
OSStatus FlavourBytes(ScrapRef scrap, ScrapFlavorType type, NSData* bytes) {
  if (scrap != Current()) return noScrapErr;
  const std::map<std::string, NSData> flavours = orv::appkit::CurrentBackend().ClipboardData();
  auto it = flavours.find(orv::appkit::MimeTypeOfFlavor(type));
  if (it == flavours.end()) return scrapFlavorNotFoundErr;
  *bytes = it->second;
  return noErr;
}

}  // namespace

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size) {
  if (size == nullptr) return paramErr;
  NSData bytes;
  if (OSStatus status = FlavourBytes(scrap, type, &bytes)) return status;
  *size = Size(bytes.size());
  return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* destination) {
  if (size == nullptr || *size < 0 || (destination == nullptr && *size > 0)) return paramErr;
  NSData bytes;
  if (OSStatus status = FlavourBytes(scrap, type, &bytes)) return status;
  *size = std::min(*size, Size(bytes.size()));
  // A buffer of 10 for a 25-byte flavour gets the first 10 bytes and noErr, so a caller wanting
  // them all asks GetScrapFlavorSize first. The destination may be null when *size is 0, hence the
  // test.
  if (*size > 0) std::memcpy(destination, bytes.data(), std::size_t(*size));
  return noErr;
}

/*
 * Decides how much ink a media type may take, from built-in limits overlaid with those of a
 * property list. Load reads the list into local copies, with CollectEntry adding the per-media
 * pairs through a Collect context, and assigns the members once the checks have passed, so a
 * refused file leaves the earlier limits in force. InkLimitPercent then looks in the per-media map
 * first and falls back to the default.
 */
#include "platform/calvane/CalvaneResource.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"

namespace calvane {

namespace {

// Plain paper takes less ink than coated media; transparencies least.
// (With full grey-component replacement a colour asks at most 200 %, its
// two strongest inks, plus the black's fortification.)
constexpr int kBuiltInDefault = 200;
const std::map<uint32_t, int> kBuiltInByMedia = {{0, 180}, {1, 200}, {2, 200},
                                                 {3, 150}, {4, 220}, {5, 200}};

// Leaves *out untouched on failure, so a caller's preset value survives. Both ends of the range
// are accepted: 100 and 400 pass, 99 and 401 fail.
bool ReadLimit(CFTypeRef value, int* out) {
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return false;
  int32_t v = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &v)) return false;
  if (v < 100 || v > 400) return false;
  *out = v;
  return true;
}

struct Collect {
  std::map<uint32_t, int>* table;
  bool ok;
};

// CFDictionaryApplyFunction cannot be stopped from its callback, so a bad entry clears ok and the
// walk goes on; Load discards the whole map afterwards.
void CollectEntry(const void* key, const void* value, void* context) {
  auto* c = static_cast<Collect*>(context);
  char text[32];
  if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID() ||
      !CFStringGetCString(static_cast<CFStringRef>(key), text, sizeof text,
                          kCFStringEncodingUTF8)) {
    c->ok = false;
    return;
  }
  char* end = nullptr;
  unsigned long media = std::strtoul(text, &end, 10);
  int limit = 0;
  // strtoul skips leading blanks and accepts a sign, hence the test of the first character: "-1"
  // and " 3" fail there, "3x" fails at *end.
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || media > 0xFFFFFFFFul ||
      !ReadLimit(value, &limit)) {
    c->ok = false;
    return;
  }
  (*c->table)[uint32_t(media)] = limit;
}

}  // namespace

ResourceTable::ResourceTable() : fDefault(kBuiltInDefault), fByMedia(kBuiltInByMedia) {}

bool ResourceTable::Load(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string path = folder + "/Calvane.plist";
  if (::stat(path.c_str(), &st) != 0) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const orv::cf::CFHolder<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
  if (!data) return false;
  const orv::cf::CFHolder<CFPropertyListRef> plist(CFPropertyListCreateWithData(
      nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
  if (!plist) return false;
  bool ok = CFGetTypeID(plist.get()) == CFDictionaryGetTypeID();
  // Starts from the built-in values, not the members, so limits of a previously loaded file do not
  // carry over into this one.
  int def = kBuiltInDefault;
  std::map<uint32_t, int> byMedia = kBuiltInByMedia;
  if (ok) {
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    CFTypeRef d = CFDictionaryGetValue(dict, CFSTR("DefaultInkLimit"));
    if (d != nullptr && !ReadLimit(d, &def)) ok = false;
    CFTypeRef limits = CFDictionaryGetValue(dict, CFSTR("InkLimits"));
    if (ok && limits != nullptr) {
      if (CFGetTypeID(limits) != CFDictionaryGetTypeID()) {
        ok = false;
      } else {
        Collect c{&byMedia, true};
        CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(limits), CollectEntry, &c);
        ok = c.ok;
      }
    }
  }
  if (!ok) return false;
  fDefault = def;
  fByMedia = std::move(byMedia);
  return true;
}

int ResourceTable::InkLimitPercent(uint32_t mediaType) const {
  auto it = fByMedia.find(mediaType);
  return it != fByMedia.end() ? it->second : fDefault;
}

}  // namespace calvane

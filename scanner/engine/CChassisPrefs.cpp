/*
 * Keeps the scanning application's settings in plain fields and moves them between the preferences
 * domain, the scan engine and the callers. One table, kKeys, pairs stored names with fields, and
 * both LoadFromPlist and SaveToPlist walk it, so a setting added there is read and written alike.
 * The constructor sets defaults, then lets stored values replace them; nothing reaches the engine
 * until SetPreferences or one of the pushing setters runs. Changed fields stay in memory until
 * SaveToPlist gathers them in fPending, with the values callers put there, and writes the lot in
 * one call.
 */
#include "scanner/engine/CChassisPrefs.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/orvutils/FilePathUtil.h"
#include "platform/orvutils/RegionUtils.h"
#include "scanner/engine/CKivra.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/engine/OCRSupport.h"

#include <sys/stat.h>

#include <cstring>
#include <iterator>

namespace {

namespace orvutils = com_orv_cups_tessel1_util_1_0;

const CFStringRef kDomain = CFSTR("com.orv.scanwise");
constexpr const char* kFileName = "com.orv.scanwise.plist";
// Bit 31 lies beyond the table's 31 rows, which take bits 0 to 30 of the missing mask. It says
// that a "Resolutions" value exists but yielded no number.
constexpr std::uint32_t kNoResolutions = 1u << 31;
constexpr std::int32_t kDefaultResolutions[] = {72,   100,  150,  200,  300, 600,
                                                1200, 2400, 3600, 4800, 9600};

// One key of the domain and the field it fills, in the order of reading and
// writing.
enum class Kind { kInt, kString, kRect, kList };
// A kInt row must set `value` and a kRect row must set `rect`, because the loops dereference them
// unchecked. kString and kList rows leave both null: their cases go straight to fDeviceName and
// fResolutions, so a second row of either kind would share that field.
struct Key {
  const char* name;
  Kind kind;
  std::int32_t CChassisPrefs::*value = nullptr;
  Rect CChassisPrefs::*rect = nullptr;
};
// A row's position is its bit in the mask LoadFromPlist reports: a missing "AutoColor", row 2,
// sets 1 << 2 = 4. One more row would land on kNoResolutions, and two more would shift a 32-bit
// value by 32, which is undefined.
const Key kKeys[] = {
    {"AutoType", Kind::kInt, &CChassisPrefs::fAutoType},
    {"AutoExpose", Kind::kInt, &CChassisPrefs::fAutoExpose},
    {"AutoColor", Kind::kInt, &CChassisPrefs::fAutoColor},
    {"AutoStraighten", Kind::kInt, &CChassisPrefs::fAutoStraighten},
    {"OptimizeSharpen", Kind::kInt, &CChassisPrefs::fOptimizeSharpen},
    {"DeepPixel", Kind::kInt, &CChassisPrefs::fDeepPixel},
    {"SixColorGlass", Kind::kInt, &CChassisPrefs::fSixColorGlass},
    {"SixColorTMA", Kind::kInt, &CChassisPrefs::fSixColorTMA},
    {"HWDustScratchRemoval", Kind::kInt, &CChassisPrefs::fHWDustScratch},
    {"UseSRGB", Kind::kInt, &CChassisPrefs::fUseSRGB},
    {"ScanDuplexADF", Kind::kInt, &CChassisPrefs::fScanDuplexADF},
    {"PromptMultiPageGlass", Kind::kInt, &CChassisPrefs::fPromptMultiPageGlass},
    {"PromptMultiPageADF", Kind::kInt, &CChassisPrefs::fPromptMultiPageADF},
    {"Rotate90ForAPF", Kind::kInt, &CChassisPrefs::fRotate90ForAPF},
    {"ShowChooserDialog", Kind::kInt, &CChassisPrefs::fShowChooserDialog},
    {"DeviceName", Kind::kString},
    {"CurrentUnits", Kind::kInt, &CChassisPrefs::fCurrentUnits},
    {"OpenFolder", Kind::kInt, &CChassisPrefs::fOpenFolder},
    {"OCRLanguage", Kind::kInt, &CChassisPrefs::fOCRLanguage},
    {"OCRFormat", Kind::kInt, &CChassisPrefs::fOCRFormat},
    {"EnhancedColor", Kind::kInt, &CChassisPrefs::fEnhancedColor},
    {"ResizeDialogVisible", Kind::kInt, &CChassisPrefs::fResizeVisible},
    {"XPADialogVisible", Kind::kInt, &CChassisPrefs::fXPAVisible},
    {"ColorDialogVisible", Kind::kInt, &CChassisPrefs::fColorVisible},
    {"BWDialogVisible", Kind::kInt, &CChassisPrefs::fBWVisible},
    {"ResizeDialogRect", Kind::kRect, nullptr, &CChassisPrefs::fResizeRect},
    {"XPADialogRect", Kind::kRect, nullptr, &CChassisPrefs::fXPARect},
    {"ColorDialogRect", Kind::kRect, nullptr, &CChassisPrefs::fColorRect},
    {"BWDialogRect", Kind::kRect, nullptr, &CChassisPrefs::fBWRect},
    {"Kindlos", Kind::kInt, &CChassisPrefs::fKindlos},
    {"Resolutions", Kind::kList},
};

// GetRectValue and PutRectValue list the edges in this same order; reordering one alone would swap
// edges between saving and loading. "ColorDialogRect" becomes "ColorDialogRect_top" and three more
// keys.
constexpr const char* kRectParts[] = {"_top", "_left", "_bottom", "_right"};

CFStringRef KeyString(const std::string& key) {
  return CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingMacRoman);
}

// The domain's value of `key`.
orv::cf::CFHolder<CFPropertyListRef> Copy(const std::string& key) {
  const orv::cf::CFHolder<CFStringRef> name(KeyString(key));
  if (!name) return {};
  return orv::cf::CFHolder<CFPropertyListRef>(CFPreferencesCopyAppValue(name.get(), kDomain));
}

// Refuses null, a value of another type, and a number that does not convert exactly, such as
// 3000000000 or 1.5 for 32 bits. Use `out` only after true.
bool NumberOf(CFTypeRef value, std::int32_t* out) {
  return value && CFGetTypeID(value) == CFNumberGetTypeID() &&
         CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, out);
}

// Sets `key` to `value` (when both are made; the dictionary retains it).
void Put(CFMutableDictionaryRef into, const std::string& key, CFTypeRef value) {
  const orv::cf::CFHolder<CFStringRef> name(KeyString(key));
  if (name && value) CFDictionarySetValue(into, name.get(), value);
}

orv::cf::CFHolder<CFNumberRef> Number(std::int32_t v) {
  return orv::cf::CFHolder<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}

// Only the low byte counts: 2 and -1 become 1, while 0 and 0x100 become 0. Every setter that takes
// a flag passes through here, so it leaves 0 or 1 in its field.
std::int32_t Flag(int flag) { return (flag & 0xFF) != 0 ? 1 : 0; }

}  // namespace

// The object is allocated once and never deleted, so references to it stay valid until the process
// ends, and nothing is saved at exit.
CChassisPrefs& CChassisPrefs::GetPreferences() {
  static CChassisPrefs* prefs = [] {
    CKivra* engine = KVInterface::GetKivra();
    EngineMembers members;
    if (engine) {
      members.qualitySharpening = [engine](std::int8_t v) { engine->put_qualitySharpening(v); };
      members.defaultGamma = [engine](std::int8_t v) { engine->put_defaultGammaMac(v); };
    }
    return new CChassisPrefs(engine, std::move(members), OCRSupport::Instance());
  }();
  return *prefs;
}

// `engine` and `languages` are borrowed and must outlive the object. fLanguages has to be bound
// before the body runs, as GetDefaultValues asks it for the OCR language.
CChassisPrefs::CChassisPrefs(IKivra* engine, EngineMembers members, const OCRSupport& languages)
    : fEngine(engine),
      fMembers(std::move(members)),
      fLanguages(languages),
      fPending(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks)) {
  // Defaults come first because the load stores only what it finds: a missing integer key leaves
  // its default in place. The call also empties fResolutions, to which the load appends.
  GetDefaultValues();
  std::uint32_t missing = 0;
  if (!LoadFromPlist(&missing) || missing == kNoResolutions)
    fResolutions.insert(fResolutions.end(), std::begin(kDefaultResolutions),
                        std::end(kDefaultResolutions));
}

CChassisPrefs::~CChassisPrefs() = default;

void CChassisPrefs::GetDefaultValues() {
  fAutoType = 1;
  fAutoExpose = 1;
  fAutoColor = 0;
  fAutoStraighten = 1;
  fOptimizeSharpen = 0;
  fDeepPixel = 0;
  fSixColorGlass = 0;
  fSixColorTMA = 0;
  fHWDustScratch = 1;
  fUseSRGB = 0;
  fScanDuplexADF = 0;
  fPromptMultiPageGlass = 1;
  fPromptMultiPageADF = 0;
  fRotate90ForAPF = 1;
  fShowChooserDialog = 1;
  fDeviceName.clear();
  fCurrentUnits = orvutils::RegionUtils::GetCurrentUnits();
  fOpenFolder = 1;
  fOCRLanguage = fLanguages.GetCurrentOSResStringIndex();
  fOCRFormat = 1;
  fEnhancedColor = 1;
  fResizeVisible = fXPAVisible = fColorVisible = fBWVisible = 0;
  fResizeRect = fXPARect = fColorRect = fBWRect = Rect{};
  fKindlos = -1;
  // The list is only emptied here; the constructor adds kDefaultResolutions after it has seen what
  // the load gave.
  fResolutions.clear();
}

// A false answer stores 0 in `missing`, the same mask as a load that found every key, so callers
// must look at the return value first.
bool CChassisPrefs::LoadFromPlist(std::uint32_t* missing) {
  std::uint32_t mask = 0;
  std::string folder;
  if (const orv::cf::CFHolder<CFURLRef> url(orvutils::FilePathUtil::SearchURLInDomainForType(
          orvutils::FilePathUtil::kUserFolderDomain, orvutils::FilePathUtil::kPreferencesFolderType,
          false));
      url) {
    folder = orvutils::FilePathUtil::GetUTF8FileSystemPathForURL(url.get());
  }
  struct stat st;
  if (folder.empty() || stat((folder + "/" + kFileName).c_str(), &st) != 0) {
    if (missing) *missing = 0;
    return false;
  }
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    const Key& key = kKeys[i];
    bool read = false;
    switch (key.kind) {
      case Kind::kInt:
        read = GetIntValue(key.name, &(this->*key.value));
        break;
      case Kind::kString: {
        // Room for 255 bytes of UTF-8 and the terminator; GetStringValue cuts a longer device
        // name.
        char buffer[256];
        read = GetStringValue(key.name, buffer, sizeof buffer);
        if (read) fDeviceName = buffer;
        break;
      }
      case Kind::kRect:
        read = GetRectValue(key.name, &(this->*key.rect));
        break;
      case Kind::kList: {
        const orv::cf::CFHolder<CFPropertyListRef> list = Copy(key.name);
        if (!list) {
          read = true;  // a missing list marks nothing
          break;
        }
        // The stored form is an array of one-number arrays, as SaveToPlist writes it: 72 and 100
        // are [[72], [100]]. Elements of another shape are passed over, and a value that is not an
        // array counts as no resolutions.
        if (CFGetTypeID(list.get()) == CFArrayGetTypeID()) {
          const CFIndex n = CFArrayGetCount(static_cast<CFArrayRef>(list.get()));
          for (CFIndex e = 0; e < n; ++e) {
            CFTypeRef element = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list.get()), e);
            std::int32_t resolution;
            if (element && CFGetTypeID(element) == CFArrayGetTypeID() &&
                CFArrayGetCount(static_cast<CFArrayRef>(element)) > 0 &&
                NumberOf(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(element), 0), &resolution))
              fResolutions.push_back(resolution);
          }
        }
        // The test looks at the whole of fResolutions, so the list must be empty when the load
        // starts. `read` is true even so: an unusable list is told by bit 31 and never by its
        // row's bit 30.
        if (fResolutions.empty()) mask |= kNoResolutions;
        read = true;
        break;
      }
    }
    if (!read) mask |= 1u << i;
  }
  if (missing) *missing = mask;
  return true;
}

bool CChassisPrefs::GetIntValue(const char* key, std::int32_t* value) {
  const orv::cf::CFHolder<CFPropertyListRef> v = Copy(key);
  // Converted into a local first, so that `*value` keeps its old content on failure; this is what
  // preserves the defaults during a load.
  std::int32_t number;
  const bool ok = NumberOf(v.get(), &number);
  if (ok) *value = number;
  return ok;
}

bool CChassisPrefs::GetStringValue(const char* key, char* buffer, std::size_t length) {
  const orv::cf::CFHolder<CFPropertyListRef> v = Copy(key);
  bool ok = false;
  if (v && CFGetTypeID(v.get()) == CFStringGetTypeID() && length > 0) {
    // The longest prefix of whole characters that fits.
    const CFStringRef s = static_cast<CFStringRef>(v.get());
    // With a length of 4, three bytes are on offer: "abé" needs four, so "ab" is copied and `used`
    // is 2. The loss byte of 0 makes the conversion stop at a character it cannot encode.
    CFIndex used = 0;
    CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(buffer), static_cast<CFIndex>(length - 1), &used);
    buffer[used] = '\0';
    ok = true;
  }
  return ok;
}

bool CChassisPrefs::GetRectValue(const char* key, Rect* rect) {
  // The parts are stored as 32-bit numbers but narrowed to the 16 bits of a Rect, so they survive
  // only between -32768 and 32767.
  std::int16_t* parts[] = {&rect->top, &rect->left, &rect->bottom, &rect->right};
  for (std::size_t p = 0; p < std::size(kRectParts); ++p) {
    std::int32_t v;
    if (!GetIntValue((std::string(key) + kRectParts[p]).c_str(), &v)) return false;
    *parts[p] = static_cast<std::int16_t>(v);
  }
  return true;
}

void CChassisPrefs::PutIntValue(const char* key, std::int32_t value) {
  Put(fPending.get(), key, Number(value).get());
}

void CChassisPrefs::PutStringValue(const char* key, const char* value) {
  // `value` must be a terminated string, as strlen reads it. Bytes that are not valid UTF-8 give
  // no string, and Put then leaves the dictionary as it was.
  const orv::cf::CFHolder<CFStringRef> string(CFStringCreateWithBytes(
      nullptr, reinterpret_cast<const UInt8*>(value), static_cast<CFIndex>(std::strlen(value)),
      kCFStringEncodingUTF8, false));
  Put(fPending.get(), key, string.get());
}

void CChassisPrefs::PutRectValue(const char* key, const Rect& rect) {
  const std::int16_t parts[] = {rect.top, rect.left, rect.bottom, rect.right};
  for (std::size_t p = 0; p < std::size(kRectParts); ++p)
    PutIntValue((std::string(key) + kRectParts[p]).c_str(), parts[p]);
}

// Refills fPending from the fields, so for a table key the field wins over an earlier Put call;
// keys outside the table go out as the caller put them.
int CChassisPrefs::SaveToPlist() {
  for (const Key& key : kKeys) {
    switch (key.kind) {
      case Kind::kInt:
        PutIntValue(key.name, this->*key.value);
        break;
      case Kind::kString:
        PutStringValue(key.name, fDeviceName.c_str());
        break;
      case Kind::kRect:
        PutRectValue(key.name, this->*key.rect);
        break;
      case Kind::kList: {
        const orv::cf::CFHolder<CFMutableArrayRef> list(
            CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (std::int32_t resolution : fResolutions) {
          const orv::cf::CFHolder<CFNumberRef> n = Number(resolution);
          const void* values[] = {n.get()};
          const orv::cf::CFHolder<CFArrayRef> one(
              CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
          CFArrayAppendValue(list.get(), one.get());
        }
        Put(fPending.get(), key.name, list.get());
        break;
      }
    }
  }
  // No key is removed (the second argument is null), so domain keys absent from fPending keep
  // their values. Current user with any host is the pair kept in the file LoadFromPlist looks for.
  CFPreferencesSetMultiple(fPending.get(), nullptr, kDomain, kCFPreferencesCurrentUser,
                           kCFPreferencesAnyHost);
  // The layer has written the file: nothing is left to synchronise.
  CFDictionaryRemoveAllValues(fPending.get());
  return 1;
}

void CChassisPrefs::Synchronize() { CFPreferencesAppSynchronize(kDomain); }

// Does nothing without an engine. The HRESULT is dropped, so the field is kept whatever the engine
// answers.
void CChassisPrefs::Push(HRESULT (IKivra::*put)(std::int8_t), std::int32_t value) {
  if (fEngine) (fEngine->*put)(static_cast<std::int8_t>(value));
}

void CChassisPrefs::SetPreferences() {
  if (!fEngine) return;
  if (fMembers.qualitySharpening)
    fMembers.qualitySharpening(static_cast<std::int8_t>(fOptimizeSharpen));
  Push(&IKivra::put_DeepPixelEnabled, fDeepPixel);
  Push(&IKivra::put_T5RReflectiveEnabled, fSixColorGlass);
  Push(&IKivra::put_T5RTMAEnabled, fSixColorTMA);
  Push(&IKivra::put_HWDustAndScratchEnabled, fHWDustScratch);
  // The gamma switch runs against sRGB: fUseSRGB 1 sends 0, and 0 sends 1. SetSRGB must keep the
  // same mapping.
  if (fMembers.defaultGamma) fMembers.defaultGamma(fUseSRGB ? 0 : 1);
  Push(&IKivra::put_AutoTypeEnabled, fAutoType);
  Push(&IKivra::put_AutoColorEnabled, fAutoColor);
  Push(&IKivra::put_AutoExposureEnabled, fAutoExpose);
  Push(&IKivra::put_AutoThresholdEnabled, fAutoExpose);
  Push(&IKivra::put_AutoStraightenEnabled, fAutoStraighten);
  // Called directly because Push takes only members with a std::int8_t parameter, and this one
  // takes UNITS.
  fEngine->put_OutputUnits(static_cast<UNITS>(fCurrentUnits));
  Push(&IKivra::put_XPAScanEnabled, 0);
}

void CChassisPrefs::SetAutoType(int flag) {
  fAutoType = Flag(flag);
  Push(&IKivra::put_AutoTypeEnabled, fAutoType);
}
void CChassisPrefs::SetAutoExpose(int flag) {
  fAutoExpose = Flag(flag);
  Push(&IKivra::put_AutoThresholdEnabled, fAutoExpose);
  Push(&IKivra::put_AutoExposureEnabled, fAutoExpose);
}
void CChassisPrefs::SetAutoColor(int flag) {
  fAutoColor = Flag(flag);
  Push(&IKivra::put_AutoColorEnabled, fAutoColor);
}
void CChassisPrefs::SetAutoStraighten(int flag) {
  fAutoStraighten = Flag(flag);
  Push(&IKivra::put_AutoStraightenEnabled, fAutoStraighten);
}
void CChassisPrefs::SetQualitySharpening(int flag) {
  fOptimizeSharpen = Flag(flag);
  if (fEngine && fMembers.qualitySharpening)
    fMembers.qualitySharpening(static_cast<std::int8_t>(fOptimizeSharpen));
}
void CChassisPrefs::SetDeepPixels(int flag) {
  fDeepPixel = Flag(flag);
  Push(&IKivra::put_DeepPixelEnabled, fDeepPixel);
}
void CChassisPrefs::SetSixColorGlass(int flag) {
  fSixColorGlass = Flag(flag);
  Push(&IKivra::put_T5RReflectiveEnabled, fSixColorGlass);
}
void CChassisPrefs::SetSixColorTMA(int flag) {
  fSixColorTMA = Flag(flag);
  Push(&IKivra::put_T5RTMAEnabled, fSixColorTMA);
}
void CChassisPrefs::SetHWDustScratch(int flag) {
  fHWDustScratch = Flag(flag);
  Push(&IKivra::put_HWDustAndScratchEnabled, fHWDustScratch);
}
void CChassisPrefs::SetSRGB(int flag) {
  fUseSRGB = Flag(flag);
  if (fEngine && fMembers.defaultGamma) fMembers.defaultGamma(fUseSRGB ? 0 : 1);
}

void CChassisPrefs::SetEnhancedColor(int flag) { fEnhancedColor = Flag(flag); }
void CChassisPrefs::SetDuplex(int flag) { fScanDuplexADF = Flag(flag); }
void CChassisPrefs::SetMultiPageForGlass(int flag) { fPromptMultiPageGlass = Flag(flag); }
void CChassisPrefs::SetMultiPageForADF(int flag) { fPromptMultiPageADF = Flag(flag); }
void CChassisPrefs::SetRotateAPF(int flag) { fRotate90ForAPF = Flag(flag); }
void CChassisPrefs::SetDimensionsVisible(int flag) { fResizeVisible = Flag(flag); }
void CChassisPrefs::SetXPAExposureVisible(int flag) { fXPAVisible = Flag(flag); }
void CChassisPrefs::SetColorVisible(int flag) { fColorVisible = Flag(flag); }
void CChassisPrefs::SetBWVisible(int flag) { fBWVisible = Flag(flag); }

void CChassisPrefs::SetOpenFolder(int flag) {
  fOpenFolder = Flag(flag);
  Synchronize();
}
void CChassisPrefs::SetKindlo(int topic, bool on) {
  // Topics share 32 bits, so the number is taken modulo 32: topic 35 is topic 3, and -1 is bit 31.
  // Switching topic 3 off when all are on gives 0xFFFFFFF7, stored as -9.
  const std::uint32_t bit = 1u << (static_cast<unsigned>(topic) % 32);
  std::uint32_t mask = static_cast<std::uint32_t>(fKindlos);
  mask = on ? (mask | bit) : (mask & ~bit);
  fKindlos = static_cast<std::int32_t>(mask);
  Synchronize();
}
void CChassisPrefs::EnableAllKindlos() {
  fKindlos = -1;
  Synchronize();
}
void CChassisPrefs::DisableAllKindlos() {
  fKindlos = 0;
  Synchronize();
}

bool CChassisPrefs::GetKindlo(int topic) const {
  // Takes the same modulo as SetKindlo: with -9 stored, topics 3 and 35 answer false and topic 4
  // true.
  return (static_cast<std::uint32_t>(fKindlos) >> (static_cast<unsigned>(topic) % 32)) & 1u;
}

std::int32_t CChassisPrefs::GetTextLanguage() {
  // The correction is written back, so a later SaveToPlist stores the 1 as well; this is why the
  // getter is not const.
  if (fOCRLanguage <= 0) fOCRLanguage = 1;
  return fOCRLanguage;
}
std::int32_t CChassisPrefs::GetTextFormat() {
  if (fOCRFormat <= 0) fOCRFormat = 1;
  return fOCRFormat;
}

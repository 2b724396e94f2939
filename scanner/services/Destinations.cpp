/*
 * Finds which scan destinations are installed and prepares them for display. DestinationManager
 * reads the master list from a bundle's property list, keeps the entries whose application can be
 * found, and stores a display name in a copy of each. CAccessPrefs turns that result into records,
 * from which Destinations builds the menu's list with files, icons and Pascal names.
 * CAiOScandestinations is separate: it loads a plug-in bundle and forwards calls to the functions
 * it finds there by name.
 */
#include "scanner/services/Destinations.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/DeviceManager.h"
#include "scanner/services/ServicesPaths.h"
#include "scanner/services/UtilsQRN.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

using orv::cf::CFHolder;

namespace {

// Destinations::Build moves the entry with this creator to the front of the list.
constexpr OSType kScanwise = 0x6F765363;  // 'ovSc'

// Accepts a null dictionary, so GetDestinationName can pass on the null that GetDestinationInfo
// gives for a bad index. The string returned is borrowed from the dictionary.
CFStringRef StringValue(CFDictionaryRef dict, CFStringRef key) {
  CFTypeRef value = dict != nullptr ? CFDictionaryGetValue(dict, key) : nullptr;
  return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()
             ? static_cast<CFStringRef>(value)
             : nullptr;
}

// A line to the console, as CFShow writes it.
void Show(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

// Row j of `creators` and row j of `transports` form a pair. With no transports, or a 0 in that
// row, the creator is excluded whatever its transport. A row with transport 6 drops that creator's
// entry with transport 6 and keeps its entry with 7.
bool DestinationFilter::Excludes(OSType creator, std::int32_t transport) const {
  for (int j = 0; j < count; ++j) {
    if (creators == nullptr || creators[j] != creator) continue;
    if (transports == nullptr || transports[j] == 0 || transports[j] == transport) return true;
  }
  return false;
}

// The filter keeps the caller's pointers, and NumInstalledDestinations may read them again later,
// so both arrays must outlive the manager.
DestinationManager::DestinationManager(int count, const OSType* creators,
                                       const std::int32_t* transports)
    : fFilter{count, creators, transports} {
  // Read first, because GetInstalledDestList asks for the master list and then gets this one back
  // instead of reading the property list again.
  fMaster.reset(GetMasterDestList());
  fInstalled.reset(GetInstalledDestList(count, creators, transports));
}

DestinationManager::~DestinationManager() = default;

// Created on first use and kept; after a failure the next call tries again. The caller must not
// release the result.
CFBundleRef DestinationManager::GetScannerInfoBundle() {
  if (!fBundle) {
    CFHolder<CFURLRef> url(
        orv::launch::CreateURLOfPath(orv::services::ScannerInfoBundlePath(), true));
    if (url) fBundle.reset(CFBundleCreate(nullptr, url.get()));
  }
  return fBundle.get();
}

CFArrayRef DestinationManager::GetMasterDestList() {
  // The caller gets a reference of its own.
  if (fMaster) return CFHolder<CFArrayRef>::Retained(fMaster.get()).release();
  CFHolder<CFPropertyListRef> list(
      orv::services::CopyBundlePlist(GetScannerInfoBundle(), CFSTR("Destinations")));
  // The property list may have any type at its top. One that is not an array is released by the
  // holder, and the caller sees null, as when there is no list.
  if (list && CFGetTypeID(list.get()) != CFArrayGetTypeID()) return nullptr;
  return static_cast<CFArrayRef>(list.release());
}

// TransportCode is static, so this works while the CAccessPrefs singleton is still being
// constructed. That constructor runs a DestinationManager, and calling GetPrefs from here would
// enter its initialization a second time.
std::int32_t DestinationManager::GetTransportID(CFStringRef transport) {
  return CAccessPrefs::TransportCode(transport);
}

// Tries the recorded path first and then asks Launch Services by signature or bundle identifier.
// `ref` is meaningful only when the result is true.
bool DestinationManager::IsInstalled(CFDictionaryRef dict, FSRef* ref) {
  if (dict == nullptr) return false;
  if (CFStringRef path = StringValue(dict, CFSTR("targetPath"))) {
    const std::string text = orv::launch::Utf8(path);
    // Only absolute paths are tried; a relative one falls through to the lookup below.
    if (!text.empty() && text[0] == '/' &&
        FSPathMakeRef(reinterpret_cast<const UInt8*>(text.c_str()), ref, nullptr) == noErr)
      return true;
  }
  const OSType creator =
      UtilsQRN::FourCharCodeToOSType(StringValue(dict, CFSTR("targetSignature")));
  CFStringRef bundleID = StringValue(dict, CFSTR("targetBundleID"));
  // An identifier of length 0 counts as absent, so it cannot stand in for a search key in the test
  // below.
  if (bundleID != nullptr && CFStringGetLength(bundleID) == 0) bundleID = nullptr;
  // With neither a signature nor an identifier there is nothing to search for.
  if (creator == 0 && bundleID == nullptr) return false;
  return LSFindApplicationForInfo(creator, bundleID, nullptr, ref, nullptr) == noErr;
}

// The caller owns the string returned, unlike that of GetDestinationName. Null means not installed
// or without any name, and GetInstalledDestList drops the entry for either reason.
CFStringRef DestinationManager::GetDestinationNameFromDict(CFDictionaryRef dict) {
  FSRef ref;
  if (!IsInstalled(dict, &ref)) return nullptr;
  CFStringRef displayName = nullptr;
  if (LSCopyDisplayNameForRef(&ref, &displayName) != noErr) displayName = nullptr;
  CFHolder<CFStringRef> name(displayName);
  // Without a name from the system, the dictionary's own targetName is used, copied so that the
  // holder owns its string in both cases.
  if (!name) {
    CFStringRef fallback = StringValue(dict, CFSTR("targetName"));
    if (fallback != nullptr) name.reset(CFStringCreateCopy(nullptr, fallback));
  }
  if (!name) return nullptr;
  const std::int32_t transport = GetTransportID(StringValue(dict, CFSTR("transport")));
  // One application can be listed for images and for text, and the suffix tells the two apart:
  // "Mail" with transport 6 becomes "Mail (as Image)" unless the localized table words it
  // differently.
  if (transport == 6 || transport == 7) {
    CFStringRef key = transport == 6 ? CFSTR("%@ (as Image)") : CFSTR("%@ (as Text)");
    CFHolder<CFStringRef> format(
        CFBundleCopyLocalizedString(GetScannerInfoBundle(), key, key, CFSTR("Localizable")));
    // The table's text has one place for the name, and only that.
    const std::string text = orv::launch::Utf8(format.get());
    const std::size_t at = text.find("%@");
    // The translation is used only if "%@" is its first and only percent sign. "%1$@" has no "%@"
    // and "100% %@" has an earlier percent sign, so both give way to the English key, which is
    // known to fit.
    const bool usable = at != std::string::npos && text.find('%', at + 2) == std::string::npos &&
                        text.find('%') == at;
    const std::string chosen = usable ? text : orv::launch::Utf8(key);
    const std::size_t place = chosen.find("%@");
    // The name is joined in as plain text, not run through a formatter, so a percent sign in an
    // application's name stays as it is.
    name.reset(orv::launch::CreateString(chosen.substr(0, place) + orv::launch::Utf8(name.get()) +
                                         chosen.substr(place + 2)));
  }
  return name.release();
}

// The caller owns the array. It is empty, not null, when there is no master list.
CFArrayRef DestinationManager::GetInstalledDestList(int count, const OSType* creators,
                                                    const std::int32_t* transports) {
  const DestinationFilter filter{count, creators, transports};
  CFHolder<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFHolder<CFArrayRef> master(GetMasterDestList());
  if (!master) return list.release();
  for (CFIndex i = 0; i < CFArrayGetCount(master.get()); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(master.get(), i);
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
    auto dict = static_cast<CFDictionaryRef>(item);
    const OSType creator =
        UtilsQRN::FourCharCodeToOSType(StringValue(dict, CFSTR("targetSignature")));
    // Filtered before the name is looked up, which spares excluded entries the search for their
    // application.
    if (filter.Excludes(creator, GetTransportID(StringValue(dict, CFSTR("transport"))))) continue;
    CFHolder<CFStringRef> name(GetDestinationNameFromDict(dict));
    if (!name) continue;
    // The display name goes into a copy, so the master list's dictionaries stay as they were read.
    CFHolder<CFMutableDictionaryRef> entry(CFDictionaryCreateMutableCopy(nullptr, 0, dict));
    CFDictionarySetValue(entry.get(), CFSTR("targetDisplayName"), name.get());
    CFArrayAppendValue(list.get(), entry.get());
  }
  // By display name, case ignored (a stable sort keeps equal names' order).
  std::vector<CFTypeRef> items(std::size_t(CFArrayGetCount(list.get())));
  if (!items.empty())
    CFArrayGetValues(list.get(), CFRangeMake(0, CFIndex(items.size())), items.data());
  // Each entry was given a targetDisplayName above, so both strings exist here. Only "less than"
  // returns true, as a strict ordering requires.
  std::stable_sort(items.begin(), items.end(), [](CFTypeRef a, CFTypeRef b) {
    return CFStringCompare(StringValue(static_cast<CFDictionaryRef>(a), CFSTR("targetDisplayName")),
                           StringValue(static_cast<CFDictionaryRef>(b), CFSTR("targetDisplayName")),
                           kCFCompareCaseInsensitive) == kCFCompareLessThan;
  });
  // `items` holds bare pointers that `list` keeps alive. The new array retains them with its
  // callbacks before `list` is released on return.
  CFArrayRef sorted =
      CFArrayCreate(nullptr, items.data(), CFIndex(items.size()), &kCFTypeArrayCallBacks);
  return sorted;
}

CFIndex DestinationManager::NumMasterDestinations() {
  if (!fMaster) fMaster.reset(GetMasterDestList());
  return fMaster ? CFArrayGetCount(fMaster.get()) : 0;
}

// Rebuilds the list with the constructor's filter if there is none yet.
CFIndex DestinationManager::NumInstalledDestinations() {
  if (!fInstalled)
    fInstalled.reset(GetInstalledDestList(fFilter.count, fFilter.creators, fFilter.transports));
  return fInstalled ? CFArrayGetCount(fInstalled.get()) : 0;
}

CFDictionaryRef DestinationManager::GetDestinationInfo(CFIndex index) {
  // The bounds check also makes sure that fInstalled exists before it is indexed. The dictionary
  // returned belongs to the manager's list and must not be released by the caller.
  if (index < 0 || index >= NumInstalledDestinations()) return nullptr;
  return static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(fInstalled.get(), index));
}

CFStringRef DestinationManager::GetDestinationName(CFIndex index) {
  return StringValue(GetDestinationInfo(index), CFSTR("targetDisplayName"));
}

OSType DestinationManager::GetDestinationSignature(CFIndex index) {
  return UtilsQRN::FourCharCodeToOSType(
      StringValue(GetDestinationInfo(index), CFSTR("targetSignature")));
}

// The filter given to the constructor applies here too: a creator excluded by it counts as
// unsupported even when its application is installed.
bool DestinationManager::IsSupported(OSType creator) {
  // The installed destinations are searched, to their end and no further.
  for (CFIndex i = 0; i < NumInstalledDestinations(); ++i)
    if (GetDestinationSignature(i) == creator) return true;
  return false;
}

// The destination menu's list.

Destinations::Destinations(int count, const OSType* creators, const std::int32_t* transports)
    : Destinations(count, creators, transports, CAccessPrefs::GetPrefs()) {}

// The filter is used only while building, so the arrays may go away once the constructor returns.
Destinations::Destinations(int count, const OSType* creators, const std::int32_t* transports,
                           const CAccessPrefs& prefs) {
  Build(DestinationFilter{count, creators, transports}, prefs);
}

// The records own their icon references, so an icon handed out by FindAppFSSpecAndIcon is valid
// only while this object lives, unless the caller retains it.
Destinations::~Destinations() {
  for (DestinationAppRec& record : fRecords) {
    if (record.icon != nullptr) ReleaseIconRef(record.icon);
  }
}

// Filters, resolves, sorts and moves one entry to the front, and only then collects the names. The
// order matters because callers use one index for both fRecords and fNames.
void Destinations::Build(const DestinationFilter& filter, const CAccessPrefs& prefs) {
  for (int i = 0; i < prefs.GetDestinationCount(); ++i) {
    destinationPrefs pref{};
    prefs.GetDestinationByIndex(i, &pref);
    if (filter.Excludes(pref.creator, pref.transport)) continue;
    FSSpec application;
    // A destination whose application cannot be located now is left out, so indexes here need not
    // match those of CAccessPrefs.
    if (!prefs.GetFSSpecFromCreator(pref.creator, &application, false)) continue;
    DestinationAppRec record{};
    record.creator = pref.creator;
    record.acceptedTypes = pref.acceptedTypes;
    record.transport = pref.transport;
    record.outputFormat = pref.outputFormat;
    record.outputType = pref.outputType;
    record.acceptsMultiPage = pref.acceptsMultiPage;
    record.outputResolution = pref.outputResolution;
    record.outputColorLevel = pref.outputColorLevel;
    GetIconRefFromFile(&application, &record.icon, nullptr);
    record.application = application;
    // From the record's UTF-8 name, which is already cut to its field, whereas displayNameCF below
    // copies the full name.
    orv::launch::SetPascal(record.displayName, pref.name, 255);
    if (pref.nameString != nullptr)
      record.displayNameCF.reset(CFStringCreateCopy(nullptr, pref.nameString));
    fRecords.push_back(record);
  }
  if (!fRecords.empty()) SortList();
  // Starts at 1 because an entry at 0 is already in front. The whole list is rotated i times: A B
  // S D with S at 2 becomes S D A B, so the entries that came before S follow at the end in their
  // old order.
  for (std::size_t i = 1; i < fRecords.size(); ++i) {
    if (fRecords[i].creator != kScanwise) continue;
    for (std::size_t shift = 0; shift < i; ++shift) ShiftDown();
    break;
  }
  // Each string keeps the Pascal length byte in front, hence the + 1: "Mail" is stored as 5 bytes,
  // the first being 4. GetAppDisplayName hands out that data as a Pascal string.
  for (const DestinationAppRec& record : fRecords)
    fNames.emplace_back(reinterpret_cast<const char*>(record.displayName),
                        record.displayName[0] + 1);
}

// Bytes are compared, so case matters, unlike in GetInstalledDestList: "Zip" comes before "apple"
// because 0x5A is less than 0x61.
void Destinations::SortList() {
  // Bubble sort by the Pascal names' bytes; equal names keep their order.
  auto name = [](const DestinationAppRec& r) {
    return std::string(reinterpret_cast<const char*>(r.displayName + 1), r.displayName[0]);
  };
  // Written as pass + 1 < size because size - 1 would wrap for an empty list. After each pass the
  // largest remaining name is in its place, so the inner loop gets one step shorter.
  for (std::size_t pass = 0; pass + 1 < fRecords.size(); ++pass) {
    for (std::size_t i = 0; i + 1 < fRecords.size() - pass; ++i) {
      if (std::strcmp(name(fRecords[i]).c_str(), name(fRecords[i + 1]).c_str()) > 0)
        std::swap(fRecords[i], fRecords[i + 1]);
    }
  }
}

// Moves the first record to the end and the others up by one.
void Destinations::ShiftDown() {
  if (fRecords.empty()) return;
  std::rotate(fRecords.begin(), fRecords.begin() + 1, fRecords.end());
}

// The string stays owned by the record; null for an index outside the list.
CFStringRef Destinations::GetAppDisplayNameCF(int index) const {
  const DestinationAppRec* record = GetDestinationAppRec(index);
  return record != nullptr ? record->displayNameCF.get() : nullptr;
}

// Points into fRecords, so it is valid only while this object lives.
const DestinationAppRec* Destinations::GetDestinationAppRec(int index) const {
  if (index < 0 || index >= int(fRecords.size())) return nullptr;
  return &fRecords[std::size_t(index)];
}

const unsigned char* Destinations::GetAppDisplayName(int index) const {
  if (index < 0 || index >= int(fNames.size())) return nullptr;
  return reinterpret_cast<const unsigned char*>(fNames[std::size_t(index)].data());
}

// A transport of 0 matches any. On failure the index is set to 0, which is also a valid position,
// so callers must go by the result and not by the index.
bool Destinations::GetIndexFromCreatorAndTarget(OSType creator, std::int32_t transport,
                                                int* index) const {
  for (std::size_t i = 0; i < fRecords.size(); ++i) {
    if (fRecords[i].creator == creator && (transport == 0 || fRecords[i].transport == transport)) {
      if (index != nullptr) *index = int(i);
      return true;
    }
  }
  if (index != nullptr) *index = 0;
  return false;
}

// The first record with the creator answers, whatever its transport. The outputs are left
// untouched when there is none.
bool Destinations::FindAppFSSpecAndIcon(OSType creator, FSSpec* spec, IconRef* icon) const {
  for (const DestinationAppRec& record : fRecords) {
    if (record.creator != creator) continue;
    if (spec != nullptr) *spec = record.application;
    if (icon != nullptr) *icon = record.icon;
    return true;
  }
  return false;
}

// The all-in-one destinations plug-in.

CAiOScandestinations::CAiOScandestinations() {
  CFHolder<CFURLRef> url(orv::launch::CreateURLOfPath(
      orv::services::PlugInsFolderPath() + "/" + kOrvAiODestinationsBundleName, true));
  if (url) fBundle.reset(CFBundleCreate(nullptr, url.get()));
  // On failure the bundle is dropped, so the destructor has nothing to unload and
  // UsesNewDestinationInfoStructure answers false.
  if (!fBundle || !CFBundleLoadExecutable(fBundle.get())) {
    Show("........ failed to load the AiO Destination bundle");
    fBundle.reset();
    return;
  }
  Show("........ AiO Destination bundle loaded successfully");
  // A name the plug-in does not export gives a null pointer. Each forwarding method tests its own,
  // so one missing function leaves the others usable.
  fCount = reinterpret_cast<GetDestinationCountProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("GetDestinationCount")));
  fDisplayName = reinterpret_cast<GetDestinationDisplayNameProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("GetDestinationDisplayName")));
  fInfo = reinterpret_cast<GetDestinationInfoProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("GetDestinationInfo")));
  fRec = reinterpret_cast<GetDestinationRecProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("GetDestinationRec")));
}

// Runs before the holder releases the bundle. The function pointers lead into the unloaded code
// and must not be used after this.
CAiOScandestinations::~CAiOScandestinations() {
  if (fBundle) CFBundleUnloadExecutable(fBundle.get());
}

// Without the function `count` is not written, so a caller should set it beforehand.
void CAiOScandestinations::GetDestinationCount(std::int32_t* count) {
  if (fCount == nullptr) return Show("........ Unable to get GetDestinationCount");
  Show("........ GetDestinationCount");
  fCount(count);
}

void CAiOScandestinations::GetDestinationDisplayName(std::int32_t index, unsigned char* name) {
  if (fDisplayName == nullptr) return Show("........ Unable to get GetDestinationDisplayNameFP");
  Show("........ Getting Display name using GetDestinationDisplayNameFP");
  fDisplayName(index, name);
}

void CAiOScandestinations::GetDestinationInfo(std::int16_t index, DestinationInfo* info) {
  if (fInfo == nullptr) return Show("........ Unable to get GetDestinationInfo");
  Show("........ Getting Display name using GetDestinationInfo");
  // Filled in before the call, so that whatever the plug-in writes itself replaces the defaults.
  FillDefaults(info);
  fInfo(index, info);
}

void CAiOScandestinations::GetDestinationRec(std::int32_t index, DestinationInfo* info) {
  if (fRec == nullptr) return Show("........ Unable to get GetDestinationRec");
  Show("........ Getting Display name using GetDestinationRec");
  FillDefaults(info);
  fRec(index, info);
}

// Does nothing for plug-ins of version 2.0.0 or later, and nothing for a null `info`. For the rest
// it sets the fields below to fixed values.
void CAiOScandestinations::FillDefaults(DestinationInfo* info) const {
  if (info == nullptr || UsesNewDestinationInfoStructure()) return;
  info->transport = 3;
  info->scale = 100;
  info->copies = 0;
  info->cropSelection = 3;
  info->suppressAdvice = 0;
  info->pdfFileFormat = -1;
  info->pdfCreateBookmarks = 0;
  info->pdfRetainColors = 0;
  info->pdfEmbedFonts = 0;
  info->pdfIncludeGraphics = 0;
  info->fileNameReference = 0;
}

// Compares part by part as numbers, not as text: "1.10" is at least "1.9" because 10 is greater
// than 9. A part that does not start with a number counts as 0.
bool CAiOScandestinations::VersionAtLeast(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& text) {
    std::vector<long> numbers;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, '.')) numbers.push_back(std::strtol(piece.c_str(), nullptr, 10));
    return numbers;
  };
  std::vector<long> x = parts(a);
  std::vector<long> y = parts(b);
  // The shorter version is padded with zeros, since a vector that is a prefix of another compares
  // as less. "2.0" becomes 2, 0, 0 and so satisfies "2.0.0".
  const std::size_t n = std::max(x.size(), y.size());
  x.resize(n, 0);
  y.resize(n, 0);
  return x >= y;
}

// No bundle, no version or one that is not a string counts as the older structure, for which
// FillDefaults writes its values.
bool CAiOScandestinations::UsesNewDestinationInfoStructure() const {
  if (!fBundle) return false;
  CFTypeRef version = CFBundleGetValueForInfoDictionaryKey(fBundle.get(), CFSTR("CFBundleVersion"));
  if (version == nullptr || CFGetTypeID(version) != CFStringGetTypeID()) return false;
  return VersionAtLeast(orv::launch::Utf8(static_cast<CFStringRef>(version)), "2.0.0");
}

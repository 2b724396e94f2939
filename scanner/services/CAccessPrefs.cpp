/*
 * Turns the installed destinations' dictionaries into fixed-size records and answers searches by
 * creator code from them. The constructor reads the list once through a DestinationManager, and
 * RecordForDictionary maps each dictionary's strings to integer codes through small lookup tables.
 * A search tries those records first and BuiltInRecords second. GetFSSpecFromCreator turns the
 * record found into a file, with a system lookup as the last resort, and the launching methods
 * pass such a file on to UtilsQRN.
 */
#include "scanner/services/CAccessPrefs.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/OrvRoot.h"
#include "platform/launch/LaunchInternal.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/UtilsQRN.h"

#include <cstring>
#include <utility>

using orv::cf::CFHolder;

namespace {

// One row of a code table: the dictionary's string and the number it stands for.
struct Named {
  const char* text;
  std::int32_t code;
};

// Compares whole strings, case included, from the top of the table down: "Text" in kTypes gives 2,
// while "text" gives the fallback.
std::int32_t Lookup(CFStringRef text, std::initializer_list<Named> table, std::int32_t fallback) {
  // Values come from property lists, so a null or a value of another CF type takes the fallback
  // instead of being read as a string.
  if (text == nullptr || CFGetTypeID(text) != CFStringGetTypeID()) return fallback;
  const std::string value = orv::launch::Utf8(text);
  for (const Named& row : table)
    if (value == row.text) return row.code;
  return fallback;
}

// Shared by the accepted types and the output type, which differ only in their fallback. Both
// types together is 4, not the sum of 1 and 2.
const Named kTypes[] = {{"Image", 1}, {"Text", 2}, {"TextAndImage", 4}};

// `text` into `field` of `size` bytes, NUL-terminated, cut before a UTF-8
// character that would not fit whole.
void CopyUtf8(char* field, std::size_t size, const std::string& text) {
  // `size` must be at least 1, or the subtraction wraps. The loop below looks at the first byte
  // left out: with size 4 and the bytes 61 62 C3 A9, length starts at 3, A9 is a continuation
  // byte, so length drops to 2 and the field holds "ab".
  std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  while (length > 0 && length < text.size() && (text[length] & 0xC0) == 0x80) --length;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// The result is borrowed from the dictionary, and `dict` must not be null. A missing key and a
// value of another type both give null.
CFStringRef StringValue(CFDictionaryRef dict, CFStringRef key) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()
             ? static_cast<CFStringRef>(value)
             : nullptr;
}

// Takes a CF number or a CF boolean, since a property list may hold either for a flag. Anything
// else, a string "1" included, gives 0.
std::int32_t NumberValue(CFDictionaryRef dict, CFStringRef key) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  std::int32_t number = 0;
  if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
  else if (value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID())
    number = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
  return number;
}

constexpr OSType kPhotoLibrary = 0x6950686F;   // 'iPho'
constexpr OSType kSupportFolder = 0x73757070;  // 'supp'

}  // namespace

std::int32_t CAccessPrefs::AcceptedTypesCode(CFStringRef text) {
  return Lookup(text, {kTypes[0], kTypes[1], kTypes[2]}, 0);
}

// Unknown text counts as "Image" here, where AcceptedTypesCode gives 0.
std::int32_t CAccessPrefs::OutputTypeCode(CFStringRef text) {
  return Lookup(text, {kTypes[0], kTypes[1], kTypes[2]}, 1);
}

// Unknown text gives 0, the same as "NoDest". Codes 6 and 7 also make DestinationManager add a
// suffix to the display name, so changing them here changes that too.
std::int32_t CAccessPrefs::TransportCode(CFStringRef text) {
  return Lookup(text,
                {{"NoDest", 0},
                 {"LWFDest", 1},
                 {"PaperPortDest", 2},
                 {"ImageDest", 3},
                 {"TextDest", 4},
                 {"PrinterDest", 5},
                 {"EmailDestWithImage", 6},
                 {"EmailDestWithText", 7},
                 {"PDFDest", 8}},
                0);
}

std::int32_t CAccessPrefs::OutputFormatCode(CFStringRef text) {
  return Lookup(
      text, {{"TIFF", 0},       {"TIFFLZW", 1}, {"PICT", 2},      {"BMP", 3},  {"JPEG", 4},
             {"PCX", 5},        {"GIF", 6},     {"FPX", 7},       {"PNG", 8},  {"PDF", 9},
             {"QuickTime", 10}, {"SGI", 11},    {"MacPaint", 12}, {"TGA", 13}, {"Photoshop", 14},
             {"JPEG2000", 15},  {"HTML", 16},   {"TXT", 17},      {"RTF", 18}, {"PDF_TEXT", 19},
             {"RAW", 20}},
      0);
}

std::int32_t CAccessPrefs::ColorLevelCode(CFStringRef text) {
  return Lookup(text, {{"TrueColor", 2000}, {"Grayscale", 2001}, {"BlackAndWhite", 2002}}, 2000);
}

// A missing key leaves its field at 0, which can differ from the fallback for unknown text: no
// outputColorLevel gives 0, an unrecognised one gives 2000. A null dictionary still yields a
// record with the name filled in.
destinationPrefs CAccessPrefs::RecordForDictionary(CFDictionaryRef dict, CFStringRef displayName) {
  destinationPrefs record{};
  if (dict != nullptr) {
    if (CFStringRef code = StringValue(dict, CFSTR("targetSignature")))
      record.creator = UtilsQRN::FourCharCodeToOSType(code);
    if (CFStringRef text = StringValue(dict, CFSTR("acceptedTypes")))
      record.acceptedTypes = AcceptedTypesCode(text);
    if (CFStringRef text = StringValue(dict, CFSTR("transport")))
      record.transport = TransportCode(text);
    if (CFStringRef text = StringValue(dict, CFSTR("outputFormat")))
      record.outputFormat = OutputFormatCode(text);
    if (CFStringRef text = StringValue(dict, CFSTR("outputType")))
      record.outputType = OutputTypeCode(text);
    record.acceptsMultiPage = std::uint8_t(NumberValue(dict, CFSTR("acceptsMultiPage")) != 0);
    record.outputResolution = NumberValue(dict, CFSTR("outputResolution"));
    if (CFStringRef text = StringValue(dict, CFSTR("outputColorLevel")))
      record.outputColorLevel = ColorLevelCode(text);
    if (CFStringRef path = StringValue(dict, CFSTR("targetPath")))
      CopyUtf8(record.targetPath, sizeof record.targetPath, orv::launch::Utf8(path));
  }
  if (displayName != nullptr) {
    CopyUtf8(record.name, sizeof record.name, orv::launch::Utf8(displayName));
    // Borrowed, without a retain: the caller must keep the string alive as long as the record is
    // used. It holds the full name, while `name` is cut to 127 bytes.
    record.nameString = displayName;
  }
  return record;
}

// Builds the rows anew on each call, with no display name. Only application rows get an output
// format (1, TIFFLZW) and a color level (2000, TrueColor); the support folder keeps zeros there.
std::vector<destinationPrefs> CAccessPrefs::BuiltInRecords() {
  struct Row {
    OSType creator;
    const char* path;
    bool application;
  };
  static const Row kRows[] = {
      {0x4F564743, "/Library/PreferencePanes/Orv Scanners.prefPane", true},  // 'OVGC'
      {0x4A444C44, "/Library/Application Support/Orvane/Scanwise/DPE/DPE 11.6.app",
       true},  // 'JDLD'
      {kSupportFolder, "/Library/Application Support/Orvane/Scanwise", false},
      {0x4F564346,
       "/Applications/Orvane/Orv Pellora/Orv Tavune/Orv Tavune Private Content/ShareMenu Config",
       true},  // 'OVCF'
      {0x4F564945,
       "/Applications/Orvane/Orv Pellora/Orv Tavune/Orv Tavune Private Content/Intent Action",
       true},                                                              // 'OVIE'
      {0x68627772, "/System/Library/CoreServices/Help Viewer.app", true},  // 'hbwr'
  };
  const std::string root = orv::GetOrvRoot();
  std::vector<destinationPrefs> records;
  for (const Row& row : kRows) {
    destinationPrefs record{};
    record.creator = row.creator;
    if (row.application) {
      record.outputFormat = 1;
      record.outputColorLevel = 2000;
    }
    CopyUtf8(record.targetPath, sizeof record.targetPath, root + row.path);
    records.push_back(record);
  }
  return records;
}

// The instance is made on the first call, which therefore also does the reading of the
// destinations.
CAccessPrefs& CAccessPrefs::GetPrefs() {
  static CAccessPrefs prefs;
  return prefs;
}

CAccessPrefs::CAccessPrefs() { LoadDestinationPrefs(); }

CAccessPrefs::~CAccessPrefs() = default;

void CAccessPrefs::LoadDestinationPrefs() {
  // A count of 0 filters nothing out, so the records cover every installed destination.
  DestinationManager manager(0, nullptr, nullptr);
  const CFIndex count = manager.NumInstalledDestinations();
  for (CFIndex i = 0; i < count; ++i) {
    // The name belongs to the manager's list, which goes away with the manager at the end of this
    // method. Without the reference kept in fNames, nameString would dangle.
    CFStringRef name = manager.GetDestinationName(i);
    destinationPrefs record = RecordForDictionary(manager.GetDestinationInfo(i), name);
    // The records keep a reference of their own to the name.
    fNames.push_back(CFHolder<CFStringRef>::Retained(record.nameString));
    fRecords.push_back(record);
  }
}

// `record` may be null when only the index is to be checked.
int CAccessPrefs::GetDestinationByIndex(int index, destinationPrefs* record) const {
  if (index < 0 || index >= GetDestinationCount()) return 1;
  if (record != nullptr) *record = fRecords[std::size_t(index)];
  return 0;
}

// The first match wins. Where one creator has several destinations, such as one per transport, the
// record is the one that sorts first by display name. On failure `record` is left as it was.
bool CAccessPrefs::FindDefaultsByCreator(OSType creator, destinationPrefs* record) const {
  for (const destinationPrefs& row : fRecords) {
    if (row.creator == creator) {
      if (record != nullptr) *record = row;
      return true;
    }
  }
  for (const destinationPrefs& row : BuiltInRecords()) {
    if (row.creator == creator) {
      if (record != nullptr) *record = row;
      return true;
    }
  }
  return false;
}

bool CAccessPrefs::GetScannerSupportFolderPath(char* buffer, std::size_t size) const {
  destinationPrefs record{};
  const bool found = FindDefaultsByCreator(kSupportFolder, &record) && record.targetPath[0] != 0;
  // The buffer is written even when nothing was found, so it ends up terminated either way. Size 0
  // is kept out because CopyUtf8 subtracts one from it.
  if (buffer != nullptr && size > 0) CopyUtf8(buffer, size, found ? record.targetPath : "");
  return found;
}

// A recorded path counts only if ValidFile accepts it; otherwise the search goes on by creator,
// unless noLaunchServices forbids it.
bool CAccessPrefs::GetFSSpecFromCreator(OSType creator, FSSpec* spec, bool noLaunchServices) const {
  destinationPrefs record{};
  if (FindDefaultsByCreator(creator, &record) && record.targetPath[0] != 0) {
    FSSpec file{record.targetPath};
    if (UtilsQRN::ValidFile(file)) {
      if (spec != nullptr) *spec = file;
      return true;
    }
  }
  return !noLaunchServices && UtilsQRN::FindOSXFSSpec(creator, spec);
}

// Passing false allows the lookup by creator, so an application moved from its recorded path can
// still be found.
OSErr CAccessPrefs::LaunchTheApp(OSType creator, const AppParameters* parameters) const {
  FSSpec application;
  if (!GetFSSpecFromCreator(creator, &application, false)) return fnfErr;
  return UtilsQRN::LaunchWithFSSpec(creator, application, parameters);
}

OSErr CAccessPrefs::LaunchWithOpenDoc(const FSSpec& application, const FSSpec* documents,
                                      long count) const {
  constexpr OSType kCoreEventClass = 0x61657674;      // 'aevt'
  constexpr OSType kOpenDocumentsEvent = 0x6F646F63;  // 'odoc'
  const OSType creator = UtilsQRN::GetSignature(application);
  // This one application gets its documents through a call of its own, not through the
  // open-documents event used for the others.
  if (creator == kPhotoLibrary) return UtilsQRN::SendToIPhoto(documents, count);
  return UtilsQRN::LaunchWithDocument(application, kCoreEventClass, kOpenDocumentsEvent, documents,
                                      count, creator);
}

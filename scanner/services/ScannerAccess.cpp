/*
 * Finds a connected scanner and keeps the device session open for the objects that share it.
 * Installed definitions become PrefRec records, and the product id of a USB record is put to the
 * scanner-access bundle. Opening goes the other way: Initialize takes a product id, finds the
 * driver bundle's name, has TScanMacZorla load it, and calls the device through the table the
 * bundle filled. Table, session id and device record are static, while each ScannerAccess object
 * keeps flags for what it holds, opened and locked. Those flags decide what Close has to undo.
 */
#include "scanner/services/ScannerAccess.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "scanner/abi/ScannerProductIds.h"
#include "scanner/services/ServicesPaths.h"
#include "scanner/services/StateValues.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using orv::cf::CFHolder;

namespace {

constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

std::string LibFolder() { return orv::services::OrvaneSupportPath() + "/Scanwise/LIB"; }

// Flushed line by line, so a message is out even when stdout is a buffered pipe or file and the
// program ends early.
void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Follows links, so a link to nothing counts as missing; a folder, as a bundle is one, counts as
// present.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Makes the bundle object without loading its code. The holder owns the reference and is empty
// when the URL or the bundle cannot be made.
CFHolder<CFBundleRef> BundleAt(const std::string& path) {
  CFHolder<CFURLRef> url(orv::launch::CreateURLOfPath(path, true));
  return CFHolder<CFBundleRef>(url ? CFBundleCreate(nullptr, url.get()) : nullptr);
}

// The fallback answers for a missing key, a value of another type and a number that cannot be
// converted to 32 bits. Callers pass the field's present value as fallback, so such a field stays
// as it was.
std::uint16_t NumberField(CFDictionaryRef dict, CFStringRef key, std::uint16_t fallback) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  std::int32_t number = 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number))
    return fallback;
  return std::uint16_t(number);
}

// A missing key or a value that is no string leaves the field alone. Otherwise all 32 bytes are
// replaced, so nothing of a longer earlier text remains. At most 31 characters are taken, which
// keeps the last byte zero: "Modèle" gives "Mod", and a text of 40 ASCII characters gives its
// first 31.
void TextField(CFDictionaryRef dict, CFStringRef key, char (&field)[32]) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return;
  char text[32] = {};
  // ASCII only: a text that is not is cut where it stops being ASCII.
  const std::string utf8 = orv::launch::Utf8(static_cast<CFStringRef>(value));
  std::size_t n = 0;
  while (n < utf8.size() && n < sizeof text - 1 && std::uint8_t(utf8[n]) < 0x80) {
    text[n] = utf8[n];
    ++n;
  }
  std::memcpy(field, text, sizeof field);
}

// Lowest byte first whatever the machine's byte order: the bytes 34 12 00 00 (hex) give 0x1234.
// Initialize takes the low 16 bits of this word as the product id.
std::uint32_t FirstWord(const std::uint8_t bytes[16]) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

}  // namespace

// Scanner definitions.

ScannerDef& ScannerDef::Instance() {
  static ScannerDef definitions;
  return definitions;
}

int ScannerDef::GetScannerDefNum() const { return int(fDevices.NumInstalledDevices()); }

bool ScannerDef::GetScannerDef(int index, PrefRec* rec) const {
  if (index < 0 || index >= GetScannerDefNum()) return false;
  // This dictionary stays the device manager's and is not released here, unlike the one
  // GetScannerDefFromPID has made for it.
  CFDictionaryRef dict = fDevices.GetDeviceInfo(index);
  return dict != nullptr && PrefRecForDict(dict, rec);
}

bool ScannerDef::GetScannerDefFromPID(std::uint16_t productID, PrefRec* rec) const {
  // CFNumberCreate reads a whole int through the pointer, so the 16-bit id is widened first; its
  // own address would have too few bytes behind it.
  const int id = productID;
  CFHolder<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &id));
  // The definition counts the tasks and takes nothing of them: the user's
  // mail program is not asked for (a program the desktop starts, at every
  // scan).
  CFHolder<CFMutableDictionaryRef> dict(fDevices.CreateDeviceInfoExtended(number.get(), false));
  return dict && PrefRecForDict(dict.get(), rec);
}

// Fields without a usable value keep what the record held, so a caller that wants one definition
// alone passes a zeroed record. A null dictionary or record is accepted and fills nothing.
bool ScannerDef::PrefRecForDict(CFDictionaryRef dict, PrefRec* rec) {
  if (dict == nullptr || rec == nullptr) return true;
  rec->vendorID = NumberField(dict, CFSTR("vendorID"), rec->vendorID);
  rec->productID = NumberField(dict, CFSTR("productID"), rec->productID);
  CFTypeRef connection = CFDictionaryGetValue(dict, CFSTR("connectionType"));
  if (connection != nullptr && CFGetTypeID(connection) == CFStringGetTypeID()) {
    const std::string text = orv::launch::Utf8(static_cast<CFStringRef>(connection));
    // The comparison is exact, case included. Any other text gives 0, which equals none of the
    // connection constants, so Search passes over such a definition.
    rec->connectionType = text == "USB"        ? kConnectionUSB
                          : text == "Scsi"     ? kConnectionSCSI
                          : text == "Firewire" ? kConnectionFireWire
                                               : 0;
  }
  // Only the lengths of the two lists are recorded: a list of three buttons stores 3.
  for (auto [key, field] : {std::pair{CFSTR("frontPanelButtons"), &rec->frontPanelButtons},
                            std::pair{CFSTR("deviceManagerTasks"), &rec->deviceTasks}}) {
    CFTypeRef list = CFDictionaryGetValue(dict, key);
    if (list != nullptr && CFGetTypeID(list) == CFArrayGetTypeID())
      *field = std::uint16_t(CFArrayGetCount(static_cast<CFArrayRef>(list)));
  }
  TextField(dict, CFSTR("modelNumber"), rec->modelNumber);
  TextField(dict, CFSTR("modelName"), rec->modelName);
  TextField(dict, CFSTR("zorlaDriver"), rec->zorlaDriver);
  return true;
}

// The bus.

namespace {

// The scanner-access bundle and its search function, while the object
// lives.
class AccessBundle {
 public:
  // The second place is tried only when nothing exists at the first, not when a bundle there fails
  // to load. Looking up the function also loads the bundle's code, so no separate load call is
  // needed.
  AccessBundle() {
    std::string path = LibFolder() + "/orvAccess.bundle";
    if (!::Exists(path))
      path = orv::services::RootPath("/Library/Application Support/Orv/orvAccess.bundle");
    if (!::Exists(path)) return;
    fBundle = BundleAt(path);
    if (fBundle)
      fPresent = reinterpret_cast<orvUSBFindScannerProc>(
          CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("orvUSBFindScanner")));
  }
  // Runs before the holder lets its reference go, so the bundle is still valid when its code is
  // unloaded. The function pointer is dead from here on.
  ~AccessBundle() {
    if (fBundle) CFBundleUnloadExecutable(fBundle.get());
  }
  // A copy would unload the same code a second time and leave the other object with a dead
  // function pointer.
  AccessBundle(const AccessBundle&) = delete;
  AccessBundle& operator=(const AccessBundle&) = delete;
  bool Present(std::uint16_t id) const { return fPresent != nullptr && fPresent(id) != 0; }
  bool CanSearch() const { return fPresent != nullptr; }

 private:
  CFHolder<CFBundleRef> fBundle;
  orvUSBFindScannerProc fPresent = nullptr;
};

// Reads the record without changing it. A record with a product id is checked for that id alone;
// with id 0, the first connected USB definition answers. *found is only ever set to true, so the
// caller must clear it beforehand.
std::uint16_t Search(const AccessBundle& access, PrefRec* rec, bool* found,
                     const ScannerDef& definitions) {
  if (rec == nullptr || !access.CanSearch() || rec->connectionType != kConnectionUSB) return 0;
  std::uint16_t answer = 0;
  if (rec->productID != 0) {
    if (access.Present(rec->productID)) answer = rec->productID;
  } else {
    // The record is made afresh for each definition, so a key missing in one does not inherit the
    // value of the one before. The loop ends at the first id that answers.
    for (int i = 0; i < definitions.GetScannerDefNum() && answer == 0; ++i) {
      PrefRec each{};
      if (definitions.GetScannerDef(i, &each) && each.connectionType == kConnectionUSB &&
          each.productID != 0 && access.Present(each.productID))
        answer = each.productID;
    }
  }
  if (answer != 0 && found != nullptr) *found = true;
  return answer;
}

}  // namespace

// The access bundle is loaded for this one search and unloaded on return.
std::uint16_t ScannerUtils::FindScannerOnBus(PrefRec* rec, bool* found) {
  AccessBundle access;
  return Search(access, rec, found, ScannerDef::Instance());
}

std::uint16_t ScannerUtils::FindFirstScannerOnBus(PrefRec* rec, bool* found,
                                                  const ScannerDef& definitions) {
  if (rec == nullptr) return 0;
  AccessBundle access;
  if (!access.CanSearch()) return 0;
  std::uint16_t active = 0;
  PreferenceFile().GetProductID(&active);
  // The active scanner goes first, so it wins over other connected scanners that come earlier in
  // the definitions.
  if (active != 0 && definitions.GetScannerDefFromPID(active, rec)) {
    if (std::uint16_t id = Search(access, rec, found, definitions)) return id;
  }
  // The record is cleared on each pass, since filling it leaves fields without a key untouched.
  for (int i = 0; i < definitions.GetScannerDefNum(); ++i) {
    *rec = PrefRec{};
    // An id of 0 must not reach Search, which would take it as "any USB definition" and could
    // return an id that does not belong to *rec.
    if (!definitions.GetScannerDef(i, rec) || rec->productID == 0) continue;
    if (std::uint16_t id = Search(access, rec, found, definitions)) return id;
  }
  // *rec may still hold the last definition tried, so callers must go by the returned 0.
  return 0;
}

// A driver bundle.

TScanMacZorla::TScanMacZorla() { std::memset(&fTable, 0, sizeof fTable); }

TScanMacZorla::~TScanMacZorla() { CloseZorlaConnection(); }

// The name becomes one component of a path, which is why '/' is refused along with the two dot
// names. The limit of 31 matches the text that fits PrefRec::zorlaDriver with its terminator.
bool TScanMacZorla::IsValidDriverName(const char* name) {
  if (name == nullptr) return false;
  const std::size_t length = std::strlen(name);
  if (length < 1 || length > 31) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// On failure no bundle is left held, and the one loaded before is gone as well, because closing it
// comes first.
bool TScanMacZorla::InitZorla(std::uint16_t productID, const char* name) {
  CloseZorlaConnection();
  if (!IsValidDriverName(name)) {
    std::string shown;
    for (const char* p = name != nullptr ? name : ""; *p != '\0' && shown.size() < 64; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      char escaped[8];
      // Control and non-ASCII bytes are shown in hex, a newline as \x0a, so the message stays on
      // one line. The limit of 64 is tested before each addition, so a last escape can bring the
      // text to 67 characters.
      std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7F ? "\\x%02x" : "%c", c);
      shown += escaped;
    }
    Say("driver bundle name \"" + shown + "\" NOT valid");
    return false;
  }
  const std::string path = LibFolder() + "/" + name + ".bundle";
  if (!Exists(path)) {
    Say("url NOT valid");
    return false;
  }
  CFHolder<CFBundleRef> bundle = BundleAt(path);
  if (!bundle || !CFBundleLoadExecutable(bundle.get())) {
    Say("url NOT valid");
    return false;
  }
  fOpen = reinterpret_cast<OpenMacZorlaProc>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("OpenMacZorla")));
  fClose = reinterpret_cast<CloseMacZorlaProc>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("CloseMacZorla")));
  // This function is optional: a bundle without it is still opened.
  auto setProductID = reinterpret_cast<SetProductIDProc>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("SetProductID")));
  if (fOpen == nullptr || fClose == nullptr) {
    Say("OpenMacZorla or CLoseMacZorla is NULL");
    // fBundle is not set yet, so CloseZorlaConnection would return at once; the pointers into the
    // unloaded code have to be cleared here.
    fOpen = nullptr;
    fClose = nullptr;
    CFBundleUnloadExecutable(bundle.get());
    return false;
  }
  // The reference moves to the member without an extra retain or release. From here on
  // CloseZorlaConnection does the cleaning up.
  fBundle.reset(bundle.release());
  if (setProductID != nullptr) setProductID(productID);
  std::memset(&fTable, 0, sizeof fTable);
  // Filled in before the call, so the bundle's open function finds the version and entry count in
  // the table it is given.
  fTable.version = ORV_SCANNER_ABI_VERSION;
  fTable.entryCount = ORV_INTERFACE_ENTRY_COUNT;
  // A table without a scanner interface counts as a failure, since ScannerAccess calls through
  // that pointer without testing it.
  if (fOpen(&fTable) < 0 || fTable.scanner == nullptr) {
    CloseZorlaConnection();
    return false;
  }
  return true;
}

// The caller gets a copy, but the interface pointers in it lead into the bundle and are good only
// until CloseZorlaConnection.
bool TScanMacZorla::GetInterfaces(OrvInterfaceTable* table) const {
  if (!fBundle || table == nullptr) return false;
  *table = fTable;
  return true;
}

// The bundle's close function has to run while its code is loaded, so unloading comes after it and
// the reference goes last.
void TScanMacZorla::CloseZorlaConnection() {
  if (!fBundle) return;
  if (fClose != nullptr) fClose();
  fOpen = nullptr;
  fClose = nullptr;
  std::memset(&fTable, 0, sizeof fTable);
  CFBundleUnloadExecutable(fBundle.get());
  fBundle.reset();
}

// The device session.

OrvInterfaceTable* ScannerAccess::m_pTable = nullptr;
std::uint32_t ScannerAccess::m_dwSessionId = 0;
std::uint32_t ScannerAccess::m_dwErrorCode = 0;
Zorla::_SCAN_DEV_INFO ScannerAccess::m_ScanDevInfo{};
int ScannerAccess::fHolders = 0;
// Can be false while fHolders is above 0: the object that opened the session has closed it, and
// others still hold the table.
bool ScannerAccess::fSessionOpen = false;

TScanMacZorla& ScannerAccess::m_MacZorla() {
  // Never destroyed: the bundle is closed by an exit handler registered
  // after each load, which runs before the exit handlers of what the
  // bundle brought (its objects must still be there when it closes).
  static TScanMacZorla* loader = new TScanMacZorla;
  return *loader;
}

bool ScannerAccess::IsAllInOne(std::uint16_t productID) {
  for (const OrvScannerProduct& product : kOrvScannerProducts)
    if (product.productId == productID) return product.allInOne != 0;
  return false;
}

ScannerAccess::ScannerAccess() {
  if (fHolders == 0) m_ScanDevInfo = Zorla::_SCAN_DEV_INFO{};
}

ScannerAccess::~ScannerAccess() {
  // A session the device would not close is left to end with its bundle.
  if (Close() < 0) Drop();
}

std::int32_t ScannerAccess::Initialize(const std::uint8_t identifier[16],
                                       const wchar_t* deviceName) {
  if (identifier == nullptr) return -1;
  const std::uint32_t word = FirstWord(identifier);
  // A first word of 0 keeps the product id of an earlier call. A word such as 0x00010000 is not 0
  // but has a zero low half, so it sets the id to 0 and the call fails.
  if (word != 0) fProductID = std::uint16_t(word & 0xFFFF);
  if (fProductID == 0) return -1;
  if (fHolders > 0 &&
      std::uint16_t(FirstWord(m_ScanDevInfo.deviceIdentifier) & 0xFFFF) == fProductID) {
    // The device's session is held: this object shares it, and opens it
    // again through the same table when the object that opened it has
    // closed it.
    if (!fHolds) {
      // Counted once however often the object is initialized. An object that joins an open session
      // leaves fOpened false, so its Close gives up the hold and does not touch the device.
      fHolds = true;
      ++fHolders;
    }
    if (fSessionOpen) return 0;
    const std::int32_t result = OpenSession(deviceName);
    // When the device opened but a later step failed, fOpened is true and the hold stays, so Close
    // can still end that session.
    if (!fOpened) Drop();
    return result;
  }
  // This object's hold on another device's session goes first; one the
  // device would not close ends with its bundle in InitZorla.
  if (Close() < 0) Drop();
  // Other objects hold another device's session: its bundle must stay.
  if (fHolders > 0) return -1;

  PrefRec definition{};
  std::string driver;
  // The all-in-one devices share one driver bundle; others name theirs in their definition. A
  // definition without a name gives an empty string, which InitZorla refuses.
  if (IsAllInOne(fProductID)) {
    driver = ORV_ALL_IN_ONE_DRIVER_BUNDLE;
  } else {
    if (!ScannerDef::Instance().GetScannerDefFromPID(fProductID, &definition)) return -1;
    driver = definition.zorlaDriver;
  }
  if (!m_MacZorla().InitZorla(fProductID, driver.c_str())) return -1;
  // Registered again at each load; the extra handlers do nothing, because closing returns at once
  // when no bundle is held.
  std::atexit([] { m_MacZorla().CloseZorlaConnection(); });
  if (m_pTable == nullptr) m_pTable = new OrvInterfaceTable{};
  if (!m_MacZorla().GetInterfaces(m_pTable)) {
    delete m_pTable;
    m_pTable = nullptr;
    return -1;
  }

  // Same byte order as FirstWord, which reads the id back when another object asks to join: 0x1234
  // is stored as 34 12 (hex).
  std::memset(m_ScanDevInfo.deviceIdentifier, 0, sizeof m_ScanDevInfo.deviceIdentifier);
  m_ScanDevInfo.deviceIdentifier[0] = std::uint8_t(fProductID);
  m_ScanDevInfo.deviceIdentifier[1] = std::uint8_t(fProductID >> 8);
  std::size_t n = 0;
  // One place is kept for the terminator, so a longer name is cut.
  for (const wchar_t* p = deviceName != nullptr ? deviceName : L""; *p != L'\0'; ++p)
    if (n + 1 < std::size(m_ScanDevInfo.deviceFamily)) m_ScanDevInfo.deviceFamily[n++] = *p;
  m_ScanDevInfo.deviceFamily[n] = L'\0';

  // The hold is counted before the open, because Drop does nothing for an object that holds
  // nothing and the table would stay behind after a failure.
  fHolds = true;
  fHolders = 1;
  fSessionOpen = false;
  const std::int32_t result = OpenSession(deviceName);
  // A failed open leaves no table.
  if (!fOpened) Drop();
  return result;
}

// The name is passed as 32-bit units ended by a 0; a null name becomes that 0 alone. Each flag is
// set right after its step succeeds, so Close undoes exactly what was done.
std::int32_t ScannerAccess::OpenSession(const wchar_t* deviceName) {
  std::vector<std::uint32_t> name;
  for (const wchar_t* p = deviceName != nullptr ? deviceName : L""; *p != L'\0'; ++p)
    name.push_back(std::uint32_t(*p));
  name.push_back(0);

  const IScanner* scanner = m_pTable->scanner;
  m_dwErrorCode = 0;
  if (scanner->open(name.data(), 0, &m_dwSessionId, &m_dwErrorCode) < 0) return -1;
  fOpened = true;
  fSessionOpen = true;
  if (scanner->lock(m_dwSessionId, 0, kWaitForever, &m_dwErrorCode) < 0) return -1;
  fLocked = true;
  // The panel interface may be absent. The record read is dropped, but a failed read still makes
  // the whole call return -1 with the session open and locked.
  if (const IFrontPanel* panel = m_pTable->frontPanel) {
    // The device's front-panel record, the one record this call takes.
    OrvFrontPanelInfo info{};
    if (panel->info(m_dwSessionId, &info, &m_dwErrorCode) < 0) return -1;
  }
  return 0;
}

// Undoes the steps in reverse. A refused unlock keeps both flags; a refused close keeps only
// fOpened, so a second Close goes straight to closing.
std::int32_t ScannerAccess::Close() {
  if (!fHolds) return 0;
  if (fOpened) {
    const IScanner* scanner = m_pTable->scanner;
    if (fLocked) {
      if (scanner->unlock(m_dwSessionId, &m_dwErrorCode) < 0) return -1;
      fLocked = false;
    }
    if (scanner->close(m_dwSessionId, &m_dwErrorCode) < 0) return -1;
    fOpened = false;
    fSessionOpen = false;
  }
  Drop();
  return 0;
}

// Frees the table copy with the last hold but does not unload the driver bundle, which stays until
// the next InitZorla or the end of the program.
void ScannerAccess::Drop() {
  if (!fHolds) return;
  // A session this object could not close is no one's to close now.
  if (fOpened) fSessionOpen = false;
  fHolds = false;
  fOpened = false;
  fLocked = false;
  if (--fHolders > 0) return;
  delete m_pTable;
  m_pTable = nullptr;
  // The session is gone: the next Initialize opens one again.
  m_ScanDevInfo.deviceIdentifier[0] = 0;
  m_ScanDevInfo.deviceIdentifier[1] = 0;
}

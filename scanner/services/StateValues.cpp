/*
 * Keeps values for the whole run in one StateValues object and reads the active scanner's id from
 * the scanner preferences. PreferenceFile turns the stored value into a number through its
 * PreferenceManager, which synchronizes the domain when made and when it goes.
 */
#include "scanner/services/StateValues.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchTypes.h"
#include "platform/orvutils/FilePathUtil.h"
#include "scanner/services/DeviceManager.h"
#include "scanner/services/UtilsQRN.h"

#include <cstring>

using orv::cf::CFHolder;

namespace util = com_orv_cups_tessel1_util_1_0;

StateValues& StateValues::Instance() {
  static StateValues state;
  return state;
}

StateValues::~StateValues() = default;

void StateValues::PutTwainAppName(const char* name) {
  // At most 255 characters are kept. The last byte is set by hand, since strncpy writes no
  // terminator when the text fills the space.
  std::strncpy(fTwainAppName, name != nullptr ? name : "", sizeof fTwainAppName - 1);
  fTwainAppName[sizeof fTwainAppName - 1] = '\0';
}

void StateValues::GetTwainAppName(char* name, std::size_t size) const {
  if (name == nullptr || size == 0) return;
  std::strncpy(name, fTwainAppName, size - 1);
  name[size - 1] = '\0';
}

void StateValues::PutTwainTransfer(std::int32_t count) {
  if (fTwain != nullptr) fTwain->PutRequestTransfer(count);
}

// When the folder cannot be made, the former scan folder and file name stay in place.
bool StateValues::InitializeScannerOutput(CFStringRef name) {
  CFHolder<CFURLRef> documents(util::FilePathUtil::SearchURLInDomainForType(
      util::FilePathUtil::kUserFolderDomain, util::FilePathUtil::kDocumentsFolderType, true));
  if (!documents) return false;
  FSRef folder;
  if (UtilsQRN::CreateFolderUsingCFURL(&folder, documents.get(), name) != noErr) return false;
  // The new URL's reference passes to the holder, so it is not released here.
  SetScanFolder(CFURLCreateFromFSRef(nullptr, &folder));
  SetScanFileName(nullptr);
  return bool(fScanFolder);
}

void StateValues::SetScanFolder(CFURLRef folder) {
  if (folder != fScanFolder.get()) fScanFolder.reset(folder);
}

// Stores its own copy, so the caller keeps its reference and later changes to a mutable string do
// not reach the stored name.
void StateValues::SetScanFileName(CFStringRef name) {
  fScanFileName.reset(name != nullptr ? CFStringCreateCopy(nullptr, name) : nullptr);
}

bool StateValues::GetScanFileName(CFStringRef* name) const {
  if (!fScanFileName || name == nullptr) return false;
  *name = CFStringCreateCopy(nullptr, fScanFileName.get());
  return true;
}

PreferenceManager::PreferenceManager()
    : fDomain(CFStringCreateWithCString(nullptr, kScannerPrefsDomain, kCFStringEncodingUTF8)) {
  // Brings in values other processes have written, so the reads that follow are current.
  CFPreferencesAppSynchronize(fDomain.get());
}

DeviceManager& PreferenceManager::Devices() {
  if (!fDevices) fDevices = std::make_unique<DeviceManager>();
  return *fDevices;
}

PreferenceManager::~PreferenceManager() { CFPreferencesAppSynchronize(fDomain.get()); }

CFTypeRef PreferenceManager::GetProductID() const {
  return CFPreferencesCopyAppValue(CFSTR("activeScannerID"), fDomain.get());
}

// A missing value or one that is no number gives 0, on which FindFirstScannerOnBus goes straight
// to the list of definitions.
void PreferenceFile::GetProductID(std::uint16_t* productID) const {
  CFHolder<CFTypeRef> value(fManager.GetProductID());
  std::int32_t id = 0;
  if (value && CFGetTypeID(value.get()) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, &id);
  if (productID != nullptr) *productID = std::uint16_t(id);
}

#include "driver/server/APPDKeywordsFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "driver/server/FileReplace.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/RegularFile.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

const CFStringRef kKeysSupported = CFSTR("PMPPDKeysSupported");

}  // namespace

namespace {

// The bytes of a keyword list; none when there is no file yet (runs
// accumulate from nothing).
std::string ReadListFile(const std::string& path, const char* what) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return std::string();
  return ReadRegularFile(path, kMaxResourceFileSize, what);
}

}  // namespace

ASimpleListFile::ASimpleListFile(const std::string& path) : fPath(path) {
  std::istringstream in(ReadListFile(path, "Keyword list"));
  std::string word;
  while (in >> word) fKeys.insert(AOrvString(word.c_str()));
}

bool ASimpleListFile::InsertPPDKey(const AOrvString& key) {
  if (!fKeys.insert(key).second) return false;
  fDirty = true;
  return true;
}

void ASimpleListFile::Flush() {
  if (!fDirty) return;
  std::string text;
  for (const AOrvString& key : fKeys) {
    text += key.GetCString();
    text += '\n';
  }
  ReplaceFileContents(fPath, text.data(), text.size());
  fDirty = false;
}

APlistFile::APlistFile(const std::string& path) : fPath(path) {
  const AUrl url(AOrvString(path.c_str()), false);
  if (url.IsEmpty()) throw AOrvException(-1, "Failed to create URL.");
  const std::string bytes = ReadListFile(path, "Keyword property list");
  CF_auto_ptr<CFDataRef> data;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    data.reset(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                            static_cast<CFIndex>(bytes.size())));
  }
  if (data) {
    CF_auto_ptr<CFPropertyListRef> plist(CFPropertyListCreateWithData(
        nullptr, data.get(), kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
      throw AOrvException(-1, "Failed to create property list from XML data.");
    }
    // Read with mutable containers: the dictionary is mutable.
    fPlist.reset(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.release())));
    const void* keys = CFDictionaryGetValue(fPlist.get(), kKeysSupported);
    if (keys != nullptr && CFGetTypeID(keys) == CFArrayGetTypeID()) {
      CFArrayRef array = static_cast<CFArrayRef>(keys);
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        const void* value = CFArrayGetValueAtIndex(array, i);
        if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID())
          fKeys.insert(AOrvString(static_cast<CFStringRef>(value)));
      }
    }
  } else {
    fPlist.reset(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks));
    if (!fPlist) throw AOrvException(-1, "Failed to create property list.");
  }
}

bool APlistFile::InsertPPDKey(const AOrvString& key) {
  if (!fKeys.insert(key).second) return false;
  fDirty = true;
  return true;
}

void APlistFile::Flush() {
  if (!fDirty) return;
  if (fKeys.empty()) {
    CFDictionaryRemoveValue(fPlist.get(), kKeysSupported);
  } else {
    CF_auto_ptr<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const AOrvString& key : fKeys) CFArrayAppendValue(array.get(), key.GetCFString());
    CFDictionarySetValue(fPlist.get(), kKeysSupported, array.get());
  }
  CF_auto_ptr<CFDataRef> xml(
      CFPropertyListCreateData(nullptr, fPlist.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!xml) throw AOrvException(-1, "Failed to create property list.");
  ReplaceFileContents(fPath, CFDataGetBytePtr(xml.get()),
                      static_cast<std::size_t>(CFDataGetLength(xml.get())));
  fDirty = false;
}

bool AKeywordsFileChoice::Offer(const std::string& option, const std::string& path) {
  if (option != "-k" && option != "-k-plist") return false;
  if (fPath.empty() && !path.empty()) {
    fOption = option;
    fPath = path;
  }
  return true;
}

std::unique_ptr<IPPDKeywordsFile> AKeywordsFileChoice::Open() const {
  if (fPath.empty()) return nullptr;
  if (fOption == "-k") return std::make_unique<ASimpleListFile>(fPath);
  return std::make_unique<APlistFile>(fPath);
}

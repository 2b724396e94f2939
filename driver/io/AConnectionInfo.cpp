#include "driver/io/AConnectionInfo.h"

#include <string>

#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

[[noreturn]] void ThrowMissing(const AOrvString& key, const AOrvString& name) {
  throw AOrvInternalException(std::string("Failed to retrieve ") + key.GetCString() +
                              " value for " + name.GetCString() + " connection.");
}

CFTypeRef GetKeyFromConnectionInfoDictionary(const AOrvString& name, CFDictionaryRef dictionary,
                                             const AOrvString& key) {
  CFTypeRef value =
      dictionary != nullptr ? CFDictionaryGetValue(dictionary, key.GetCFString()) : nullptr;
  if (value == nullptr) ThrowMissing(key, name);
  return value;
}

AOrvString GetString(const AOrvString& name, CFDictionaryRef entry, const char* key) {
  CFTypeRef value = GetKeyFromConnectionInfoDictionary(name, entry, AOrvString(key));
  if (CFGetTypeID(value) != CFStringGetTypeID()) ThrowMissing(AOrvString(key), name);
  return AOrvString(static_cast<CFStringRef>(value));
}

}  // namespace

CFDictionaryRef ACRConnectionInfo::GetConnectionDictionary(const ABundle& bundle) {
  if (bundle.GetCFBundle() == nullptr) return nullptr;
  CFTypeRef value = bundle.GetValueForInfoKey(AOrvString("Connections"));
  if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(value);
}

std::vector<AOrvString> ACRConnectionInfo::GetAvailableConnectionNames(const ABundle& bundle) {
  std::vector<AOrvString> names;
  CFDictionaryRef connections = GetConnectionDictionary(bundle);
  if (connections == nullptr) return names;
  CFIndex count = CFDictionaryGetCount(connections);
  std::vector<const void*> keys(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(connections, keys.data(), nullptr);
  for (const void* key : keys) {
    auto ref = static_cast<CFTypeRef>(key);
    if (ref != nullptr && CFGetTypeID(ref) == CFStringGetTypeID()) {
      names.emplace_back(static_cast<CFStringRef>(ref));
    }
  }
  return names;
}

void AConnectionInfo::InitializeWithConnectionName(const AOrvString& name, const ABundle& bundle) {
  CFDictionaryRef connections = GetConnectionDictionary(bundle);
  if (connections == nullptr) {
    throw AOrvInternalException(
        "Failed to retrieve kConnectionsKey dictionary in "
        "AConnectionInfo::InitializeWithConnectionName");
  }
  AOrvString copy(name);
  fName.Swap(copy);
  CFTypeRef entry = GetKeyFromConnectionInfoDictionary(name, connections, name);
  if (CFGetTypeID(entry) != CFDictionaryGetTypeID()) ThrowMissing(name, name);
  auto dictionary = static_cast<CFDictionaryRef>(entry);
  fXMLKey = GetString(name, dictionary, "key");
  fDescription = GetString(name, dictionary, "description");
  fModelKey = GetString(name, dictionary, "model-key");
  fDeviceIDTemplate = GetString(name, dictionary, "device-id-template");
  fURIScheme = GetString(name, dictionary, "uri-scheme");
  CFTypeRef type = GetKeyFromConnectionInfoDictionary(name, dictionary, AOrvString("type"));
  SInt32 number = 0;
  if (CFGetTypeID(type) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(type), kCFNumberSInt32Type, &number)) {
    ThrowMissing(AOrvString("type"), name);
  }
  fType = number;
}

AOrvString AConnectionInfo::DecorateModelName(const AOrvString& model) const {
  std::string text = fDeviceIDTemplate.GetCString(kCFStringEncodingUTF8);
  std::size_t at = text.find("%@");
  if (at == std::string::npos) return fDeviceIDTemplate;
  text.replace(at, 2, model.GetCString(kCFStringEncodingUTF8));
  return AOrvString(text.c_str(), kOrvStringCategoryImmutable, kCFStringEncodingUTF8);
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::GetConnectionInfoForName(
    const AOrvString& name, const ABundle& bundle) {
  try {
    auto info = std::make_unique<AConnectionInfo>();
    info->InitializeWithConnectionName(name, bundle);
    return info;
  } catch (...) {
    throw AOrvNotFoundException("Cannot find connection info object for specified name");
  }
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::GetConnectionInfoForLookup(
    const IConnectionInfoLookup& lookup, const ABundle& bundle) {
  std::vector<AOrvString> names = GetAvailableConnectionNames(bundle);
  if (names.empty()) return nullptr;
  auto info = std::make_unique<AConnectionInfo>();
  for (const AOrvString& name : names) {
    try {
      info->InitializeWithConnectionName(name, bundle);
    } catch (...) {
      continue;
    }
    if (lookup.IsMatched(*info)) return info;
  }
  return nullptr;
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::GetConnectionInfoForURIScheme(
    const AOrvString& scheme, const ABundle& bundle) {
  auto info = GetConnectionInfoForLookup(AConnectionInfoLookupByURIScheme(scheme), bundle);
  if (!info) {
    throw AOrvNotFoundException("Cannot find connection info object for specified URI scheme");
  }
  return info;
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::GetConnectionInfoForXMLKey(
    const AOrvString& key, const ABundle& bundle) {
  auto info = GetConnectionInfoForLookup(AConnectionInfoLookupByXMLKey(key), bundle);
  if (!info) {
    throw AOrvNotFoundException("Cannot find connection info object for specified XML key");
  }
  return info;
}

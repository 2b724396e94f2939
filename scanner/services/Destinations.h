#pragma once
// Scan destinations: the installed destination applications of the
// scanner-info bundle's "Destinations" (DestinationManager), the sorted
// list the destination menu offers (Destinations), and the all-in-one
// destinations plug-in (CAiOScandestinations, OrvAiODestinations.h). Main
// thread only.

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/launch/LaunchServices.h"
#include "scanner/services/OrvAiODestinations.h"

#include <cstdint>
#include <string>
#include <vector>

class CAccessPrefs;

// Which entries a list leaves out: entry j removes the destinations of
// creators[j] whose transport is transports[j] (any transport when that is
// 0, or when no transports are given).
struct DestinationFilter {
  int count = 0;
  const OSType* creators = nullptr;
  const std::int32_t* transports = nullptr;
  bool Excludes(OSType creator, std::int32_t transport) const;
};

class DestinationManager {
 public:
  DestinationManager(int count, const OSType* creators, const std::int32_t* transports);
  virtual ~DestinationManager();
  DestinationManager(const DestinationManager&) = delete;
  DestinationManager& operator=(const DestinationManager&) = delete;

  CFIndex NumMasterDestinations();
  CFIndex NumInstalledDestinations();
  // Not retained; null outside the list.
  CFDictionaryRef GetDestinationInfo(CFIndex index);
  CFStringRef GetDestinationName(CFIndex index);
  OSType GetDestinationSignature(CFIndex index);
  // Whether an installed destination has the creator.
  bool IsSupported(OSType creator);
  bool IsInstalled(CFDictionaryRef dict, FSRef* ref);
  // The display name of an installed entry (caller owns), else null.
  CFStringRef GetDestinationNameFromDict(CFDictionaryRef dict);
  CFArrayRef GetMasterDestList();
  CFArrayRef GetInstalledDestList(int count, const OSType* creators,
                                  const std::int32_t* transports);
  CFBundleRef GetScannerInfoBundle();
  static std::int32_t GetTransportID(CFStringRef transport);

 private:
  DestinationFilter fFilter;
  orv::cf::CFHolder<CFArrayRef> fMaster;
  orv::cf::CFHolder<CFArrayRef> fInstalled;
  orv::cf::CFHolder<CFBundleRef> fBundle;
};

struct DestinationAppRec {
  OSType creator;
  std::int32_t acceptedTypes;
  std::int32_t transport;
  std::int32_t outputFormat;
  std::int32_t outputType;
  std::int32_t acceptsMultiPage;
  std::int32_t outputResolution;
  std::int32_t outputColorLevel;
  IconRef icon;
  FSSpec application;
  unsigned char displayName[256];
  orv::cf::CFHolder<CFStringRef> displayNameCF;
};

class Destinations {
 public:
  Destinations(int count, const OSType* creators, const std::int32_t* transports);
  // Over the records of `prefs`.
  Destinations(int count, const OSType* creators, const std::int32_t* transports,
               const CAccessPrefs& prefs);
  virtual ~Destinations();
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  std::int16_t GetAppCount() const { return std::int16_t(fRecords.size()); }
  CFStringRef GetAppDisplayNameCF(int index) const;
  const DestinationAppRec* GetDestinationAppRec(int index) const;
  const unsigned char* GetAppDisplayName(int index) const;
  bool GetIndexFromCreatorAndTarget(OSType creator, std::int32_t transport, int* index) const;
  bool FindAppFSSpecAndIcon(OSType creator, FSSpec* spec, IconRef* icon) const;

 private:
  void Build(const DestinationFilter& filter, const CAccessPrefs& prefs);
  void SortList();
  void ShiftDown();
  std::vector<DestinationAppRec> fRecords;
  std::vector<std::string> fNames;  // Pascal display names, in list order
};

class CAiOScandestinations {
 public:
  CAiOScandestinations();
  virtual ~CAiOScandestinations();
  CAiOScandestinations(const CAiOScandestinations&) = delete;
  CAiOScandestinations& operator=(const CAiOScandestinations&) = delete;

  void GetDestinationCount(std::int32_t* count);
  void GetDestinationDisplayName(std::int32_t index, unsigned char* name);
  void GetDestinationInfo(std::int16_t index, DestinationInfo* info);
  void GetDestinationRec(std::int32_t index, DestinationInfo* info);
  bool UsesNewDestinationInfoStructure() const;
  // Whether "a" is numerically at least "b" ("2.1" >= "2.0.0").
  static bool VersionAtLeast(const std::string& a, const std::string& b);

 private:
  void FillDefaults(DestinationInfo* info) const;
  orv::cf::CFHolder<CFBundleRef> fBundle;
  GetDestinationCountProc fCount = nullptr;
  GetDestinationDisplayNameProc fDisplayName = nullptr;
  GetDestinationInfoProc fInfo = nullptr;
  GetDestinationRecProc fRec = nullptr;
};

#pragma once
// The installed scan destinations as fixed records searched by creator
// code, a built-in table of further applications, and launching them
// (UtilsQRN). A process-wide singleton that reads the destinations once.
// Main thread only.

#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/launch/Processes.h"

#include <cstdint>
#include <vector>

struct destinationPrefs {
  OSType creator;
  std::int32_t acceptedTypes;
  std::int32_t transport;
  std::int32_t outputFormat;
  std::int32_t outputType;
  std::uint8_t acceptsMultiPage;
  std::int32_t outputResolution;
  std::int32_t outputColorLevel;
  char targetPath[256];    // UTF-8
  char name[128];          // UTF-8
  CFStringRef nameString;  // not the copy's own
};

class CAccessPrefs {
 public:
  static CAccessPrefs& GetPrefs();
  // Reads the destinations now (GetPrefs' instance, and tests').
  CAccessPrefs();
  virtual ~CAccessPrefs();
  CAccessPrefs(const CAccessPrefs&) = delete;
  CAccessPrefs& operator=(const CAccessPrefs&) = delete;

  void LoadDestinationPrefs();
  int GetDestinationCount() const { return int(fRecords.size()); }
  // 0 and the record copied; 1 for an index outside the records.
  int GetDestinationByIndex(int index, destinationPrefs* record) const;
  bool FindDefaultsByCreator(OSType creator, destinationPrefs* record) const;
  bool GetScannerSupportFolderPath(char* buffer, std::size_t size) const;
  bool GetFSSpecFromCreator(OSType creator, FSSpec* spec, bool noLaunchServices) const;
  OSErr LaunchTheApp(OSType creator, const AppParameters* parameters) const;
  OSErr LaunchWithOpenDoc(const FSSpec& application, const FSSpec* documents, long count) const;

  // The record of one destination's dictionary and display name.
  static destinationPrefs RecordForDictionary(CFDictionaryRef dict, CFStringRef displayName);
  // The codes of the dictionaries' strings.
  static std::int32_t AcceptedTypesCode(CFStringRef text);
  static std::int32_t TransportCode(CFStringRef text);
  static std::int32_t OutputFormatCode(CFStringRef text);
  static std::int32_t OutputTypeCode(CFStringRef text);
  static std::int32_t ColorLevelCode(CFStringRef text);
  // The built-in rows (paths below the installation root).
  static std::vector<destinationPrefs> BuiltInRecords();

 private:
  std::vector<destinationPrefs> fRecords;
  // The references to the records' names (a record's copies hold none).
  std::vector<orv::cf::CFHolder<CFStringRef>> fNames;
};

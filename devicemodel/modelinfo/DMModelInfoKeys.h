#pragma once
// The exported names of model information: tables and their folders, the
// table-location notification, the markers and keys of model files, and
// the vocabulary of a model's tree.

// A table's name.  Names are texts; the framework's own table is asked for
// with kZMFTableName, the one name that carries the framework's flag:
// "ZMFPrivate" as a text from elsewhere names an ordinary table.
#include <string>
#include <string_view>

class DMTableName {
 public:
  DMTableName(std::string name) : fName(std::move(name)) {}
  DMTableName(const char* name) : fName(name) {}
  DMTableName(std::string_view name) : fName(name) {}

  const std::string& Name() const { return fName; }
  bool IsFrameworkTable() const { return fFramework; }

 private:
  struct Framework {};
  DMTableName(std::string name, Framework) : fName(std::move(name)), fFramework(true) {}
  friend struct DMTableNames;

  std::string fName;
  bool fFramework = false;
};

extern const char* const kZMFKey;              // "ZMF"
extern const DMTableName kZMFTableName;        // "ZMFPrivate", the framework's table
extern const char* const kDMModelName;         // "ModelName"
extern const char* const kDMFamilyName;        // "FamilyName"
extern const char* const kDMDefaultModelName;  // "Default"
extern const char* const kDMModelInfoTableLocationDidChangeNotification;
extern const char* const kDMModelInfoChangedTableKey;  // "changedTable"

// Model files.
extern const char* const kDMPlistTag;       // "<plist"
extern const char* const kDMXMLTag;         // "<?xml"
extern const char* const kDMParentNameKey;  // "Parent"
extern const char* const kDMRemoveKey;      // "removedKeys"

// The vocabulary of a model's tree.
extern const char* const kDMInformationKey;                  // "Information"
extern const char* const kDMVendorNameKey;                   // "VendorName"
extern const char* const kDMFamilyKey;                       // "Family"
extern const char* const kDMPathToIconKey;                   // "IconPath"
extern const char* const kDMUtilityNameKey;                  // "UtilityName"
extern const char* const kDMUtilitySignatureKey;             // "UtilitySignature"
extern const char* const kDMModelCodeNameKey;                // "ModelCodeName"
extern const char* const kDMModelIdKey;                      // "ModelId"
extern const char* const kDMDeviceClassKey;                  // "DeviceClass"
extern const char* const kDMFunctionalInterface;             // "FunctionalInterface"
extern const char* const kDMServiceListKey;                  // "ServiceList"
extern const char* const kDMServiceKey;                      // "Service"
extern const char* const kDMConnectionListKey;               // "ConnectionList"
extern const char* const kDMConnectionKey;                   // "Connection"
extern const char* const kDMProtocolSpecificConnectionList;  // "ProtocolSpecificConnectionList"
extern const char* const kDMProtocolsListKey;                // "ProtocolsList"
extern const char* const kDMProtocolKey;                     // "Protocol"
extern const char* const kDMClassNameKey;                    // "ClassName"
extern const char* const kDMSpecificInfoKey;                 // "SpecificInfo"
extern const char* const kDMProtocolImplementorKey;          // "ImplementorClass"
extern const char* const kDMFeaturesListKey;                 // "FeaturesList"
extern const char* const kDMFeatureKey;                      // "Feature"
extern const char* const kDMPropertyKey;                     // "Property"
extern const char* const kDMName;                            // "name"
extern const char* const kDMType;                            // "type"
extern const char* const kDMId;                              // "id"

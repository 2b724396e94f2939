/*
 * Defines the shared names, so that code in different places compares against one spelling. They
 * are plain constant pointers, except for the framework's table name, an object that needs a
 * constructor call and the private flag that goes with it.
 */
#include "devicemodel/modelinfo/DMModelInfoKeys.h"

// The friend that DMTableName admits to its private constructor; the public constructors leave the
// framework flag false.
struct DMTableNames {
  static DMTableName Framework() { return DMTableName("ZMFPrivate", DMTableName::Framework{}); }
};

const char* const kZMFKey = "ZMF";
// Initialised at run time, unlike the pointers around it, so static initialisers in other source
// files must not count on it being ready.
const DMTableName kZMFTableName = DMTableNames::Framework();
const char* const kDMModelName = "ModelName";
const char* const kDMFamilyName = "FamilyName";
const char* const kDMDefaultModelName = "Default";
const char* const kDMModelInfoTableLocationDidChangeNotification =
    "kDMModelInfoTableLocationDidChangeNotification";
const char* const kDMModelInfoChangedTableKey = "changedTable";

// Both markers leave the tag open, so attributes may follow, as in "<?xml version=".
const char* const kDMPlistTag = "<plist";
const char* const kDMXMLTag = "<?xml";
const char* const kDMParentNameKey = "Parent";
// The keys listed under this one are dropped from the merged dictionary, and the list itself goes
// too.
const char* const kDMRemoveKey = "removedKeys";

const char* const kDMInformationKey = "Information";
const char* const kDMVendorNameKey = "VendorName";
const char* const kDMFamilyKey = "Family";
const char* const kDMPathToIconKey = "IconPath";
const char* const kDMUtilityNameKey = "UtilityName";
const char* const kDMUtilitySignatureKey = "UtilitySignature";
const char* const kDMModelCodeNameKey = "ModelCodeName";
const char* const kDMModelIdKey = "ModelId";
const char* const kDMDeviceClassKey = "DeviceClass";
const char* const kDMFunctionalInterface = "FunctionalInterface";
const char* const kDMServiceListKey = "ServiceList";
const char* const kDMServiceKey = "Service";
const char* const kDMConnectionListKey = "ConnectionList";
const char* const kDMConnectionKey = "Connection";
const char* const kDMProtocolSpecificConnectionList = "ProtocolSpecificConnectionList";
const char* const kDMProtocolsListKey = "ProtocolsList";
const char* const kDMProtocolKey = "Protocol";
const char* const kDMClassNameKey = "ClassName";
const char* const kDMSpecificInfoKey = "SpecificInfo";
const char* const kDMProtocolImplementorKey = "ImplementorClass";
const char* const kDMFeaturesListKey = "FeaturesList";
const char* const kDMFeatureKey = "Feature";
const char* const kDMPropertyKey = "Property";
const char* const kDMName = "name";
const char* const kDMType = "type";
const char* const kDMId = "id";

#pragma once
// What clients ask of a device model: its names, icon and utility, values
// by path in any table, and its functional interfaces, services and
// protocols (the wrappers of ADMModelInfoImp.h).  Answers are nothing when
// the model information does not have them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicemodel/modelinfo/ADMInfo.h"
#include "devicemodel/modelinfo/DMModelInfoKeys.h"

class ADMFunctionalInfo;

class ADMModelInfo : public virtual NSObject {
 public:
  virtual const std::string& ModelName() const = 0;
  virtual std::optional<std::string> VendorName() = 0;
  virtual std::optional<std::string> FamilyName() = 0;
  virtual std::optional<std::string> PathToIcon() = 0;
  virtual std::optional<std::string> UtilityName() = 0;
  virtual std::optional<std::string> UtilitySignature() = 0;
  virtual std::optional<std::string> ModelCodeName() = 0;
  virtual std::optional<std::string> ModelId() = 0;
  // The infos at the "/"-separated path of the table's tree.
  virtual std::optional<ADMInfoList> InfoForPath(const std::string& path,
                                                 const DMTableName& table) = 0;
  // The value of the first of them; null for none.
  virtual PlistValue ValueForInfoPath(const std::string& path, const DMTableName& table) = 0;
  virtual std::optional<std::vector<std::string>> AvailableFunctionalInterfacesForServiceName(
      const std::string& service) = 0;
  virtual std::optional<std::vector<std::string>> AvailableProtocolsForFunctionalInterface(
      const std::string& interface) = 0;
  // "com.orv.printer.print" names the device class "printer" and the
  // interface "print".
  virtual std::shared_ptr<ADMFunctionalInfo> FunctionalInfo(
      const std::optional<std::string>& name, const std::optional<std::string>& connectionType) = 0;
};

class ADMCoreModelInfo : public virtual ADMModelInfo {
 public:
  // The "Information" element of the framework table's tree.
  virtual std::shared_ptr<ADMInfo> Information() = 0;
  // The table's tree root; nothing for "ZMF" by name.
  virtual std::shared_ptr<ADMInfo> InfoFromTable(const std::optional<DMTableName>& table) = 0;
};

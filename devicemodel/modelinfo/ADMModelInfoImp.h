#pragma once
// Model objects and their wrappers.  A model object reads its trees lazily,
// table by table, through the shared manager and keeps them: the framework
// table's files are ModelName/<model>, FamilyName/<its family>, then
// ModelName/Default; another table's <model>, Default, ModelName/<model>,
// ModelName/Default (the model's name normalised).  A table-location change
// drops that table's tree.
//
// Locks: a model object's lock, then the wrappers' own, then the manager's;
// the manager posts its notification without holding its lock.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicemodel/modelinfo/ADMModelInfo.h"
#include "platform/foundation/NSNotificationCenter.h"

class ADMProtocolInfo : public NSObject {
 public:
  // Null for no info.
  static std::shared_ptr<ADMProtocolInfo> New(std::shared_ptr<ADMInfo> info);
  explicit ADMProtocolInfo(std::shared_ptr<ADMInfo> info) : fInfo(std::move(info)) {}
  std::string ClassName() const override { return "ADMProtocolInfo"; }

  std::optional<std::string> ImplementorClassName() const;
  // Feature name -> its text ("" for a feature of properties).
  std::optional<PlistValue::Dictionary> SupportedFeatures() const;
  // Property name -> text of the feature's properties.
  std::optional<PlistValue::Dictionary> SupportedPropertiesForFeature(
      const std::string& feature) const;
  const std::shared_ptr<ADMInfo>& Info() const { return fInfo; }

 private:
  const std::shared_ptr<ADMInfo> fInfo;
};

class ADMCommunicationInfo : public NSObject {
 public:
  static std::shared_ptr<ADMCommunicationInfo> New(std::shared_ptr<ADMInfo> info);
  explicit ADMCommunicationInfo(std::shared_ptr<ADMInfo> info) : fInfo(std::move(info)) {}
  std::string ClassName() const override { return "ADMCommunicationInfo"; }

  std::shared_ptr<ADMInfo> SpecificInfo() const;
  std::shared_ptr<ADMProtocolInfo> ProtocolInfoNamed(const std::string& name);
  std::optional<std::string> ImplementorClassName() const;
  const std::shared_ptr<ADMInfo>& Info() const { return fInfo; }

 private:
  const std::shared_ptr<ADMInfo> fInfo;
  std::mutex fLock;
  std::map<std::string, std::shared_ptr<ADMProtocolInfo>> fProtocolsCache;
};

using ADMCommunicationInfoList = std::vector<std::shared_ptr<ADMCommunicationInfo>>;

class ADMFunctionalInfo : public NSObject {
 public:
  // Null for no info or no connection type.
  static std::shared_ptr<ADMFunctionalInfo> New(std::shared_ptr<ADMInfo> info,
                                                const std::optional<std::string>& connectionType);
  ADMFunctionalInfo(std::shared_ptr<ADMInfo> info, std::string connectionType);
  std::string ClassName() const override { return "ADMFunctionalInfo"; }

  std::shared_ptr<ADMInfo> SpecificInfo() const;
  // The services of the connection list's connection of the type.
  std::optional<ADMCommunicationInfoList> CommunicationInfoList();
  // The services the protocol-specific connection list names for the
  // protocol and the type; else CommunicationInfoList.
  std::optional<ADMCommunicationInfoList> PrefferedCommunicationInfosForProtocolName(
      const std::optional<std::string>& protocol);
  std::shared_ptr<ADMCommunicationInfo> CommunicationInfoNamed(const std::string& name);
  // The services that the "Service" entries of `list` name.
  std::optional<ADMCommunicationInfoList> CommunicationInfoListForInterfacesList(
      const std::shared_ptr<ADMInfo>& list);
  const std::string& ConnectionType() const { return fConnectionType; }

 private:
  const std::string fConnectionType;
  const std::shared_ptr<ADMInfo> fInfo;
  std::optional<ADMCommunicationInfoList> fCommunicationInfoList;
  std::recursive_mutex fLock;
  std::map<std::string, std::shared_ptr<ADMCommunicationInfo>> fCommunicationInfoCache;
  std::map<std::string, ADMCommunicationInfoList> fPreferredCache;
};

class ADMModelInfoImp : public virtual ADMCoreModelInfo {
 public:
  // A model object observing table-location changes.
  static std::shared_ptr<ADMModelInfoImp> New(std::string modelName);
  explicit ADMModelInfoImp(std::string modelName) : fModelName(std::move(modelName)) {}
  ~ADMModelInfoImp() override;
  std::string ClassName() const override { return "ADMModelInfoImp"; }

  // "orv " taken out, then cut at " (" and at "_BT", each found without
  // regard to case.
  static std::string NormalizeModelName(const std::string& name);

  const std::string& ModelName() const override { return fModelName; }
  std::optional<std::string> VendorName() override;
  std::optional<std::string> FamilyName() override;
  std::optional<std::string> PathToIcon() override;
  std::optional<std::string> UtilityName() override;
  std::optional<std::string> UtilitySignature() override;
  std::optional<std::string> ModelCodeName() override;
  std::optional<std::string> ModelId() override;
  std::optional<ADMInfoList> InfoForPath(const std::string& path,
                                         const DMTableName& table) override;
  PlistValue ValueForInfoPath(const std::string& path, const DMTableName& table) override;
  std::optional<std::vector<std::string>> AvailableFunctionalInterfacesForServiceName(
      const std::string& service) override;
  std::optional<std::vector<std::string>> AvailableProtocolsForFunctionalInterface(
      const std::string& interface) override;
  std::shared_ptr<ADMFunctionalInfo> FunctionalInfo(
      const std::optional<std::string>& name,
      const std::optional<std::string>& connectionType) override;
  std::shared_ptr<ADMInfo> Information() override;
  std::shared_ptr<ADMInfo> InfoFromTable(const std::optional<DMTableName>& table) override;

  void TableLocationDidChange(const NSNotification& notification);

 private:
  std::optional<std::string> InformationText(const char* key);

  const std::string fModelName;
  std::recursive_mutex fLock;
  std::map<std::string, std::shared_ptr<ADMInfo>> fModelInfoCache;
  std::map<std::string, std::map<std::string, std::shared_ptr<ADMFunctionalInfo>>>
      fFunctionalInfoCache;
  std::shared_ptr<ADMInfo> fInformation;
};

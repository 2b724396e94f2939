#pragma once
// The service record: properties (keys of DMServiceKeys.h) from a URI, from
// the data form of an earlier record or from a dictionary of discovery
// results, read and written under the record's lock.
//
// Equal records (IsEqual: the same class and IsEqualToServiceInfo) hash
// equal: the hash is of the lower-cased URI and the service name, what the
// comparison reads.

#include <mutex>

#include "devicemodel/services/ADMServiceInfo.h"

class ADMServiceInfoImp : public NSObject, public ADMServiceInfo {
 public:
  struct Private {};
  explicit ADMServiceInfoImp(Private, PlistValue::Dictionary container = {});

  // A record of the URI's properties; nothing (logged) for no URI, no
  // device class or a URI the parser refuses.
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithURI(
      const std::optional<std::string>& uri, const std::optional<std::string>& deviceClass);
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithSarnetURI(
      const std::optional<std::string>& uri, const std::optional<std::string>& deviceClass) {
    return ServiceInfoWithURI(uri, deviceClass);
  }
  // Nothing for no data; data that is no dictionary's data form gives an
  // empty record.
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithData(const std::optional<NSData>& data);
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithSpec(PlistValue::Dictionary spec);
  // A new record of the data form: the same properties, state 0.
  std::shared_ptr<ADMServiceInfoImp> Copy() const;

  std::string ClassName() const override { return "ADMServiceInfoImp"; }
  bool IsEqual(const NSObject& other) const override;
  std::size_t Hash() const override;

  std::optional<std::string> DeviceName() const override;
  std::optional<std::string> DeviceClass() const override;
  std::optional<std::string> ModelName() const override;
  std::optional<std::string> VendorName() const override;
  std::optional<std::string> ConnectionType() const override;
  std::optional<PlistValue::Dictionary> ConnectionParams() const override;
  // Asks the services-interface provider for the device of the URI.
  bool IsReachable() const override;
  // Asked of the shared model-information manager by the stored model name
  // (not the fallback), and kept.
  std::shared_ptr<ADMModelInfo> ModelInfo() const override;
  bool IsEqualToDeviceInfo(const ADMDeviceInfo& other) const override;
  std::optional<std::string> Uri() const override;
  std::optional<std::string> ServiceName() const override;
  bool IsEqualToServiceInfo(const ADMServiceInfo& other) const override;
  std::optional<NSData> DataRepresentation() const override;
  std::uint16_t ServiceState() const override;

  void SetDeviceName(const std::optional<std::string>& name);
  void SetVendorName(const std::optional<std::string>& name);
  // A new name drops the kept model information (the same name changes
  // nothing; no name keeps the stored one).
  void SetModelName(const std::optional<std::string>& name);
  void SetModelInfo(std::shared_ptr<ADMModelInfo> info);
  void SetServiceState(std::uint16_t state);
  // Adds the entries over the stored parameters; nothing for none.
  void SetConnectionParams(const std::optional<PlistValue::Dictionary>& params);

 private:
  std::optional<std::string> Text(const char* key) const;
  void SetText(const char* key, const std::optional<std::string>& value);

  mutable std::recursive_mutex fLock;
  mutable std::shared_ptr<ADMModelInfo> fModelInfo;
  std::uint16_t fState = kDMServiceNotResolved;
  mutable PlistValue::Dictionary fContainer;
};

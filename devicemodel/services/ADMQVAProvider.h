#pragma once
// The one place where Core turns a device of the services interface
// (platform/servicesinterface, docs/devicemodel-devices.md) into a service
// record and back: which connection types it discovers and by which method,
// how each type's connection parameters are filled, and which service name
// a protocol has (the "ZMF2QVAServiceMap" of the "QVAProvider" dictionary
// in Core's "SpecificInfo.plist").  Network devices are asked over PML for
// their interface number, MAC address (six lower-case two-digit pairs
// joined by ".", the form the orvip URI gives) and serial number.
//
// The address calls SIDeviceCopyResolvedNetworkAddresses (first) and
// SIDeviceCopyResolvedNetworkAddress (the fallback) are bound weakly: a
// layer without them leaves a network device without an address.
//
// One shared provider; its tables are built once, under the class lock,
// except the service map, which is looked for again while the resource or
// its dictionary is missing.  Any thread may call; PML queries block the
// caller.  The first SharedQVAProvider enables the layer's generic-device
// support when it is off.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

class ADMQVAProvider : public NSObject {
 public:
  using Dictionary = PlistValue::Dictionary;
  // A parameter-filling method: the specification (its "params" exist)
  // filled from the device; false for failure.
  using FillSelector = bool (ADMQVAProvider::*)(Dictionary& spec, SIDevice device) const;

  static std::shared_ptr<ADMQVAProvider> SharedQVAProvider();
  // Forgets the shared provider and its tables (tests).
  static void ResetForTesting();

  struct Private {};
  explicit ADMQVAProvider(Private) {}
  std::string ClassName() const override { return "ADMQVAProvider"; }

  const std::map<std::string, FillSelector>& ConnectionType2ParamsFillSelectorMap() const;
  const std::map<std::string, int>& ConnectionType2DiscoveryMethodMap() const;
  // Nothing while the resource or its dictionary cannot be read.
  std::optional<Dictionary> Protocol2ServiceNameMap() const;
  // "USB", "Rendezvous", "ORVIP", "IP", "Bluetooth".
  const std::vector<std::string>& AvailableConnectionTypes() const;
  // Those with a discovery method, in the same order.
  const std::vector<std::string>& AvailableConnectionTypesToDiscover() const;
  // -1 for a type without one.
  int DiscoveryMethodForConnectionType(const std::string& type) const;
  // The protocol itself when the map has no entry for it.
  std::string ServiceNameForProtocol(const std::string& protocol) const;

  // The device of the record's URI, owned by the caller (ReleaseQVADevice);
  // null (logged) when the record has no URI or the layer finds no device.
  SIDevice NewQVADeviceFromServiceInfo(const ADMServiceInfo* info) const;
  void ReleaseQVADevice(SIDevice device) const;
  // A record of the device ("com.orv.printer"), nothing when its parameters
  // cannot be filled.
  std::shared_ptr<ADMServiceInfoImp> ServiceInfoFromQVADevice(
      SIDevice device, const std::optional<std::string>& connectionType,
      const std::optional<std::string>& protocol) const;
  // Names into `spec`, and its "params" by the type's filling method (an
  // unknown type is filled as "IP").  False for no device or no spec.
  bool CollectInfoForConnection(const std::optional<std::string>& connectionType, SIDevice device,
                                Dictionary* spec) const;

  bool FillCommonParams(Dictionary& spec, SIDevice device) const;
  bool FillParamsForUSB(Dictionary& spec, SIDevice device) const;
  bool FillParamsForNetwork(Dictionary& spec, SIDevice device) const;
  bool FillParamsForRendezvous(Dictionary& spec, SIDevice device) const;
  bool FillParamsForVessik(Dictionary& spec, SIDevice device) const;
  bool FillParamsForBluetooth(Dictionary& spec, SIDevice device) const;
};

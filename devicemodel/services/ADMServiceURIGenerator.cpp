#include <map>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/DMCategories.h"
#include "devicemodel/base/DMSystemUtilities.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"

namespace {

using Generate = std::optional<std::string> (*)(const ADMDeviceInfo&);

// Systems newer than 10.3 ask for the bidirectional channel.
std::string BidiSuffix() { return DMGetLocalSysVersion() > 0x1030 ? "/?bidi" : ""; }

std::optional<std::string> Param(const std::optional<PlistValue::Dictionary>& params,
                                 const char* key) {
  if (!params) return std::nullopt;
  const PlistValue* value = params->Find(key);
  if (!value) return std::nullopt;
  if (const std::string* text = value->AsString()) return *text;
  if (const std::int64_t* number = value->AsInteger()) return std::to_string(*number);
  return std::nullopt;
}

// Logs at "debug" that a value is missing; the message may show the
// record's parameters.
void Missing(const char* message, const std::optional<PlistValue::Dictionary>& params) {
  if (!DMIsLoggingEnabled()) return;
  if (params) {
    ZMFLog("debug", message, PlistValue(*params));
  } else {
    ZMFLog("debug", message, nullptr);
  }
}

// The parameter; nothing, logged with `message`, when it is missing.
std::optional<std::string> RequiredParam(const std::optional<PlistValue::Dictionary>& params,
                                         const char* key, const char* message) {
  auto value = Param(params, key);
  if (!value) Missing(message, params);
  return value;
}

// HOST[:PORT] of a network record: an IPv6 literal in brackets when a
// port follows it.
std::string HostAndPort(const std::string& ip, const std::optional<std::string>& port) {
  if (!port || port->empty()) return ip;
  const bool literal = ip.find(':') != std::string::npos;
  return (literal ? "[" + ip + "]" : ip) + ":" + *port;
}

std::optional<std::string> GenerateUSB(const ADMDeviceInfo& info) {
  const auto vendor = info.VendorName();
  const auto model = info.ModelName();
  const auto params = info.ConnectionParams();
  if (!vendor || !model) {
    Missing("ServiceInfo: cannot generate an USB URI with unknown vendor or model.", params);
    return std::nullopt;
  }
  const auto serial = RequiredParam(
      params, kSerialNumberParam,
      "ServiceInfo: cannot generate an USB URI with unknown serial number (connection "
      "parameters %@).");
  if (!serial) return std::nullopt;
  // The serial number is escaped like the names, so that one holding "&"
  // reads back whole (letters and digits stay as they are).
  return "usb://" + StringByEncodingToURLNotation(*vendor) + "/" +
         StringByEncodingToURLNotation(*model) +
         "?serial=" + StringByEncodingToURLNotation(*serial);
}

std::optional<std::string> GenerateMDNS(const ADMDeviceInfo& info) {
  const auto name = info.DeviceName();
  if (!name) {
    Missing("ServiceInfo: cannot generate an MDNS URI with unknown Bonjour name", std::nullopt);
    return std::nullopt;
  }
  return "mdns://" + StringByEncodingToURLNotation(*name) + "._pdl-datastream._tcp.local." +
         BidiSuffix();
}

std::optional<std::string> GenerateORVIP(const ADMDeviceInfo& info) {
  const auto model = info.ModelName();
  const auto params = info.ConnectionParams();
  if (!model) {
    Missing("ServiceInfo: cannot generate an ORVIP URI with unknown model", params);
    return std::nullopt;
  }
  const auto ip =
      RequiredParam(params, kIPAddressParam,
                    "ServiceInfo: cannot generate an ORVIP URI with unknown IP address (connection "
                    "parameters %@).");
  if (!ip) return std::nullopt;
  const auto mac = RequiredParam(
      params, kMACAddressParam,
      "ServiceInfo: cannot generate an ORVIP URI with unknown MAC address (connection "
      "parameters %@).");
  if (!mac) return std::nullopt;
  const auto interface = RequiredParam(
      params, kInterfaceNumberParam,
      "ServiceInfo: cannot generate an ORVIP URI with unknown interface number (connection "
      "parameters %@).");
  if (!interface) return std::nullopt;
  // The orvip form, not the older vessik one: it has room for the port, and
  // the device layer reads its host as it reads a socket URI's.
  std::string hexMAC;
  for (char c : *mac) {
    if (c != '.' && c != ':') hexMAC += c;
  }
  return "orvip://" + HostAndPort(*ip, Param(params, kIPPortParam)) +
         "/?model=" + StringByEncodingToURLNotation(*model) +
         "&mac=" + StringByEncodingToURLNotation(hexMAC) +
         "&ifid=" + StringByEncodingToURLNotation(*interface);
}

std::optional<std::string> GenerateSocket(const ADMDeviceInfo& info) {
  const auto params = info.ConnectionParams();
  const auto ip = RequiredParam(
      params, kIPAddressParam,
      "ServiceInfo: cannot generate an Socket URI with unknown IP address (connection "
      "parameters %@).");
  if (!ip) return std::nullopt;
  return "socket://" + HostAndPort(*ip, Param(params, kIPPortParam)) + BidiSuffix();
}

std::optional<std::string> GenerateBluetooth(const ADMDeviceInfo& info) {
  const auto params = info.ConnectionParams();
  const auto mac = RequiredParam(
      params, kMACAddressParam,
      "ServiceInfo: cannot generate an Bluetooth URI with unknown MAC address (connection "
      "parameters %@).");
  if (!mac) return std::nullopt;
  return "bluetooth://" + *mac;
}

// IPP and LPD are named without a generating method: they have no URI of
// their own.
const std::map<std::string, Generate, std::less<>>& GeneratorTable() {
  static const std::map<std::string, Generate, std::less<>> table = {
      {kUSBConnectionType, GenerateUSB},
      {kRendezvousConnectionType, GenerateMDNS},
      {kORVIPConnectionType, GenerateORVIP},
      {kSocketConnectionType, GenerateSocket},
      {kBluetoothConnectionType, GenerateBluetooth},
      {kIPPConnectionType, nullptr},
      {kLPDConnectionType, nullptr},
  };
  return table;
}

}  // namespace

std::optional<std::string> ADMServiceURIGenerator::GenerateURIForServiceInfo(
    const ADMDeviceInfo* info) const {
  if (!info) return std::nullopt;
  const auto type = info->ConnectionType();
  if (!type) return std::nullopt;
  const auto entry = GeneratorTable().find(*type);
  if (entry == GeneratorTable().end() || !entry->second) return std::nullopt;
  return entry->second(*info);
}

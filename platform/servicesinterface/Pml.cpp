#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/servicesinterface/DeviceRecord.h"
#include "platform/servicesinterface/OrvPml.h"
#include "platform/servicesinterface/SnmpClient.h"

namespace {

constexpr const char* kSysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr const char* kDeviceIDObject = "1.3.6.1.4.1.32473.1.2.0";

orv::si::SnmpOptions Options() {
  const orv::si::LayerOptions layer = orv::si::GetLayerOptions();
  orv::si::SnmpOptions options;
  options.port = orv::si::DefaultSnmpPort();
  options.timeout = layer.snmpTimeout;
  options.tries = layer.snmpTries;
  return options;
}

}  // namespace

struct PmlProtocolRecord {
  std::string host;  // numeric
};

struct PmlOidRecord {
  orv::si::Oid oid;
};

struct PmlValueRecord {
  orv::si::SnmpValue value;
};

struct PmlResultRecord {
  PmlValueRecord value;
};

namespace orv::si {

std::string DeviceIDOverPml(const SIDeviceRecord& device) {
  if (device.resolved.empty()) return {};
  std::optional<SnmpValue> value =
      SnmpGet(device.resolved.front(), *Oid::Parse(kDeviceIDObject), Options());
  if (!value || value->tag != SnmpValue::kOctetString) return {};
  return value->Text();
}

}  // namespace orv::si

PmlProtocol PmlProtocolCreate(SIDevice device, int) {
  if (device == nullptr || device->resolved.empty()) return nullptr;
  return new PmlProtocolRecord{device->resolved.front()};
}

void PmlProtocolDestroy(PmlProtocol protocol) { delete protocol; }

int PmlProtocolIsReachable(PmlProtocol protocol) {
  if (protocol == nullptr) return 0;
  return orv::si::SnmpGet(protocol->host, *orv::si::Oid::Parse(kSysUpTime), Options()) ? 1 : 0;
}

PmlOid PmlOidCreateWithCString(const char* dotted) {
  if (dotted == nullptr) return nullptr;
  std::optional<orv::si::Oid> oid = orv::si::Oid::Parse(dotted);
  return oid ? new PmlOidRecord{*oid} : nullptr;
}

void PmlOidDestroy(PmlOid oid) { delete oid; }

SIStatus PmlProtocolGetValue(PmlProtocol protocol, PmlOid oid, PmlResult* result) {
  if (result == nullptr) return kSIBadArgument;
  *result = nullptr;
  if (protocol == nullptr || oid == nullptr) return kSIBadArgument;
  std::optional<orv::si::SnmpValue> value = orv::si::SnmpGet(protocol->host, oid->oid, Options());
  if (!value) return kSITimeout;
  *result = new PmlResultRecord{{std::move(*value)}};
  return kSINoError;
}

void PmlResultDestroy(PmlResult result) { delete result; }

PmlValue PmlResultGetValue(PmlResult result) {
  return result == nullptr ? nullptr : &result->value;
}

char* PmlValueCopyString(PmlValue value, std::uint16_t* length) {
  if (value == nullptr || length == nullptr) return nullptr;
  std::string text = value->value.Text();
  if (text.size() > *length) text.resize(*length);
  *length = static_cast<std::uint16_t>(text.size());
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

const std::uint8_t* PmlValueGetBinary(PmlValue value, std::uint16_t capacity, std::uint8_t* buffer,
                                      std::uint16_t* length) {
  if (length != nullptr) *length = 0;
  if (value == nullptr || buffer == nullptr || length == nullptr) return nullptr;
  const std::vector<std::uint8_t>& bytes = value->value.bytes;
  const std::size_t count = std::min<std::size_t>(capacity, bytes.size());
  std::copy_n(bytes.begin(), count, buffer);
  *length = static_cast<std::uint16_t>(count);
  return buffer;
}

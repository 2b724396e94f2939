// SNMP datagrams from the network, read as answers to a fixed question.
#include <cstdint>

#include "platform/servicesinterface/SnmpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const orv::si::Oid oid = *orv::si::Oid::Parse("1.3.6.1.2.1.1.3.0");
  if (const auto value = orv::si::DecodeGetResponse(data, size, 7, oid)) value->Text();
  return 0;
}

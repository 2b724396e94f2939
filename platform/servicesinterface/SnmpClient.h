#pragma once
// A minimal SNMPv1 client: one GetRequest for one object, its GetResponse
// read back with every length checked against the datagram.  A reply of
// another request id, for another object, with an error status, truncated
// or of an unexpected type gives no value; nothing is read past the
// datagram.  The machine's SNMP configuration and MIB files are never read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::si {

// An object identifier, at least two arcs, the first 0, 1 or 2 (below 40
// the second unless the first is 2).
struct Oid {
  std::vector<std::uint32_t> arcs;
  // Dotted text ("1.3.6.1.2.1.1.3.0"); nothing when malformed.
  static std::optional<Oid> Parse(std::string_view dotted);
  bool operator==(const Oid&) const = default;
};

// A value of a response, by its BER tag.
struct SnmpValue {
  enum Tag : std::uint8_t {
    kInteger = 0x02,
    kOctetString = 0x04,
    kObjectId = 0x06,
    kIpAddress = 0x40,
    kCounter = 0x41,
    kGauge = 0x42,
    kTimeTicks = 0x43
  };
  std::uint8_t tag = 0;
  std::vector<std::uint8_t> bytes;  // the contents as sent
  std::int64_t number = 0;          // the integer types' value
  // The integer types in decimal, the octet string as it is, an address
  // dotted; an identifier dotted.
  std::string Text() const;
};

std::vector<std::uint8_t> EncodeGetRequest(std::string_view community, std::int32_t requestId,
                                           const Oid& oid);
// The value a GetResponse datagram gives for `requestId` and `oid`.
std::optional<SnmpValue> DecodeGetResponse(const std::uint8_t* data, std::size_t size,
                                           std::int32_t requestId, const Oid& oid);

struct SnmpOptions {
  std::string community = "public";
  std::uint16_t port = 161;                 // DefaultSnmpPort() for the environment's
  std::chrono::milliseconds timeout{1000};  // per try
  int tries = 2;
};

// ORV_SNMP_PORT when it names a port, else 161.
std::uint16_t DefaultSnmpPort();

// Asks the agent at `host` (a numeric IPv4 or IPv6 address: no name is
// looked up here) for the object; nothing when no fitting answer came in
// any try.
std::optional<SnmpValue> SnmpGet(const std::string& host, const Oid& oid,
                                 const SnmpOptions& options);

}  // namespace orv::si

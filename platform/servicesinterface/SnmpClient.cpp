#include "platform/servicesinterface/SnmpClient.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

namespace orv::si {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kNull = 0x05;
constexpr std::uint8_t kGetRequest = 0xA0;
constexpr std::uint8_t kGetResponse = 0xA2;

void AppendLength(std::vector<std::uint8_t>& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(std::uint8_t(length));
    return;
  }
  std::uint8_t digits[sizeof(std::size_t)];
  int n = 0;
  for (; length > 0; length >>= 8) digits[n++] = std::uint8_t(length & 0xFF);
  out.push_back(std::uint8_t(0x80 | n));
  while (n > 0) out.push_back(digits[--n]);
}

void AppendTLV(std::vector<std::uint8_t>& out, std::uint8_t tag,
               const std::vector<std::uint8_t>& contents) {
  out.push_back(tag);
  AppendLength(out, contents.size());
  out.insert(out.end(), contents.begin(), contents.end());
}

std::vector<std::uint8_t> Integer(std::int64_t value) {
  std::vector<std::uint8_t> bytes;
  // Big-endian two's complement, as short as it reads back the same.
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(value >> shift));
  std::size_t skip = 0;
  while (skip + 1 < bytes.size() && ((bytes[skip] == 0 && !(bytes[skip + 1] & 0x80)) ||
                                     (bytes[skip] == 0xFF && (bytes[skip + 1] & 0x80)))) {
    ++skip;
  }
  return {bytes.begin() + std::ptrdiff_t(skip), bytes.end()};
}

std::vector<std::uint8_t> OidContents(const Oid& oid) {
  std::vector<std::uint8_t> out;
  auto base128 = [&out](std::uint64_t arc) {
    std::uint8_t groups[10];
    int n = 0;
    do {
      groups[n++] = std::uint8_t(arc & 0x7F);
      arc >>= 7;
    } while (arc > 0);
    while (n > 1) out.push_back(std::uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
  };
  base128(std::uint64_t(oid.arcs[0]) * 40 + oid.arcs[1]);
  for (std::size_t i = 2; i < oid.arcs.size(); ++i) base128(oid.arcs[i]);
  return out;
}

// A reader of BER elements within [at, end): every length is checked
// against what is left.
struct Reader {
  const std::uint8_t* at;
  const std::uint8_t* end;

  // The next element of `tag`: its contents as a reader of their own.
  std::optional<Reader> Element(std::uint8_t tag) {
    std::uint8_t got;
    auto contents = Any(&got);
    if (!contents || got != tag) return std::nullopt;
    return contents;
  }
  std::optional<Reader> Any(std::uint8_t* tag) {
    if (end - at < 2) return std::nullopt;
    *tag = at[0];
    std::size_t length = at[1];
    const std::uint8_t* p = at + 2;
    if (length & 0x80) {
      const std::size_t n = length & 0x7F;
      if (n == 0 || n > 4 || std::size_t(end - p) < n) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < n; ++i) length = (length << 8) | *p++;
    }
    if (std::size_t(end - p) < length) return std::nullopt;
    at = p + length;
    return Reader{p, p + length};
  }
  std::size_t Size() const { return std::size_t(end - at); }
};

std::optional<std::int64_t> SignedOf(const Reader& r) {
  if (r.Size() == 0 || r.Size() > 8) return std::nullopt;
  std::int64_t value = (r.at[0] & 0x80) ? -1 : 0;
  for (const std::uint8_t* p = r.at; p < r.end; ++p) {
    value = std::int64_t(std::uint64_t(value) << 8) | *p;
  }
  return value;
}

std::optional<std::int64_t> UnsignedOf(const Reader& r) {
  // Up to 32 bits, with a leading zero byte for values of the top bit.
  if (r.Size() == 0 || r.Size() > 5 || (r.Size() == 5 && r.at[0] != 0)) return std::nullopt;
  std::int64_t value = 0;
  for (const std::uint8_t* p = r.at; p < r.end; ++p) value = (value << 8) | *p;
  return value;
}

std::optional<Oid> OidOf(const Reader& r) {
  Oid oid;
  std::uint64_t arc = 0;
  int groups = 0;
  for (const std::uint8_t* p = r.at; p < r.end; ++p) {
    if (++groups > 5) return std::nullopt;  // beyond 32 bits
    arc = (arc << 7) | (*p & 0x7F);
    if (*p & 0x80) continue;
    if (arc > 0xFFFFFFFFu + 80ull) return std::nullopt;
    if (oid.arcs.empty()) {
      const std::uint32_t first = arc < 80 ? std::uint32_t(arc / 40) : 2;
      oid.arcs.push_back(first);
      oid.arcs.push_back(std::uint32_t(arc - first * 40));
    } else {
      if (arc > 0xFFFFFFFFu) return std::nullopt;
      oid.arcs.push_back(std::uint32_t(arc));
    }
    arc = 0;
    groups = 0;
  }
  if (groups != 0 || oid.arcs.empty()) return std::nullopt;
  return oid;
}

std::int32_t NextRequestId() {
  static std::atomic<std::int32_t> next{std::int32_t(std::random_device()() & 0x3FFFFFFF) + 1};
  return next.fetch_add(1) & 0x7FFFFFFF;
}

}  // namespace

std::optional<Oid> Oid::Parse(std::string_view dotted) {
  Oid oid;
  std::size_t at = 0;
  while (at <= dotted.size()) {
    const std::size_t dot = std::min(dotted.find('.', at), dotted.size());
    const std::string_view arc = dotted.substr(at, dot - at);
    if (arc.empty() || arc.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : arc) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + std::uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    oid.arcs.push_back(std::uint32_t(value));
    at = dot + 1;
  }
  if (oid.arcs.size() < 2 || oid.arcs[0] > 2 || (oid.arcs[0] < 2 && oid.arcs[1] >= 40) ||
      oid.arcs[1] > 0xFFFFFFFFu - 80) {
    return std::nullopt;
  }
  return oid;
}

std::string SnmpValue::Text() const {
  switch (tag) {
    case kOctetString:
      return std::string(bytes.begin(), bytes.end());
    case kIpAddress: {
      std::string text;
      for (std::uint8_t b : bytes) {
        if (!text.empty()) text += '.';
        text += std::to_string(b);
      }
      return text;
    }
    case kObjectId: {
      const auto oid = OidOf(Reader{bytes.data(), bytes.data() + bytes.size()});
      std::string text;
      if (oid) {
        for (std::uint32_t arc : oid->arcs) {
          if (!text.empty()) text += '.';
          text += std::to_string(arc);
        }
      }
      return text;
    }
    default:
      return std::to_string(number);
  }
}

std::vector<std::uint8_t> EncodeGetRequest(std::string_view community, std::int32_t requestId,
                                           const Oid& oid) {
  std::vector<std::uint8_t> name, varbind, list, pdu, message, out;
  AppendTLV(name, 0x06, OidContents(oid));
  name.push_back(kNull);
  name.push_back(0);
  AppendTLV(varbind, kSequence, name);
  AppendTLV(list, kSequence, varbind);
  AppendTLV(pdu, SnmpValue::kInteger, Integer(requestId));
  AppendTLV(pdu, SnmpValue::kInteger, Integer(0));
  AppendTLV(pdu, SnmpValue::kInteger, Integer(0));
  pdu.insert(pdu.end(), list.begin(), list.end());
  AppendTLV(message, SnmpValue::kInteger, Integer(0));
  AppendTLV(message, SnmpValue::kOctetString,
            std::vector<std::uint8_t>(community.begin(), community.end()));
  AppendTLV(message, kGetRequest, pdu);
  AppendTLV(out, kSequence, message);
  return out;
}

std::optional<SnmpValue> DecodeGetResponse(const std::uint8_t* data, std::size_t size,
                                           std::int32_t requestId, const Oid& oid) {
  Reader datagram{data, data + size};
  auto message = datagram.Element(kSequence);
  if (!message) return std::nullopt;
  auto version = message->Element(SnmpValue::kInteger);
  if (!version || SignedOf(*version) != 0) return std::nullopt;
  if (!message->Element(SnmpValue::kOctetString)) return std::nullopt;
  auto pdu = message->Element(kGetResponse);
  if (!pdu) return std::nullopt;
  auto id = pdu->Element(SnmpValue::kInteger);
  if (!id || SignedOf(*id) != requestId) return std::nullopt;
  auto status = pdu->Element(SnmpValue::kInteger);
  if (!status || SignedOf(*status) != 0) return std::nullopt;
  if (!pdu->Element(SnmpValue::kInteger)) return std::nullopt;
  auto list = pdu->Element(kSequence);
  if (!list) return std::nullopt;
  auto varbind = list->Element(kSequence);
  if (!varbind) return std::nullopt;
  auto name = varbind->Element(0x06);
  if (!name || OidOf(*name) != oid) return std::nullopt;
  SnmpValue value;
  auto contents = varbind->Any(&value.tag);
  if (!contents) return std::nullopt;
  value.bytes.assign(contents->at, contents->end);
  switch (value.tag) {
    case SnmpValue::kInteger: {
      auto n = SignedOf(*contents);
      if (!n) return std::nullopt;
      value.number = *n;
      break;
    }
    case SnmpValue::kCounter:
    case SnmpValue::kGauge:
    case SnmpValue::kTimeTicks: {
      auto n = UnsignedOf(*contents);
      if (!n) return std::nullopt;
      value.number = *n;
      break;
    }
    case SnmpValue::kIpAddress:
      if (contents->Size() != 4) return std::nullopt;
      break;
    case SnmpValue::kObjectId:
      if (!OidOf(*contents)) return std::nullopt;
      break;
    case SnmpValue::kOctetString:
      break;
    default:  // null, and the exceptions "no such object" and the like
      return std::nullopt;
  }
  return value;
}

std::uint16_t DefaultSnmpPort() {
  if (const char* text = std::getenv("ORV_SNMP_PORT")) {
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && port > 0 && port < 65536) return std::uint16_t(port);
  }
  return 161;
}

std::optional<SnmpValue> SnmpGet(const std::string& host, const Oid& oid,
                                 const SnmpOptions& options) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(options.port).c_str(), &hints, &found) != 0) {
    return std::nullopt;
  }
  const int fd = socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Connected: only the agent's datagrams are received.
  const bool connected = fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  freeaddrinfo(found);
  if (!connected) {
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  std::optional<SnmpValue> value;
  for (int attempt = 0; attempt < options.tries && !value; ++attempt) {
    const std::int32_t id = NextRequestId();
    const std::vector<std::uint8_t> request = EncodeGetRequest(options.community, id, oid);
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) continue;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd watch{fd, POLLIN, 0};
      const int ready = poll(&watch, 1, int(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      std::uint8_t datagram[65536];
      const ssize_t got = recv(fd, datagram, sizeof datagram, 0);
      if (got < 0) {
        // A refusal (ICMP port unreachable) ends this try.
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      value = DecodeGetResponse(datagram, std::size_t(got), id, oid);
      if (value) break;
    }
  }
  close(fd);
  return value;
}

}  // namespace orv::si

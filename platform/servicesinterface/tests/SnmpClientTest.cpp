#include "platform/servicesinterface/SnmpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/LoopbackUdp.h"

namespace {

using orv::si::Oid;
using orv::si::SnmpValue;
using Bytes = std::vector<std::uint8_t>;

const Oid kUpTime = *Oid::Parse("1.3.6.1.2.1.1.3.0");

Bytes TLV(std::uint8_t tag, const Bytes& contents) {
  Bytes out{tag};
  if (contents.size() < 0x80) {
    out.push_back(std::uint8_t(contents.size()));
  } else {
    out.push_back(0x82);
    out.push_back(std::uint8_t(contents.size() >> 8));
    out.push_back(std::uint8_t(contents.size()));
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
const Bytes kUpTimeName{0x06, 0x08, 0x2b, 0x06, 0x01, 0x02, 0x01, 0x01, 0x03, 0x00};

// A GetResponse of `id` for the name, with the value element, status and
// PDU tag given.
Bytes Response(std::int32_t id, const Bytes& name, const Bytes& value, std::uint8_t status = 0,
               std::uint8_t pduTag = 0xA2) {
  const Bytes idBytes{std::uint8_t(id >> 24), std::uint8_t(id >> 16), std::uint8_t(id >> 8),
                      std::uint8_t(id)};
  return TLV(0x30, Cat({TLV(0x02, {0}), TLV(0x04, {'p', 'u', 'b', 'l', 'i', 'c'}),
                        TLV(pduTag, Cat({TLV(0x02, idBytes), TLV(0x02, {status}), TLV(0x02, {0}),
                                         TLV(0x30, TLV(0x30, Cat({name, value})))}))}));
}

TEST(SnmpCodecTest, ARequestIsTheStandardGet) {
  const Bytes expected = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',
                          'l',  'i',  'c',  0xa0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01,
                          0x00, 0x02, 0x01, 0x00, 0x30, 0x0e, 0x30, 0x0c, 0x06, 0x08,
                          0x2b, 0x06, 0x01, 0x02, 0x01, 0x01, 0x03, 0x00, 0x05, 0x00};
  EXPECT_EQ(orv::si::EncodeGetRequest("public", 1, kUpTime), expected);
  // Arcs above 127 take several base-128 groups; a large id several bytes.
  const Bytes request =
      orv::si::EncodeGetRequest("public", 0x12345, *Oid::Parse("1.3.6.1.4.1.32473.1.1.0"));
  const Bytes name{0x06, 0x0b, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x01, 0x01, 0x00};
  EXPECT_NE(std::search(request.begin(), request.end(), name.begin(), name.end()), request.end());
  const Bytes id{0x02, 0x03, 0x01, 0x23, 0x45};
  EXPECT_NE(std::search(request.begin(), request.end(), id.begin(), id.end()), request.end());
}

TEST(SnmpCodecTest, IdentifiersParseOnlyWhenWellFormed) {
  EXPECT_EQ(Oid::Parse("1.3.6.1")->arcs, (std::vector<std::uint32_t>{1, 3, 6, 1}));
  EXPECT_EQ(Oid::Parse("2.999.4294967295")->arcs,
            (std::vector<std::uint32_t>{2, 999, 4294967295u}));
  for (const char* bad :
       {"", "1", "1.", ".1.3", "1..3", "3.1", "1.40", "1.3.4294967296", "1.3.a"}) {
    EXPECT_FALSE(Oid::Parse(bad)) << bad;
  }
}

TEST(SnmpCodecTest, OnlyTheAnswerToTheQuestionGivesAValue) {
  const Bytes ticks = TLV(0x43, {0x00, 0x84, 0x5f, 0xed, 0x01});
  const Bytes good = Response(7, kUpTimeName, ticks);
  const auto value = orv::si::DecodeGetResponse(good.data(), good.size(), 7, kUpTime);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->tag, SnmpValue::kTimeTicks);
  EXPECT_EQ(value->number, 0x845fed01);

  const struct {
    const char* what;
    Bytes datagram;
    std::optional<std::string> text;
  } rows[] = {
      {"a string", Response(7, kUpTimeName, TLV(0x04, {'S', 'N', '1'})), "SN1"},
      {"a negative integer", Response(7, kUpTimeName, TLV(0x02, {0xff, 0x38})), "-200"},
      {"an address", Response(7, kUpTimeName, TLV(0x40, {10, 0, 0, 5})), "10.0.0.5"},
      {"a long string (long-form length)", Response(7, kUpTimeName, TLV(0x04, Bytes(300, 'x'))),
       std::string(300, 'x')},
      {"another request id", Response(8, kUpTimeName, ticks), std::nullopt},
      {"another object", Response(7, {0x06, 0x03, 0x2b, 0x06, 0x02}, ticks), std::nullopt},
      {"an error status", Response(7, kUpTimeName, ticks, 2), std::nullopt},
      {"a request, not a response", Response(7, kUpTimeName, ticks, 0, 0xA0), std::nullopt},
      {"no such object", Response(7, kUpTimeName, TLV(0x80, {})), std::nullopt},
      {"a null value", Response(7, kUpTimeName, TLV(0x05, {})), std::nullopt},
      {"an address of 5 bytes", Response(7, kUpTimeName, TLV(0x40, {1, 2, 3, 4, 5})), std::nullopt},
      {"ticks beyond 32 bits", Response(7, kUpTimeName, TLV(0x43, {1, 0, 0, 0, 0})), std::nullopt},
      {"an empty integer", Response(7, kUpTimeName, TLV(0x02, {})), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto read =
        orv::si::DecodeGetResponse(row.datagram.data(), row.datagram.size(), 7, kUpTime);
    ASSERT_EQ(read.has_value(), row.text.has_value());
    if (read) {
      EXPECT_EQ(read->Text(), *row.text);
    }
  }
  // Every shorter datagram is refused, read from a copy of exactly its size
  // (the address sanitizer sees any read past it).
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_FALSE(orv::si::DecodeGetResponse(cut.data(), cut.size(), 7, kUpTime)) << n;
  }
  // A length that claims more than is there.
  Bytes liar = good;
  liar[liar.size() - 6] = 0x7f;
  EXPECT_FALSE(orv::si::DecodeGetResponse(liar.data(), liar.size(), 7, kUpTime));
}

// An agent on loopback that answers each request first with a reply of
// another id, then with the right one.
class FakeAgent {
 public:
  FakeAgent() {
    fFd = servicesinterface_test::BoundLoopbackUdp(&fPort);
    fThread = std::thread([this] {
      std::uint8_t request[1500];
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      const ssize_t got = recvfrom(fFd, request, sizeof request, 0,
                                   reinterpret_cast<sockaddr*>(&peer), &peerLength);
      if (got < 20) return;
      // The request id: the PDU's first integer, after version and community.
      const std::size_t communityLength = request[6];
      const std::size_t idAt = 7 + communityLength + 2;
      std::int32_t id = 0;
      for (std::size_t i = 0; i < request[idAt + 1]; ++i) id = (id << 8) | request[idAt + 2 + i];
      for (const std::int32_t answer : {id + 1, id}) {
        const Bytes reply = Response(answer, kUpTimeName, TLV(0x43, {0x2a}));
        sendto(fFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
      }
    });
  }
  ~FakeAgent() {
    shutdown(fFd, SHUT_RDWR);
    fThread.join();
    close(fFd);
  }
  std::uint16_t Port() const { return fPort; }

 private:
  int fFd = -1;
  std::uint16_t fPort = 0;
  std::thread fThread;
};

TEST(SnmpClientTest, TheAnswerOfTheRightIdIsTaken) {
  FakeAgent agent;
  orv::si::SnmpOptions options;
  options.port = agent.Port();
  options.timeout = std::chrono::seconds(5);
  const auto value = orv::si::SnmpGet("127.0.0.1", kUpTime, options);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->number, 42);
}

TEST(SnmpClientTest, NoAgentIsNoValueAfterTheTries) {
  // A bound socket that never answers: each try waits out its time-out.
  std::uint16_t port = 0;
  const int silent = servicesinterface_test::BoundLoopbackUdp(&port);
  orv::si::SnmpOptions options;
  options.port = port;
  options.timeout = std::chrono::milliseconds(20);
  EXPECT_FALSE(orv::si::SnmpGet("127.0.0.1", kUpTime, options));
  // Both tries were sent.
  std::uint8_t datagram[1500];
  int requests = 0;
  while (recv(silent, datagram, sizeof datagram, MSG_DONTWAIT) > 0) ++requests;
  EXPECT_EQ(requests, 2);
  close(silent);
  // No name is looked up.
  EXPECT_FALSE(orv::si::SnmpGet("localhost", kUpTime, options));
}

TEST(SnmpClientTest, ThePortComesFromTheEnvironment) {
  orv_test::EnvironmentScope environment;
  environment.Set("ORV_SNMP_PORT", "16161");
  EXPECT_EQ(orv::si::DefaultSnmpPort(), 16161);
  environment.Set("ORV_SNMP_PORT", "0x10");
  EXPECT_EQ(orv::si::DefaultSnmpPort(), 161);
}

}  // namespace

// The SNMP client against a real agent: snmpd started by the test on a
// free loopback port, with a private configuration whose pass script
// answers the device's objects, cross-checked with snmpget.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/servicesinterface/OrvPml.h"
#include "platform/servicesinterface/SnmpClient.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LoopbackUdp.h"
#include "tests/support/ReadyProcess.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

using orv::si::Oid;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class SnmpAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/sbin/snmpd") ||
        !std::filesystem::exists("/usr/bin/snmpget")) {
      GTEST_SKIP() << "snmpd or snmpget is not installed (scripts/setup.sh installs them)";
    }
    const std::string script =
        fFolder.Write("pml.sh",
                      "#!/bin/sh\n"
                      "[ \"$1\" = -g ] || exit 0\n"
                      "case \"$2\" in\n"
                      "  .1.3.6.1.4.1.32473.1.1.0) echo \"$2\"; echo string; "
                      "echo SN-4711;;\n"
                      "  .1.3.6.1.4.1.32473.1.2.0) echo \"$2\"; echo string; "
                      "echo 'MFG:Orv;MDL:Tessel H840;';;\n"
                      "  .1.3.6.1.2.1.4.20.1.2.127.0.0.1) echo \"$2\"; echo "
                      "integer; echo 3;;\n"
                      "  .1.3.6.1.2.1.2.2.1.6.3) echo \"$2\"; echo octet; "
                      "echo 00 1b 78 0a 05 ff;;\n"
                      "esac\n");
    chmod(script.c_str(), 0700);
    const std::string config = fFolder.Write("snmpd.conf",
                                             "rocommunity public 127.0.0.1\n"
                                             "pass .1.3.6.1.4.1.32473.1 " +
                                                 script +
                                                 "\n"
                                                 "pass .1.3.6.1.2.1.4.20.1.2 " +
                                                 script +
                                                 "\n"
                                                 "pass .1.3.6.1.2.1.2.2.1.6 " +
                                                 script + "\n");
    close(servicesinterface_test::BoundLoopbackUdp(&fPort));
    const std::string persistent = "SNMP_PERSISTENT_DIR=" + fFolder.MakeFolder("persistent");
    const std::string listen = "udp:127.0.0.1:" + std::to_string(fPort);
    std::vector<std::string> args = {"/usr/sbin/snmpd",
                                     "-f",
                                     "-Lo",
                                     "-C",
                                     "-c",
                                     config,
                                     "-I",
                                     "-smux,ip,interface,ifTable,ifXTable",
                                     listen};
    // Ready once it says so: it logs its version after opening its port.
    const std::string problem =
        servicesinterface_test::SpawnUntilSaid(args, {persistent, "PATH=/usr/bin:/bin", "MIBS="}, 1,
                                               "NET-SNMP version", &fAgent, &fOutput);
    ASSERT_EQ(problem, "");
  }
  void TearDown() override {
    if (fAgent > 0) {
      kill(fAgent, SIGTERM);
      waitpid(fAgent, nullptr, 0);
    }
    if (fOutput >= 0) close(fOutput);
  }
  std::string Snmpget(const std::string& oid) const {
    return Output("SNMP_PERSISTENT_DIR=" + fFolder.PathOf("persistent") +
                  " MIBS= snmpget -v1 -c public -m '' -Oqv 127.0.0.1:" + std::to_string(fPort) +
                  " " + oid + " 2>&1");
  }

  orv_test::TempFolder fFolder{"snmpagent"};
  pid_t fAgent = 0;
  int fOutput = -1;
  std::uint16_t fPort = 0;
};

TEST_F(SnmpAgentTest, SerialInterfaceAndMACAddressAsSnmpgetReadsThem) {
  orv::si::SnmpOptions options;
  options.port = fPort;
  options.timeout = std::chrono::seconds(2);
  const auto serial =
      orv::si::SnmpGet("127.0.0.1", *Oid::Parse("1.3.6.1.4.1.32473.1.1.0"), options);
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->Text(), "SN-4711");
  std::string quoted = "\"";
  quoted += serial->Text();
  quoted += '"';
  EXPECT_EQ(quoted, Snmpget(".1.3.6.1.4.1.32473.1.1.0"));
  const auto interface =
      orv::si::SnmpGet("127.0.0.1", *Oid::Parse("1.3.6.1.2.1.4.20.1.2.127.0.0.1"), options);
  ASSERT_TRUE(interface);
  EXPECT_EQ(interface->Text(), "3");
  EXPECT_EQ(interface->Text(), Snmpget(".1.3.6.1.2.1.4.20.1.2.127.0.0.1"));
  const auto mac = orv::si::SnmpGet("127.0.0.1", *Oid::Parse("1.3.6.1.2.1.2.2.1.6.3"), options);
  ASSERT_TRUE(mac);
  EXPECT_EQ(mac->bytes, (std::vector<std::uint8_t>{0x00, 0x1b, 0x78, 0x0a, 0x05, 0xff}));
  // An object the agent does not have gives no value.
  EXPECT_FALSE(orv::si::SnmpGet("127.0.0.1", *Oid::Parse("1.3.6.1.4.1.32473.1.9.0"), options));
}

// PML on a device of the services interface: the device's names from its
// device ID, reachability, a string and the binary MAC address.
TEST_F(SnmpAgentTest, PmlOnADevice) {
  int port = 0;
  const int listener = servicesinterface_test::SilentTcpListener(&port);
  ASSERT_GE(listener, 0);
  orv_test::EnvironmentScope agent("ORV_SNMP_PORT", std::to_string(fPort));
  orv::si::LayerOptions options;
  options.snmpTimeout = std::chrono::seconds(2);
  orv::si::SetLayerOptions(options);
  SIDevice device = nullptr;
  ASSERT_EQ(
      SIDeviceCreateWithAddress(("socket://127.0.0.1:" + std::to_string(port)).c_str(), &device),
      kSINoError);
  EXPECT_STREQ(SIDeviceGetVendorName(device), "Orv");
  EXPECT_STREQ(SIDeviceGetModelName(device), "Tessel H840");
  PmlProtocol protocol = PmlProtocolCreate(device, 0);
  ASSERT_NE(protocol, nullptr);
  EXPECT_NE(PmlProtocolIsReachable(protocol), 0);
  EXPECT_EQ(PmlOidCreateWithCString("1.x.3"), nullptr);

  PmlOid serial = PmlOidCreateWithCString("1.3.6.1.4.1.32473.1.1.0");
  PmlResult result = nullptr;
  ASSERT_EQ(PmlProtocolGetValue(protocol, serial, &result), kSINoError);
  std::uint16_t length = 65000;
  char* text = PmlValueCopyString(PmlResultGetValue(result), &length);
  EXPECT_STREQ(text, "SN-4711");
  EXPECT_EQ(length, 7);
  SIDeviceReleaseString(text);
  length = 2;  // the longest string taken
  text = PmlValueCopyString(PmlResultGetValue(result), &length);
  EXPECT_STREQ(text, "SN");
  EXPECT_EQ(length, 2);
  SIDeviceReleaseString(text);
  PmlResultDestroy(result);
  PmlOidDestroy(serial);

  PmlOid mac = PmlOidCreateWithCString("1.3.6.1.2.1.2.2.1.6.3");
  ASSERT_EQ(PmlProtocolGetValue(protocol, mac, &result), kSINoError);
  std::uint8_t bytes[6] = {};
  EXPECT_EQ(PmlValueGetBinary(PmlResultGetValue(result), 6, bytes, &length), bytes);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 6),
            (std::vector<std::uint8_t>{0x00, 0x1b, 0x78, 0x0a, 0x05, 0xff}));
  PmlResultDestroy(result);
  PmlOidDestroy(mac);

  // The agent gone: unreachable, no value.
  TearDown();
  fAgent = 0;
  fOutput = -1;
  options.snmpTimeout = std::chrono::milliseconds(100);
  orv::si::SetLayerOptions(options);
  EXPECT_EQ(PmlProtocolIsReachable(protocol), 0);
  PmlOid uptime = PmlOidCreateWithCString("1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(PmlProtocolGetValue(protocol, uptime, &result), kSITimeout);
  EXPECT_EQ(result, nullptr);
  PmlOidDestroy(uptime);
  PmlProtocolDestroy(protocol);
  SIDeviceRelease(device);
  orv::si::SetLayerOptions({});
  close(listener);
}

}  // namespace

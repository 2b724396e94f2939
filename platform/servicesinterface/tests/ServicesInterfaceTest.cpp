// Devices and connections of the services interface: a socat echo server
// and a listener that never answers, both on loopback, and a USB bus
// through the recording double.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/servicesinterface/DeviceRecord.h"
#include "platform/servicesinterface/OrvServicesInterface.h"
#include "tests/support/LoopbackUdp.h"
#include "tests/support/ReadyProcess.h"
#include "tests/support/RecordingUsb.h"

namespace {

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

// With these owners an ASSERT that leaves a test early still releases everything. The tests
// declare the device before its connection, so the connection is released first.
struct DeviceDeleter {
  void operator()(SIDeviceRecord* device) const { SIDeviceRelease(device); }
};
using Device = std::unique_ptr<SIDeviceRecord, DeviceDeleter>;
struct ConnectionDeleter {
  void operator()(SIConnectionRecord* connection) const { SIConnectionRelease(connection); }
};
using Connection = std::unique_ptr<SIConnectionRecord, ConnectionDeleter>;

// Each test gets a listener of its own that completes connects but never reads or answers; the
// echo server runs only in a test that calls StartEcho.
class ServicesInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::si::LayerOptions options;
    // Short limits, as most devices here have no SNMP agent to answer and creating one would
    // otherwise wait the full default time.
    options.connectTimeout = std::chrono::milliseconds(500);
    options.snmpTimeout = std::chrono::milliseconds(50);
    options.snmpTries = 1;
    orv::si::SetLayerOptions(options);
    fSilent = servicesinterface_test::SilentTcpListener(&fSilentPort);
    ASSERT_GE(fSilent, 0);
  }
  void TearDown() override {
    // The guard matters: kill with process 0 would signal the test's whole process group. Waiting
    // for the child reaps it before the next test.
    if (fEcho > 0) {
      kill(fEcho, SIGTERM);
      waitpid(fEcho, nullptr, 0);
    }
    if (fEchoLog >= 0) close(fEchoLog);
    if (fSilent >= 0) close(fSilent);
    // The options are global to the process, so the defaults are put back.
    orv::si::SetLayerOptions({});
  }
  // socat echoing every connection, ready once it says it listens.
  void StartEcho() {
    if (!std::filesystem::exists("/usr/bin/socat")) {
      GTEST_SKIP() << "socat is not installed (scripts/setup.sh installs it)";
    }
    // The listener is opened only to learn a free port number and closed so that socat can bind
    // that port itself.
    int probe = servicesinterface_test::SilentTcpListener(&fEchoPort);
    ASSERT_GE(probe, 0);
    close(probe);
    // With "fork" each connection gets its own child and the server goes on listening. That is
    // needed because creating a device already connects once, before the test's own connection;
    // without it socat would end after the first.
    std::string listen =
        "TCP-LISTEN:" + std::to_string(fEchoPort) + ",bind=127.0.0.1,fork,reuseaddr";
    // The doubled "-d" makes socat log its notices, among them the "listening on" line the start
    // waits for.
    std::vector<std::string> args = {"/usr/bin/socat", "-d", "-d", listen, "EXEC:cat"};
    const std::string problem =
        servicesinterface_test::SpawnUntilSaid(args, {}, 2, "listening on", &fEcho, &fEchoLog);
    ASSERT_EQ(problem, "");
  }
  // Starts from a made-up non-null pointer, so an expected failure must be seen to set the result
  // to null. The URI is added to each message to tell table rows apart.
  Device Create(const std::string& uri, SIStatus expected = kSINoError) {
    SIDevice device = reinterpret_cast<SIDevice>(1);
    EXPECT_EQ(SIDeviceCreateWithAddress(uri.c_str(), &device), expected) << uri;
    if (expected != kSINoError) {
      EXPECT_EQ(device, nullptr) << uri;
    }
    return Device(device);
  }
  // Hands over the connection already open, with up to 2 seconds for the connect. The silent
  // listener is enough for that, as the kernel completes the connect without an accept.
  Connection Open(SIDevice device) {
    SIConnection connection = nullptr;
    EXPECT_EQ(SIConnectionCreate(device, "Print", &connection), kSINoError);
    EXPECT_EQ(SIConnectionOpen(connection, 2), kSINoError);
    return Connection(connection);
  }
  std::string Silent() const { return "socket://127.0.0.1:" + std::to_string(fSilentPort); }

  pid_t fEcho = 0;
  int fEchoPort = 0;
  int fEchoLog = -1;
  int fSilent = -1;
  int fSilentPort = 0;
};

// Two kinds of failure are kept apart: an address of a known form with nothing behind it gives
// kSINoSuchDevice, while an unknown scheme, or "socket:" without the two slashes, gives
// kSIUnknownAddress. In the row with user information that part holds an "@" itself, so the host
// starts after the last one.
TEST_F(ServicesInterfaceTest, DevicesExistOnlyWhenFound) {
  int closedPort = 0;
  close(servicesinterface_test::SilentTcpListener(&closedPort));
  struct Case {
    std::string uri;
    SIStatus status;
  } cases[] = {
      {Silent(), kSINoError},
      // The generated orvip form, with its port (a vessik URI names the
      // model after the host: the e2e test reaches it on the default port).
      // User information before the host is skipped.
      {"orvip://alice:S3cret@PW@127.0.0.1:" + std::to_string(fSilentPort) +
           "/?model=Model%209999&mac=001b780a05ff&ifid=1",
       kSINoError},
      {"ORVIP://127.0.0.1:" + std::to_string(fSilentPort) + "?mac=00.1b.78.0a.05.ff", kSINoError},
      {"socket://127.0.0.1:" + std::to_string(closedPort), kSINoSuchDevice},
      {"bluetooth://00:11:22:33:44:55", kSINoSuchDevice},
      {"usb://Orv/Nothing?serial=none", kSINoSuchDevice},
      {"fax://127.0.0.1", kSIUnknownAddress},
      {"socket:127.0.0.1", kSIUnknownAddress},
  };
  for (const Case& c : cases) Create(c.uri, c.status);
  // A null address and a null result pointer are refused with an error.
  EXPECT_EQ(SIDeviceCreateWithAddress(nullptr, nullptr), kSIBadArgument);

  Device device = Create(Silent());
  ASSERT_TRUE(device);
  SIAddress address = SIDeviceGetAddress(device.get());
  EXPECT_STREQ(SIAddressGetNetworkAddress(address), "127.0.0.1");
  // What a device does not have is a null pointer, not an empty string.
  EXPECT_EQ(SIAddressGetSerialNumber(address), nullptr);
  EXPECT_EQ(SIAddressGetBluetoothAddress(address), nullptr);
  EXPECT_EQ(SIDeviceGetModelName(device.get()), nullptr);  // no agent answers
  char* first = SIDeviceCopyResolvedNetworkAddress(device.get());
  EXPECT_STREQ(first, "127.0.0.1");
  // Copied strings belong to the caller and go back through the interface's own release function.
  SIDeviceReleaseString(first);
  char** all = SIDeviceCopyResolvedNetworkAddresses(device.get());
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(all[0], "127.0.0.1");
  // The array ends with a null pointer and is released as a whole, its strings with it.
  EXPECT_EQ(all[1], nullptr);
  SIDeviceReleaseStringArray(all);
}

// Channel names are matched with their case: "Print" is known, "print" is not. Creating a
// connection only checks the channel; connecting is left to the open.
TEST_F(ServicesInterfaceTest, ChannelsAndPacketSizes) {
  Device device = Create(Silent());
  ASSERT_TRUE(device);
  struct Case {
    const char* channel;
    SIStatus status;
  } cases[] = {{"Print", kSINoError},
               {"Embedded Web Server", kSINoError},
               {"Scan", kSINoSuchChannel},
               {"print", kSINoSuchChannel}};
  for (const Case& c : cases) {
    SIConnection connection = reinterpret_cast<SIConnection>(1);
    EXPECT_EQ(SIConnectionCreate(device.get(), c.channel, &connection), c.status) << c.channel;
    if (c.status != kSINoError) {
      EXPECT_EQ(connection, nullptr);
    }
    // A pointer still at its made-up start value must not be released, so null is passed in its
    // place; null is also what the refused channels pass.
    SIConnectionRelease(connection == reinterpret_cast<SIConnection>(1) ? nullptr : connection);
  }
  Connection connection = Open(device.get());
  std::uint32_t size = 0;
  EXPECT_EQ(SIConnectionGetMaxReadPacketSize(connection.get(), &size), kSINoError);
  // The exact size is left open: the test asks only that it is not zero, so a caller splitting its
  // data by it makes progress.
  EXPECT_GE(size, 1u);
  EXPECT_EQ(SIConnectionGetMaxWritePacketSize(connection.get(), &size), kSINoError);
  EXPECT_GE(size, 1u);
  EXPECT_EQ(SIConnectionGetMaxReadPacketSize(connection.get(), nullptr), kSIBadArgument);
}

// The fourth argument of a read chooses its rule: 1 waits for the full count, 0 returns once at
// least one byte is there. The fifth is the time limit in seconds, and `moved` tells how many
// bytes came, also after a time-out.
TEST_F(ServicesInterfaceTest, ReadsWaitForTheirCountOrOneByte) {
  StartEcho();
  Device device = Create("socket://127.0.0.1:" + std::to_string(fEchoPort));
  ASSERT_TRUE(device);
  Connection connection = Open(device.get());
  ASSERT_TRUE(SIConnectionIsOpen(connection.get()));
  std::uint32_t moved = 0;
  ASSERT_EQ(SIConnectionWrite(connection.get(), "hello", 5, 5, &moved), kSINoError);
  EXPECT_EQ(moved, 5u);
  char buffer[16] = {};
  // Exact: the whole count, however socat splits it.
  ASSERT_EQ(SIConnectionRead(connection.get(), buffer, 5, 1, 5, &moved), kSINoError);
  EXPECT_EQ(std::string(buffer, moved), "hello");
  // Not exact: what came, at least one byte.
  ASSERT_EQ(SIConnectionWrite(connection.get(), "ab", 2, 5, &moved), kSINoError);
  ASSERT_EQ(SIConnectionRead(connection.get(), buffer, sizeof buffer, 0, 5, &moved), kSINoError);
  EXPECT_GE(moved, 1u);
  EXPECT_EQ(std::string(buffer, moved), std::string("ab", moved));
  // If only "a" came, the "b" still on its way is read here; otherwise it would stand before "xyz"
  // in the last read.
  if (moved == 1) {
    ASSERT_EQ(SIConnectionRead(connection.get(), buffer, 1, 1, 5, &moved), kSINoError);
  }
  // Exact, more than comes: a time-out that keeps what came.
  ASSERT_EQ(SIConnectionWrite(connection.get(), "xyz", 3, 5, &moved), kSINoError);
  // Ten bytes are asked for and three come, so the read waits its 0.3 seconds and ends with moved
  // at 3.
  EXPECT_EQ(SIConnectionRead(connection.get(), buffer, 10, 1, 0.3, &moved), kSITimeout);
  EXPECT_EQ(std::string(buffer, moved), "xyz");
  EXPECT_EQ(SIConnectionClose(connection.get()), kSINoError);
  EXPECT_FALSE(SIConnectionIsOpen(connection.get()));
  // The closed connection still exists, so calls on it fail with kSINotOpen until it is released.
  EXPECT_EQ(SIConnectionRead(connection.get(), buffer, 1, 0, 1, &moved), kSINotOpen);
  EXPECT_EQ(SIConnectionWrite(connection.get(), "a", 1, 1, &moved), kSINotOpen);
}

TEST_F(ServicesInterfaceTest, SilentPeerTimesOutReadsAndWrites) {
  Device device = Create(Silent());
  ASSERT_TRUE(device);
  Connection connection = Open(device.get());
  char buffer[4];
  // Starts at 7 to show that a read without data sets the count to 0 rather than leaving it alone.
  std::uint32_t moved = 7;
  EXPECT_EQ(SIConnectionRead(connection.get(), buffer, 4, 0, 0.2, &moved), kSITimeout);
  EXPECT_EQ(moved, 0u);
  // Nobody reads: the socket buffers fill and the write's deadline ends it.
  std::vector<char> lots(64 << 20, 'x');
  EXPECT_EQ(
      SIConnectionWrite(connection.get(), lots.data(), std::uint32_t(lots.size()), 0.2, &moved),
      kSITimeout);
  // 64 << 20 is 67108864 bytes, more than the socket buffers take, so the write stops partway and
  // reports the bytes it got rid of.
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, lots.size());
}

TEST(ServicesInterfaceUsbTest, NamesComeFromTheDeviceID) {
  auto usb = std::make_shared<orv_test::RecordingUsb>();
  dev::UsbPrinter printer;
  printer.serial = "42";
  printer.bulkOut = 0x01;
  // The high bit of an endpoint address marks the direction towards the host: 0x82 is read from,
  // 0x01 written to.
  printer.bulkIn = 0x82;
  usb->printers = {printer};
  usb->deviceID = "MFG:Orv;MDL:Tessel H840;SN:CN-1;CLS:PRINTER;";
  dev::SetUsbBackendForTesting(usb);
  SIDevice device = nullptr;
  ASSERT_EQ(SIDeviceCreateWithAddress("usb://Orv/Tessel%20H840", &device), kSINoError);
  EXPECT_STREQ(SIDeviceGetVendorName(device), "Orv");
  EXPECT_STREQ(SIDeviceGetModelName(device), "Tessel H840");
  // The device ID's SN field is used, not the serial "42" that the bus gives.
  EXPECT_STREQ(SIAddressGetSerialNumber(SIDeviceGetAddress(device)), "CN-1");
  EXPECT_EQ(SIAddressGetNetworkAddress(SIDeviceGetAddress(device)), nullptr);
  EXPECT_EQ(SIDeviceCopyResolvedNetworkAddresses(device), nullptr);
  SIDeviceRelease(device);
  // The model in the address must match the printer's own, so another name finds nothing.
  EXPECT_EQ(SIDeviceCreateWithAddress("usb://Orv/Other", &device), kSINoSuchDevice);
  dev::SetUsbBackendForTesting(nullptr);
}

class ServicesInterfaceUsbIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev::UsbPrinter printer;
    printer.serial = "42";
    printer.bulkOut = 0x01;
    printer.bulkIn = 0x82;
    fUsb->printers = {printer};
    fUsb->maxPerTransfer = 4;  // every call takes several transfers
    dev::SetUsbBackendForTesting(fUsb);
    ASSERT_EQ(SIDeviceCreateWithAddress("usb://Orv/Tessel%20H840?serial=42", &fDevice), kSINoError);
  }
  void TearDown() override {
    // The device goes before the double is taken away; connections are locals of the test bodies
    // and are gone by then.
    SIDeviceRelease(fDevice);
    dev::SetUsbBackendForTesting(nullptr);
  }
  Connection Open() {
    SIConnection connection = nullptr;
    EXPECT_EQ(SIConnectionCreate(fDevice, "Print", &connection), kSINoError);
    EXPECT_EQ(SIConnectionOpen(connection, 1), kSINoError);
    return Connection(connection);
  }
  // Counts recorded calls whose text is exactly `call`, arguments included.
  int Count(const std::string& call) {
    return int(std::count(fUsb->calls.begin(), fUsb->calls.end(), call));
  }

  // Shared with the layer, so a test can change the double's behaviour and read its record while a
  // connection uses it.
  std::shared_ptr<orv_test::RecordingUsb> fUsb = std::make_shared<orv_test::RecordingUsb>();
  SIDevice fDevice = nullptr;
};

TEST_F(ServicesInterfaceUsbIOTest, PrintChannelMovesBytesThroughTheBackend) {
  SIConnection web = reinterpret_cast<SIConnection>(1);
  // A USB printer has no web channel here, although a network device accepts the same name.
  EXPECT_EQ(SIConnectionCreate(fDevice, "Embedded Web Server", &web), kSINoSuchChannel);
  EXPECT_EQ(web, nullptr);

  Connection connection = Open();
  ASSERT_TRUE(SIConnectionIsOpen(connection.get()));
  std::uint32_t moved = 0;
  ASSERT_EQ(SIConnectionWrite(connection.get(), "hello world", 11, 1, &moved), kSINoError);
  EXPECT_EQ(moved, 11u);
  // With at most 4 bytes per transfer the 11 bytes go out in three, and arrive in order.
  EXPECT_EQ(fUsb->received, "hello world");
  char buffer[64] = {};
  // Exact: the count, over two transfers; the rest of the second is kept.
  ASSERT_EQ(SIConnectionRead(connection.get(), buffer, 5, 1, 1, &moved), kSINoError);
  // Two transfers bring "@PJL" and " UST"; five bytes are handed out and "UST" waits in the
  // connection, which is what the next read returns.
  EXPECT_EQ(std::string(buffer, moved), "@PJL ");
  // Not exact: what is there.
  ASSERT_EQ(SIConnectionRead(connection.get(), buffer, sizeof buffer, 0, 1, &moved), kSINoError);
  EXPECT_EQ(std::string(buffer, moved), "UST");
  // Exact, more than comes: a time-out that keeps what came.
  EXPECT_EQ(SIConnectionRead(connection.get(), buffer, sizeof buffer, 1, 0.1, &moved), kSITimeout);
  EXPECT_EQ(std::string(buffer, moved), "ATUS DEVICE\r\n\f");
  // The printer goes away in the middle of a write.
  fUsb->failAfter = int(fUsb->received.size()) + 4;
  // The double has 11 bytes and fails after 15, so the first transfer of 4 passes and the next
  // fails; the count still tells the caller what was sent.
  EXPECT_EQ(SIConnectionWrite(connection.get(), "0123456789", 10, 1, &moved), kSIIOError);
  EXPECT_EQ(moved, 4u);
  EXPECT_EQ(SIConnectionClose(connection.get()), kSINoError);
  EXPECT_EQ(SIConnectionRead(connection.get(), buffer, 1, 0, 1, &moved), kSINotOpen);
  connection.reset();
  // The refused web channel opened nothing, or the count would be higher.
  EXPECT_EQ(Count("open 42"), 2);  // naming the device, then the connection
  EXPECT_EQ(Count("close 7"), 2);
}

TEST_F(ServicesInterfaceUsbIOTest, PrintersThatCannotTalkFail) {
  // Set only now because SetUp needed a working open to name the device. Creating the connection
  // still succeeds, as it does not touch the printer; the open is the first to fail.
  fUsb->openResult = -4;  // LIBUSB_ERROR_NO_DEVICE
  SIConnection connection = nullptr;
  ASSERT_EQ(SIConnectionCreate(fDevice, "Print", &connection), kSINoError);
  EXPECT_EQ(SIConnectionOpen(connection, 1), kSIIOError);
  EXPECT_FALSE(SIConnectionIsOpen(connection));
  SIConnectionRelease(connection);

  fUsb->openResult = 7;
  // Changed in the device's record before the connection is made. The open still succeeds, since
  // writing would be possible; the read then fails with an I/O error rather than a time-out.
  fDevice->printer.bulkIn = 0;  // a printer without a way back
  Connection oneWay = Open();
  char buffer[4];
  std::uint32_t moved = 0;
  EXPECT_EQ(SIConnectionRead(oneWay.get(), buffer, 4, 0, 1, &moved), kSIIOError);
}

// The switch belongs to the whole process, so the first check holds only while nothing earlier in
// this executable has enabled it. The second call shows that enabling twice does not turn it off
// again.
TEST(ServicesInterfaceGenericTest, GenericSupportStaysOnOnceEnabled) {
  EXPECT_EQ(SIDeviceIsEnabledGenericDeviceSupport(), 0);
  SIDeviceEnableGenericDeviceSupport();
  SIDeviceEnableGenericDeviceSupport();
  EXPECT_NE(SIDeviceIsEnabledGenericDeviceSupport(), 0);
}

}  // namespace

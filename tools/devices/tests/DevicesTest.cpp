#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "tests/support/ResolverTestSupport.h"
#include "tools/devices/DevicesReport.h"

namespace {

using dmservices_test::kPrinterURI;
using dmservices_test::Printer;
using orv_test::FakeServices;

class DevicesTest : public dmservices_test::ResolverTest {
 protected:
  int Run(const std::vector<std::string>& arguments) {
    fOut.str("");
    fErr.str("");
    return orv::devices::Run(arguments, fOut, fErr);
  }
  std::ostringstream fOut, fErr;
};

TEST_F(DevicesTest, PrintsTheResolvedRecordAndItsGeneratedURI) {
  FakeServices::AddDevice(kPrinterURI, Printer());
  ASSERT_EQ(Run({"--resolve", kPrinterURI}), 0) << fErr.str();
  EXPECT_EQ(fOut.str(),
            "URI: usb://Orv/Tessel%201?serial=S1\n"
            "deviceClass: com.orv.printer\n"
            "deviceName: Office\n"
            "modelName: Tessel 1\n"
            "vendorName: Orv\n"
            "connectionType: USB\n"
            "params:\n"
            "  SerialNumber: S1\n"
            "state: 1 (resolved)\n"
            "generated URI: usb://Orv/Tessel%201?serial=S1\n");
}

TEST_F(DevicesTest, ReportsWhatDidNotResolveAndRefusesBadArguments) {
  FakeServices::AddDevice(kPrinterURI, Printer("Acme"));
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // a line the output holds
    const char* err;  // the start of the message
  };
  const Row rows[] = {
      {{"--resolve", "usb://Orv/Tessel%201?serial=absent", "--timeout", "0.2"},
       1,
       "error: -1 Resolving timed out.\n",
       ""},
      {{"--resolve", kPrinterURI},
       1,
       "state: 2 (not resolved)\nerror: none (the device was found but reported no vendor of "
       "ours)\n",
       ""},
      {{"--resolve", "http://printer"}, 2, "", "orv-devices: not a service URI: http://printer"},
      {{"--resolve", kPrinterURI, "--timeout", "0"}, 2, "", "orv-devices: the time-out must be"},
      {{"--resolve", kPrinterURI, "--timeout", "soon"}, 2, "", "orv-devices: the time-out must be"},
      {{"--resolve"}, 2, "", "usage: orv-devices --resolve URI"},
      {{}, 2, "", "usage: orv-devices --resolve URI"},
      {{"--list"}, 2, "", "usage: orv-devices --resolve URI"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.empty() ? "(none)" : row.arguments.back());
    EXPECT_EQ(Run(row.arguments), row.status);
    EXPECT_NE(fOut.str().find(row.out), std::string::npos) << fOut.str();
    EXPECT_EQ(fErr.str().rfind(row.err, 0), 0u) << fErr.str();
  }
}

// A synchronous discovery prints each record found, one block each.
TEST_F(DevicesTest, DiscoverPrintsWhatAnswers) {
  struct Row {
    const char* name;
    bool publish;
    int status;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"one printer",
       true,
       0,
       {"deviceName: p1", "connectionType: Bluetooth", "serviceName: Print",
        "state: 1 (resolved)"}},
      {"nothing", false, 1, {"no services found"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    FakeServices::Device device = Printer();
    device.friendlyName = "p1";
    device.bluetoothAddress = "00:11:22:33:44:55";
    FakeServices::AddDevice("test://p1", device);
    std::thread publisher([&] {
      if (!row.publish) return;
      ASSERT_TRUE(FakeServices::WaitForCount("SIDiscoveryStartServiceDiscovery", 1));
      FakeServices::Post(2, "test://p1");
    });
    const int status =
        Run({"--discover", "--type", "Bluetooth", "--service", "Print", "--timeout", "0.5"});
    publisher.join();
    EXPECT_EQ(status, row.status) << fErr.str();
    for (const std::string& line : row.lines) {
      EXPECT_NE(fOut.str().find(line + "\n"), std::string::npos) << line << "\n" << fOut.str();
    }
    EXPECT_EQ(FakeServices::Count("SIDiscoveryCreate"), 1);
  }
}

// A file sent through a channel, and what the device answers, to stdout.
TEST_F(DevicesTest, ChannelSendsAFileAndReadsTheAnswer) {
  FakeServices::Device device = Printer();
  device.channels["Print"] = {};
  FakeServices::AddDevice(kPrinterURI, device);
  const std::string file = fFolder.Write("job.txt", "hello device");
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;  // a line of the messages
  };
  const std::vector<Row> rows = {
      {{"--channel", kPrinterURI, "--send", file, "--read", "0.2"},
       0,
       "hello device",
       "orv-devices: read 12 bytes\n"},
      {{"--channel", kPrinterURI, "--send", file}, 0, "", "orv-devices: wrote 12 bytes\n"},
      {{"--channel", kPrinterURI, "--send", file, "--service", "Scan"},
       1,
       "",
       "orv-devices: the write failed: error 2\n"},
      {{"--channel", kPrinterURI, "--send", fFolder.PathOf("absent")},
       2,
       "",
       "orv-devices: cannot read "},
      {{"--channel", kPrinterURI}, 2, "", "usage: orv-devices"},
      {{"--discover", "--send", file}, 2, "", "usage: orv-devices"},
      {{"--resolve", kPrinterURI, "--type", "USB"}, 2, "", "usage: orv-devices"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    EXPECT_EQ(Run(row.arguments), row.status) << fErr.str();
    EXPECT_EQ(fOut.str(), row.out);
    EXPECT_NE(fErr.str().find(row.err), std::string::npos) << fErr.str();
  }
}

// An answer that comes in pieces is read whole: until the time passes with
// nothing new.
TEST_F(DevicesTest, ChannelReadsTheWholeAnswerInPieces) {
  const std::string uri = "usb://Orv/Tessel%201?serial=T";
  FakeServices::Device device = Printer();
  device.channels["Print"] = {FakeServices::Behaviour::kTrickle, 5};
  FakeServices::AddDevice(uri, device);
  const std::string file = fFolder.Write("job.txt", "an answer in five-byte pieces");
  EXPECT_EQ(Run({"--channel", uri, "--send", file, "--read", "0.2"}), 0) << fErr.str();
  EXPECT_EQ(fOut.str(), "an answer in five-byte pieces");
  EXPECT_NE(fErr.str().find("orv-devices: read 29 bytes\n"), std::string::npos) << fErr.str();
}

}  // namespace

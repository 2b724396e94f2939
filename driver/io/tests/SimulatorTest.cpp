/*
 * Runs the driver's I/O classes against a simulated printer or back end whose behaviour is
 * scripted by property-list steps built as strings. Some tests connect over TCP to the port the
 * simulator gives. Others have it run the filter probe as a back end would and compare the text
 * the probe prints. Print data is checked against the simulator's record of received bytes,
 * usually after waiting for the expected count, because bytes arrive some time after the write
 * returns. The last group shares a fixture that puts a threaded chain end on a connected socket
 * and tries slow, stalled and dropped connections.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/ABasicIO.h"
#include "driver/io/ABiDiZMFDataChannelService.h"
#include "driver/io/ACUPSDataChannels.h"
#include "driver/io/AIODeviceInterfaces.h"
#include "driver/io/tests/IOTestLinks.h"
#include "platform/devaccess/TcpTransport.h"
#include "tests/support/IgnoreSIGPIPE.h"
#include "tests/support/PrinterSimulator.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using orv_test::Simulator;
namespace devaccess = com_orv_cups_tessel1_util_1_0::devaccess;

// One script step as a property-list fragment. The value goes in unescaped, so it must not contain
// markup characters. Steps can be joined end to end to script several answers.
std::string DeviceIDStep(const char* value) {
  return std::string("<dict><key>after-ms</key><integer>0</integer><key>device-id</key><string>") +
         value + "</string></dict>";
}

std::string Socket(int port) {
  return "socket://127.0.0.1:" + std::to_string(port) + "/?snmp=false";
}

TEST(SimulatorDeviceIDTest, OverTCPTheAnswerGoesIntoTheTemplateAndEachQueryAsksAgain) {
  Simulator printer(DeviceIDStep("Tessel H840"));
  int port = printer.Port();
  ADeviceIDService service(AOrvString(Socket(port).c_str()), ABundle(),
                           AOrvString("MFG:Orv;MDL:%@;CMD:PCL,PJL;"));
  // Both rounds must give the full ID, and the record below must hold two requests, so an answer
  // remembered from the first query would fail the test.
  for (int i = 0; i < 2; ++i) {
    AOrvString id;
    service.GetStatus(id);
    EXPECT_EQ(std::string(id.GetCString()), "MFG:Orv;MDL:Tessel H840;CMD:PCL,PJL;");
  }
  std::string record = printer.Record();
  size_t first = record.find("@PJL INFO ID");
  ASSERT_NE(first, std::string::npos);
  // The search restarts one byte past the first hit, otherwise it would find the same request
  // again.
  EXPECT_NE(record.find("@PJL INFO ID", first + 1), std::string::npos);
}

// The three cases share one error code and differ in the message: the socket has a service that
// gets no answer, while the other two schemes have no service at all.
TEST(SimulatorDeviceIDTest, NoAnswerAndNoDeviceAreNoDeviceID) {
  struct Case {
    const char* uri;  // null: the simulated printer's
    const char* message;
  };
  for (Case c :
       {Case{nullptr, "Failed to retrieve device ID"},
        Case{"file:///dev/null", "No DeviceIDService was created for this connection type"},
        // No Bluetooth transport of our own.
        Case{"bluetooth://00:1B:DC:0F:12:34/",
             "No DeviceIDService was created for this connection type"}}) {
    SCOPED_TRACE(c.message);
    // The value "never" leaves the query unanswered, which is what the first case needs.
    Simulator printer(DeviceIDStep("never"));
    int port = printer.Port();
    std::string uri = c.uri != nullptr ? c.uri : Socket(port);
    ADeviceIDService service(AOrvString(uri.c_str()), ABundle());
    // The string starts out filled so that the emptiness check at the end proves a failed query
    // clears it.
    AOrvString id("left over");
    try {
      service.GetStatus(id);
      ADD_FAILURE() << "answered";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9786);
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(id.IsEmpty());
  }
}

TEST(SimulatorDeviceIDTest, TheBackEndsSideChannelAnswersAndALateAnswerIsDropped) {
  {
    Simulator backend(DeviceIDStep("MFG:Orv;MDL:Side;"), Simulator::kBackEnd);
    EXPECT_EQ(backend.RunBackend({IO_FILTER_PROBE, "usb://Orv/Tessel", "2", "0"}),
              "ID MFG:Orv;MDL:Side;\nID MFG:Orv;MDL:Side;\n");
  }
  {
    // The first answer comes after the driver gave up; the second query
    // must not take it for its own.
    Simulator backend(DeviceIDStep("late") +
                          "<dict><key>after-ms</key><integer>2000</integer><key>device-id</key>"
                          "<string>MFG:Orv;MDL:Side;</string></dict>",
                      Simulator::kBackEnd);
    // Two queries give two lines. The first must be the error and the second the real ID, so the
    // word "late" must appear in neither.
    EXPECT_EQ(backend.RunBackend({IO_FILTER_PROBE, "usb://Orv/Tessel", "2", "3500"}),
              "ERR -9786 Failed to retrieve device ID\nID MFG:Orv;MDL:Side;\n");
  }
  {
    Simulator backend(DeviceIDStep("never"), Simulator::kBackEnd);
    // The simulated back end is present here too, yet the scheme alone decides: a file URI gets no
    // service, and the message differs from that of an unanswered query.
    EXPECT_EQ(backend.RunBackend({IO_FILTER_PROBE, "file:///tmp/out", "1", "0"}),
              "ERR -9786 No DeviceIDService was created for this connection type\n");
  }
}

// Through a CUPS back end a Bluetooth queue prints as any other: the
// connection type of its scheme, its chain on the filter's standard output,
// and the device ID from the back end's side channel.
TEST(SimulatorDeviceIDTest, AJobThroughTheBackEndOfABluetoothOrUSBQueue) {
  struct Case {
    const char* uri;
    const char* chain;
    const char* connection;
  };
  for (Case c :
       {Case{"bluetooth://00:1B:DC:0F:12:34/", "AIOThreadedBluetoothInterfaceFactory", "Bluetooth"},
        Case{"usb://Orv/Tessel%20H840?serial=1", "AIOThreadedUSBInterfaceFactory", "USB"}}) {
    SCOPED_TRACE(c.uri);
    Simulator backend(DeviceIDStep("MFG:Orv;MDL:Tessel H840;"), Simulator::kBackEnd);
    std::size_t const size = 300000;
    EXPECT_EQ(backend.RunBackend({IO_FILTER_PROBE, c.uri, "job", ORV_DRIVER_BUNDLE_DIR, c.chain,
                                  std::to_string(size)}),
              std::string("CONNECTION ") + c.connection + "\nID MFG:Orv;MDL:Tessel H840;\n");
    std::string job;
    // The expected job, computed here independently of the probe. i * 7 alone repeats every 256
    // bytes, so i / 4096 shifts the pattern by one in each 4096-byte block: offset 0 holds 0 and
    // offset 4096 holds 1 (28672 + 1, low eight bits). A lost or swapped block therefore shows up
    // as a mismatch.
    for (std::size_t i = 0; i < size; ++i) job += static_cast<char>(i * 7 + i / 4096);
    // Compared inside EXPECT_TRUE so that a failure prints the received size and not 300000 raw
    // bytes.
    EXPECT_TRUE(backend.Record() == job) << backend.Record().size();
  }
}

std::string StatusStep(const char* when, const char* state) {
  return std::string("<dict><key>after-ms</key><integer>") + when +
         "</integer><key>status</key><dict><key>printer-state</key><string>" + state +
         "</string></dict></dict>";
}

TEST(SimulatorStatusTest, TheStatusKeysThePrinterReports) {
  {
    // Tool modes: asked over TCP.
    Simulator printer(StatusStep("0", "kOutOfPaperState"));
    int port = printer.Port();
    using namespace com_orv_cups_tessel1_util_1_0;
    AZMFAccessorBundle accessor{ABundle()};
    CFStringRef uri =
        CFStringCreateWithCString(nullptr, Socket(port).c_str(), kCFStringEncodingUTF8);
    const void* keys[] = {CFSTR("status-protocol")};
    const void* values[] = {CFSTR("pjl-ustatus")};
    CFDictionaryRef configuration = CFDictionaryCreate(
        nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    DMEngineRef processor = accessor.DMCreateStatusTemplateProcessor(uri, configuration, nullptr);
    accessor.DMStatusTemplateStartNewSession(processor, true);
    CFTypeRef state = accessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("printer-state"));
    // This has to stop the test on null, because CFRelease below must not be given a null
    // reference.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(AOrvString(static_cast<CFStringRef>(state)), AOrvString("kOutOfPaperState"));
    // The value came from a Create call, so the caller releases it.
    CFRelease(state);
    // A key the printer did not report gives null and no exception.
    EXPECT_EQ(accessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("pens-error")), nullptr);
    accessor.DMEngineRelease(processor);
    CFRelease(configuration);
    CFRelease(uri);
  }
  {
    // Filter mode: the job header turns on unsolicited blocks on fd 3.
    Simulator backend(StatusStep("0", "kPaperJamState"), Simulator::kBackEnd);
    EXPECT_EQ(
        backend.RunBackend({IO_FILTER_PROBE, "usb://Orv/Tessel", "status", "printer-state", "300"}),
        "STATUS kPaperJamState\n");
  }
  {
    // With an empty script the printer reports nothing, and the probe must print null instead of
    // an error.
    Simulator backend("", Simulator::kBackEnd);
    EXPECT_EQ(
        backend.RunBackend({IO_FILTER_PROBE, "usb://Orv/Tessel", "status", "printer-state", "300"}),
        "STATUS null\n");
  }
}

TEST(SimulatorTwoWayTest, TheDeviceModelChannelTalksToThePrinterItself) {
  Simulator printer("");
  int port = printer.Port();
  std::string uri = Socket(port);
  {
    ABiDiZMFDataChannelService channel(AOrvString(uri.c_str()), ABundle());
    EXPECT_FALSE(channel.IsOpened());
    channel.Open();
    ASSERT_TRUE(channel.IsOpened());
    channel.Write("two-way", 7);
    char buffer[16];
    // Goes in as the buffer's capacity and comes back as the number of bytes read.
    unsigned long length = sizeof buffer;
    channel.Read(buffer, &length);  // the printer sends nothing: no bytes, no error
    EXPECT_EQ(length, 0u);
    channel.Close();
    EXPECT_FALSE(channel.IsOpened());
    // The read above left 0 here. Restoring the capacity makes the next read a normal request that
    // fails only because the channel is closed.
    length = sizeof buffer;
    try {
      channel.Read(buffer, &length);
      ADD_FAILURE() << "read";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9782);
      EXPECT_STREQ(e.what(), "Connection is not opened or unexpectedly closed...");
    }
  }
  ASSERT_TRUE(printer.WaitForRecord(7));
  EXPECT_EQ(printer.Record(), "two-way");

  // Asked for two ways in a process without a back-channel read, the facade
  // takes the device-model channel of the URI and keeps the kind.
  ABiDiCUPSDataChannelService::SetLookupForTesting(
      []() -> ABiDiCUPSDataChannelService::BackChannelRead { return nullptr; });
  {
    ABasicIO io(new ABasicIOImpl(ABucket()));
    ABucket bucket;
    bucket.Set(kIOTypeKey, kIOTypeBiDi);
    bucket.Set(kIODeviceURIKey, AOrvString(uri.c_str()));
    io.Open(bucket);
    EXPECT_EQ(bucket.Find<EIOTypeValue>(kIOTypeKey), kIOTypeBiDi);
    io.WriteToDevice(" facade", 7);
    io.Close();
  }
  // The lookup is set through a static method and would outlive this test, so it is cleared before
  // other tests run.
  ABiDiCUPSDataChannelService::SetLookupForTesting(nullptr);
  // The record runs on across both connections: 7 bytes from the channel and 7 from the facade
  // make 14.
  ASSERT_TRUE(printer.WaitForRecord(14));
  EXPECT_EQ(printer.Record(), "two-way facade");
  // Standard output was not closed on the way.
  EXPECT_NE(::fcntl(1, F_GETFD), -1);
}

// A chain end writing to the AppSocket printer over a TCP connection (the
// socket back end's part).
class SimulatorChainTest : public testing::Test {
 protected:
  // Connects to the printer, creates the chain end and opens it on the socket in place of standard
  // output. The link and descriptor stay in the fixture for TearDown.
  AIODirectInterface* Open(Simulator& printer) {
    int port = printer.Port();
    fFd = devaccess::TcpConnect("127.0.0.1", port, 5000);
    EXPECT_GE(fFd, 0);
    // A small send buffer keeps the kernel from swallowing much of the job, so a printer that
    // stops reading soon blocks the writer.
    int small = 8192;
    ::setsockopt(fFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ABasicIO basicIO(new ABasicIOImpl(ABucket()));
    fLink = dynamic_cast<AIODirectInterface*>(ACRIOInterface::Create(
        AOrvString("AIOThreadedRendezvousInterfaceFactory"), fConnection, basicIO, nullptr));
    ABucket bucket;
    bucket.Set(kIOStdOutFdKey, fFd);
    fLink->OpenIO(bucket);
    return fLink;
  }
  // The link goes first because it writes to the descriptor closed after it. Both guards allow for
  // a test that never got as far as opening them.
  void TearDown() override {
    if (fLink != nullptr) fLink->Release();
    if (fFd >= 0) ::close(fFd);
  }
  static std::string Job(size_t size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }
  // Hands the job over in runs of 4096 bytes, the last one shorter if the size is no multiple. A
  // 512 KiB job makes 128 calls.
  void WriteRuns(const std::string& job) {
    for (size_t at = 0; at < job.size(); at += 4096) {
      fLink->ToDevice(job.data() + at, std::min<size_t>(4096, job.size() - at), kCmdStateNone);
    }
  }

  ANullConnection fConnection;
  AIODirectInterface* fLink = nullptr;
  int fFd = -1;
};

TEST_F(SimulatorChainTest, BytesArriveUnchangedAlsoAtASlowPrinter) {
  Simulator printer(
      "<dict><key>after-bytes</key><integer>65536</integer>"
      "<key>delay-ms</key><integer>1</integer></dict>");
  Open(printer);
  std::string job = Job(512 * 1024);
  WriteRuns(job);
  // The link is closed before the wait, so that the whole job has been handed on when the record
  // is checked.
  fLink->CloseIO();
  ASSERT_TRUE(printer.WaitForRecord(job.size()));
  EXPECT_TRUE(printer.Record() == job);
}

// The printer pauses after 64 KiB and then goes on. The stall must only delay the writer: an
// exception or a missing byte fails the test.
TEST_F(SimulatorChainTest, APrinterThatStopsReadingHoldsTheWriterUntilItReadsAgain) {
  Simulator printer(
      "<dict><key>after-bytes</key><integer>65536</integer>"
      "<key>stop-reading</key><integer>300</integer></dict>");
  Open(printer);
  std::string job = Job(1024 * 1024);
  WriteRuns(job);
  fLink->CloseIO();
  ASSERT_TRUE(printer.WaitForRecord(job.size()));
  EXPECT_TRUE(printer.Record() == job);
}

TEST_F(SimulatorChainTest, APrinterThatStopsForGoodHoldsTheWriterUntilCancel) {
  Simulator printer(
      "<dict><key>after-bytes</key><integer>65536</integer>"
      "<key>stop-reading</key><integer>0</integer></dict>");
  Open(printer);
  std::string job = Job(4 * 1024 * 1024);
  // Both flags are set on the writer thread and read on this one, hence atomics.
  std::atomic<int> code{0};
  std::atomic<bool> returned{false};
  // The write blocks for good, so it needs its own thread. The exception is caught inside it
  // because one leaving a thread function ends the process.
  std::thread writer([&] {
    try {
      WriteRuns(job);
    } catch (AOrvException const& e) {
      code = e.GetCode();
    }
    returned = true;
  });
  ASSERT_TRUE(printer.WaitForRecord(65536));
  // Gives a writer that is not held back the time to finish and set the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned);  // held while the printer does not read
  // Must come before the join: the abort is what frees the blocked writer, and the join would
  // otherwise wait forever.
  fLink->AbortIO();
  writer.join();
  // The write cut by the abort fails; runs after it are dropped by the
  // closed link.  Either way the job did not reach the printer.
  EXPECT_TRUE(code == 0 || code == -9783) << code;
  EXPECT_LT(printer.Record().size(), job.size());
}

TEST_F(SimulatorChainTest, ADropMidJobReachesTheWriterAsAWriteFailure) {
  for (const char* drop : {"rst", "fin"}) {
    SCOPED_TRACE(drop);
    // One fixture serves both passes, so the previous link and socket are let go here. On the
    // first pass there is nothing to release. Resetting the members keeps a later TearDown from
    // releasing them twice.
    TearDown();
    fLink = nullptr;
    fFd = -1;
    Simulator printer(std::string("<dict><key>after-bytes</key><integer>262144</integer>"
                                  "<key>drop</key><string>") +
                      drop + "</string></dict>");
    Open(printer);
    // Far more than the 256 KiB after which the connection drops, so buffering cannot hide the
    // loss and some run has to fail.
    std::string job = Job(8 * 1024 * 1024);
    try {
      WriteRuns(job);
      ADD_FAILURE() << "the whole job was written";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9783);
      EXPECT_STREQ(e.what(), "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
    }
  }
}

}  // namespace

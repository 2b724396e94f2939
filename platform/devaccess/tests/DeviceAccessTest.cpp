#include <gtest/gtest.h>

#include <libusb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <string>
#include <vector>
#include "platform/orvutils/AOrvException.h"

#include "platform/cf/CFHolder.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/devaccess/DMHandles.h"
#include "platform/devaccess/UsbTransport.h"
#include "tests/support/RecordingUsb.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using namespace com_orv_cups_tessel1_util_1_0::devaccess;
using orv::cf::CFHolder;
using orv_test::RecordingUsb;

// The configuration of a status processor that speaks `protocol`.
CFHolder<CFDictionaryRef> Protocol(CFStringRef protocol) {
  const void* keys[] = {CFSTR("status-protocol")};
  const void* values[] = {protocol};
  return CFHolder<CFDictionaryRef>(CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

TEST(DeviceURITest, SchemesHostsAndPorts) {
  struct Case {
    const char* uri;
    bool served;
    const char* scheme;
    const char* host;
    int port;
  };
  for (Case c :
       {Case{"socket://127.0.0.1:9101/?snmp=false", true, "socket", "127.0.0.1", 9101},
        Case{"socket://printer.local", true, "socket", "printer.local", 9100},
        Case{"socket://user:secret@printer:9102", true, "socket", "printer", 9102},
        Case{"socket://[::1]:9103", true, "socket", "::1", 9103},
        Case{"socket://[::1]", true, "socket", "::1", 9100},
        Case{"SOCKET://host", true, "socket", "host", 9100},
        Case{"socket://host:0", false, "", "", 0}, Case{"socket://host:65536", false, "", "", 0},
        Case{"socket://host:12ab", false, "", "", 0}, Case{"socket://:9100", false, "", "", 0},
        Case{"socket://[::1", false, "", "", 0},
        Case{"usb://Orv/Tessel%20H840?serial=42", true, "usb", "", 0},
        Case{"usb://", false, "", "", 0},
        Case{"dnssd://Tessel._pdl-datastream._tcp.local./", true, "dnssd",
             "Tessel._pdl-datastream._tcp.local.", 0},
        Case{"mdns://Tessel", true, "mdns", "Tessel", 0},
        Case{"file:///dev/null", true, "file", "", 0},
        Case{"ipp://host/printers/x", false, "", "", 0}, Case{"/dev/usb/lp0", false, "", "", 0},
        Case{"", false, "", "", 0}}) {
    SCOPED_TRACE(c.uri);
    DeviceAddress address;
    ASSERT_EQ(ParseDeviceURI(c.uri, address), c.served);
    if (!c.served) continue;
    EXPECT_EQ(address.scheme, c.scheme);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
}

class UsbTest : public testing::Test {
 protected:
  void SetUp() override {
    fUsb = std::make_shared<RecordingUsb>();
    UsbPrinter printer;
    printer.serial = "42";
    printer.configuration = 1;
    printer.interface = 2;
    printer.alternate = 1;
    printer.bulkOut = 0x01;
    printer.bulkIn = 0x82;
    fUsb->printers = {printer};
    SetUsbBackendForTesting(fUsb);
  }
  void TearDown() override { SetUsbBackendForTesting(nullptr); }
  CFStringRef URI(const char* text) {
    fUri.reset(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
    return fUri.get();
  }
  // A "pjl-ustatus" processor for the printer on the bus.
  DMEngineRef StatusProcessor() {
    return fAccessor.DMCreateStatusTemplateProcessor(CFSTR("usb://Orv/Tessel?serial=42"),
                                                     Protocol(CFSTR("pjl-ustatus")).get(), nullptr);
  }

  std::shared_ptr<RecordingUsb> fUsb;
  AZMFAccessorBundle fAccessor{ABundle()};
  CFHolder<CFStringRef> fUri;  // the last URI()
};

std::string Text(CFStringRef text) {
  char buffer[1024];
  CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

TEST_F(UsbTest, TheDeviceIDIsTheClassRequestOfThePrintersInterface) {
  DMEngineRef info = fAccessor.DMCreateServiceInfo(URI("usb://Orv/Tessel%20H840?serial=42"));
  ASSERT_NE(info, nullptr);
  DMEngineRef engine = fAccessor.DMCreateDeviceIDEngine(info);
  const CFHolder<CFStringRef> id(fAccessor.DMCreateDeviceIDString(engine, nullptr));
  ASSERT_TRUE(id);
  EXPECT_EQ(Text(id.get()), fUsb->deviceID);
  // Found by serial; GET_DEVICE_ID: 0xA1, request 0, configuration,
  // interface << 8 | alternate.
  EXPECT_EQ(fUsb->calls,
            (std::vector<std::string>{"list", "open 42", "control 161 0 1 513 1024", "close 7"}));
  fAccessor.DMEngineRelease(engine);
  fAccessor.DMEngineRelease(info);
}

TEST_F(UsbTest, WithoutASerialThePrinterIsFoundByMakeAndModel) {
  for (auto [uri, found] :
       {std::pair{"usb://Orv/Tessel%20H840", true}, std::pair{"usb://Orv/Tessel%20C620", false},
        std::pair{"usb://Orv/Tessel%20H840?serial=43", false}}) {
    SCOPED_TRACE(uri);
    DMEngineRef info = fAccessor.DMCreateServiceInfo(URI(uri));
    DMEngineRef engine = fAccessor.DMCreateDeviceIDEngine(info);
    const CFHolder<CFStringRef> id(fAccessor.DMCreateDeviceIDString(engine, nullptr));
    EXPECT_EQ(static_cast<bool>(id), found);
    fAccessor.DMEngineRelease(engine);
    fAccessor.DMEngineRelease(info);
  }
}

TEST_F(UsbTest, WritesLoopOverBulkTransfersUntilDoneOrAnError) {
  DMEngineRef info = fAccessor.DMCreateServiceInfo(URI("usb://Orv/Tessel?serial=42"));
  DMEngineRef channel = fAccessor.DMCreateDataChannelEngine(info, 0);
  ASSERT_NE(channel, nullptr);
  EXPECT_FALSE(fAccessor.DMIsOpenedDataChannel(channel));
  fAccessor.DMOpenDataChannel(channel);
  EXPECT_TRUE(fAccessor.DMIsOpenedDataChannel(channel));
  std::string job(10000, 'j');
  for (std::size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>(i * 7);
  const CFHolder<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(job.data()), job.size()));
  fUsb->timeOutPartly = true;
  EXPECT_EQ(fAccessor.DMWriteDataDataChannel(channel, data.get(), job.size()),
            static_cast<CFIndex>(job.size()));
  EXPECT_TRUE(fUsb->received == job);
  EXPECT_EQ(std::count(fUsb->calls.begin(), fUsb->calls.end(), "bulk 1 10000"), 1);
  EXPECT_EQ(std::count(fUsb->calls.begin(), fUsb->calls.end(), "bulk 1 1808"), 1);
  // A lost device ends the write short.
  fUsb->failAfter = 12000;
  EXPECT_EQ(fAccessor.DMWriteDataDataChannel(channel, data.get(), job.size()), 4096);
  const CFHolder<CFMutableDataRef> buffer(CFDataCreateMutable(nullptr, 0));
  CFIndex n = fAccessor.DMReadDataDataChannel(channel, buffer.get(), 64, 0.1);
  EXPECT_EQ(n, 22);
  EXPECT_EQ(CFDataGetLength(buffer.get()), 22);
  fAccessor.DMCloseDataChannel(channel);
  EXPECT_FALSE(fAccessor.DMIsOpenedDataChannel(channel));
  EXPECT_EQ(fUsb->calls.back(), "close 7");
  fAccessor.DMEngineRelease(channel);
  fAccessor.DMEngineRelease(info);
}

// The tool modes ask a USB printer for its status on its bulk endpoints
// and read the reply up to its form feed, over as many transfers as it
// takes.
TEST_F(UsbTest, TheStatusIsAskedOnTheBulkEndpoints) {
  struct Case {
    const char* name;
    std::string reply;
    int perTransfer;
    const char* state;  // null: unanswered
    int code;           // of the session
  };
  std::string const block = "@PJL INFO STATUS\r\nprinter-state=kOutOfPaperState\r\n\f";
  for (const Case& c :
       {Case{"one transfer", block, 4096, "kOutOfPaperState", 0},
        Case{"in pieces", "\x1b%-12345X" + block + "@PJL", 5, "kOutOfPaperState", 0},
        // An answer that never ends is one that does not parse.
        Case{"no form feed", block.substr(0, block.size() - 1), 4096, nullptr, -9782},
        Case{"silent", "", 4096, nullptr, 0}}) {
    SCOPED_TRACE(c.name);
    fUsb->calls.clear();
    fUsb->received.clear();
    fUsb->inbound = c.reply;
    fUsb->maxPerTransfer = c.perTransfer;
    DMEngineRef processor = StatusProcessor();
    int code = 0;
    try {
      fAccessor.DMStatusTemplateStartNewSession(processor, true);
    } catch (const AOrvException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code);
    const CFHolder<CFTypeRef> state(
        fAccessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("printer-state")));
    EXPECT_EQ(static_cast<bool>(state), c.state != nullptr);
    if (state) {
      EXPECT_EQ(Text(static_cast<CFStringRef>(state.get())), c.state);
    }
    EXPECT_EQ(fUsb->received, "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X");
    ASSERT_GE(fUsb->calls.size(), 2u);
    EXPECT_EQ(fUsb->calls.front(), "list");
    EXPECT_EQ(fUsb->calls.back(), "close 7");
    fAccessor.DMEngineRelease(processor);
  }
  // No such printer: nothing is asked and nothing answered.
  fUsb->printers.clear();
  fUsb->calls.clear();
  DMEngineRef processor = StatusProcessor();
  fAccessor.DMStatusTemplateStartNewSession(processor, true);
  EXPECT_EQ(fAccessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("printer-state")),
            nullptr);
  EXPECT_EQ(fUsb->calls, std::vector<std::string>{"list"});
  fAccessor.DMEngineRelease(processor);
}

TEST_F(UsbTest, AFilterAndAFileHaveNoUsbChannel) {
  DMEngineRef file = fAccessor.DMCreateServiceInfo(URI("file:///dev/null"));
  EXPECT_EQ(fAccessor.DMCreateDeviceIDEngine(file), nullptr);
  EXPECT_EQ(fAccessor.DMCreateDataChannelEngine(file, 0), nullptr);
  fAccessor.DMEngineRelease(file);
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  DMEngineRef usb = fAccessor.DMCreateServiceInfo(URI("usb://Orv/Tessel?serial=42"));
  EXPECT_EQ(fAccessor.DMCreateDataChannelEngine(usb, 0), nullptr);  // the back end owns it
  AZMFAccessorBundle::SetRunMode(DMRunMode::kTool);
  fAccessor.DMEngineRelease(usb);
  EXPECT_TRUE(fUsb->calls.empty());
}

}  // namespace

namespace {

TEST(StatusBlockTest, KeyValueLinesOfOneBlockOrNothing) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* block;
    bool parses;
    Values values;
  };
  for (const Case& c :
       {Case{"@PJL USTATUS DEVICE\r\nprinter-state=kIdleState\r\nink=low=ish\r\n\f",
             true,
             {{"printer-state", "kIdleState"}, {"ink", "low=ish"}}},
        Case{"@PJL USTATUS DEVICE\nprinter-state=\n\f", true, {{"printer-state", ""}}},
        Case{"@PJL USTATUS DEVICE\r\n\f", true, {}},
        Case{"@PJL USTATUS DEVICE\r\nprinter-state kIdleState\r\n\f", false, {}},
        Case{"@PJL USTATUS DEVICE\r\n=kIdleState\r\n\f", false, {}},
        Case{"@PJL USTATUS DEVICE\r\nprinter-state=kIdleState\r\n", false, {}},
        Case{"@PJL INFO STATUS\r\nprinter-state=kIdleState\r\n\f", false, {}},
        Case{"", false, {}}}) {
    SCOPED_TRACE(c.block);
    Values values = {{"stale", "value"}};
    EXPECT_EQ(ParseStatusBlock(c.block, "@PJL USTATUS DEVICE", values), c.parses);
    EXPECT_EQ(values, c.values);
  }
}

TEST(StatusBlockTest, OnlyTheOwnProtocolAndARealDeviceGetAProcessor) {
  AZMFAccessorBundle accessor{ABundle()};
  CFStringRef uri = CFSTR("socket://127.0.0.1:9");
  EXPECT_THROW(accessor.DMCreateStatusTemplateProcessor(uri, nullptr, nullptr), AOrvException);
  const CFHolder<CFDictionaryRef> snmpHeld = Protocol(CFSTR("snmp"));
  const CFHolder<CFDictionaryRef> pjlHeld = Protocol(CFSTR("pjl-ustatus"));
  CFDictionaryRef snmp = snmpHeld.get();
  CFDictionaryRef pjl = pjlHeld.get();
  EXPECT_THROW(accessor.DMCreateStatusTemplateProcessor(uri, snmp, nullptr), AOrvException);
  EXPECT_THROW(accessor.DMCreateStatusTemplateProcessor(CFSTR("file:///x"), pjl, nullptr),
               AOrvException);
  // Nobody listens on the discard port: the session answers nothing.
  DMEngineRef processor = accessor.DMCreateStatusTemplateProcessor(uri, pjl, nullptr);
  accessor.DMStatusTemplateStartNewSession(processor, true);
  EXPECT_EQ(accessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("printer-state")), nullptr);
  accessor.DMEngineRelease(processor);
}

// A status session's failure code (0 when it succeeds) and the value of
// "printer-state" after it ("(none)" when unanswered).
struct SessionAnswer {
  int code = 0;
  std::string state;
};

SessionAnswer StartSession(AZMFAccessorBundle& accessor, DMEngineRef processor) {
  SessionAnswer answer;
  try {
    accessor.DMStatusTemplateStartNewSession(processor, true);
  } catch (const AOrvException& e) {
    answer.code = e.GetCode();
  }
  const CFHolder<CFTypeRef> value(
      accessor.DMCreateStatusTemplateValueForKey(processor, CFSTR("printer-state")));
  answer.state = value ? AOrvString(static_cast<CFStringRef>(value.get())).GetCString() : "(none)";
  return answer;
}

// Filter mode: the blocks the printer sent on the back channel (fd 3)
// since the last session; the last complete one answers.  Sessions of one
// processor in a row, each after the bytes of its row.
TEST(StatusBlockTest, TheLastBackChannelBlockAnswersOrFailsTheSession) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  const int saved = ends[0] == 3 ? -1 : ::dup(3);
  if (ends[0] != 3) {
    ASSERT_EQ(3, ::dup2(ends[0], 3));
    ::close(ends[0]);
  }
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
  AZMFAccessorBundle accessor{ABundle()};
  const CFHolder<CFDictionaryRef> pjlHeld = Protocol(CFSTR("pjl-ustatus"));
  CFDictionaryRef pjl = pjlHeld.get();
  DMEngineRef processor =
      accessor.DMCreateStatusTemplateProcessor(CFSTR("socket://127.0.0.1:9"), pjl, nullptr);
  auto block = [](const char* state) {
    return std::string("@PJL USTATUS DEVICE\r\nprinter-state=") + state + "\r\n\f";
  };
  std::string const bad = "printer-state kIdleState\r\n\f";  // no echo, no "="
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    const char* state;  // null: unanswered
  } const cases[] = {
      {"a block", block("kIdleState"), 0, "kIdleState"},
      {"nothing new: the last block answers", "", 0, "kIdleState"},
      {"no form feed yet", "@PJL USTATUS DEV", 0, "kIdleState"},
      {"no form feed within 64 KiB", std::string(70000, 'x'), -9782, nullptr},
      {"a block again", block("kPrintingState"), 0, "kPrintingState"},
      {"a bad block after a good one", block("kIdleState") + bad, -9782, nullptr},
      {"a good block after a bad one", bad + block("kOutOfPaperState"), 0, "kOutOfPaperState"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(static_cast<ssize_t>(c.bytes.size()),
              c.bytes.empty() ? 0 : ::write(ends[1], c.bytes.data(), c.bytes.size()));
    const SessionAnswer answer = StartSession(accessor, processor);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.state, c.state != nullptr ? c.state : "(none)");
  }
  accessor.DMEngineRelease(processor);
  AZMFAccessorBundle::SetRunMode(DMRunMode::kTool);
  ::close(ends[1]);
  if (saved >= 0) {
    ::dup2(saved, 3);
    ::close(saved);
  } else {
    ::close(3);
  }
}

// Over TCP, against the simulated printer answering `status` (a plist
// value: a dictionary of keys, or "garbled").
class StatusPrinter {
 public:
  explicit StatusPrinter(const std::string& status) {
    char pattern[] = "/tmp/devaccess-sim-XXXXXX";
    fDir = ::mkdtemp(pattern);
    std::ofstream(fDir + "/script.plist")
        << "<plist version=\"1.0\"><array><dict><key>after-ms</key><integer>0</integer>"
           "<key>status</key>"
        << status << "</dict></array></plist>";
    std::string script = fDir + "/script.plist", record = fDir + "/record", port = fDir + "/port";
    fPid = ::fork();
    if (fPid == 0) {
      ::execl(PRINTER_SIM, PRINTER_SIM, "appsocket", "--script", script.c_str(), "--record",
              record.c_str(), "--port-file", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 5000 && !std::filesystem::exists(port); ++i) ::usleep(1000);
    std::ifstream in(port);
    in >> fPort;
  }
  ~StatusPrinter() {
    ::kill(fPid, SIGTERM);
    ::waitpid(fPid, nullptr, 0);
    std::filesystem::remove_all(fDir);
  }
  std::string URI() const { return "socket://127.0.0.1:" + std::to_string(fPort); }

 private:
  std::string fDir;
  pid_t fPid = -1;
  int fPort = 0;
};

TEST(StatusBlockTest, AnAnswerThatDoesNotParseFailsItsSession) {
  AZMFAccessorBundle accessor{ABundle()};
  const CFHolder<CFDictionaryRef> pjlHeld = Protocol(CFSTR("pjl-ustatus"));
  CFDictionaryRef pjl = pjlHeld.get();
  struct Case {
    const char* status;
    bool fails;
    const char* state;  // the value of "printer-state", null: none
  };
  for (const Case& c : {Case{"<dict><key>printer-state</key><string>kIdleState</string></dict>",
                             false, "kIdleState"},
                        Case{"<string>garbled</string>", true, nullptr},
                        // The answer ends without its form feed.
                        Case{"<string>unterminated</string>", true, nullptr}}) {
    SCOPED_TRACE(c.status);
    StatusPrinter printer(c.status);
    AOrvString uri(printer.URI().c_str());
    DMEngineRef processor =
        accessor.DMCreateStatusTemplateProcessor(uri.GetCFString(), pjl, nullptr);
    const SessionAnswer answer = StartSession(accessor, processor);
    EXPECT_EQ(answer.code, c.fails ? -9782 : 0);
    EXPECT_EQ(answer.state, c.state != nullptr ? c.state : "(none)");
    accessor.DMEngineRelease(processor);
  }
}

}  // namespace

#include "platform/devaccess/AvahiResolver.h"

namespace {

TEST(ServiceInstanceTest, NameTypeAndDomainOfADNSSDInstance) {
  struct Case {
    const char* instance;
    bool valid;
    const char* name;
    const char* type;
    const char* domain;
  };
  for (Case c :
       {Case{"Tessel%20H840._pdl-datastream._tcp.local./?uuid=1", true, "Tessel H840",
             "_pdl-datastream._tcp", "local"},
        Case{"Office._ipp._tcp.example.com", true, "Office", "_ipp._tcp", "example.com"},
        Case{"Office._pdl-datastream._tcp", true, "Office", "_pdl-datastream._tcp", "local"},
        Case{"Office", false, "", "", ""}, Case{"._ipp._tcp.local", false, "", "", ""},
        Case{"Office._ipp", false, "", "", ""}, Case{"Office._ipp.tcp.local", false, "", "", ""}}) {
    SCOPED_TRACE(c.instance);
    ServiceInstance service;
    ASSERT_EQ(SplitServiceInstance(c.instance, service), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(service.name, c.name);
    EXPECT_EQ(service.type, c.type);
    EXPECT_EQ(service.domain, c.domain);
  }
}

}  // namespace

// Core end to end: a device published by avahi-publish-service in the
// executable's own user, network and mount namespace (its own D-Bus and
// Avahi daemons), answering PML through snmpd on the namespace's
// 127.0.0.1:161 and echoing its print channel through socat, found by a
// discovery through the channel factory and talked to over a channel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "devicemodel/channels/ADMDataChannelFactory.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/discovery/ADMDiscovery.h"
#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/AvahiNamespace.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackUdp.h"
#include "tests/support/ReadyProcess.h"
#include "tests/support/TempFolder.h"

namespace {

namespace sit = servicesinterface_test;

// Why the tests cannot run here, or empty when they can. main fills it, and the fixture then skips
// each test instead of failing it.
std::string gCannotEnter;
// Unlike gCannotEnter, a text here makes each test fail: the namespace was entered but one of its
// programs did not start.
std::string gProblem;  // of the environment
// Stays 0 until Environment::SetUp has picked a free port; the tests build their URIs from it.
int gEchoPort = 0;
// Core's log folder ($XDG_STATE_HOME/Logs) of the test and the programs
// it runs, at level "debug".
std::string gLogs;

const char* const kName = "Orv Model 9999";
const char* const kSecondName = "Orv Model 9999 (2)";
const char* const kType = "_pdl-datastream._tcp";

// A program of the environment, stopped with SIGTERM.
struct Process {
  pid_t pid = 0;
  int output = -1;
  // Waiting after the signal reaps the child, so the program is gone when this returns. Clearing
  // pid and output makes a second call do nothing, and keeps it from signalling a process that has
  // since been given the same number.
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
    if (output >= 0) close(output);
    output = -1;
  }
};

Process gPublisher;

// Publishes the device (once).
std::string Publish() {
  // An empty result means success, here as for SpawnUntilSaid, so a repeated call while the
  // publisher runs counts as published.
  if (gPublisher.pid > 0) return {};
  return sit::SpawnUntilSaid({sit::kAvahiPublish, kName, kType, std::to_string(gEchoPort),
                              "usb_MFG=Orv", "usb_MDL=Model 9999"},
                             {}, 2, "Established under name", &gPublisher.pid, &gPublisher.output);
}

// The daemons, snmpd with the device's objects, the socat echo and the
// publisher, each waited for until it says it is ready.
class Environment : public ::testing::Environment {
 public:
  // Each step runs only while gProblem is empty, so the first failure is the one reported. The
  // order matters: the publisher needs the Avahi daemons to register with and the echo's port to
  // announce.
  void SetUp() override {
    gProblem = fDaemons.Start();
    if (gProblem.empty()) gProblem = StartAgent();
    if (gProblem.empty()) {
      // The listener serves just to find a free port. It is closed at once so that socat can bind
      // the same number.
      const int probe = sit::SilentTcpListener(&gEchoPort);
      if (probe < 0) gProblem = "no free port for the echo";
      close(probe);
    }
    if (gProblem.empty()) gProblem = StartEcho(gEchoPort, fEcho);
    // The namespace's own 9100, for the forms without a port.
    if (gProblem.empty()) gProblem = StartEcho(9100, fDefaultEcho);
    if (gProblem.empty()) gProblem = Publish();
  }
  // Stops the programs in the reverse of their starting order. Those that were not started have no
  // pid, so Stop passes over them.
  void TearDown() override {
    gPublisher.Stop();
    fDefaultEcho.Stop();
    fEcho.Stop();
    fAgent.Stop();
  }

 private:
  std::string StartAgent() {
    const std::string script =
        fFolder.Write("pml.sh",
                      "#!/bin/sh\n"
                      "[ \"$1\" = -g ] || exit 0\n"
                      "case \"$2\" in\n"
                      "  .1.3.6.1.4.1.32473.1.1.0) echo \"$2\"; echo string; echo SN12345;;\n"
                      "  .1.3.6.1.4.1.32473.1.2.0) echo \"$2\"; echo string; "
                      "echo 'MFG:Orv;MDL:Model 9999;';;\n"
                      "  .1.3.6.1.2.1.4.20.1.2.127.0.0.1) echo \"$2\"; echo integer; echo 1;;\n"
                      "  .1.3.6.1.2.1.2.2.1.6.1) echo \"$2\"; echo octet; "
                      "echo 00 1B 78 0A 05 FF;;\n"
                      "esac\n");
    // snmpd executes the script by its path, so the file needs the execute bit.
    chmod(script.c_str(), 0700);
    // Each pass line hands one subtree to the script: the device's own objects, the
    // address-to-interface column and the hardware address column.
    const std::string config =
        fFolder.Write("snmpd.conf", "rocommunity public 127.0.0.1\npass .1.3.6.1.4.1.32473.1 " +
                                        script + "\npass .1.3.6.1.2.1.4.20.1.2 " + script +
                                        "\npass .1.3.6.1.2.1.2.2.1.6 " + script + "\n");
    // snmpd saves state between runs; this keeps it inside the temporary folder instead of the
    // system's directory.
    const std::string persistent = "SNMP_PERSISTENT_DIR=" + fFolder.MakeFolder("persistent");
    // -f keeps snmpd in the foreground, so the pid is the one Stop must signal, and -Lo logs to
    // standard output, where the version line is awaited. -C with -c reads this configuration
    // alone. The minus in the -I list leaves out the built-in interface and address modules, so
    // that the script answers for those tables.
    return sit::SpawnUntilSaid({"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", config, "-I",
                                "-smux,ip,interface,ifTable,ifXTable", "udp:127.0.0.1:161"},
                               {persistent, "PATH=/usr/bin:/bin", "MIBS="}, 1, "NET-SNMP version",
                               &fAgent.pid, &fAgent.output);
  }
  static std::string StartEcho(int port, Process& echo) {
    // With fork, socat serves each connection in a child and goes on listening, so one echo lasts
    // through all the tests.
    const std::string listen =
        "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,fork,reuseaddr";
    // The doubled -d raises socat's log level to notices, which is where it says that it is
    // listening. EXEC:cat sends back whatever arrives.
    return sit::SpawnUntilSaid({"/usr/bin/socat", "-d", "-d", listen, "EXEC:cat"}, {}, 2,
                               "listening on", &echo.pid, &echo.output);
  }
  sit::AvahiDaemons fDaemons;
  // Holds the script that snmpd runs while answering, so it has to outlast fAgent's process;
  // TearDown stops that before the members are destroyed.
  orv_test::TempFolder fFolder{"dm-e2e"};
  Process fAgent, fEcho, fDefaultEcho;
};

// Gives the command's standard output, or an empty string when the pipe cannot be opened. Lines
// longer than the buffer arrive in pieces and are joined again.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Missing parameters, a missing key and a value that is not a string all give "(none)", so a
// failed comparison shows readable text instead of dereferencing null.
std::string Param(const ADMServiceInfo& record, const char* key) {
  const auto params = record.ConnectionParams();
  const PlistValue* value = params ? params->Find(key) : nullptr;
  return value && value->AsString() ? *value->AsString() : std::string("(none)");
}

// What orv-devices says (stdout and stderr together) and its exit status.
struct Said {
  // Stays -1 when the program could not be started; one ended by a signal gives -1 too.
  int status = -1;
  std::string out, err;
};

Said RunDevices(std::vector<std::string> args, const orv_test::TempFolder& folder) {
  // The program's name goes in before the pointers are taken, since an insertion could move the
  // strings that argv points into.
  args.insert(args.begin(), ORV_DEVICES_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const std::string out = folder.PathOf("out"), err = folder.PathOf("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files, not pipes: a program that writes 1 MiB would fill a pipe and block while waitpid waits
  // for it to end. O_TRUNC clears what an earlier run in the same folder left.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Said said;
  pid_t pid = 0;
  // Passing on environ gives the program the XDG_STATE_HOME set in main, so its log lands in gLogs
  // with the test's own.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  said.out = orv_test::ReadFile(out);
  said.err = orv_test::ReadFile(err);
  return said;
}

// Everything in Core's log folder.
std::string LogText() {
  std::string text;
  std::error_code ignored;
  // With the error code, a folder that cannot be opened gives an empty text instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(gLogs, ignored)) {
    text += orv_test::ReadFile(entry.path().string());
  }
  return text;
}

// Hears the discovery, the record's resolve and the channel, on the test
// thread's loop.
class Listener : public ADMDiscoveryDelegate,
                 public ADMDataChannelDelegate,
                 public ADMServiceInfoDelegate {
 public:
  // All bits set, so that whichever bit a sender looks up, the method counts as implemented.
  std::uint32_t ImplementedMethods() const override { return ~0u; }
  void ServiceInfoDidResolve(ADMServiceInfo&) override { events.push_back("resolved"); }
  void ServiceInfoDidNotResolve(ADMServiceInfo&,
                                const std::optional<PlistValue::Dictionary>&) override {
    // A failure is recorded under the same word as a success, so that waiting for "resolved" ends
    // either way. Callers have to look at ServiceState to tell the two apart.
    events.push_back("resolved");
  }
  void DiscoveryDidFindService(ADMDiscovery&,
                               const std::shared_ptr<ADMServiceInfo>& service) override {
    // A found device is recorded as + and its name, a removed one as - and its name, with ? for a
    // device without a name.
    events.push_back(std::string("+").append(service->DeviceName().value_or("?")));
  }
  void DiscoveryDidRemoveService(ADMDiscovery&,
                                 const std::shared_ptr<ADMServiceInfo>& service) override {
    events.push_back(std::string("-").append(service->DeviceName().value_or("?")));
  }
  bool DataChannelDidReadDataBlock(ADMDataChannel&, const NSData& data) override {
    // Blocks are appended as they arrive, so comparing the whole with what was sent also checks
    // their order.
    read.insert(read.end(), data.begin(), data.end());
    return true;
  }
  bool DataChannelDidFinishReadData(ADMDataChannel&, const NSData&) override {
    events.push_back("read");
    return true;
  }
  bool DataChannelDidFinishWriteData(ADMDataChannel&, const NSData&) override {
    events.push_back("written");
    return true;
  }
  void DataChannelDidReceiveError(ADMDataChannel&, const PlistValue::Dictionary&) override {
    events.push_back("error");
  }
  // Events are not cleared, so this tells whether something was heard at any time. Waiting for the
  // same event a second time on one listener returns at once.
  bool Heard(const std::string& what) const {
    return std::find(events.begin(), events.end(), what) != events.end();
  }
  std::vector<std::string> events;
  NSData read;
};

// Runs this thread's loop until `what` was heard, within `seconds`.
bool RunUntilHeard(const Listener& listener, const std::string& what, double seconds) {
  const auto loop = NSRunLoop::CurrentRunLoop();
  // A double count of seconds does not convert to the clock's whole ticks by itself, hence the
  // cast.
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  while (!listener.Heard(what)) {
    if (std::chrono::steady_clock::now() > limit) return false;
    // The callbacks arrive while the loop runs. Each turn is asked to end after at most 0.2
    // seconds, so the limit is checked again even when nothing happens.
    loop->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(0.2));
  }
  return true;
}

// Looks at main's and the environment's findings before each test: a machine that cannot run the
// tests skips them, while a broken start fails them.
class DeviceModelE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gCannotEnter.empty()) GTEST_SKIP() << gCannotEnter;
    ASSERT_EQ(gProblem, "");
  }
};

// The published device, found, checked against avahi-browse, resolved and
// talked to; withdrawn, it is removed.
TEST_F(DeviceModelE2E, APublishedDeviceIsFoundAndAnswers) {
  auto factory = ADMDataChannelFactory::Create();
  const auto found = factory->PerformDiscoveryWithTimeout(2, {kDMPrintChannelName});
  // An assertion, not an expectation, because front() on an empty result is undefined.
  ASSERT_EQ(found.size(), 1u);
  const auto record = found.front();
  EXPECT_EQ(record->ConnectionType(), kRendezvousConnectionType);
  EXPECT_EQ(record->DeviceName(), kName);
  EXPECT_EQ(record->ModelName(), "Model 9999");
  EXPECT_EQ(record->VendorName(), "Orv");
  EXPECT_EQ(Param(*record, kRendezvousAddressParam), "Orv%20Model%209999.local.");
  EXPECT_EQ(Param(*record, kRendezvousDomainParam), "local");
  EXPECT_EQ(Param(*record, kIPAddressParam), "127.0.0.1");
  // The serial number, the interface and the MAC address are values that the pml.sh script serves.
  // The script's octets "00 1B 78 0A 05 FF" appear here in lower case with dots between them.
  EXPECT_EQ(Param(*record, kSerialNumberParam), "SN12345");
  EXPECT_EQ(Param(*record, kInterfaceNumberParam), "1");
  EXPECT_EQ(Param(*record, kMACAddressParam), "00.1b.78.0a.05.ff");
  EXPECT_EQ(record->Uri(), "mdns://Orv%20Model%209999._pdl-datastream._tcp.local./?bidi");
  // What avahi-browse resolves (raw types): the same instance, address,
  // port and names.
  const std::string browsed = Output("avahi-browse -rptk _pdl-datastream._tcp 2>/dev/null");
  // avahi-browse's parsable output escapes a space by its decimal code, so "Orv Model 9999" reads
  // Orv\032Model\0329999.
  EXPECT_NE(browsed.find(";Orv\\032Model\\0329999;_pdl-datastream._tcp;local;"), std::string::npos)
      << browsed;
  // The TXT strings are expected in the reverse of the order in which Publish passes them.
  EXPECT_NE(browsed.find(";127.0.0.1;" + std::to_string(gEchoPort) +
                         ";\"usb_MDL=Model 9999\" \"usb_MFG=Orv\""),
            std::string::npos)
      << browsed;
  // The record resolves against its device.
  auto listener = std::make_shared<Listener>();
  const auto resolving =
      ADMServiceInfoImp::ServiceInfoWithURI(*record->Uri(), std::string(kPrinterDeviceClass));
  ASSERT_TRUE(resolving);
  resolving->SetDelegate(listener);
  resolving->ResolveWithTimeout(5);
  // The wait of 10 seconds is longer than the record's own 5, so a resolve that times out still
  // gets to report it.
  ASSERT_TRUE(RunUntilHeard(*listener, "resolved", 10));
  // "resolved" is also recorded for a failure, so the state decides.
  EXPECT_EQ(resolving->ServiceState(), kDMServiceResolved);

  // 1 MiB written and read back, scheduled, its blocks in order.
  const auto loop = NSRunLoop::CurrentRunLoop();
  const auto channel = factory->DataChannelWithServiceInfo(record, std::string("Print"));
  ASSERT_TRUE(channel);
  channel->SetDelegate(listener);
  // RunUntilHeard runs this same loop in this same mode, which is what lets the channel's
  // callbacks through.
  channel->ScheduleInRunLoop(loop, NSDefaultRunLoopMode);
  NSData data(1 << 20);
  // Bytes run 7, 38, 69 and so on, modulo 256: index 8 gives 255 and index 9 wraps to 30. As 31 is
  // odd, the pattern repeats only after 256 bytes, so lost or swapped bytes show up unless the
  // data shifts by a multiple of 256.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  channel->ScheduleWriteData(data, 30);
  // The read is scheduled once the whole write has been reported, so the two do not overlap on the
  // channel.
  ASSERT_TRUE(RunUntilHeard(*listener, "written", 60));
  channel->ScheduleReadData(static_cast<int>(data.size()), 30);
  ASSERT_TRUE(RunUntilHeard(*listener, "read", 60));
  EXPECT_FALSE(listener->Heard("error"));
  // Compared inside EXPECT_TRUE so that a failure does not print both megabytes.
  EXPECT_TRUE(listener->read == data);
  channel->Close();

  // A scheduled discovery finds it, and a second device that, once its
  // publisher withdraws it, is removed. (The first stays published: an
  // instance withdrawn and published again under the same name does not
  // resolve reliably for a while, and later cases resolve it.)
  Process second;
  // The second instance announces the same port and model as the first, so the name alone tells
  // their events apart.
  ASSERT_EQ(sit::SpawnUntilSaid({sit::kAvahiPublish, kSecondName, kType, std::to_string(gEchoPort),
                                 "usb_MFG=Orv", "usb_MDL=Model 9999"},
                                {}, 2, "Established under name", &second.pid, &second.output),
            "");
  // The listener becomes the factory's delegate only now, so the + and - events awaited below come
  // from this discovery and not from the timed one above.
  factory->SetDelegate(listener);
  factory->ScheduleInRunLoop(loop, NSDefaultRunLoopMode);
  factory->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{kRendezvousConnectionType},
                                               {kDMPrintChannelName});
  ASSERT_TRUE(RunUntilHeard(*listener, std::string("+") + kName, 10));
  ASSERT_TRUE(RunUntilHeard(*listener, std::string("+") + kSecondName, 10));
  second.Stop();
  EXPECT_TRUE(RunUntilHeard(*listener, std::string("-") + kSecondName, 10));
  // The removal must concern the withdrawn instance alone; the first is still published.
  EXPECT_FALSE(listener->Heard(std::string("-") + kName));
  factory->Stop();
}

// Resolves the record on this thread's loop; whether it resolved.
bool Resolve(ADMServiceInfoImp& record) {
  auto listener = std::make_shared<Listener>();
  record.SetDelegate(listener);
  record.ResolveWithTimeout(5);
  // The state is checked as well, because the listener also records "resolved" when resolving
  // failed.
  return RunUntilHeard(*listener, "resolved", 10) && record.ServiceState() == kDMServiceResolved;
}

// The values a URI carries, of a record or of the components of a parse.
std::map<std::string, std::string> Carried(const std::optional<std::string>& type,
                                           const std::optional<std::string>& model,
                                           const std::optional<std::string>& name,
                                           const std::optional<PlistValue::Dictionary>& params) {
  // Keeps what the URI form of each connection type can hold, so that a resolved record, which may
  // know more, compares equal to a parse of its URI. A socket URI keeps address and port, an mdns
  // one the device name and the rendezvous address, and an orvip one the model and whichever of
  // the listed parameters are set.
  std::map<std::string, std::string> carried{{"connectionType", type.value_or("")}};
  if (type == kORVIPConnectionType) carried["modelName"] = model.value_or("");
  if (type == kRendezvousConnectionType) carried["deviceName"] = name.value_or("");
  const char* keys[] = {kIPAddressParam, kIPPortParam, kMACAddressParam, kInterfaceNumberParam,
                        kRendezvousAddressParam};
  for (const char* key : keys) {
    const PlistValue* value = params ? params->Find(key) : nullptr;
    if (type == kRendezvousConnectionType && std::string(key) != kRendezvousAddressParam) continue;
    if (type == kSocketConnectionType && std::string(key) != kIPAddressParam &&
        std::string(key) != kIPPortParam) {
      continue;
    }
    // A missing value leaves its key out, so a value present on one side alone makes the maps
    // differ.
    if (value && value->AsString()) carried[key] = *value->AsString();
  }
  return carried;
}

// Each form Core generates for a record it resolved reads back to the
// record's values and resolves again: ports other than 9100 included.
TEST_F(DeviceModelE2E, EveryGeneratedFormReadsBackAndResolves) {
  const std::string port = std::to_string(gEchoPort);
  // The generated form need not equal the one given. The vessik row comes back as orvip:
  // "1%3a00.1b.78.0a.05.ff" is an interface number, an escaped colon and a dotted MAC address,
  // which turn into ifid=1 and mac=001b780a05ff. Rows without a port rely on the echo on 9100 and
  // are generated without one again.
  const struct {
    std::string uri;
    std::string generated;
  } rows[] = {
      {"socket://127.0.0.1:" + port, "socket://127.0.0.1:" + port + "/?bidi"},
      {"socket://127.0.0.1", "socket://127.0.0.1/?bidi"},
      {"orvip://127.0.0.1:" + port + "?model=Model%209999&mac=001b780a05ff&ifid=1",
       "orvip://127.0.0.1:" + port + "/?model=Model%209999&mac=001b780a05ff&ifid=1"},
      {"vessik://127.0.0.1:Model%209999/1%3a00.1b.78.0a.05.ff",
       "orvip://127.0.0.1/?model=Model%209999&mac=001b780a05ff&ifid=1"},
      {"mdns://Orv%20Model%209999._pdl-datastream._tcp.local.",
       "mdns://Orv%20Model%209999._pdl-datastream._tcp.local./?bidi"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    const auto record =
        ADMServiceInfoImp::ServiceInfoWithURI(row.uri, std::string(kPrinterDeviceClass));
    ASSERT_TRUE(record);
    ASSERT_TRUE(Resolve(*record));
    const auto generated = ADMServiceURIGenerator().GenerateURIForServiceInfo(record.get());
    // Has to stop the test on a mismatch, since the text is dereferenced just below.
    ASSERT_EQ(generated, row.generated);
    ADMServiceURIParser parser;
    ASSERT_TRUE(parser.ParseURI(*generated));
    const PlistValue::Dictionary read = *parser.Components();
    // Reads a top-level component as text; a missing one or one that is not a string gives
    // nullopt, as an unset field of the record does.
    auto text = [&](const char* key) -> std::optional<std::string> {
      const PlistValue* value = read.Find(key);
      return value && value->AsString() ? std::optional<std::string>(*value->AsString())
                                        : std::nullopt;
    };
    // The parameters form a dictionary nested within the components, so they are unpacked before
    // the comparison.
    const PlistValue* params = read.Find(kParamsProp);
    EXPECT_EQ(Carried(text(kConnectionTypeProp), text(kModelNameProp), text(kDeviceNameProp),
                      params && params->AsDictionary()
                          ? std::optional<PlistValue::Dictionary>(*params->AsDictionary())
                          : std::nullopt),
              Carried(record->ConnectionType(), record->ModelName(), record->DeviceName(),
                      record->ConnectionParams()));
    // A second record is built from the generated text alone, so it can owe nothing to the first.
    const auto again =
        ADMServiceInfoImp::ServiceInfoWithURI(*generated, std::string(kPrinterDeviceClass));
    ASSERT_TRUE(again);
    EXPECT_TRUE(Resolve(*again));
    // It reaches the same device: what is sent comes back.
    const auto channel =
        ADMDataChannelFactory::Create()->DataChannelWithServiceInfo(again, std::string("Print"));
    ASSERT_TRUE(channel);
    const NSData ping{'p', 'i', 'n', 'g'};
    ASSERT_EQ(channel->WriteData(ping), 4);
    NSData answer;
    // TCP may deliver the four bytes in parts, so reading goes on until all have come, or until a
    // read times out, fails or ends.
    while (answer.size() < ping.size() && channel->ReadData(answer, 5) > 0) {
    }
    EXPECT_TRUE(answer == ping);
    channel->Close();
  }
}

// No record, no report and no line of Core's log holds the user
// information of a URI, whatever its scheme.
TEST_F(DeviceModelE2E, UserInformationIsNeverKeptNorWritten) {
  const std::string port = std::to_string(gEchoPort);
  const std::string user = "alice:S3cretPW@";
  // Rows with status 0 must also print the resolved state. The others cover runs that end without
  // a resolved record, whose messages must keep to the same rule.
  const struct {
    std::string uri;
    int status;  // of orv-devices --resolve
  } rows[] = {
      {"ipp://" + user + "127.0.0.1:" + port + "/printers/q", 0},
      {"lpd://" + user + "127.0.0.1:" + port + "/q", 0},
      {"socket://" + user + "127.0.0.1:" + port, 0},
      {"orvip://" + user + "127.0.0.1:" + port + "/?model=Model%209999&mac=001b780a05ff&ifid=1", 0},
      {"orvip://" + user + "127.0.0.1/", 2},
      {"vessik://" + user + "127.0.0.1:Model%209999/1%3a00.1b.78.0a.05.ff", 0},
      {"mdns://" + user + "Orv%20Model%209999._pdl-datastream._tcp.local.", 0},
      {"usb://" + user + "Orv/Model%209999?serial=SN12345", 1},
      {"bluetooth://" + user + "00.1b.78.0a.05.ff", 1},
  };
  orv_test::TempFolder folder("dm-e2e-run");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    const Said said = RunDevices({"--resolve", row.uri, "--timeout", "3"}, folder);
    EXPECT_EQ(said.status, row.status) << said.out << said.err;
    // The log is not cleared between rows, so each search also covers what earlier rows and tests
    // wrote.
    const std::string log = LogText();
    // Without this, an empty or misplaced log would pass the searches below.
    EXPECT_NE(log.find("ServiceInfo"), std::string::npos) << "the log is written";
    // Name and password are looked for separately, so a message that keeps just one of them fails
    // too.
    for (const std::string& secret : {std::string("S3cretPW"), std::string("alice")}) {
      EXPECT_EQ(said.out.find(secret), std::string::npos) << said.out;
      EXPECT_EQ(said.err.find(secret), std::string::npos) << said.err;
      EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }
    if (row.status == 0) {
      EXPECT_NE(said.out.find("state: 1 (resolved)"), std::string::npos) << said.out;
    }
  }
}

// orv-devices --read writes the whole answer: 1 MiB echoed back.
TEST_F(DeviceModelE2E, DevicesReadsTheWholeAnswer) {
  orv_test::TempFolder folder("dm-e2e-read");
  std::string data(1 << 20, '\0');
  // The byte pattern of the channel test above, this time sent from a file through the program.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  const std::string file = folder.Write("job", data);
  const Said said = RunDevices({"--channel", "socket://127.0.0.1:" + std::to_string(gEchoPort),
                                "--send", file, "--read", "2"},
                               folder);
  EXPECT_EQ(said.status, 0) << said.err;
  // The sizes are compared first, since they tell a cut-off answer from a garbled one without
  // printing the data.
  EXPECT_EQ(said.out.size(), data.size()) << said.err;
  EXPECT_TRUE(said.out == data);
}

// A listener that never answers: a read times out.
TEST_F(DeviceModelE2E, ASilentListenerTimesOut) {
  int port = 0;
  // Nothing here accepts from this socket, yet the system completes connections to a listening
  // one. The channel can therefore connect, and it is the read that has to give up.
  const int silent = sit::SilentTcpListener(&port);
  ASSERT_GE(silent, 0);
  const auto record = ADMServiceInfoImp::ServiceInfoWithURI(
      "socket://127.0.0.1:" + std::to_string(port), std::string(kPrinterDeviceClass));
  ASSERT_TRUE(record);
  const auto channel =
      ADMDataChannelFactory::Create()->DataChannelWithServiceInfo(record, std::string("Print"));
  ASSERT_TRUE(channel);
  NSData data;
  // The half second passes without a byte, which must come back as this negative result and not as
  // 0 bytes read.
  EXPECT_EQ(channel->ReadData(data, 0.5), -14);
  EXPECT_TRUE(data.empty());
  channel->Close();
  // Closed only after the read: closing it earlier could end the connection, and the read would
  // stop for that reason instead of timing out.
  close(silent);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  // Gets argv before InitGoogleTest, which removes the flags it recognises from it.
  gCannotEnter = sit::EnterAvahiNamespace(argv);
  // Lives until main returns, so the log folder is there for all the tests and for the programs
  // they run.
  orv_test::TempFolder state("dm-e2e-state");
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  gLogs = state.MakeFolder("Logs");
  state.Write("Logs/ZMFLogLevel", "debug\n");
  for (const char* program : {"/usr/sbin/snmpd", "/usr/bin/socat", "/usr/bin/avahi-browse"}) {
    // The first reason found is kept: when snmpd is missing, a missing socat does not overwrite
    // the message.
    if (gCannotEnter.empty() && !std::filesystem::exists(program)) {
      gCannotEnter = std::string(program) + " is not installed (scripts/setup.sh installs it)";
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  // Without the namespace the environment is not registered, so no daemon is started on the
  // machine itself; the tests still run and skip. GoogleTest takes ownership of the object and
  // deletes it.
  if (gCannotEnter.empty()) ::testing::AddGlobalTestEnvironment(new Environment);
  return RUN_ALL_TESTS();
}

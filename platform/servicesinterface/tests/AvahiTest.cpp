// DNS-SD devices and browsing against a real Avahi daemon: services
// published by avahi-publish-service in the executable's own namespace
// (AvahiNamespace.h), each waited for until the daemon has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devaccess/AvahiResolver.h"
#include "platform/servicesinterface/OrvServicesInterface.h"
#include "platform/servicesinterface/tests/DiscoveryEvents.h"
#include "tests/support/AvahiNamespace.h"
#include "tests/support/LoopbackUdp.h"

namespace {

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;
namespace sit = servicesinterface_test;

// Written once in main before the tests run, and read in each test's SetUp: when it is not empty
// the tests are skipped and no daemon is started.
std::string gCannotEnter;    // why the executable does not run in a namespace
// Filled by the environment below. A start that fails is not reported there: every test's SetUp
// compares this text with the empty string, so each failure shows the reason.
std::string gDaemonProblem;  // why the daemons did not start

// Holds the daemons for the whole run: googletest calls SetUp once before the first test and
// TearDown after the last, so the tests share one daemon and what it still remembers of earlier
// services.
class DaemonsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    fDaemons = std::make_unique<sit::AvahiDaemons>();
    gDaemonProblem = fDaemons->Start();
  }
  void TearDown() override { fDaemons.reset(); }

 private:
  std::unique_ptr<sit::AvahiDaemons> fDaemons;
};

// A null pointer becomes "-", since a std::string must not be built from null; a device without
// vendor and model thus reads "Plain Printer|-|-|...".
std::string Text(const char* text) { return text == nullptr ? "-" : text; }

// What a test reads of a device: its names, network address and first
// resolved address.
std::string Describe(SIDevice device) {
  // The two Copy functions give strings that must be released here, the Get functions are only
  // read. Text copies each one into the result before the release.
  char* name = SIDeviceCopyUserFriendlyName(device);
  char* first = SIDeviceCopyResolvedNetworkAddress(device);
  std::string text = Text(name) + "|" + Text(SIDeviceGetVendorName(device)) + "|" +
                     Text(SIDeviceGetModelName(device)) + "|" +
                     Text(SIAddressGetNetworkAddress(SIDeviceGetAddress(device))) + "|" +
                     Text(first);
  SIDeviceReleaseString(name);
  SIDeviceReleaseString(first);
  return text;
}

// A service published until the object goes.
class Published {
 public:
  // Blocks until the tool reports the service as established, so a lookup made afterwards can find
  // it. A constructor has no result for a test to assert on, so a failure is left in `problem`,
  // which each test checks.
  Published(const std::string& name, const std::string& type, int port,
            const std::vector<std::string>& txt = {}) {
    std::vector<std::string> args = {sit::kAvahiPublish, "-s", name, type, std::to_string(port)};
    args.insert(args.end(), txt.begin(), txt.end());
    problem = sit::SpawnUntilSaid(args, {}, 2, "Established under name", &fPid, &fOutput);
  }
  ~Published() { Withdraw(); }
  // Ending the publishing process ends its connection to the daemon, which then drops the service.
  // Resetting both members makes a second call do nothing, as when the destructor follows an
  // explicit Withdraw; the waitpid also reaps the child.
  void Withdraw() {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
      fPid = 0;
    }
    if (fOutput >= 0) close(fOutput);
    fOutput = -1;
  }
  std::string problem;

 private:
  pid_t fPid = 0;
  int fOutput = -1;
};

class AvahiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip comes before the daemon check and leaves SetUp at once, so the test body does not
    // run and no listener is opened.
    if (!gCannotEnter.empty()) GTEST_SKIP() << gCannotEnter;
    ASSERT_EQ(gDaemonProblem, "");
    orv::si::LayerOptions options;
    // Short waits keep the lookups that get no answer from slowing the run.
    options.connectTimeout = std::chrono::milliseconds(500);
    options.snmpTimeout = std::chrono::milliseconds(20);
    options.snmpTries = 1;
    options.resolveTimeout = std::chrono::milliseconds(1500);  // an instance not published
    orv::si::SetLayerOptions(options);
    // Room in its queue for every connect a test makes, none accepted.
    fListener = sit::SilentTcpListener(&fPort);
    ASSERT_GE(fListener, 0);
    // The socket listens already (other tests connect to it without this call); a second listen
    // only changes the length of its queue.
    ASSERT_EQ(listen(fListener, 64), 0);
  }
  void TearDown() override {
    // Runs after a skipped or failed SetUp as well, which is why fListener starts at -1.
    if (fListener >= 0) close(fListener);
    orv::si::SetLayerOptions({});
  }

  int fListener = -1;
  int fPort = 0;
};

TEST_F(AvahiTest, MdnsDevicesAreResolvedAndNamedFromTheirTxtRecord) {
  int closedPort = 0;
  // Opening and closing a listener yields a port number with nothing behind it. The service "Away"
  // is published on it: it resolves, but the connect fails.
  close(sit::SilentTcpListener(&closedPort));
  Published office("Office", "_pdl-datastream._tcp", fPort,
                   {"usb_MFG=Orv", "usb_MDL=Tessel H840", "note=a=b"});
  Published cased("Cased", "_pdl-datastream._tcp", fPort, {"USB_mfg=Orv", "Usb_Mdl=M2"});
  Published plain("Plain Printer", "_pdl-datastream._tcp", fPort);
  Published away("Away", "_pdl-datastream._tcp", closedPort, {"usb_MDL=Gone"});
  // Checked before the lookups, so a service that was not published is not mistaken for one that
  // was not found.
  for (const Published* p : {&office, &cased, &plain, &away}) ASSERT_EQ(p->problem, "");

  // The resolver hands back the whole TXT record.
  std::string host;
  int port = 0;
  std::vector<std::string> txt;
  ASSERT_TRUE(
      dev::ResolveService({"Office", "_pdl-datastream._tcp", "local"}, 3000, host, port, &txt));
  EXPECT_EQ(port, fPort);
  // The test does not depend on the order of the TXT strings. "note=a=b" shows that a value may
  // hold an equals sign and still come back whole.
  std::sort(txt.begin(), txt.end());
  EXPECT_EQ(txt, (std::vector<std::string>{"note=a=b", "usb_MDL=Tessel H840", "usb_MFG=Orv"}));

  const std::string address = "|127.0.0.1";
  // The good rows vary one thing at a time: the case of the scheme, the last dot, a path with a
  // query, the case of the TXT keys ("USB_mfg" still names the vendor) and an escaped space in the
  // name. A well-formed address without a reachable service gives kSINoSuchDevice, one without a
  // service type kSIUnknownAddress.
  struct Case {
    std::string uri;
    SIStatus status;
    std::string device;  // Describe's text
  } cases[] = {
      {"mdns://Office._pdl-datastream._tcp.local.", kSINoError,
       "Office|Orv|Tessel H840|Office.local." + address},
      {"MDNS://Office._pdl-datastream._tcp.local", kSINoError,
       "Office|Orv|Tessel H840|Office.local." + address},
      {"mdns://Office._pdl-datastream._tcp.local./?bidi", kSINoError,
       "Office|Orv|Tessel H840|Office.local." + address},
      {"mdns://Cased._pdl-datastream._tcp.local.", kSINoError,
       "Cased|Orv|M2|Cased.local." + address},
      {"mdns://Plain%20Printer._pdl-datastream._tcp.local.", kSINoError,
       "Plain Printer|-|-|Plain Printer.local." + address},
      {"mdns://Nobody._pdl-datastream._tcp.local.", kSINoSuchDevice, ""},
      {"mdns://Away._pdl-datastream._tcp.local.", kSINoSuchDevice, ""},  // no TCP connect
      {"mdns://Office", kSIUnknownAddress, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    SIDevice device = nullptr;
    ASSERT_EQ(SIDeviceCreateWithAddress(c.uri.c_str(), &device), c.status);
    // The rows expected to fail end here, as they leave no device to describe or release.
    if (device == nullptr) continue;
    EXPECT_EQ(Describe(device), c.device);
    EXPECT_EQ(SIAddressGetSerialNumber(SIDeviceGetAddress(device)), nullptr);
    // "Print" reaches the port the service resolved to.
    SIConnection connection = nullptr;
    ASSERT_EQ(SIConnectionCreate(device, "Print", &connection), kSINoError);
    // The open succeeds although nobody accepts: the kernel completes the connect while the
    // listener's queue has room.
    EXPECT_EQ(SIConnectionOpen(connection, 2), kSINoError);
    SIConnectionRelease(connection);
    SIDeviceRelease(device);
  }
}

// Discovery events as text, of the instances whose names start with
// `prefix` (a daemon may still hold another test's): "+Describe" found,
// "-NAME" gone.
struct Seen : orv_test::DiscoveryEvents {
  explicit Seen(std::string prefix) : prefix(std::move(prefix)) {}
  const std::string prefix;
  // Set before the session starts, because the callback reads it without a lock while the test's
  // thread waits.
  bool stopFromCallback = false;

  // The callback owns the device it is given and releases it on every path, also for instances of
  // other tests. The event text is therefore built before the release, and the prefix is looked at
  // only afterwards.
  static void Callback(SIDiscovery discovery, SIStatus status, SIDevice device, std::uint32_t flags,
                       void* context) {
    auto* seen = static_cast<Seen*>(context);
    char* name = SIDeviceCopyUserFriendlyName(device);
    const bool ours = Text(name).rfind(seen->prefix, 0) == 0;
    const bool gone = (flags & kSIDiscoveryDeviceGone) != 0;
    std::string event = status != kSINoError ? "!" : gone ? "-" : "+";
    if (status == kSINoError) event += gone ? Text(name) : Describe(device);
    SIDeviceReleaseString(name);
    SIDeviceRelease(device);
    if (!ours) return;
    // Stopping comes before Add, so by the time the waiting test can see the event, and go on to
    // destroy the session, the stop has returned.
    if (seen->stopFromCallback) SIDiscoveryStopServiceDiscovery(discovery);
    seen->Add(std::move(event));
  }
};

using AvahiBrowseTest = AvahiTest;

struct DiscoveryDeleter {
  void operator()(SIDiscoveryRecord* discovery) const { SIDiscoveryDestroy(discovery); }
};
using Discovery = std::unique_ptr<SIDiscoveryRecord, DiscoveryDeleter>;

// The session keeps a pointer to `seen`, so callers declare the Seen first: locals are destroyed
// in reverse order and the session goes before it. EXPECT is used because ASSERT cannot return
// from a function with a result.
Discovery StartBrowse(Seen& seen, const char* serviceName) {
  SIDiscovery discovery = nullptr;
  EXPECT_EQ(SIDiscoveryCreate(1, &discovery), kSINoError);
  EXPECT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, serviceName, &Seen::Callback, &seen),
            kSINoError);
  return Discovery(discovery);
}

TEST_F(AvahiBrowseTest, BrowsingReportsInstancesOfTheTypeAndTheirRemoval) {
  Seen seen("Browsed");
  Discovery browse = StartBrowse(seen, "_pdl-datastream._tcp");
  auto office =
      std::make_unique<Published>("Browsed Office", "_pdl-datastream._tcp", fPort,
                                  std::vector<std::string>{"usb_MFG=Orv", "usb_MDL=Tessel H840"});
  // Its name passes the prefix filter but its type is not the one browsed, so a session that mixed
  // up types would add an event and break the exact list below.
  Published other("Browsed Elsewhere", "_ipp._tcp", fPort);
  ASSERT_EQ(office->problem, "");
  ASSERT_EQ(other.problem, "");
  ASSERT_TRUE(seen.WaitFor(1));
  office->Withdraw();
  ASSERT_TRUE(seen.WaitFor(2));
  EXPECT_EQ(seen.Events(), (std::vector<std::string>{
                               "+Browsed Office|Orv|Tessel H840|Browsed Office.local.|127.0.0.1",
                               "-Browsed Office"}));

  // Once stopped a session reports nothing more, however long another
  // session takes to see the next instance.
  SIDiscoveryStopServiceDiscovery(browse.get());
  Seen later("Browsed Late");
  // Here the type carries the domain and a last dot, a form the browse accepts too.
  Discovery second = StartBrowse(later, "_pdl-datastream._tcp.local.");
  Published late("Browsed Late", "_pdl-datastream._tcp", fPort);
  ASSERT_EQ(late.problem, "");
  ASSERT_TRUE(later.WaitFor(1));
  EXPECT_EQ(later.Events(),
            (std::vector<std::string>{"+Browsed Late|-|-|Browsed Late.local.|127.0.0.1"}));
  // "Browsed Late" also matches the prefix of the stopped session, so a count still at 2, after
  // the second session has seen that instance, shows that the first stayed quiet.
  EXPECT_EQ(seen.Events().size(), 2u);

  // A session may stop itself from its own callback.
  Seen self("Browsed Late");
  self.stopFromCallback = true;
  Discovery stopping = StartBrowse(self, "_pdl-datastream._tcp");
  ASSERT_TRUE(self.WaitFor(1));
  // Destroys a session already stopped from its own callback; the count is read after that, when
  // the session is gone.
  stopping.reset();
  EXPECT_EQ(self.Events().size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  // Done before googletest takes the flags it knows out of argv.
  gCannotEnter = sit::EnterAvahiNamespace(argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Googletest takes ownership of the environment and deletes it.
  if (gCannotEnter.empty()) ::testing::AddGlobalTestEnvironment(new DaemonsEnvironment);
  return RUN_ALL_TESTS();
}

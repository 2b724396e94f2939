// Discovery sessions: USB printers found and gone through the recording
// double, the methods that find nothing and the service names a DNS-SD
// browse refuses (browsing itself: AvahiTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/servicesinterface/OrvServicesInterface.h"
#include "platform/servicesinterface/tests/DiscoveryEvents.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/RecordingUsb.h"

namespace {

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

// The double's bus, changed by the test while the session polls it.
class ChangingUsb : public orv_test::RecordingUsb {
 public:
  // Called by the polling session while the test may be in Set; the list is returned as a copy
  // made under the lock, so a later Set cannot change it in the caller's hands.
  std::vector<dev::UsbPrinter> ListPrinters() override {
    std::lock_guard<std::mutex> lock(fBus);
    return onBus;
  }
  void Set(std::vector<dev::UsbPrinter> printers) {
    std::lock_guard<std::mutex> lock(fBus);
    onBus = std::move(printers);
  }

 private:
  std::mutex fBus;
  std::vector<dev::UsbPrinter> onBus;
};

// Found devices as "+MODEL", gone ones as "-MODEL"; "!" marks a failure.
struct Seen : orv_test::DiscoveryEvents {
  // The model name is read from the device, so the event is put together before the release. Add
  // comes last: it can wake the test, and by then nothing is left to do with the device.
  static void Callback(SIDiscovery, SIStatus status, SIDevice device, std::uint32_t flags,
                       void* context) {
    const char* model = SIDeviceGetModelName(device);
    std::string event = std::string(flags & kSIDiscoveryDeviceGone ? "-" : "+") +
                        (model ? model : "?") + (status == kSINoError ? "" : "!");
    SIDeviceRelease(device);
    static_cast<Seen*>(context)->Add(std::move(event));
  }
};

TEST(DiscoveryTest, UsbPrintersFoundAndGone) {
  orv::si::LayerOptions options;
  // A poll every 5 ms makes the session notice the changed bus quickly.
  options.usbPollInterval = std::chrono::milliseconds(5);
  orv::si::SetLayerOptions(options);
  auto usb = std::make_shared<ChangingUsb>();
  dev::UsbPrinter printer;
  printer.serial = "42";
  usb->deviceID = "MFG:Orv;MDL:Tessel H840;";
  usb->Set({printer});
  // The double is in place before the session starts, so its first look at the bus already finds
  // the printer.
  dev::SetUsbBackendForTesting(usb);

  SIDiscovery discovery = nullptr;
  ASSERT_EQ(SIDiscoveryCreate(0, &discovery), kSINoError);
  Seen seen;
  ASSERT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, "Print", &Seen::Callback, &seen),
            kSINoError);
  // The printer must have been reported before the bus is emptied; otherwise it could vanish
  // between two polls and give no event at all.
  ASSERT_TRUE(seen.WaitFor(1));
  usb->Set({});
  ASSERT_TRUE(seen.WaitFor(2));
  SIDiscoveryStopServiceDiscovery(discovery);
  { EXPECT_EQ(seen.Events(), (std::vector<std::string>{"+Tessel H840", "-Tessel H840"})); }
  SIDiscoveryDestroy(discovery);
  // Backend and options are global to the process, so both are put back for later tests, and only
  // after the session that used them is destroyed.
  dev::SetUsbBackendForTesting(nullptr);
  orv::si::SetLayerOptions({});
}

// Methods 2 and 4 can be created and started without error but report no device; 3 and -1 are
// refused at creation and leave the session null.
TEST(DiscoveryTest, MethodsWithoutATransportFindNothing) {
  struct Case {
    int method;
    SIStatus status;
  } cases[] = {{2, kSINoError}, {4, kSINoError}, {3, kSIBadArgument}, {-1, kSIBadArgument}};
  for (const Case& c : cases) {
    SIDiscovery discovery = nullptr;
    ASSERT_EQ(SIDiscoveryCreate(c.method, &discovery), c.status) << c.method;
    if (discovery == nullptr) continue;
    Seen seen;
    EXPECT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, "Print", &Seen::Callback, &seen),
              kSINoError);
    // Destroyed before the events are read, so the check covers the session's whole life.
    SIDiscoveryDestroy(discovery);
    EXPECT_TRUE(seen.Events().empty()) << c.method;
  }
}

TEST(DiscoveryTest, BrowsingNeedsADnsSdServiceType) {
  SIDiscovery discovery = nullptr;
  ASSERT_EQ(SIDiscoveryCreate(1, &discovery), kSINoError);
  Seen seen;
  // Each name breaks the form "_service._tcp" in its own way: no type at all, empty, no protocol,
  // no leading underscore, an underscore with no name after it, another protocol. One session
  // serves for all of them, as a refused start leaves it able to be asked again.
  for (const char* name : {"Print", "", "_pdl-datastream", "pdl._tcp", "_._tcp", "_ipp._sctp"}) {
    EXPECT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, name, &Seen::Callback, &seen),
              kSIBadArgument)
        << name;
  }
  EXPECT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, nullptr, &Seen::Callback, &seen),
            kSIBadArgument);
  SIDiscoveryDestroy(discovery);
}

TEST(DiscoveryTest, WithoutAnAvahiDaemonNothingIsBrowsedOrResolved) {
  // A system bus nobody listens on: no daemon to ask.
  orv_test::EnvironmentScope bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orv-bus");
  SIDiscovery discovery = nullptr;
  ASSERT_EQ(SIDiscoveryCreate(1, &discovery), kSINoError);
  Seen seen;
  // Creating the session succeeds without a daemon; only the start, with a well-formed type,
  // fails, and with an I/O error rather than a bad argument.
  EXPECT_EQ(SIDiscoveryStartServiceDiscovery(discovery, 0, "_pdl-datastream._tcp", &Seen::Callback,
                                             &seen),
            kSIIOError);
  SIDiscoveryDestroy(discovery);
  // A made-up non-null pointer, so the check below proves that a failed creation sets the result
  // to null.
  SIDevice device = reinterpret_cast<SIDevice>(1);
  EXPECT_EQ(SIDeviceCreateWithAddress("mdns://Office._pdl-datastream._tcp.local.", &device),
            kSINoSuchDevice);
  EXPECT_EQ(device, nullptr);
}

}  // namespace

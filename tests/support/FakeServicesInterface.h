#pragma once
// A scripted services interface for Core's tests: every call of
// OrvServicesInterface.h and OrvPml.h, answered from devices the test
// scripts by URI.  A test links orv_test_si in place of the real layer
// (orv_servicesinterface), and the weakly bound address calls beside it:
// orv_test_si_addresses (SIDeviceCopyResolvedNetworkAddresses) and
// orv_test_si_address (SIDeviceCopyResolvedNetworkAddress); leaving either
// out hides that call from Core.
//
// SIDeviceCreateWithAddress finds a scripted device from its
// `foundAtAttempt`th call for that URI on (0: never), so a test can let a
// device appear late.  PML answers from the device's table of object
// identifiers while the device is reachable (else -14); an identifier not
// in the table is -3.  Connections per channel: "echo" reads give back what
// was written, "silent" reads never get anything (-14 after the time-out),
// "trickle" reads give at most `trickle` bytes a call; the `failAtCall`th
// read or write (counted together, from 1) fails with -6; `packetSize` is
// what both packet-size calls report, 0 included; `stallWrites` makes every
// write wait, whatever its time-out, until the connection is closed;
// `openStatus` is what SIConnectionOpen answers.  A close from another
// thread wakes a waiting read or write (-5).  Discovery sessions get the
// events a test posts (Post), on the session's own thread, and none once
// SIDiscoveryStopServiceDiscovery has returned; FailDiscovery makes the
// create or the start of a method's sessions fail, HoldDiscoveryCreate
// makes the create hang.
//
// Every call is counted by its name (Count), and a test can wait for a count
// (WaitForCount); a session's start is counted once the session gets what
// is posted.  Reset forgets devices and counts and turns generic-device
// support off.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/servicesinterface/OrvPml.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

namespace orv_test {

class FakeServices {
 public:
  struct Value {
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  enum class Behaviour { kEcho, kSilent, kTrickle };
  struct Channel {
    Behaviour behaviour = Behaviour::kEcho;
    std::size_t trickle = 1;
    int failAtCall = 0;  // 0: no call fails
    std::uint32_t packetSize = 4096;
    bool stallWrites = false;
    SIStatus openStatus = kSINoError;
  };
  struct Device {
    std::optional<std::string> vendor, model, serial, networkAddress, bluetoothAddress,
        friendlyName;
    std::vector<std::string> addresses;  // the resolved network addresses
    bool reachable = false;              // over PML
    std::map<std::string, Value> pml;    // object identifier -> value
    std::map<std::string, Channel> channels;
    int foundAtAttempt = 1;  // 0: never found
  };

  static void Reset();
  static void AddDevice(const std::string& uri, Device device);
  static void RemoveDevice(const std::string& uri);
  // How often the call of that name was made since the last Reset.
  static int Count(std::string_view call);
  // Waits until Count(call) >= n; false when that has not happened within
  // `seconds` (a guard against a hung test, not a time the test measures).
  static bool WaitForCount(std::string_view call, int n, double seconds = 30);
  // Devices created and not yet released.
  static int LiveDevices();
  // Waits until every device created is released (a worker that outlives
  // its owner may release the last one late); false when some are still
  // live after `seconds` (a guard against a hung test).
  static bool WaitForNoLiveDevices(double seconds = 30);
  // Hands every started session of `method` the device scripted (or, when
  // none is, an empty one) under `uri`, with the flags and status.
  static void Post(int method, const std::string& uri, std::uint32_t flags = 0,
                   SIStatus status = kSINoError);
  // What SIDiscoveryCreate (which then still hands out a session) and
  // SIDiscoveryStartServiceDiscovery answer for `method` until Reset.
  static void FailDiscovery(int method, SIStatus create, SIStatus start);
  // While held, SIDiscoveryCreate (counted first) waits until the hold is
  // let go (or Reset), as a layer that hangs in a session's creation.
  static void HoldDiscoveryCreate(bool hold);
};

}  // namespace orv_test

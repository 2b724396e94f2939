#pragma once
// The services interface: device handles, their addresses and connections
// to their channels.  docs/devicemodel-devices.md is the contract.  Every
// call that can fail answers an SIStatus and sets its out values to null
// (or 0) before anything can fail.

#include <chrono>
#include <cstddef>
#include <cstdint>

using SIStatus = std::int32_t;
inline constexpr SIStatus kSINoError = 0;
inline constexpr SIStatus kSIBadArgument = -1;
inline constexpr SIStatus kSIUnknownAddress = -2;
inline constexpr SIStatus kSINoSuchDevice = -3;
inline constexpr SIStatus kSINoSuchChannel = -4;
inline constexpr SIStatus kSINotOpen = -5;
inline constexpr SIStatus kSIIOError = -6;
inline constexpr SIStatus kSITimeout = -14;

struct SIDeviceRecord;
struct SIAddressRecord;
struct SIConnectionRecord;
using SIDevice = SIDeviceRecord*;
using SIAddress = const SIAddressRecord*;
using SIConnection = SIConnectionRecord*;

int SIDeviceIsEnabledGenericDeviceSupport();
void SIDeviceEnableGenericDeviceSupport();

// A device exists only when it is found: on the bus, or resolved (mdns://)
// and a TCP connect to it succeeds within the connect time-out.
SIStatus SIDeviceCreateWithAddress(const char* uri, SIDevice* device);
void SIDeviceRelease(SIDevice device);
SIAddress SIDeviceGetAddress(SIDevice device);
const char* SIAddressGetSerialNumber(SIAddress address);
const char* SIAddressGetNetworkAddress(SIAddress address);
const char* SIAddressGetBluetoothAddress(SIAddress address);
char* SIDeviceCopyUserFriendlyName(SIDevice device);
char* SIDeviceCopyResolvedNetworkAddress(SIDevice device);
// A null-terminated array; null when there is no address.
char** SIDeviceCopyResolvedNetworkAddresses(SIDevice device);
void SIDeviceReleaseString(char* text);
void SIDeviceReleaseStringArray(char** texts);
const char* SIDeviceGetModelName(SIDevice device);
const char* SIDeviceGetVendorName(SIDevice device);

// Channels: "Print" (USB: the printer interface) and "Embedded Web Server"
// (network devices only).  Time-outs are in seconds.
SIStatus SIConnectionCreate(SIDevice device, const char* channel, SIConnection* connection);
SIStatus SIConnectionOpen(SIConnection connection, double timeout);
int SIConnectionIsOpen(SIConnection connection);
SIStatus SIConnectionGetMaxReadPacketSize(SIConnection connection, std::uint32_t* size);
SIStatus SIConnectionGetMaxWritePacketSize(SIConnection connection, std::uint32_t* size);
// With `exact` the read waits for the whole count, else for at least one
// byte; what came is in `*read` also when the answer is a time-out.
SIStatus SIConnectionRead(SIConnection connection, void* buffer, std::uint32_t count, int exact,
                          double timeout, std::uint32_t* read);
SIStatus SIConnectionWrite(SIConnection connection, const void* bytes, std::uint32_t count,
                           double timeout, std::uint32_t* written);
// From any thread: a read or write blocked in another thread wakes and
// fails with kSINotOpen.
SIStatus SIConnectionClose(SIConnection connection);
// Closes, then frees once no call is inside the connection.
void SIConnectionRelease(SIConnection connection);

// Discovery sessions.  Method 0 lists USB printers now and at every poll
// (one gone since the last poll comes with flag bit 0 set); method 1
// browses DNS-SD for the service name's type ("_pdl-datastream._tcp"),
// resolving each instance (one removed comes with flag bit 0 set); methods
// 2 and 4 find nothing.  The callback runs on the session's own thread, owns the
// device it is given (SIDeviceRelease) and never runs once
// SIDiscoveryStopServiceDiscovery has returned.
struct SIDiscoveryRecord;
using SIDiscovery = SIDiscoveryRecord*;
using SIDiscoveryCallback = void (*)(SIDiscovery discovery, SIStatus status, SIDevice device,
                                     std::uint32_t flags, void* context);
inline constexpr std::uint32_t kSIDiscoveryDeviceGone = 1u << 0;
SIStatus SIDiscoveryCreate(int method, SIDiscovery* discovery);
SIStatus SIDiscoveryStartServiceDiscovery(SIDiscovery discovery, int flags, const char* serviceName,
                                          SIDiscoveryCallback callback, void* context);
void SIDiscoveryStopServiceDiscovery(SIDiscovery discovery);
void SIDiscoveryDestroy(SIDiscovery discovery);

namespace orv::si {

// The layer's time-outs (short in tests).
struct LayerOptions {
  std::chrono::milliseconds connectTimeout{2000};
  std::chrono::milliseconds snmpTimeout{1000};  // per try
  int snmpTries = 2;
  std::chrono::milliseconds usbPollInterval{2000};
  std::chrono::milliseconds resolveTimeout{2000};  // an mdns:// instance
};
LayerOptions GetLayerOptions();
void SetLayerOptions(const LayerOptions& options);

}  // namespace orv::si

#pragma once
// The keys of the I/O parameter bucket that the connection's chain reads
// when it opens, the device-ID attribute name, and the process's I/O
// cancel token.

#include <atomic>

// File descriptor of the CUPS back-end pipe (int; default 1).
inline constexpr char kIOStdOutFdKey[] = "IOStdOutFdKey";
// Kind of data channel wanted (EIOTypeValue; default kIOTypeUni).  After
// opening it says which kind was set up.
inline constexpr char kIOTypeKey[] = "IOTypeKey";
// Device URI of the printer (AOrvString).
inline constexpr char kIODeviceURIKey[] = "IODeviceURIKey";
// File descriptor of the dump copy (int; -1 or absent: none).
inline constexpr char kIOTeeOutFdKey[] = "IOTeeOutFdKey";
// The connection type's device-ID template (AOrvString, "%@" for the model
// name a network printer answers); set by the chain end from its connection.
inline constexpr char kIODeviceIDTemplateKey[] = "IODeviceIDTemplate";
// How long opening the data channel may take (unsigned long, microseconds;
// default 150000000).
inline constexpr char kIOTimeoutKey[] = "IOTimeout";

enum EIOTypeValue : int {
  kIOTypeUni = 0,   // write-only channel to the CUPS back end
  kIOTypeBiDi = 1,  // two-way channel
};

// The attribute under which a link's channel answers the device ID.
inline constexpr char kUSBIOMGetDeviceID[] = "USBIOMGetDeviceID";
inline constexpr char kRendezvousIOMGetDeviceID[] = "USBIOMGetDeviceID";
inline constexpr char kBluetoothIOMGetDeviceID[] = "USBIOMGetDeviceID";

// Set once when the process is asked to end (from a signal handler too: it
// is a lock-free atomic): waits for a device to appear stop at it.
inline std::atomic<bool>& IOCancelToken() {
  static std::atomic<bool> sCancelled{false};
  return sCancelled;
}

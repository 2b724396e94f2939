#pragma once
// USB printers (class 7, subclass 1, protocol 2: bidirectional) through
// libusb-1.0, behind a seam so tests can put a recording fake in its place.
//
// A "usb://" URI names its printer as CUPS's usb back end writes it:
// usb://MAKE/MODEL[?serial=SERIAL[&...]] (MAKE and MODEL percent-encoded).
// The printer is the first one whose serial number equals SERIAL, or,
// without a serial, whose device ID's manufacturer and model are MAKE and
// MODEL.  The device ID is the class request GET_DEVICE_ID (bmRequestType
// 0xA1, bRequest 0, wValue the configuration, wIndex the interface << 8 |
// alternate setting), whose first two bytes are its big-endian length.
//
// Transfers time out after 5 s; a write goes on after a time-out that moved
// bytes and stops at one that moved none or at any other error.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0::devaccess {

// One printer interface found on the bus.
struct UsbPrinter {
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::string serial;
  std::uint8_t configuration = 1;
  std::uint8_t interface = 0;
  std::uint8_t alternate = 0;
  std::uint8_t bulkOut = 0;  // endpoint addresses
  std::uint8_t bulkIn = 0;   // 0: none
};

// The libusb calls the transport makes.  Results are libusb's: 0 or a
// count for success, a negative LIBUSB_ERROR_* otherwise.
class IUsbBackend {
 public:
  virtual ~IUsbBackend() = default;
  virtual std::vector<UsbPrinter> ListPrinters() = 0;
  // An open handle (> 0) with the interface claimed, or a negative error.
  virtual long Open(const UsbPrinter& printer) = 0;
  virtual void Close(long handle) = 0;
  virtual int BulkTransfer(long handle, std::uint8_t endpoint, std::uint8_t* data, int length,
                           int* transferred, unsigned timeoutMs) = 0;
  virtual int ControlTransfer(long handle, std::uint8_t requestType, std::uint8_t request,
                              std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                              std::uint16_t length, unsigned timeoutMs) = 0;
};

// The process's backend (libusb unless a test set another; null restores
// libusb).
std::shared_ptr<IUsbBackend> GetUsbBackend();
void SetUsbBackendForTesting(std::shared_ptr<IUsbBackend> backend);

// The printer of a "usb://" URI's rest (after "usb://"); false when none.
bool FindUsbPrinter(IUsbBackend& backend, const std::string& rest, UsbPrinter& found);
// The value of the first of `keys` ("MFG", "MANUFACTURER") a device ID
// holds; empty when it holds none.
std::string IDField(const std::string& id, std::initializer_list<const char*> keys);
// The device ID of an open printer; empty when it gives none.
std::string UsbDeviceID(IUsbBackend& backend, long handle, const UsbPrinter& printer);
// Sends `request` to the printer of a "usb://" URI's rest on its bulk OUT
// endpoint and reads its bulk IN endpoint until a form feed has come,
// within `timeoutMs` in all (at most 64 KiB).  The reply ends at its first
// form feed; false (reply empty or incomplete) when there is no such
// printer, it has no IN endpoint, the request did not go out whole or no
// form feed came.
bool UsbQuery(IUsbBackend& backend, const std::string& rest, const std::string& request,
              int timeoutMs, std::string& reply);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess

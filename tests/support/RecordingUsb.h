#pragma once
// A recording double of the USB backend, shared by the device-access and
// services-interface tests.

#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devaccess/UsbTransport.h"

namespace orv_test {

// A USB bus with one printer that records every call.
class RecordingUsb : public com_orv_cups_tessel1_util_1_0::devaccess::IUsbBackend {
 public:
  std::vector<com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter> ListPrinters() override {
    Log("list");
    return printers;
  }
  long Open(const com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter& printer) override {
    Log("open " + printer.serial);
    return openResult;
  }
  void Close(long handle) override { Log("close " + std::to_string(handle)); }
  int BulkTransfer(long, std::uint8_t endpoint, std::uint8_t* data, int length, int* moved,
                   unsigned) override {
    Log("bulk " + std::to_string(endpoint) + " " + std::to_string(length));
    if (endpoint & 0x80) {
      // What the printer has to say, at most maxPerTransfer bytes a time;
      // nothing left: the transfer times out empty.
      *moved = std::min({length, maxPerTransfer, static_cast<int>(inbound.size())});
      std::memcpy(data, inbound.data(), *moved);
      inbound.erase(0, *moved);
      return *moved > 0 ? 0 : LIBUSB_ERROR_TIMEOUT;
    }
    if (failAfter >= 0 && static_cast<int>(received.size()) >= failAfter) {
      *moved = 0;
      return LIBUSB_ERROR_NO_DEVICE;
    }
    *moved = std::min(length, maxPerTransfer);
    received.append(reinterpret_cast<char*>(data), *moved);
    // A transfer that timed out after moving some bytes.
    return *moved < length && timeOutPartly ? LIBUSB_ERROR_TIMEOUT : 0;
  }
  int ControlTransfer(long, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                      std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                      unsigned) override {
    Log("control " + std::to_string(requestType) + " " + std::to_string(request) + " " +
        std::to_string(value) + " " + std::to_string(index) + " " + std::to_string(length));
    std::string id = deviceID;
    std::size_t total = id.size() + 2;
    data[0] = static_cast<std::uint8_t>(total >> 8);
    data[1] = static_cast<std::uint8_t>(total & 0xFF);
    std::memcpy(data + 2, id.data(), id.size());
    return static_cast<int>(total);
  }
  void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(fMutex);
    calls.push_back(call);
  }

  std::vector<com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter> printers;
  std::vector<std::string> calls;
  std::string received;
  std::string inbound = "@PJL USTATUS DEVICE\r\n\f";
  std::string deviceID = "MFG:Orv;MDL:Tessel H840;CMD:PCL,PJL;CLS:PRINTER;";
  long openResult = 7;
  int maxPerTransfer = 4096;
  bool timeOutPartly = false;
  int failAfter = -1;

 private:
  std::mutex fMutex;
};

}  // namespace orv_test

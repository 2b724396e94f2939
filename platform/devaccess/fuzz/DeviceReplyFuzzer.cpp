// Outside input of the device access: device URIs (into service
// information), PJL replies, USB device-ID replies and side-channel
// replies and status blocks.  The first byte picks the parser.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/devaccess/DMHandles.h"
#include "platform/devaccess/UsbTransport.h"

using namespace com_orv_cups_tessel1_util_1_0;
using namespace com_orv_cups_tessel1_util_1_0::devaccess;

namespace {

// A printer whose GET_DEVICE_ID answer is the input.
class ReplyUsb : public IUsbBackend {
 public:
  explicit ReplyUsb(std::string reply) : fReply(std::move(reply)) {}
  std::vector<UsbPrinter> ListPrinters() override {
    UsbPrinter printer;
    printer.serial = "1";
    printer.bulkOut = 1;
    return {printer};
  }
  long Open(const UsbPrinter&) override { return 1; }
  void Close(long) override {}
  int BulkTransfer(long, std::uint8_t, std::uint8_t*, int, int* moved, unsigned) override {
    *moved = 0;
    return -1;
  }
  int ControlTransfer(long, std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                      std::uint8_t* data, std::uint16_t length, unsigned) override {
    std::size_t n = std::min<std::size_t>(fReply.size(), length);
    std::memcpy(data, fReply.data(), n);
    return static_cast<int>(n);
  }

 private:
  std::string fReply;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      const orv::cf::CFHolder<CFStringRef> uri(CFStringCreateWithBytes(
          nullptr, data + 1, static_cast<CFIndex>(size - 1), kCFStringEncodingUTF8, false));
      if (!uri) break;
      AZMFAccessorBundle accessor{ABundle()};
      DMEngineRef info = accessor.DMCreateServiceInfo(uri.get());
      if (info != nullptr) accessor.DMEngineRelease(info);
      break;
    }
    case 1: {
      std::string model = ParsePJLInfoID(input);
      (void)Decorate("MFG:Orv;MDL:%@;", model);
      break;
    }
    case 2: {
      ReplyUsb usb(input);
      UsbPrinter printer = usb.ListPrinters().front();
      (void)UsbDeviceID(usb, 1, printer);
      break;
    }
    case 4: {
      std::vector<std::pair<std::string, std::string>> values;
      (void)ParseStatusBlock(input, "@PJL USTATUS DEVICE", values);
      break;
    }
    case 3: {
      // The back end's side channel answers with the input.
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) break;
      int saved = ::dup(4);
      ::dup2(pair[0], 4);
      if (::write(pair[1], input.data(), input.size()) < 0) {
      }
      ::shutdown(pair[1], SHUT_WR);
      AZMFAccessorBundle::SetRunMode(DMRunMode::kFilter);
      AZMFAccessorBundle accessor{ABundle()};
      CFStringRef uri = CFSTR("usb://Orv/Tessel");
      DMEngineRef info = accessor.DMCreateServiceInfo(uri);
      DMEngineRef engine = accessor.DMCreateDeviceIDEngine(info);
      (void)orv::cf::CFHolder<CFStringRef>(accessor.DMCreateDeviceIDString(engine, nullptr));
      accessor.DMEngineRelease(engine);
      accessor.DMEngineRelease(info);
      AZMFAccessorBundle::SetRunMode(DMRunMode::kTool);
      if (saved >= 0) {
        ::dup2(saved, 4);
        ::close(saved);
      } else {
        ::close(4);
      }
      ::close(pair[0]);
      ::close(pair[1]);
      break;
    }
  }
  return 0;
}

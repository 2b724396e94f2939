#include "platform/devaccess/UsbTransport.h"
#include "platform/orvutils/PercentDecode.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace com_orv_cups_tessel1_util_1_0::devaccess {

namespace {

constexpr unsigned kTransferTimeoutMs = 5000;

class LibusbBackend : public IUsbBackend {
 public:
  LibusbBackend() {
    if (libusb_init(&fContext) != 0) fContext = nullptr;
  }
  ~LibusbBackend() override {
    for (auto& [id, handle] : fHandles) libusb_close(handle.device);
    if (fContext != nullptr) libusb_exit(fContext);
  }

  std::vector<UsbPrinter> ListPrinters() override {
    std::vector<UsbPrinter> printers;
    if (fContext == nullptr) return printers;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(fContext, &list);
    for (ssize_t i = 0; i < count; ++i) AddPrinters(list[i], printers);
    if (list != nullptr) libusb_free_device_list(list, 1);
    return printers;
  }

  long Open(const UsbPrinter& printer) override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fContext == nullptr) return LIBUSB_ERROR_NOT_SUPPORTED;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(fContext, &list);
    libusb_device_handle* device = nullptr;
    int result = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < count && device == nullptr; ++i) {
      if (libusb_get_bus_number(list[i]) == printer.bus &&
          libusb_get_device_address(list[i]) == printer.address) {
        result = libusb_open(list[i], &device);
      }
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    if (device == nullptr) return result;
    libusb_set_auto_detach_kernel_driver(device, 1);
    result = libusb_claim_interface(device, printer.interface);
    if (result == 0 && printer.alternate != 0) {
      result = libusb_set_interface_alt_setting(device, printer.interface, printer.alternate);
    }
    if (result != 0) {
      libusb_close(device);
      return result;
    }
    long id = ++fLastHandle;
    fHandles[id] = {device, printer.interface};
    return id;
  }

  void Close(long handle) override {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fHandles.find(handle);
    if (found == fHandles.end()) return;
    libusb_release_interface(found->second.device, found->second.interface);
    libusb_close(found->second.device);
    fHandles.erase(found);
  }

  int BulkTransfer(long handle, std::uint8_t endpoint, std::uint8_t* data, int length,
                   int* transferred, unsigned timeoutMs) override {
    libusb_device_handle* device = Device(handle);
    if (device == nullptr) return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(device, endpoint, data, length, transferred, timeoutMs);
  }

  int ControlTransfer(long handle, std::uint8_t requestType, std::uint8_t request,
                      std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                      std::uint16_t length, unsigned timeoutMs) override {
    libusb_device_handle* device = Device(handle);
    if (device == nullptr) return LIBUSB_ERROR_NO_DEVICE;
    return libusb_control_transfer(device, requestType, request, value, index, data, length,
                                   timeoutMs);
  }

 private:
  struct Handle {
    libusb_device_handle* device;
    int interface;
  };

  libusb_device_handle* Device(long handle) {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fHandles.find(handle);
    return found == fHandles.end() ? nullptr : found->second.device;
  }

  static void AddPrinters(libusb_device* device, std::vector<UsbPrinter>& printers) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) return;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) return;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
      const libusb_interface& interface = config->interface[i];
      for (int a = 0; a < interface.num_altsetting; ++a) {
        const libusb_interface_descriptor& setting = interface.altsetting[a];
        if (setting.bInterfaceClass != 7 || setting.bInterfaceSubClass != 1 ||
            setting.bInterfaceProtocol != 2) {
          continue;
        }
        UsbPrinter printer;
        printer.bus = libusb_get_bus_number(device);
        printer.address = libusb_get_device_address(device);
        printer.configuration = config->bConfigurationValue;
        printer.interface = setting.bInterfaceNumber;
        printer.alternate = setting.bAlternateSetting;
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
          const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
          if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) {
            continue;
          }
          if (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
            printer.bulkIn = endpoint.bEndpointAddress;
          } else {
            printer.bulkOut = endpoint.bEndpointAddress;
          }
        }
        if (printer.bulkOut == 0) continue;
        libusb_device_handle* handle = nullptr;
        if (descriptor.iSerialNumber != 0 && libusb_open(device, &handle) == 0) {
          unsigned char serial[256];
          int n = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, serial,
                                                     sizeof serial);
          if (n > 0) printer.serial.assign(reinterpret_cast<char*>(serial), n);
          libusb_close(handle);
        }
        printers.push_back(printer);
        break;  // one setting per interface
      }
    }
    libusb_free_config_descriptor(config);
  }

  libusb_context* fContext = nullptr;
  std::mutex fMutex;
  std::map<long, Handle> fHandles;
  long fLastHandle = 0;
};

std::mutex gBackendMutex;
std::shared_ptr<IUsbBackend> gBackend;

}  // namespace

std::string IDField(const std::string& id, std::initializer_list<const char*> keys) {
  std::size_t start = 0;
  while (start < id.size()) {
    std::size_t end = id.find(';', start);
    std::string field =
        id.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t colon = field.find(':');
    if (colon != std::string::npos) {
      for (const char* key : keys) {
        if (field.compare(0, colon, key) == 0) return field.substr(colon + 1);
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

std::shared_ptr<IUsbBackend> GetUsbBackend() {
  std::lock_guard<std::mutex> lock(gBackendMutex);
  if (!gBackend) gBackend = std::make_shared<LibusbBackend>();
  return gBackend;
}

void SetUsbBackendForTesting(std::shared_ptr<IUsbBackend> backend) {
  std::lock_guard<std::mutex> lock(gBackendMutex);
  gBackend = std::move(backend);
}

std::string UsbDeviceID(IUsbBackend& backend, long handle, const UsbPrinter& printer) {
  std::uint8_t buffer[1024];
  int n = backend.ControlTransfer(
      handle, 0xA1, 0, printer.configuration,
      static_cast<std::uint16_t>(printer.interface << 8 | printer.alternate), buffer, sizeof buffer,
      kTransferTimeoutMs);
  if (n < 2) return {};
  std::size_t length = static_cast<std::size_t>(buffer[0]) << 8 | buffer[1];
  if (length < 2) return {};
  length = std::min<std::size_t>(length, static_cast<std::size_t>(n));
  return std::string(reinterpret_cast<char*>(buffer) + 2, length - 2);
}

bool FindUsbPrinter(IUsbBackend& backend, const std::string& rest, UsbPrinter& found) {
  std::size_t query = rest.find('?');
  std::string path = rest.substr(0, query);
  std::string serial;
  if (query != std::string::npos) {
    std::string parameters = rest.substr(query + 1);
    std::size_t at = parameters.find("serial=");
    if (at != std::string::npos && (at == 0 || parameters[at - 1] == '&')) {
      serial = PercentDecode(parameters.substr(at + 7, parameters.find('&', at) - (at + 7)));
    }
  }
  std::size_t slash = path.find('/');
  std::string make = PercentDecode(path.substr(0, slash));
  std::string model = slash == std::string::npos ? "" : PercentDecode(path.substr(slash + 1));
  for (const UsbPrinter& printer : backend.ListPrinters()) {
    if (!serial.empty()) {
      if (printer.serial == serial) {
        found = printer;
        return true;
      }
      continue;
    }
    long handle = backend.Open(printer);
    if (handle <= 0) continue;
    std::string id = UsbDeviceID(backend, handle, printer);
    backend.Close(handle);
    if (IDField(id, {"MFG", "MANUFACTURER"}) == make && IDField(id, {"MDL", "MODEL"}) == model) {
      found = printer;
      return true;
    }
  }
  return false;
}

bool UsbQuery(IUsbBackend& backend, const std::string& rest, const std::string& request,
              int timeoutMs, std::string& reply) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point const deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto msLeft = [&deadline] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<unsigned>(left.count()) : 0u;
  };
  reply.clear();
  UsbPrinter printer;
  if (!FindUsbPrinter(backend, rest, printer) || printer.bulkIn == 0) return false;
  long handle = backend.Open(printer);
  if (handle <= 0) return false;
  std::string out = request;
  std::size_t sent = 0;
  while (sent < out.size() && msLeft() > 0) {
    int moved = 0;
    int result = backend.BulkTransfer(handle, printer.bulkOut,
                                      reinterpret_cast<std::uint8_t*>(out.data()) + sent,
                                      static_cast<int>(out.size() - sent), &moved, msLeft());
    if (moved > 0) sent += static_cast<std::size_t>(moved);
    if (result != 0 && !(result == LIBUSB_ERROR_TIMEOUT && moved > 0)) break;
  }
  bool complete = false;
  if (sent == out.size()) {
    std::uint8_t buffer[1024];
    while (!complete && reply.size() < 65536) {
      unsigned left = msLeft();
      if (left == 0) break;
      int moved = 0;
      int result =
          backend.BulkTransfer(handle, printer.bulkIn, buffer, sizeof buffer, &moved, left);
      if (moved > 0) reply.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(moved));
      complete = reply.find('\f') != std::string::npos;
      // A transfer that timed out with nothing waited out the time left.
      if (result != 0 && !(result == LIBUSB_ERROR_TIMEOUT && moved > 0)) break;
    }
  }
  backend.Close(handle);
  if (complete) reply.erase(reply.find('\f') + 1);
  return complete;
}

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess

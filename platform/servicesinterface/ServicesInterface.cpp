#include <libusb.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devaccess/DMHandles.h"
#include "platform/devaccess/TcpTransport.h"
#include "platform/devaccess/UsbTransport.h"
#include "platform/servicesinterface/DeviceRecord.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

namespace {

using Clock = std::chrono::steady_clock;

std::mutex gOptionsMutex;
orv::si::LayerOptions gOptions;
std::atomic<bool> gGenericSupport{false};

constexpr int kEmbeddedWebServerPort = 80;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

Clock::time_point Deadline(double seconds) {
  if (!(seconds > 0)) return Clock::now();
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::min(seconds, 86400.0)));
}

char* CopyText(const std::string& text) {
  if (text.empty()) return nullptr;
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The numeric addresses of `host`, each once, in the resolver's order.
std::vector<std::string> NumericAddresses(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> addresses;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[NI_MAXHOST];
    if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) !=
        0) {
      continue;
    }
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

SIStatus CreateUsbDevice(const dev::DeviceAddress& parsed, SIDeviceRecord& device) {
  auto backend = dev::GetUsbBackend();
  dev::UsbPrinter printer;
  if (!backend || !dev::FindUsbPrinter(*backend, parsed.rest, printer)) return kSINoSuchDevice;
  device = orv::si::UsbDeviceRecord(*backend, printer);
  return kSINoError;
}

SIStatus CreateNetworkDevice(const std::string& rest, SIDeviceRecord& device) {
  dev::DeviceAddress parsed;
  if (!dev::ParseDeviceURI("socket://" + rest, parsed)) return kSIUnknownAddress;
  const orv::si::LayerOptions options = orv::si::GetLayerOptions();
  int fd =
      dev::TcpConnect(parsed.host, parsed.port, static_cast<int>(options.connectTimeout.count()));
  if (fd < 0) return kSINoSuchDevice;
  ::close(fd);
  device.host = parsed.host;
  device.port = parsed.port;
  device.address.network = parsed.host;
  device.resolved = NumericAddresses(parsed.host);
  orv::si::NamesFromDeviceID(orv::si::DeviceIDOverPml(device), device);
  device.address.serial.clear();  // asked for over PML by whoever needs it
  return kSINoError;
}

// "mdns://NAME._type._tcp.domain.": the instance resolved through Avahi,
// then a TCP connect to what it resolved to.
SIStatus CreateMdnsDevice(const std::string& rest, SIDeviceRecord& device) {
  dev::ServiceInstance service;
  if (!dev::SplitServiceInstance(rest, service)) return kSIUnknownAddress;
  const orv::si::LayerOptions options = orv::si::GetLayerOptions();
  std::string address;
  int port = 0;
  std::vector<std::string> txt;
  if (!dev::ResolveService(service, static_cast<int>(options.resolveTimeout.count()), address, port,
                           &txt)) {
    return kSINoSuchDevice;
  }
  int fd = dev::TcpConnect(address, port, static_cast<int>(options.connectTimeout.count()));
  if (fd < 0) return kSINoSuchDevice;
  ::close(fd);
  device = orv::si::MdnsDeviceRecord(service, address, port, txt);
  return kSINoError;
}

}  // namespace

namespace orv::si {

void NamesFromDeviceID(const std::string& id, SIDeviceRecord& device) {
  device.vendor = dev::IDField(id, {"MFG", "MANUFACTURER"});
  device.model = dev::IDField(id, {"MDL", "MODEL"});
  device.address.serial = dev::IDField(id, {"SN", "SERN", "SERIALNUMBER"});
}

SIDeviceRecord UsbDeviceRecord(dev::IUsbBackend& backend, const dev::UsbPrinter& printer) {
  SIDeviceRecord device;
  device.usb = true;
  device.printer = printer;
  long handle = backend.Open(printer);
  std::string id;
  if (handle > 0) {
    id = dev::UsbDeviceID(backend, handle, printer);
    backend.Close(handle);
  }
  NamesFromDeviceID(id, device);
  if (device.address.serial.empty()) device.address.serial = printer.serial;
  return device;
}

SIDeviceRecord MdnsDeviceRecord(const dev::ServiceInstance& service, const std::string& address,
                                int port, const std::vector<std::string>& txt) {
  SIDeviceRecord device;
  device.name = service.name;
  device.vendor = dev::TxtRecordValue(txt, "usb_MFG");
  device.model = dev::TxtRecordValue(txt, "usb_MDL");
  device.address.network = service.name + "." + service.domain + ".";
  device.host = address;
  device.port = port;
  device.resolved = {address};
  return device;
}

LayerOptions GetLayerOptions() {
  std::lock_guard<std::mutex> lock(gOptionsMutex);
  return gOptions;
}

void SetLayerOptions(const LayerOptions& options) {
  std::lock_guard<std::mutex> lock(gOptionsMutex);
  gOptions = options;
}

}  // namespace orv::si

int SIDeviceIsEnabledGenericDeviceSupport() { return gGenericSupport.load() ? 1 : 0; }

void SIDeviceEnableGenericDeviceSupport() { gGenericSupport = true; }

SIStatus SIDeviceCreateWithAddress(const char* uri, SIDevice* device) {
  if (device == nullptr) return kSIBadArgument;
  *device = nullptr;
  if (uri == nullptr) return kSIBadArgument;
  std::string text(uri);
  const std::size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return kSIUnknownAddress;
  // User information before the host ("user:password@") is skipped.
  const std::size_t end = text.find_first_of("/?#", colon + 3);
  const std::size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
  if (at != std::string::npos && at >= colon + 3) text.erase(colon + 3, at - colon - 2);
  std::string scheme = text.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto record = std::make_unique<SIDeviceRecord>();
  SIStatus status = kSIUnknownAddress;
  if (scheme == "usb") {
    dev::DeviceAddress parsed;
    if (!dev::ParseDeviceURI(text, parsed)) return kSIUnknownAddress;
    status = CreateUsbDevice(parsed, *record);
  } else if (scheme == "vessik") {
    // vessik://IP:MODEL/INTERFACE%3aMAC: what follows the host is the model
    // name, not a port; the device listens on the default one.
    const std::size_t stop = text.find_first_of("/?#", colon + 3);
    const std::string authority =
        text.substr(colon + 3, stop == std::string::npos ? std::string::npos : stop - colon - 3);
    status = CreateNetworkDevice(authority.substr(0, authority.find(':')), *record);
  } else if (scheme == "socket" || scheme == "ipp" || scheme == "lpd" || scheme == "orvip") {
    status = CreateNetworkDevice(text.substr(colon + 3), *record);
  } else if (scheme == "mdns") {
    status = CreateMdnsDevice(text.substr(colon + 3), *record);
  } else if (scheme == "bluetooth") {
    status = kSINoSuchDevice;
  }
  if (status == kSINoError) *device = record.release();
  return status;
}

void SIDeviceRelease(SIDevice device) { delete device; }

SIAddress SIDeviceGetAddress(SIDevice device) {
  return device == nullptr ? nullptr : &device->address;
}

const char* SIAddressGetSerialNumber(SIAddress address) {
  return address == nullptr ? nullptr : TextOrNull(address->serial);
}

const char* SIAddressGetNetworkAddress(SIAddress address) {
  return address == nullptr ? nullptr : TextOrNull(address->network);
}

const char* SIAddressGetBluetoothAddress(SIAddress) { return nullptr; }

char* SIDeviceCopyUserFriendlyName(SIDevice device) {
  if (device == nullptr) return nullptr;
  return CopyText(device->name.empty() ? device->model : device->name);
}

char* SIDeviceCopyResolvedNetworkAddress(SIDevice device) {
  if (device == nullptr || device->resolved.empty()) return nullptr;
  return CopyText(device->resolved.front());
}

char** SIDeviceCopyResolvedNetworkAddresses(SIDevice device) {
  if (device == nullptr || device->resolved.empty()) return nullptr;
  char** texts = new char*[device->resolved.size() + 1];
  for (std::size_t i = 0; i < device->resolved.size(); ++i)
    texts[i] = CopyText(device->resolved[i]);
  texts[device->resolved.size()] = nullptr;
  return texts;
}

void SIDeviceReleaseString(char* text) { delete[] text; }

void SIDeviceReleaseStringArray(char** texts) {
  if (texts == nullptr) return;
  for (char** text = texts; *text != nullptr; ++text) delete[] * text;
  delete[] texts;
}

const char* SIDeviceGetModelName(SIDevice device) {
  return device == nullptr ? nullptr : TextOrNull(device->model);
}

const char* SIDeviceGetVendorName(SIDevice device) {
  return device == nullptr ? nullptr : TextOrNull(device->vendor);
}

// A connection: TCP, or a USB printer interface through the backend.
// `inside` counts the reads and writes running; the link (a descriptor or
// a USB handle) is closed only when it is 0, so it is never reused under
// one.
struct SIConnectionRecord {
  std::string host;
  int port = 0;
  std::shared_ptr<dev::IUsbBackend> usb;  // null: TCP
  dev::UsbPrinter printer;
  std::mutex mutex;
  std::condition_variable idle;
  long link = -1;
  bool open = false;
  int inside = 0;
  std::string pending;  // USB: bytes read past what a read asked for

  // Enters a call on the open connection; -1 when it is not open.
  long Enter() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!open) return -1;
    ++inside;
    return link;
  }
  // Leaves a call; false when the connection was closed meanwhile.
  bool Leave() {
    std::lock_guard<std::mutex> lock(mutex);
    --inside;
    CloseWhenIdle();
    idle.notify_all();
    return open;
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mutex);
    return open;
  }
  void CloseWhenIdle() {
    if (open || inside != 0 || link < 0) return;
    if (usb) {
      usb->Close(link);
    } else {
      ::close(static_cast<int>(link));
    }
    link = -1;
  }
};

namespace {

// A USB transfer waits at most this long, so a close from another thread
// is seen soon by a read or write blocked on the printer.
constexpr int kUsbSliceMs = 100;
constexpr std::size_t kUsbReadChunk = 65536;  // a multiple of every packet size

unsigned UsbSlice(Clock::time_point deadline) {
  return static_cast<unsigned>(std::clamp(MsLeft(deadline), 1, kUsbSliceMs));
}

// Bulk IN into the connection's pending bytes; false on an error other
// than a time-out.
bool UsbReadMore(SIConnection connection, long handle, Clock::time_point deadline) {
  std::string chunk(kUsbReadChunk, '\0');
  int moved = 0;
  int result = connection->usb->BulkTransfer(
      handle, connection->printer.bulkIn, reinterpret_cast<std::uint8_t*>(chunk.data()),
      static_cast<int>(chunk.size()), &moved, UsbSlice(deadline));
  if (moved > 0) connection->pending.append(chunk.data(), static_cast<std::size_t>(moved));
  return result == 0 || result == LIBUSB_ERROR_TIMEOUT;
}

SIStatus UsbRead(SIConnection connection, long handle, char* bytes, std::uint32_t count, bool exact,
                 Clock::time_point deadline, std::uint32_t* read) {
  if (connection->printer.bulkIn == 0) return kSIIOError;
  while (*read < count && (exact || *read == 0)) {
    if (connection->pending.empty()) {
      if (!connection->IsOpen()) return kSINotOpen;
      if (MsLeft(deadline) == 0) return kSITimeout;
      if (!UsbReadMore(connection, handle, deadline)) return kSIIOError;
      continue;
    }
    const std::size_t take = std::min<std::size_t>(connection->pending.size(), count - *read);
    std::memcpy(bytes + *read, connection->pending.data(), take);
    connection->pending.erase(0, take);
    *read += static_cast<std::uint32_t>(take);
  }
  return kSINoError;
}

SIStatus UsbWrite(SIConnection connection, long handle, const char* bytes, std::uint32_t count,
                  Clock::time_point deadline, std::uint32_t* written) {
  while (*written < count) {
    if (!connection->IsOpen()) return kSINotOpen;
    if (MsLeft(deadline) == 0) return kSITimeout;
    const int length = static_cast<int>(std::min<std::uint32_t>(count - *written, kUsbReadChunk));
    int moved = 0;
    int result = connection->usb->BulkTransfer(
        handle, connection->printer.bulkOut,
        reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes + *written)), length, &moved,
        UsbSlice(deadline));
    if (moved > 0) *written += static_cast<std::uint32_t>(moved);
    if (result != 0 && result != LIBUSB_ERROR_TIMEOUT) return kSIIOError;
  }
  return kSINoError;
}

SIStatus TcpReadSome(int fd, char* bytes, std::uint32_t count, bool exact,
                     Clock::time_point deadline, std::uint32_t* read) {
  while (*read < count && (exact || *read == 0)) {
    long got = dev::TcpRead(fd, bytes + *read, count - *read, MsLeft(deadline));
    if (got < 0) return kSIIOError;
    if (got == 0) return kSITimeout;
    *read += static_cast<std::uint32_t>(got);
  }
  return kSINoError;
}

SIStatus TcpWriteBefore(int fd, const char* bytes, std::uint32_t count, Clock::time_point deadline,
                        std::uint32_t* written) {
  while (*written < count) {
    ssize_t sent = ::send(fd, bytes + *written, count - *written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      *written += static_cast<std::uint32_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, MsLeft(deadline));
      if (ready == 0) return kSITimeout;
      if (ready < 0 && errno != EINTR) return kSIIOError;
      continue;
    }
    return kSIIOError;
  }
  return kSINoError;
}

}  // namespace

SIStatus SIConnectionCreate(SIDevice device, const char* channel, SIConnection* connection) {
  if (connection == nullptr) return kSIBadArgument;
  *connection = nullptr;
  if (device == nullptr || channel == nullptr) return kSIBadArgument;
  const std::string name(channel);
  auto made = std::make_unique<SIConnectionRecord>();
  if (name == "Print" && device->usb) {
    made->usb = dev::GetUsbBackend();
    made->printer = device->printer;
    if (!made->usb) return kSINoSuchDevice;
  } else if (name == "Print") {
    made->port = device->port;
  } else if (name == "Embedded Web Server" && !device->usb) {
    made->port = kEmbeddedWebServerPort;
  } else {
    return kSINoSuchChannel;
  }
  made->host = device->host;
  *connection = made.release();
  return kSINoError;
}

SIStatus SIConnectionOpen(SIConnection connection, double timeout) {
  if (connection == nullptr) return kSIBadArgument;
  {
    std::lock_guard<std::mutex> lock(connection->mutex);
    if (connection->open) return kSINoError;
  }
  long link = -1;
  if (connection->usb) {
    link = connection->usb->Open(connection->printer);
    if (link <= 0) return kSIIOError;
  } else {
    link = dev::TcpConnect(connection->host, connection->port, MsLeft(Deadline(timeout)));
    if (link < 0) return kSITimeout;
  }
  std::lock_guard<std::mutex> lock(connection->mutex);
  if (connection->open || connection->link >= 0) {
    // Another thread opened it first, or a closed call still runs.
    if (connection->usb) {
      connection->usb->Close(link);
    } else {
      ::close(static_cast<int>(link));
    }
    return connection->open ? kSINoError : kSIIOError;
  }
  connection->link = link;
  connection->open = true;
  connection->pending.clear();
  return kSINoError;
}

int SIConnectionIsOpen(SIConnection connection) {
  if (connection == nullptr) return 0;
  return connection->IsOpen() ? 1 : 0;
}

SIStatus SIConnectionGetMaxReadPacketSize(SIConnection connection, std::uint32_t* size) {
  if (size == nullptr) return kSIBadArgument;
  *size = 0;
  if (connection == nullptr) return kSIBadArgument;
  *size = 65536;
  return kSINoError;
}

SIStatus SIConnectionGetMaxWritePacketSize(SIConnection connection, std::uint32_t* size) {
  return SIConnectionGetMaxReadPacketSize(connection, size);
}

SIStatus SIConnectionRead(SIConnection connection, void* buffer, std::uint32_t count, int exact,
                          double timeout, std::uint32_t* read) {
  if (read == nullptr) return kSIBadArgument;
  *read = 0;
  if (connection == nullptr || (buffer == nullptr && count > 0)) return kSIBadArgument;
  const Clock::time_point deadline = Deadline(timeout);
  const long link = connection->Enter();
  if (link < 0) return kSINotOpen;
  auto* bytes = static_cast<char*>(buffer);
  const SIStatus status =
      connection->usb
          ? UsbRead(connection, link, bytes, count, exact != 0, deadline, read)
          : TcpReadSome(static_cast<int>(link), bytes, count, exact != 0, deadline, read);
  if (!connection->Leave()) return kSINotOpen;
  return status;
}

SIStatus SIConnectionWrite(SIConnection connection, const void* bytes, std::uint32_t count,
                           double timeout, std::uint32_t* written) {
  if (written == nullptr) return kSIBadArgument;
  *written = 0;
  if (connection == nullptr || (bytes == nullptr && count > 0)) return kSIBadArgument;
  const Clock::time_point deadline = Deadline(timeout);
  const long link = connection->Enter();
  if (link < 0) return kSINotOpen;
  const auto* next = static_cast<const char*>(bytes);
  const SIStatus status =
      connection->usb ? UsbWrite(connection, link, next, count, deadline, written)
                      : TcpWriteBefore(static_cast<int>(link), next, count, deadline, written);
  if (!connection->Leave()) return kSINotOpen;
  return status;
}

SIStatus SIConnectionClose(SIConnection connection) {
  if (connection == nullptr) return kSIBadArgument;
  std::lock_guard<std::mutex> lock(connection->mutex);
  if (!connection->open) return kSINotOpen;
  connection->open = false;
  // Wakes a read or write blocked in another thread; close alone would not.
  // A USB call sees the close at its next transfer.
  if (!connection->usb) ::shutdown(static_cast<int>(connection->link), SHUT_RDWR);
  connection->CloseWhenIdle();
  return kSINoError;
}

void SIConnectionRelease(SIConnection connection) {
  if (connection == nullptr) return;
  SIConnectionClose(connection);
  {
    std::unique_lock<std::mutex> lock(connection->mutex);
    connection->idle.wait(lock, [&] { return connection->inside == 0; });
  }
  delete connection;
}

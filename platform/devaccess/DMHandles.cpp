#include "platform/devaccess/DMHandles.h"

#include <cups/cups.h>
#include <cups/sidechannel.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/devaccess/AvahiResolver.h"
#include "platform/devaccess/TcpTransport.h"
#include "platform/devaccess/UsbTransport.h"

namespace com_orv_cups_tessel1_util_1_0::devaccess {

namespace {

constexpr int kDefaultRawPort = 9100;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kQueryTimeoutMs = 2000;
constexpr int kCloseWaitMs = 5000;
constexpr double kSideChannelTimeout = 1.0;

std::string ToUTF8(CFStringRef text) {
  if (text == nullptr) return {};
  CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<std::size_t>(size), '\0');
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

CFStringRef FromUTF8(const std::string& text) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

constexpr int kResolveTimeoutMs = 5000;

// The TCP address of a socket URI, or of a DNS-SD service resolved now.
bool TcpAddress(const DeviceAddress& address, std::string& host, int& port) {
  if (address.scheme == "socket") {
    host = address.host;
    port = address.port;
    return true;
  }
  ServiceInstance service;
  return SplitServiceInstance(address.host, service) &&
         ResolveService(service, kResolveTimeoutMs, host, port);
}

bool IsTcpScheme(const std::string& scheme) {
  return scheme == "socket" || scheme == "dnssd" || scheme == "mdns";
}

// The tool modes' status question: over TCP on a connection of its own,
// over USB on the printer's bulk endpoints.
bool QueryStatus(const DeviceAddress& address, std::string& reply) {
  static const char kRequest[] = "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X";
  if (address.scheme == "usb") {
    return UsbQuery(*GetUsbBackend(), address.rest, kRequest, kQueryTimeoutMs, reply);
  }
  std::string host;
  int port = 0;
  return IsTcpScheme(address.scheme) && TcpAddress(address, host, port) &&
         TcpQuery(host, port, kRequest, kQueryTimeoutMs, reply);
}

class TcpDataChannel : public DataChannel {
 public:
  explicit TcpDataChannel(DeviceAddress address) : fAddress(std::move(address)) {}
  ~TcpDataChannel() override { Close(); }
  void Open() override {
    std::lock_guard<std::mutex> lock(fMutex);
    std::string host;
    int port = 0;
    if (fFd < 0 && TcpAddress(fAddress, host, port))
      fFd = TcpConnect(host, port, kConnectTimeoutMs);
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFd >= 0) TcpClose(fFd, kCloseWaitMs);
    fFd = -1;
  }
  bool IsOpen() override {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFd >= 0;
  }
  CFIndex Write(const UInt8* bytes, CFIndex length) override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFd < 0) return -1;
    return static_cast<CFIndex>(TcpWriteAll(fFd, bytes, static_cast<std::size_t>(length)));
  }
  CFIndex Read(UInt8* buffer, CFIndex length, double timeout) override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFd < 0) return -1;
    return TcpRead(fFd, buffer, static_cast<std::size_t>(length), static_cast<int>(timeout * 1000));
  }

 private:
  const DeviceAddress fAddress;
  std::mutex fMutex;
  int fFd = -1;
};

// The device ID over TCP: the answer of "@PJL INFO ID" in the template.
class PJLDeviceIDEngine : public DeviceIDEngine {
 public:
  explicit PJLDeviceIDEngine(ServiceInfo& info) : fInfo(info) {}
  CFStringRef CreateDeviceID() override {
    static const char kRequest[] = "\x1b%-12345X@PJL INFO ID\r\n\x1b%-12345X";
    std::string reply, host;
    int port = 0;
    if (!TcpAddress(fInfo.Address(), host, port) ||
        !TcpQuery(host, port, kRequest, kQueryTimeoutMs, reply)) {
      return nullptr;
    }
    std::string model = ParsePJLInfoID(reply);
    if (model.empty()) return nullptr;
    return FromUTF8(Decorate(fInfo.IDTemplate(), model));
  }

 private:
  ServiceInfo& fInfo;
};

// The device ID from the CUPS back end's side channel (filter mode).
// Requests are serialised; an answer that came after its request gave up
// is read and dropped before the next request.
class SideChannelDeviceIDEngine : public DeviceIDEngine {
 public:
  CFStringRef CreateDeviceID() override {
    static std::mutex sMutex;
    std::lock_guard<std::mutex> lock(sMutex);
    for (;;) {
      cups_sc_command_t command;
      cups_sc_status_t status;
      char drop[1024];
      int length = sizeof drop;
      if (cupsSideChannelRead(&command, &status, drop, &length, 0.0) != 0) break;
    }
    char buffer[1024];
    int length = sizeof buffer - 1;
    cups_sc_status_t status =
        cupsSideChannelDoRequest(CUPS_SC_CMD_GET_DEVICE_ID, buffer, &length, kSideChannelTimeout);
    if (status != CUPS_SC_STATUS_OK || length <= 0) return nullptr;
    return FromUTF8(std::string(buffer, static_cast<std::size_t>(length)));
  }
};

constexpr int kLibusbTimeout = -7;  // LIBUSB_ERROR_TIMEOUT
constexpr unsigned kUsbTransferTimeoutMs = 5000;

class UsbDataChannel : public DataChannel {
 public:
  explicit UsbDataChannel(DeviceAddress address)
      : fAddress(std::move(address)), fBackend(GetUsbBackend()) {}
  ~UsbDataChannel() override { Close(); }
  void Open() override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fHandle > 0 || !FindUsbPrinter(*fBackend, fAddress.rest, fPrinter)) return;
    long handle = fBackend->Open(fPrinter);
    if (handle > 0) fHandle = handle;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fHandle > 0) fBackend->Close(fHandle);
    fHandle = 0;
  }
  bool IsOpen() override {
    std::lock_guard<std::mutex> lock(fMutex);
    return fHandle > 0;
  }
  CFIndex Write(const UInt8* bytes, CFIndex length) override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fHandle <= 0) return -1;
    CFIndex written = 0;
    while (written < length) {
      int moved = 0;
      int result =
          fBackend->BulkTransfer(fHandle, fPrinter.bulkOut, const_cast<UInt8*>(bytes) + written,
                                 static_cast<int>(length - written), &moved, kUsbTransferTimeoutMs);
      if (moved > 0) written += moved;
      if (result == 0 || (result == kLibusbTimeout && moved > 0)) continue;
      break;
    }
    return written;
  }
  CFIndex Read(UInt8* buffer, CFIndex length, double timeout) override {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fHandle <= 0 || fPrinter.bulkIn == 0) return -1;
    int moved = 0;
    int result = fBackend->BulkTransfer(fHandle, fPrinter.bulkIn, buffer, static_cast<int>(length),
                                        &moved, static_cast<unsigned>(timeout * 1000) + 1);
    if (result == 0 || result == kLibusbTimeout) return moved;
    return -1;
  }

 private:
  const DeviceAddress fAddress;
  const std::shared_ptr<IUsbBackend> fBackend;
  std::mutex fMutex;
  UsbPrinter fPrinter;
  long fHandle = 0;
};

class UsbDeviceIDEngine : public DeviceIDEngine {
 public:
  explicit UsbDeviceIDEngine(DeviceAddress address)
      : fAddress(std::move(address)), fBackend(GetUsbBackend()) {}
  CFStringRef CreateDeviceID() override {
    UsbPrinter printer;
    if (!FindUsbPrinter(*fBackend, fAddress.rest, printer)) return nullptr;
    long handle = fBackend->Open(printer);
    if (handle <= 0) return nullptr;
    std::string id = UsbDeviceID(*fBackend, handle, printer);
    fBackend->Close(handle);
    return id.empty() ? nullptr : FromUTF8(id);
  }

 private:
  const DeviceAddress fAddress;
  const std::shared_ptr<IUsbBackend> fBackend;
};

}  // namespace

std::string ParsePJLInfoID(const std::string& reply) {
  std::size_t echo = Lower(reply).find("@pjl info id");
  if (echo == std::string::npos) return {};
  std::size_t start = reply.find('\n', echo);
  if (start == std::string::npos) return {};
  ++start;
  std::size_t end = reply.find_first_of("\r\n\f", start);
  std::string line =
      reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!line.empty() && blank(line.back())) line.pop_back();
  std::size_t first = 0;
  while (first < line.size() && blank(line[first])) ++first;
  line.erase(0, first);
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
    line = line.substr(1, line.size() - 2);
  }
  return line;
}

std::string Decorate(const std::string& idTemplate, const std::string& model) {
  if (idTemplate.empty()) return model;
  std::size_t at = idTemplate.find("%@");
  if (at == std::string::npos) return idTemplate;
  return idTemplate.substr(0, at) + model + idTemplate.substr(at + 2);
}

bool ParseDeviceURI(const std::string& uri, DeviceAddress& address) {
  address = DeviceAddress();
  address.uri = uri;
  std::size_t colon = uri.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  address.scheme = Lower(uri.substr(0, colon));
  if (address.scheme == "file") return true;
  if (uri.compare(colon, 3, "://") != 0) return false;
  std::string rest = uri.substr(colon + 3);
  if (address.scheme == "usb") {
    address.rest = rest;
    return !rest.empty();
  }
  std::size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  if (authority.find('@') != std::string::npos) authority.erase(0, authority.rfind('@') + 1);
  if (address.scheme == "dnssd" || address.scheme == "mdns") {
    address.host = authority;
    return !authority.empty();
  }
  if (address.scheme != "socket") return false;
  std::string port;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port = authority.substr(close + 2);
    }
  } else {
    std::size_t separator = authority.rfind(':');
    address.host = authority.substr(0, separator);
    if (separator != std::string::npos) port = authority.substr(separator + 1);
  }
  if (address.host.empty()) return false;
  address.port = kDefaultRawPort;
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
    address.port = std::stoi(port);
    if (address.port < 1 || address.port > 65535) return false;
  }
  return true;
}

void ServiceInfo::SetIDTemplate(CFStringRef idTemplate) {
  std::lock_guard<std::mutex> lock(fMutex);
  fIDTemplate = ToUTF8(idTemplate);
}

std::string ServiceInfo::IDTemplate() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fIDTemplate;
}

bool ParseStatusBlock(const std::string& block, const std::string& echo,
                      std::vector<std::pair<std::string, std::string>>& values) {
  values.clear();
  std::size_t end = block.find('\f');
  if (end == std::string::npos || block.compare(0, echo.size(), echo) != 0) return false;
  std::vector<std::pair<std::string, std::string>> parsed;
  std::size_t start = block.find('\n');
  while (start != std::string::npos && start < end) {
    ++start;
    std::size_t next = block.find('\n', start);
    std::string line = block.substr(start, std::min(next, end) - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      std::size_t equals = line.find('=');
      if (equals == std::string::npos || equals == 0) return false;
      parsed.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    start = next;
  }
  values = std::move(parsed);
  return true;
}

namespace {

// A block that brings no form feed within this many bytes does not parse.
constexpr std::size_t kBlockLimit = 65536;

}  // namespace

bool StatusProcessor::StartNewSession() {
  std::lock_guard<std::mutex> lock(fMutex);
  std::string reply;
  if (fMode == DMRunMode::kFilter) {
    // What the printer sent on the back channel since the last session;
    // the last complete block answers.
    char buffer[4096];
    for (;;) {
      // The back-channel read waits in read(2) once its time-out has
      // passed, so it is called only when fd 3 has something.
      pollfd ready{3, POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP))) break;
      ssize_t n = cupsBackChannelRead(buffer, sizeof buffer, 0.0);
      if (n <= 0) break;
      fPending.append(buffer, static_cast<std::size_t>(n));
      // One byte beyond the limit is kept: enough to tell a block too long.
      if (fPending.size() > kBlockLimit + 1) fPending.erase(0, fPending.size() - kBlockLimit - 1);
    }
    static const char kEcho[] = "@PJL USTATUS DEVICE";
    std::size_t last = fPending.rfind('\f');
    if (last == std::string::npos) {
      if (fPending.size() <= kBlockLimit) return !fGarbled;  // nothing new: the last answers stay
      // No form feed within the limit: the block fails, and what comes
      // after it starts afresh.
      fPending.clear();
      fValues.clear();
      fGarbled = true;
      return false;
    }
    // The last block is what lies between the form feed before it and its
    // own; its echo line must be inside it.
    std::size_t const previous = last == 0 ? std::string::npos : fPending.rfind('\f', last - 1);
    std::size_t const from = previous == std::string::npos ? 0 : previous + 1;
    std::size_t const begin = fPending.find(kEcho, from);
    if (begin < last && last + 1 - from <= kBlockLimit) {
      reply = fPending.substr(begin, last + 1 - begin);
    }
    fPending.erase(0, last + 1);
    fGarbled = !ParseStatusBlock(reply, kEcho, fValues);
    return !fGarbled;
  }
  if (!QueryStatus(fAddress, reply)) {
    fValues.clear();
    // No answer at all: nothing is known, which is no fault of the answer.
    // An answer that never brought its form feed does not parse.
    fGarbled = !reply.empty();
    return !fGarbled;
  }
  std::size_t begin = Lower(reply).find("@pjl info status");
  fGarbled = !ParseStatusBlock(begin == std::string::npos ? std::string() : reply.substr(begin),
                               "@PJL INFO STATUS", fValues);
  return !fGarbled;
}

bool StatusProcessor::Value(const std::string& key, std::string& value) const {
  std::lock_guard<std::mutex> lock(fMutex);
  for (const auto& [name, text] : fValues) {
    if (name == key) {
      value = text;
      return true;
    }
  }
  return false;
}

StatusProcessor* AsStatusProcessor(DMEngineRef handle) {
  return dynamic_cast<StatusProcessor*>(static_cast<DMHandle*>(handle));
}

ServiceInfo* AsServiceInfo(DMEngineRef handle) {
  return dynamic_cast<ServiceInfo*>(static_cast<DMHandle*>(handle));
}
DataChannel* AsDataChannel(DMEngineRef handle) {
  return dynamic_cast<DataChannel*>(static_cast<DMHandle*>(handle));
}
DeviceIDEngine* AsDeviceIDEngine(DMEngineRef handle) {
  return dynamic_cast<DeviceIDEngine*>(static_cast<DMHandle*>(handle));
}

DMEngineRef CreateServiceInfo(CFStringRef uri, DMRunMode mode) {
  DeviceAddress address;
  // In filter mode the CUPS back end owns the device whatever its scheme
  // (Bluetooth's too): only its side and back channels are used.
  if (!ParseDeviceURI(ToUTF8(uri), address) &&
      (mode != DMRunMode::kFilter || address.scheme.empty())) {
    return nullptr;
  }
  return static_cast<DMHandle*>(new ServiceInfo(std::move(address), mode));
}

DMEngineRef CreateDataChannel(ServiceInfo& info) {
  if (info.Mode() == DMRunMode::kFilter) return nullptr;  // the back end owns the device
  if (IsTcpScheme(info.Address().scheme)) {
    return static_cast<DMHandle*>(new TcpDataChannel(info.Address()));
  }
  if (info.Address().scheme == "usb") {
    return static_cast<DMHandle*>(new UsbDataChannel(info.Address()));
  }
  return nullptr;
}

DMEngineRef CreateDeviceIDEngine(ServiceInfo& info) {
  if (info.Address().scheme == "file") return nullptr;  // no back end, no device
  if (info.Mode() == DMRunMode::kFilter) {
    return static_cast<DMHandle*>(new SideChannelDeviceIDEngine());
  }
  if (IsTcpScheme(info.Address().scheme)) {
    return static_cast<DMHandle*>(new PJLDeviceIDEngine(info));
  }
  if (info.Address().scheme == "usb") {
    return static_cast<DMHandle*>(new UsbDeviceIDEngine(info.Address()));
  }
  return nullptr;
}

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess

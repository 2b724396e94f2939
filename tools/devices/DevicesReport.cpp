#include "tools/devices/DevicesReport.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fstream>
#include <iterator>

#include "devicemodel/channels/ADMDataChannelFactory.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/discovery/ADMDiscovery.h"
#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/cf/CFRunLoop.h"
#include "tools/common/Arguments.h"

namespace orv::devices {

namespace {

using Dictionary = PlistValue::Dictionary;

constexpr double kDefaultTimeout = 5;

constexpr orv::tools::Usage kUsage{
    "orv-devices",
    "usage: orv-devices --resolve URI [--timeout SECONDS]\n"
    "       orv-devices --discover [--timeout SECONDS] [--service NAME]... [--type TYPE]...\n"
    "       orv-devices --channel URI --send FILE [--read SECONDS] [--service NAME]\n"};

// Hears the end of the resolve and stops the loop that waits for it.
class Ending : public ADMServiceInfoDelegate {
 public:
  std::uint32_t ImplementedMethods() const override {
    return kServiceInfoDidResolve | kServiceInfoDidNotResolve;
  }
  void ServiceInfoDidResolve(ADMServiceInfo&) override { End(); }
  void ServiceInfoDidNotResolve(ADMServiceInfo&, const std::optional<Dictionary>& e) override {
    error = e;
    End();
  }
  bool ended = false;
  std::optional<Dictionary> error;

 private:
  void End() {
    ended = true;
    CFRunLoopStop(CFRunLoopGetCurrent());
  }
};

const char* StateName(std::uint16_t state) {
  switch (state) {
    case kDMServiceResolved:
      return "resolved";
    case kDMServiceResolvingFailed:
      return "not resolved";
    default:
      return "not resolved yet";
  }
}

std::string Text(const PlistValue& value) {
  if (const std::string* text = value.AsString()) return *text;
  if (const PlistValue::Array* list = value.AsArray()) {
    std::string joined;
    for (const PlistValue& item : *list) joined += (joined.empty() ? "" : ", ") + Text(item);
    return joined;
  }
  return value.Description();
}

void Line(std::ostream& out, const char* name, const std::optional<std::string>& value) {
  if (value) out << name << ": " << *value << "\n";
}

void PrintProperties(const ADMServiceInfo& record, std::ostream& out) {
  Line(out, "URI", record.Uri());
  Line(out, "deviceClass", record.DeviceClass());
  Line(out, "deviceName", record.DeviceName());
  Line(out, "modelName", record.ModelName());
  Line(out, "vendorName", record.VendorName());
  Line(out, "connectionType", record.ConnectionType());
  Line(out, "serviceName", record.ServiceName());
  if (const auto params = record.ConnectionParams(); params && !params->empty()) {
    out << "params:\n";
    for (const auto& [key, value] : *params) out << "  " << key << ": " << Text(value) << "\n";
  }
  const std::uint16_t state = record.ServiceState();
  out << "state: " << state << " (" << StateName(state) << ")\n";
}

void Print(const ADMServiceInfoImp& record, const Ending& ending, std::ostream& out) {
  PrintProperties(record, out);
  const std::uint16_t state = record.ServiceState();
  if (ending.error) {
    const PlistValue* code = ending.error->Find(kDMErrorCode);
    const PlistValue* description = ending.error->Find(kDMErrorDescription);
    out << "error: " << (code ? Text(*code) : std::string("?")) << " "
        << (description ? Text(*description) : std::string()) << "\n";
  } else if (state == kDMServiceResolvingFailed) {
    out << "error: none (the device was found but reported no vendor of ours)\n";
  }
  if (state == kDMServiceResolved) {
    Line(out, "generated URI", ADMServiceURIGenerator().GenerateURIForServiceInfo(&record));
  }
}

std::optional<double> Seconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// A synchronous discovery through the channel factory: every record found
// within the idle time-out, one block each.
int Discover(double timeout, const std::vector<std::string>& services,
             const std::vector<std::string>& types, std::ostream& out) {
  const auto factory = ADMDataChannelFactory::Create();
  const ADMDiscovery::ConnectionTypes which =
      types.empty() ? ADMDiscovery::ConnectionTypes() : ADMDiscovery::ConnectionTypes(types);
  const auto found = services.empty()
                         ? factory->PerformDiscoveryForConnectionTypes(which, timeout)
                         : factory->PerformDiscoveryForConnectionTypes(which, timeout, services);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i > 0) out << "\n";
    PrintProperties(*found[i], out);
  }
  if (found.empty()) out << "no services found\n";
  return found.empty() ? 1 : 0;
}

int ChannelError(const ADMDataChannel& channel, const char* what, std::ostream& err) {
  const auto error = channel.LastError();
  const PlistValue* code = error ? error->Find(kDMErrorCode) : nullptr;
  err << "orv-devices: " << what << " failed: error " << (code ? Text(*code) : std::string("?"))
      << "\n";
  return 1;
}

// Writes the file through a channel to the URI's device and, when asked,
// reads what the device answers within `read` seconds (to `out`).
int Send(const std::string& uri, const std::string& file, std::optional<double> read,
         const std::optional<std::string>& service, std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "orv-devices: cannot read " << file << "\n";
    return 2;
  }
  const NSData data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto record = ADMServiceInfoImp::ServiceInfoWithURI(uri, std::string(kPrinterDeviceClass));
  if (!record) {
    err << "orv-devices: not a service URI: " << orv::dm::WithoutUserInfo(uri) << "\n";
    return 2;
  }
  const auto channel = ADMDataChannelFactory::Create()->DataChannelWithServiceInfo(
      record, service.value_or(kDMPrintChannelName));
  if (!channel) {
    err << "orv-devices: no device answers " << orv::dm::WithoutUserInfo(uri) << "\n";
    return 1;
  }
  if (!data.empty() && channel->WriteData(data) != static_cast<int>(data.size())) {
    return ChannelError(*channel, "the write", err);
  }
  err << "orv-devices: wrote " << data.size() << " bytes\n";
  if (read) {
    // Each read waits up to `read` seconds for what comes next: the answer
    // ends once that long passes with nothing new, or the device closes.
    NSData answer;
    for (;;) {
      NSData piece;
      const int result = channel->ReadData(piece, *read);
      answer.insert(answer.end(), piece.begin(), piece.end());
      if (result > 0) continue;
      if (result != kSITimeout && answer.empty()) {
        return ChannelError(*channel, "the read", err);
      }
      break;
    }
    out.write(reinterpret_cast<const char*>(answer.data()),
              static_cast<std::streamsize>(answer.size()));
    err << "orv-devices: read " << answer.size() << " bytes\n";
  }
  channel->Close();
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::optional<std::string> uri, channelUri, file;
  std::optional<std::string> service;
  std::vector<std::string> services, types;
  std::optional<double> read;
  bool discover = false;
  double timeout = kDefaultTimeout;
  // SECONDS: a number above 0 into `to` (a number or an optional one).
  const auto seconds = [](auto& to) {
    return [&to](const std::string& value) -> std::string {
      const auto given = Seconds(value);
      if (!given) return "the time-out must be a number of seconds above 0";
      to = *given;
      return {};
    };
  };
  orv::tools::Arguments options;
  options.Text("--resolve", uri)
      .Once()
      .Flag("--discover", discover)
      .Once()
      .Text("--channel", channelUri)
      .Once()
      .Text("--send", file)
      .Once()
      .Texts("--service", services)
      .Texts("--type", types)
      .Value("--timeout", seconds(timeout))
      .Value("--read", seconds(read));
  // A wrong word gets the usage alone, a wrong time-out says so first.
  if (const orv::tools::Fault fault = options.Parse(arguments)) {
    return kUsage.Refuse(err, fault.kind == orv::tools::Fault::kRefused ? fault.message : "");
  }
  const int modes = (uri ? 1 : 0) + (discover ? 1 : 0) + (channelUri ? 1 : 0);
  const bool channelOnly = file || read;
  bool fits = modes == 1;
  if (uri) fits = fits && services.empty() && types.empty() && !channelOnly;
  if (discover) fits = fits && !channelOnly;
  if (channelUri) fits = fits && file && types.empty() && services.size() <= 1;
  if (!fits) return kUsage.Refuse(err, "");
  if (discover) return Discover(timeout, services, types, out);
  if (channelUri) {
    if (!services.empty()) service = services.front();
    return Send(*channelUri, *file, read, service, out, err);
  }
  const auto record = ADMServiceInfoImp::ServiceInfoWithURI(*uri, std::string(kPrinterDeviceClass));
  if (!record) {
    err << "orv-devices: not a service URI: " << orv::dm::WithoutUserInfo(*uri) << "\n";
    return 2;
  }
  const auto ending = std::make_shared<Ending>();
  record->SetDelegate(ending);
  record->ResolveWithTimeout(timeout);
  // The resolver's time-out ends the wait; the record's port keeps the
  // loop waiting until then.
  const auto loop = NSRunLoop::CurrentRunLoop();
  while (!ending->ended) {
    if (!loop->RunMode(NSDefaultRunLoopMode, NSDate::DistantFuture()) && !ending->ended) break;
  }
  Print(*record, *ending, out);
  return record->ServiceState() == kDMServiceResolved ? 0 : 1;
}

}  // namespace orv::devices

#include "tools/devices/DevicesReport.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/cf/CFRunLoop.h"

namespace orv::devices {

namespace {

using Dictionary = PlistValue::Dictionary;

constexpr double kDefaultTimeout = 5;

const char* const kUsage = "usage: orv-devices --resolve URI [--timeout SECONDS]\n";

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

void Print(const ADMServiceInfoImp& record, const Ending& ending, std::ostream& out) {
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

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::optional<std::string> uri;
  double timeout = kDefaultTimeout;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--resolve" && hasValue && !uri) {
      uri = arguments[++i];
    } else if (argument == "--timeout" && hasValue) {
      const auto seconds = Seconds(arguments[++i]);
      if (!seconds) {
        err << "orv-devices: the time-out must be a number of seconds above 0\n" << kUsage;
        return 2;
      }
      timeout = *seconds;
    } else {
      err << kUsage;
      return 2;
    }
  }
  if (!uri) {
    err << kUsage;
    return 2;
  }
  const auto record = ADMServiceInfoImp::ServiceInfoWithURI(*uri, std::string(kPrinterDeviceClass));
  if (!record) {
    err << "orv-devices: not a service URI: " << *uri << "\n";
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

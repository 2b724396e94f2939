// Service URIs from outside (discovery, stored records, the command line):
// each text parsed, and a URI generated from what it gave.
#include <cstdint>
#include <string_view>

#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"

namespace {

// Presents a parsed dictionary through the device info interface, so that what ParseURI yields can
// go straight into the generator. It owns its dictionary, and the getters return copies.
class Components : public ADMDeviceInfo {
 public:
  explicit Components(PlistValue::Dictionary d) : fD(std::move(d)) {}
  std::optional<std::string> DeviceName() const override { return Text(kDeviceNameProp); }
  std::optional<std::string> DeviceClass() const override { return std::nullopt; }
  std::optional<std::string> ModelName() const override { return Text(kModelNameProp); }
  std::optional<std::string> VendorName() const override { return Text(kVendorNameProp); }
  std::optional<std::string> ConnectionType() const override { return Text(kConnectionTypeProp); }
  std::optional<PlistValue::Dictionary> ConnectionParams() const override {
    const PlistValue* p = fD.Find(kParamsProp);
    if (!p || !p->AsDictionary()) return std::nullopt;
    return *p->AsDictionary();
  }
  bool IsReachable() const override { return false; }

 private:
  // A missing key and a value that is not a string look the same to the caller: both give nullopt.
  std::optional<std::string> Text(const char* key) const {
    const PlistValue* v = fD.Find(key);
    if (!v || !v->AsString()) return std::nullopt;
    return *v->AsString();
  }
  PlistValue::Dictionary fD;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view carries the length because the input has no terminating NUL; an empty input becomes
  // an empty view.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ADMServiceURIParser parser;
  if (parser.ParseURI(text)) {
    const Components read(*parser.Components());
    // The result is dropped: a run passes simply by coming back from both calls.
    ADMServiceURIGenerator().GenerateURIForServiceInfo(&read);
  }
  return 0;
}

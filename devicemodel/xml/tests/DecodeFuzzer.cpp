// Archived objects from outside through ADMXMLCoder::DecodeObject, with the
// parser plug-in of the build's Core and one registered root class.
#include <stdlib.h>

#include <cstdint>
#include <string_view>

#include "devicemodel/xml/ADMXMLCoder.h"

namespace {

class Archived : public NSObject, public ADMXMLCoding {
 public:
  void EncodeWithXMLCoder(ADMXMLCoder& coder) const override { coder.EncodeElement("a", nullptr); }
  bool InitWithXMLElement(const std::shared_ptr<ADMXMLElement>& element) override {
    // The input decides the result, so both accepted and refused objects can be reached.
    return element->ElementNamed("item") != nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  Class cls = NSRegisterClass("Archived", [] { return std::make_shared<Archived>(); });
  // Registered once for the whole run, with one root tied to a namespace, so inputs can exercise
  // the lookup by name and namespace.
  ADMXMLCoder::RegisterXMLRootObjectClass(cls, {{"name", "archive"}, {"nameSpace", "urn:orv"}});
  ADMXMLCoder::RegisterXMLRootObjectClass(cls, {{"name", "plain"}, {"nameSpace", ""}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes are passed with their length because they need not end in a zero. The result is
  // dropped: a run looks for crashes, not for right answers.
  ADMXMLCoder::DecodeObject(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

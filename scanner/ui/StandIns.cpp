// The classes the nibs name: the delegate, the views, and stand-ins for the
// formatters of the window's later parts (formatters that accept any
// text), each tracing "not built: CLASS" when made.
#include "platform/foundation/NSObject.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/SwatchView.h"
#include "scanner/ui/TBMenuButtonView.h"

namespace {

class StandInFormatter : public NSObject {
 public:
  explicit StandInFormatter(std::string name) : fName(std::move(name)) {}
  std::string ClassName() const override { return fName; }
  // Any text is a valid partial string.
  bool IsPartialStringValid(const std::string&) const { return true; }

 private:
  std::string fName;
};

}  // namespace

void RegisterScanwiseClasses() {
  NSRegisterClass("Controller", [] {
    auto controller = std::make_shared<Controller>();
    controller->Init();
    return controller;
  });
  NSRegisterClass("ScanPreview", [] {
    auto view = std::make_shared<ScanPreview>();
    view->Init();
    return view;
  });
  NSRegisterClass("TBMenuButtonView", [] { return std::make_shared<TBMenuButtonView>(); });
  NSRegisterClass("SwatchView", [] {
    auto swatch = std::make_shared<SwatchView>();
    swatch->AwakeFromNib();
    return swatch;
  });
  NSRegisterClass("OrvUIGlassView", [] { return std::make_shared<OrvUIGlassView>(); });
  for (const char* formatter :
       {"My3DigitIntFormatter", "My3FloatFormatter", "My4DigitIntFormatter",
        "My4NegDigitIntFormatter", "My6DigitIntFormatter", "My6FloatFormatter"}) {
    const std::string name = formatter;
    NSRegisterClass(name, [name] {
      ATLTRACE("not built: %s\n", name.c_str());
      return std::make_shared<StandInFormatter>(name);
    });
  }
}

namespace {
const bool kRegistered = (RegisterScanwiseClasses(), true);
}  // namespace

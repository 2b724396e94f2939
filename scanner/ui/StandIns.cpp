// The classes the nibs name: the delegate, the views and the formatters.
#include "platform/foundation/NSObject.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NumberFormatters.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/SwatchView.h"
#include "scanner/ui/TBMenuButtonView.h"

// Gives the nib loader a factory for each class name, run once by the constant at the end of the
// file. Where a class needs setup, its factory makes the shared_ptr first and sets up afterwards,
// because SwatchView's setup calls shared_from_this, which needs an owner.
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
  RegisterNumberFormatters();
}

namespace {
// The comma expression turns a void call into an initialiser, so the classes are registered during
// static initialisation.
const bool kRegistered = (RegisterScanwiseClasses(), true);
}  // namespace

// The tool windows' classes and their views', by the names the controller
// and the nibs use.
#include "platform/foundation/NSObject.h"
#include "scanner/ui/tools/ToolPanels.h"

namespace {

// A class whose object hears AwakeFromNib once it is made.
template <class T>
void Register(const char* name) {
  NSRegisterClass(name, [] {
    auto object = std::make_shared<T>();
    object->AwakeFromNib();
    return object;
  });
}

}  // namespace

void RegisterToolPanelClasses() {
  // The views first: the panels' nibs make them.
  Register<ExHistogramView>("ExHistogramView");
  Register<ColorWheelView>("ColorWheelView");
  Register<BWHistorgramView>("BWHistorgramView");
  Register<ExposureTool>("ExposureTool");
  Register<ColorTool>("ColorTool");
  Register<ThresholdTool>("ThresholdTool");
  Register<ResizeTool>("ResizeTool");
}

namespace {
const bool kRegistered = (RegisterToolPanelClasses(), true);
}  // namespace

#pragma once
// The four tool windows (resize, threshold, exposure, colour): panels made
// by their class names through the class registry, so that their code can
// live in a library of its own beside the window's. The application hands
// each the engine facade at start-up, sends it InitValues as it opens and
// Shutdown when the application quits. Main thread only.

#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSObject.h"

class ScanControl;

class ToolPanel : public NSPanel {
 public:
  using NSPanel::NSPanel;
  // The engine facade (passed on to the panel's views); null forgets it.
  virtual void SetScanControl(ScanControl* control) = 0;
  // Fills the controls from the engine as the panel opens.
  virtual void InitValues() = 0;
  // The application quits: closing the panel from now on leaves the
  // engine alone.
  virtual void Shutdown() = 0;
};

// The tool window of class `name` ("ResizeTool", "ThresholdTool",
// "ExposureTool", "ColorTool"); null when no such class is registered or it
// makes no tool window.
inline std::shared_ptr<ToolPanel> MakeToolPanel(const std::string& name) {
  const Class tool = NSClassFromString(name);
  return tool ? std::dynamic_pointer_cast<ToolPanel>(tool->New()) : nullptr;
}

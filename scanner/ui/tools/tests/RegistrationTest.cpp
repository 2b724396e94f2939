// The tool windows register their classes at static initialisation and
// nothing here refers to them: linked whole, each is made by its name,
// with its controls from its nib (whose swatch and formatters are the
// window's classes).
#include <gtest/gtest.h>

#include "platform/appkit/NSView.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ToolPanel.h"

TEST(ToolPanelRegistration, EachToolIsMadeByItsName) {
  orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
  ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
  RegisterScanwiseClasses();
  const struct {
    const char* name;
    const char* control;
  } rows[] = {{"ExposureTool", "mGammaEdit"},
              {"ColorTool", "mXEdit"},
              {"ThresholdTool", "mThresholdEdit"},
              {"ResizeTool", "mScaleComboBox"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<ToolPanel> panel = MakeToolPanel(row.name);
    ASSERT_NE(panel, nullptr) << "the tool windows' classes were dropped by the linker";
    EXPECT_EQ(panel->ClassName(), row.name);
    EXPECT_NE(panel->FindView(row.control), nullptr);
  }
  EXPECT_EQ(MakeToolPanel("NoSuchTool"), nullptr);
}

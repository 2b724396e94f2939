// Titles wrap at the width, less 20, of the first button measured, for
// every later button too (the recording backend lays out seven points a
// character).
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/NSView.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/ui/TextWrapping.h"

namespace {

TEST(TextWrappingTest, TheFirstButtonSetsTheWidthForEvery) {
  orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
  // 90 wide: 70 for the text, ten characters a line.
  auto first = std::make_shared<NSButton>(NSMakeRect(0, 0, 90, 40));
  auto wider = std::make_shared<NSButton>(NSMakeRect(0, 0, 300, 40));
  struct Row {
    std::shared_ptr<NSButton> cell;
    const char* text;
    const char* wrapped;
  };
  const Row rows[] = {
      {first, "Scan at 300 dpi instead", "Scan at \n300 dpi \ninstead"},
      {wider, "Scan at 300 dpi instead", "Scan at \n300 dpi \ninstead"},
      {wider, "Cancel", "Cancel"},
      {first, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(StringWrappedForCell(row.text, row.cell), row.wrapped);
  }
  EXPECT_EQ(SharedTextViewForCell(wider).width, 70);
  EXPECT_EQ(SharedTextViewForCell(wider).fontOf, first);
}

}  // namespace

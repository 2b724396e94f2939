// The swatch takes the preview's colour when it is posted (16-bit
// components, one outside the scale shown as 0) and fills itself with it;
// the glass draws its two tones and its frame.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/services/KivraTypes.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/SwatchView.h"

namespace {

class SwatchViewTest : public ::testing::Test {
 protected:
  SwatchViewTest() { orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>()); }
  ~SwatchViewTest() override {
    StateValues::Instance().PutColorValue(KV_COLOR_VAL{});
    NSNotificationCenter::ResetForTesting();
  }
};

// The RGB bytes of a drawn pixel (rows top to bottom).
std::array<int, 3> At(const orv::appkit::Pixels& p, int x, int y) {
  const unsigned char* px = p.rgba.data() + (std::size_t(y) * std::size_t(p.width) + x) * 4;
  return {px[0], px[1], px[2]};
}

TEST_F(SwatchViewTest, ShowsThePostedColourAndZeroOutsideTheScale) {
  struct Row {
    KV_COLOR_VAL colour;
    float red, green, blue;
    std::array<int, 3> drawn;
  };
  const Row rows[] = {
      {{65535, 32768, 0}, 1.0f, 32768 / 65535.0f, 0.0f, {255, 128, 0}},
      {{-1, 65535, 65536}, 0.0f, 1.0f, 0.0f, {0, 255, 0}},
      {{0, 70000, 13107}, 0.0f, 0.0f, 0.2f, {0, 0, 51}},
  };
  auto swatch = std::make_shared<SwatchView>(NSMakeRect(0, 0, 12, 10));
  swatch->AwakeFromNib();
  // Black until a colour is posted.
  EXPECT_EQ(At(orv::appkit::DrawView(*swatch), 5, 5), (std::array<int, 3>{0, 0, 0}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.colour.red);
    StateValues::Instance().PutColorValue(row.colour);
    NSNotificationCenter::DefaultCenter().PostNotificationName("SwatchUpdateNotification", nullptr);
    EXPECT_FLOAT_EQ(swatch->Red(), row.red);
    EXPECT_FLOAT_EQ(swatch->Green(), row.green);
    EXPECT_FLOAT_EQ(swatch->Blue(), row.blue);
    const auto p = orv::appkit::DrawView(*swatch);
    EXPECT_EQ(At(p, 0, 0), row.drawn);
    EXPECT_EQ(At(p, 11, 9), row.drawn);
  }
}

// The nib's classes are these views, the swatch listening once it is made.
TEST_F(SwatchViewTest, TheNibsClassesAreTheViews) {
  RegisterScanwiseClasses();
  auto swatch = std::dynamic_pointer_cast<SwatchView>(NSClassFromString("SwatchView")->New());
  ASSERT_TRUE(swatch);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<OrvUIGlassView>(NSClassFromString("OrvUIGlassView")->New()));
  StateValues::Instance().PutColorValue(KV_COLOR_VAL{0, 65535, 0});
  NSNotificationCenter::DefaultCenter().PostNotificationName("SwatchUpdateNotification", nullptr);
  EXPECT_EQ(swatch->Green(), 1.0f);
}

TEST_F(SwatchViewTest, TheGlassIsLightAboveDarkerBelowAndFramed) {
  auto glass = std::make_shared<OrvUIGlassView>(NSMakeRect(30, 40, 20, 40));
  const auto p = orv::appkit::DrawView(*glass);
  ASSERT_EQ(p.width, 20);
  ASSERT_EQ(p.height, 40);
  auto grey = [](int v) { return std::array<int, 3>{v, v, v}; };
  for (int y = 0; y < 40; ++y) {
    SCOPED_TRACE(y);
    const bool edgeRow = y == 0 || y == 39;
    const int inside = edgeRow ? 191 : y < 20 ? 252 : 231;
    EXPECT_EQ(At(p, 0, y), grey(191));
    EXPECT_EQ(At(p, 19, y), grey(191));
    EXPECT_EQ(At(p, 1, y), grey(inside));
    EXPECT_EQ(At(p, 10, y), grey(inside));
    EXPECT_EQ(At(p, 18, y), grey(inside));
  }
}

}  // namespace

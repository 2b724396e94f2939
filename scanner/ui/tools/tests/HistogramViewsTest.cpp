// The tool windows' views against the recording engine's histograms: the
// columns summed and scaled, what keeps the display, the swatch line's
// column; their drawing as pixels on Qt (offscreen): columns rising from
// the bottom edge, the cyan line, the wheel's marker; the four panels
// written to build/screens/scanui_tools/.
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "scanner/ui/tools/tests/ToolFixture.h"

namespace {

using orv_test::At;
using orv_test::ToolFixture;

using Columns = std::array<std::int32_t, orv_tools::kColumns>;

class HistogramViewsTest : public ToolFixture {
 protected:
  explicit HistogramViewsTest(bool qt = false) : ToolFixture(qt) {}
  // A histogram view of class T and that size over the facade.
  template <class T>
  std::shared_ptr<T> View(const char* name, double width, double height) {
    auto view = std::dynamic_pointer_cast<T>(NSClassFromString(name)->New());
    view->SetFrame(NSMakeRect(0, 0, width, height));
    view->SetScanControl(&facade);
    return view;
  }
  std::shared_ptr<ExHistogramView> Exposure(double width, double height) {
    return View<ExHistogramView>("ExHistogramView", width, height);
  }
  std::shared_ptr<BWHistorgramView> LineArt(double width, double height) {
    return View<BWHistorgramView>("BWHistorgramView", width, height);
  }
  void HistogramChanged() {
    NSNotificationCenter::DefaultCenter().PostNotificationName("HistogramChangedNotification",
                                                               nullptr);
  }
};

TEST(HistogramColumns, AColumnHoldsTheBinsOfItsShareOfTheWidth) {
  const struct {
    double width;
    std::int32_t bins;
  } widths[] = {{256, 16},  {200, 20}, {128, 32},   {1, 4096},  {0, 4096},
                {-4, 4096}, {300, 16}, {255.9, 16}, {0.5, 4096}};
  for (const auto& w : widths) EXPECT_EQ(orv_tools::BinsPerColumn(w.width), w.bins) << w.width;
  // Every bin of three histograms holds 1: a column sums its bins of each.
  std::vector<std::int32_t> ones(orv_tools::kBins, 1);
  Columns sums = orv_tools::ColumnSums({ones.data(), ones.data(), ones.data()}, 256, 16);
  for (std::int32_t c = 0; c < 256; ++c) ASSERT_EQ(sums[std::size_t(c)], 48) << c;
  // 200 columns of 20 bins end at bin 3999: the last 96 bins are not shown.
  std::vector<std::int32_t> tail(ones);
  for (std::int32_t b = 4000; b < orv_tools::kBins; ++b) tail[std::size_t(b)] = 1000;
  tail[3999] = 7;
  tail[0] = 5;
  sums = orv_tools::ColumnSums({tail.data()}, 200, 20);
  EXPECT_EQ(sums[0], 24);
  for (std::int32_t c = 1; c < 199; ++c) ASSERT_EQ(sums[std::size_t(c)], 20) << c;
  EXPECT_EQ(sums[199], 26);
  EXPECT_EQ(sums[200], 0);
  // A step past the end stops at the last bin.
  sums = orv_tools::ColumnSums({tail.data()}, 2, 4000);
  EXPECT_EQ(sums[1], 96 * 1000);
}

TEST_F(HistogramViewsTest, TheExposureColumnsAreSquareRootsOfTheirSums) {
  auto view = Exposure(200, 101);
  engine.values["autoExposeHistoPixCount"] = 100;
  engine.histogramRed.assign(orv_tools::kBins, 0);
  engine.histogramGreen.assign(orv_tools::kBins, 0);
  engine.histogramBlue.assign(orv_tools::kBins, 0);
  engine.histogramRed[0] = 2500;       // column 0
  engine.histogramGreen[20] = 5000;    // column 1
  engine.histogramBlue[39] = 5000;     // column 1
  engine.histogramRed[60] = 100;       // column 3
  engine.histogramRed[4000] = 900000;  // beyond the last column
  HistogramChanged();
  EXPECT_EQ(view->Increment(), 20);
  const Columns& h = view->Built();
  EXPECT_EQ(h[0], 50);   // sqrt(2500) × 100 / sqrt(10000) + 0.5
  EXPECT_EQ(h[1], 100);  // the tallest: H − 1
  EXPECT_EQ(h[2], 0);
  EXPECT_EQ(h[3], 10);
  EXPECT_EQ(h[199], 0);
  // The same histogram on a view of another width, resized after it was
  // made: the columns follow the width it has now.
  view->SetFrame(NSMakeRect(0, 0, 256, 101));
  HistogramChanged();
  EXPECT_EQ(view->Increment(), 16);
  EXPECT_EQ(view->Built()[250], 100);  // bin 4000 is shown now, the tallest
  EXPECT_EQ(view->Built()[0], 5);      // sqrt(2500) × 100 / sqrt(900000) + 0.5
  EXPECT_EQ(view->Built()[1], 7);      // bin 20
  EXPECT_EQ(view->Built()[2], 7);      // bin 39
}

TEST_F(HistogramViewsTest, AnEmptyOrUncountedHistogramKeepsTheDisplay) {
  auto view = Exposure(256, 64);
  engine.values["autoExposeHistoPixCount"] = 10;
  engine.values["ImageType"] = 0;
  engine.histogramRed.assign(orv_tools::kBins, 0);
  engine.histogramGreen.assign(orv_tools::kBins, 0);
  engine.histogramBlue.assign(orv_tools::kBins, 0);
  engine.histogramRed[100] = 40;
  HistogramChanged();
  orv::appkit::DrawView(*view);
  const Columns shown = view->Displayed();
  EXPECT_EQ(shown[6], 63);
  // All zero: nothing changes.
  engine.histogramRed.assign(orv_tools::kBins, 0);
  HistogramChanged();
  orv::appkit::DrawView(*view);
  EXPECT_EQ(view->Displayed(), shown);
  EXPECT_EQ(view->Built(), shown);
  // Fewer than two pixels counted: the histogram is not even read.
  engine.values["autoExposeHistoPixCount"] = 1;
  engine.histogramRed[0] = 40;
  engine.journal.clear();
  HistogramChanged();
  EXPECT_EQ(engine.Calls("HistogramData"), std::vector<std::string>{});
  EXPECT_EQ(view->Built(), shown);
}

TEST_F(HistogramViewsTest, TheSwatchLineIsAtTheColoursIntensity) {
  auto view = Exposure(256, 64);
  const struct {
    KV_COLOR_VAL colour;
    bool inverted;
    std::int32_t column;
  } rows[] = {{{65535, 65535, 65535}, false, 255},
              {{65535, 65535, 65535}, true, 0},
              {{0, 0, 0}, false, 0},
              {{0, 0, 0}, true, 255},
              {{65535, 0, 0}, false, 76},
              {{0, 65535, 0}, false, 151},
              {{0, 0, 65535}, false, 28},
              {{32768, 32768, 32768}, false, 127}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.column);
    engine.values["InvertColors"] = row.inverted;
    EXPECT_EQ(view->GetIntensity(row.colour.red, row.colour.green, row.colour.blue), row.column);
  }
  // A view of no width divides by nothing.
  auto empty = Exposure(0, 0);
  engine.values["InvertColors"] = 0;
  EXPECT_EQ(empty->GetIntensity(65535, 65535, 65535), 0);
  engine.values["autoExposeHistoPixCount"] = 10;
  HistogramChanged();
  orv::appkit::DrawView(*empty);
}

TEST_F(HistogramViewsTest, TheLineArtColumnsAreLinearAndMirroredWhenInverted) {
  auto view = LineArt(128, 50);
  engine.values["lineArtHistogramPixCount"] = 10;
  engine.histogramBW.assign(orv_tools::kBins, 0);
  engine.histogramBW[0] = 1000;   // column 0
  engine.histogramBW[40] = 250;   // column 1
  engine.histogramBW[4095] = 19;  // column 127
  HistogramChanged();
  EXPECT_EQ(view->Width(), 128);
  EXPECT_EQ(view->HistMax(), 1000);
  EXPECT_EQ(view->Built()[0], 50);
  EXPECT_EQ(view->Built()[1], 12);
  EXPECT_EQ(view->Built()[127], 0);  // 50 × 19 / 1000, truncated
  engine.values["InvertColors"] = 1;
  HistogramChanged();
  EXPECT_EQ(view->Built()[127], 50);
  EXPECT_EQ(view->Built()[126], 12);
  EXPECT_EQ(view->Built()[0], 0);
  // No width: one column of every bin, no division by 0.
  auto narrow = LineArt(0, 50);
  HistogramChanged();
  EXPECT_EQ(narrow->Width(), 1);
  EXPECT_EQ(narrow->Built()[0], 50);
}

// ---- drawn on Qt

class DrawnViewsTest : public HistogramViewsTest {
 protected:
  DrawnViewsTest() : HistogramViewsTest(true) {}
};

TEST_F(DrawnViewsTest, ExposureColumnsRiseFromTheBottomWithTheCyanLine) {
  auto view = Exposure(256, 40);
  engine.values = {{"autoExposeHistoPixCount", 10}, {"ImageType", 0}};
  engine.histogramRed.assign(orv_tools::kBins, 0);
  engine.histogramRed[16 * 10] = 100;  // column 10, the tallest: 39 points
  engine.histogramRed[16 * 20] = 25;   // column 20: 20 points
  HistogramChanged();
  StateValues::Instance().PutColorValue(KV_COLOR_VAL{32768, 32768, 32768});
  const orv::appkit::Pixels p = orv::appkit::DrawView(*view);
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 40);
  auto grey = [](int v) { return std::array<int, 3>{v, v, v}; };
  const std::array<int, 3> white = grey(255), black = grey(0);
  // Column 20: 20 points of its grey from the bottom row up, black above,
  // then white to the top.
  const int level = int(std::lround(20.0 / (256 + 15) * 255));
  for (int row = 39; row >= 20; --row) EXPECT_EQ(At(p, 20, row), grey(level)) << row;
  EXPECT_EQ(At(p, 20, 19), black);
  EXPECT_EQ(At(p, 20, 18), white);
  EXPECT_EQ(At(p, 20, 0), white);
  // Column 10 fills all but its top point; an empty column is black at
  // the bottom.
  EXPECT_EQ(At(p, 10, 1), grey(int(std::lround(10.0 / 271 * 255))));
  EXPECT_EQ(At(p, 10, 0), black);
  EXPECT_EQ(At(p, 30, 39), black);
  EXPECT_EQ(At(p, 30, 38), white);
  // The swatch's grey 32768 is column 127, cyan over the whole height.
  for (int row : {0, 20, 39}) EXPECT_EQ(At(p, 127, row), (std::array<int, 3>{0, 255, 255}));
  EXPECT_EQ(view->Indicator(), 127);
  EXPECT_TRUE(view->IndicatorValid());
  // Black and white output: grey all over.
  engine.values["ImageType"] = 6;
  const orv::appkit::Pixels bw = orv::appkit::DrawView(*view);
  for (int x : {0, 20, 127, 255}) EXPECT_EQ(At(bw, x, 39), grey(128)) << x;
}

TEST_F(DrawnViewsTest, LineArtColumnsAreAtLeastOnePointAndMirrored) {
  auto view = LineArt(256, 30);
  engine.values = {{"lineArtHistogramPixCount", 10}, {"ImageType", 6}};
  engine.histogramBW.assign(orv_tools::kBins, 0);
  engine.histogramBW[16 * 5] = 3000;  // column 5: the full 30 points
  engine.histogramBW[16 * 6] = 50;    // column 6: 0 points, drawn 1
  engine.histogramBW[16 * 7] = 120;   // column 7: 1 point
  HistogramChanged();
  const orv::appkit::Pixels p = orv::appkit::DrawView(*view);
  auto grey = [](int v) { return std::array<int, 3>{v, v, v}; };
  for (int column : {6, 7}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(At(p, column, 29), grey(int(std::lround(column / 256.0 * 255))));
    EXPECT_EQ(At(p, column, 28), grey(0));
    EXPECT_EQ(At(p, column, 27), grey(255));
  }
  EXPECT_EQ(At(p, 5, 0), grey(int(std::lround(5 / 256.0 * 255))));
  engine.values["InvertColors"] = 1;
  HistogramChanged();
  const orv::appkit::Pixels mirrored = orv::appkit::DrawView(*view);
  // Column 5's height at column 250, in column 250's grey.
  EXPECT_EQ(At(mirrored, 250, 0), grey(int(std::lround(250 / 256.0 * 255))));
  EXPECT_EQ(At(mirrored, 250, 29), grey(int(std::lround(250 / 256.0 * 255))));
  // Column 250's empty one at column 5: one point high.
  EXPECT_EQ(At(mirrored, 5, 28), grey(0));
  EXPECT_EQ(At(mirrored, 5, 27), grey(255));
  // Other output: grey all over.
  engine.values["ImageType"] = 0;
  EXPECT_EQ(At(orv::appkit::DrawView(*view), 250, 0), grey(128));
}

TEST_F(DrawnViewsTest, TheWheelShowsItsMarkerOnlyAfterARefresh) {
  auto wheel =
      std::dynamic_pointer_cast<ColorWheelView>(NSClassFromString("ColorWheelView")->New());
  wheel->SetFrame(NSMakeRect(0, 0, 110, 110));
  wheel->SetImage(
      NSImage::ImageWithContentsOfFile(std::string(ORV_SCANWISE_ARTWORK) + "/colorwheel.jpg"));
  ASSERT_TRUE(wheel->Image());
  const orv::appkit::Pixels before = orv::appkit::DrawView(*wheel);
  engine.values = {{"MidtoneHueX", 0}, {"MidtoneHueY", 0}, {"ImageType", 0}};
  wheel->SetScanControl(&facade);
  EXPECT_EQ(wheel->TrackingRects().size(), 1u);
  const orv::appkit::Pixels after = orv::appkit::DrawView(*wheel);
  // The marker's circle: the rectangle (53, 52, 5, 5), y up; its rows
  // from the top are 110 − 57 … 110 − 53.
  const std::array<int, 3> black{0, 0, 0};
  const int top = 110 - 57;
  EXPECT_EQ(At(after, 54, top), black);
  EXPECT_EQ(At(after, 56, top + 4), black);
  EXPECT_EQ(At(after, 53, top + 2), black);
  EXPECT_EQ(At(after, 57, top + 2), black);
  EXPECT_NE(At(after, 55, top + 2), black) << "the circle's inside is the wheel";
  EXPECT_EQ(At(before, 55, top + 2), At(after, 55, top + 2));
  // The circle is the only black: twelve points, none before the refresh.
  auto blacks = [](const orv::appkit::Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) n += At(p, x, y) == std::array<int, 3>{0, 0, 0};
    }
    return n;
  };
  EXPECT_EQ(blacks(before), 0) << "a marker before the first refresh";
  EXPECT_EQ(blacks(after), 12);
}

// Each titled control's text fits its frame in the font Qt draws it in,
// with the room its box or bezel takes.
TEST_F(DrawnViewsTest, EveryTitleFitsItsControl) {
  for (const char* name : {"ExposureTool", "ColorTool", "ThresholdTool", "ResizeTool"}) {
    auto panel = Make<NibToolPanel>(name);
    ASSERT_TRUE(panel);
    std::vector<std::shared_ptr<NSView>> views = panel->ContentView()->Subviews();
    for (const std::shared_ptr<NSView>& view : views) {
      auto control = std::dynamic_pointer_cast<NSControl>(view);
      if (!control) continue;
      auto button = std::dynamic_pointer_cast<NSButton>(view);
      const bool field = std::dynamic_pointer_cast<NSTextField>(view) != nullptr;
      const std::string text = button ? control->Title() : field ? control->StringValue() : "";
      if (text.empty()) continue;
      const double room = button ? (button->ButtonType() == NSSwitchButton ? 22 : 12) : 6;
      EXPECT_LE(orv::appkit::StringWidth(text, *control) + room, control->Frame().size.width)
          << name << ": " << control->Name() << " \"" << text << "\"";
    }
  }
}

TEST_F(DrawnViewsTest, TheFourPanelsAreWrittenAsPictures) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_tools";
  std::filesystem::create_directories(screens);
  engine.values = {{"autoExposeHistoPixCount", 10},
                   {"lineArtHistogramPixCount", 10},
                   {"ImageType", 0},
                   {"Gamma", 1.8},
                   {"Highlight", 240},
                   {"Shadow", 8},
                   {"Saturation", 1},
                   {"MidtoneHueX", 0.2},
                   {"MidtoneHueY", -0.3},
                   {"BlackWhiteThreshold", 32896},
                   {"PercentScale", 100},
                   {"OutputUnits", 1},
                   {"SelectionWidth", 4},
                   {"SelectionHeight", 6},
                   {"OutputWidth", 4},
                   {"OutputHeight", 6},
                   {"SelectionMade", 1}};
  for (auto* h :
       {&engine.histogramRed, &engine.histogramGreen, &engine.histogramBlue, &engine.histogramBW}) {
    h->resize(orv_tools::kBins);
    for (std::int32_t b = 0; b < orv_tools::kBins; ++b) {
      (*h)[std::size_t(b)] = 1 + (b * 37 % 101) + (b > 1500 && b < 2600 ? 300 : 0);
    }
  }
  StateValues::Instance().PutColorValue(KV_COLOR_VAL{40000, 30000, 20000});
  for (const char* name : {"ExposureTool", "ColorTool", "ThresholdTool", "ResizeTool"}) {
    SCOPED_TRACE(name);
    auto panel = Make<NibToolPanel>(name);
    ASSERT_TRUE(panel);
    if (std::string(name) == "ThresholdTool") engine.values["ImageType"] = 6;
    if (auto wheel =
            std::dynamic_pointer_cast<ColorWheelView>(panel->FindView("mColorWheelView"))) {
      wheel->SetImage(
          NSImage::ImageWithContentsOfFile(std::string(ORV_SCANWISE_ARTWORK) + "/colorwheel.jpg"));
    }
    panel->InitValues();
    HistogramChanged();
    NSNotificationCenter::DefaultCenter().PostNotificationName("SwatchUpdateNotification", nullptr);
    panel->MakeKeyAndOrderFront();
    const std::string path = screens + "/" + name + ".png";
    ASSERT_TRUE(orv::appkit::GrabToPNG(*panel, path));
    const orv::appkit::Pixels grabbed = orv::appkit::GrabPixels(*panel);
    EXPECT_EQ(grabbed.width, int(panel->Frame().size.width));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    panel->OrderOut();
    engine.values["ImageType"] = 0;
  }
}

}  // namespace

// The model classes' fixed geometry: every ladder at each bound and one
// above it, the oversample and preview ladders, the adapter's steps, the
// clamps, the Y rules, the scaled and filter rules, the output size rule,
// the clip to a short feeder page, a closed driver and an area with no
// extent left; and the fixed resolution lists per class and condition.
#include <gtest/gtest.h>

#include "scanner/device/models/ModelGeometry.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orv::scandevice::models::HasFixedGeometry;
using orv::scandevice::models::ModelClass;
using orv::scandevice::models::ModelScanState;
using orv::scandevice::models::ModelSnapResult;
using orv::scandevice::models::SnapModelGeometry;
using orv::scandevice::models::WriteFixedResolutionLists;

// One inch square asking for r dots per inch across and ry down, on a bed
// of 2550 x 3508 with limits that leave the ladders alone.
_GEOM_CONTROL Request(double r, double ry) {
  // Zeroing leaves the origin at the corner and resX and resY at 0, so a test that wants an offset
  // or a resolution already present has to set it itself.
  _GEOM_CONTROL g{};
  // Extents count 300ths of an inch, so 300 is one inch and the pixel width equals the dots per
  // inch: width 600 over extent 300 asks for 600 x 300 / 300 = 600.
  g.extentX = g.extentY = 300;
  g.width = static_cast<std::int32_t>(r);
  g.height = static_cast<std::int32_t>(ry);
  g.maxExtentX = 2550;
  g.maxExtentY = 3508;
  g.minResX = g.minResY = 1;
  g.maxResX = g.maxResY = 9600;
  return g;
}

// Holds everything a snap produces, so that a check can look at the return code, the rewritten
// control and the side results of the same call.
struct Snapped {
  std::int32_t result;
  _GEOM_CONTROL g;
  ModelSnapResult out;
};

// Takes the control and the state by value and snaps its own copies, so one request or state can
// be reused for several calls without carrying anything over from the last one.
Snapped Snap(ModelClass c, _GEOM_CONTROL g, bool oversample, ModelScanState state) {
  // Set here so that the tables need not mention it. A test of the closed driver must therefore
  // call SnapModelGeometry directly, since this helper would open it.
  state.driverOpen = true;
  ModelSnapResult out;
  const std::int32_t result = SnapModelGeometry(c, &g, oversample, state, &out);
  return {result, g, out};
}

// Each ladder as the model's documentation gives it: "bound:value" steps,
// "*" the last bound, "=" a resolution kept as it is.
TEST(ModelGeometry, EveryLadderAtEachBoundAndOneAbove) {
  struct Row {
    ModelClass c;
    bool oversample, preview, xpa;
    const char* ladder;
  };
  // A class appears once for each combination of flags that gives it a different ladder. The
  // adapter row of kKofran, for instance, differs from its plain row only in the step up to 1200,
  // which yields 2400 instead of 1200. When a ladder changes, the resolution lists in the last
  // test of this file usually need the same change.
  const Row rows[] = {
      {ModelClass::kPradel, false, false, false,
       "100:100 200:200 300:300 600:600 1200:1200 *:2400"},
      {ModelClass::kPradel, true, false, false, "250:300 600:600 1200:1200 *:2400"},
      {ModelClass::kKofran, false, false, false,
       "100:200 200:200 300:300 600:600 1200:1200 *:2400"},
      {ModelClass::kKofran, false, true, false, "100:100 200:200 300:300 600:600 1200:1200 *:2400"},
      {ModelClass::kKofran, false, false, true, "100:200 200:200 300:300 600:600 1200:2400 *:2400"},
      {ModelClass::kSutelo, false, false, false, "150:150 300:300 600:600 1200:1200 2400:2400 *:="},
      {ModelClass::kNomick, false, false, false, "100:200 200:200 300:300 600:600 *:1200"},
      {ModelClass::kNomick, false, true, false, "100:100 200:200 300:300 600:600 *:1200"},
      {ModelClass::kTirrow, false, false, false, "75:75 150:150 300:300 600:600 *:1200"},
      {ModelClass::kTirrow, true, false, false, "100:300 225:300 600:600 *:1200"},
      {ModelClass::kTirrow, true, true, false, "100:150 225:300 600:600 *:1200"},
      {ModelClass::kDromble, false, false, false,
       "100:100 200:200 300:300 400:400 600:600 800:800 1200:1200 *:2400"},
      {ModelClass::kGravin, false, false, false,
       "75:75 150:150 200:200 300:300 600:600 1200:1200 2400:2400 *:4800"},
      {ModelClass::kOstrel, false, false, false,
       "100:100 200:200 300:300 400:400 600:600 800:800 1200:1200 2400:2400 *:4800"},
      {ModelClass::kYselle, false, false, false, "75:75 150:150 300:300 600:600 1200:1200 *:2400"},
      {ModelClass::kYselle, false, true, false,
       "100:100 150:150 200:200 300:300 600:600 1200:1200 *:2400"},
      {ModelClass::kTibbard, false, false, false, "50:50 100:100 150:150 300:300 600:600 *:1200"},
      {ModelClass::kTibbard, true, false, false, "30:50 75:100 100:150 200:300 600:600 *:1200"},
      {ModelClass::kIsko, false, false, false,
       "150:300 300:300 600:600 1200:1200 2400:2400 *:4800"},
      {ModelClass::kIsko, false, true, false, "150:150 300:300 600:600 1200:1200 2400:2400 *:4800"},
  };
  for (const Row& row : rows) {
    std::istringstream steps(row.ladder);
    std::string step;
    std::vector<std::pair<std::string, std::string>> ladder;
    // Extraction splits on blanks and the colon splits each step, so "100:200" becomes the pair
    // "100" and "200". Values stay text because "*" and "=" are not numbers.
    while (steps >> step)
      ladder.emplace_back(step.substr(0, step.find(':')), step.substr(step.find(':') + 1));
    ModelScanState state;
    state.lowResPreview = row.preview;
    state.useXPA = row.xpa;
    // Stops one short of the end because the last bound is "*", which std::stoi would reject with
    // an exception. That last value is still tested, as the step one above the bound before it.
    for (std::size_t i = 0; i + 1 < ladder.size(); ++i) {
      const int bound = std::stoi(ladder[i].first);
      // Returns nothing because ASSERT_EQ leaves the enclosing function with a plain return. A
      // failed assertion thus ends this one probe, and the loop goes on to the next bound.
      const auto expect = [&](int r, const std::string& value) {
        const Snapped s = Snap(row.c, Request(r, r), row.oversample, state);
        SCOPED_TRACE(std::string(row.ladder) + " at " + std::to_string(r) +
                     (row.oversample ? " oversampled" : "") + (row.preview ? " preview" : "") +
                     (row.xpa ? " adapter" : ""));
        ASSERT_EQ(s.result, 0);
        // With "=" the request itself is the expected value: kSutelo's last numbered bound is
        // 2400, so 2401 must come back as 2401 rather than being rounded up to a step.
        EXPECT_EQ(s.g.resX, value == "=" ? r : std::stoi(value));
      };
      expect(bound, ladder[i].second);
      // One above the bound must already take the next step, which proves that bounds are
      // inclusive. For kPradel, 100 stays 100 while 101 becomes 200.
      expect(bound + 1, ladder[i + 1].second);
    }
  }
}

TEST(ModelGeometry, SnapsTheRequestAsEachModelDoes) {
  // Members with initializers may be left out of a row. The rows use designated initializers,
  // which must follow the order of declaration, so a member that is moved here has to be moved in
  // the rows as well.
  struct Row {
    const char* what;
    ModelClass c;
    // Pixels asked for on the one-inch square, hence also dots per inch. A 0 is a placeholder in
    // rows whose change function sets that size itself.
    double r, ry;
    bool oversample = false, preview = false, xpa = false;
    // page becomes the feeder page length, where 0 means no page to clip to. deviceMaxY is the
    // device's highest Y resolution, which decides some Y rules: kSutelo at 3000 expects Y 4800 on
    // a 4800 device but Y 3000 on a 9600 one.
    std::int32_t page = 0, deviceMaxY = 0;
    // A plain function pointer is enough because the lambdas below capture nothing. It runs on the
    // finished request, so it can override whatever Request filled in.
    void (*change)(_GEOM_CONTROL&) = nullptr;
    // expected
    std::int32_t resX, resY;
    // The rule for scaled depends on the class. Oversampled, kPradel expects it for 200 to 300 but
    // not for 300 to 600, while kDromble expects it for 500 to 800. kTirrow goes by the ratio: 225
    // / 300 is exactly 0.75 and counts, 500 / 600 is about 0.83 and does not.
    bool scaled = false, filter = false;
    // This goes separately from the filter flag. kGravin at 2400 expects filter together with
    // kHighResFilterKind2, but at 4800 it expects kHighResFilterKind4 with filter false.
    HIGH_RES_FILTER highRes = kHighResFilterNone;
    // Expected true in a single row, kPradel at 2400. Other classes reach 2400 or more with it
    // false, so it is no general sign of a high resolution.
    bool highResolution = false;
    std::int32_t width = -1, height = -1, extentY = 300;  // -1: ceil(300 x res / 300)
  };
  // 2550 pixels over an extent of 2550 ask for 2550 x 300 / 2550 = 300 dots per inch. Snapped to
  // 600, the same extent needs 2550 x 600 / 300 = 5100 pixels.
  const auto letter = [](_GEOM_CONTROL& g) {
    g.extentX = g.extentY = 2550;
    g.width = g.height = 2550;
    g.minResX = 50;
    g.maxResX = 2400;
  };
  // Shows whether the clamp comes before or after oversampling. For kKofran, 100 x 1.4 = 140 is
  // raised to 150 and snaps to 200. Clamping first would give 150 x 1.4 = 210 and so 300, which is
  // what kSutelo and kNomick expect.
  const auto minimum150 = [](_GEOM_CONTROL& g) { g.minResX = 150; };
  // 500 x 1.4 = 700 would pass the 600 step of kKofran's ladder and end at 1200. The limit brings
  // it back to 600 before the ladder is applied.
  const auto maximum600 = [](_GEOM_CONTROL& g) { g.maxResX = 600; };
  // kNomick compares the Y request with this limit: 1300 lies above 1200 and gives Y 2400, while
  // 1200 itself does not and Y follows X at 300.
  const auto maximumX1200 = [](_GEOM_CONTROL& g) { g.maxResX = 1200; };
  // kSutelo has no top step, so above 2400 only this limit holds a request down: 3000 is kept, and
  // 5000 comes back as 4800.
  const auto maximumX4800 = [](_GEOM_CONTROL& g) { g.maxResX = 4800; };
  // The area runs from 100 to 3100 down the page. A page of 1100 leaves 1100 - 100 = 1000, which
  // at 300 dots per inch is also the height of 1000 pixels. A page of 3300 holds the area whole,
  // and kTirrow ignores the page altogether.
  const auto longArea = [](_GEOM_CONTROL& g) {
    g.originY = 100;
    g.extentY = 3000;
    g.height = 3000;
  };
  // Asks for 100000 x 300 / 1 = 30 million dots per inch, which must still land on the ladder's
  // top step of 2400. The width is then ceil(1 x 2400 / 300) = 8 pixels.
  const auto tinyArea = [](_GEOM_CONTROL& g) {
    g.extentX = 1;
    g.width = 100000;
  };
  // The request works out at 599 and snaps to 600, for which 600 pixels would be computed. A width
  // already within one pixel of that is left as the caller gave it.
  const auto widthWithinOne = [](_GEOM_CONTROL& g) { g.width = 599; };
  // The other side of the same tolerance: 598 is two pixels from 600 and is overwritten.
  const auto widthTwoOff = [](_GEOM_CONTROL& g) { g.width = 598; };
  // 5001 x 300 / 600 is 2500.5, and the resX of 2501 already present is half a dot away, so it
  // wins. The computed width would be 600 x 2501 / 300 = 5002, one pixel off, so 5001 stays.
  const auto presetResX = [](_GEOM_CONTROL& g) {  // r = 2500.5
    g.extentX = 600;
    g.width = 5001;
    g.resX = 2501;
  };
  // 2502 is 1.5 away from 2500.5 and so is dropped for the computed value, whose fraction is lost
  // to give 2500. The width for that is 5000, again one pixel off, so 5001 is kept.
  const auto presetResXFar = [](_GEOM_CONTROL& g) {
    g.extentX = 600;
    g.width = 5001;
    g.resX = 2502;
  };
  // Rows sit in pairs or threes around a threshold, so a rule's limit is fixed from both sides.
  // For kDromble, a Y request of 2400 makes Y follow X at 300 while 2401 gives 4800. For kOstrel,
  // 4800 and 4801 do the same for 9600, but only on a 9600 device. kYselle rounds 60 to 75 across
  // but 150 down, except in a preview, where both are 100.
  const Row rows[] = {
      {.what = "r 300 on a letter page keeps its size",
       .c = ModelClass::kPradel,
       .r = 0,
       .ry = 0,
       .change = letter,
       .resX = 300,
       .resY = 300,
       .width = 2550,
       .height = 2550,
       .extentY = 2550},
      {.what = "oversampled 300 becomes 600, not scaled",
       .c = ModelClass::kPradel,
       .r = 0,
       .ry = 0,
       .oversample = true,
       .change = letter,
       .resX = 600,
       .resY = 600,
       .highResolution = false,
       .width = 5100,
       .height = 5100,
       .extentY = 2550},
      {.what = "oversampled 200 becomes 300, scaled below 450",
       .c = ModelClass::kPradel,
       .r = 200,
       .ry = 200,
       .oversample = true,
       .resX = 300,
       .resY = 300,
       .scaled = true},
      {.what = "clamped to the minimum first",
       .c = ModelClass::kPradel,
       .r = 100,
       .ry = 100,
       .change = minimum150,
       .resX = 200,
       .resY = 200},
      {.what = "oversampled below the minimum, clamped first",
       .c = ModelClass::kSutelo,
       .r = 100,
       .ry = 100,
       .oversample = true,
       .change = minimum150,
       .resX = 300,
       .resY = 300,
       .scaled = true},
      {.what = "oversampled below the minimum, clamped first",
       .c = ModelClass::kNomick,
       .r = 100,
       .ry = 100,
       .oversample = true,
       .change = minimum150,
       .resX = 300,
       .resY = 300,
       .scaled = true},
      {.what = "oversampled below the minimum, clamped after",
       .c = ModelClass::kKofran,
       .r = 100,
       .ry = 100,
       .oversample = true,
       .change = minimum150,
       .resX = 200,
       .resY = 200,
       .scaled = true},
      {.what = "below the minimum, clamped first",
       .c = ModelClass::kTibbard,
       .r = 100,
       .ry = 100,
       .change = minimum150,
       .resX = 150,
       .resY = 150},
      {.what = "below the minimum, clamped first",
       .c = ModelClass::kTirrow,
       .r = 100,
       .ry = 100,
       .change = minimum150,
       .resX = 150,
       .resY = 150},
      {.what = "high-resolution flag above 1200",
       .c = ModelClass::kPradel,
       .r = 2000,
       .ry = 2000,
       .resX = 2400,
       .resY = 2400,
       .highResolution = true},
      {.what = "no high-resolution flag at 1200",
       .c = ModelClass::kPradel,
       .r = 1200,
       .ry = 1200,
       .resX = 1200,
       .resY = 1200},
      {.what = "page clips a long area",
       .c = ModelClass::kPradel,
       .r = 300,
       .ry = 300,
       .page = 1100,
       .change = longArea,
       .resX = 300,
       .resY = 300,
       .height = 1000,
       .extentY = 1000},
      {.what = "a page that holds the area clips nothing",
       .c = ModelClass::kPradel,
       .r = 300,
       .ry = 300,
       .page = 3300,
       .change = longArea,
       .resX = 300,
       .resY = 300,
       .height = 3000,
       .extentY = 3000},
      {.what = "no page clip without the page rule",
       .c = ModelClass::kTirrow,
       .r = 300,
       .ry = 300,
       .page = 1100,
       .change = longArea,
       .resX = 300,
       .resY = 300,
       .height = 3000,
       .extentY = 3000},
      {.what = "900 on the flatbed",
       .c = ModelClass::kKofran,
       .r = 900,
       .ry = 900,
       .resX = 1200,
       .resY = 1200,
       .filter = true},
      {.what = "900 on the adapter",
       .c = ModelClass::kKofran,
       .r = 900,
       .ry = 900,
       .xpa = true,
       .resX = 2400,
       .resY = 2400,
       .filter = true},
      {.what = "600 has no filter",
       .c = ModelClass::kKofran,
       .r = 600,
       .ry = 600,
       .resX = 600,
       .resY = 600},
      {.what = "oversampled x1.4 then the limit",
       .c = ModelClass::kKofran,
       .r = 500,
       .ry = 500,
       .oversample = true,
       .change = maximum600,
       .resX = 600,
       .resY = 600},
      {.what = "an enormous request saturates",
       .c = ModelClass::kKofran,
       .r = 0,
       .ry = 300,
       .oversample = true,
       .change = tinyArea,
       .resX = 2400,
       .resY = 2400,
       .filter = true,
       .width = 8,
       .height = 2400},
      {.what = "3000 is kept; Y 4800 on a 4800 device",
       .c = ModelClass::kSutelo,
       .r = 3000,
       .ry = 3000,
       .deviceMaxY = 4800,
       .change = maximumX4800,
       .resX = 3000,
       .resY = 4800,
       .filter = true},
      {.what = "Y as X on a 9600 device",
       .c = ModelClass::kSutelo,
       .r = 3000,
       .ry = 3000,
       .deviceMaxY = 9600,
       .change = maximumX4800,
       .resX = 3000,
       .resY = 3000,
       .filter = true},
      {.what = "Y 2400 when ry passes 2400 only",
       .c = ModelClass::kSutelo,
       .r = 1200,
       .ry = 2400,
       .deviceMaxY = 4800,
       .resX = 1200,
       .resY = 1200},
      {.what = "clamped to the maximum first",
       .c = ModelClass::kSutelo,
       .r = 5000,
       .ry = 300,
       .change = maximumX4800,
       .resX = 4800,
       .resY = 4800,
       .filter = true,
       .height = 4800},
      {.what = "Y 2400 above the maximum X",
       .c = ModelClass::kNomick,
       .r = 300,
       .ry = 1300,
       .change = maximumX1200,
       .resX = 300,
       .resY = 2400,
       .height = 2400},
      {.what = "Y as X at the maximum X",
       .c = ModelClass::kNomick,
       .r = 300,
       .ry = 1200,
       .change = maximumX1200,
       .resX = 300,
       .resY = 300},
      {.what = "oversampled 120 becomes 300, scaled",
       .c = ModelClass::kTirrow,
       .r = 120,
       .ry = 120,
       .oversample = true,
       .resX = 300,
       .resY = 300,
       .scaled = true},
      {.what = "oversampled 225 is scaled at exactly 0.75",
       .c = ModelClass::kTirrow,
       .r = 225,
       .ry = 225,
       .oversample = true,
       .resX = 300,
       .resY = 300,
       .scaled = true},
      {.what = "oversampled 500 becomes 600, not scaled",
       .c = ModelClass::kTirrow,
       .r = 500,
       .ry = 500,
       .oversample = true,
       .resX = 600,
       .resY = 600},
      {.what = "filter exactly at 1200",
       .c = ModelClass::kTirrow,
       .r = 1000,
       .ry = 1000,
       .resX = 1200,
       .resY = 1200,
       .filter = true},
      {.what = "Y 4800 above 2400",
       .c = ModelClass::kDromble,
       .r = 300,
       .ry = 2401,
       .resX = 300,
       .resY = 4800,
       .height = 4800},
      {.what = "Y as X at 2400",
       .c = ModelClass::kDromble,
       .r = 300,
       .ry = 2400,
       .resX = 300,
       .resY = 300},
      {.what = "filter from 1200",
       .c = ModelClass::kDromble,
       .r = 1200,
       .ry = 1200,
       .resX = 1200,
       .resY = 1200,
       .filter = true},
      {.what = "oversampled 500 x1.4 is 800, scaled",
       .c = ModelClass::kDromble,
       .r = 500,
       .ry = 500,
       .oversample = true,
       .resX = 800,
       .resY = 800,
       .scaled = true},
      {.what = "2000 snaps to 2400, filter 1",
       .c = ModelClass::kGravin,
       .r = 2000,
       .ry = 2000,
       .resX = 2400,
       .resY = 2400,
       .filter = true,
       .highRes = kHighResFilterKind2},
      {.what = "3000 snaps to 4800, filter 2",
       .c = ModelClass::kGravin,
       .r = 3000,
       .ry = 3000,
       .resX = 4800,
       .resY = 4800,
       .highRes = kHighResFilterKind4},
      {.what = "Y 9600 on a 9600 device",
       .c = ModelClass::kOstrel,
       .r = 300,
       .ry = 4801,
       .deviceMaxY = 9600,
       .resX = 300,
       .resY = 9600,
       .height = 9600},
      {.what = "Y as X at 4800",
       .c = ModelClass::kOstrel,
       .r = 300,
       .ry = 4800,
       .deviceMaxY = 9600,
       .resX = 300,
       .resY = 300},
      {.what = "Y as X on a 4800 device",
       .c = ModelClass::kOstrel,
       .r = 300,
       .ry = 5000,
       .deviceMaxY = 4800,
       .resX = 300,
       .resY = 300},
      {.what = "60 is 75 across and 150 down",
       .c = ModelClass::kYselle,
       .r = 60,
       .ry = 60,
       .resX = 75,
       .resY = 150,
       .height = 150},
      {.what = "a preview's 60 is 100 both ways",
       .c = ModelClass::kYselle,
       .r = 60,
       .ry = 60,
       .preview = true,
       .resX = 100,
       .resY = 100},
      {.what = "oversampled 20 becomes 50, scaled below 450",
       .c = ModelClass::kTibbard,
       .r = 20,
       .ry = 20,
       .oversample = true,
       .resX = 50,
       .resY = 50,
       .scaled = true},
      {.what = "filter above 600",
       .c = ModelClass::kTibbard,
       .r = 601,
       .ry = 601,
       .resX = 1200,
       .resY = 1200,
       .filter = true},
      {.what = "Y 9600 on a 9600 device",
       .c = ModelClass::kIsko,
       .r = 2400,
       .ry = 5000,
       .deviceMaxY = 9600,
       .resX = 2400,
       .resY = 9600,
       .filter = true,
       .highRes = kHighResFilterKind2,
       .height = 9600},
      {.what = "a width within one pixel is kept",
       .c = ModelClass::kTirrow,
       .r = 0,
       .ry = 600,
       .change = widthWithinOne,
       .resX = 600,
       .resY = 600,
       .width = 599},
      {.what = "a width two off is replaced",
       .c = ModelClass::kTirrow,
       .r = 0,
       .ry = 600,
       .change = widthTwoOff,
       .resX = 600,
       .resY = 600,
       .width = 600},
      {.what = "a present resX within one of r stays",
       .c = ModelClass::kSutelo,
       .r = 0,
       .ry = 300,
       .change = presetResX,
       .resX = 2501,
       .resY = 2501,
       .filter = true,
       .width = 5001},
      {.what = "a present resX further off takes r",
       .c = ModelClass::kSutelo,
       .r = 0,
       .ry = 300,
       .change = presetResXFar,
       .resX = 2500,
       .resY = 2500,
       .filter = true,
       .width = 5001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    _GEOM_CONTROL g = Request(row.r, row.ry);
    // Must come after Request, which would otherwise overwrite the changed sizes and limits.
    if (row.change != nullptr) row.change(g);
    ModelScanState state;
    state.lowResPreview = row.preview;
    state.useXPA = row.xpa;
    state.feederPageLength = row.page;
    state.deviceMaxResY = row.deviceMaxY;
    const Snapped s = Snap(row.c, g, row.oversample, state);
    // A refused row ends the whole test here, so later rows are not run. The checks below only
    // record a mismatch and go on.
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.g.resX, row.resX);
    EXPECT_EQ(s.g.resY, row.resY);
    EXPECT_EQ(s.out.scaled, row.scaled);
    EXPECT_EQ(s.out.filter, row.filter);
    EXPECT_EQ(s.out.highResFilter, row.highRes);
    EXPECT_EQ(s.out.highResolution, row.highResolution);
    // On the default extent of 300, ceil(300 x res / 300) is the resolution itself, so resX and
    // resY serve as the expected sizes. A row that changes an extent has to state its size
    // whenever that no longer holds.
    EXPECT_EQ(s.g.width, row.width >= 0 ? row.width : row.resX);
    EXPECT_EQ(s.g.height, row.height >= 0 ? row.height : row.resY);
    EXPECT_EQ(s.g.extentY, row.extentY);
  }
}

TEST(ModelGeometry, RefusesAClosedDriverAndAnEmptyArea) {
  _GEOM_CONTROL g = Request(300, 300);
  // Passed on as constructed, without the Snap helper, so driverOpen keeps its default and the
  // call must refuse with 0x80000008.
  ModelScanState closed;
  ModelSnapResult out;
  // Set beforehand to differ from a fresh result, so that a call which cleared the output before
  // refusing would be noticed.
  out.scaled = true;
  const _GEOM_CONTROL before = g;
  EXPECT_EQ(SnapModelGeometry(ModelClass::kPradel, &g, false, closed, &out),
            static_cast<std::int32_t>(0x80000008));
  // Compares the control byte by byte, so a refusal may not touch a single field, including those
  // this test never names.
  EXPECT_EQ(std::memcmp(&g, &before, sizeof g), 0);
  EXPECT_TRUE(out.scaled);

  struct Row {
    const char* what;
    std::int32_t originX, originY, page;
  };
  // Each origin leaves no extent. 2550 equals the bed's width, so 0 remains; 3600 lies beyond the
  // bed's 3508; and 400 uses up a page of 400, although the bed itself would still have room. The
  // last row needs a class that obeys the page length, as kPradel does.
  for (const Row& row :
       {Row{"origin at the right edge", 2550, 0, 0}, Row{"origin below the bottom", 0, 3600, 0},
        Row{"origin past the feeder page", 0, 400, 400}}) {
    SCOPED_TRACE(row.what);
    // Starts again from a fresh request, since g still carries the origin of the row before.
    g = Request(300, 300);
    g.originX = row.originX;
    g.originY = row.originY;
    ModelScanState state;
    state.feederPageLength = row.page;
    EXPECT_EQ(Snap(ModelClass::kPradel, g, false, state).result,
              static_cast<std::int32_t>(0x80000003));
  }
}

TEST(ModelGeometry, TheFixedListsPerClassAndCondition) {
  struct Row {
    ModelClass c;
    bool preview, xpa;
    std::int32_t deviceMaxY;
    // An empty y stands for a Y list equal to x, not for a list without entries.
    std::vector<std::int32_t> x, y;
  };
  const std::vector<std::int32_t> ostrel = {100, 200, 300, 400, 600, 800, 1200, 2400, 4800};
  std::vector<std::int32_t> ostrel9600 = ostrel;
  // Only the Y list gains 9600, and only on a 9600 device. The X list ends at 4800 either way, in
  // step with the Y rule tested above.
  ostrel9600.push_back(9600);
  // The lists offer what the ladders can reach. kKofran has no 100 because its ladder lifts 100 to
  // 200, and on the adapter it also loses 1200, which becomes 2400 there. kYselle's Y list starts
  // at 150 outside a preview, since its Y never goes below that. kNomick gains 100 and kIsko gains
  // 150 in a preview only.
  const Row rows[] = {
      {ModelClass::kPradel, false, false, 0, {100, 200, 300, 600, 1200, 2400}, {}},
      {ModelClass::kKofran, false, true, 0, {200, 300, 600, 2400}, {}},
      {ModelClass::kKofran, false, false, 0, {200, 300, 600, 1200, 2400}, {}},
      {ModelClass::kSutelo,
       false,
       false,
       0,
       {150, 300, 600, 1200, 2400},
       {150, 300, 600, 1200, 2400, 4800}},
      {ModelClass::kNomick,
       true,
       false,
       0,
       {100, 200, 300, 600, 1200},
       {100, 200, 300, 600, 1200, 2400}},
      {ModelClass::kNomick, false, false, 0, {200, 300, 600, 1200}, {200, 300, 600, 1200, 2400}},
      {ModelClass::kTirrow, false, false, 0, {75, 150, 300, 600, 1200}, {}},
      {ModelClass::kDromble,
       false,
       false,
       0,
       {100, 200, 300, 400, 600, 800, 1200, 2400},
       {100, 200, 300, 400, 600, 800, 1200, 2400, 4800}},
      {ModelClass::kGravin, false, false, 0, {75, 150, 200, 300, 600, 1200, 2400, 4800}, {}},
      {ModelClass::kOstrel, false, false, 4800, ostrel, {}},
      {ModelClass::kOstrel, false, false, 9600, ostrel, ostrel9600},
      {ModelClass::kYselle, true, false, 0, {100, 150, 200, 300, 600, 1200, 2400}, {}},
      {ModelClass::kYselle,
       false,
       false,
       0,
       {75, 150, 300, 600, 1200, 2400},
       {150, 300, 600, 1200, 2400}},
      {ModelClass::kTibbard, false, false, 0, {50, 100, 150, 300, 600, 1200}, {}},
      {ModelClass::kIsko,
       true,
       false,
       0,
       {150, 300, 600, 1200, 2400, 4800},
       {150, 300, 600, 1200, 2400, 4800, 9600}},
      {ModelClass::kIsko,
       false,
       false,
       0,
       {300, 600, 1200, 2400, 4800},
       {300, 600, 1200, 2400, 4800, 9600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.c));
    _GEOM_CONTROL g{};
    // No expected list has 99 entries, so a size that the call fails to write shows up as a
    // mismatch. The limits stay zero, unlike in Request, so the lists must come from the class and
    // state alone.
    g.xResListSize = g.yResListSize = 99;
    ModelScanState state;
    state.lowResPreview = row.preview;
    state.useXPA = row.xpa;
    state.deviceMaxResY = row.deviceMaxY;
    WriteFixedResolutionLists(row.c, state, &g);
    const std::vector<std::int32_t>& y = row.y.empty() ? row.x : row.y;
    // Builds the vector from just the first xResListSize entries, so the size and the order are
    // checked along with the values.
    EXPECT_EQ(std::vector<std::int32_t>(g.xResList, g.xResList + g.xResListSize), row.x);
    EXPECT_EQ(std::vector<std::int32_t>(g.yResList, g.yResList + g.yResListSize), y);
  }
  // These two classes have no ladder and no list rows above. A class that changes sides here needs
  // its rows added or removed in those tables too.
  EXPECT_FALSE(HasFixedGeometry(ModelClass::kWendrak));
  EXPECT_FALSE(HasFixedGeometry(ModelClass::kAio));
}

}  // namespace

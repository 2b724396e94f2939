/*
 * Turns a requested scan area and pixel size into resolutions a scanner class supports, and
 * supplies the class's fixed resolution lists. Both jobs are table driven: a row per class holds
 * the rules, and shared code applies them. Snapping clips the area, derives the resolutions from
 * pixels and extent, climbs the class's ladder for X, derives Y from the snapped X, sets the
 * result flags and finally refits the pixel size. The order matters, as each step reads what the
 * earlier ones left in the record. No state is kept between calls; the caller passes in the
 * driver's state.
 */
#include "scanner/device/models/ModelGeometry.h"

#include "scanner/device/KembraResults.h"
#include "scanner/device/kembra/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace orv::scandevice::models {

namespace {

using kembra_result::kInvalidArgument;
using kembra_result::kNotOpen;
// As the bound of a ladder's last step it catches every remaining resolution, so a climb always
// ends on a step.
constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();

// A ladder step: a resolution up to `bound` becomes `value` (0: stays as it
// is), or `preview` with a low-resolution preview, or `xpa` on the adapter
// (0: no such case).
struct Step {
  std::int32_t bound;
  std::int32_t value;
  std::int32_t preview = 0;
  std::int32_t xpa = 0;
};
using Ladder = std::span<const Step>;

enum class YKind {
  kSame,       // resY = resX
  kAbove,      // `value` when ry > `above` (and the device's maximum is `deviceMax`, when given)
  kAboveMaxX,  // `value` when ry exceeds the record's maximum X resolution
  kFloor150,   // without a low-resolution preview at least 150
};
// The defaults describe kSame. deviceMax and above are read for kAbove alone, and value for kAbove
// and kAboveMaxX.
struct YRule {
  YKind kind = YKind::kSame;
  std::int32_t deviceMax = 0;
  std::int32_t above = 0;
  std::int32_t value = 0;
};

// How an oversampled scan is judged as scaled: the requested resolution is at most three quarters
// of the snapped one, or the snapped one is below 450 whatever was requested.
enum class Scaled { kThreeQuarters, kBelow450 };
enum class Filter { kNever, kAbove, kAtLeast, kEqual, kHighResFilter };

// One class's snapping rules. In the table below each row either sets oversampleTimes14 or has an
// oversample ladder, so oversampling raises the resolution by one means, not both.
struct GeometryRow {
  ModelClass modelClass;
  bool clipToPage;
  bool clampFirst;
  bool oversampleTimes14;
  Ladder ladder;
  Ladder oversampleLadder;  // empty: the ladder
  Ladder previewLadder;     // empty: the ladder
  YRule yRule;
  Scaled scaled;
  Filter filter;
  std::int32_t filterBound;
  bool marksHighResolution;  // the flag is set when resY > 1200
};

// Steps must ascend by bound, because Climb takes the first one that is large enough: 250 passes
// the steps for 100 and 200 and becomes 300.
constexpr Step kPradel[] = {{100, 100}, {200, 200},   {300, 300},
                            {600, 600}, {1200, 1200}, {kLast, 2400}};
constexpr Step kPradelOver[] = {{250, 300}, {600, 600}, {1200, 1200}, {kLast, 2400}};
constexpr Step kKofran[] = {{100, 200, 100},       {200, 200},   {300, 300}, {600, 600},
                            {1200, 1200, 0, 2400}, {kLast, 2400}};
// The closing 0 leaves anything above 2400 as it is, so 3000 stays 3000.
constexpr Step kSutelo[] = {{150, 150},   {300, 300},   {600, 600},
                            {1200, 1200}, {2400, 2400}, {kLast, 0}};
constexpr Step kNomick[] = {{100, 200, 100}, {200, 200}, {300, 300}, {600, 600}, {kLast, 1200}};
constexpr Step kTirrow[] = {{75, 75}, {150, 150}, {300, 300}, {600, 600}, {kLast, 1200}};
// The bound 225 is three quarters of 300: a request of 225 becomes 300 and just meets
// kThreeQuarters, while 226 goes on to 600.
constexpr Step kTirrowOver[] = {{100, 300, 150}, {225, 300}, {600, 600}, {kLast, 1200}};
constexpr Step kDromble[] = {{100, 100}, {200, 200}, {300, 300},   {400, 400},
                             {600, 600}, {800, 800}, {1200, 1200}, {kLast, 2400}};
constexpr Step kGravin[] = {{75, 75},   {150, 150},   {200, 200},   {300, 300},
                            {600, 600}, {1200, 1200}, {2400, 2400}, {kLast, 4800}};
constexpr Step kOstrel[] = {{100, 100}, {200, 200},   {300, 300},   {400, 400},   {600, 600},
                            {800, 800}, {1200, 1200}, {2400, 2400}, {kLast, 4800}};
constexpr Step kYselle[] = {{75, 75},   {150, 150},   {300, 300},
                            {600, 600}, {1200, 1200}, {kLast, 2400}};
// Replaces the plain ladder for low-resolution previews: 180 becomes 200 here but 300 there, and
// 60 becomes 100 instead of 75.
constexpr Step kYsellePreview[] = {{100, 100}, {150, 150},   {200, 200},   {300, 300},
                                   {600, 600}, {1200, 1200}, {kLast, 2400}};
constexpr Step kTibbard[] = {{50, 50},   {100, 100}, {150, 150},
                             {300, 300}, {600, 600}, {kLast, 1200}};
// Bounds lie below those of the plain ladder, so oversampling moves up a step sooner: 80 becomes
// 150 here and 100 there.
constexpr Step kTibbardOver[] = {{30, 50},   {75, 100},  {100, 150},
                                 {200, 300}, {600, 600}, {kLast, 1200}};
constexpr Step kIsko[] = {{150, 300, 150}, {300, 300},   {600, 600},
                          {1200, 1200},    {2400, 2400}, {kLast, 4800}};

constexpr YRule kSameY{};

// clang-format off
constexpr std::array<GeometryRow, 11> kGeometryRows = {{
    // class               page   clamp  x1.4   ladder    oversample    preview
    {ModelClass::kPradel,  true,  true,  false, kPradel,  kPradelOver,  {},
     kSameY, Scaled::kBelow450, Filter::kNever, 0, true},
    {ModelClass::kKofran,  true,  false, true,  kKofran,  {},           {},
     kSameY, Scaled::kThreeQuarters, Filter::kAbove, 600, false},
    {ModelClass::kSutelo,  true,  true,  true,  kSutelo,  {},           {},
     {YKind::kAbove, 4800, 2400, 4800}, Scaled::kThreeQuarters, Filter::kAbove, 1200, false},
    {ModelClass::kNomick,  true,  true,  true,  kNomick,  {},           {},
     {YKind::kAboveMaxX, 0, 0, 2400}, Scaled::kThreeQuarters, Filter::kAbove, 600, false},
    {ModelClass::kTirrow,  false, true,  false, kTirrow,  kTirrowOver,  {},
     kSameY, Scaled::kThreeQuarters, Filter::kEqual, 1200, false},
    {ModelClass::kDromble, false, false, true,  kDromble, {},           {},
     {YKind::kAbove, 0, 2400, 4800}, Scaled::kThreeQuarters, Filter::kAtLeast, 1200, false},
    {ModelClass::kGravin,  true,  false, true,  kGravin,  {},           {},
     kSameY, Scaled::kThreeQuarters, Filter::kHighResFilter, 0, false},
    {ModelClass::kOstrel,  false, false, true,  kOstrel,  {},           {},
     {YKind::kAbove, 9600, 4800, 9600}, Scaled::kThreeQuarters, Filter::kHighResFilter, 0, false},
    {ModelClass::kYselle,  true,  false, true,  kYselle,  {},           kYsellePreview,
     {YKind::kFloor150}, Scaled::kThreeQuarters, Filter::kNever, 0, false},
    {ModelClass::kTibbard, false, true,  false, kTibbard, kTibbardOver, {},
     kSameY, Scaled::kBelow450, Filter::kAbove, 600, false},
    {ModelClass::kIsko,    false, false, true,  kIsko,    {},           {},
     {YKind::kAbove, 9600, 4800, 9600}, Scaled::kThreeQuarters, Filter::kHighResFilter, 0, false},
}};
// clang-format on

const GeometryRow* RowOf(ModelClass modelClass) {
  for (const GeometryRow& row : kGeometryRows) {
    if (row.modelClass == modelClass) return &row;
  }
  // A null row is a normal answer, given for kWendrak and kAio. It is also why the rows are
  // searched rather than indexed by enum value.
  return nullptr;
}

// Returns the value of the first step whose bound reaches the resolution. The adapter's value is
// applied last and so beats the preview's. On the Kofran ladder 900 becomes 1200, or 2400 with
// useXPA.
std::int32_t Climb(Ladder ladder, std::int32_t resolution, const ModelScanState& state) {
  for (const Step& step : ladder) {
    if (step.bound < resolution) continue;
    std::int32_t value = step.value;
    if (state.lowResPreview && step.preview != 0) value = step.preview;
    if (state.useXPA && step.xpa != 0) value = step.xpa;
    return value == 0 ? resolution : value;
  }
  return resolution;
}

// Must run after resX has been snapped, since Y follows g.resX unless a rule says otherwise. ry is
// the Y resolution as requested, neither clamped nor snapped. With the Sutelo rule, an ry of 3000
// gives 4800 on a device whose maximum is 4800, and resX on others.
std::int32_t SnappedY(const YRule& rule, double ry, const _GEOM_CONTROL& g,
                      const ModelScanState& state) {
  switch (rule.kind) {
    case YKind::kSame:
      break;
    case YKind::kAbove:
      if ((rule.deviceMax == 0 || state.deviceMaxResY == rule.deviceMax) && ry > rule.above)
        return rule.value;
      break;
    case YKind::kAboveMaxX:
      if (ry > g.maxResX) return rule.value;
      break;
    case YKind::kFloor150:
      // Lifts a snapped 75 to 150 and leaves higher values alone.
      if (!state.lowResPreview) return std::max(g.resX, std::int32_t{150});
      break;
  }
  return g.resX;
}

// The output size that fits the resolution, kept when within 1 of it.
std::int32_t Fitted(std::int32_t current, std::int32_t extent, std::int32_t resolution) {
  // Extents count 1/300 inch, so 2550 at 200 dpi gives 1700 pixels. A part pixel is rounded up,
  // and a current size of 1699 or 1701 would be kept.
  const double fitted = std::ceil(static_cast<double>(extent) * resolution / 300.0);
  return std::fabs(std::trunc(fitted - current)) > 1 ? SaturatingResolution(fitted, current)
                                                     : current;
}

}  // namespace

// The result stays an int32 but is limited to the 16-bit range, so 40000 comes back as 32767.
std::int32_t Resolution16(double value, std::int32_t minimum) {
  return std::clamp(SaturatingResolution(value, minimum),
                    std::int32_t{std::numeric_limits<std::int16_t>::min()},
                    std::int32_t{std::numeric_limits<std::int16_t>::max()});
}

bool ClipToSource(_GEOM_CONTROL& g, std::int32_t pageLength) {
  // Shortens the extent and leaves the origin in place: origin 2000 with extent 1000 and limit
  // 2550 leaves 550. An origin at or past the limit gives zero or less, which the final test
  // reports. The sum is formed in 64 bits because two large 32-bit values could overflow.
  const auto clip = [](std::int32_t origin, std::int32_t& extent, std::int32_t limit) {
    if (std::int64_t{origin} + extent > limit)
      extent = static_cast<std::int32_t>(std::int64_t{limit} - origin);
  };
  clip(g.originX, g.extentX, g.maxExtentX);
  clip(g.originY, g.extentY, g.maxExtentY);
  // Applied on top of the source limit, so the shorter of the two decides.
  if (pageLength > 0) clip(g.originY, g.extentY, pageLength);
  return g.extentX > 0 && g.extentY > 0;
}

bool HasFixedGeometry(ModelClass modelClass) { return RowOf(modelClass) != nullptr; }

bool SnapsWithHighResFilter(ModelClass modelClass) {
  const GeometryRow* row = RowOf(modelClass);
  return row != nullptr && row->filter == Filter::kHighResFilter;
}

std::int32_t SnapModelGeometry(ModelClass modelClass, _GEOM_CONTROL* geometry, bool oversample,
                               const ModelScanState& state, ModelSnapResult* result) {
  const GeometryRow* row = RowOf(modelClass);
  // Arguments are checked before the driver's state, so a class without a row gives
  // kInvalidArgument even when the driver is closed. Both early returns leave the result as it
  // was.
  if (row == nullptr || geometry == nullptr || result == nullptr) return kInvalidArgument;
  if (!state.driverOpen) return kNotOpen;
  *result = {};
  _GEOM_CONTROL& g = *geometry;

  // Has to come before the divisions below: it guarantees extents above zero. Classes that do not
  // clip to the page pass 0, which means no page limit.
  if (!ClipToSource(g, row->clipToPage ? state.feederPageLength : 0)) return kInvalidArgument;

  // Pixels divided by inches: 1700 pixels over an extent of 2550 (8.5 inches) give 200.
  double r = g.width / (g.extentX / 300.0);
  const double ry = g.height / (g.extentY / 300.0);
  // The minimum is tested first, so it wins should the record's limits cross, a case std::clamp
  // does not allow. The limited r is also what the 1.4 factor and the scaled test use.
  if (row->clampFirst) r = g.minResX > r ? g.minResX : std::min(r, static_cast<double>(g.maxResX));
  // A resX less than 1 away from r is kept, so the fraction that whole pixels leave in r does not
  // disturb it: 300 stays 300 against 300.4 and remains on the ladder's 300 step.
  if (!(std::fabs(g.resX - r) < 1)) g.resX = Resolution16(r, g.minResX);
  if (row->oversampleTimes14) {
    // Overwrites the value just set, starting from r: 200 becomes about 280, which the Kofran
    // ladder takes to 300.
    if (oversample) g.resX = Resolution16(r * 1.4, g.minResX);
    // The limits are needed here because some of these rows skip the first clamp, and in the
    // others the factor can push r past the maximum again.
    if (g.resX < g.minResX) g.resX = g.minResX;
    if (g.resX > g.maxResX) g.resX = g.maxResX;
  }

  Ladder ladder = row->ladder;
  // Oversampling is asked first, so it outranks a preview ladder. An empty ladder means the class
  // has no special one.
  if (oversample && !row->oversampleLadder.empty())
    ladder = row->oversampleLadder;
  else if (state.lowResPreview && !row->previewLadder.empty())
    ladder = row->previewLadder;
  g.resX = Climb(ladder, g.resX, state);
  g.resY = SnappedY(row->yRule, ry, g, state);

  if (oversample) {
    // r is the resolution asked for and g.resX the one snapped to: at 300 the three-quarters rule
    // holds up to 225. Without oversampling the flag stays false.
    result->scaled = row->scaled == Scaled::kThreeQuarters ? r <= g.resX * 0.75 : g.resX < 450;
  }
  switch (row->filter) {
    case Filter::kNever:
      break;
    case Filter::kAbove:
      result->filter = g.resX > row->filterBound;
      break;
    case Filter::kAtLeast:
      result->filter = g.resX >= row->filterBound;
      break;
    case Filter::kEqual:
      result->filter = g.resX == row->filterBound;
      break;
    case Filter::kHighResFilter:
      // Only 2400 and 4800 select a filter kind; other resolutions keep the none set by the reset
      // above. The plain filter flag follows the first kind alone, so it is false at 4800.
      if (g.resX == 2400) result->highResFilter = kHighResFilterKind2;
      if (g.resX == 4800) result->highResFilter = kHighResFilterKind4;
      result->filter = result->highResFilter == kHighResFilterKind2;
      break;
  }
  result->highResolution = row->marksHighResolution && g.resY > 1200;

  // Comes last, since it needs the clipped extents and both final resolutions. For Kofran, 1275
  // pixels over 2550 mean 150, which snaps to 200, so the width becomes 1700.
  g.width = Fitted(g.width, g.extentX, g.resX);
  g.height = Fitted(g.height, g.extentY, g.resY);
  return 0;
}

namespace {

enum class When { kAlways, kPreview, kNoPreview, kXPA, kNoXPA };

// One class's lists under one condition. The rows of a class must exclude one another, because the
// first that holds is used and the rest are ignored.
struct ListRow {
  ModelClass modelClass;
  When when;
  std::span<const std::int32_t> x;
  std::span<const std::int32_t> y;  // empty: the X list
  bool add9600;                     // 9600 added to Y when the device's maximum is 9600
};

constexpr std::int32_t kPradelList[] = {100, 200, 300, 600, 1200, 2400};
// Leaves out 1200, which the Kofran ladder turns into 2400 when useXPA is set.
constexpr std::int32_t kKofranXPA[] = {200, 300, 600, 2400};
constexpr std::int32_t kKofranList[] = {200, 300, 600, 1200, 2400};
constexpr std::int32_t kSuteloX[] = {150, 300, 600, 1200, 2400};
constexpr std::int32_t kSuteloY[] = {150, 300, 600, 1200, 2400, 4800};
constexpr std::int32_t kNomickPreviewX[] = {100, 200, 300, 600, 1200};
constexpr std::int32_t kNomickPreviewY[] = {100, 200, 300, 600, 1200, 2400};
constexpr std::int32_t kNomickX[] = {200, 300, 600, 1200};
constexpr std::int32_t kNomickY[] = {200, 300, 600, 1200, 2400};
constexpr std::int32_t kTirrowList[] = {75, 150, 300, 600, 1200};
constexpr std::int32_t kDrombleX[] = {100, 200, 300, 400, 600, 800, 1200, 2400};
constexpr std::int32_t kDrombleY[] = {100, 200, 300, 400, 600, 800, 1200, 2400, 4800};
constexpr std::int32_t kGravinList[] = {75, 150, 200, 300, 600, 1200, 2400, 4800};
constexpr std::int32_t kOstrelList[] = {100, 200, 300, 400, 600, 800, 1200, 2400, 4800};
constexpr std::int32_t kYsellePreviewList[] = {100, 150, 200, 300, 600, 1200, 2400};
constexpr std::int32_t kYselleX[] = {75, 150, 300, 600, 1200, 2400};
// Starts at 150 although X starts at 75, in step with the kFloor150 rule, which applies without a
// low-resolution preview.
constexpr std::int32_t kYselleY[] = {150, 300, 600, 1200, 2400};
constexpr std::int32_t kTibbardList[] = {50, 100, 150, 300, 600, 1200};
constexpr std::int32_t kIskoPreviewX[] = {150, 300, 600, 1200, 2400, 4800};
constexpr std::int32_t kIskoPreviewY[] = {150, 300, 600, 1200, 2400, 4800, 9600};
constexpr std::int32_t kIskoX[] = {300, 600, 1200, 2400, 4800};
constexpr std::int32_t kIskoY[] = {300, 600, 1200, 2400, 4800, 9600};

constexpr ListRow kListRows[] = {
    {ModelClass::kPradel, When::kAlways, kPradelList, {}, false},
    {ModelClass::kKofran, When::kXPA, kKofranXPA, {}, false},
    {ModelClass::kKofran, When::kNoXPA, kKofranList, {}, false},
    {ModelClass::kSutelo, When::kAlways, kSuteloX, kSuteloY, false},
    {ModelClass::kNomick, When::kPreview, kNomickPreviewX, kNomickPreviewY, false},
    {ModelClass::kNomick, When::kNoPreview, kNomickX, kNomickY, false},
    {ModelClass::kTirrow, When::kAlways, kTirrowList, {}, false},
    {ModelClass::kDromble, When::kAlways, kDrombleX, kDrombleY, false},
    {ModelClass::kGravin, When::kAlways, kGravinList, {}, false},
    {ModelClass::kOstrel, When::kAlways, kOstrelList, {}, true},
    {ModelClass::kYselle, When::kPreview, kYsellePreviewList, {}, false},
    {ModelClass::kYselle, When::kNoPreview, kYselleX, kYselleY, false},
    {ModelClass::kTibbard, When::kAlways, kTibbardList, {}, false},
    {ModelClass::kIsko, When::kPreview, kIskoPreviewX, kIskoPreviewY, false},
    {ModelClass::kIsko, When::kNoPreview, kIskoX, kIskoY, false},
};

bool Holds(When when, const ModelScanState& state) {
  switch (when) {
    case When::kAlways:
      return true;
    case When::kPreview:
      return state.lowResPreview;
    case When::kNoPreview:
      return !state.lowResPreview;
    case When::kXPA:
      return state.useXPA;
    case When::kNoXPA:
      return !state.useXPA;
  }
  return false;
}

// Copies without a bounds check, so the record's arrays must hold the longest list: nine values
// for X, and ten for Y once 9600 is added.
void WriteList(std::span<const std::int32_t> values, std::int32_t* list, std::int32_t* size) {
  std::copy(values.begin(), values.end(), list);
  *size = static_cast<std::int32_t>(values.size());
}

}  // namespace

void WriteFixedResolutionLists(ModelClass modelClass, const ModelScanState& state,
                               _GEOM_CONTROL* geometry) {
  // A class without a matching row leaves the lists and sizes as they were. The geometry pointer
  // must not be null when a row matches.
  for (const ListRow& row : kListRows) {
    if (row.modelClass != modelClass || !Holds(row.when, state)) continue;
    WriteList(row.x, geometry->xResList, &geometry->xResListSize);
    WriteList(row.y.empty() ? row.x : row.y, geometry->yResList, &geometry->yResListSize);
    // Relies on the size WriteList has just stored: the nine Ostrel values fill indexes 0 to 8,
    // and 9600 goes to index 9.
    if (row.add9600 && state.deviceMaxResY == 9600)
      geometry->yResList[geometry->yResListSize++] = 9600;
    return;
  }
}

}  // namespace orv::scandevice::models

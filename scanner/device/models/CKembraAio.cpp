/*
 * Derives the scan resolution from the requested pixel size and extent, and picks the profile to
 * load. initGeom hands the request to CKembra when a resolution interface is bound; otherwise it
 * computes, clamps and, for deep scans, snaps the resolution, then keeps the geometry in fGeom and
 * marks it with fGeomSet. loadScanAttrib joins model and CCD type into a profile name and passes
 * along the text stored in the device when that can be read.
 */
#include "scanner/device/models/CKembraAio.h"

#include "scanner/device/profile/Huff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

namespace {

// The models whose deep scans snap to 300, 600 and 1200.
constexpr std::array<std::string_view, 19> kStandardResolution = {
    "mf1001",  "mf1002",  "mf1003",  "mfx1004", "mfx1005", "mf1006",  "mf1007",
    "mf1008",  "mfy1009", "mfy1010", "mfy1011", "mfy1012", "mfy1013", "mfy1014",
    "mfy1015", "mfy1016", "mfy1017", "mfy1018", "mfy1019"};
// Those that filter above 900 dpi.
constexpr std::array<std::string_view, 5> kHighResFilter = {"mfy1012", "mfy1013", "mfy1014",
                                                            "mfy1015", "mf1006"};

template <std::size_t N>
bool Lists(const std::array<std::string_view, N>& list, const std::string& model) {
  return std::find(list.begin(), list.end(), model) != list.end();
}

// The steps run from high to low, so the first one below the resolution decides and the result is
// the next rung up: 1300 becomes 2400, 700 becomes 1200. Standard models stop at 1200, so there
// 2400 comes down to 1200.
std::int32_t Snapped(std::int32_t resolution, bool standard) {
  if (!standard) {
    for (const std::int32_t step : {19200, 9600, 4800, 2400, 1200, 600}) {
      if (resolution > step) return step * 2;
    }
  } else if (resolution > 600) {
    return 1200;
  }
  return resolution > 300 ? 600 : 300;
}

std::int32_t Clamped(double r, std::int32_t minimum, std::int32_t maximum) {
  return orv::scandevice::models::Resolution16(
      minimum > r ? minimum : std::min(r, static_cast<double>(maximum)), minimum);
}

}  // namespace

CKembraAio::CKembraAio() : CKembraModel(ModelClass::kAio) {}

IKembra::Result CKembraAio::loadScanAttrib() {
  CHRESULT hr(ScopeName("loadScanAttrib"), fSession, &fError);
  const std::string base = Model() + ReadCcdType().value_or("t");
  std::unique_ptr<unsigned char[]> text;
  const std::uint32_t length = fModelValue;
  if (fDeviceProfile != nullptr && length != 0) {
    if (length > orv::scandevice::kMaxProfileText) {
      Log().LogPrintf(kLogError | kLogText, "Device profile of %u bytes ignored", length);
    } else {
      // One byte more than the profile, for the terminator; LoadProfile gets the length with that
      // byte counted.
      text = std::make_unique<unsigned char[]>(std::size_t{length} + 1);
      std::uint32_t error = 0;
      if (fDeviceProfile->readProfile(fSession, length, text.get(), &error) < 0) {
        // A failed read is no error here: LoadProfile then runs with null and length 0.
        text.reset();
      } else {
        text[length] = '\0';
      }
    }
  }
  LoadProfile(base, text.get(), text ? length + 1 : 0);
  hr = 0;
  return hr;
}

IKembra::Result CKembraAio::needsGammaTable(std::uint8_t* needs) {
  CHRESULT hr(ScopeName("needsGammaTable"), fSession, &fError);
  if (needs == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *needs = fBitsPerChannel == 1 ? 1 : 0;
  Log().LogPrintf("Needs Gamma Table: %s", *needs != 0 ? "TRUE" : "FALSE");
  hr = 0;
  return hr;
}

IKembra::Result CKembraAio::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                     std::uint8_t* scaled, std::uint8_t* filter) {
  CHRESULT hr(ScopeName("initGeom"), fSession, &fError);
  if (fResolutionInterface != nullptr || fResCCDInterface != nullptr) {
    hr = CKembra::initGeom(geometry, oversample, scaled, filter);
    return hr;
  }
  if (geometry == nullptr || scaled == nullptr || filter == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  if (!IsOpen()) {
    hr = kNotOpen;
    return hr;
  }
  *scaled = 0;
  *filter = 0;
  _GEOM_CONTROL& g = *geometry;
  if (!orv::scandevice::models::ClipToSource(g, fADFPageLength)) {
    hr = kInvalidArgument;
    return hr;
  }
  // Extents count 300 to the inch: 2550 pixels over an extent of 2550 give 300.5, and 450.75 after
  // oversampling.
  double rx = g.width / (g.extentX / 300.0) + 0.5;
  double ry = g.height / (g.extentY / 300.0) + 0.5;
  if (oversample != 0) {
    *scaled = 1;
    rx *= 1.5;
    ry *= 1.5;
  }
  g.resX = Clamped(rx, g.minResX, g.maxResX);
  g.resY = Clamped(ry, g.minResY, g.maxResY);
  const std::string model = Model();
  std::uint8_t depth = 0;
  // The depth is asked for only with deepPixel or useXPA set; when the query fails, the resolution
  // stays unsnapped.
  if ((fScanProps.deepPixel != 0 || fScanProps.useXPA != 0) &&
      maxPixelDepth(fScanProps.useXPA, fScanProps.useADF, &depth) >= 0 && depth > 8) {
    const bool standard = Lists(kStandardResolution, model);
    g.resX = Snapped(g.resX, standard);
    g.resY = Snapped(g.resY, standard);
  }
  // Judged after snapping: a deep request of 700 on mfy1012 has become 1200 by now and gets the
  // filter. resY has no say.
  if (g.resX > 900 && Lists(kHighResFilter, model)) *filter = 1;
  // Reached only on success, so a request refused above leaves fGeom and fGeomSet as they were.
  fGeom = g;
  fGeomSet = 1;
  Log().LogKembraStruct(g, kLogDump);
  hr = 0;
  return hr;
}

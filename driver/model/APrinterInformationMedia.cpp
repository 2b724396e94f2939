// Media codes, paper dimensions, custom paper sizes and the raster geometry
// of the job's page.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// `first` / code name, the code name as one component.
AAttributePath CodePath(CFStringRef first, const AOrvString& code) {
  // The code name goes in through AppendPathComponent, since a path made from joined text, as in
  // GetPDLString, uses blanks between its parts.
  AAttributePath path(first);
  path.AppendPathComponent(code);
  return path;
}

// Model lengths count 2400 units to the inch. Across scales by the horizontal resolution: 20400
// units at 600 give 5100 pixels.
double Across(std::int32_t units, PMResolution res) { return units * res.hRes / 2400.0; }
// The same conversion for lengths down the page, by the vertical resolution: 26400 units at 300
// give 3300 rows. The two must not be swapped when hRes and vRes differ.
double Along(std::int32_t units, PMResolution res) { return units * res.vRes / 2400.0; }

// Runs `read`, dropping any exception: a value that cannot be read keeps
// what it had.
template <class F>
void Guarded(F read) {
  // The target keeps its old value because `read` assigns only after its lookup has returned.
  // Exceptions not derived from std::exception still pass through.
  try {
    read();
  } catch (const std::exception&) {
  }
}

// CUPS reads the "WARNING:" prefix of a filter's stderr line as its log level, so the prefix and
// the closing newline have to stay.
void WarnSwallowed(const char* op, const std::exception& error) {
  std::fprintf(stderr, "WARNING: APrinterInformation::%s: %s\n", op, error.what());
}

}  // namespace

// --- media nodes and codes

const IPrinterInformation::AAttribute* APrinterInformation::GetMediaTypeAttr(
    const AOrvString& paperType) const {
  // An empty code name is refused before any lookup, so every caller that goes through here gets
  // the bad-parameter exception for it.
  if (paperType.IsEmpty()) {
    throw AOrvBadParameterException("Bad media type code name");
  }
  // A media type keeps its values one level down, in its kDataAttr node. Callers therefore name
  // children relative to that node, not to the media type itself.
  AAttributePath path = CodePath(PrinterInfoDefs::kMediaTypeAttr, paperType);
  path += PrinterInfoDefs::kDataAttr;
  return ModelNode().GetRelativeChild(path, true);
}

const IPrinterInformation::AAttribute* APrinterInformation::GetMediaSizeAttr(
    const AOrvString& paperSize) const {
  if (paperSize.IsEmpty()) {
    throw AOrvBadParameterException("Bad media size code name");
  }
  // Unlike a media type, a size has no data node in between: its values are read straight from the
  // returned node.
  return ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize), true);
}

// The pens argument is unnamed because the number depends on the paper type alone; it is accepted
// so that callers can pass the job's pens along.
long APrinterInformation::GetPCLMediaType(const AOrvString& paperType, InstalledPensType) const {
  return GetMediaTypeAttr(paperType)->GetIntegerValForChild(
      AAttributePath(PrinterInfoDefs::kPCLMediaTypeAttr));
}

long APrinterInformation::GetPCLMediaTypeForPrinter() const {
  const AJobSettingsServer& job = JobServer("GetPCLMediaTypeForPrinter");
  return GetPCLMediaType(job.GetMediaTypeCodeName(), job.GetPenConfig());
}

// This model gives no such number: the call throws whatever the job holds.
long APrinterInformation::GetMediaTypeIDForPrinter() const {
  throw AOrvInternalException("APrinterInformation::GetMediaTypeIDForPrinter called");
}

// Throws for every paper type, without looking at the argument.
long APrinterInformation::GetPCLXLMediaType(const AOrvString&) const {
  throw AOrvInternalException("APrinterInformation::GetPCLXLMediaType called");
}

long APrinterInformation::GetPCLXLForPaperSource(const AOrvString&, bool) const {
  throw AOrvInternalException("APrinterInformation::GetPCLXLMediaType called");
}

// Works in two steps: the model stores a text key for the media type, and InfoMaps turns that key
// into the number. The pens play no part.
long APrinterInformation::GetKCMYMediaType(const AOrvString& paperType, InstalledPensType) const {
  return InfoMaps().GetTORVMediaTypeForKey(GetMediaTypeAttr(paperType)->GetStringValForChild(
      AAttributePath(PrinterInfoDefs::kKCMYEnumAttr)));
}

// The same two steps as GetKCMYMediaType, with the TPV key and the TPV map.
long APrinterInformation::GetTPVMediaType(const AOrvString& paperType) const {
  return InfoMaps().GetTPVMediaForKey(GetMediaTypeAttr(paperType)->GetStringValForChild(
      AAttributePath(PrinterInfoDefs::kTPVMediaEnumAttr)));
}

long APrinterInformation::GetPCLTVXMediaDriverwareType(const AOrvString& paperType) const {
  return GetMediaTypeAttr(paperType)->GetIntegerValForChild(
      AAttributePath(PrinterInfoDefs::kTVXPCLMediaDriverwareTypeAttr));
}

// The number is read as stored; an empty size name throws in GetMediaSizeAttr.
long APrinterInformation::GetPCLMediaSize(const AOrvString& paperSize) const {
  return GetMediaSizeAttr(paperSize)->GetIntegerValForChild(
      AAttributePath(PrinterInfoDefs::kPCLMediaSizeAttr));
}

unsigned short APrinterInformation::GetVertSkipUnitForPCL() const {
  // The skip unit is one row of the RGB renderer resolution, so 600 rows per inch give 600. The
  // cast to long drops a fraction, and the mask fits the value to the 16-bit result.
  long rows = static_cast<long>(GetRGBRendererResolutionForJob().vRes);
  return static_cast<unsigned short>(rows & 0xFFFF);
}

IPrinterInformation::AOrvString APrinterInformation::GetPclKeyForPaperSource(
    const AOrvString& source, bool banner) const {
  // The list of sources itself has to exist. Only the lookup of one source below it uses the
  // NoThrow form.
  const AAttribute* sources =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kMediaSrcAttr), true);
  AAttributePath sourcePath;
  sourcePath.AppendPathComponent(source);
  const AAttribute* node = sources->GetRelativeChildNoThrow(sourcePath);
  // A source the model does not list gives an empty key instead of an exception, so callers must
  // be ready for an empty string.
  if (node == nullptr) {
    return AOrvString();
  }
  // One source node holds two keys, one for banner paper and one for other paper.
  return node->GetStringValForChild(AAttributePath(banner ? PrinterInfoDefs::kPaperSrcBannerKeyAttr
                                                          : PrinterInfoDefs::kPaperSrcKeyAttr));
}

void APrinterInformation::GetDisallowedPaperTypeList(const AOrvString& paperSize,
                                                     std::vector<AOrvString>& out) const {
  // Checked before `out` is touched, so the caller's list is unchanged when this throws.
  if (paperSize.IsEmpty()) {
    throw AOrvBadParameterException(
        "Empty codename passed to APrinterInformation::GetDisallowedPaperTypeList");
  }
  // Cleared ahead of the lookups, so no entry of an earlier call survives a failure below.
  out.clear();
  try {
    const AAttribute* size =
        ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize));
    std::vector<AOrvString> names;
    // The list is optional: without it `names` stays empty and no type is disallowed for this
    // size.
    if (const AAttribute* list =
            size->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kDisallowedMediaTypesAttr))) {
      list->GetChildNames(names, true);
    }
    // The size's list can name types that this model does not define. Only names also found under
    // kMediaTypeAttr reach the caller.
    const AAttribute* types =
        ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kMediaTypeAttr));
    for (const AOrvString& name : names) {
      if (types->NamedChildExists(name, true)) {
        out.push_back(name);
      }
    }
  } catch (const AOrvNotFoundException&) {
    // A size or list the model does not define gives what was collected.
  } catch (const std::exception& error) {
    // Other failures are logged and not passed on, so the caller cannot tell a short list from a
    // complete one by the return.
    WarnSwallowed("GetDisallowedPaperTypeList", error);
  }
}

void APrinterInformation::GetDisallowedQualitiesForPaperSize(const AOrvString& paperSize,
                                                             std::vector<AOrvString>& out) const {
  if (paperSize.IsEmpty()) {
    throw AOrvBadParameterException(
        "Empty codename passed to APrinterInformation::GetDisallowedQualitiesForPaperSize");
  }
  // Same contract as GetDisallowedPaperTypeList: an empty name throws with `out` untouched, and
  // later failures leave what was gathered.
  out.clear();
  try {
    const AAttribute* size =
        ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize));
    if (const AAttribute* list =
            size->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kDisallowedQualitiesAttr))) {
      // The names go straight into `out`; they are not compared with the qualities the model
      // defines.
      list->GetChildNames(out, true);
    }
  } catch (const AOrvNotFoundException&) {
  } catch (const std::exception& error) {
    WarnSwallowed("GetDisallowedQualitiesForPaperSize", error);
  }
}

// The presence of the kCustomPaperInfoAttr node is the whole answer; its contents are not read.
// The methods for custom limits and margins need this same node.
bool APrinterInformation::PaperSourceSupportsCustomPaperSize(const AOrvString& source) const {
  AAttributePath path = CodePath(PrinterInfoDefs::kMediaSrcAttr, source);
  path += PrinterInfoDefs::kCustomPaperInfoAttr;
  return ModelNode().RelativeChildExists(path, true);
}

// --- paper dimensions and custom sizes

PMRect APrinterInformation::GetPaperWidthHeight(const AOrvString& paperSize) const {
  // The result is in the model's own units, 2400 to the inch, not in pixels. Top and left stay 0,
  // so right is the width and bottom the length. A size without these values throws.
  const AAttribute* info =
      ModelNode()
          .GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize))
          ->GetNamedChild(AOrvString(PrinterInfoDefs::kSizeInfoAttr));
  PMRect rect{0, 0, 0, 0};
  rect.right = info->GetNamedChild(AOrvString(PrinterInfoDefs::kPaperWidthAttr))
                   ->GetValue(true)
                   .GetInteger();
  rect.bottom = info->GetNamedChild(AOrvString(PrinterInfoDefs::kPaperLengthAttr))
                    ->GetValue(true)
                    .GetInteger();
  return rect;
}

bool APrinterInformation::ModelSupportsCustomPaperSizes() const {
  // Stops at the first custom size in the model's list; with none, or with an empty list, the
  // answer is false.
  for (const ASettingValueResource& value : GetPaperSizes().values) {
    if (value_cast<APaperSize>(value)->IsCustom()) {
      return true;
    }
  }
  return false;
}

// The rectangle carries limits, not a position: left and top are the smallest width and length,
// right and bottom the largest, all in pixels of `res`.
PMRect APrinterInformation::GetCustomPaperSizeMinMax(const AAttribute& node,
                                                     PMResolution res) const {
  // Without a maximum of their own, custom sizes go up to the largest size
  // the model lists (never "no limit"); a model without listed sizes takes
  // none.
  std::int32_t largestWidth = 0;
  std::int32_t largestLength = 0;
  Guarded([&] {
    AAttribute const* sizes =
        ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kMediaSizeAttr));
    for (AAttribute const* size : sizes->GetChildrenByOrder(true)) {
      AAttribute const* info =
          size->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kSizeInfoAttr));
      // A size without dimensions says nothing about the limits, so the loop goes on to the next
      // one.
      if (info == nullptr) {
        continue;
      }
      // Width and length are guarded apart, so one unreadable value does not lose the other. The
      // two maxima can come from different sizes: 20400 x 26400 and 16800 x 33600 together give
      // 20400 x 33600.
      Guarded([&] {
        largestWidth =
            std::max(largestWidth,
                     info->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperWidthAttr)));
      });
      Guarded([&] {
        largestLength = std::max(
            largestLength,
            info->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperLengthAttr)));
      });
    }
  });
  // PMRect is filled in the order top, left, bottom, right, so the length comes before the width.
  // The minimum starts at 0 and stands if the node has none.
  PMRect rect{0, 0, Along(largestLength, res), Across(largestWidth, res)};

  const AAttribute* minimum = nullptr;
  // GetNamedChild throws for a missing node; Guarded then leaves the pointer null and the block
  // below is skipped.
  Guarded(
      [&] { minimum = node.GetNamedChild(AOrvString(PrinterInfoDefs::kCustomPaperMinimumAttr)); });
  if (minimum != nullptr) {
    Guarded([&] {
      // Each limit is replaced alone, so a minimum that holds only a length still leaves the width
      // limit at 0.
      rect.top = Along(
          minimum->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperLengthAttr)), res);
    });
    Guarded([&] {
      rect.left = Across(
          minimum->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperWidthAttr)), res);
    });
  }
  const AAttribute* maximum = nullptr;
  Guarded(
      [&] { maximum = node.GetNamedChild(AOrvString(PrinterInfoDefs::kCustomPaperMaximumAttr)); });
  if (maximum != nullptr) {
    Guarded([&] {
      // A maximum in the node replaces the one taken from the listed sizes without a comparison,
      // so it can also be the smaller of the two.
      rect.bottom = Along(
          maximum->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperLengthAttr)), res);
    });
    Guarded([&] {
      rect.right = Across(
          maximum->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPaperWidthAttr)), res);
    });
  }
  return rect;
}

// Reads the limits directly below the source node, while GetPhysicalCustomPaperSizeConstraints
// goes one level deeper, to kCustomPaperInfoAttr. The source lookup is not guarded, so an unknown
// source throws here.
PMRect APrinterInformation::GetCustomPaperSizeMinMax(const AOrvString& source,
                                                     PMResolution res) const {
  return GetCustomPaperSizeMinMax(
      *ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSrcAttr, source), true), res);
}

// Works on the limits stored in the source's kCustomPaperInfoAttr node. A source without that node
// throws, so PaperSourceSupportsCustomPaperSize is the test to make first.
PMRect APrinterInformation::GetPhysicalCustomPaperSizeConstraints(const AAttribute& source,
                                                                  PMResolution res) const {
  return GetCustomPaperSizeMinMax(
      *source.GetRelativeChild(AAttributePath(PrinterInfoDefs::kCustomPaperInfoAttr), true), res);
}

PMRect APrinterInformation::GetPhysicalCustomPaperSizeConstraints(const AOrvString& source,
                                                                  PMResolution res) const {
  return GetPhysicalCustomPaperSizeConstraints(
      *ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSrcAttr, source), true), res);
}

// `page` has to be in pixels of the same `res`, because it is compared with margins and a swath
// converted to that resolution.
PMRect APrinterInformation::GetCustomPaperSizeMargins(const AAttribute& source, const PMRect& page,
                                                      PMResolution res) const {
  PMRect margins{0, 0, 0, 0};
  // This lookup stands outside the try block: a source without custom paper information throws,
  // while missing margins below do not.
  const AAttribute* info =
      source.GetRelativeChild(AAttributePath(PrinterInfoDefs::kCustomPaperInfoAttr), true);
  // The edges are read in the order top, left, bottom, right. The first one that fails ends the
  // reading: those before it are kept, the rest stay 0, and the swath step is skipped.
  try {
    const AAttribute* stored = info->GetNamedChild(AOrvString(PrinterInfoDefs::kMarginInfoAttr));
    margins.top =
        Along(stored->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kTopMarginAttr)), res);
    margins.left = Across(
        stored->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kLeftMarginAttr)), res);
    margins.bottom = Along(
        stored->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kBottomMarginAttr)), res);
    margins.right = Across(
        stored->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kRightMarginAttr)), res);
    // A try block of its own lets a model without a swath width keep the four margins just read.
    try {
      // A page wider than the print head covers keeps a swath-wide print
      // area centred on it; the model's own margins stay the least.
      double swath = Across(ModelNode().GetIntegerValForChild(
                                AAttributePath(PrinterInfoDefs::kMaxPrintSwathWidthAttr)),
                            res);
      double pageWidth = page.right - page.left;
      if (pageWidth - (margins.left + margins.right) > swath) {
        // With a page 10200 wide, a swath of 9600 and margins of 75, the free width 10050 exceeds
        // the swath, so each side becomes 300 and 9600 remain to print on.
        double side = (pageWidth - swath) * 0.5;
        margins.left = std::max(margins.left, side);
        margins.right = std::max(margins.right, side);
      }
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
  return margins;
}

PMRect APrinterInformation::GetCustomPaperSizeMargins(const AOrvString& source, const PMRect& page,
                                                      PMResolution res) const {
  return GetCustomPaperSizeMargins(
      *ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSrcAttr, source), true), page,
      res);
}

// --- raster geometry

PMRect APrinterInformation::GetRasterRectForResolution(const PMResolution& res) const {
  // The page rectangle is in points, 72 to the inch: 612 x 792 at 600 x 300 gives a raster 5100
  // wide and 3300 high. The origin moves to 0, 0.
  PMRect page = JobServer("GetRasterRectForResolution").GetPhysicalMediaSizePageRect();
  return PMRect{0, 0, (page.bottom - page.top) / 72.0 * res.vRes,
                (page.right - page.left) / 72.0 * res.hRes};
}

PMRect APrinterInformation::GetRasterRectWithOverspray(const PMResolution& res) const {
  const AJobSettingsServer& job = JobServer("GetRasterRectWithOverspray");
  PMRect raster = GetRasterRectForResolution(res);
  int scale = job.GetOversprayScale();
  PMRect overspray = GetOverspraySizes(job.GetPhysicalMediaSizeCodeName(), scale);
  // Overspray on both opposite edges enlarges the raster, and the origin stays at 0. Left and
  // right of 300 units each add 150 pixels at 600.
  return PMRect{
      0, 0, (raster.bottom - raster.top) + (overspray.top + overspray.bottom) * res.vRes / 2400.0,
      (raster.right - raster.left) + (overspray.left + overspray.right) * res.hRes / 2400.0};
}

PMRect APrinterInformation::GetRasterRectWithExtraSkip(const PMResolution& res) const {
  const AJobSettingsServer& job = JobServer("GetRasterRectWithExtraSkip");
  PMRect raster = GetRasterRectForResolution(res);
  PMRect skip = GetTopLeftMarginExtraSkip(job.GetPhysicalMediaSizeCodeName());
  // The skip lies at the left and top, but the raster starts at 0, 0, so the room for it is added
  // to right and bottom.
  raster.right += skip.left * res.hRes / 2400.0;
  raster.bottom += skip.top * res.vRes / 2400.0;
  return raster;
}

PMRect APrinterInformation::GetRasterRectAdjusted(const PMResolution& res) const {
  // A page gets either overspray or the extra skip, never both: borderless sizes take the first,
  // all others the second.
  if (JobServer("GetRasterRectAdjusted").IsPhysicalMediaSizeBorderless()) {
    return GetRasterRectWithOverspray(res);
  }
  return GetRasterRectWithExtraSkip(res);
}

unsigned long APrinterInformation::GetMaxRasterWidthForResolution(const PMResolution& res) const {
  PMRect raster = GetRasterRectAdjusted(res);
  double width = raster.right - raster.left;
  // Written as a negated test so that a NaN width also ends here and gives 0.
  if (!(width > 0)) {
    return 0;
  }
  // The limit is applied before the cast, because converting a double beyond the range of the
  // target type is undefined in C++, and unsigned long can be 32 bits wide.
  if (width >= 4294967295.0) {
    return 4294967295UL;
  }
  return static_cast<unsigned long>(width);
}

PMRect APrinterInformation::GetOverspraySizes(const AOrvString& paperSize, int scale) const {
  const AAttribute* size =
      ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize), true);
  AAttributePath base(PrinterInfoDefs::kOverspraySizeAttr);
  PMRect rect{0, 0, 0, 0};
  // An edge the model leaves out counts as 0, but the size itself has to exist. The values stay in
  // 2400ths of an inch; callers convert them.
  rect.left = size->GetChildIntegerVal(base + PrinterInfoDefs::kLeftAttr, 0);
  rect.right = size->GetChildIntegerVal(base + PrinterInfoDefs::kRightAttr, 0);
  rect.top = size->GetChildIntegerVal(base + PrinterInfoDefs::kTopAttr, 0);
  rect.bottom = size->GetChildIntegerVal(base + PrinterInfoDefs::kBottomAttr, 0);
  AdjustOversprayRect(rect, scale);
  return rect;
}

void APrinterInformation::AdjustOversprayRect(PMRect& overspray, int scale) const {
  // Only scales 1 to 3 have a set of multipliers; any other value leaves the overspray as stored.
  // The check also keeps the index scale - 1 inside 0 to 2.
  if (scale < 1 || scale > 3) {
    return;
  }
  try {
    AAttributePath set;
    set.AppendPathComponent(AOrvString(PrinterInfoDefs::kOversprayMultipliersScaleAttr[scale - 1]));
    const AAttribute* multipliers =
        ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kOversprayMultipliersAttr));
    // All four factors are read before the first one is applied, so a failed lookup cannot leave
    // the rectangle half scaled. A missing factor counts as 1.0; a factor of 0.5 turns 60 units
    // into 30.
    double left = multipliers->GetChildFloatVal(set + PrinterInfoDefs::kLeftAttr, 1.0);
    double top = multipliers->GetChildFloatVal(set + PrinterInfoDefs::kTopAttr, 1.0);
    double right = multipliers->GetChildFloatVal(set + PrinterInfoDefs::kRightAttr, 1.0);
    double bottom = multipliers->GetChildFloatVal(set + PrinterInfoDefs::kBottomAttr, 1.0);
    overspray.top *= top;
    overspray.left *= left;
    overspray.bottom *= bottom;
    overspray.right *= right;
  } catch (const AOrvNotFoundException&) {
    // No multipliers: the stored overspray stands.
  }
}

PMRect APrinterInformation::GetTopLeftMarginExtraSkip(const AOrvString& paperSize) const {
  const AAttribute* size =
      ModelNode().GetRelativeChild(CodePath(PrinterInfoDefs::kMediaSizeAttr, paperSize), true);
  AAttributePath base(PrinterInfoDefs::kTopLeftMarginExtraSkipAttr);
  PMRect rect{0, 0, 0, 0};
  // Only top and left are filled; right and bottom stay 0. A missing value means no extra skip on
  // that edge.
  rect.top = size->GetChildIntegerVal(base + PrinterInfoDefs::kTopMarginAttr, 0);
  rect.left = size->GetChildIntegerVal(base + PrinterInfoDefs::kLeftMarginAttr, 0);
  return rect;
}

double APrinterInformation::GetOversprayScalingFactor() const {
  const AJobSettingsServer& job = JobServer("GetOversprayScalingFactor");
  // Measured at 2400 to the inch so that the page has the same units as the overspray and the two
  // can be added.
  PMRect page = GetRasterRectForResolution(k2400DPIRes);
  double width = page.right - page.left;
  double height = page.bottom - page.top;
  // Both sizes are divisors further down, so an empty page, or a NaN, is refused here.
  if (!(width > 0) || !(height > 0)) {
    throw AOrvBadParameterException("Empty page in APrinterInformation::GetOversprayScalingFactor");
  }
  PMRect overspray = GetOverspraySizes(job.GetPhysicalMediaSizeCodeName(), job.GetOversprayScale());
  double across = overspray.left + overspray.right;
  double along = overspray.top + overspray.bottom;
  // In manual borderless mode the job server works out the factor itself, from the two overspray
  // sums converted to points.
  if (job.GetManualBorderless()) {
    return job.GetManualBorderlessResolutionAdjustment(across * kPointsPerUnit,
                                                       along * kPointsPerUnit);
  }
  double vertical = (height + along) / height;
  double horizontal = (width + across) / width;
  // The larger factor makes the page cover the overspray in both directions. A page of 20400 x
  // 26400 with 300 units across and 264 along gives 1.0147 and 1.01, so 1.0147 is returned.
  return vertical > horizontal ? vertical : horizontal;
}

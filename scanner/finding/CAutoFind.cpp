/*
 * Collects the analysis scan of a bed or transparency template strip by strip and turns it into a
 * list of regions in input pixels. Init sizes the image from the shared configuration values,
 * ImageStrip appends rows to it, FindImages then picks one of three finders, and GetRegion hands
 * out the results. The finders work in analysis pixels on the one image buffer, changing it in
 * place, and divide by m_scale when they store a region. Parameters and results such as the region
 * count, template type and frame gaps pass through CoGetValue and CoPutValue. When nothing is
 * found or memory runs out, the answer is one region covering the entire bed. FindImages releases
 * the image at its end, so each new search needs Init and the strips again.
 */
#include "scanner/finding/CAutoFind.h"

#include "platform/win32compat/Win32Time.h"
#include "scanner/finding/CColorLevel.h"
#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CEdgeSnap.h"
#include "scanner/finding/CFillArea.h"
#include "scanner/finding/CFindRectsInStripTemplate.h"
#include "scanner/finding/CFindSlidesInTemplate.h"
#include "scanner/finding/CLidRemoval.h"
#include "scanner/finding/CStats.h"
#include "scanner/finding/CTMAFormat.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/FindingMemory.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/finding/cFindRectsInTmaTemplate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace orv::finding {
namespace {

constexpr double kPi = 3.14159265359;

// The widest gap between two frames of a 35 mm strip (a pitch of 38 mm for
// frames of 36 mm: 2 mm, give or take half a millimetre), in inches.
constexpr double kWidestFrameGap = 2.5 / 25.4;

// Reads at most 127 characters, so an unterminated buffer is not run through without end; a null
// pointer gives an empty string.
std::string Text(const char* text) {
  return text != nullptr ? std::string(text, strnlen(text, 127)) : std::string();
}

const char* TypeName(std::int32_t type) {
  static constexpr const char* kNames[] = {"JUNK", "TEXT", "PHOTO", "DRAWING", "TABLE"};
  return type >= 0 && type <= 4 ? kNames[type] : "UNKNOWN";
}

bool OfTheSixModels(const std::string& model) {
  for (const char* m : {"Z904", "Z905", "Z906", "Z902", "Z903", "Z901"}) {
    if (model == m) return true;
  }
  return false;
}

}  // namespace

// Polygons are off after construction. ResyncParameters reads the switch again at every Init and
// search, so a caller who wants polygons sets it after creating the object.
CAutoFind::CAutoFind() : m_resultsLog("VardeenResults", "_VardeenResults.txt") {
  CoPutValue(kTemplateType, 0);
  CoPutValue(kReturnPolygons, 0);
}

CAutoFind::~CAutoFind() = default;

// Reloads the parameters and wipes the previous results. It puts m_height back to the configured
// height and clears m_lidRemoved, so FindImages must call it before it sets the real row count and
// before lid removal.
void CAutoFind::ResyncParameters() {
  m_width = std::max(CoGetValue(kAnalysisWidth), 0);
  m_height = std::max(CoGetValue(kAnalysisHeight), 0);
  m_depth = CoGetValue(kDepth);
  m_analysisResolution = CoGetValue(kAnalysisResolution);
  m_analysisMode = CoGetValue(kAnalysisMode);
  m_numRects = 0;
  m_templateType = 0;
  const std::int32_t photoMode = CoGetValue(kPhotoMode);
  // Modes 0 and 1 are kept and every other value, negative ones included, becomes 2.
  m_photoMode = photoMode == 0 || photoMode == 1 ? photoMode : 2;
  m_scannerModel = Text(CoGetPointer<const char>(kScannerModel));
  m_xpaModel = Text(CoGetPointer<const char>(kXpaModel));
  m_returnPolygons = CoGetValue(kReturnPolygons);
  m_polygons.clear();
  CoPutValue(kTemplateType, 0);
  CoPutValue(kFullBedRegion, 0);
  CoPutPtr(kInterframeGaps, 0);
  m_defaultRegion = RegionTypedef{};
  m_defaultRegion.uiImageType = ImageType();
  m_lidRemoved = false;
  // Equal left and right mark a gap record as empty; AddInterframeGaps relies on this to tell free
  // records from filled ones.
  for (InterframeGap& gap : m_interframeGaps) gap.left = gap.right = 0;
}

std::int32_t CAutoFind::ImageType() const { return CoGetValue(kGrayConverted) == 1 ? 2 : 3; }

// Prepares the buffer for width * height pixels of 3 bytes. The configured width and height must
// be in place before the call.
bool CAutoFind::Init() {
  m_resultsLog.ClearLog();
  m_resultsLog.WriteLogFmt(">R %d", CoGetValue(kAnalysisResolution));
  ResyncParameters();
  m_rows = 0;
  m_surplusLogged = false;
  // The capacity stays 0 until the allocation has succeeded. After a failure ImageStrip therefore
  // finds no room and copies nothing, whatever the caller does with the result.
  m_capacityRows = 0;
  const bool ok = Allocate(m_image, std::size_t(m_width) * std::size_t(m_height) * 3);
  if (ok) m_capacityRows = m_height;
  return ok;
}

// Appends rows behind those already held and keeps m_rows within the capacity. With 100 rows of
// capacity and 90 filled, a strip of 20 lines has its first 10 copied and the rest dropped. A
// negative line count is taken as 0. The result is 1 even when lines were dropped.
std::int32_t CAutoFind::ImageStrip(const std::uint8_t* data, std::int32_t lines) {
  const std::int32_t room = m_capacityRows - m_rows;
  const std::int32_t taken = std::clamp(lines, 0, std::max(room, 0));
  // The surplus is logged once per Init, not once per strip.
  if (taken < lines && !m_surplusLogged) {
    m_surplusLogged = true;
    WriteLog("Analysis lines past the image's height dropped");
  }
  const std::size_t row = std::size_t(m_width) * 3;
  if (taken > 0) {
    std::memcpy(m_image.data() + std::size_t(m_rows) * row, data, std::size_t(taken) * row);
  }
  m_rows += taken;
  return 1;
}

// Converts analysis pixels to input pixels, truncating toward zero. At a scale of 0.5, pixel 101
// becomes 202; at 0.3, pixel 100 becomes 333. m_scale must already be set and above 0, which
// FindImages and FindWholeBed see to before they create regions.
std::int32_t CAutoFind::ToInput(std::int64_t analysis) const {
  return static_cast<std::int32_t>(double(analysis) / double(m_scale));
}

std::int32_t CAutoFind::ZoningCount() const {
  return m_analysis != nullptr ? m_analysis->NumberOfFullRegions() : 0;
}

RegionTypedef CAutoFind::CreateFullWRegion() {
  RegionTypedef r;
  r.right = ToInput(m_width - 1);
  r.bottom = ToInput(m_height - 1);
  r.uiImageType = ImageType();
  CoPutValue(kFullBedRegion, 1);
  return r;
}

RegionTypedef CAutoFind::CreateWRegion(std::int32_t index) {
  const orv::zoning::RegionFull& z = m_analysis->FullRegion(index);
  RegionTypedef r;
  r.left = ToInput(z.Xmin);
  r.top = ToInput(z.Ymin);
  r.right = ToInput(z.Xmax);
  r.bottom = ToInput(z.Ymax);
  // Radians become degrees and the sign is turned: 0.1 gives about -5.73.
  r.skew = -180.0 * z.Skew / kPi;
  r.regionType = z.Regiontype;
  r.uiImageType = ImageType();
  return r;
}

// Moves the region's edges with the snapper before converting them. The two modes differ only in
// the snapping call; skew and type still come from the zoning region.
RegionTypedef CAutoFind::SnapAndCreate(CEdgeSnap& snapper, std::int32_t index, bool bright) {
  const orv::zoning::RegionFull& z = m_analysis->FullRegion(index);
  // The snapper gets a copy of the bounds, so the zoning region keeps its own, and WriteResults
  // logs the unsnapped values.
  tagRECT box{std::int32_t(z.Xmin), std::int32_t(z.Ymin), std::int32_t(z.Xmax),
              std::int32_t(z.Ymax)};
  if (bright) {
    snapper.SnapRect(box, 0.1f);
  } else {
    snapper.SnapRectFromProfile(box, 0.1f);
  }
  RegionTypedef r = CreateWRegion(index);
  r.left = ToInput(box.left);
  r.top = ToInput(box.top);
  r.right = ToInput(box.right);
  r.bottom = ToInput(box.bottom);
  return r;
}

RegionTypedef CAutoFind::SnapAndCreateWRegion(CEdgeSnap& snapper, std::int32_t index) {
  return SnapAndCreate(snapper, index, false);
}

PolygonTypedef CAutoFind::CreateWPolygon(std::int32_t index) {
  PolygonTypedef p;
  // With polygons switched off an empty polygon is returned, and the caller stores it all the
  // same.
  if (m_returnPolygons == 0) return p;
  const orv::zoning::RegionFull& z = m_analysis->FullRegion(index);
  p.count = z.Nvertices();
  p.x = z.Xvertices;
  p.y = z.Yvertices;
  p.regionType = z.Regiontype;
  return p;
}

// Adds to both lists at once, so that a region and its polygon share an index.
void CAutoFind::AddZoningRegion(const RegionTypedef& region, std::int32_t index) {
  m_regions.push_back(region);
  m_polygons.push_back(CreateWPolygon(index));
}

void CAutoFind::AddWholeBed() {
  m_regions.push_back(CreateFullWRegion());
  m_polygons.emplace_back();
}

// Fallback when there is no image to search. It does the whole job of FindImages, from parameters
// to published region count, without touching pixels or the zoning.
void CAutoFind::FindWholeBed() {
  ResyncParameters();
  m_width = std::max(CoGetValue(kAnalysisWidth), 0);
  m_height = std::max(CoGetValue(kAnalysisHeight), 0);
  m_scale = float(CoGetValue(kAnalysisScale1000)) / 1000.0f;
  if (m_scale <= 0.0f) m_scale = 1.0f;
  m_regions.clear();
  m_polygons.clear();
  // WriteResults then logs m_regions instead of zoning results, which could be left over from an
  // earlier search.
  m_useAnalysisRegions = false;
  WriteLog("\tNo Regions Found - Select Entire Bed");
  AddWholeBed();
  m_numRects = std::int32_t(m_regions.size());
  CoPutValue(kNumRegions, m_numRects);
  m_image.clear();
  m_image.shrink_to_fit();
}

// Runs one search over the appended rows. XPA scans go to FindXPAImages whatever the photo mode;
// otherwise photo mode 0 means FindFlatbedImages and any other FindDocumentImages.
std::int32_t CAutoFind::FindImages() {
  // Non-zero dimensions with an empty buffer mean that the allocation failed or that an earlier
  // search has already released the image.
  if (m_image.empty() && m_width * m_height != 0) {
    FindWholeBed();
    return 1;
  }
  ResyncParameters();
  m_width = std::max(CoGetValue(kAnalysisWidth), 0);
  // The rows really appended, never past the image.
  m_height = std::min(m_rows, m_capacityRows);
  // The real height is written back so that code reading the configuration sees the same row count
  // as this object.
  CoPutValue(kAnalysisHeight, m_height);
  CTonemap tonemap;
  tonemap.MakeCurrentTonemap();
  // Holds the image as it is right after lid removal. The finders go on to change m_image, while
  // the colour decision at the end is made on this copy.
  std::vector<std::uint8_t> lidRemovedCopy;
  {
    CLidRemoval lid;
    if (lid.CheckForRemoval()) {
      lid.doLidRemoval(m_image.data(), m_height);
      m_lidRemoved = true;
      if (!Allocate(lidRemovedCopy, m_image.size())) {
        // Without memory for the copy the search continues, and the colours are judged on the
        // working image instead.
        lidRemovedCopy.clear();
      } else {
        std::memcpy(lidRemovedCopy.data(), m_image.data(), m_image.size());
      }
    }
  }
  m_useAnalysisRegions = true;
  m_processMultiplePhotos = false;
  // The zoning object is kept between searches and made anew only after postTerm has released it.
  if (m_analysis == nullptr) m_analysis = orv::zoning::MakeGridane();
  m_regions.clear();
  m_polygons.clear();
  m_numRects = 0;
  m_scale = float(CoGetValue(kAnalysisScale1000)) / 1000.0f;
  // A missing or negative scale counts as 1, which keeps ToInput from dividing by zero. A
  // configured 500 gives 0.5.
  if (m_scale <= 0.0f) m_scale = 1.0f;
  m_analysisResolution = CoGetValue(kAnalysisResolution);
  if (CoGetValue(kScannerUseXPA) != 0) {
    FindXPAImages();
  } else if (m_photoMode != 0) {
    // An image that has been through lid removal is not tone mapped here; the same holds for the
    // flatbed branch below.
    if (!m_lidRemoved) tonemap.ApplyTonemap(m_image.data(), m_height);
    FindDocumentImages();
  } else {
    // In mode 3 the image is read only for the diagnostic bitmap: without
    // it the tone map would change bytes nobody reads.
    const bool imageRead = m_analysisMode != 3 || CoGetValue(kLogMode) == 2;
    if (!m_lidRemoved && imageRead) tonemap.ApplyTonemap(m_image.data(), m_height);
    FindFlatbedImages();
    if (m_analysisMode != 3) {
      DetermineRegionColor(!lidRemovedCopy.empty() ? lidRemovedCopy.data() : m_image.data());
    }
  }
  m_numRects = std::int32_t(m_regions.size());
  CoPutValue(kNumRegions, m_numRects);
  WriteLogInt("\tm_processMultiplePhotos = ", m_processMultiplePhotos ? 1 : 0);
  WriteResults();
  m_image.clear();
  m_image.shrink_to_fit();
  return 1;
}

// Logs in analysis pixels either way: zoning regions are in that unit already, while the entries
// of m_regions are multiplied by m_scale to get back to it.
void CAutoFind::WriteResults() {
  if (m_useAnalysisRegions && m_analysis != nullptr) {
    m_resultsLog.WriteLogFmt("\tm_analysis->m_number_of_full_regions = %d", ZoningCount());
    m_resultsLog.WriteLogFmt("\tm_analysis->m_Skew = %f", m_analysis->Skew());
    for (std::int32_t i = 0; i < ZoningCount(); ++i) {
      const orv::zoning::RegionFull& z = m_analysis->FullRegion(i);
      m_resultsLog.WriteLogFmt("\tRegion = %d", i + 1);
      m_resultsLog.WriteLogFmt("\t\tm_Skew = %f", z.Skew);
      m_resultsLog.WriteLogFmt("\t\tl=%d  t=%d  r=%d  b=%d", int(z.Xmin), int(z.Ymin), int(z.Xmax),
                               int(z.Ymax));
      if (m_analysisResolution != 75) {
        m_resultsLog.WriteLogFmt("\tNote: Analysis Results at %d dpi", m_analysisResolution);
      }
    }
    return;
  }
  m_resultsLog.WriteLogFmt("\tm_numRects = %d", m_numRects);
  for (std::size_t i = 0; i < m_regions.size(); ++i) {
    const RegionTypedef& r = m_regions[i];
    m_resultsLog.WriteLogFmt("\tRegion = %d", int(i) + 1);
    m_resultsLog.WriteLogFmt("\t\tl=%d  t=%d  r=%d  b=%d", int(r.left * m_scale),
                             int(r.top * m_scale), int(r.right * m_scale), int(r.bottom * m_scale));
  }
}

std::int32_t CAutoFind::Internalize() {
  // Returns the same -1 that callers treat as a memory error, so a missing zoning object takes
  // their failure path and is not dereferenced later.
  if (m_analysis == nullptr) return -1;
  return m_analysis->GridaneInternalizeScannerData(m_depth, m_width, m_height, m_analysisResolution,
                                                   m_analysisResolution, m_image.data());
}

RegionTypedef CAutoFind::CreateTemplateRegion(const tagRECT& rect) const {
  RegionTypedef r;
  r.left = ToInput(rect.left);
  r.top = ToInput(rect.top);
  r.right = ToInput(rect.right);
  r.bottom = ToInput(rect.bottom);
  r.uiImageType = ImageType();
  return r;
}

RegionTypedef CAutoFind::SnapAndCreateTMAWRegion(CEdgeSnap& snapper, std::int32_t index) {
  return SnapAndCreate(snapper, index, true);
}

void CAutoFind::AddTemplateRegions(const std::vector<tagRECT>& rects) {
  // These rectangles do not come from the zoning, so neither the log nor the snapping step in
  // FindXPAImages may read zoning regions for them.
  m_useAnalysisRegions = false;
  for (const tagRECT& rect : rects) {
    m_regions.push_back(CreateTemplateRegion(rect));
    m_polygons.emplace_back();
  }
}

// Identifies the transparency template from the tone-mapped image, then tries the finder for that
// template and falls back to zoning when it fails.
void CAutoFind::FindXPAImages() {
  m_processMultiplePhotos = true;
  const bool negative = CoGetValue(kPhotoNegative) != 0;
  std::vector<std::uint8_t> untouched;
  if (!Allocate(untouched, m_image.size())) {
    m_useAnalysisRegions = false;
    WriteLog("\tNo Regions Found - Select Entire Bed");
    AddWholeBed();
    return;
  }
  // The copy is taken before tone map, fill and gamma boost, because the frame gap colours have to
  // be measured on values those steps have not changed.
  std::memcpy(untouched.data(), m_image.data(), m_image.size());
  CTonemap tonemap;
  tonemap.MakeCurrentTonemap();
  tonemap.ApplyTonemap(m_image.data(), m_height);
  // The template's reference pair lives as long as the identification.
  const CTMAFormat format(m_image.data(), m_width, m_height, m_width * 3);
  m_templateType = format.templateType();
  CoPutValue(kTemplateType, m_templateType);
  CFillArea(m_image.data(), m_width, m_height, m_width * 3).FromConfig();
  if (!negative) {
    const auto* gamma = CoGetPointer<const GammaRecord>(kConfigGamma);
    const bool valid = gamma != nullptr && gamma->gammaValid != 0;
    // Types 1 and 4 use 1.4 when no valid gamma record exists, types 2 and 5 are boosted only by a
    // valid record, and the rest stay at 1.0. A value of 1.0 or less applies no boost at all.
    double g = 1.0;
    if (m_templateType == 1 || m_templateType == 4) {
      g = valid ? gamma->gammaBoost : 1.4;
    } else if ((m_templateType == 2 || m_templateType == 5) && valid) {
      g = gamma->gammaBoost;
    }
    if (g > 1.0) {
      CTonemap boost;
      boost.MakeManualTonemap(g, m_width);
      boost.ApplyTonemap(m_image.data(), m_height);
      WriteLogFmt("\tGammaBoost  %f", g);
    }
  }
  if (CoGetValue(kLogMode) == 2) {
    WriteDebugImage("_RuddleAutofind.bmp", m_image.data(), m_width, m_height, 75, 24);
  }
  std::vector<tagRECT> rects;
  std::int32_t count = 0;
  // 0: no zoning ran; else the intake's result, or the finder's after it.
  bool zoned = false;
  std::int32_t zoning = 0;
  // Loads the image into the zoning and runs the given finder. If loading fails the finder is
  // skipped and zoning keeps the loading error, so the code after the switch handles both kinds of
  // failure.
  auto runZoning = [&](const char* line, std::int32_t (orv::zoning::GridaneAnalysis::*finder)()) {
    m_useAnalysisRegions = true;
    zoned = true;
    zoning = Internalize();
    if (zoning != 0) return;
    WriteLog(line);
    zoning = ((*m_analysis).*finder)();
  };
  using GA = orv::zoning::GridaneAnalysis;
  switch (m_templateType) {
    case 1:
      // When no slides are found, type 1 continues into the zoning of type 4.
      if (CFindSlidesInTemplate().FindSlides(m_image.data(), m_width, m_height, count, rects)) {
        WriteLog("\tMounted Template  >>  CFindSlidesInTemplate");
        AddTemplateRegions(rects);
        break;
      }
      [[fallthrough]];
    case 4:
      runZoning(negative ? "\tMounted Negatives  >> GridaneFindSlides "
                         : "\tMounted Positives >> GridaneFindSlides ",
                &GA::GridaneFindSlides);
      break;
    case 3:
      WriteLog("\tLarge Format Template  >>  cFindRectsInTmaTemplate");
      cFindRectsInTmaTemplate().FindRects(m_image.data(), m_width, m_height, count, rects);
      AddTemplateRegions(rects);
      break;
    case 2:
    case 5:
      WriteLog("\tStrip Template");
      // Failed strip detection continues into the default branch, which picks the zoning finder by
      // film polarity.
      if (CFindRectsInStripTemplate().FindStrips(m_image.data(), m_width, m_height, count, rects)) {
        AddTemplateRegions(rects);
        break;
      }
      [[fallthrough]];
    default:
      if (negative) {
        runZoning("\tNegative UnknownFormat  >>  GridaneFindNegatives", &GA::GridaneFindNegatives);
      } else {
        runZoning("\tPositive UnknownFormat  >>  GridaneFindSlides", &GA::GridaneFindSlides);
      }
      break;
  }
  if (zoned && zoning == -1) {
    WriteLog("\tGridane Memory alloc error");
  } else if (zoned && zoning != 0) {
    WriteLogFmt("  GridaneError = %d", zoning);
  }
  // Only -1 keeps the regions from being read. After any other error code the error is logged and
  // whatever regions the zoning holds are still used.
  if (m_useAnalysisRegions && zoned && zoning != -1 && m_analysis != nullptr) {
    CEdgeSnap snapper(m_image.data(), m_width, m_height, m_width * 3, true);
    for (std::int32_t i = 0; i < ZoningCount(); ++i) {
      if (!m_analysis->FullRegion(i).Hiddenflag) {
        AddZoningRegion(SnapAndCreateTMAWRegion(snapper, i), i);
      }
    }
  }
  // Must run before the whole-bed fallback below, since it compares neighbouring entries of
  // m_regions and expects them to be frames.
  if (negative && (m_templateType == 2 || m_templateType == 5)) AddInterframeGaps(untouched);
  if (m_regions.empty()) {
    WriteLog("\tNo Regions Found - Select Entire Bed");
    m_useAnalysisRegions = false;
    AddWholeBed();
  }
}

// Averages the film colour between neighbouring frames and stores one record per strip. It walks
// the regions in list order, so the frames of a strip must follow each other from top to bottom.
void CAutoFind::AddInterframeGaps(const std::vector<std::uint8_t>& image) {
  std::size_t record = 0;
  auto holds = [&](std::size_t i) { return m_interframeGaps[i].left != m_interframeGaps[i].right; };
  for (std::size_t next = 1; next < m_regions.size() && record < m_interframeGaps.size(); ++next) {
    const RegionTypedef& previous = m_regions[next - 1];
    const RegionTypedef& following = m_regions[next];
    if (following.left > previous.right) {
      // The next frame lies in another strip; the gaps past the fifth
      // have no record and are dropped.
      if (holds(record)) ++record;
      continue;
    }
    // The strip already has its record; its remaining gaps are skipped.
    if (holds(record)) continue;
    // The regions' edges were truncated from analysis pixels into input
    // pixels; at an analysis scale of at most 1 rounding up gives the
    // analysis row back (truncating again would put the gap's first row on
    // the frame's last one whenever the scale is not 1 / n).
    auto row = [&](std::int32_t edge) {
      // At a scale of 0.3, row 100 was stored as 333; 333 * 0.3 is 99.9, which rounds up to 100.
      // The 0.01 taken off keeps a float result a hair above a whole number from being lifted to
      // the next row.
      return static_cast<std::int32_t>(std::ceil(float(edge) * m_scale - 0.01f));
    };
    const std::int32_t top = row(previous.bottom) + 1;
    const std::int32_t bottom = row(following.top) - 1;
    // Neighbours when the rows between the frames, less the one left out
    // beside each, fit the film's widest gap at the analysis resolution
    // (6 at 75 dpi; 4 at the least); a missing frame's space does not.
    const std::int32_t widest = std::max(
        4, static_cast<std::int32_t>(std::ceil(kWidestFrameGap * m_analysisResolution)) - 2);
    // If one frame ends at row 100 and the next starts at row 108, top is 101 and bottom 107. The
    // difference of 6 just passes at 75 dpi, and rows 101 to 106 are averaged.
    if (bottom - top > widest) continue;
    const auto centre =
        static_cast<std::int32_t>(float((previous.left + previous.right) / 2) * m_scale);
    // A quarter of the frame's width to each side of the centre samples the middle half and stays
    // away from the strip's edges. A frame from 200 to 600 at a scale of 0.5 gives centre 200 and
    // half 50, so columns 150 to 249.
    const auto half = static_cast<std::int32_t>(
        (float(previous.right) * m_scale - float(previous.left) * m_scale) * 0.25f);
    CStats red, green, blue;
    for (std::int32_t y = std::max(top, 0); y < std::min(bottom, m_height); ++y) {
      for (std::int32_t x = std::max(centre - half, 0); x < std::min(centre + half, m_width); ++x) {
        const std::uint8_t* p =
            image.data() + (std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 3;
        red.AddValue(p[0], 1);
        green.AddValue(p[1], 1);
        blue.AddValue(p[2], 1);
      }
    }
    InterframeGap& gap = m_interframeGaps[record];
    // Left and right are in input pixels, and storing them is also what marks the record as
    // filled.
    gap.left = previous.left;
    gap.right = previous.right;
    gap.red = static_cast<std::int32_t>(red.Mean());
    gap.green = static_cast<std::int32_t>(green.Mean());
    gap.blue = static_cast<std::int32_t>(blue.Mean());
    WriteLogFmt("Interframe Gap - Left: %d, Top: %d, Right: %d,Bottom: %d, R->%d, G->%d, B->%d",
                gap.left, static_cast<std::int32_t>(float(top) / m_scale), gap.right,
                static_cast<std::int32_t>(float(bottom) / m_scale), gap.red, gap.green, gap.blue);
  }
  // Readers get a pointer into this object's own records. It must not be used once the object is
  // gone, and the next ResyncParameters empties the records and withdraws it.
  CoPutPointer(kInterframeGaps, m_interframeGaps.data());
}

// Handles the analysis modes of the flatbed: 3 takes the entire bed unseen, while the others crop
// by zoning and then choose among the photos it found.
void CAutoFind::FindFlatbedImages() {
  const bool ruddle = CoGetValue(kLogMode) == 2;
  if (m_analysisMode == 3) {
    if (ruddle) WriteDebugImage("_RuddleAutofind.bmp", m_image.data(), m_width, m_height, 75, 24);
    WriteLog("\tFull Scanbed - No Analysis Necessary");
    AddWholeBed();
    m_useAnalysisRegions = false;
    return;
  }
  CFillArea(m_image.data(), m_width, m_height, m_width * 3).FromConfig();
  if (ruddle) WriteDebugImage("_RuddleAutofind.bmp", m_image.data(), m_width, m_height, 75, 24);
  const std::int32_t internalized = Internalize();
  WriteLog(internalized == -1 ? "\tinternalize data: returned memory alloc error"
                              : "\tinternalize data: ok");
  // The pair is the brightness range in which the background peak is sought. It stays 0 and 0 for
  // the listed models and after lid removal by a method other than 1.
  std::int32_t low = 0, high = 0;
  if (m_lidRemoved) {
    const auto* record = CoGetPointer<const LidRecord>(kConfigLidRecord);
    if (record != nullptr && record->lidMethod == 1) {
      low = CoGetValue(kScannerLidColor);
      high = 255;
    }
  } else if (OfTheSixModels(m_scannerModel)) {
    WriteLog("\tbg histo peak will be calculated");
  } else {
    // The range starts 10 below the lid colour and never under 0: a lid colour of 240 gives 230 to
    // 255, one of 5 gives 0 to 255.
    low = std::max(CoGetValue(kScannerLidColor) - 10, 0);
    high = 255;
    WriteLogFmt("\tbg histo peak based on user provided lid color: %d - %d", low, 255);
  }
  if (m_analysis != nullptr && internalized != -1) {
    WriteLog("\tGridaneCropToRectangle()");
    double skew = 0.0;
    WriteLogInt("\treturned ", m_analysis->GridaneCropToRectangle(skew, low, high));
  }
  if (CoGetValue(kEnableMultiPhotoScan) != 0) m_processMultiplePhotos = true;
  // After a failed load the zoning may still hold regions of an earlier image, so its count is not
  // consulted.
  const std::int32_t count = internalized != -1 ? ZoningCount() : 0;
  auto visiblePhoto = [&](std::int32_t i) {
    const orv::zoning::RegionFull& z = m_analysis->FullRegion(i);
    return !z.Hiddenflag && z.Regiontype == orv::zoning::kPhoto;
  };
  // With several photos allowed, mode 1 returns each visible photo, mode 2 one box around them all
  // and mode 0 the first one. Any other mode adds nothing here and ends in the whole-bed fallback.
  if (m_processMultiplePhotos) {
    if (m_analysisMode == 1) {
      CEdgeSnap snapper(m_image.data(), m_width, m_height, m_width * 3, false);
      for (std::int32_t i = 0; i < count; ++i) {
        if (!visiblePhoto(i)) continue;
        // The rectangle around all content already holds all of it; a
        // photo's edge snap would cut it to the strongest edge inside.
        const bool around = m_analysis->FullRegion(i).Aroundcontent;
        AddZoningRegion(around ? CreateWRegion(i) : SnapAndCreateWRegion(snapper, i), i);
      }
    } else if (m_analysisMode == 2) {
      // The minima start at the largest value and the maxima at 0, so the first photo replaces all
      // four. Without a photo they would describe an inverted box, hence the separate flag.
      std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
      bool any = false;
      for (std::int32_t i = 0; i < count; ++i) {
        if (!visiblePhoto(i)) continue;
        const orv::zoning::RegionFull& z = m_analysis->FullRegion(i);
        any = true;
        left = std::min(left, z.Xmin);
        top = std::min(top, z.Ymin);
        right = std::max(right, z.Xmax);
        bottom = std::max(bottom, z.Ymax);
      }
      if (any) {
        RegionTypedef box = m_defaultRegion;
        box.left = ToInput(left);
        box.top = ToInput(top);
        box.right = ToInput(right);
        box.bottom = ToInput(bottom);
        WriteLogFmt("\tBoundingBox > l=%d  t=%d  r=%d  b=%d", box.left, box.top, box.right,
                    box.bottom);
        m_regions.push_back(box);
      } else {
        // No visible photo: nothing bounds a box.
        WriteLog("\tNo Regions Found - Select Entire Bed as BoundingBox");
        AddWholeBed();
      }
    } else if (m_analysisMode == 0) {
      for (std::int32_t i = 0; i < count; ++i) {
        if (!visiblePhoto(i)) continue;
        AddZoningRegion(CreateWRegion(i), i);
        break;
      }
    }
  } else if (count == 0) {
    AddWholeBed();
  } else {
    // Without multiple photos the first zoning region is taken as it stands, whether or not it is
    // hidden or a photo.
    AddZoningRegion(CreateWRegion(0), 0);
  }
  if (m_regions.empty()) {
    WriteLog("\tNo Regions Found - Select Entire Bed");
    m_useAnalysisRegions = false;
    AddWholeBed();
  }
}

// Reduces the page to one region: the zoning's visible regions are merged into a single box, which
// then gets a small margin.
void CAutoFind::FindDocumentImages() {
  CFillArea(m_image.data(), m_width, m_height, m_width * 3).FromConfig();
  OrvBrightness(15, m_image.data(), m_width, m_height, std::uint16_t(m_depth));
  WriteLog("\tdata brightened 15 counts for document analysis");
  if (CoGetValue(kLogMode) == 2) {
    WriteDebugImage("_RuddleAutofind.bmp", m_image.data(), m_width, m_height, 75, 24);
  }
  const std::int32_t internalized = Internalize();
  if (internalized == -1) {
    WriteLog("\tinternalize data: returned memory alloc error");
    WriteLog("\tmemory allocation error at line:");
  } else {
    WriteLog("\tinternalize data: ok");
  }
  // The order of the two conditions matters: the analysis dereferences m_analysis, and only a load
  // result other than -1 shows that the object exists.
  const bool analysed = internalized != -1 && BoundingBoxFromGridaneAnalysis();
  const std::int32_t count = analysed ? ZoningCount() : 0;
  if (count >= 1) m_analysis->FullRegion(0).Skew = 0.0;
  if (count == 1) {
    orv::zoning::RegionFull& z = m_analysis->FullRegion(0);
    // The margin is 0.08 inch in whole pixels, 6 at 75 dpi. It is subtracted in signed 64-bit
    // arithmetic because the bounds are unsigned: 3 - 6 must become -3 and be clamped to 0 instead
    // of wrapping to a huge value.
    const auto f = static_cast<std::int64_t>(m_analysisResolution * 0.08);
    z.Xmin = std::uint32_t(std::max<std::int64_t>(std::int64_t(z.Xmin) - f, 0));
    z.Ymin = std::uint32_t(std::max<std::int64_t>(std::int64_t(z.Ymin) - f, 0));
    z.Xmax = std::uint32_t(std::min<std::int64_t>(std::int64_t(z.Xmax) + f, m_width - 1));
    z.Ymax = std::uint32_t(std::min<std::int64_t>(std::int64_t(z.Ymax) + f, m_height - 1));
  }
  if (count == 0) {
    m_useAnalysisRegions = false;
    AddWholeBed();
  } else {
    AddZoningRegion(CreateWRegion(0), 0);
  }
}

// Runs the zoning analysis and merges its regions into the first visible one. Returns false only
// on a memory error. If every region is hidden nothing is merged or removed, and the caller works
// with region 0 of that list.
bool CAutoFind::BoundingBoxFromGridaneAnalysis() {
  WriteLog("+++BoundingBoxFromGridaneAnalysis()");
  WriteLog("\tcalling GridanePerformAnalysis()");
  const DWORD start = GetTickCount();
  const std::int32_t result = m_analysis->GridanePerformAnalysis();
  WriteLogFmt(" Time for Analysis = %d millisec", int(GetTickCount() - start));
  if (result == -1) {
    WriteLog("memory alloc error - returning false");
    WriteLog("---BoundingBoxFromGridaneAnalysis()");
    return false;
  }
  if (GetRegistryDWord("DetailedLogEnabled") != 0) {
    for (std::int32_t i = 0; i < ZoningCount(); ++i) {
      const orv::zoning::RegionFull& z = m_analysis->FullRegion(i);
      WriteLogFmt("\tRegion %d  %s  %s%s", i, TypeName(z.Regiontype),
                  ("  hidden=" + std::to_string(z.Hiddenflag ? 1 : 0) + "  ").c_str(),
                  ("  skew=" + std::to_string(z.Skew) + "  ").c_str());
    }
  }
  for (std::int32_t j = 0; j < ZoningCount(); ++j) {
    if (m_analysis->FullRegion(j).Hiddenflag) continue;
    std::int32_t c = 0;
    // Hidden regions are removed without being merged. With regions A (hidden), B and C, j starts
    // at B: removing A moves B to index 0, then C is merged into B and removed, leaving B alone.
    while (c < ZoningCount()) {
      if (c == j) {
        ++c;
        continue;
      }
      orv::zoning::RegionFull& other = m_analysis->FullRegion(c);
      if (!other.Hiddenflag) {
        orv::zoning::RegionFull& into = m_analysis->FullRegion(j);
        into.Xmin = std::min(into.Xmin, other.Xmin);
        into.Ymin = std::min(into.Ymin, other.Ymin);
        into.Xmax = std::max(into.Xmax, other.Xmax);
        into.Ymax = std::max(into.Ymax, other.Ymax);
        // The polygon has to follow the enlarged box. The argument order is both X bounds and then
        // both Y bounds, and a failure is logged but does not stop the merge.
        if (m_analysis->GridaneRectangularizePolygonRegionFromBBox(
                j, std::int32_t(into.Xmin), std::int32_t(into.Xmax), std::int32_t(into.Ymin),
                std::int32_t(into.Ymax)) < 0) {
          WriteLog("GridaneRectangularizePolygonRegionFromBBox ERROR!");
        }
      }
      // c is not advanced after a removal, because the following region now stands at that index.
      // If the removed one lay before j, j moves down by one to stay on the same region.
      m_analysis->RemoveFullRegion(c);
      if (c < j) --j;
    }
  }
  WriteLog("---BoundingBoxFromGridaneAnalysis()");
  return true;
}

// Replaces each region's preset image type with the level found in the pixels. Regions are in
// input pixels and are scaled back to analysis pixels first, truncated.
void CAutoFind::DetermineRegionColor(const std::uint8_t* image) {
  if (image == nullptr) return;
  CColorLevel level(image, m_width, m_height, m_width * 3);
  for (RegionTypedef& r : m_regions) {
    const tagRECT box{static_cast<std::int32_t>(r.left * m_scale),
                      static_cast<std::int32_t>(r.top * m_scale),
                      static_cast<std::int32_t>(r.right * m_scale),
                      static_cast<std::int32_t>(r.bottom * m_scale)};
    r.uiImageType = level.FindColorLevel(box);
  }
}

// An index outside the results of the last search gets the default region, which carries only the
// configured image type, so callers must compare with the published count to tell it from a real
// one.
RegionTypedef CAutoFind::GetRegion(std::int32_t index) const {
  if (!m_regions.empty() && index >= 0 && index < m_numRects &&
      std::size_t(index) < m_regions.size()) {
    return m_regions[std::size_t(index)];
  }
  return m_defaultRegion;
}

// Releases the zoning object only. The regions already found stay readable through GetRegion.
std::int32_t CAutoFind::postTerm() {
  m_analysis.reset();
  return 0;
}

}  // namespace orv::finding

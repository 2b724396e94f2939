#pragma once
// The image finder: holds the 8-bit analysis image of one run, runs the
// finder the scan calls for (flatbed photos, documents, film and slides on
// the transparency adapter) and turns what it found
// into regions in input pixels. A run always yields at least one region:
// the whole bed answers every empty or failed result.
//
// The zoning engine comes through its hook (MakeGridane); without one the
// zoning counts as failed.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/Vardeen.h"
#include "scanner/finding/cDataCollab.h"
#include "scanner/zoning/Gridane.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::finding {

class CEdgeSnap;

struct PolygonTypedef {
  std::int32_t count = 0;
  std::vector<std::int32_t> x;
  std::vector<std::int32_t> y;
  std::int32_t regionType = 0;
  std::int32_t reserved = 0;
};

class CAutoFind : public cDataCollab {
 public:
  CAutoFind();
  ~CAutoFind();
  CAutoFind(const CAutoFind&) = delete;
  CAutoFind& operator=(const CAutoFind&) = delete;

  // Starts a run: the image sized from parameters 31 and 32. False when
  // it cannot be had (the run then answers the whole bed).
  bool Init();
  // Appends `lines` analysis lines; lines past the image are dropped
  // (logged once). Returns 1.
  std::int32_t ImageStrip(const std::uint8_t* data, std::int32_t lines);
  // The run; returns 1.
  std::int32_t FindImages();
  // The whole bed as the only region, without looking at the image.
  void FindWholeBed();
  RegionTypedef GetRegion(std::int32_t index) const;
  std::int32_t postTerm();

  std::int32_t numRects() const { return m_numRects; }
  const std::vector<RegionTypedef>& regions() const { return m_regions; }
  const std::vector<PolygonTypedef>& polygons() const { return m_polygons; }
  // The image as appended so far (freed at the end of FindImages).
  const std::vector<std::uint8_t>& image() const { return m_image; }
  std::int32_t rowsAppended() const { return m_rows; }
  std::array<InterframeGap, 5>& interframeGaps() { return m_interframeGaps; }
  bool lidRemoved() const { return m_lidRemoved; }

 private:
  void ResyncParameters();
  void FindFlatbedImages();
  void FindDocumentImages();
  void FindXPAImages();
  // The gap colour between neighbouring frames of each strip, from the
  // image before any tone map; parameter 78 points at the records.
  void AddInterframeGaps(const std::vector<std::uint8_t>& image);
  RegionTypedef CreateTemplateRegion(const tagRECT& rect) const;
  RegionTypedef SnapAndCreateTMAWRegion(CEdgeSnap& snapper, std::int32_t index);
  // A zoning region snapped: to film brighter than its holder (SnapRect)
  // or to photos darker than the lid (SnapRectFromProfile).
  RegionTypedef SnapAndCreate(CEdgeSnap& snapper, std::int32_t index, bool bright);
  void AddTemplateRegions(const std::vector<tagRECT>& rects);
  bool BoundingBoxFromGridaneAnalysis();
  void DetermineRegionColor(const std::uint8_t* image);
  std::int32_t Internalize();
  void WriteResults();

  RegionTypedef CreateFullWRegion();
  RegionTypedef CreateWRegion(std::int32_t index);
  RegionTypedef SnapAndCreateWRegion(CEdgeSnap& snapper, std::int32_t index);
  PolygonTypedef CreateWPolygon(std::int32_t index);
  void AddZoningRegion(const RegionTypedef& region, std::int32_t index);
  void AddWholeBed();
  std::int32_t ToInput(std::int64_t analysis) const;
  std::int32_t ImageType() const;
  std::int32_t ZoningCount() const;

  std::unique_ptr<orv::zoning::GridaneAnalysis> m_analysis;
  bool m_useAnalysisRegions = false;
  DebugLog m_resultsLog;
  std::int32_t m_depth = 24;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_analysisResolution = 75;
  std::vector<std::uint8_t> m_image;
  std::int32_t m_rows = 0;  // rows appended
  std::int32_t m_capacityRows = 0;
  bool m_surplusLogged = false;
  std::int32_t m_photoMode = 0;
  float m_scale = 1.0f;
  std::string m_scannerModel;
  std::string m_xpaModel;
  bool m_processMultiplePhotos = false;
  std::int32_t m_analysisMode = 0;
  std::vector<RegionTypedef> m_regions;
  std::vector<PolygonTypedef> m_polygons;
  std::int32_t m_numRects = 0;
  std::int32_t m_templateType = 0;
  RegionTypedef m_defaultRegion;
  std::int32_t m_returnPolygons = 0;
  bool m_lidRemoved = false;
  std::array<InterframeGap, 5> m_interframeGaps{};
};

}  // namespace orv::finding

#pragma once
// The zoning engine behind Gridane.h. One engine serves one image:
// construct, take the image once (GridaneInternalizeScannerData), run one
// entry point, read or edit the full-region list, destroy. Single-threaded.
//
// Every array is owned (std::unique_ptr) and asked of platform/carbon's
// allocation gate without throwing: a refused allocation makes the stage
// answer -1, frees what the call held and stops the document pipeline. A
// second intake returns the engine to its constructed state first.
//
// The intake, the document pipeline with its XML zoning file, the
// cropper, the slide, negative and positive-strip finders and the
// finder's merge into a box.

#include "scanner/zoning/Gridane.h"
#include "scanner/zoning/GridaneFilmSizes.h"
#include "scanner/zoning/GridaneProj.h"
#include "scanner/zoning/RegionFull.h"
#include "scanner/zoning/RegionPolygon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::zoning::engine {

class GridaneAnalysis final : public orv::zoning::GridaneAnalysis {
 public:
  GridaneAnalysis() = default;
  // Removes the zoning XML file when this engine wrote it.
  ~GridaneAnalysis() override;
  GridaneAnalysis(const GridaneAnalysis&) = delete;
  GridaneAnalysis& operator=(const GridaneAnalysis&) = delete;

  // orv::zoning::GridaneAnalysis
  std::int32_t GridaneInternalizeScannerData(std::int32_t bits_per_pixel, std::int32_t width,
                                             std::int32_t height, std::int32_t xresolution,
                                             std::int32_t yresolution,
                                             const std::uint8_t* buffer) override;
  std::int32_t GridanePerformAnalysis() override;
  std::int32_t GridaneCropToRectangle(double& skew_confidence, std::int32_t background_low,
                                      std::int32_t background_high) override;
  std::int32_t GridaneFindSlides() override;
  std::int32_t GridaneFindNegatives() override;
  std::int32_t GridaneAnalyzePositiveStrips() override;
  std::int32_t NumberOfFullRegions() const override;
  orv::zoning::RegionFull& FullRegion(std::int32_t index) override;
  double Skew() const override { return m_Skew; }
  void RemoveFullRegion(std::int32_t index) override;
  std::int32_t GridaneRectangularizePolygonRegionFromBBox(std::int32_t index, std::int32_t xmin,
                                                          std::int32_t xmax, std::int32_t ymin,
                                                          std::int32_t ymax) override;

  // Threshold and histogram primitives (GridaneThreshold.cpp).
  std::int32_t GridaneThreshold();
  std::int32_t GridaneGenerateHistograms();
  std::int32_t GridanePerformKittlerThreshold(std::uint8_t& threshold_out);
  // The minimum-error threshold's root of a.T^2 + b.T + c = 0: the larger
  // root, -c / b when a = 0 (equal variances); false when there is none
  // (no real root, or a = b = 0).
  static bool GridaneKittlerRoot(double a, double b, double c, double& root);
  std::int32_t GridaneDetermineInitialThresholdValue(const double* smoothed, std::int32_t count,
                                                     std::int32_t& threshold_out) const;
  static std::int32_t GridanePerformHistogramSmoothing(double* dst, const double* src,
                                                       std::int32_t count, std::int32_t half_width);
  static std::int32_t GridanePerformHistogramSmoothing(std::int32_t* dst, const std::int32_t* src,
                                                       std::int32_t count, std::int32_t half_width);
  static std::int32_t GridaneFindSingleLargestPeakInHistogram(
      const double* histogram, std::int32_t count, std::int32_t start, std::int32_t& low_out,
      std::int32_t& high_out, double& fraction_out);
  static std::int32_t GridaneFindLargestPeakInHistogram(const std::int32_t* histogram,
                                                        std::int32_t count, std::int32_t& low_inout,
                                                        std::int32_t& high_inout,
                                                        double& fraction_out);
  std::int32_t GridaneGenerateThresholdAndRegionMap();

  // Map and polygon primitives (GridaneMaps.cpp). Maps are width x height
  // bytes, row-major; black is m_black. Outlines run clockwise through
  // pixel corners from the top-left corner of a blob's first pixel and end
  // with a copy of their first vertex; blobs are 4-connected.
  std::int32_t GridaneSmearMap(std::uint8_t* map, std::int32_t width, std::int32_t height,
                               std::int32_t horizontal_gap, std::int32_t vertical_gap,
                               std::uint8_t fill) const;
  std::int32_t GridaneSmearWithinMap(std::uint8_t* map, std::int32_t width, std::int32_t height,
                                     std::int32_t horizontal_gap, std::int32_t vertical_gap,
                                     std::uint8_t fill) const;
  std::int32_t GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(std::uint8_t* map,
                                                               std::int32_t width,
                                                               std::int32_t height);
  std::int32_t GridaneCountVerticesInMap(std::int32_t& start_row, const std::uint8_t* map,
                                         std::int32_t width, std::int32_t height,
                                         std::int32_t& vertices) const;
  std::int32_t GridaneMakeVerticesFromMap(std::int32_t start_row, const std::uint8_t* map,
                                          std::int32_t width, std::int32_t height,
                                          std::int32_t expected, std::int32_t* xs,
                                          std::int32_t* ys) const;
  std::int32_t GridaneCountMapRegions(const std::uint8_t* map, std::int32_t width,
                                      std::int32_t height, std::int32_t& count);
  std::int32_t GridaneScrubRegionFromMap(std::uint8_t* map, std::int32_t width, std::int32_t height,
                                         const std::int32_t* pyrange,
                                         const std::int32_t* xcoordinates) const;
  static std::int32_t GridaneCalculateSizeInPixels(const std::int32_t* pyrange, std::int32_t width,
                                                   std::int32_t rows,
                                                   const std::int32_t* xcoordinates,
                                                   std::int32_t& size);
  std::int32_t GridaneCalculateNBlackPixelsWithinScanLineSegments(
      const std::uint8_t* map, std::int32_t width, std::int32_t rows, const std::int32_t* pyrange,
      const std::int32_t* xcoordinates, std::int32_t& count) const;
  static std::int32_t GridaneCalculateBBoxFromVertices(const std::int32_t* xs,
                                                       const std::int32_t* ys, std::int32_t count,
                                                       std::int32_t& xmin, std::int32_t& xmax,
                                                       std::int32_t& ymin, std::int32_t& ymax);
  static std::int32_t GridaneWindingNumber(double x, double y, const std::int32_t* xs,
                                           const std::int32_t* ys, std::int32_t count,
                                           bool& not_on_boundary);
  static bool GridanePolygonIsInsidePolygon(const std::int32_t* inner_x,
                                            const std::int32_t* inner_y, std::int32_t inner_count,
                                            const std::int32_t* outer_x,
                                            const std::int32_t* outer_y, std::int32_t outer_count);
  static bool GridaneOffsetPolygonIsInsidePolygon(
      const std::int32_t* inner_x, const std::int32_t* inner_y, std::int32_t inner_count,
      const std::int32_t* outer_x, const std::int32_t* outer_y, std::int32_t outer_count,
      std::int32_t dx, std::int32_t dy);
  // Region overlap primitives (GridaneOverlap.cpp). Boxes have exclusive
  // maxima.
  static std::int32_t GridaneRoundedValue(double x);  // halves away from zero
  static bool GridaneCanRegionsOverlap(std::int32_t xmin1, std::int32_t xmax1, std::int32_t ymin1,
                                       std::int32_t ymax1, std::int32_t xmin2, std::int32_t xmax2,
                                       std::int32_t ymin2, std::int32_t ymax2);
  // Counts the pixels the two regions' scan-line segments share; -1 on a
  // failed allocation.
  static std::int32_t GridaneDoScanLineSegmentedRegionsOverlap(
      const std::int32_t* pyrange1, const std::int32_t* xcoordinates1, std::int32_t xmin1,
      std::int32_t xmax1, std::int32_t ymin1, std::int32_t ymax1, const std::int32_t* pyrange2,
      const std::int32_t* xcoordinates2, std::int32_t xmin2, std::int32_t xmax2, std::int32_t ymin2,
      std::int32_t ymax2, bool& overlap, std::int32_t& count);
  // The mean of the region's pixel centres; 0, 0 for no pixel.
  static std::int32_t GridaneFindCentroidOfRegion(const std::int32_t* pyrange, std::int32_t rows,
                                                  const std::int32_t* xcoordinates,
                                                  std::int32_t ymin, std::int32_t ymax, double& cx,
                                                  double& cy);
  static std::int32_t GridaneComputeBackProjectionStatistics(double x0, double x1, double y0,
                                                             double y1, double& width,
                                                             double& height, double& elongation);

  // Solids and page skew (GridaneSolids.cpp). The skew is in radians,
  // positive for content turned clockwise on the screen (rows falling to
  // the right); the solids' outlines become rectangles aligned with it.
  std::int32_t GridaneFindSolids();
  std::int32_t GridaneSkewDetect();
  std::int32_t GridaneScrubSolidsFromRegionMap();
  std::int32_t GridaneFindSkewUsingNonsolidsOnly();
  std::int32_t GridaneRectangularizeSolidRegions();
  // The skew of the smoothed quarter-degree histogram (`count` bins, the
  // middle one 0): its one highest bin, or the midpoint of the first and
  // last highest bins when they are at most 4 apart, else 0; 0 when the
  // top is below 1.
  static double GridaneSkewFromSmoothedHistogram(const double* smoothed, std::int32_t count);
  std::int32_t GridaneCopyVerticesAndScanLinesToPolygonRegion(
      const std::int32_t* pyrange, std::int32_t rows, const std::int32_t* xcoordinates,
      std::int32_t nxcoordinates, const std::int32_t* xvertices, const std::int32_t* yvertices,
      std::int32_t nvertices, std::int32_t index);
  // Whitespace inside a region (GridaneWhitespace.cpp): the blobs of white
  // over a square inch lying inside the outline; Create appends their ink
  // as regions when it is enough and marks the region modality 3.
  std::int32_t GridaneFindWhitespaceRegionsWithinRegion(std::int32_t index, std::int32_t& count);
  std::int32_t GridaneCreateWhitespaceRegionsWithinRegion(std::int32_t index);

  // Projection-profile text statistics (GridaneTextStatistics.cpp): a
  // region's text lines along the skewed rows (portrait) and columns
  // (landscape), their mean thickness, and modality 2 for regions whose
  // lines are thick, mixed or irregular.
  std::int32_t GridaneWriteToScratchpadFromScanLineSegments(
      std::uint8_t* pad, const std::int32_t* pyrange, const std::int32_t* xcoordinates,
      std::int32_t w, std::int32_t h, std::int32_t xoffset, std::int32_t yoffset,
      std::uint8_t value) const;
  std::int32_t GridaneWriteBlackPixelsToOffsetScratchpad(std::uint8_t* pad, std::int32_t w,
                                                         std::int32_t h, std::int32_t xoffset,
                                                         std::int32_t yoffset, std::uint8_t match,
                                                         std::uint8_t value,
                                                         const std::uint8_t* map) const;
  // Fills, row by row and then column by column within [x0, x1) x [y0, y1),
  // the white pixels between the first and the last that are not white.
  std::int32_t GridaneConvexSmearScratchpad(std::uint8_t* pad, std::int32_t width,
                                            std::int32_t height, std::uint8_t value,
                                            std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                            std::int32_t y1) const;
  std::int32_t GridaneDetermineOptimalSmoothingFactor(const double* profile, std::int32_t size,
                                                      std::int32_t& factor);
  std::int32_t GridaneFindMaxLegitRangeOfProjections(const GRIDANE_PROJ* projections,
                                                     std::int32_t count, std::int32_t& start,
                                                     std::int32_t& end) const;
  std::int32_t GridaneFindOptimalMinPctBlackForPossibleTextSmoothedArray(
      const double* smoothed, std::int32_t size, std::int32_t minwidth, double maxthreshold,
      double& threshold, bool& found);
  std::int32_t GridaneGeneratePeaksAndPeakStatisticsForProjectionArray(
      const GRIDANE_PROJ* projections, std::int32_t count, std::int32_t& npeaks,
      std::int32_t& maxwidth, std::int32_t& minwidth, double& meanwidth, double& endwidth,
      bool textmode);
  std::int32_t GridaneDetermineTextStatistics(std::int32_t index);
  // The lines of one profile as the text statistics take them: their
  // count and mean thickness, and whether the profile is irregular (mean
  // and end widths apart) or mixed (widths apart); two lines of which the
  // thinner is small count as one. `error`: -1 on a failed allocation.
  struct LineStatistics {
    std::int32_t lines = 0, mean = 0;
    bool irregular = false, mixed = false;
  };
  // `corrected` false: the peak count and mean width as they are.
  LineStatistics LinesOfProfile(const GRIDANE_PROJ* profile, std::int32_t count,
                                std::int32_t& error, bool corrected = true);
  // The text statistics again, of the profiles asked, without the
  // corrections; the modality is left.
  std::int32_t GridaneRedetermineTextStatistics(std::int32_t index, bool portrait, bool landscape);

  // Non-solids and the text, drawing and junk scores (GridaneClassify.cpp).
  // The non-solid stage merges collinear rule pieces (GridaneRules.cpp),
  // measures every non-solid's text lines and cuts large irregular regions
  // along their whitespace.
  std::int32_t GridaneFindNonsolids();
  // Rule merging: the four back-projections of every region (its extent
  // along and across the skewed rows), the candidates' flags, and for the
  // set being handled its members and the regions crossing its band.
  struct RuleArrays {
    std::unique_ptr<double[]> amin, amax, bmin, bmax;
    std::unique_ptr<bool[]> horizontal, vertical, member, crossing;
  };
  std::int32_t GridaneComputeBackProjectionsPolygonRegions(double* amin, double* amax, double* bmin,
                                                           double* bmax) const;
  std::int32_t GridaneHandleSetOfRuleCandidates(bool horizontal, RuleArrays& arrays,
                                                std::int32_t count, std::int32_t members);
  std::int32_t GridaneFillInStatusArrayForRuleCandidate(bool horizontal, const std::uint8_t* pad,
                                                        const std::int32_t* pyrange,
                                                        const std::int32_t* xcoordinates,
                                                        std::int32_t w, std::int32_t h,
                                                        std::int32_t xoffset, std::int32_t yoffset,
                                                        std::uint8_t* status) const;
  std::int32_t GridaneCleanUpStatusArrayForRuleCandidate(bool horizontal, std::int32_t w,
                                                         std::int32_t h,
                                                         std::uint8_t* status) const;
  std::int32_t GridaneOverwriteFirstNRulesPClusterRegions(bool horizontal, double low, double high,
                                                          std::int32_t xmin, std::int32_t ymin,
                                                          std::int32_t w, std::int32_t h,
                                                          const std::uint8_t* status,
                                                          std::int32_t runs, bool* member,
                                                          std::int32_t count);
  std::int32_t GridaneFindText();
  std::int32_t GridaneFindDrawing();
  std::int32_t GridaneFindJunk();
  std::int32_t GridaneDeterminePowerWithinScanLineSegments(const std::uint8_t* gray,
                                                           std::int32_t width, std::int32_t height,
                                                           const std::int32_t* pyrange,
                                                           const std::int32_t* xcoordinates,
                                                           double& power) const;
  std::int32_t GridaneComputeScanLineSegmentsDistanceFromEdgeStatistics(
      const std::int32_t* pyrange, const std::int32_t* xcoordinates, double& mean,
      std::int32_t& bordercount) const;
  std::int32_t GridaneDetermineNonblackNonpeakFromScanLineSegments(const std::int32_t* pyrange,
                                                                   const std::int32_t* xcoordinates,
                                                                   const std::uint8_t* gray,
                                                                   std::int32_t& count,
                                                                   double& fraction) const;

  // Text clustering (GridaneClustering.cpp): text regions of compatible
  // line heights grown into clusters along the reading direction, each
  // merged into one region; m_orientation; single-line text on one line
  // joined. Boxes here are closed for meeting, exclusive for overlap.
  struct Box {
    std::int32_t xmin, xmax, ymin, ymax;
  };
  struct Clusters {
    std::unique_ptr<Box[]> box;
    std::unique_ptr<double[]> percent;  // percent portrait
    std::unique_ptr<std::int32_t[]> portrait, landscape, priority;
    std::int32_t k = 0;
    bool Allocate(std::int32_t n);
    // Removes cluster c; region numbers above it drop by one.
    void Remove(std::int32_t c, std::int32_t* numbers, std::int32_t n);
  };
  std::int32_t GridanePerformClustering();
  // Line heights fit one text block: the smaller at least 0.6 of the
  // larger, or neither positive.
  static bool GridaneLineHeightsCompatible(std::int32_t a, std::int32_t b);
  std::int32_t GridaneAssignRegionsToClusters(std::int32_t n, const Box* boxes,
                                              const bool* eligible, std::int32_t* numbers,
                                              Clusters& clusters);
  std::int32_t GridaneFindOptimumMeanLine(std::int32_t first, std::int32_t end, const bool* mask,
                                          bool portrait, std::int32_t& best,
                                          double& fraction) const;
  std::int32_t GridaneDetermineNeighborhoodPctPortraitArray(std::int32_t radius, Clusters& clusters,
                                                            std::int32_t n,
                                                            const std::int32_t* numbers);
  static void GridanePrioritizeClusters(Clusters& clusters);
  void GridaneComputeMeanClusterPortraitAndLandscapeLines(Clusters& clusters, std::int32_t n,
                                                          const std::int32_t* numbers) const;
  std::int32_t GridaneDetermineOptimalSearchSpaceOnClusters(std::int32_t radius, bool vertical,
                                                            const Clusters& clusters,
                                                            std::int32_t& space);
  std::int32_t GridaneIterativelyClusterAtGivenPriority(Clusters& clusters, std::int32_t* numbers,
                                                        std::int32_t n, std::int32_t j,
                                                        std::int32_t vertical,
                                                        std::int32_t horizontal);
  std::int32_t GridaneFormSingleRegionsFromClusters(std::int32_t n, std::int32_t* numbers,
                                                    std::int32_t k, const Box* boxes);
  std::int32_t GridaneDetermineOverallOrientation();
  std::int32_t GridaneAssignSingleLineTextToClusters();

  // Photo discrimination of the solids (GridanePhoto.cpp): photo p + 0.1
  // and drawing 1.1 - p from the photo likelihood p of the region's pixels.
  std::int32_t GridaneFindPhoto();
  std::int32_t Gridane_SH_GenerateCrigSpaceMaps(std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                                std::int32_t y1, std::uint8_t* i, std::uint8_t* c1,
                                                std::uint8_t* c2) const;
  std::int32_t Gridane_SH_Discriminate(const std::uint8_t* mask, const std::uint8_t* i,
                                       const std::uint8_t* c1, const std::uint8_t* c2,
                                       std::int32_t w, std::int32_t h, double& p);
  // The likelihood of a spread W: 0 below -200, 1 above 200, linear between.
  static double GridanePhotoLikelihood(double spread);

  // Table finding (GridaneTable.cpp): large, nearly rectangular non-solids
  // with rules both ways and text bands between them score as tables.
  std::int32_t GridaneFindTable();
  // The table variant of the peak statistics: `marks` (count entries)
  // holds the kept peaks' lines.
  std::int32_t GridaneGenerateTablePeaksAndPeakStatisticsForProjectionArray(
      const GRIDANE_PROJ* projections, bool* marks, std::int32_t count, std::int32_t& npeaks,
      std::int32_t& maxwidth, std::int32_t& minwidth, double& meanwidth, double& endwidth,
      bool textmode);
  std::int32_t GridaneLabelTextInProjectionArray(const GRIDANE_PROJ* projections, bool* marks,
                                                 std::int32_t* lines, std::int32_t count) const;
  static std::int32_t GridaneGenerateTextStatisticsForTable(
      const GRIDANE_PROJ* projections, const std::int32_t* lines, std::int32_t count,
      std::int32_t& bands, std::int32_t& shortest, std::int32_t& longest, double& fraction);
  // How much a profile's near lines agree beside its far ones: 1 - near /
  // far differences (at least 0); 1 without pairs. Both sampling steps are
  // at least 1.
  static std::int32_t GridaneDetermineProjectionArrayCorrelation(const GRIDANE_PROJ* projections,
                                                                 std::int32_t count,
                                                                 double& correlation);
  static std::int32_t GridaneDecideIfLegitPerpendicularTableProjection(
      bool& legit, const GRIDANE_PROJ* projections, const std::int32_t* lines, std::int32_t count);

  // Projection profiles of an edge map and their strong edges
  // (GridaneProfiles.cpp), for one skew with tangent t: the portrait
  // profile's lines run along y - t*x, the landscape profile's along
  // x + t*y. The sizes operations give a profile's length and strong-edge
  // count; the statistics ones rebuild it into `profile` and, when the
  // length and count are the expected ones, give the strong edges' line
  // indices and positions. A later skew candidate keeps fewer edges.
  std::int32_t GridaneObtainPortraitProjArraySizes(std::int32_t width, std::int32_t height,
                                                   const std::uint8_t* map, double t,
                                                   std::int32_t& nedges, std::int32_t& length,
                                                   std::int32_t candidate);
  std::int32_t GridaneObtainLandscapeProjArraySizes(std::int32_t width, std::int32_t height,
                                                    const std::uint8_t* map, double t,
                                                    std::int32_t& nedges, std::int32_t& length,
                                                    std::int32_t candidate);
  std::int32_t GridaneObtainPortraitProjectionProfileStatistics(
      std::int32_t width, std::int32_t height, const std::uint8_t* map, double t,
      std::int32_t nedges, double* positions, std::int32_t* indices, GRIDANE_PROJ* profile,
      std::int32_t length, std::int32_t candidate);
  std::int32_t GridaneObtainLandscapeProjectionProfileStatistics(
      std::int32_t width, std::int32_t height, const std::uint8_t* map, double t,
      std::int32_t nedges, double* positions, std::int32_t* indices, GRIDANE_PROJ* profile,
      std::int32_t length, std::int32_t candidate);
  std::int32_t GridaneComputeProjectionProfileStatistics(const GRIDANE_PROJ* profile,
                                                         std::int32_t length, std::int32_t& nedges,
                                                         std::int32_t candidate);
  std::int32_t GridaneLearnStrongEdgeParameters(const GRIDANE_PROJ* profile, std::int32_t length,
                                                std::int32_t minimum, double mean,
                                                std::int32_t& nedges, std::int32_t candidate);
  std::int32_t GridaneWriteProjectionProfileStrongEdgeStatistics(
      const GRIDANE_PROJ* profile, std::int32_t length, std::int32_t nedges, double* positions,
      std::int32_t* indices, std::int32_t candidate);
  std::int32_t GridaneAssignStrongEdges(const GRIDANE_PROJ* profile, std::int32_t length,
                                        std::int32_t minimum, double mean, std::int32_t nedges,
                                        double* positions, std::int32_t* indices,
                                        std::int32_t candidate);
  // The least percent bin of the strong edges from a histogram of the
  // peaks' percents (100 bins).
  static std::int32_t GridaneFindHistogramStrongEdgeThreshold(const std::int32_t* histogram,
                                                              std::int32_t bins,
                                                              std::int32_t& threshold);
  // Unflags the weakest flagged lines until `most` are left or the
  // weakest is as strong as the strongest.
  static std::int32_t GridanePareDownNumberOfStrongEdges(bool* flags, const GRIDANE_PROJ* profile,
                                                         std::int32_t length, std::int32_t most);
  // The extent [start, end) of the lines of a raw profile (black pixels
  // per row or column, `length` the other dimension) above its low
  // threshold, without noise cut off along the image's edge.
  std::int32_t GridaneFindLowThresholdAndExtentOfRawProjProfile(
      const std::int32_t* profile, std::int32_t count, std::int32_t length, std::int32_t& start,
      std::int32_t& end, std::int32_t& low);

  // The cropper's skew estimates (GridaneCropSkew.cpp). Histograms have
  // 361 quarter-degree bins (GridaneSkewBins.h); skews are radians. A
  // polygon is solid for them when over half an inch either way.
  std::int32_t GridaneTagRegionsForNonSolidSkewDetection(std::unique_ptr<RegionPolygon>* regions,
                                                         std::int32_t count);
  // The dominant direction of the lines joining the non-solids' centroids.
  std::int32_t GridaneNonsolidSkewEstimate(std::unique_ptr<RegionPolygon>* regions,
                                           std::int32_t count, double& skew, double& confidence);
  // The dominant direction of the lines joining sampled black pixels of
  // `map` (a solid's outline).
  std::int32_t GridaneFindSolidSkewEstimate(double& skew, const std::uint8_t* map,
                                            std::int32_t width, std::int32_t height,
                                            double& confidence);
  // Up to n ranked skews and their weights (the peaks' counts) from a skew
  // map; the arrays are left as they are with under 20 black pixels.
  std::int32_t GridaneFindSkewCandidatesFromSkewMap(double* skews, double* weights, std::int32_t n,
                                                    const std::uint8_t* map, std::int32_t width,
                                                    std::int32_t height, double& confidence);
  // Clears a skew histogram's peak at bin b and its falling flanks, two
  // bins at most on each side.
  static void ClearSkewPeak(std::int32_t* histogram, std::int32_t b);
  // Cuts the candidate list where the weights fall off.
  static std::int32_t GridaneFindNSkewsUsed(const double* skews, const double* weights,
                                            std::int32_t& n);
  // Lowers a zero-skew peak to the mean when a significant peak lies
  // elsewhere (bins = 90 x per_degree + 1).
  static std::int32_t GridaneCheckForAliasSkewAngles(std::int32_t* histogram, std::int32_t bins,
                                                     std::int32_t per_degree);
  // How far the peak at `peak` stands above the rest: 0 up to nearly 1; -1
  // for no bins or a peak outside them.
  static std::int32_t GridaneComputePValueOfSkew(const std::int32_t* histogram, std::int32_t bins,
                                                 std::int32_t peak, double& confidence);
  // One skew from a histogram (after the alias check): the first maximum's
  // bin, or the midpoint of tied maxima at most 4 bins apart (else none),
  // none under about 0.6 degree; the confidence of the first maximum.
  std::int32_t ChooseSkewFromHistogram(std::int32_t* histogram, double& skew, double& confidence);
  // Region `index` becomes the rectangle tilted by m_Skew whose corners
  // touch the sides of the box [xmin, xmax] x [ymin, ymax] (the box itself
  // under about 0.6 degree, and at 45 degrees); the skew argument is not
  // read.
  std::int32_t GridaneCreateSingleSkewedPolygonRegion(std::unique_ptr<RegionPolygon>* regions,
                                                      std::int32_t index, std::int32_t xmin,
                                                      std::int32_t xmax, std::int32_t ymin,
                                                      std::int32_t ymax, double skew);
  // The full-region list becomes one photo: polygon `index`.
  std::int32_t GridaneFormCroppedRegionFromBackgroundRegion(std::unique_ptr<RegionPolygon>* regions,
                                                            std::int32_t index);
  // The skew index of the full regions [first, end) that dominates by cost.
  std::int32_t GridaneComputeDominantSkewIndex(std::int32_t first, std::int32_t end,
                                               const std::int32_t* skew_index);

  // The cropper's full-region list (GridaneCropRegions.cpp). Appended
  // regions are solid photos with the cost and skew given; a rectangle
  // that the image clamps to nothing, or an outline under 4 vertices, is
  // not appended. Sizes are inches, long or short side either way.
  std::int32_t GridaneAddRectangularFullRegionToList(std::int32_t nvertices,
                                                     const std::int32_t* xvertices,
                                                     const std::int32_t* yvertices, double cost,
                                                     double skew);
  std::int32_t GridaneAddNonskewedRectangularFullRegionToList(std::int32_t x1, std::int32_t x2,
                                                              std::int32_t y1, std::int32_t y2,
                                                              double cost);
  std::int32_t GridaneFillRectangularFullRegionFields(RegionFull& region, std::int32_t index,
                                                      std::int32_t nvertices,
                                                      const std::int32_t* xvertices,
                                                      const std::int32_t* yvertices, double cost,
                                                      double skew);
  std::int32_t GridaneFillNonskewedRectangularFullRegionFields(RegionFull& region,
                                                               std::int32_t index, std::int32_t x1,
                                                               std::int32_t x2, std::int32_t y1,
                                                               std::int32_t y2, double cost);
  // A standard print within 2.5 % both ways, or within 4 % with the aspect
  // ratio within 1 %.
  std::int32_t GridaneDetermineIfMatchesStandard(bool& match, double width, double height) const;
  // 1 when the box's size in inches is a standard print within 2.5 %.
  std::int32_t GridaneIsHighQuality(std::int32_t x1, std::int32_t x2, std::int32_t y1,
                                    std::int32_t y2) const;
  std::int32_t GridaneComputeCostForCroppedRectangularCandidate(double width, double height,
                                                                double density, double weight,
                                                                std::int32_t edge_pixels,
                                                                double& cost, bool& standard);
  // The pixels of rows where both regions have one run.
  std::int32_t GridaneCalculateOverlappingPixelsOfTwoRectangularRegions(
      const std::int32_t* pyrange1, const std::int32_t* xcoordinates1, std::int32_t xmin1,
      std::int32_t xmax1, std::int32_t ymin1, std::int32_t ymax1, const std::int32_t* pyrange2,
      const std::int32_t* xcoordinates2, std::int32_t xmin2, std::int32_t xmax2, std::int32_t ymin2,
      std::int32_t ymax2, bool& overlap, std::int32_t& count) const;
  // Drops the candidates holding over a square inch of bed background
  // (white in the peak map), then the smaller of two that overlap;
  // histograms for the rest.
  std::int32_t GridaneDeleteRegionsThatSignificantlyOverlapBackground(const std::uint8_t* peak_map);

  // The cropper's driver (GridaneCropToRectangle.cpp). Region building
  // from a map: the polygon list becomes the `count` blobs of `map` (each
  // cleared from it as it is traced); -1 on a failed allocation or a blob
  // under 5 vertices.
  std::int32_t GridaneBuildRegionsFromMap(std::uint8_t* map, std::int32_t count);
  // The bed background (GridaneBackgroundMap.cpp): the peak map marks what
  // is not background (gray and, in colour, hue of the border bands); its
  // rectangular blobs become the polygon list and `mode` says how far they
  // are trusted: 2 the photos, 1 one dominant item or only small ones, 0
  // not usable (left as the caller set it).
  std::int32_t GridaneFindBackgroundMap(std::uint8_t* peak_map, const std::int32_t* histogram,
                                        std::int32_t bins, std::int32_t width, std::int32_t height,
                                        std::int32_t resolution, std::int32_t& mode);
  // m_edge_histogram: the gray of the border bands, built once.
  std::int32_t GridaneGenerateHistogramNearEdges();
  std::int32_t GridaneGenerateHueHistogramNearEdges(const std::int32_t* hue_map,
                                                    std::int32_t* histogram) const;
  // Black runs shorter than a fifth of an inch (at most 5 % of the map)
  // that start at a map border become white.
  std::int32_t GridaneRemoveNarrowRegionsPeakMap(std::uint8_t* map, std::int32_t width,
                                                 std::int32_t height);
  // A pixel's hue in whole degrees; 0 for one with too little colour.
  static std::int32_t GridanePixelHue(std::int32_t red, std::int32_t green, std::int32_t blue);
  // The skew candidates of the solids' edges and their rectangle
  // candidates appended to m_full_regions.
  std::int32_t GridaneDetermineSolidSkewCandidatesAndWeighting(
      const std::uint8_t* region_map, const std::uint8_t* edge_map, std::int32_t width,
      std::int32_t height, double* skews, double* weights, std::int32_t n, double& confidence);
  // The candidates [first, last) organised (GridaneOrganizeCrop.cpp):
  // thinned to a limit, duplicates and nested alternatives removed, groups
  // combined into standard prints, ordered by descending cost (stable),
  // with histograms.
  std::int32_t GridaneOrganizeCropToRectangleRegions(std::int32_t first, std::int32_t last);
  std::int32_t GridaneOrderRegionsByCost();
  // The rectangle aligned with the first member's skew around the members
  // of cluster c (labels of regions first ..); its size in inches. Nothing
  // written, sizes 0, when a corner would leave the image.
  std::int32_t GridaneDetermineVerticesAndDimensionsOfRectangularCluster(
      std::int32_t nvertices, std::int32_t* xv, std::int32_t* yv, std::int32_t c,
      const std::int32_t* labels, std::int32_t n, std::int32_t first, double& width,
      double& height);
  // Region `index` becomes the photo outline given with this cost (its
  // skew kept).
  std::int32_t GridaneRenewRegionBoundaries(std::int32_t index, std::int32_t nvertices,
                                            const std::int32_t* xv, const std::int32_t* yv,
                                            double cost);
  // Staggered clusters (GridaneStaggered.cpp): candidates that nearly
  // cover one another with one width or height become, in the largest of
  // them, the rectangle around them when it is plausible; a candidate
  // holding smaller ones costs just above the best of them.
  std::int32_t GridaneCombineStaggeredClusters(std::int32_t first, std::int32_t last);
  std::int32_t GridaneAdjustCostsOfAssociatedRegions(std::int32_t first, std::int32_t last,
                                                     const std::int32_t* classes);
  std::int32_t GridaneFindRectangleVerticesEnclosingAssociatedFullRegions(
      const std::uint8_t* flags, std::int32_t* xv, std::int32_t* yv, std::int32_t& width,
      std::int32_t& height) const;
  // A standard print within 2.5 %, or 5 % on a side that touches the image
  // border.
  bool GridaneIsCroppedHighQuality(std::int32_t x1, std::int32_t x2, std::int32_t y1,
                                   std::int32_t y2, bool touches_x, bool touches_y) const;
  std::int32_t GridaneDetermineNSidesAgainstFullRegion(std::int32_t index, std::int32_t& n) const;
  // The largest steps in x and in y between consecutive vertices.
  std::int32_t GridaneFindSpansForFullRegion(std::int32_t index, std::int32_t& sx,
                                             std::int32_t& sy) const;
  // |a - b| / max(a, b); 1 unless both are positive.
  static std::int32_t GridaneFindSpanPctDifference(std::int32_t a, std::int32_t b, double& p);
  // The rectangle candidates of each skew (the extra axis-aligned ones for
  // the skew nearest zero) appended to m_full_regions; the weights are not
  // read.
  std::int32_t GridanePerformIterativeProjectionProfiles(const double* skews, const double* weights,
                                                         std::int32_t n,
                                                         const std::uint8_t* edge_map,
                                                         std::int32_t width, std::int32_t height);

  // Region shaping (GridaneShaping.cpp): polygon `index` becomes the
  // smallest rectangle aligned with m_Skew around its vertices; left as it
  // is with 5 vertices or when a corner would leave the image.
  std::int32_t GridaneRectangularizeRegion(std::unique_ptr<RegionPolygon>* regions,
                                           std::int32_t index);
  // Every run of `value` loses its end pixels, rows first, then columns (a
  // run of one or two goes).
  std::int32_t GridaneThinEdgeMap(std::uint8_t* map, std::int32_t width, std::int32_t height,
                                  std::uint8_t value);
  // Every run of `value` gains a pixel at each end inside the map, columns
  // first, then rows.
  std::int32_t GridaneFattenEdgeMap(std::uint8_t* map, std::int32_t width, std::int32_t height,
                                    std::uint8_t value);
  // The polygon list reordered row by row, left to right (slides), or
  // column by column, top to bottom (negatives); -1 without work arrays.
  // Polygon `index`'s outline becomes that of its convex smear; -1 (also
  // in m_error) on a failure, the region then without outline.
  std::int32_t GridaneConvexSmearPolygonRegion(std::unique_ptr<RegionPolygon>* regions,
                                               std::int32_t index);
  // The slide and negative finders' hand-over: the polygon list becomes
  // the full-region list (as the document regionalization makes it), or,
  // without polygons, the full regions there are finished.
  std::int32_t GridaneSlidesNegativesPerformRegionalization();
  std::int32_t GridaneOrganizeSlides();
  std::int32_t GridaneOrganizeNegatives();
  // Measures of polygon `index` over its scan lines (0 with the output 0
  // when there is nothing to measure, -1 without the histogram): the share
  // of near-white pixels of a bright region (mean 224 or more: grey from
  // mean - 8); the standard deviation of its grey / 256; the same over the
  // pixels not below min(black, 64), and their share.
  std::int32_t GridaneComputePolygonRegionPctWhite(std::int32_t index, double& white);
  std::int32_t GridaneComputePolygonRegionPctStd(std::int32_t index, double& deviation);
  std::int32_t GridaneComputeNonblackPolygonRegionPctStd(std::int32_t index, std::int32_t black,
                                                         double& deviation, double& nonblack);

  // The transparency finders' shared steps (GridaneSlides.cpp): the
  // nominal frame at m_resolution; the dark threshold from the dark peak
  // of a smoothed histogram (the slide finder's choice, or the negative
  // finder's smaller of the two candidates); the polygon list of a map's
  // blobs (none for an empty map); edge strips removed and the mounts
  // thinned and fattened on a bed of 40 square inches or more; the non-dark
  // pixels inside the hulls of the dark blobs; a polygon made the
  // rectangle of a box (exclusive maxima); overlapping boxes merged; the
  // region score (a point per side on the image border and per 10 % off
  // the frame's area) and the overlaps resolved by it; low scores and
  // empty windows removed.
  // The film finders' runs; their entry points then rebuild the finder's
  // view of the regions.
  std::int32_t FindSlides();
  std::int32_t FindNegatives();
  std::int32_t AnalyzePositiveStrips();
  FilmSizes FilmSizesHere() const;
  // The smoothed histogram, the dark threshold, the dark map and its
  // cleaned working copy; the ordering and the hand-over that end a run.
  struct FilmMaps {
    std::unique_ptr<std::int32_t[]> smoothed;
    std::int32_t t = 0;
    std::unique_ptr<std::uint8_t[]> dark, work;
  };
  std::int32_t FilmDarkMaps(bool slides, FilmMaps& maps);
  std::int32_t FilmHandOver(bool slides);
  static std::int32_t GridaneFilmDarkThreshold(const std::int32_t* smoothed, bool slides);
  std::int32_t FilmPolygonsOfMap(std::uint8_t* map);
  std::int32_t FilmCleanDarkMap(std::uint8_t* work);
  std::int32_t FilmInsideDarkHulls(std::uint8_t* work, const std::uint8_t* dark);
  std::int32_t FilmPolygonRectangle(RegionPolygon& r, std::int32_t xmin, std::int32_t xmax,
                                    std::int32_t ymin, std::int32_t ymax);
  std::int32_t FilmMergeOverlapping();
  void FilmRemoveSmaller(std::int32_t least);
  std::int32_t FilmRegionScore(const RegionPolygon& r, std::int64_t e) const;
  std::int32_t FilmResolveOverlaps(std::int64_t e);
  std::int32_t FilmRemoveScoredAndEmpty(std::int64_t e);
  // The slide fit: the best run of n values (the first of equal sums; the
  // whole array when n covers it); a run's ends moved to a steep rise or
  // fall nearby; a run's brightness against what lies outside it.
  static std::int32_t GridaneFindMaxRunInArray(const std::int32_t* values, std::int32_t count,
                                               std::int32_t n, std::int32_t& start,
                                               std::int32_t& end);
  static std::int32_t GridaneTweakMaxRunArray(const std::int32_t* values, std::int32_t count,
                                              std::int32_t n, std::int32_t& p, std::int32_t& q);
  static std::int32_t GridaneComputeSlidePValue(const std::int32_t* values, std::int32_t count,
                                                std::int32_t p, std::int32_t q, std::int32_t lo,
                                                std::int32_t hi, double& score);
  std::int32_t GridaneDetermineXSpacingOptimum(
      std::int32_t& x0, std::int32_t& x1, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin,
      std::int32_t ymax, std::int32_t threshold, std::int32_t short_side, std::int32_t long_side,
      bool single, double& ps, double& pl, std::int32_t& alt_start, std::int32_t& alt_end);
  std::int32_t GridaneDetermineYSpacingOptimum(
      std::int32_t& y0, std::int32_t& y1, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin,
      std::int32_t ymax, std::int32_t threshold, std::int32_t short_side, std::int32_t long_side,
      bool single, double& ps, double& pl, std::int32_t& alt_start, std::int32_t& alt_end);
  std::int32_t SpacingOptimum(bool x_axis, std::int32_t& w0, std::int32_t& w1, std::int32_t band_lo,
                              std::int32_t band_hi, std::int32_t across_lo, std::int32_t across_hi,
                              std::int32_t short_side, std::int32_t long_side, bool single,
                              double& ps, double& pl, std::int32_t& alt_start,
                              std::int32_t& alt_end);
  // Polygon `index` fitted to the nominal slide window; its score in
  // Photoprobability.
  std::int32_t FitSlide(std::int32_t index, const FilmSizes& f, std::int32_t threshold);

  // Negative finding (GridaneNegatives.cpp): the white threshold (the
  // bare light's peak, moved to 208 or down to the film's own peak), the
  // most isolated frame dropped when it is flat, short frames given the
  // extent of a nominal neighbour, the film's pieces split into frames.
  std::int32_t GridaneNegativesWhiteThreshold(const std::int32_t* smoothed, std::int32_t t,
                                              std::int64_t e);
  std::int32_t FilmIsolationTest(std::int32_t t, std::int64_t e);
  std::int32_t GridaneAlignNegativesRegions();
  std::int32_t FilmSplitFrames(std::int32_t t, std::int32_t wt);
  // The film border closing and frame split (GridaneFrameSplit.cpp).
  std::int32_t GridaneCleanUpBlackScratchpadForNegatives(std::uint8_t* map, std::int32_t t,
                                                         std::int32_t w, std::int32_t h,
                                                         const std::uint8_t* gray, std::int32_t l);
  std::int32_t GridaneSubstituteMapValuesIntoOffsetScratchpad(const std::uint8_t* gray,
                                                              std::int32_t W, std::int32_t H,
                                                              std::uint8_t* pad, std::int32_t x0,
                                                              std::int32_t y0, std::int32_t w,
                                                              std::int32_t h) const;
  std::int32_t GridaneAssignStatusToScratchpadForNegatives(const std::uint8_t* pad, std::int32_t w,
                                                           std::int32_t h, std::uint8_t* row_status,
                                                           std::uint8_t* column_status,
                                                           std::int32_t lo, std::int32_t hi);
  std::int32_t CheckRowRankings(bool rows, const std::uint8_t* pad, std::int32_t w, std::int32_t h,
                                std::int32_t margin, std::int32_t lo, std::int32_t hi,
                                std::int32_t* profile) const;
  std::int32_t GridaneCheckHorizontalRowRankings(const std::uint8_t* pad, std::int32_t w,
                                                 std::int32_t h, std::int32_t margin,
                                                 std::int32_t lo, std::int32_t hi,
                                                 std::int32_t* profile) const;
  std::int32_t GridaneCheckVerticalRowRankings(const std::uint8_t* pad, std::int32_t w,
                                               std::int32_t h, std::int32_t margin, std::int32_t lo,
                                               std::int32_t hi, std::int32_t* profile) const;
  static std::int32_t GridaneAssignProjectionStatus(const std::int32_t* profile,
                                                    std::uint8_t* status, std::int32_t n,
                                                    std::int32_t l, std::int32_t s);
  std::int32_t GridaneWriteStatusToResidualScratchpad(std::uint8_t* map, std::int32_t W,
                                                      std::int32_t H, std::int32_t x0,
                                                      std::int32_t y0, std::int32_t w,
                                                      std::int32_t h,
                                                      const std::uint8_t* row_status,
                                                      const std::uint8_t* column_status) const;
  // The frame lattice (GridaneLattice.cpp).
  static std::int32_t GridaneComputeNumberOfNonoverlappingSegments(const std::int32_t* starts,
                                                                   const std::int32_t* ends,
                                                                   std::int32_t n);
  static std::int32_t GridaneAssignRegionsToConsecutiveNonoverlappingSegments(
      const std::int32_t* starts, const std::int32_t* ends, std::int32_t* group,
      std::int32_t* group_starts, std::int32_t* group_ends, std::int32_t n, std::int32_t expected);
  static std::int32_t GridaneDetermineMedianSpacing(const std::int32_t* starts,
                                                    const std::int32_t* ends,
                                                    const std::int32_t* groups, std::int32_t n);
  static std::int32_t GridaneDetermineMedianSpan(const std::int32_t* starts,
                                                 const std::int32_t* ends,
                                                 const std::int32_t* groups, std::int32_t n);
  static std::int32_t GridaneForm1DLatticeElements(const std::int32_t* starts,
                                                   const std::int32_t* ends,
                                                   const std::int32_t* groups, std::int32_t n,
                                                   std::int32_t* group_starts,
                                                   std::int32_t* group_ends, std::int32_t count);
  static std::int32_t GridaneRationalizeSpacing(const std::int32_t* starts,
                                                const std::int32_t* ends,
                                                const std::int32_t* groups, std::int32_t n,
                                                std::int32_t* group_starts,
                                                std::int32_t* group_ends, std::int32_t count,
                                                std::int32_t span);
  static std::int32_t GridaneFormLatticeElements(
      const std::int32_t* xs, const std::int32_t* xe, const std::int32_t* column_groups,
      const std::int32_t* ys, const std::int32_t* ye, const std::int32_t* row_groups,
      std::int32_t n, std::int32_t* row_starts, std::int32_t* row_ends, std::int32_t rows,
      std::int32_t* column_starts, std::int32_t* column_ends, std::int32_t columns,
      bool regularize_rows, bool landscape, std::int32_t s, std::int32_t l);
  static std::int32_t GridaneDetermineLatticeStructure(
      const std::int32_t* xs, const std::int32_t* xe, const std::int32_t* ys,
      const std::int32_t* ye, std::int32_t n, std::int32_t s, std::int32_t l, std::int32_t rows,
      std::int32_t columns, std::int32_t* row_starts, std::int32_t* row_ends,
      std::int32_t* row_groups, std::int32_t* column_starts, std::int32_t* column_ends,
      std::int32_t* column_groups);
  std::int32_t GridaneAlterPolygonRegionBounds(std::int32_t index, std::int32_t ymin,
                                               std::int32_t ymax);
  std::int32_t GridaneRationalizeNegativeColumns(const std::int32_t* column_of,
                                                 const std::int32_t* row_of, std::int32_t columns,
                                                 const std::int32_t* row_starts,
                                                 const std::int32_t* row_ends, std::int32_t rows,
                                                 std::int32_t s, std::int32_t l);
  std::int32_t GridaneRationalizeNegativeRegions(std::int32_t s, std::int32_t l);
  // Positive strips (GridanePositiveStrips.cpp): regions chained by
  // overlapping ranges into sets (the strips); a set's grid of frame
  // positions (its pitch; none without a well-formed member); the median
  // of lengths (0 for one, the smaller of two; -1 without its table); the
  // sets fitted, one representative per position reshaped to the strip's
  // width and one frame length, the others removed.
  static std::int32_t GridaneAssignToSets(const std::int32_t* lo, const std::int32_t* hi,
                                          std::int32_t* set, std::int32_t n);
  std::int32_t PositiveGridFit(const std::int32_t* lo, const std::int32_t* hi,
                               const std::uint8_t* wellformed, const std::int32_t* set,
                               std::int32_t n, std::int32_t s, std::int32_t limit,
                               std::vector<std::int32_t>& positions) const;
  static std::int32_t GridaneMedianLength(const std::int32_t* lengths, std::int32_t n);
  std::int32_t PositiveStripSets(bool upright, std::int32_t n, const std::uint8_t* wellformed);

  // The cropper's map operations (GridaneCropMaps.cpp).
  // A threshold with under 3 % of the pixels below it moves to the
  // emptiest bin between the 3 % and 15 % points.
  static std::int32_t GridaneTweakThresholdIfNecessary(const std::int32_t* histogram,
                                                       std::int32_t count, std::uint8_t& threshold);
  // The region map's smear length (both ways) from its black runs and
  // white gaps up to a tenth of an inch.
  std::int32_t GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(
      const std::uint8_t* map, std::int32_t width, std::int32_t height, std::int32_t& horizontal,
      std::int32_t& vertical);
  // Each pixel's mean absolute difference from its diagonal neighbours,
  // times 7/10; left as it is for an image a pixel wide or high.
  std::int32_t GridaneFillEntropyMap(std::uint8_t* map);
  // Thresholds the entropy map (its histogram's valley after the first
  // peak, from 8 to 32, lowered when under 0.5 % lies above it).
  std::int32_t GridaneThresholdEntropyMap(std::uint8_t* map, std::uint8_t& threshold);
  static std::int32_t GridaneFind256EntropyMapThreshold(const std::int32_t* histogram,
                                                        std::int32_t count,
                                                        std::int32_t& threshold);
  static std::int32_t GridaneGenerateSmoothedHistogram(const std::int32_t* source,
                                                       std::int32_t* destination,
                                                       std::int32_t count, std::int32_t radius);
  static std::int32_t GridaneFindIndexLastPeakPctDiffInRange(const std::int32_t* histogram,
                                                             std::int32_t end, std::int32_t first,
                                                             std::int32_t last,
                                                             std::int32_t& index);
  // Thresholds the entropy map at a low threshold from the gray one when
  // that lies above the entropy threshold.
  std::int32_t GridaneBackfillEdgeMapWithLowThreshold(std::uint8_t* map, std::uint8_t threshold);
  // A region drawn black on white within the window becomes its outline.
  std::int32_t GridaneHollowOutScratchpad(std::uint8_t* map, std::int32_t width,
                                          std::int32_t height, std::int32_t xmin, std::int32_t xmax,
                                          std::int32_t ymin, std::int32_t ymax);
  // Black runs of at most `longest` pixels become white, rows then columns.
  std::int32_t GridaneRemoveShortRunsInMap(std::uint8_t* map, std::int32_t width,
                                           std::int32_t height, std::int32_t longest);
  std::int32_t GridaneCreateOffsetScratchpadFromScanLineSegments(
      std::uint8_t* pad, const std::int32_t* pyrange, const std::int32_t* xcoordinates,
      std::int32_t w, std::int32_t h, std::int32_t xoffset, std::int32_t yoffset,
      std::uint8_t value) const;
  // The union of two regions' runs replaces the first's scan lines (its
  // outline, box and size stay); -1 for an empty union. The row routines
  // count a row's union crossings and write them.
  std::int32_t GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
      RegionPolygon& first, std::int32_t xmin1, std::int32_t xmax1, std::int32_t ymin1,
      std::int32_t ymax1, const RegionPolygon& second, std::int32_t xmin2, std::int32_t xmax2,
      std::int32_t ymin2, std::int32_t ymax2, std::int32_t width, std::int32_t height);
  static std::int32_t GridaneCountVerticesInRow(std::int32_t row, const std::int32_t* pyrange1,
                                                const std::int32_t* xcoordinates1,
                                                const std::int32_t* pyrange2,
                                                const std::int32_t* xcoordinates2,
                                                std::int32_t& count, std::int32_t width);
  static std::int32_t GridaneWriteVerticesInRowToXCoordinateArray(
      std::int32_t row, const std::int32_t* pyrange1, const std::int32_t* xcoordinates1,
      const std::int32_t* pyrange2, const std::int32_t* xcoordinates2, std::int32_t* out,
      std::int32_t offset, std::int32_t capacity, std::int32_t& count, std::int32_t width);
  // Whether two boxes overlap or touch, and whether two regions' runs do
  // (in a row, or across the shorter one's first or last row).
  static std::int32_t GridaneCanRegionsAppose(std::int32_t xmin1, std::int32_t xmax1,
                                              std::int32_t ymin1, std::int32_t ymax1,
                                              std::int32_t xmin2, std::int32_t xmax2,
                                              std::int32_t ymin2, std::int32_t ymax2, bool& appose);
  static std::int32_t GridaneDoRegionsAppose(const std::int32_t* pyrange1,
                                             const std::int32_t* xcoordinates1, std::int32_t xmin1,
                                             std::int32_t xmax1, std::int32_t ymin1,
                                             std::int32_t ymax1, const std::int32_t* pyrange2,
                                             const std::int32_t* xcoordinates2, std::int32_t xmin2,
                                             std::int32_t xmax2, std::int32_t ymin2,
                                             std::int32_t ymax2, bool& appose);

  // The zoning XML file (GridaneZoningXml.cpp), the document pipeline's
  // last step: the page and every full region, in the private temporary
  // folder under its fixed name, created exclusively (0600, no link
  // followed). -1 when it cannot be created (logged; nothing written).
  std::int32_t CreateGridaneAnalysisXMLZoningInterchangeStandards();
  // Where the file is made; empty without a temporary folder.
  static std::string XmlPath();

  // Regionalization (GridaneRegionalization.cpp): m_full_regions from the
  // polygon regions; JUNK hidden; regions that fill their skew-aligned
  // rectangle take it.
  std::int32_t GridanePerformRegionalization();
  std::int32_t GridaneRectangularizeAppropriateRegions();
  std::int32_t GridaneReplacePolygonRegionVerticesAndScanLines(
      const std::int32_t* pyrange, std::int32_t rows, const std::int32_t* xcoordinates,
      std::int32_t nxcoordinates, const std::int32_t* xvertices, const std::int32_t* yvertices,
      std::int32_t nvertices, std::int32_t index);

  // The cropper's steps; tests call them.
  // The same rectangle unclamped; false when a corner lies outside the
  // image (its edges included).
  bool SkewAlignedCorners(const RegionPolygon& region, std::int32_t* xs, std::int32_t* ys) const;
  // One profile family of a skew candidate and its strong edges.
  struct ProfileFamily {
    std::unique_ptr<GRIDANE_PROJ[]> profile;
    std::unique_ptr<std::int32_t[]> indices;
    std::unique_ptr<double[]> positions;
    std::int32_t length = 0, nedges = 0;
    // The edge pixels of strong edge k's line; 0 for a line outside.
    std::int32_t Black(std::int32_t k) const {
      const std::int32_t i = indices[k];
      return i >= 0 && i < length ? profile[i].Nblack : 0;
    }
  };
  std::int32_t BuildProfileFamily(bool portrait, const std::uint8_t* map, std::int32_t width,
                                  std::int32_t height, double t, std::int32_t candidate,
                                  ProfileFamily& f);
  // The two largest strong edges of each family, summed.
  static std::int32_t MaxEdgePixelsForARectangle(const ProfileFamily& p, const ProfileFamily& l);
  // The least cost a candidate must beat (1.5 to 1.8), from the spread of
  // the edge pixels of all candidates; `extra` for the border candidates.
  std::int32_t MinimumRequiredCost(const ProfileFamily& p, const ProfileFamily& l, double& cost,
                                   bool& standard_seen, bool extra);
  // The closed corners of landscape lines x1 < x2 and portrait lines
  // y1 < y2 tilted by the skew from the positions ua and va; false when
  // the order is wrong or a corner leaves the image.
  bool RectangleCandidateCorners(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                                 double skew, double va, double ua, std::int32_t* xs,
                                 std::int32_t* ys) const;
  std::int32_t ScoreRectangularCandidates(const ProfileFamily& p, const ProfileFamily& l,
                                          double skew, double minimum);
  std::int32_t ScoreExtraRectangularCandidates(const ProfileFamily& p, const ProfileFamily& l,
                                               double minimum);
  std::int32_t AddExtraCandidate(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                                 std::int32_t n, std::int32_t perimeter, std::int32_t sides,
                                 double e, double minimum);
  // The organiser's working arrays: a skew class per full region, and
  // while clustering a label and a drop flag per candidate of the range.
  struct CandidateArrays {
    std::unique_ptr<std::int32_t[]> classes, labels;
    std::unique_ptr<bool[]> flags;
  };
  // Frees a region's outline and scan lines.
  static void ClearOutline(RegionPolygon& r);
  // The box of x1..x2 and y1..y2 in ascending order clamped to the image;
  // false when it is empty.
  bool ClampedBox(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                  Box& box) const;
  // How many candidates the organiser keeps of a long list.
  std::int32_t CandidateLimit() const;
  double InchWidth(const RegionFull& r) const;
  double InchHeight(const RegionFull& r) const;
  // Removes candidate `index`, its class, label and flag; the range ends
  // one earlier.
  void RemoveCandidate(std::int32_t index, CandidateArrays& a, std::int32_t first,
                       std::int32_t& last);
  void CostRange(std::int32_t first, std::int32_t last, double& cmin, double& cmax,
                 std::int32_t& best) const;
  // Whether a candidate after q costing at least t is a standard print.
  bool AnyStandardAfter(std::int32_t q, std::int32_t last, double t) const;
  std::int32_t ThinCandidates(std::int32_t first, std::int32_t& last, std::int32_t limit,
                              CandidateArrays& a);
  void AssignSkewClasses(std::int32_t* classes) const;
  std::int32_t RemoveDuplicateCandidates(std::int32_t first, std::int32_t& last,
                                         CandidateArrays& a);
  // The overlap (or apposition) clustering.
  std::int32_t ClusterCandidates(std::int32_t first, std::int32_t& last, bool apposition,
                                 CandidateArrays& a);
  // Cluster c of the labels combined into its first member when it makes a
  // standard print, else its cheapest member flagged.
  std::int32_t SettleCluster(std::int32_t c, std::int32_t n, std::int32_t first,
                             CandidateArrays& a);
  bool GroupCombines(const std::uint8_t* member, std::int32_t first, std::int32_t last,
                     const std::int32_t* xs, const std::int32_t* ys, std::int32_t w,
                     std::int32_t h) const;
  // One crop run's local maps and smear lengths.
  struct CropWork {
    std::unique_ptr<std::uint8_t[]> removed_edges, peak, saved_region;
    std::int32_t sx = 0, sy = 0, mode = 0;
  };
  // The non-solid skew estimate, when there was one.
  struct SkewChoice {
    bool nonsolid = false;
    double n = 0.0, cn = 0.0;
  };
  std::int32_t CropToRectangle(double& skew_confidence, std::int32_t background_low,
                               std::int32_t background_high);
  std::int32_t CropPrepare(CropWork& work);
  std::int32_t CropPolygonsOfRegionMap(CropWork& work);
  std::int32_t CropSingleRegionRoute(bool& taken);
  std::int32_t CropStandardRoute(CropWork& work, double& skew_confidence);
  std::int32_t CropAroundAllContent(bool unless_whole_image);
  void RemoveNestedPolygons();
  std::int32_t CropEdgeRoute(CropWork& work, const SkewChoice& choice, double& skew_confidence,
                             bool& done);
  std::int32_t CropSingleRectangleTest(CropWork& work, const std::uint8_t* edge, bool& done);
  // Whether the edge content of the profiles is one rectangle within
  // [left, right) x [top, bottom) reaching near an image border.
  bool IsOneRectangle(const std::int32_t* rows, const std::int32_t* columns, std::int32_t top,
                      std::int32_t bottom, std::int32_t left, std::int32_t right) const;
  std::int32_t CropEnding(CropWork& work);
  // m_Skew and the confidence from the solid skew s (confidence c) and the
  // non-solid one.
  void ChooseCropSkew(const SkewChoice& choice, double s, double c, double& skew_confidence);
  std::int32_t WeighCandidatesByBorderEdges(const std::uint8_t* edge);
  // Drops the polygons under `square_inches`.
  std::int32_t RemoveSmallPolygons(double square_inches);
  // Each polygon's solid skew from its hollowed outline, then its
  // rectangle aligned with it; the skew kept as its crop skew.
  std::int32_t SkewAndShapePolygons(std::uint8_t* scratch);
  // Every polygon appended as a photo with its crop skew, and finished.
  std::int32_t AddPolygonsAsPhotos();
  void WriteCropDebugMap(const char* name, const std::uint8_t* map) const;
  // The background map's steps: the hue mask of a colour bed (v becomes
  // its smear length), the merge of items whose boxes overlap (when boxes
  // cover under half the bed), an outline made convex over its runs, the
  // smaller of overlapping items dropped into the small-area sum, and the
  // mode from the areas in square inches.
  std::int32_t MaskBackgroundHue(std::uint8_t* peak, std::int32_t& v);
  std::int32_t MergeOverlappingItems();
  std::int32_t ConvexOutlineOfRuns(RegionPolygon& a);
  std::int32_t DropOverlappedItems(double& small);
  static std::int32_t BackgroundMode(double small, double total, double largest, std::int32_t n,
                                     double bed);
  // Appends an empty record to m_full_regions (100 slots at a time); null
  // on a failed allocation.
  RegionFull* AppendFullRegion();
  // The largest standard-print bonus of a width and height in inches, and
  // whether any print matched within 2.5 % both ways.
  static double StandardSizeBonus(double width, double height, bool& standard);
  // The pixels two regions share: the rectangle count when both have 5
  // vertices, else the scan-line one; nothing unless their boxes overlap.
  std::int32_t SharedPixels(const RegionPolygon& a, const RegionPolygon& b, bool& overlap,
                            std::int32_t& count) const;
  // Of every two records of the list that share pixels the smaller goes
  // (the later one on a tie); `dropped` adds what it held beyond the
  // shared pixels. -1 on a failed overlap test.
  template <class Record>
  std::int32_t RemoveSmallerOfOverlapping(std::unique_ptr<Record>* list, std::int32_t& count,
                                          double& dropped);
  // The histograms of full regions [first, end); -1 on a failed
  // allocation.
  std::int32_t FinishFullRegions(std::int32_t first);

  // The members the stages share; tests read them.
  static constexpr std::uint8_t m_white = 0;
  static constexpr std::uint8_t m_black = 1;
  static constexpr std::uint8_t m_interior = 2;
  std::int32_t m_error = 0;
  std::int32_t m_height = 0;
  std::int32_t m_width = 0;
  std::int32_t m_bytes_per_row = 0;
  std::int32_t m_bits_per_pixel = 0;
  std::int32_t m_samples_per_pixel = 0;
  std::int32_t m_xresolution = 0;
  std::int32_t m_yresolution = 0;
  std::int32_t m_resolution = 0;
  const std::uint8_t* m_scanner_data = nullptr;
  std::int32_t m_number_of_pixels = 0;
  std::unique_ptr<std::uint8_t[]> m_gray;
  bool m_is_color = false;
  std::unique_ptr<std::uint8_t[]> m_red, m_green, m_blue;
  std::unique_ptr<std::int32_t[]> m_histogram;
  std::unique_ptr<std::int32_t[]> m_edge_histogram;
  std::uint8_t m_threshold = 0;
  std::unique_ptr<std::uint8_t[]> m_threshold_map;
  std::unique_ptr<std::uint8_t[]> m_region_map;
  std::unique_ptr<std::unique_ptr<RegionPolygon>[]> m_polygon_regions;
  std::int32_t m_number_of_polygon_regions = 0;
  std::unique_ptr<std::unique_ptr<RegionFull>[]> m_full_regions;
  std::int32_t m_number_of_full_regions = 0;
  std::int32_t m_full_region_capacity = 0;
  std::int32_t m_horizontal_smear = 0, m_vertical_smear = 0;
  double m_Skew = 0.0;
  std::int32_t m_orientation = 0;
  std::int32_t m_number_of_skews_used = 1;
  std::unique_ptr<std::uint8_t[]> m_background_map;
  // The XML file this engine wrote (empty: none), which it alone removes.
  std::string m_xml_written;
  std::int32_t m_user_background_low = 0, m_user_background_high = 0;

 private:
  // The polygon ordering: rows of regions (along y) or columns (along x).
  std::int32_t OrganizeInLines(bool rows);
  // Junk hidden, histograms made, the appropriate regions squared.
  std::int32_t FinishHandedOverRegions();
  // The 256-bin grey histogram of polygon `index`'s scan lines; false
  // with nothing to measure (m_error 0) or no histogram (m_error -1).
  bool RegionGreyHistogram(std::int32_t index, std::unique_ptr<std::int64_t[]>& histogram);
  struct WhitespaceBox {
    std::unique_ptr<std::uint8_t[]> map;
    std::int32_t width = 0, height = 0, blobs = 0;
  };
  static std::unique_ptr<RegionPolygon> NewPolygonRegion();
  // Traces the next blob at or after `start_row` of `map` into `region`
  // (outline, scan lines over `height` rows, size, box) and clears it
  // from the map. -1 on a failed allocation or a blob under 5 vertices.
  std::int32_t TraceNextRegion(std::uint8_t* map, std::int32_t width, std::int32_t height,
                               std::int32_t& start_row, RegionPolygon& region) const;
  std::int32_t AppendPolygonRegions(std::unique_ptr<RegionPolygon>* added, std::int32_t count);
  // The rectangle aligned with m_Skew around the region's vertices,
  // clamped to the image, closed (5 vertices).
  void SkewAlignedRectangle(const RegionPolygon& region, std::int32_t* xs, std::int32_t* ys) const;
  // Replaces the region's outline and scan lines by copies; 0 without
  // change when a count is not positive.
  static std::int32_t CopyOutline(RegionPolygon& r, const std::int32_t* pyrange, std::int32_t rows,
                                  const std::int32_t* xcoordinates, std::int32_t nxcoordinates,
                                  const std::int32_t* xvertices, const std::int32_t* yvertices,
                                  std::int32_t nvertices);
  // A region's scratchpad (outside white, inside interior, its ink black,
  // convex-smeared) and where its skewed lines run: portrait line k visits
  // (j, row[j] + k) in every column j, landscape line k (column[m] + k, m)
  // in every row m.
  struct RegionPad {
    std::unique_ptr<std::uint8_t[]> pad;
    std::unique_ptr<std::int32_t[]> row, column;
    std::int32_t w = 0, h = 0, portrait_lines = 0, landscape_lines = 0;
    template <class Visit>
    void ForEachPixel(bool portrait, std::int32_t k, Visit visit) const {
      const std::int32_t n = portrait ? w : h;
      for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t x = portrait ? i : column[i] + k, y = portrait ? row[i] + k : i;
        if (x >= 0 && y >= 0 && x < w && y < h) visit(pad[std::int64_t(y) * w + x]);
      }
    }
  };
  // The skew estimates share these: a pair's bin, the votes of all pairs
  // at least `least` apart (|dx| + |dy|), the normal table's confidence of
  // a score, and the choice of one skew from a histogram.
  static std::int32_t SkewBinOfPair(double dx, double dy);
  static void VotePairs(const double* x, const double* y, std::int32_t n, double least,
                        std::int32_t* histogram);
  static double NormalConfidence(double d);
  // Marks a row's runs of both regions in `marked` (width cells) and gives
  // the crossings of their union, writing them to `out` while they fit.
  static std::int32_t UnionStretches(std::int32_t row, const std::int32_t* pyrange1,
                                     const std::int32_t* xcoordinates1,
                                     const std::int32_t* pyrange2,
                                     const std::int32_t* xcoordinates2, std::int32_t width,
                                     bool* marked, std::int32_t* out, std::int32_t capacity);
  // The two profile families share these.
  std::int32_t ProfileSizes(bool portrait, std::int32_t width, std::int32_t height,
                            const std::uint8_t* map, double t, std::int32_t& nedges,
                            std::int32_t& length, std::int32_t candidate);
  std::int32_t ProfileStatistics(bool portrait, std::int32_t width, std::int32_t height,
                                 const std::uint8_t* map, double t, std::int32_t nedges,
                                 double* positions, std::int32_t* indices, GRIDANE_PROJ* profile,
                                 std::int32_t length, std::int32_t candidate);
  // The least length of a qualifying line and the mean share of black over
  // the qualifying lines (divided by one more than their number).
  void ProfileLineStatistics(const GRIDANE_PROJ* profile, std::int32_t length,
                             std::int32_t& minimum, double& mean) const;
  // Flags a profile's strong edges; `count` of them.
  std::int32_t StrongEdgeFlags(const GRIDANE_PROJ* profile, std::int32_t length,
                               std::int32_t minimum, double mean, std::int32_t candidate,
                               bool* flags, std::int32_t& count);
  std::int32_t MakeRegionPad(const RegionPolygon& r, RegionPad& pad) const;
  // Counts every line of the pad's profile into `lines`.
  void ProjectRegionPad(const RegionPad& pad, bool portrait, GRIDANE_PROJ* lines) const;
  // The peak statistics of a profile; with `table_marks` the table variant.
  std::int32_t ProfilePeaks(const GRIDANE_PROJ* projections, bool* table_marks, std::int32_t count,
                            std::int32_t& npeaks, std::int32_t& maxwidth, std::int32_t& minwidth,
                            double& meanwidth, double& endwidth, bool textmode);
  // The rule merging of the non-solid stage.
  std::int32_t MergeRules();
  // Both text statistics: `decide` applies the corrections and modality.
  std::int32_t MeasureTextLines(std::int32_t index, bool portrait, bool landscape, bool decide);
  // The regions' boxes, skew-aligned (their back-projections) when the
  // page is skewed.
  std::int32_t RegionBoxes(Box* boxes) const;
  static double MeanArea(const Clusters& c);
  // Merges cluster d into `seed` (its number follows the removal); the line
  // heights become area-weighted means (only the one not excluded).
  void MergeClusterInto(Clusters& c, std::int32_t* numbers, std::int32_t n, std::int32_t& seed,
                        std::int32_t d, bool portrait_only, bool landscape_only);
  // The cluster's regions written black into a pad over box p, smeared.
  std::int32_t PadOfCluster(std::int32_t cluster, const std::int32_t* numbers, std::int32_t n,
                            const Box& p, std::unique_ptr<std::uint8_t[]>& pad) const;
  // Moves the outline by (dx, dy) and rebuilds its scan lines over the
  // page, its size and box; -1 on failure.
  std::int32_t PlaceOnPage(RegionPolygon& r, std::int32_t dx, std::int32_t dy);
  // The region's size and box from its scan lines and vertices.
  void MeasureOutline(RegionPolygon& r) const;
  // Whitespace cutting of one region: its whitespace blobs found, then
  // their ink made into regions when there are any.
  std::int32_t CutAlongWhitespace(std::int32_t index);
  std::int32_t WhitespaceMap(std::int32_t index, WhitespaceBox& box);
  std::int32_t NextWhitespaceBlob(std::int32_t index, WhitespaceBox& box, std::int32_t& row,
                                  RegionPolygon& blob, bool& inside) const;
  void Reset();
  // The finders' view of m_full_regions, rebuilt after each analysis.
  void RebuildView();
  void RemoveOwnXml();
  std::vector<orv::zoning::RegionFull> m_view;
};

}  // namespace orv::zoning::engine

#pragma once
// A result region: a RegionPolygon with its type, hidden flag, skew and
// the histograms of its pixels. A new record is TEXT.

#include "scanner/zoning/RegionPolygon.h"

#include <cstdint>
#include <memory>

namespace orv::zoning::engine {

enum FULL_REGION_TYPE : std::int32_t { JUNK = 0, TEXT = 1, PHOTO = 2, DRAWING = 3, TABLE = 4 };

struct RegionFull : RegionPolygon {
  // The type of the largest probability, ties to the earlier type; left
  // as it is when every probability is at most 0.
  void setRegiontype();
  void setRegiontype(std::int32_t type) { Regiontype = type; }

  // Histograms of the pixels inside the scan-line segments (colour ones
  // for 24 bits). 0 without change for a record or image that cannot have
  // them; -1 on a failed allocation. Sizeinpixels becomes the pixels
  // counted.
  std::int32_t GenerateHistograms(const std::uint8_t* gray, const std::uint8_t* red,
                                  const std::uint8_t* green, const std::uint8_t* blue,
                                  std::int32_t width, std::int32_t height,
                                  std::int32_t bits_per_pixel);

  // The share of the region's run ends, along rows and along columns,
  // that have an edge pixel (edge_value) within one pixel. 0 unless the
  // map is the image's size; -1 on a failed allocation or an outline
  // without column crossings.
  std::int32_t getPercentBorderEdges(double& fraction, const std::uint8_t* edge_map,
                                     std::uint8_t edge_value, std::int32_t width,
                                     std::int32_t height, std::int32_t map_width,
                                     std::int32_t map_height) const;

  static std::int32_t Remove(std::unique_ptr<RegionFull>* list, std::int32_t index,
                             std::int32_t& count) {
    return RemoveRecord(list, index, count);
  }

  // The crop candidates' two tags, kept in line-count fields a photo
  // candidate does not otherwise use: its size matched a standard print
  // (Nportraitlines 1) and, for an axis-aligned candidate, how many of its
  // sides lie on the image border (Nlandscapelines, 0 to 4).
  bool StandardSizeTag() const { return Nportraitlines == 1; }
  void SetStandardSizeTag(bool standard) { Nportraitlines = standard ? 1 : 0; }
  std::int32_t BorderSides() const { return Nlandscapelines; }
  void SetBorderSides(std::int32_t sides) { Nlandscapelines = sides; }

  bool Hiddenflag = false;
  // The one rectangle around all content: its box holds every content
  // pixel, so it has no photo edge to snap to.
  bool Aroundcontent = false;
  std::int32_t Regiontype = TEXT;
  double Cost = 0.0;
  double Skew = 0.0;
  std::int32_t Nbins = 0;
  std::unique_ptr<std::int32_t[]> Grayhistogram, Redhistogram, Greenhistogram, Bluehistogram;
};

}  // namespace orv::zoning::engine

#pragma once
// The large-format template's finder: large film lies in bands across the
// bed. The bed is thresholded and its content (edge) map built; a row
// profile splits it into bands, a column profile splits each band into
// pieces; pieces large enough and with enough content are kept and their
// edges snapped. The configuration's hints for this template (layout 'W'
// records of template 3) replace the profile search. Analysis pixels.
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <vector>

namespace orv::finding {

class cFindRectsInTmaTemplate : public cDataCollab {
 public:
  struct Hints {
    std::uint8_t flag = 1;
    tagRECT rect;
  };
  enum profileAxis : std::int32_t { kColumns = 0, kRows = 1 };

  cFindRectsInTmaTemplate();

  // Appends the regions found; always 0.
  std::int32_t FindRects(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                         std::int32_t& count, std::vector<tagRECT>& rects);

  // The steps, over the image FindRects was given.
  void threshold_data(std::int32_t threshold);
  void generate_entropy_map();
  void do_projection_profile(const tagRECT& rect, profileAxis axis);
  static void smooth_array(std::uint32_t* values, std::int32_t count, std::int32_t width);
  void create_superRegions(const std::vector<std::uint32_t>& profile);
  void create_final_regions(const tagRECT& band, const std::vector<std::uint32_t>& profile);
  void create_final_negatives_regions(const tagRECT& band,
                                      const std::vector<std::uint32_t>& profile);
  void create_final_regions_from_hints(const tagRECT& hint);
  // The most frequent grey level of a column over rows top … bottom - 1
  // (the lowest on ties).
  std::int32_t get_median_for_vert_line(std::int32_t top, std::int32_t bottom,
                                        std::int32_t column) const;
  bool HasContent(const tagRECT& r) const;

  const std::vector<tagRECT>& superRegions() const { return m_superRegions; }
  const std::vector<tagRECT>& finalRegions() const { return m_finalRegions; }
  const std::vector<Hints>& hints() const { return m_hints; }
  const std::vector<std::uint8_t>& thresholdMap() const { return m_threshold; }
  const std::vector<std::uint8_t>& contentMap() const { return m_content; }
  const std::vector<std::uint32_t>& rowProfile() const { return m_rowProfile; }
  const std::vector<std::uint32_t>& columnProfile() const { return m_columnProfile; }
  // Sets the image alone (the steps' tests).
  void SetImage(const std::uint8_t* image, std::int32_t width, std::int32_t height);

 private:
  void CollectHints();
  std::int32_t Grey(std::int32_t x, std::int32_t y) const;

  std::int16_t m_depth;
  std::int16_t m_resolution;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  const std::uint8_t* m_image = nullptr;
  std::vector<std::uint8_t> m_threshold;
  std::vector<std::uint8_t> m_content;
  std::int64_t m_pixels = 0;
  std::vector<std::uint32_t> m_rowProfile;
  std::vector<std::uint32_t> m_columnProfile;
  std::vector<tagRECT> m_superRegions;
  std::vector<tagRECT> m_finalRegions;
  std::vector<Hints> m_hints;
  bool m_negative = false;
};

}  // namespace orv::finding

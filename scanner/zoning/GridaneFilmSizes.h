#pragma once
// The nominal 35 mm frame the transparency finders look for, in pixels at
// the working resolution: the long side (35 mm), the short side (23.3 mm),
// the middle between them (a fitted extent of the middle or more counts as
// a long side), the least region kept (a sixth of the frame) and the
// frame's area.

#include <cstdint>

namespace orv::zoning::engine {

struct FilmSizes {
  std::int32_t L = 0, S = 0, M = 0, minimum = 0;
  std::int64_t E = 0;
};

// `round` rounds halves away from zero (GridaneAnalysis::GridaneRoundedValue).
template <class Round>
FilmSizes MakeFilmSizes(std::int32_t resolution, Round round) {
  FilmSizes s;
  s.L = round(resolution * (35.0 / 25.4));
  s.S = round(resolution * 0.918635157480315);
  s.M = round(resolution * 1.1482939566929133);
  s.minimum = round(s.L * 0.16666666666666666 * s.S);
  s.E = std::int64_t(s.L) * s.S;
  return s;
}

}  // namespace orv::zoning::engine

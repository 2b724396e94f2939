#pragma once
// One line of a projection profile: the pixels it counts, how many of them
// are black, and their share (0 while it counts none).

#include <cstdint>

namespace orv::zoning::engine {

struct GRIDANE_PROJ {
  std::int32_t Npixels = 0;
  std::int32_t Nblack = 0;
  double Blackfraction = 0.0;
};

}  // namespace orv::zoning::engine

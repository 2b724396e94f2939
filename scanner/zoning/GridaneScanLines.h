#pragma once
// Scan-line segments of a closed polygon: for image row r the crossings
// are xcoordinates[pyrange[r-1] .. pyrange[r]) (0 as the start of row 0);
// after sorting, consecutive pairs (a, b) are the inside runs, the pixels
// max(a, 0) <= x < min(b, width). The region records and the engine build
// them the same way, through these functions.

#include <cstdint>
#include <memory>

namespace orv::zoning::engine {

// Adds one crossing to row_counts[r] for every row min(y) <= r < max(y) of
// each edge (vertex k-1 to k) whose ends differ in y; rows outside
// 0 .. rows-1 are not counted. Answers the total.
std::int32_t NumberOfScanLineSegments(std::int32_t* row_counts, std::int32_t rows,
                                      const std::int32_t* yvertices, std::int32_t nvertices);
// Places each edge's crossings in the first free (negative) slot of the
// row's range of `xcoordinates` (filled with -1 by the caller). Answers
// the number placed, or -1 when that is not `expected`.
std::int32_t XValuesOfScanLineSegments(const std::int32_t* pyrange, std::int32_t rows,
                                       const std::int32_t* xvertices, const std::int32_t* yvertices,
                                       std::int32_t nvertices, std::int32_t* xcoordinates,
                                       std::int32_t expected);
// Sorts each row's crossings ascending; 0.
std::int32_t SortXValuesOfScanLineSegments(const std::int32_t* pyrange, std::int32_t rows,
                                           std::int32_t* xcoordinates);

// The whole sequence: counts, running sums, crossings, sort. Gives the
// row ends (`rows` entries) and the crossings; -1 on a failed allocation,
// fewer than 2 crossings or a count that does not match.
struct ScanLines {
  std::unique_ptr<std::int32_t[]> pyrange;
  std::unique_ptr<std::int32_t[]> xcoordinates;
  std::int32_t nxcoordinates = 0;
};
std::int32_t BuildScanLines(const std::int32_t* xvertices, const std::int32_t* yvertices,
                            std::int32_t nvertices, std::int32_t rows, ScanLines& out);

// The start of row r's crossings.
inline std::int32_t RowStart(const std::int32_t* pyrange, std::int32_t r) {
  return r == 0 ? 0 : pyrange[r - 1];
}

}  // namespace orv::zoning::engine

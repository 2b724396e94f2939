#pragma once
// Reads bytes as a raster stream with the raster library and with the page
// reader's own stream, header by header and row by row, as far as both go.

#include <cstddef>
#include <string>

namespace orv_test {

// The first difference between the two readings ("" when none).
std::string CompareWithLibrary(const unsigned char* data, std::size_t size);

}  // namespace orv_test

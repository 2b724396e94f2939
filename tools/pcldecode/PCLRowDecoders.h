#pragma once
// Decoders of the driver's row compressions, written from the formats alone
// (driver/pdl/Compression/*.h describe them): PCL method 9 (delta row
// against a seed), PCL method 2 (PackBits) and Tamsel (RGB pixels against a
// seed row).  They read outside bytes: every count is checked against the
// data and the row before it is used, and a bad stream throws DecodeError
// saying what is wrong and at which byte of the data.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcldecode {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Method 9: `row` holds the seed row on entry (its size is the row width)
// and the decoded row on return.
void DecodeMode9(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& row);

// Method 2: `row` is given the row width on entry; on return it holds the
// decoded bytes, zero after the last encoded byte.
void DecodeMode2(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& row);

// Tamsel: `seed` is the seed row (3 bytes a pixel); `row` becomes the
// decoded row of the same size.  Bit 0 of every third byte is not carried:
// pixels taken from the seed keep the seed's, coded pixels have it clear.
void DecodeTamsel(const std::uint8_t* data, std::size_t size, const std::vector<std::uint8_t>& seed,
                  std::vector<std::uint8_t>& row);

}  // namespace pcldecode

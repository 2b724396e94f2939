#pragma once
// The listing of a whole device stream (UEL, PJL lines, PCL escapes, text)
// and its way back; the grammar is in tools/pcldecode/README.md.  The
// stream is outside input: every count is checked against the bytes there
// are, and a bad stream throws DecodeError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"

namespace pcldecode {

struct ListingOptions {
  std::size_t kWidth = 0;    // bytes of a K plane row; 0: K rows are not decoded
  std::size_t rgbWidth = 0;  // pixels of an RGB plane row; 0: RGB rows are not decoded
};

// One parsed unit of a stream.
struct StreamItem {
  enum Kind { kUEL, kPJL, kPJLLF, kEscape2, kEscape, kText };
  struct Parameter {
    std::string value;
    char character = 0;
    std::vector<std::uint8_t> data;  // the data of a data parameter
  };
  Kind kind = kText;
  std::string text;  // the PJL line without its end, the text, or the escape's p and g
  std::vector<Parameter> parameters;
};

// The stream's units in order; DecodeError for data that runs past the end.
std::vector<StreamItem> ParseStream(std::uint8_t const* data, std::size_t size);

// The listing of the stream.  A plane row that does not decode is a
// DecodeError too.
std::string ListStream(std::uint8_t const* data, std::size_t size,
                       ListingOptions const& options = {});

// The stream bytes of a listing; DecodeError naming the line for a line
// that is none of the grammar's.
std::vector<std::uint8_t> EncodeListing(std::string const& listing);

// Whether the parameter `character` of group `group` ("*b", "*g" …) carries
// data.
bool IsDataParameter(std::string const& group, char character);

}  // namespace pcldecode

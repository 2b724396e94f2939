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

// The letter in lower case (ASCII only).
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
  bool bare = false;  // a "*b" escape without ESC *b of its own
  std::string text;   // the PJL line without its end, the text, or the escape's p and g
  std::vector<Parameter> parameters;
};

// The stream's units in order; DecodeError for data that runs past the end.
// With `barePlanes`, inside a raster (from `*r…A` to `*r…B`/`C`) a count
// and a plane character (`v`, `w`, `V`, `W`) that follow a `*b` escape
// without an `ESC *b` of their own carry a plane as well (the halftoned
// planes' framing, README.md): each such run is an escape item of the group
// "*b" with `bare` set.
std::vector<StreamItem> ParseStream(const std::uint8_t* data, std::size_t size,
                                    bool barePlanes = false);

// The listing of the stream.  A plane row that does not decode is a
// DecodeError too.
std::string ListStream(const std::uint8_t* data, std::size_t size,
                       const ListingOptions& options = {});

// The stream bytes of a listing; DecodeError naming the line for a line
// that is none of the grammar's.
std::vector<std::uint8_t> EncodeListing(const std::string& listing);

// Whether the parameter `character` of group `group` ("*b", "*g" …) carries
// data.
bool IsDataParameter(const std::string& group, char character);

}  // namespace pcldecode

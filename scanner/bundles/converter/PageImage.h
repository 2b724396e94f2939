// A PDF page's image: a source file of any kind the converter reads, with
// its size and resolution. A JPEG source is decoded whole (to check it)
// into a cairo image surface (RGB24) with the file's bytes attached for
// embedding as they are; any other is decoded band by band, rows top down,
// so that the page is never held twice.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace orv::converter {

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfaceHolder = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// cairo's largest image surface, either way.
inline constexpr std::uint32_t kMaxPageImage = 32767;

// The rows of a page, decoded in order.
class PageRows {
 public:
  virtual ~PageRows() = default;
  // The next `rows` rows into `band`, an RGB24 surface of the page's width
  // and `rows` rows: 0 or the page's failure (kOrvConvertPageNotDecoded, a
  // raw file's own result).
  virtual std::int32_t Read(cairo_surface_t* band, std::uint32_t rows) = 0;
};

struct PageImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double xDpi = 72;
  double yDpi = 72;
  SurfaceHolder surface;           // the whole image (a JPEG source), or
  std::unique_ptr<PageRows> rows;  // its rows band by band (any other)
};

// Opens the file at `path` as a page: 0, kOrvConvertSourceNotOpened,
// kOrvConvertPageNotDecoded (unknown kind, decoder failure or warning), a
// raw file's own result, kOrvConvertImageNotWritable (beyond cairo's size),
// kOrvConvertNoMemory. Failures of the rows come from their Read.
std::int32_t LoadPageImage(const char* path, PageImage* page);

}  // namespace orv::converter

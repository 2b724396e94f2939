// A PDF page's image: a source file of any kind the converter reads,
// decoded into a cairo image surface (RGB24) with its resolution, and, for
// a JPEG source, the file's bytes attached for embedding as they are.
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

struct PageImage {
  SurfaceHolder surface;
  double xDpi = 72;
  double yDpi = 72;
};

// Decodes the file at `path`: 0, kOrvConvertSourceNotOpened,
// kOrvConvertPageNotDecoded (unknown kind, decoder failure or warning), a
// raw file's own result, kOrvConvertImageNotWritable (beyond cairo's size),
// kOrvConvertNoMemory.
std::int32_t LoadPageImage(const char* path, PageImage* page);

}  // namespace orv::converter

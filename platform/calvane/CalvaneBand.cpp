// The halftoning framework's bands: the input bands over the caller's
// rows and the output bands the rasters are delivered into.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/calvane/CalvaneInternal.h"

using namespace calvane;

extern "C" {

// Creates the bands and walks a cursor over the output ones. An input band keeps the caller's
// pointer without copying, so those rows must stay valid while SeparateRow reads them. An output
// band writes into the caller's buffer: DeliverRasters appends rasters and plane records there and
// raises the height, while the current raster and plane form a separate read cursor that
// GotoNextPlane advances and Reset rewinds.
static TOrvBandRef CreateInput(BandKind kind, uint16_t width, uint16_t rows, uint16_t hdpi,
                               uint16_t vdpi, const uint8_t* data, uint8_t hasData) {
  auto* b = new (std::nothrow) __TOrvBand();
  if (b == nullptr) return nullptr;
  b->kind = kind;
  b->width = width;
  b->rows = rows;
  b->hdpi = hdpi;
  b->vdpi = vdpi;
  b->data = hasData ? data : nullptr;
  // A set flag with a null pointer still counts as no data.
  b->hasData = hasData && data != nullptr;
  return b;
}

TOrvBandRef TOrvRGBBandCreateWithBuffer(uint16_t width, uint16_t rows, uint16_t hdpi, uint16_t vdpi,
                                        const uint8_t* data, uint8_t hasData) {
  return CreateInput(BandKind::kRGB, width, rows, hdpi, vdpi, data, hasData);
}

TOrvBandRef TOrvKBandCreateWithBuffer(uint16_t width, uint16_t rows, uint16_t hdpi, uint16_t vdpi,
                                      const uint8_t* data, uint8_t hasData) {
  return CreateInput(BandKind::kK, width, rows, hdpi, vdpi, data, hasData);
}

uint32_t TOrvBandCalculateOutputBandSize(const TOrvDyeFormat* dyes, uint16_t count, uint32_t width,
                                         uint32_t height) {
  DyeGeometry g;
  // Zero doubles as the failure result: dyes that Build rejects, a height above 65535, or a size
  // beyond 32 bits.
  if (g.Build(dyes, count) != kTOrvStatusOK || height > 0xFFFF) return 0;
  uint64_t size = g.RasterBytes(width) * height;
  return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

TOrvBandRef TOrvBandCreateWithBuffer(const TOrvDyeFormat* dyes, uint16_t count, uint32_t width,
                                     uint32_t height, uint8_t* buffer, uint32_t) {
  if (height > 0xFFFF) return nullptr;
  auto* b = new (std::nothrow) __TOrvBand();
  if (b == nullptr) return nullptr;
  b->kind = BandKind::kOutput;
  if (b->geometry.Build(dyes, count) != kTOrvStatusOK) {
    delete b;
    return nullptr;
  }
  // Descriptions hand these dyes out, so they carry no curve pointer. The capacities are the steps
  // DeliverRasters takes from one plane to the next.
  for (size_t i = 0; i < b->geometry.dyes.size(); ++i) {
    b->geometry.dyes[i].curveData = nullptr;
    b->planeCapacity.push_back(b->geometry.PlaneCapacity(i, width));
  }
  b->rasterBytes = b->geometry.RasterBytes(width);
  uint64_t size = b->rasterBytes * height;
  if (size > 0xFFFFFFFFull) {
    delete b;
    return nullptr;
  }
  // Without a buffer both capacity and size stay 0, which makes TOrvBandGetCurrentRaster return
  // null.
  b->capacity = buffer != nullptr ? height : 0;
  // Room for the planes of every raster the band holds, made once.
  b->planes.reserve(size_t(b->capacity) * b->geometry.planesPerRaster);
  b->outWidth = width;
  b->buffer = buffer;
  b->size = buffer != nullptr ? uint32_t(size) : 0;
  return b;
}

void* TOrvBandGetCurrentRaster(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->buffer == nullptr) return nullptr;
  // Checked against the capacity, not the height, so a raster not yet delivered already has an
  // address.
  if (b->curRaster >= std::max<uint32_t>(b->capacity, 1) || b->size == 0) return nullptr;
  return b->buffer + b->rasterBytes * b->curRaster;
}

uint32_t TOrvBandGetBandSize(TOrvBandRef b) { return b != nullptr ? b->size : 0; }

uint16_t TOrvBandGetHeight(TOrvBandRef b) {
  if (b == nullptr) return 0;
  // For an output band this counts the rasters delivered so far, not the height it was created
  // with.
  return b->kind == BandKind::kOutput ? uint16_t(b->height) : b->rows;
}

// An output band gets the flag from DeliverRasters at its first nonzero byte.
uint8_t TOrvBandDoesBandHaveData(TOrvBandRef b) { return b != nullptr && b->hasData ? 1 : 0; }

void TOrvBandDelete(TOrvBandRef b) { delete b; }

// Rewinds the read cursor only; delivered rasters, their planes and the height stay.
void TOrvBandReset(TOrvBandRef b) {
  if (b == nullptr) return;
  b->curRaster = 0;
  b->curPlane = 0;
}

const TOrvRasterDescription* TOrvBandDescribeCurrentRaster(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->curRaster >= b->height) return nullptr;
  // The description lives in the band, so the next call overwrites what an earlier one returned.
  TOrvRasterDescription& d = b->description;
  d.dyes = b->geometry.dyes.data();
  d.planes = b->planes.data() + size_t(b->curRaster) * b->geometry.planesPerRaster;
  d.numPlanes = uint16_t(b->geometry.planesPerRaster);
  d.numDyes = uint16_t(b->geometry.dyes.size());
  d.minHorizontalResolution = b->geometry.minH;
  d.minVerticalResolution = b->geometry.minV;
  return &d;
}

static const TOrvPlaneDescription* CurrentPlane(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->curRaster >= b->height) return nullptr;
  // Plane records lie raster after raster: with 4 planes per raster, plane 3 of raster 2 is entry
  // 11.
  return &b->planes[size_t(b->curRaster) * b->geometry.planesPerRaster + b->curPlane];
}

uint8_t* TOrvBandGetCurrentPlane(TOrvBandRef b) {
  const TOrvPlaneDescription* p = CurrentPlane(b);
  return p != nullptr ? p->data : nullptr;
}

uint16_t TOrvBandGetCurrentPlaneSize(TOrvBandRef b) {
  const TOrvPlaneDescription* p = CurrentPlane(b);
  return p != nullptr ? p->size : 0;
}

void TOrvBandGotoNextPlane(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->curRaster >= b->height) return;
  // Past a raster's last plane the cursor moves to plane 0 of the next. Once it reaches the
  // height, the plane getters give null or 0 and further calls do nothing.
  if (++b->curPlane >= b->geometry.planesPerRaster) {
    b->curPlane = 0;
    ++b->curRaster;
  }
}

}  // extern "C"

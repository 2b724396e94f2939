#pragma once
// Helpers of the halftoning framework's tests: dye sets, configurations,
// pages run through the C API in bands, and their planes collected.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/calvane/Calvane.h"

namespace calvane_test {

inline TOrvDyeFormat Dye(int32_t code, uint16_t levels, uint16_t h, uint16_t v, int32_t drop = -1) {
  TOrvDyeFormat d{};
  d.dyeCode = code;
  d.levels = levels;
  d.horizontalResolution = h;
  d.verticalResolution = v;
  d.dropVolume = drop;
  return d;
}

// K, C, M, Y at one resolution, two levels: the normal planes.
inline std::vector<TOrvDyeFormat> Kcmy(uint16_t kRes = 600, uint16_t cRes = 600,
                                       uint16_t levels = 2) {
  return {Dye(0, levels, kRes, kRes), Dye(2, levels, cRes, cRes), Dye(4, levels, cRes, cRes),
          Dye(6, levels, cRes, cRes)};
}

inline TOrvConfig Config(const std::vector<TOrvDyeFormat>& dyes, uint16_t bandWidth) {
  TOrvConfig c{};
  c.recordSize = sizeof(TOrvConfig);
  c.productType = 31;
  c.mediaType = 32;
  c.quality = 6;
  c.dyeFormats = dyes.data();
  c.dyeCount = uint16_t(dyes.size());
  c.bandWidth = bandWidth;
  return c;
}

// An XRGB32 image.
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> px;
  Image(uint32_t w, uint32_t h, uint32_t rgb = 0xFFFFFF)
      : width(w), height(h), px(size_t(w) * h * 4) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) Set(x, y, rgb);
  }
  void Set(uint32_t x, uint32_t y, uint32_t rgb) {
    uint8_t* p = &px[(size_t(y) * width + x) * 4];
    p[0] = 0;
    p[1] = uint8_t(rgb >> 16);
    p[2] = uint8_t(rgb >> 8);
    p[3] = uint8_t(rgb);
  }
  const uint8_t* Row(uint32_t y) const { return &px[size_t(y) * width * 4]; }
};

// One plane as delivered: its dye index, bit, row within the raster, bytes.
struct Plane {
  uint16_t dye, bit, row;
  std::vector<uint8_t> bytes;
  bool operator==(const Plane&) const = default;
};
using Raster = std::vector<Plane>;

// Walks an output band as the engine's iterator does.
inline std::vector<Raster> Collect(TOrvBandRef band) {
  std::vector<Raster> out;
  TOrvBandReset(band);
  for (uint16_t r = 0; r < TOrvBandGetHeight(band); ++r) {
    const TOrvRasterDescription* d = TOrvBandDescribeCurrentRaster(band);
    Raster raster;
    for (uint16_t p = 0; p < d->numPlanes; ++p) {
      const uint8_t* bytes = TOrvBandGetCurrentPlane(band);
      uint16_t size = TOrvBandGetCurrentPlaneSize(band);
      const TOrvPlaneDescription& pd = d->planes[p];
      raster.push_back({pd.dyeIndex, pd.bit, pd.row, std::vector<uint8_t>(bytes, bytes + size)});
      TOrvBandGotoNextPlane(band);
    }
    out.push_back(std::move(raster));
  }
  return out;
}

// One step of a page: a band of image rows (with optional K rows), or white.
struct Step {
  uint32_t firstRow = 0, rows = 0;
  bool skip = false;
};

// Runs one page; returns every raster delivered, -1 rasters' planes
// included.  `status` receives the first non-zero status.
struct PageRun {
  std::vector<TOrvDyeFormat> dyes;
  TOrvConfig config{};
  uint16_t inDpiH = 600, inDpiV = 600;
  const std::vector<uint8_t>* kBits = nullptr;  // 1-bit rows of the image's width
  uint16_t kDpiH = 600, kDpiV = 600;
  TOrvRunParts runner = nullptr;  // what the object's bands run their parts on
  void* runnerContext = nullptr;
  TOrvStatus status = 0;

  uint32_t OutWidth(uint32_t inWidth) const {
    uint16_t maxH = 0;
    for (auto& d : dyes) maxH = std::max(maxH, d.horizontalResolution);
    return uint32_t((uint64_t(inWidth) * maxH + inDpiH - 1) / inDpiH);
  }

  std::vector<Raster> Run(const Image& img, const std::vector<Step>& steps) {
    std::vector<Raster> all;
    TOrvHalftoneRef h = TOrvHalftoneCreate();
    Note(TOrvHalftoneSetRunner(h, runner, runnerContext));
    Note(TOrvHalftoneStartJob(h));
    Note(TOrvHalftoneStartPage(h));
    config.dyeFormats = dyes.data();
    config.dyeCount = uint16_t(dyes.size());
    Note(TOrvHalftoneConfigure(h, &config));
    const uint32_t kRowBytes = (img.width + 7) / 8;
    for (const Step& s : steps) {
      if (s.skip) {
        uint16_t n = TOrvHalftoneGetNumRastersInBuffer(h);
        Emit(h, all, OutWidth(img.width), n,
             [&](TOrvBandRef out) { return TOrvHalftoneSkipWhite(h, uint16_t(s.rows), out); });
        continue;
      }
      TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(uint16_t(img.width), uint16_t(s.rows), inDpiH,
                                                    inDpiV, img.Row(s.firstRow), 1);
      TOrvBandRef k = TOrvKBandCreateWithBuffer(
          uint16_t(kBits ? img.width : 0), uint16_t(kBits ? s.rows : 0), kDpiH, kDpiV,
          kBits ? kBits->data() + size_t(s.firstRow) * kRowBytes : nullptr, kBits != nullptr);
      uint32_t height = s.rows * 4 + 2;
      Emit(h, all, OutWidth(img.width), height,
           [&](TOrvBandRef out) { return TOrvHalftoneProcessBand(h, k, rgb, out); });
      TOrvBandDelete(rgb);
      TOrvBandDelete(k);
    }
    uint16_t n = TOrvHalftoneGetNumRastersInBuffer(h);
    Emit(h, all, uint32_t(config.bandWidth), n,
         [&](TOrvBandRef out) { return TOrvHalftoneEndPage(h, out); });
    Note(TOrvHalftoneEndJob(h));
    TOrvHalftoneDelete(h);
    return all;
  }

 private:
  void Note(TOrvStatus s) {
    if (status == 0) status = s;
  }
  void Emit(TOrvHalftoneRef, std::vector<Raster>& all, uint32_t width, uint32_t height,
            const std::function<TOrvStatus(TOrvBandRef)>& call) {
    uint32_t size =
        TOrvBandCalculateOutputBandSize(dyes.data(), uint16_t(dyes.size()), width, height);
    std::vector<uint8_t> buffer(size);
    TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), uint16_t(dyes.size()), width, height,
                                               buffer.data(), 0);
    Note(call(out));
    for (auto& r : Collect(out)) all.push_back(std::move(r));
    TOrvBandDelete(out);
  }
};

// Bands of `rows` rows over an image of `height` rows.
inline std::vector<Step> Bands(uint32_t height, uint32_t rows) {
  std::vector<Step> steps;
  for (uint32_t y = 0; y < height; y += rows)
    steps.push_back({y, std::min(rows, height - y), false});
  return steps;
}

// Mean ink of a dye over all its planes, 0..1 (levels weighted by bit).
inline double Coverage(const std::vector<Raster>& rasters, uint16_t dye, uint16_t levels,
                       uint32_t pixelsPerRow) {
  double sum = 0;
  uint64_t rows = 0;
  for (const Raster& r : rasters) {
    for (const Plane& p : r) {
      if (p.dye != dye) continue;
      if (p.bit == 0) ++rows;
      uint64_t set = 0;
      for (uint8_t b : p.bytes) set += __builtin_popcount(b);
      sum += double(set) * double(1u << p.bit);
    }
  }
  if (rows == 0) return 0;
  return sum / (double(rows) * pixelsPerRow * (levels - 1));
}

}  // namespace calvane_test

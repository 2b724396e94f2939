#pragma once
// The halftoning framework's own records, shared by its files: a band
// (input or output), one dye while a page is halftoned, and the halftone
// object with its job and page state.  Internal to platform/calvane.
//
//   CalvaneColour.cpp     the tone tables and the colour separation
//   CalvaneDiffusion.cpp  the error diffusion and the rasters it fills
//   CalvaneJob.cpp        the halftone object's C API: job, page, bands
//   CalvaneBand.cpp       the bands' C API

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/calvane/Calvane.h"
#include "platform/calvane/CalvaneResource.h"

namespace calvane {

enum class BandKind { kRGB, kK, kOutput };

// How a dye code separates; kEmpty is the placeholder -1.
enum Ink { kInkK = 0, kInkC = 1, kInkM = 2, kInkY = 3, kInkEmpty = 4, kInkNone = 5 };

inline Ink InkOfCode(int32_t code) {
  switch (code) {
    case -1:
      return kInkEmpty;
    case 0:
    case 1:
    case 10:
      return kInkK;
    case 2:
      return kInkC;
    case 4:
      return kInkM;
    case 6:
      return kInkY;
    default:
      return kInkNone;
  }
}

// The geometry of one dye set, shared by the configuration and the output
// bands made for it.
struct DyeGeometry {
  std::vector<TOrvDyeFormat> dyes;
  std::vector<unsigned> bits;   // planes of a row
  std::vector<unsigned> ratio;  // rows in a raster
  uint16_t minH = 0, minV = 0, maxH = 0;
  unsigned planesPerRaster = 0;

  // Fills the geometry; a status on a set that cannot be halftoned.
  TOrvStatus Build(const TOrvDyeFormat* formats, uint16_t count) {
    if (formats == nullptr || count == 0) return kTOrvStatusNoDyes;
    dyes.assign(formats, formats + count);
    bits.clear();
    ratio.clear();
    minH = minV = 0xFFFF;
    maxH = 0;
    for (const auto& d : dyes) {
      Ink ink = InkOfCode(d.dyeCode);
      if (ink == kInkNone) return kTOrvStatusBadDye;
      if (ink != kInkEmpty && d.levels < 2) return kTOrvStatusBadDye;
      if (d.levels > 16) return kTOrvStatusOversized;
      if (d.horizontalResolution == 0 || d.verticalResolution == 0) return kTOrvStatusBadResolution;
      minH = std::min(minH, d.horizontalResolution);
      maxH = std::max(maxH, d.horizontalResolution);
      minV = std::min(minV, d.verticalResolution);
    }
    uint64_t planes = 0;
    for (const auto& d : dyes) {
      if (d.verticalResolution % minV != 0) return kTOrvStatusBadResolution;
      bits.push_back(LevelsToPlanes(d.levels));
      ratio.push_back(d.verticalResolution / minV);
      planes += uint64_t(bits.back()) * ratio.back();
    }
    if (planes > 0xFFFF) return kTOrvStatusOversized;
    planesPerRaster = unsigned(planes);
    return kTOrvStatusOK;
  }

  // Pixels of dye i in a row `width` pixels wide at the highest resolution.
  uint64_t DyePixels(size_t i, uint64_t width) const {
    uint64_t h = dyes[i].horizontalResolution;
    return (width * h + maxH - 1) / maxH;
  }
  bool Empty(size_t i) const { return dyes[i].dyeCode == -1; }
  uint64_t PlaneCapacity(size_t i, uint64_t width) const {
    return Empty(i) ? 0 : (DyePixels(i, width) + 7) / 8;
  }
  uint64_t RasterBytes(uint64_t width) const {
    uint64_t n = 0;
    for (size_t i = 0; i < dyes.size(); ++i) n += PlaneCapacity(i, width) * bits[i] * ratio[i];
    return n;
  }
  bool SameAs(const DyeGeometry& o) const {
    if (dyes.size() != o.dyes.size()) return false;
    for (size_t i = 0; i < dyes.size(); ++i) {
      const auto &a = dyes[i], &b = o.dyes[i];
      if (a.dyeCode != b.dyeCode || a.levels != b.levels ||
          a.horizontalResolution != b.horizontalResolution ||
          a.verticalResolution != b.verticalResolution)
        return false;
    }
    return true;
  }
};

}  // namespace calvane

struct __TOrvBand {
  calvane::BandKind kind = calvane::BandKind::kRGB;
  // Input bands.
  uint16_t width = 0, rows = 0, hdpi = 0, vdpi = 0;
  const uint8_t* data = nullptr;
  // Output bands.
  calvane::DyeGeometry geometry;
  std::vector<uint64_t> planeCapacity;
  uint32_t capacity = 0;  // rasters
  uint32_t outWidth = 0;
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  uint64_t rasterBytes = 0;
  std::vector<TOrvPlaneDescription> planes;  // filled rasters' planes
  uint32_t height = 0;
  bool hasData = false;
  uint32_t curRaster = 0, curPlane = 0;
  TOrvRasterDescription description{};
};

namespace calvane {

// One dye while a page is halftoned.
struct DyeState {
  Ink ink = kInkNone;
  unsigned bits = 0, ratio = 1;
  uint16_t levels = 2, hdpi = 0, vdpi = 0;
  uint64_t capPixels = 0, capBytes = 0;
  uint16_t rowBytes = 0;                 // bytes of a row of the latest band
  uint32_t errWidth = 0;                 // pixels the error rows were last written for
  uint16_t lut[256];                     // contone value to 12-bit tone
  std::vector<int32_t> errCur, errNext;  // sixteenths of a tone step
  bool errZero = false;                  // errCur's first errWidth entries are known 0
  uint64_t produced = 0;                 // rows of the page made so far
  // Rows made but not yet delivered, from the first undelivered raster on.
  std::vector<uint8_t> pending;  // bits * capBytes a row
  std::vector<uint16_t> pendingSize;
  size_t pendingRows = 0;
  std::vector<uint32_t> columnMap;  // dye column to input column
  uint32_t mapWidth = 0, mapHdpi = 0;
};

// Four 32-bit lanes, in the build's baseline (the compiler's generic
// vectors, no instruction set's own calls); the same 128 bits as eight
// 16-bit parts, or two 64-bit halves.
typedef int32_t Lanes __attribute__((vector_size(16)));
typedef uint16_t Words __attribute__((vector_size(16)));
typedef uint64_t Halves __attribute__((vector_size(16)));

// Up to four two-level dyes diffused together, a dye in each of four lanes:
// entry x of a row is at [4 * x + lane], with one spare entry each side.
// The dyes' own error rows hold the errors between bands.
struct JointRows {
  static constexpr unsigned kLanes = 4;
  std::vector<int32_t> cur, next;
  std::vector<uint8_t> white, spare;  // a lane without a dye reads white, writes aside
  // The tone tables of the lanes' dyes in sixteenths (at most 16 * 4095),
  // each in its lane's 16 bits (0 in the others), so that a pixel's tones
  // are four loads joined.
  uint64_t tones[kLanes][256];
};

enum class Phase { kCreated, kJob, kPage };

struct Sliders {
  int saturation, brightness, tone, adjust[4], density;
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int ClampSlider(int v) { return std::max(-50, std::min(50, v)); }

// Nominal drop volume of a dye (the volume the tone scale is set for).
inline int32_t NominalDropVolume(int32_t code, uint32_t product) {
  if (code == 0) return 15000;
  if (product == 25) return code == 1 ? 5500 : 5000;
  return 5100;
}

}  // namespace calvane

struct __TOrvHalftone {
  calvane::Phase phase = calvane::Phase::kCreated;
  calvane::ResourceTable resource;
  bool configured = false;
  bool started = false;  // a band or a skip reached the page
  TOrvConfig config{};
  calvane::DyeGeometry geometry;
  std::vector<calvane::DyeState> dyes;
  std::vector<std::vector<uint16_t>> curves;
  int inkLimit = 0;  // in contone units (255 = one solid ink)
  calvane::Sliders sliders{};
  // The input grid: rows of the page at inV, known from the first band.
  uint32_t inV = 0;
  uint64_t inRow = 0;
  uint64_t pendingSkip = 0;
  uint64_t emitted = 0;  // rasters delivered or skipped
  uint8_t brightLut[256];
  // The contone inks of the band being halftoned, a row of the grid's
  // width for each of its rows.
  std::vector<uint8_t> contone[4];
  calvane::JointRows joint;
  // Runs the parts of a band (row ranges, dyes); null: on the caller.
  TOrvRunParts runner = nullptr;
  void* runnerContext = nullptr;

  void ResetPage() {
    started = false;
    inV = 0;
    inRow = 0;
    pendingSkip = 0;
    emitted = 0;
    for (auto& d : dyes) {
      std::fill(d.errCur.begin(), d.errCur.end(), 0);
      std::fill(d.errNext.begin(), d.errNext.end(), 0);
      d.produced = 0;
      d.pending.clear();
      d.pendingSize.clear();
      d.pendingRows = 0;
    }
  }

  unsigned Held() const {
    size_t held = 0;
    for (const auto& d : dyes) held = std::max(held, (d.pendingRows + d.ratio - 1) / d.ratio);
    return unsigned(held);
  }
  uint64_t Completable() const {
    size_t n = SIZE_MAX;
    for (const auto& d : dyes) n = std::min(n, d.pendingRows / d.ratio);
    return n;
  }
  // Dye rows that input rows [0, row) of the page make.
  static uint64_t RowsFor(uint64_t row, uint32_t dyeV, uint32_t inV) {
    return (row * dyeV + inV - 1) / inV;
  }
  // Rasters complete once the input reaches `row`.
  uint64_t CompletedAt(uint64_t row) const {
    uint64_t n = UINT64_MAX;
    for (const auto& d : dyes) n = std::min(n, RowsFor(row, d.vdpi, inV) / d.ratio);
    return n;
  }
};

namespace calvane {

// The tone table of every dye and the brightness table, from the
// configuration and the curves (CalvaneColour.cpp).
void BuildLuts(__TOrvHalftone& h);
// Separates row `row` of the band's grid into the four contone inks, rows
// of `gridW` bytes at out[ink] (CalvaneColour.cpp).  Reads only the
// configuration, the tables and the bands: rows may be separated at once
// on different threads.
void SeparateRow(const __TOrvHalftone& h, const __TOrvBand* rgb, const __TOrvBand* k,
                 uint32_t gridW, uint16_t gridH, uint16_t gridV, uint32_t row,
                 uint8_t* const out[4]);

// Diffuses one dye row into its planes (CalvaneDiffusion.cpp).
void DiffuseRow(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w, bool rightToLeft,
                uint8_t* out);
// Diffuses the same row of `n` (2 to 4) two-level dyes at the input's
// resolution, each into its planes, as DiffuseRow does each on its own
// (CalvaneDiffusion.cpp).  JointBegin takes the dyes' error rows for rows
// `w` pixels wide and their tone tables; JointEnd gives the error rows
// back.
void JointBegin(JointRows& j, DyeState* const dyes[], unsigned n, uint32_t w);
void DiffuseJointRow(JointRows& j, DyeState* const dyes[], unsigned n, const uint8_t* const src[],
                     uint32_t w, bool rightToLeft, uint8_t* const out[]);
// The joint diffusion's two builds, the same planes and errors: for AVX2
// and for the baseline.  DiffuseJointRow runs the first where the
// processor has AVX2; DiffuseJointRowWith the one asked for, where
// JointBuildRuns (the tests).
enum class JointBuild { kBaseline, kAVX2 };
bool JointBuildRuns(JointBuild build);
void DiffuseJointRowWith(JointBuild build, JointRows& j, unsigned n, const uint8_t* const src[],
                         uint32_t w, bool rightToLeft, uint8_t* const out[]);
void JointEnd(JointRows& j, DyeState* const dyes[], unsigned n, uint32_t w);
// A new pending row of the dye, zeroed, whose planes carry `size` bytes.
uint8_t* AppendRow(DyeState& d, uint16_t size);
// A white pending row; the error rows start again from zero.
void AppendWhiteRow(DyeState& d);
// Moves the first `count` pending rasters into the band (or drops them for
// null).
void DeliverRasters(__TOrvHalftone& h, __TOrvBand* band, uint64_t count);

}  // namespace calvane

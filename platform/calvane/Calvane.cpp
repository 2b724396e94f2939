// The halftoning framework: colour separation, tone curves and serpentine
// Floyd-Steinberg error diffusion whose error rows run on across the bands
// of a page.  See docs/halftoning.md for what each stage does.

#include "platform/calvane/Calvane.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/calvane/CalvaneResource.h"

namespace {

// Halftones a page handed over in bands of 4-byte RGB pixels and 1-bit K into bit planes for a
// configured set of dyes. A halftone object goes from created to job to page. Configuring inside a
// page builds the dye geometry and tone tables that the band calls then rely on. Input rows are
// separated into K, C, M and Y and diffused into dye rows, which wait in the object until every
// dye has a full raster, and that raster is then copied to the output band. Row counters run from
// the top of the page, so band borders leave no seam. Callers read the output band plane by plane
// through its cursor.
enum class BandKind { kRGB, kK, kOutput };

// How a dye code separates; kEmpty is the placeholder -1.
enum Ink { kInkK = 0, kInkC = 1, kInkM = 2, kInkY = 3, kInkEmpty = 4, kInkNone = 5 };

// Three codes share the K ink, so several K dyes can sit in one set and read the same contone
// channel. An unlisted code gives kInkNone, which DyeGeometry::Build refuses.
Ink InkOfCode(int32_t code) {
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
  // The three vectors run in parallel, one entry per dye in the caller's order; that index is also
  // the dyeIndex of the delivered planes.
  std::vector<TOrvDyeFormat> dyes;
  std::vector<unsigned> bits;   // planes of a row
  std::vector<unsigned> ratio;  // rows in a raster
  // The lowest vertical resolution sets the height of a raster, and the highest horizontal
  // resolution is the unit in which band widths are given.
  uint16_t minH = 0, minV = 0, maxH = 0;
  unsigned planesPerRaster = 0;

  // Fills the geometry; a status on a set that cannot be halftoned.
  TOrvStatus Build(const TOrvDyeFormat* formats, uint16_t count) {
    if (formats == nullptr || count == 0) return kTOrvStatusNoDyes;
    dyes.assign(formats, formats + count);
    bits.clear();
    ratio.clear();
    // Start at the top of the 16-bit range so that the first dye replaces both minima.
    minH = minV = 0xFFFF;
    maxH = 0;
    for (const auto& d : dyes) {
      Ink ink = InkOfCode(d.dyeCode);
      if (ink == kInkNone) return kTOrvStatusBadDye;
      // An ink needs at least two levels, dot or no dot. The placeholder is exempt and may have 0
      // or 1 levels, which gives it no planes at all.
      if (ink != kInkEmpty && d.levels < 2) return kTOrvStatusBadDye;
      if (d.levels > 16) return kTOrvStatusOversized;
      if (d.horizontalResolution == 0 || d.verticalResolution == 0) return kTOrvStatusBadResolution;
      minH = std::min(minH, d.horizontalResolution);
      maxH = std::max(maxH, d.horizontalResolution);
      minV = std::min(minV, d.verticalResolution);
    }
    // A second pass, because the ratios need the final minV. With dyes at 600 and 300 dpi
    // vertically, minV is 300 and the ratios are 2 and 1; a 450 dpi dye beside the 300 one is
    // refused, as its rows would not fill a raster evenly.
    uint64_t planes = 0;
    for (const auto& d : dyes) {
      if (d.verticalResolution % minV != 0) return kTOrvStatusBadResolution;
      bits.push_back(LevelsToPlanes(d.levels));
      ratio.push_back(d.verticalResolution / minV);
      planes += uint64_t(bits.back()) * ratio.back();
    }
    // The count is handed out as a 16-bit numPlanes, so a larger one could not be described.
    if (planes > 0xFFFF) return kTOrvStatusOversized;
    planesPerRaster = unsigned(planes);
    return kTOrvStatusOK;
  }

  // Pixels of dye i in a row `width` pixels wide at the highest resolution.
  uint64_t DyePixels(size_t i, uint64_t width) const {
    uint64_t h = dyes[i].horizontalResolution;
    // Rounds up so that a partial last pixel still gets room: a 300 dpi dye in a set whose maximum
    // is 600 has 1200 pixels for a width of 2400, and 1201 for 2401.
    return (width * h + maxH - 1) / maxH;
  }
  bool Empty(size_t i) const { return dyes[i].dyeCode == -1; }
  // Bytes of one bit plane of one row. The placeholder takes no storage, though its planes are
  // still counted and described.
  uint64_t PlaneCapacity(size_t i, uint64_t width) const {
    return Empty(i) ? 0 : (DyePixels(i, width) + 7) / 8;
  }
  // Must equal the distance DeliverRaster advances over one raster: the plane capacity times bits
  // times rows, summed over the dyes.
  uint64_t RasterBytes(uint64_t width) const {
    uint64_t n = 0;
    for (size_t i = 0; i < dyes.size(); ++i) n += PlaneCapacity(i, width) * bits[i] * ratio[i];
    return n;
  }
  // Compares just the fields that shape the memory layout. Curves, drop volumes and calibration
  // may differ between a band and the configuration without changing where a plane lies.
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

}  // namespace

// One type serves input and output, told apart by kind. The pixel memory belongs to the caller in
// both cases: the band keeps a pointer and deleting the band does not free it.
struct __TOrvBand {
  BandKind kind = BandKind::kRGB;
  // Input bands.
  uint16_t width = 0, rows = 0, hdpi = 0, vdpi = 0;
  // Null when the band was created without data; ValidInput then treats the band as absent.
  const uint8_t* data = nullptr;
  // Output bands.
  DyeGeometry geometry;
  // Bytes set aside for a plane of each dye. A delivered row may be shorter, so readers go by the
  // size in the plane description.
  std::vector<uint64_t> planeCapacity;
  uint32_t capacity = 0;  // rasters
  uint32_t outWidth = 0;
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  uint64_t rasterBytes = 0;
  std::vector<TOrvPlaneDescription> planes;  // filled rasters' planes
  // Rasters filled so far, and so also the slot the next delivered raster goes to; it never passes
  // capacity because CheckOutput runs before delivery.
  uint32_t height = 0;
  bool hasData = false;
  // The read cursor, independent of filling. curPlane stays below planesPerRaster, and curRaster
  // equal to height means that the reader has reached the end.
  uint32_t curRaster = 0, curPlane = 0;
  TOrvRasterDescription description{};
};

namespace {

// One dye while a page is halftoned.
struct DyeState {
  Ink ink = kInkNone;
  unsigned bits = 0, ratio = 1;
  uint16_t levels = 2, hdpi = 0, vdpi = 0;
  // Limits fixed by the configured bandWidth. capBytes is also the distance between the planes of
  // a pending row, whatever the width of the current band.
  uint64_t capPixels = 0, capBytes = 0;
  uint16_t rowBytes = 0;                 // bytes of a row of the latest band
  uint32_t errWidth = 0;                 // pixels the error rows were last written for
  uint16_t lut[256];                     // contone value to 12-bit tone
  std::vector<int32_t> errCur, errNext;  // sixteenths of a tone step
  // Counts from the top of the page and includes skipped rows; its parity chooses the diffusion
  // direction.
  uint64_t produced = 0;                 // rows of the page made so far
  // Rows made but not yet delivered, from the first undelivered raster on.
  std::vector<uint8_t> pending;  // bits * capBytes a row
  std::vector<uint16_t> pendingSize;
  size_t pendingRows = 0;
  // Kept from row to row and rebuilt when the row width or the input's horizontal resolution
  // changes.
  std::vector<uint32_t> columnMap;  // dye column to input column
  uint32_t mapWidth = 0, mapHdpi = 0;
};

// StartJob and StartPage step forward, EndPage and EndJob step back, and a call made in the wrong
// phase returns kTOrvStatusOutOfOrder without changing the object.
enum class Phase { kCreated, kJob, kPage };

// The configuration's adjustments after clamping: -50 to 50, and -2 to 2 for density. adjust is
// indexed by Ink, from K to Y.
struct Sliders {
  int saturation, brightness, tone, adjust[4], density;
};

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
int ClampSlider(int v) { return std::max(-50, std::min(50, v)); }

// Nominal drop volume of a dye (the volume the tone scale is set for).
int32_t NominalDropVolume(int32_t code, uint32_t product) {
  if (code == 0) return 15000;
  if (product == 25) return code == 1 ? 5500 : 5000;
  return 5100;
}

}  // namespace

struct __TOrvHalftone {
  Phase phase = Phase::kCreated;
  calvane::ResourceTable resource;
  bool configured = false;
  bool started = false;  // a band or a skip reached the page
  TOrvConfig config{};
  DyeGeometry geometry;
  std::vector<DyeState> dyes;
  std::vector<std::vector<uint16_t>> curves;
  // May exceed 255, since it bounds the sum of four inks: 200 percent gives 510.
  int inkLimit = 0;  // in contone units (255 = one solid ink)
  Sliders sliders{};
  // The input grid: rows of the page at inV, known from the first band.
  uint32_t inV = 0;
  // Input rows consumed since the top of the page, skipped ones included, in units of inV.
  uint64_t inRow = 0;
  // Rows skipped before the first band. Without a resolution they cannot yet be turned into dye
  // rows, so StartGrid converts them later.
  uint64_t pendingSkip = 0;
  uint64_t emitted = 0;  // rasters delivered or skipped
  uint8_t brightLut[256];
  // One row of separated ink at the input's resolution, indexed by Ink and overwritten for the
  // next row.
  std::vector<uint8_t> contone[4];

  // Drops held rows and diffusion errors along with the counters, so nothing of one page reaches
  // the next. The tables made by the configuration stay.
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

  // Rasters begun but not delivered, counted by the dye that is furthest ahead and rounded up:
  // three pending rows at ratio 2 make two held rasters.
  unsigned Held() const {
    size_t held = 0;
    for (const auto& d : dyes) held = std::max(held, (d.pendingRows + d.ratio - 1) / d.ratio);
    return unsigned(held);
  }
  // Rasters for which every dye has all its rows; the slowest dye decides.
  uint64_t Completable() const {
    size_t n = SIZE_MAX;
    for (const auto& d : dyes) n = std::min(n, d.pendingRows / d.ratio);
    return n;
  }
  // Dye rows that input rows [0, row) of the page make.
  static uint64_t RowsFor(uint64_t row, uint32_t dyeV, uint32_t inV) {
    // Rounds up, so a dye row is made from the input row its top edge falls in. With 600 dpi
    // input, a 300 dpi dye has 1, 1, 2, 2 rows after 1 to 4 input rows; with 300 dpi input, a 600
    // dpi dye gains two per input row.
    return (row * dyeV + inV - 1) / inV;
  }
  // Rasters complete once the input reaches `row`.
  uint64_t CompletedAt(uint64_t row) const {
    uint64_t n = UINT64_MAX;
    for (const auto& d : dyes) n = std::min(n, RowsFor(row, d.vdpi, inV) / d.ratio);
    return n;
  }
};

namespace {

void BuildLuts(__TOrvHalftone& h) {
  const TOrvConfig& c = h.config;
  Sliders& s = h.sliders;
  s.saturation = ClampSlider(c.saturation);
  s.brightness = ClampSlider(c.brightness);
  s.tone = ClampSlider(c.colorTone);
  s.adjust[kInkK] = ClampSlider(c.blackAdjustment);
  s.adjust[kInkC] = ClampSlider(c.cyanAdjustment);
  s.adjust[kInkM] = ClampSlider(c.magentaAdjustment);
  s.adjust[kInkY] = ClampSlider(c.yellowAdjustment);
  s.density = std::max(-2, std::min(2, int(c.inkDensity)));
  for (int v = 0; v < 256; ++v) {
    int b = s.brightness;
    // Positive settings move a value toward 255 and negative ones toward 0: 100 becomes 177 at 25
    // and 50 at -25.
    h.brightLut[v] = uint8_t(b >= 0 ? v + (255 - v) * b / 50 : v * (50 + b) / 50);
  }
  // Uses the resource table as it is now, so a resource must be set in the job before the page is
  // configured.
  h.inkLimit = h.resource.InkLimitPercent(c.mediaType) * 255 / 100;
  for (size_t i = 0; i < h.dyes.size(); ++i) {
    DyeState& d = h.dyes[i];
    const TOrvDyeFormat& f = h.geometry.dyes[i];
    const std::vector<uint16_t>& curve = h.curves[i];
    int adjust = d.ink < 4 ? s.adjust[d.ink] : 0;
    for (int v = 0; v < 256; ++v) {
      // Zero contone must give tone 0, whatever the curve holds at its start: DiffuseRowT takes 0
      // as white and places no dot.
      if (v == 0 || d.ink == kInkEmpty) {
        d.lut[v] = 0;
        continue;
      }
      // Applies the ink slider and density as percentages, then moves from the 255 scale to 12
      // bits. For v 128, adjustment 10 and density 1, 128 * 110 * 110 / 10000 is 154, which gives
      // a tone of 2473.
      int64_t t = int64_t(v) * (100 + adjust) * (100 + 10 * s.density) / 10000;
      t = std::min<int64_t>(t, 255) * 4095 / 255;
      if (curve.size() >= 2) {
        // Interpolates between curve points spread evenly over 0 to 4095. With three points and t
        // 3000, pos is 6000, so i0 is 1 and the result lies 1905/4095 of the way to the last
        // point. At t 4095, i0 is already the last point, hence the clamp on i1.
        uint64_t pos = uint64_t(t) * (curve.size() - 1);
        size_t i0 = size_t(pos / 4095);
        uint64_t frac = pos % 4095;
        size_t i1 = std::min(i0 + 1, curve.size() - 1);
        int64_t cv =
            (int64_t(curve[i0]) * int64_t(4095 - frac) + int64_t(curve[i1]) * int64_t(frac)) / 4095;
        // The calibration value is the curve output that counts as full tone: with 4000, an output
        // of 2000 becomes 2047. Zero means no calibration, and also avoids a division by zero.
        uint32_t cal = f.calibrationValue ? f.calibrationValue : 4095;
        t = cv * 4095 / cal;
      }
      // Larger drops need fewer dots for the same ink, so a dye with twice the nominal volume gets
      // half the tone.
      if (f.dropVolume > 0)
        t = t * NominalDropVolume(f.dyeCode, h.config.productType) / f.dropVolume;
      // Curve, calibration and drop volume can push the tone out of range; the diffusion counts on
      // 0 to 4095.
      d.lut[v] = uint16_t(std::max<int64_t>(0, std::min<int64_t>(t, 4095)));
    }
  }
}

// Separates one input row into the four contone inks.
void SeparateRow(__TOrvHalftone& h, const __TOrvBand* rgb, const __TOrvBand* k, uint32_t gridW,
                 uint16_t gridH, uint16_t gridV, uint32_t row) {
  for (auto& c : h.contone) c.resize(gridW);
  uint8_t* outK = h.contone[kInkK].data();
  uint8_t* outC = h.contone[kInkC].data();
  uint8_t* outM = h.contone[kInkM].data();
  uint8_t* outY = h.contone[kInkY].data();
  const uint8_t* rgbRow = nullptr;
  bool rgbSame = false;
  if (rgb != nullptr) {
    // Finds the band row by resolution, as the RGB and K bands may differ. Past the band's last
    // row the pointer stays null and the row reads as white.
    uint32_t r = uint32_t(uint64_t(row) * rgb->vdpi / gridV);
    if (r < rgb->rows) rgbRow = rgb->data + size_t(r) * rgb->width * 4;
    rgbSame = rgb->hdpi == gridH && rgb->width == gridW;
  }
  const uint8_t* kRow = nullptr;
  if (k != nullptr) {
    uint32_t r = uint32_t(uint64_t(row) * k->vdpi / gridV);
    if (r < k->rows) kRow = k->data + size_t(r) * ((k->width + 7u) / 8u);
  }
  const TOrvConfig& c = h.config;
  const Sliders& s = h.sliders;
  const bool plain = s.saturation == 0 && s.tone == 0;
  const bool gray = c.grayscale != 0;
  const bool composite = gray && c.grayscaleMode2 != 0;
  const bool fortify = c.kFortification != 0;
  const int limit = h.inkLimit;
  const bool identityBright = s.brightness == 0;
  // No 24-bit pixel can equal this start value, so the first colour is always computed. Later
  // pixels of the same colour reuse the four results.
  uint32_t last = 0xFFFFFFFFu;
  uint8_t lk = 0, lc = 0, lm = 0, ly = 0;
  for (uint32_t x = 0; x < gridW; ++x) {
    bool kBit = false;
    if (kRow != nullptr) {
      uint32_t kx = k->hdpi == gridH ? x : uint32_t(uint64_t(x) * k->hdpi / gridH);
      if (kx < k->width) kBit = (kRow[kx >> 3] >> (7 - (kx & 7))) & 1;
    }
    // A set K bit overrides the colour beneath it: solid black and no other ink, without passing
    // through the adjustments or the ink limit.
    if (kBit) {
      outK[x] = 255;
      outC[x] = outM[x] = outY[x] = 0;
      continue;
    }
    // White is the default, so columns beyond the RGB band, or a page with K data alone, get no
    // ink from here.
    uint32_t px = 0x00FFFFFFu;
    if (rgbRow != nullptr) {
      uint32_t rx = rgbSame ? x : uint32_t(uint64_t(x) * rgb->hdpi / gridH);
      if (rx < rgb->width) {
        const uint8_t* p = rgbRow + size_t(rx) * 4;
        // The first byte of a pixel is ignored; red, green and blue are bytes 1 to 3.
        px = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      }
    }
    if (px != last) {
      last = px;
      int r = px >> 16, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (!identityBright) {
        r = h.brightLut[r];
        g = h.brightLut[g];
        b = h.brightLut[b];
      }
      // The weights add up to 256, so the shift by 8 keeps white at 255 and black at 0.
      if (gray) r = g = b = (77 * r + 150 * g + 29 * b + 128) >> 8;
      int cc = 255 - r, mm = 255 - g, yy = 255 - b;
      int kk = std::min(cc, std::min(mm, yy));
      // Composite gray is printed with the three colours alone; otherwise the part common to all
      // three moves into K.
      if (composite) {
        kk = 0;
      } else {
        cc -= kk;
        mm -= kk;
        yy -= kk;
      }
      if (!plain) {
        cc = Clamp255(cc * (50 + s.saturation) / 50);
        mm = Clamp255(mm * (50 + s.saturation) / 50);
        yy = Clamp255(yy * (50 + s.saturation) / 50);
        // A positive tone takes away cyan and adds yellow; at 50 cyan is halved and yellow grows
        // by half.
        cc = Clamp255(cc * (100 - s.tone) / 100);
        yy = Clamp255(yy * (100 + s.tone) / 100);
      }
      if (fortify && kk > 0) {
        // Puts a quarter of the black under it in each colour. It must come before the total is
        // taken so that the ink limit covers it too.
        cc = Clamp255(cc + kk / 4);
        mm = Clamp255(mm + kk / 4);
        yy = Clamp255(yy + kk / 4);
      }
      int total = cc + mm + yy + kk;
      if (total > limit) {
        if (kk >= limit) {
          kk = limit;
          cc = mm = yy = 0;
        } else {
          // Black is kept whole and the colours share what is left. With a limit of 510, K 100 and
          // three colours of 200, room is 410 and sum 600, so each colour drops to 136. sum cannot
          // be 0 here, since total exceeds limit while kk is below it.
          const int room = limit - kk, sum = cc + mm + yy;
          const int scale = (room << 16) / sum;  // below 1.0 in 16.16
          cc = (cc * scale) >> 16;
          mm = (mm * scale) >> 16;
          yy = (yy * scale) >> 16;
        }
      }
      lk = uint8_t(kk);
      lc = uint8_t(cc);
      lm = uint8_t(mm);
      ly = uint8_t(yy);
    }
    outK[x] = lk;
    outC[x] = lc;
    outM[x] = lm;
    outY[x] = ly;
  }
}

// Diffuses one dye row of `w` pixels into its planes (bits rows of capBytes,
// zeroed by the caller).  The tone of pixel x is lut[src[x]] (src[map[x]]
// when the dye's resolution differs from the input's).  The error of a pixel
// goes 7/16 to the next pixel of the row and 3, 5, 1 sixteenths to the row
// below; the row below's entries are written once each, when complete.
template <bool kIdentity, bool kTwoLevels>
void DiffuseRowT(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w, bool rightToLeft,
                 uint8_t* out) {
  // Index 0 of the error rows is padding, so pixel x is at x + 1 in the vector.
  const int32_t* cur = d.errCur.data() + 1;
  int32_t* next = d.errNext.data() + 1;
  const uint16_t* lut = d.lut;
  const int steps = d.levels - 1;
  const unsigned bits = d.bits;
  const uint64_t capBytes = d.capBytes;
  int x = rightToLeft ? int(w) - 1 : 0;
  const int dir = rightToLeft ? -1 : 1;
  int32_t right = 0;                        // 7/16 of the previous pixel's error, in sixteenths
  int32_t p1 = 0, p2 = 0;                   // errors of the previous two pixels
  const int flushAt = rightToLeft ? 0 : 7;  // the bit that ends a byte
  unsigned acc = 0;                         // bits of the current byte
  for (uint32_t n = 0; n < w; ++n, x += dir) {
    const int t = lut[src[kIdentity ? x : map[x]]];
    int32_t e = 0;
    if (t != 0) {  // white: no ink, and the error that reached it is dropped
      // Errors are kept in sixteenths, so the shift brings them back to tone steps and rounds
      // toward minus infinity.
      const int v = t + ((cur[x] + right) >> 4);
      if (kTwoLevels) {
        // The error is what the chosen dot leaves over: a value of 2048 prints and passes on
        // -2047, while 2047 stays blank and passes on 2047.
        const int q = v >= 2048;
        e = v - (q ? 4095 : 0);
        acc |= unsigned(q) << (7 - (x & 7));
      } else {
        // Rounds to the nearest level; the clamp is needed because the added error can take v
        // below 0 or above 4095. With four levels, v 2000 gives q 1, which stands for 1365, and an
        // error of 635.
        int q = (v * steps + 2047) / 4095;
        q = q < 0 ? 0 : (q > steps ? steps : q);
        e = v - q * 4095 / steps;
        if (q != 0) {
          // Plane 0 takes the highest bit of q, the order DeliverRaster reports. Bits are only
          // ever set here, hence the need for a zeroed row.
          const uint8_t mask = uint8_t(0x80u >> (x & 7));
          for (unsigned b = 0; b < bits; ++b)
            if ((q >> (bits - 1 - b)) & 1) out[b * capBytes + (unsigned(x) >> 3)] |= mask;
        }
      }
    }
    right = 7 * e;
    // Now that the pixel ahead is known, the entry below the previous pixel is complete: 1/16 from
    // the one before it, 5/16 from itself, 3/16 from this one. It is assigned, not added, so the
    // old contents of errNext need no clearing.
    if (n != 0) next[x - dir] = p2 + 5 * p1 + 3 * e;
    p2 = p1;
    p1 = e;
    // Two-level rows are written a whole byte at a time. The second condition writes out a last
    // byte that the row fills only in part.
    if (kTwoLevels && ((x & 7) == flushAt || n + 1 == w)) {
      out[unsigned(x) >> 3] = uint8_t(acc);
      acc = 0;
    }
  }
  // The last pixel has none ahead of it. x has already stepped past the end, so x - dir is that
  // last pixel.
  if (w != 0) next[x - dir] = p2 + 5 * p1;
  // The row below becomes the current one for the dye's next row, in this band or a later one.
  d.errCur.swap(d.errNext);
}

// Picks the loop once per row, so that neither the column map nor the level count is tested per
// pixel. A null map means that dye and input columns coincide.
void DiffuseRow(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w, bool rightToLeft,
                uint8_t* out) {
  const bool identity = map == nullptr;
  if (d.levels == 2) {
    identity ? DiffuseRowT<true, true>(d, src, map, w, rightToLeft, out)
             : DiffuseRowT<false, true>(d, src, map, w, rightToLeft, out);
  } else {
    identity ? DiffuseRowT<true, false>(d, src, map, w, rightToLeft, out)
             : DiffuseRowT<false, false>(d, src, map, w, rightToLeft, out);
  }
}

// Returns the new row, already zeroed. The pointer goes into pending and holds only until the next
// append or delivery. For the placeholder the stride is 0, so rows are counted without storage.
uint8_t* AppendRow(DyeState& d, uint16_t size) {
  size_t stride = d.bits * d.capBytes;
  d.pending.resize((d.pendingRows + 1) * stride, 0);
  d.pendingSize.push_back(size);
  ++d.pendingRows;
  return d.pending.data() + (d.pendingRows - 1) * stride;
}

// White takes no error and passes none on, so both error rows are cleared, just as a white pixel
// in the diffusion drops its error. The row still reports the byte size of the latest band.
void AppendWhiteRow(DyeState& d) {
  AppendRow(d, d.ink == kInkEmpty ? 0 : d.rowBytes);
  std::fill(d.errCur.begin(), d.errCur.end(), 0);
  std::fill(d.errNext.begin(), d.errNext.end(), 0);
  ++d.produced;
}

// Moves the first pending raster into the band (or drops it for null).
void DeliverRaster(__TOrvHalftone& h, __TOrvBand* band) {
  if (band != nullptr) {
    // The planes are laid down by dye, then row, then bit, highest bit first. CurrentPlane depends
    // on exactly planesPerRaster descriptions being added per raster.
    uint8_t* base = band->buffer + band->rasterBytes * band->height;
    for (size_t i = 0; i < h.dyes.size(); ++i) {
      DyeState& d = h.dyes[i];
      uint64_t cap = band->planeCapacity[i];
      for (unsigned r = 0; r < d.ratio; ++r) {
        const uint8_t* row = d.pending.data() + r * d.bits * d.capBytes;
        uint16_t size = d.ink == kInkEmpty ? 0 : d.pendingSize[r];
        for (unsigned b = 0; b < d.bits; ++b) {
          TOrvPlaneDescription p{};
          p.dyeIndex = uint16_t(i);
          p.bit = uint16_t(d.bits - 1 - b);
          p.row = uint16_t(r);
          p.size = size;
          if (size != 0) {
            std::memcpy(base, row + b * d.capBytes, size);
            // Once a non-zero byte has been found the band stays marked, and later planes are not
            // scanned.
            if (!band->hasData)
              for (uint16_t j = 0; j < size; ++j)
                if (base[j] != 0) {
                  band->hasData = true;
                  break;
                }
            p.data = base;
          }
          // Advances by the full capacity even when the row is shorter or empty, so every plane
          // keeps a fixed place in the raster.
          base += cap;
          band->planes.push_back(p);
        }
      }
    }
    ++band->height;
  }
  // Runs for a null band too, so a dropped raster leaves the queues and counts as emitted just as
  // a delivered one does. Every dye must have ratio rows pending.
  for (auto& d : h.dyes) {
    size_t stride = d.bits * d.capBytes;
    d.pending.erase(d.pending.begin(), d.pending.begin() + stride * d.ratio);
    d.pendingSize.erase(d.pendingSize.begin(), d.pendingSize.begin() + d.ratio);
    d.pendingRows -= d.ratio;
  }
  ++h.emitted;
}

// Callers run this before they make or move rows, so a refusal leaves nothing half delivered. A
// null band is accepted only when there is nothing to deliver.
TOrvStatus CheckOutput(const __TOrvHalftone& h, const __TOrvBand* band, uint64_t rasters) {
  if (band == nullptr) return rasters ? kTOrvStatusNullArgument : kTOrvStatusOK;
  if (band->kind != BandKind::kOutput) return kTOrvStatusNullArgument;
  if (!band->geometry.SameAs(h.geometry)) return kTOrvStatusBandMismatch;
  if (rasters > uint64_t(band->capacity) - band->height) return kTOrvStatusOversized;
  // Held rows can come from an earlier, wider band, so their sizes are checked against the planes
  // of this output band as well.
  for (size_t i = 0; i < h.dyes.size() && rasters; ++i)
    for (uint16_t s : h.dyes[i].pendingSize)
      if (s > band->planeCapacity[i]) return kTOrvStatusOversized;
  return kTOrvStatusOK;
}

// Makes the page's input grid known at its first band.
void StartGrid(__TOrvHalftone& h, uint32_t vdpi) {
  // Runs once per page. Take a skip of 3 rows at 600 dpi with dyes at 600 and 300 dpi: they have
  // reached 3 and 2 rows, so one raster is complete and counts as emitted. Each dye then gets one
  // white row for the raster that was begun.
  if (h.inV == 0) {
    h.inV = vdpi;
    h.inRow = h.pendingSkip;
    for (auto& d : h.dyes) d.produced = __TOrvHalftone::RowsFor(h.inRow, d.vdpi, h.inV);
    h.emitted = h.CompletedAt(h.inRow);
    // Rows of a raster the skip began: white, still held.
    for (auto& d : h.dyes) {
      uint64_t first = h.emitted * d.ratio;
      uint64_t have = d.produced;
      // Steps back to the first row of the raster in progress, as AppendWhiteRow counts the rows
      // up again.
      d.produced = first;
      while (d.produced < have) AppendWhiteRow(d);
    }
    h.pendingSkip = 0;
  }
}

bool ValidInput(const __TOrvBand* b, BandKind kind) {
  return b != nullptr && b->kind == kind && b->width != 0 && b->rows != 0 && b->data != nullptr &&
         b->hdpi != 0 && b->vdpi != 0;
}

}  // namespace

extern "C" {

// The number of bits needed for the values 0 to levels - 1: 2 levels take 1 plane, 3 and 4 take 2,
// 16 take 4, and 0 or 1 take none.
uint16_t LevelsToPlanes(uint16_t levels) {
  uint16_t planes = 0;
  while (levels > 1 && (1u << planes) < levels) ++planes;
  return planes;
}

TOrvHalftoneRef TOrvHalftoneCreate(void) { return new (std::nothrow) __TOrvHalftone(); }

void TOrvHalftoneDelete(TOrvHalftoneRef h) { delete h; }

TOrvStatus TOrvHalftoneStartJob(TOrvHalftoneRef h) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kCreated) return kTOrvStatusOutOfOrder;
  h->phase = Phase::kJob;
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneSetResource(TOrvHalftoneRef h, const char* path) {
  if (h == nullptr || path == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kJob) return kTOrvStatusOutOfOrder;
  // Loads into a local table first, so a file that fails to load leaves the earlier resource in
  // place.
  calvane::ResourceTable table;
  if (!table.Load(path)) return kTOrvStatusBadResource;
  h->resource = table;
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneStartPage(TOrvHalftoneRef h) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kJob) return kTOrvStatusOutOfOrder;
  h->phase = Phase::kPage;
  h->configured = false;
  h->ResetPage();
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneConfigure(TOrvHalftoneRef h, const TOrvConfig* config) {
  if (h == nullptr || config == nullptr) return kTOrvStatusNullArgument;
  // Allowed again within a page until a band or a skip arrives; after that the held rows depend on
  // the geometry.
  if (h->phase != Phase::kPage || h->started) return kTOrvStatusOutOfOrder;
  if (config->recordSize != sizeof(TOrvConfig)) return kTOrvStatusBadRecord;
  DyeGeometry g;
  TOrvStatus st = g.Build(config->dyeFormats, config->dyeCount);
  if (st != kTOrvStatusOK) return st;
  try {
    // Everything is built in locals and moved in at the end, so a refused record or dye set leaves
    // the previous configuration working. Running out of memory marks the object unconfigured.
    std::vector<DyeState> dyes(g.dyes.size());
    std::vector<std::vector<uint16_t>> curves(g.dyes.size());
    for (size_t i = 0; i < dyes.size(); ++i) {
      const TOrvDyeFormat& f = g.dyes[i];
      DyeState& d = dyes[i];
      d.ink = InkOfCode(f.dyeCode);
      d.bits = g.bits[i];
      d.ratio = g.ratio[i];
      d.levels = f.levels;
      d.hdpi = f.horizontalResolution;
      d.vdpi = f.verticalResolution;
      d.capPixels = g.DyePixels(i, config->bandWidth);
      d.capBytes = g.PlaneCapacity(i, config->bandWidth);
      d.rowBytes = uint16_t(d.capBytes);
      // The two extra entries pad the row at either end.
      d.errCur.assign(d.capPixels + 2, 0);
      d.errNext.assign(d.capPixels + 2, 0);
      if (f.curveData != nullptr && f.curveSize != 0)
        curves[i].assign(f.curveData, f.curveData + f.curveSize);
      // The curve now lives in curves, and the caller's pointer is cleared because its memory may
      // not outlive this call. The same goes for dyeFormats below.
      g.dyes[i].curveData = nullptr;
    }
    h->config = *config;
    h->config.dyeFormats = nullptr;
    h->geometry = std::move(g);
    h->dyes = std::move(dyes);
    h->curves = std::move(curves);
  } catch (const std::bad_alloc&) {
    h->configured = false;
    return kTOrvStatusNoMemory;
  }
  BuildLuts(*h);
  h->configured = true;
  h->ResetPage();
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneProcessBand(TOrvHalftoneRef h, TOrvBandRef kBand, TOrvBandRef rgbBand,
                                   TOrvBandRef out) {
  if (h == nullptr || out == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kPage || !h->configured) return kTOrvStatusOutOfOrder;
  if (out->kind != BandKind::kOutput) return kTOrvStatusNullArgument;
  if (!out->geometry.SameAs(h->geometry)) return kTOrvStatusBandMismatch;
  const __TOrvBand* rgb = ValidInput(rgbBand, BandKind::kRGB) ? rgbBand : nullptr;
  const __TOrvBand* k = ValidInput(kBand, BandKind::kK) ? kBand : nullptr;
  // RGB sets the grid when both bands are present, and K is sampled onto it. With neither, the
  // call succeeds and consumes no rows; white gaps go through TOrvHalftoneSkipWhite.
  const __TOrvBand* grid = rgb != nullptr ? rgb : k;
  if (grid == nullptr) return kTOrvStatusOK;
  // Every dye row must fit the configured width and the band's planes.
  const uint64_t gridW = grid->width;
  for (size_t i = 0; i < h->dyes.size(); ++i) {
    const DyeState& d = h->dyes[i];
    uint64_t px = (gridW * d.hdpi + grid->hdpi - 1) / grid->hdpi;
    if (px > d.capPixels || (d.ink != kInkEmpty && (px + 7) / 8 > out->planeCapacity[i]))
      return kTOrvStatusOversized;
  }
  // The rows of a page keep the vertical resolution of its first band.
  if (h->inV != 0 && grid->vdpi != h->inV) return kTOrvStatusBadResolution;
  h->started = true;
  // Must precede StartGrid, whose white rows take their size from rowBytes.
  for (auto& d : h->dyes)
    d.rowBytes = uint16_t(((gridW * d.hdpi + grid->hdpi - 1) / grid->hdpi + 7) / 8);
  StartGrid(*h, grid->vdpi);
  // Works out in advance how many rasters this band will complete, so that lack of room is found
  // before an input row is consumed.
  uint64_t rasters = h->CompletedAt(h->inRow + grid->rows) - h->emitted;
  TOrvStatus st = CheckOutput(*h, out, rasters);
  if (st != kTOrvStatusOK) return st;
  for (uint32_t r = 0; r < grid->rows; ++r, ++h->inRow) {
    bool separated = false;
    for (auto& d : h->dyes) {
      uint64_t end = __TOrvHalftone::RowsFor(h->inRow + 1, d.vdpi, h->inV);
      // A dye coarser than the input gets nothing from some rows; at 300 dpi under 600 dpi input
      // every second row is passed over.
      if (d.produced >= end) continue;
      uint32_t w = uint32_t((gridW * d.hdpi + grid->hdpi - 1) / grid->hdpi);
      if (d.ink == kInkEmpty) {
        while (d.produced < end) {
          AppendRow(d, 0);
          ++d.produced;
        }
        continue;
      }
      // Done at most once per input row and shared by the dyes, and not at all when no ink needs
      // the row.
      if (!separated) {
        SeparateRow(*h, rgb, k, grid->width, grid->hdpi, grid->vdpi, r);
        separated = true;
      }
      if (d.mapWidth != w || d.mapHdpi != grid->hdpi) {
        d.columnMap.resize(w);
        for (uint32_t x = 0; x < w; ++x)
          d.columnMap[x] = uint32_t(uint64_t(x) * grid->hdpi / d.hdpi);
        d.mapWidth = w;
        d.mapHdpi = grid->hdpi;
      }
      const uint8_t* src = h->contone[d.ink].data();
      const uint32_t* map = d.hdpi == grid->hdpi ? nullptr : d.columnMap.data();
      if (d.errWidth != w) {  // errors of a row of another width do not carry
        std::fill(d.errCur.begin(), d.errCur.end(), 0);
        std::fill(d.errNext.begin(), d.errNext.end(), 0);
        d.errWidth = w;
      }
      // A dye finer than the input makes several rows from the same contone row, each with its own
      // errors and so its own dots.
      while (d.produced < end) {
        uint8_t* row = AppendRow(d, uint16_t((w + 7) / 8));
        // Odd rows run right to left. The parity is that of the page row, so the alternation
        // continues across bands.
        DiffuseRow(d, src, map, w, (d.produced & 1) != 0, row);
        ++d.produced;
      }
    }
    while (h->Completable() > 0) DeliverRaster(*h, out);
  }
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneSkipWhite(TOrvHalftoneRef h, uint16_t rows, TOrvBandRef out) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kPage || !h->configured) return kTOrvStatusOutOfOrder;
  h->started = true;
  if (h->inV == 0) {
    h->pendingSkip += rows;
    return kTOrvStatusOK;
  }
  // Take dyes at 600 and 300 dpi, 600 dpi input, 3 rows in and raster 1 held. Skipping 4 gives
  // target 7 and done 3. Raster 1 gets its missing white row and is delivered, raster 2 is
  // skipped, and raster 3 starts with one white row for each dye.
  uint64_t target = h->inRow + rows;
  uint64_t done = h->CompletedAt(target);
  uint64_t held = h->Held();
  uint64_t deliver = std::min<uint64_t>(held, done - h->emitted);
  // With a null band the held rasters are dropped instead, so there is no room to check.
  if (deliver != 0 && out != nullptr) {
    TOrvStatus st = CheckOutput(*h, out, deliver);
    if (st != kTOrvStatusOK) return st;
  }
  // Complete the held rasters with white rows and deliver them.
  for (auto& d : h->dyes) {
    // Stops at the end of the rasters to be delivered; rows beyond them must not be queued before
    // the skipped rasters have been counted.
    uint64_t end =
        std::min(__TOrvHalftone::RowsFor(target, d.vdpi, h->inV), (h->emitted + deliver) * d.ratio);
    while (d.produced < end) AppendWhiteRow(d);
  }
  for (uint64_t i = 0; i < deliver; ++i) DeliverRaster(*h, out);
  // The rasters wholly inside the gap are skipped; the raster the gap ends
  // in keeps its white rows.
  for (auto& d : h->dyes) {
    uint64_t end = __TOrvHalftone::RowsFor(target, d.vdpi, h->inV);
    if (end > d.produced) {
      std::fill(d.errCur.begin(), d.errCur.end(), 0);
      std::fill(d.errNext.begin(), d.errNext.end(), 0);
    }
    // With nothing pending, the count can jump over the skipped rasters. A dye that still holds
    // rows is inside an unfinished raster and has to go on row by row.
    if (d.pendingRows == 0) d.produced = std::max<uint64_t>(d.produced, done * d.ratio);
    while (d.produced < end) AppendWhiteRow(d);
  }
  h->emitted = std::max(h->emitted, done);
  h->inRow = target;
  return kTOrvStatusOK;
}

uint16_t TOrvHalftoneGetNumRastersInBuffer(TOrvHalftoneRef h) {
  if (h == nullptr || h->phase != Phase::kPage || !h->configured) return 0;
  return uint16_t(std::min(h->Held(), 0xFFFFu));
}

// Fills the last, partly made rasters with white and delivers them. Held rows are discarded when
// out is null or refused: the page ends either way, and the status reports a refusal.
TOrvStatus TOrvHalftoneEndPage(TOrvHalftoneRef h, TOrvBandRef out) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kPage) return kTOrvStatusOutOfOrder;
  TOrvStatus st = kTOrvStatusOK;
  if (h->configured && out != nullptr) {
    uint64_t held = h->Held();
    st = CheckOutput(*h, out, held);
    if (st == kTOrvStatusOK) {
      for (auto& d : h->dyes)
        while (d.pendingRows < held * d.ratio) AppendWhiteRow(d);
      for (uint64_t i = 0; i < held; ++i) DeliverRaster(*h, out);
    }
  }
  h->ResetPage();
  h->phase = Phase::kJob;
  return st;
}

TOrvStatus TOrvHalftoneEndJob(TOrvHalftoneRef h) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  if (h->phase != Phase::kJob) return kTOrvStatusOutOfOrder;
  h->phase = Phase::kCreated;
  // The next page must be configured again. The resource table stays with the object into a later
  // job.
  h->configured = false;
  return kTOrvStatusOK;
}

static TOrvBandRef CreateInput(BandKind kind, uint16_t width, uint16_t rows, uint16_t hdpi,
                               uint16_t vdpi, const uint8_t* data, uint8_t hasData) {
  auto* b = new (std::nothrow) __TOrvBand();
  if (b == nullptr) return nullptr;
  b->kind = kind;
  b->width = width;
  b->rows = rows;
  b->hdpi = hdpi;
  b->vdpi = vdpi;
  // The pixels are not copied, so the caller's buffer has to stay valid until the band has been
  // processed.
  b->data = hasData ? data : nullptr;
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

// height counts rasters, not dye rows. Two-level dyes at 600 and 300 dpi in both directions and a
// width of 2400 need 2 * 300 + 150 = 750 bytes a raster, so 100 rasters take 75000. Returns 0 for
// an unusable dye set or a size beyond 32 bits.
uint32_t TOrvBandCalculateOutputBandSize(const TOrvDyeFormat* dyes, uint16_t count, uint32_t width,
                                         uint32_t height) {
  DyeGeometry g;
  if (g.Build(dyes, count) != kTOrvStatusOK || height > 0xFFFF) return 0;
  uint64_t size = g.RasterBytes(width) * height;
  return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

// The layout follows from the dyes, width and height alone, so the buffer must hold what
// TOrvBandCalculateOutputBandSize gives for the same values.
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
  // Without a buffer the band can still be created, but a capacity of 0 makes CheckOutput refuse
  // every raster.
  b->capacity = buffer != nullptr ? height : 0;
  b->outWidth = width;
  b->buffer = buffer;
  b->size = buffer != nullptr ? uint32_t(size) : 0;
  return b;
}

// Bounded by capacity, not by the filled height, so it can point at a raster that has not been
// delivered yet.
void* TOrvBandGetCurrentRaster(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->buffer == nullptr) return nullptr;
  if (b->curRaster >= std::max<uint32_t>(b->capacity, 1) || b->size == 0) return nullptr;
  return b->buffer + b->rasterBytes * b->curRaster;
}

uint32_t TOrvBandGetBandSize(TOrvBandRef b) { return b != nullptr ? b->size : 0; }

// Means filled rasters for an output band, but the rows given at creation for an input band.
uint16_t TOrvBandGetHeight(TOrvBandRef b) {
  if (b == nullptr) return 0;
  return b->kind == BandKind::kOutput ? uint16_t(b->height) : b->rows;
}

uint8_t TOrvBandDoesBandHaveData(TOrvBandRef b) { return b != nullptr && b->hasData ? 1 : 0; }

void TOrvBandDelete(TOrvBandRef b) { delete b; }

// Rewinds the read cursor alone; the filled rasters and their planes stay and can be read again.
void TOrvBandReset(TOrvBandRef b) {
  if (b == nullptr) return;
  b->curRaster = 0;
  b->curPlane = 0;
}

// The result lives inside the band and is rewritten by the next call. Its planes pointer goes into
// a vector that grows on delivery, so fetch it again after more rasters have been added.
const TOrvRasterDescription* TOrvBandDescribeCurrentRaster(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->curRaster >= b->height) return nullptr;
  TOrvRasterDescription& d = b->description;
  d.dyes = b->geometry.dyes.data();
  d.planes = b->planes.data() + size_t(b->curRaster) * b->geometry.planesPerRaster;
  d.numPlanes = uint16_t(b->geometry.planesPerRaster);
  d.numDyes = uint16_t(b->geometry.dyes.size());
  d.minHorizontalResolution = b->geometry.minH;
  d.minVerticalResolution = b->geometry.minV;
  return &d;
}

// Null once the cursor has passed the last filled raster, which ends a reader's loop.
static const TOrvPlaneDescription* CurrentPlane(TOrvBandRef b) {
  if (b == nullptr || b->kind != BandKind::kOutput || b->curRaster >= b->height) return nullptr;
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
  // Passing the last plane moves on to the first plane of the next raster; at the end curRaster
  // equals height and further calls do nothing.
  if (++b->curPlane >= b->geometry.planesPerRaster) {
    b->curPlane = 0;
    ++b->curRaster;
  }
}

}  // extern "C"

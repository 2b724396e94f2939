// The halftoning framework: the halftone object's C API (job, page,
// configuration, bands and white skips).  See docs/halftoning.md for what
// each stage does.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/calvane/CalvaneInternal.h"

using namespace calvane;

namespace {

TOrvStatus CheckOutput(const __TOrvHalftone& h, const __TOrvBand* band, uint64_t rasters) {
  if (band == nullptr) return rasters ? kTOrvStatusNullArgument : kTOrvStatusOK;
  if (band->kind != BandKind::kOutput) return kTOrvStatusNullArgument;
  if (!band->geometry.SameAs(h.geometry)) return kTOrvStatusBandMismatch;
  if (rasters > uint64_t(band->capacity) - band->height) return kTOrvStatusOversized;
  for (size_t i = 0; i < h.dyes.size() && rasters; ++i)
    for (uint16_t s : h.dyes[i].pendingSize)
      if (s > band->planeCapacity[i]) return kTOrvStatusOversized;
  return kTOrvStatusOK;
}

// Makes the page's input grid known at its first band.
void StartGrid(__TOrvHalftone& h, uint32_t vdpi) {
  if (h.inV == 0) {
    h.inV = vdpi;
    h.inRow = h.pendingSkip;
    for (auto& d : h.dyes) d.produced = __TOrvHalftone::RowsFor(h.inRow, d.vdpi, h.inV);
    h.emitted = h.CompletedAt(h.inRow);
    // Rows of a raster the skip began: white, still held.
    for (auto& d : h.dyes) {
      uint64_t first = h.emitted * d.ratio;
      uint64_t have = d.produced;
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

// Runs part(i) for every i below `parts` through the halftone object's
// runner, or in order on this thread without one.
template <typename Part>
void RunParts(const __TOrvHalftone& h, uint32_t parts, Part& part) {
  if (h.runner == nullptr || parts < 2) {
    for (uint32_t i = 0; i < parts; ++i) part(i);
    return;
  }
  h.runner(
      h.runnerContext, parts,
      [](void* context, uint32_t index) { (*static_cast<Part*>(context))(index); }, &part);
}

// Rows a range of the separation holds.
constexpr uint32_t kSeparationRows = 16;

// The dyes a band's rows are diffused together with, when there are two to
// four, all with ink, two levels and the grid's resolution (a row of each
// for each row of the band), into dyes[]; their count, or 0.
unsigned JointDyes(__TOrvHalftone& h, const __TOrvBand& grid, DyeState* dyes[]) {
  const unsigned n = unsigned(h.dyes.size());
  if (n < 2 || n > JointRows::kLanes) return 0;
  for (unsigned l = 0; l < n; ++l) {
    DyeState& d = h.dyes[l];
    if (d.ink == kInkEmpty || d.levels != 2 || d.hdpi != grid.hdpi || d.vdpi != h.inV ||
        d.produced != h.dyes[0].produced)
      return 0;
    dyes[l] = &d;
  }
  return n;
}

// Whether rows [begin, end) of the band are diffused together: where most
// dyes ink about as much as the one that inks most (a text page's band is
// black alone), counted in groups of eight pixels, which both ways pass
// over where they are white, on every fourth row.  `inked` is set when some
// dye inks there.
bool InkedAlike(const __TOrvHalftone& h, DyeState* const dyes[], unsigned n, uint32_t w,
                uint32_t begin, uint32_t end, bool* inked = nullptr) {
  uint64_t most = 0, all = 0;
  for (unsigned l = 0; l < n; ++l) {
    uint64_t groups = 0;
    for (uint32_t r = begin; r < end; r += 4) {
      const uint8_t* row = h.contone[dyes[l]->ink].data() + size_t(r) * w;
      for (uint32_t x = 0; x + 8 <= w; x += 8) {
        uint64_t v;
        std::memcpy(&v, row + x, sizeof v);
        groups += v != 0;
      }
    }
    most = std::max(most, groups);
    all += groups;
  }
  if (inked != nullptr) *inked = most != 0;
  return 2 * all >= 5 * most;
}

// Takes up the dyes' error rows for joint diffusion of rows `w` wide.
void StartTogether(__TOrvHalftone& h, DyeState* const dyes[], unsigned n, uint32_t w) {
  for (unsigned l = 0; l < n; ++l) {
    DyeState& d = *dyes[l];
    if (d.errWidth != w) {  // errors of a row of another width do not carry
      std::fill(d.errCur.begin(), d.errCur.end(), 0);
      std::fill(d.errNext.begin(), d.errNext.end(), 0);
      d.errWidth = w;
    }
  }
  JointBegin(h.joint, dyes, n, w);
}

// Diffuses rows [begin, end) of the band together (after StartTogether).
void DiffuseRowsTogether(__TOrvHalftone& h, DyeState* const dyes[], unsigned n, uint32_t w,
                         uint64_t firstRow, uint32_t begin, uint32_t end) {
  for (uint32_t r = begin; r < end; ++r) {
    const uint64_t last = firstRow + r + 1;
    const uint8_t* src[JointRows::kLanes];
    uint8_t* out[JointRows::kLanes];
    for (unsigned l = 0; l < n; ++l) src[l] = h.contone[dyes[l]->ink].data() + size_t(r) * w;
    while (dyes[0]->produced < last) {
      for (unsigned l = 0; l < n; ++l) out[l] = AppendRow(*dyes[l], uint16_t((w + 7) / 8));
      DiffuseJointRow(h.joint, dyes, n, src, w, (dyes[0]->produced & 1) != 0, out);
      for (unsigned l = 0; l < n; ++l) ++dyes[l]->produced;
    }
  }
}

// Diffuses the band's rows of every dye at once when JointDyes gives dyes
// and InkedAlike holds over the band; false, doing nothing, otherwise.
// The rows are those each dye's own diffusion makes.
bool DiffuseTogether(__TOrvHalftone& h, const __TOrvBand& grid, uint64_t firstRow) {
  DyeState* dyes[JointRows::kLanes];
  const unsigned n = JointDyes(h, grid, dyes);
  const uint32_t w = grid.width;
  if (n == 0 || !InkedAlike(h, dyes, n, w, 0, grid.rows)) return false;
  StartTogether(h, dyes, n, w);
  DiffuseRowsTogether(h, dyes, n, w, firstRow, 0, grid.rows);
  JointEnd(h.joint, dyes, n, w);
  return true;
}

// On a runner, the ranges of the band's separation handed out in order to
// the parts that come for one, while the first part diffuses the rows of
// the dyes together range by range as each is separated, separating a
// range itself where no part has taken it yet (so that it never waits on a
// part that has not started), when InkedAlike holds over the first range
// and some dye inks there; the rows are those of the band separated, then
// diffused.  Otherwise the band is only separated; false then.
template <typename Separate>
bool SeparateAndDiffuseTogether(__TOrvHalftone& h, DyeState* const dyes[], unsigned n,
                                const __TOrvBand& grid, uint64_t firstRow, uint32_t ranges,
                                Separate& separate) {
  const uint32_t rows = grid.rows, w = grid.width;
  std::atomic<uint32_t> next{0};
  std::vector<std::atomic<uint32_t>> done(ranges);
  // Separates the next range no part has taken; false when none is left.
  const auto take = [&] {
    const uint32_t range = next.fetch_add(1, std::memory_order_relaxed);
    if (range >= ranges) return false;
    separate(range);
    done[range].store(1, std::memory_order_release);
    done[range].notify_all();
    return true;
  };
  // Returns once range `range` is separated.
  const auto await = [&](uint32_t range) {
    while (done[range].load(std::memory_order_acquire) == 0)
      if (!take()) done[range].wait(0, std::memory_order_acquire);
  };
  bool together = false;
  auto part = [&](uint32_t index) {
    if (index == 0) {
      await(0);
      bool inked = false;
      if (InkedAlike(h, dyes, n, w, 0, std::min(rows, kSeparationRows), &inked) && inked) {
        together = true;
        StartTogether(h, dyes, n, w);
        for (uint32_t range = 0; range < ranges; ++range) {
          await(range);
          DiffuseRowsTogether(h, dyes, n, w, firstRow, range * kSeparationRows,
                              std::min(rows, (range + 1) * kSeparationRows));
        }
        JointEnd(h.joint, dyes, n, w);
        return;
      }
    }
    while (take()) {
    }
  };
  RunParts(h, ranges + 1, part);
  return together;
}

// The rows of one band into the dyes' pending rows: the rows some dye
// needs separated, range by range, then every dye diffused over the band
// on its own (a dye's error rows run on from row to row, so its rows keep
// their order; dyes share nothing), or the dyes together (on a runner,
// while the later ranges are separated).  The same rows as one row at a
// time.
void HalftoneRows(__TOrvHalftone& h, const __TOrvBand* rgb, const __TOrvBand* k,
                  const __TOrvBand& grid) {
  const uint32_t rows = grid.rows, gridW = grid.width;
  const uint64_t firstRow = h.inRow;
  // Which rows a dye with ink makes rows at.
  std::vector<uint8_t> needed(rows, 0);
  for (const auto& d : h.dyes) {
    if (d.ink == kInkEmpty) continue;
    uint64_t produced = d.produced;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint64_t end = __TOrvHalftone::RowsFor(firstRow + r + 1, d.vdpi, h.inV);
      if (produced < end) {
        needed[r] = 1;
        produced = end;
      }
    }
  }
  // Grown only: every row a dye reads is written below, so the bytes are
  // never zeroed band by band.
  for (auto& c : h.contone)
    if (c.size() < size_t(rows) * gridW) c.resize(size_t(rows) * gridW);
  auto separate = [&](uint32_t part) {
    const uint32_t last = std::min(rows, (part + 1) * kSeparationRows);
    for (uint32_t r = part * kSeparationRows; r < last; ++r) {
      if (!needed[r]) continue;
      uint8_t* const inks[4] = {
          h.contone[0].data() + size_t(r) * gridW, h.contone[1].data() + size_t(r) * gridW,
          h.contone[2].data() + size_t(r) * gridW, h.contone[3].data() + size_t(r) * gridW};
      SeparateRow(h, rgb, k, gridW, grid.hdpi, grid.vdpi, r, inks);
    }
  };
  const uint32_t ranges = (rows + kSeparationRows - 1) / kSeparationRows;
  DyeState* joint[JointRows::kLanes];
  const unsigned jointDyes = h.runner != nullptr && ranges > 1 ? JointDyes(h, grid, joint) : 0;
  if (jointDyes == 0) {
    RunParts(h, ranges, separate);
  } else if (SeparateAndDiffuseTogether(h, joint, jointDyes, grid, firstRow, ranges, separate)) {
    h.inRow = firstRow + rows;
    return;
  }
  auto diffuse = [&](uint32_t index) {
    DyeState& d = h.dyes[index];
    const uint32_t w = uint32_t((uint64_t(gridW) * d.hdpi + grid.hdpi - 1) / grid.hdpi);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint64_t end = __TOrvHalftone::RowsFor(firstRow + r + 1, d.vdpi, h.inV);
      if (d.produced >= end) continue;
      if (d.ink == kInkEmpty) {
        while (d.produced < end) {
          AppendRow(d, 0);
          ++d.produced;
        }
        continue;
      }
      if (d.mapWidth != w || d.mapHdpi != grid.hdpi) {
        d.columnMap.resize(w);
        for (uint32_t x = 0; x < w; ++x)
          d.columnMap[x] = uint32_t(uint64_t(x) * grid.hdpi / d.hdpi);
        d.mapWidth = w;
        d.mapHdpi = grid.hdpi;
      }
      const uint8_t* src = h.contone[d.ink].data() + size_t(r) * gridW;
      const uint32_t* map = d.hdpi == grid.hdpi ? nullptr : d.columnMap.data();
      if (d.errWidth != w) {  // errors of a row of another width do not carry
        std::fill(d.errCur.begin(), d.errCur.end(), 0);
        std::fill(d.errNext.begin(), d.errNext.end(), 0);
        d.errWidth = w;
      }
      while (d.produced < end) {
        uint8_t* row = AppendRow(d, uint16_t((w + 7) / 8));
        DiffuseRow(d, src, map, w, (d.produced & 1) != 0, row);
        ++d.produced;
      }
    }
  };
  if (!DiffuseTogether(h, grid, firstRow)) RunParts(h, uint32_t(h.dyes.size()), diffuse);
  h.inRow = firstRow + rows;
}

}  // namespace

extern "C" {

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
  if (h->phase != Phase::kPage || h->started) return kTOrvStatusOutOfOrder;
  if (config->recordSize != sizeof(TOrvConfig)) return kTOrvStatusBadRecord;
  DyeGeometry g;
  TOrvStatus st = g.Build(config->dyeFormats, config->dyeCount);
  if (st != kTOrvStatusOK) return st;
  try {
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
      d.errCur.assign(d.capPixels + 2, 0);
      d.errNext.assign(d.capPixels + 2, 0);
      if (f.curveData != nullptr && f.curveSize != 0)
        curves[i].assign(f.curveData, f.curveData + f.curveSize);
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
  for (auto& d : h->dyes)
    d.rowBytes = uint16_t(((gridW * d.hdpi + grid->hdpi - 1) / grid->hdpi + 7) / 8);
  StartGrid(*h, grid->vdpi);
  uint64_t rasters = h->CompletedAt(h->inRow + grid->rows) - h->emitted;
  TOrvStatus st = CheckOutput(*h, out, rasters);
  if (st != kTOrvStatusOK) return st;
  try {
    HalftoneRows(*h, rgb, k, *grid);
  } catch (const std::bad_alloc&) {
    return kTOrvStatusNoMemory;
  }
  DeliverRasters(*h, out, h->Completable());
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
  uint64_t target = h->inRow + rows;
  uint64_t done = h->CompletedAt(target);
  uint64_t held = h->Held();
  uint64_t deliver = std::min<uint64_t>(held, done - h->emitted);
  if (deliver != 0 && out != nullptr) {
    TOrvStatus st = CheckOutput(*h, out, deliver);
    if (st != kTOrvStatusOK) return st;
  }
  // Complete the held rasters with white rows and deliver them.
  for (auto& d : h->dyes) {
    uint64_t end =
        std::min(__TOrvHalftone::RowsFor(target, d.vdpi, h->inV), (h->emitted + deliver) * d.ratio);
    while (d.produced < end) AppendWhiteRow(d);
  }
  DeliverRasters(*h, out, deliver);
  // The rasters wholly inside the gap are skipped; the raster the gap ends
  // in keeps its white rows.
  for (auto& d : h->dyes) {
    uint64_t end = __TOrvHalftone::RowsFor(target, d.vdpi, h->inV);
    if (end > d.produced) {
      std::fill(d.errCur.begin(), d.errCur.end(), 0);
      std::fill(d.errNext.begin(), d.errNext.end(), 0);
    }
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
      DeliverRasters(*h, out, held);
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
  h->configured = false;
  return kTOrvStatusOK;
}

TOrvStatus TOrvHalftoneSetRunner(TOrvHalftoneRef h, TOrvRunParts runner, void* runnerContext) {
  if (h == nullptr) return kTOrvStatusNullArgument;
  h->runner = runner;
  h->runnerContext = runnerContext;
  return kTOrvStatusOK;
}

}  // extern "C"

// The halftoning framework's error diffusion: serpentine Floyd-Steinberg
// whose error rows run on across the bands of a page, and the pending rows
// it fills until their rasters are delivered.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/calvane/CalvaneClones.h"
#include "platform/calvane/CalvaneInternal.h"

namespace calvane {

namespace {

// Diffuses one dye row of `w` pixels into its planes (bits rows of capBytes,
// zeroed by the caller).  The tone of pixel x is lut[src[x]] (src[map[x]]
// when the dye's resolution differs from the input's).  The error of a pixel
// goes 7/16 to the next pixel of the row and 3, 5, 1 sixteenths to the row
// below; the row below's entries are written once each, when complete.
template <bool kIdentity, bool kTwoLevels>
void DiffuseRowT(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w, bool rightToLeft,
                 uint8_t* out) {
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
      const int v = t + ((cur[x] + right) >> 4);
      if (kTwoLevels) {
        const int q = v >= 2048;
        e = v - (q ? 4095 : 0);
        acc |= unsigned(q) << (7 - (x & 7));
      } else {
        int q = (v * steps + 2047) / 4095;
        q = q < 0 ? 0 : (q > steps ? steps : q);
        e = v - q * 4095 / steps;
        if (q != 0) {
          const uint8_t mask = uint8_t(0x80u >> (x & 7));
          for (unsigned b = 0; b < bits; ++b)
            if ((q >> (bits - 1 - b)) & 1) out[b * capBytes + (unsigned(x) >> 3)] |= mask;
        }
      }
    }
    right = 7 * e;
    if (n != 0) next[x - dir] = p2 + 5 * p1 + 3 * e;
    p2 = p1;
    p1 = e;
    if (kTwoLevels && ((x & 7) == flushAt || n + 1 == w)) {
      out[unsigned(x) >> 3] = uint8_t(acc);
      acc = 0;
    }
  }
  if (w != 0) next[x - dir] = p2 + 5 * p1;
  d.errCur.swap(d.errNext);
}

// Whether the `w` source values at src are all 0.
bool ZeroRow(const uint8_t* src, uint32_t w) {
  uint32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    uint64_t v[4];
    std::memcpy(v, src + x, sizeof v);
    if ((v[0] | v[1] | v[2] | v[3]) != 0) return false;
  }
  for (; x < w; ++x)
    if (src[x] != 0) return false;
  return true;
}

// Eight source pixels of tone 0 (src value 0 with lut[0] == 0).
inline bool WhiteByte(const uint8_t* src) {
  uint64_t v;
  std::memcpy(&v, src, sizeof v);
  return v == 0;
}

// DiffuseRowT<kIdentity, true> byte by byte: the eight pixels of a whole
// byte need no test for the byte's end, and a row's first pixel, which has
// no left neighbour below, goes alone.  A whole byte of white pixels (rows
// at the input's resolution) inks nothing and drops the error that reached
// it, so it is done at once: the errors of the two pixels before it still
// go to the row below, the rest of its entries there are 0.
template <bool kIdentity, bool kRightToLeft>
void DiffuseTwoLevelRow(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w,
                        uint8_t* out) {
  const int32_t* cur = d.errCur.data() + 1;
  int32_t* next = d.errNext.data() + 1;
  const uint16_t* lut = d.lut;
  constexpr int dir = kRightToLeft ? -1 : 1;
  int32_t right = 0, p1 = 0, p2 = 0;
  unsigned acc = 0;
  const bool whiteIsZero = kIdentity && lut[0] == 0;
  // One pixel: its dot into acc, its error on.
  auto step = [&](int x) {
    const int t = lut[src[kIdentity ? x : map[x]]];
    int32_t e = 0;
    if (t != 0) {  // white: no ink, and the error that reached it is dropped
      // t + ((cur[x] + right) >> 4), its first sum waiting for no other pixel.
      const int sum = 16 * t + cur[x] + right;
      const int q = sum >= 2048 * 16;
      e = (sum >> 4) - (q ? 4095 : 0);
      acc |= unsigned(q) << (7 - (x & 7));
    }
    right = 7 * e;
    next[x - dir] = p2 + 5 * p1 + 3 * e;
    p2 = p1;
    p1 = e;
  };
  if (w == 0) {
    d.errCur.swap(d.errNext);
    return;
  }
  int x = kRightToLeft ? int(w) - 1 : 0;
  {  // the first pixel: nothing to its left below
    const int t = lut[src[kIdentity ? x : map[x]]];
    int32_t e = 0;
    if (t != 0) {
      const int v = t + (cur[x] >> 4);
      const int q = v >= 2048;
      e = v - (q ? 4095 : 0);
      acc |= unsigned(q) << (7 - (x & 7));
    }
    right = 7 * e;
    p1 = e;
  }
  if constexpr (kRightToLeft) {
    // The rest of the last, possibly partial, byte; then whole bytes.
    for (--x; x >= 0 && (x & 7) != 7; --x) step(x);
    out[unsigned(x + 1) >> 3] = uint8_t(acc);
    acc = 0;
    for (; x >= 7; x -= 8) {
      if (whiteIsZero && WhiteByte(src + x - 7)) {
        next[x + 1] = p2 + 5 * p1;
        next[x] = p1;
        std::fill(next + x - 6, next + x, 0);
        right = p1 = p2 = 0;
        out[unsigned(x) >> 3] = 0;
        continue;
      }
      step(x), step(x - 1), step(x - 2), step(x - 3);
      step(x - 4), step(x - 5), step(x - 6), step(x - 7);
      out[unsigned(x) >> 3] = uint8_t(acc);
      acc = 0;
    }
    x = 0;
  } else {
    const int whole = int(w) & ~7;
    ++x;
    for (; x < 8 && x < int(w); ++x) step(x);
    if (int(w) >= 8) {
      out[0] = uint8_t(acc);
      acc = 0;
      for (; x < whole; x += 8) {
        if (whiteIsZero && WhiteByte(src + x)) {
          next[x - 1] = p2 + 5 * p1;
          next[x] = p1;
          std::fill(next + x + 1, next + x + 7, 0);
          right = p1 = p2 = 0;
          out[unsigned(x) >> 3] = 0;
          continue;
        }
        step(x), step(x + 1), step(x + 2), step(x + 3);
        step(x + 4), step(x + 5), step(x + 6), step(x + 7);
        out[unsigned(x) >> 3] = uint8_t(acc);
        acc = 0;
      }
      for (; x < int(w); ++x) step(x);
    }
    if ((w & 7) != 0) out[(w - 1) >> 3] = uint8_t(acc);
    x = int(w) - 1;
  }
  next[x] = p2 + 5 * p1;
  d.errCur.swap(d.errNext);
}

// DiffuseTwoLevelRow<true, kRightToLeft> of four dyes at once, a dye in
// each lane, the same arithmetic in every lane: a lane of tone 0 has its
// value set to 0, so that it inks nothing and drops the error that reached
// it, and eight pixels white in every lane at once are done at once.  A
// pixel's tones are its four lanes' table entries joined; its dot sets the
// bit of its place in its byte.  The row's first pixel writes the spare
// entry before it in the row below, which no row reads.
//
// A pixel waits on the one before it only through 7/16 of that pixel's
// error, and each vector step in that chain costs its full latency, so the
// chain is kept short.  The 7/16, 7 v - 7 * 4095 if it dotted (v the
// pixel's value, in sixteenths), is carried as 7 v (`seven`) and the dot:
// the dot's part is taken by choosing between two sums made in advance, and
// 7 v is, with kMultiply (AVX2, which multiplies lanes in one step), v times
// 7 (0 in a white lane), and in the baseline (which cannot) 8 v - v from
// two shifts of the sum.  The dot needs no white test: an error is at most
// 2047 either way, so a white pixel's sum (sixteenths of at most 16 errors)
// stays below 2048 * 16.
template <bool kRightToLeft, bool kMultiply>
[[gnu::always_inline]] inline void DiffuseJointRowT(JointRows& j, const uint8_t* const src[],
                                                    uint32_t w, uint8_t* const out[]) {
  constexpr int L = JointRows::kLanes;
  static_assert(L == 4, "a lane for each of four dyes");
  constexpr int dir = kRightToLeft ? -1 : 1;
  // The bit of each place of a byte, in every lane.
  static constexpr Lanes kBit[8] = {{128, 128, 128, 128}, {64, 64, 64, 64}, {32, 32, 32, 32},
                                    {16, 16, 16, 16},     {8, 8, 8, 8},     {4, 4, 4, 4},
                                    {2, 2, 2, 2},         {1, 1, 1, 1}};
  const int32_t* cur = j.cur.data() + L;
  int32_t* next = j.next.data() + L;
  // 7/16 of the previous pixel's error, in sixteenths, is seven - (dot ? 7 * 4095 : 0).
  Lanes seven = {};
  Lanes dot = {};  // the previous pixel's dots: all ones, or 0
  Lanes p1 = {};   // the previous pixel's error
  // The entry below the previous pixel as far as it is known: 1/16 of the
  // error before it and 5/16 of its own; the next pixel adds its 3/16.
  Lanes a = {};
  Lanes acc = {};  // bits of the current bytes
  const bool whiteIsZero =
      j.tones[0][0] == 0 && j.tones[1][0] == 0 && j.tones[2][0] == 0 && j.tones[3][0] == 0;
  // The tables and rows held apart from the arrays, which the stores below
  // could otherwise overwrite as far as the compiler knows.
  const uint64_t* const tones = j.tones[0];  // the four tables one after the other
  const uint8_t *const src0 = src[0], *const src1 = src[1], *const src2 = src[2],
                       *const src3 = src[3];
  // Inlined at each of its uses: called, it kept the carried errors in
  // memory, a store and a load in every pixel's chain of steps.
  // `bit` is the dot's bit in its byte; null in a whole byte, whose dots
  // are shifted in, in the row's direction, without a constant for each place.
  const auto step = [&](ptrdiff_t x, const Lanes* bit) __attribute__((always_inline)) {
    // The tones in sixteenths, four 16-bit parts joined in a general
    // register, then widened to the lanes.
    const uint64_t joined = (tones[src0[x]] | tones[256 + src1[x]]) |
                            (tones[2 * 256 + src2[x]] | tones[3 * 256 + src3[x]]);
    const Halves halves = {joined, 0};
    Words parts;
    std::memcpy(&parts, &halves, sizeof parts);
    const Words widened = __builtin_shufflevector(parts, Words{}, 0, 8, 1, 9, 2, 10, 3, 11);
    Lanes t16;
    std::memcpy(&t16, &widened, sizeof t16);
    Lanes c;
    std::memcpy(&c, cur + L * x, sizeof c);
    const Lanes inked = t16 > 0;  // all ones, or 0 (white): tones are never negative
    // t + ((c + right) >> 4) is (16 t + c + right) >> 4, whose first sum
    // waits for no other pixel.
    const Lanes base = t16 + c;
    Lanes sum, v;
    if constexpr (kMultiply) {
      sum = (dot ? base - 7 * 4095 : base) + seven;
      const Lanes s4 = sum >> 4;
      seven = s4 * (inked & 7);
      v = s4 & inked;  // white: 0
    } else {
      sum = (base - (dot & (7 * 4095))) + seven;
      v = (sum >> 4) & inked;
      seven = ((sum >> 1) & (inked & -8)) - v;  // 8 v - v
    }
    dot = sum >= 2048 * 16;  // v >= 2048: all ones, or 0
    const Lanes e = v - (dot & 4095);
    const Lanes e2 = e << 1, e3 = e2 + e;
    const Lanes below = a + e3;
    std::memcpy(next + L * (x - dir), &below, sizeof below);
    a = p1 + (e3 + e2);
    p1 = e;
    if (bit != nullptr)
      acc |= dot & *bit;
    else if constexpr (kRightToLeft)
      acc = (acc >> 1) | (dot & 128);  // the byte's last place first
    else
      acc = acc + acc - dot;  // its first place first
  };
  const auto put = [&](ptrdiff_t x) {
    for (int l = 0; l < L; ++l) out[l][unsigned(x) >> 3] = uint8_t(acc[l]);
    acc = Lanes{};
  };
  // Eight pixels from x on: the errors of the two before them still go to
  // the row below, the rest of their entries there are 0.
  const auto white = [&](ptrdiff_t x) {
    if (!whiteIsZero || !WhiteByte(src[0] + x) || !WhiteByte(src[1] + x) ||
        !WhiteByte(src[2] + x) || !WhiteByte(src[3] + x))
      return false;
    const ptrdiff_t first = kRightToLeft ? x + 7 : x;
    std::memcpy(next + L * (first - dir), &a, sizeof a);
    std::memcpy(next + L * first, &p1, sizeof p1);
    const Lanes zero = {};
    for (ptrdiff_t i = 1; i < 7; ++i) std::memcpy(next + L * (x + i), &zero, sizeof zero);
    seven = dot = p1 = a = zero;
    put(x);
    return true;
  };
  const ptrdiff_t whole = ptrdiff_t(w) & ~7, width = w;
  ptrdiff_t last;  // the row's last pixel
  if constexpr (kRightToLeft) {
    // The last, possibly partial, byte; then whole bytes.
    for (ptrdiff_t x = width - 1; x >= whole; --x) step(x, &kBit[x & 7]);
    if (whole != width) put(whole);
    for (ptrdiff_t x = whole - 8; x >= 0; x -= 8) {
      if (white(x)) continue;
      step(x + 7, nullptr), step(x + 6, nullptr), step(x + 5, nullptr), step(x + 4, nullptr);
      step(x + 3, nullptr), step(x + 2, nullptr), step(x + 1, nullptr), step(x, nullptr);
      put(x);
    }
    last = 0;
  } else {
    for (ptrdiff_t x = 0; x < whole; x += 8) {
      if (white(x)) continue;
      step(x, nullptr), step(x + 1, nullptr), step(x + 2, nullptr), step(x + 3, nullptr);
      step(x + 4, nullptr), step(x + 5, nullptr), step(x + 6, nullptr), step(x + 7, nullptr);
      put(x);
    }
    for (ptrdiff_t x = whole; x < width; ++x) step(x, &kBit[x & 7]);
    if (whole != width) put(whole);
    last = width - 1;
  }
  std::memcpy(next + L * last, &a, sizeof a);
  j.cur.swap(j.next);
}

}  // namespace

void DiffuseRow(DyeState& d, const uint8_t* src, const uint32_t* map, uint32_t w, bool rightToLeft,
                uint8_t* out) {
  const bool identity = map == nullptr;
  if (identity && d.lut[0] == 0 && ZeroRow(src, w)) {
    // A white row inks nothing and drops every error that reached it: the
    // row below starts from errors of 0, which a run of white rows keeps.
    for (unsigned b = 0; b < d.bits; ++b) std::memset(out + b * d.capBytes, 0, (w + 7) / 8);
    if (!d.errZero) {
      std::fill(d.errCur.begin() + 1, d.errCur.begin() + 1 + w, 0);
      d.errZero = true;
    }
    return;
  }
  d.errZero = false;
  if (d.levels == 2) {
    if (rightToLeft) {
      identity ? DiffuseTwoLevelRow<true, true>(d, src, map, w, out)
               : DiffuseTwoLevelRow<false, true>(d, src, map, w, out);
    } else {
      identity ? DiffuseTwoLevelRow<true, false>(d, src, map, w, out)
               : DiffuseTwoLevelRow<false, false>(d, src, map, w, out);
    }
    return;
  }
  identity ? DiffuseRowT<true, false>(d, src, map, w, rightToLeft, out)
           : DiffuseRowT<false, false>(d, src, map, w, rightToLeft, out);
}

namespace {

// The dyes' error rows into the joint rows' lanes (kIn) or back, `n` dyes
// (a lane without one reads 0), pixel by pixel: a lane's four entries at
// once.
template <bool kIn, unsigned N>
void MoveErrors(JointRows& j, DyeState* const dyes[], uint32_t w) {
  constexpr unsigned L = JointRows::kLanes;
  int32_t* own[L] = {};
  for (unsigned l = 0; l < N; ++l) own[l] = dyes[l]->errCur.data() + 1;
  int32_t* lanes = j.cur.data() + L;
  for (uint32_t x = 0; x < w; ++x, lanes += L) {
    if constexpr (kIn) {
      Lanes v = {};
      for (unsigned l = 0; l < N; ++l) v[l] = own[l][x];
      std::memcpy(lanes, &v, sizeof v);
    } else {
      Lanes v;
      std::memcpy(&v, lanes, sizeof v);
      for (unsigned l = 0; l < N; ++l) own[l][x] = v[l];
    }
  }
}

template <bool kIn>
void MoveErrors(JointRows& j, DyeState* const dyes[], unsigned n, uint32_t w) {
  switch (n) {
    case 1:
      return MoveErrors<kIn, 1>(j, dyes, w);
    case 2:
      return MoveErrors<kIn, 2>(j, dyes, w);
    case 3:
      return MoveErrors<kIn, 3>(j, dyes, w);
    default:
      return MoveErrors<kIn, 4>(j, dyes, w);
  }
}

}  // namespace

void JointBegin(JointRows& j, DyeState* const dyes[], unsigned n, uint32_t w) {
  constexpr unsigned L = JointRows::kLanes;
  const size_t entries = size_t(w + 2) * L;
  for (auto* row : {&j.cur, &j.next})
    if (row->size() < entries) row->resize(entries);
  MoveErrors<true>(j, dyes, n, w);  // every lane of every pixel; no row reads the spares
  if (j.white.size() < w) j.white.assign(w, 0);  // never written
  j.spare.resize((w + 7) / 8);
  for (unsigned l = 0; l < L; ++l)
    for (unsigned v = 0; v < 256; ++v)
      j.tones[l][v] = l < n ? uint64_t(16 * dyes[l]->lut[v]) << (16 * l) : 0;
}

namespace {

// A lane without a dye reads white and writes aside.
template <bool kMultiply>
[[gnu::always_inline]] inline void DiffuseJointRowN(JointRows& j, unsigned n,
                                                    const uint8_t* const src[], uint32_t w,
                                                    bool rightToLeft, uint8_t* const out[]) {
  const uint8_t* srcs[JointRows::kLanes];
  uint8_t* outs[JointRows::kLanes];
  for (unsigned l = 0; l < JointRows::kLanes; ++l) {
    srcs[l] = l < n ? src[l] : j.white.data();
    outs[l] = l < n ? out[l] : j.spare.data();
  }
  rightToLeft ? DiffuseJointRowT<true, kMultiply>(j, srcs, w, outs)
              : DiffuseJointRowT<false, kMultiply>(j, srcs, w, outs);
}

ORV_CALVANE_AVX2 void DiffuseJointRowAVX2(JointRows& j, unsigned n, const uint8_t* const src[],
                                          uint32_t w, bool rightToLeft, uint8_t* const out[]) {
  DiffuseJointRowN<true>(j, n, src, w, rightToLeft, out);
}

void DiffuseJointRowBaseline(JointRows& j, unsigned n, const uint8_t* const src[], uint32_t w,
                             bool rightToLeft, uint8_t* const out[]) {
  DiffuseJointRowN<false>(j, n, src, w, rightToLeft, out);
}

}  // namespace

bool JointBuildRuns(JointBuild build) {
#if defined(ORV_CALVANE_NO_CLONES)
  (void)build;
  return true;  // the AVX2 function is baseline code too
#else
  return build == JointBuild::kBaseline || HaveAVX2();
#endif
}

void DiffuseJointRowWith(JointBuild build, JointRows& j, unsigned n, const uint8_t* const src[],
                         uint32_t w, bool rightToLeft, uint8_t* const out[]) {
  build == JointBuild::kAVX2 ? DiffuseJointRowAVX2(j, n, src, w, rightToLeft, out)
                             : DiffuseJointRowBaseline(j, n, src, w, rightToLeft, out);
}

void DiffuseJointRow(JointRows& j, DyeState* const[], unsigned n, const uint8_t* const src[],
                     uint32_t w, bool rightToLeft, uint8_t* const out[]) {
  DiffuseJointRowWith(HaveAVX2() ? JointBuild::kAVX2 : JointBuild::kBaseline, j, n, src, w,
                      rightToLeft, out);
}

void JointEnd(JointRows& j, DyeState* const dyes[], unsigned n, uint32_t w) {
  for (unsigned l = 0; l < n; ++l) dyes[l]->errZero = false;
  MoveErrors<false>(j, dyes, n, w);
}

uint8_t* AppendRow(DyeState& d, uint16_t size) {
  size_t stride = d.bits * d.capBytes;
  d.pending.resize((d.pendingRows + 1) * stride, 0);
  d.pendingSize.push_back(size);
  ++d.pendingRows;
  return d.pending.data() + (d.pendingRows - 1) * stride;
}

void AppendWhiteRow(DyeState& d) {
  AppendRow(d, d.ink == kInkEmpty ? 0 : d.rowBytes);
  std::fill(d.errCur.begin(), d.errCur.end(), 0);
  std::fill(d.errNext.begin(), d.errNext.end(), 0);
  ++d.produced;
}

void DeliverRasters(__TOrvHalftone& h, __TOrvBand* band, uint64_t count) {
  if (count == 0) return;
  for (uint64_t raster = 0; band != nullptr && raster < count; ++raster) {
    uint8_t* base = band->buffer + band->rasterBytes * band->height;
    for (size_t i = 0; i < h.dyes.size(); ++i) {
      DyeState& d = h.dyes[i];
      uint64_t cap = band->planeCapacity[i];
      for (unsigned r = 0; r < d.ratio; ++r) {
        const size_t pendingRow = size_t(raster) * d.ratio + r;
        const uint8_t* row = d.pending.data() + pendingRow * d.bits * d.capBytes;
        uint16_t size = d.ink == kInkEmpty ? 0 : d.pendingSize[pendingRow];
        for (unsigned b = 0; b < d.bits; ++b) {
          TOrvPlaneDescription p{};
          p.dyeIndex = uint16_t(i);
          p.bit = uint16_t(d.bits - 1 - b);
          p.row = uint16_t(r);
          p.size = size;
          if (size != 0) {
            std::memcpy(base, row + b * d.capBytes, size);
            if (!band->hasData)
              for (uint16_t j = 0; j < size; ++j)
                if (base[j] != 0) {
                  band->hasData = true;
                  break;
                }
            p.data = base;
          }
          base += cap;
          band->planes.push_back(p);
        }
      }
    }
    ++band->height;
  }
  // The delivered rows leave the pending rows at once.
  for (auto& d : h.dyes) {
    size_t stride = d.bits * d.capBytes;
    const size_t rows = size_t(count) * d.ratio;
    d.pending.erase(d.pending.begin(), d.pending.begin() + stride * rows);
    d.pendingSize.erase(d.pendingSize.begin(), d.pendingSize.begin() + rows);
    d.pendingRows -= rows;
  }
  h.emitted += count;
}

}  // namespace calvane

#include "driver/pdl/Compression/TamselCompress.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORV_TAMSEL_SHUFFLES 1
#else
#define ORV_TAMSEL_SHUFFLES 0
#endif

#include "driver/pdl/Compression/SeedScan.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;

namespace {

constexpr std::uint32_t kWhite = 0xFEFFFF00u;

enum Source : unsigned char { kNew = 0, kWest = 1, kNorthEast = 2, kCached = 3 };

inline std::uint32_t PixelAt(unsigned char const* pixels, std::size_t index) {
  unsigned char const* p = pixels + 3 * index;
  return (std::uint32_t{p[2]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 8) &
         kTamselPixelMask;
}

// The same for a pixel that is not the row's last one: one 4-byte load.
inline std::uint32_t InnerPixelAt(unsigned char const* pixels, std::size_t index) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, pixels + 3 * index, sizeof v);
    return (v << 8) & kTamselPixelMask;
  } else {
    return PixelAt(pixels, index);
  }
}

// The fields of the 2-byte colour form (1 rrrrr ggggg bbbbb: red and green
// differences -16..15, the blue difference -32..30 halved) by difference +
// 255, the top bit in each; a difference out of range gives kTooFar.
constexpr std::uint32_t kTooFar = 0x10000u;
struct DifferenceFields {
  std::uint32_t red[511];
  std::uint32_t green[511];
  std::uint32_t blue[511];
};
constexpr DifferenceFields MakeFields() {
  DifferenceFields f{};
  for (int d = -255; d <= 255; ++d) {
    auto const five = static_cast<std::uint32_t>(d & 0x1F);
    f.red[d + 255] = d >= -16 && d <= 15 ? 0x8000u | five << 10 : kTooFar;
    f.green[d + 255] = d >= -16 && d <= 15 ? 0x8000u | five << 5 : kTooFar;
    f.blue[d + 255] =
        d >= -32 && d <= 30 ? 0x8000u | static_cast<std::uint32_t>((d / 2) & 0x1F) : kTooFar;
  }
  return f;
}
inline DifferenceFields const& Fields() {
  static constexpr DifferenceFields kFields = MakeFields();
  return kFields;
}

// The pixels at which a literal ends, sixteen at a time: bit 3k is set when
// pixel k of the 48 bytes at `row` equals the next pixel, the seed's pixel
// there or to the north-east, or the cached colour (all masked).  Reads 51
// bytes of the row and of the seed.
class StopScan {
 public:
#if defined(__SSE2__)
  StopScan() {
    for (int k = 0; k < 48; ++k) fMaskBytes[k] = k % 3 == 2 ? 0xFE : 0xFF;
    for (int r = 0; r < 3; ++r) {
      fMask[r] = _mm_loadu_si128(reinterpret_cast<__m128i const*>(fMaskBytes + 16 * r));
    }
  }

  std::uint64_t Stops(unsigned char const* row, unsigned char const* seed, std::uint32_t cached) {
    if (cached != fCachedFor || !fHaveCached) {
      // The colour's three bytes repeated, as 8-byte pieces that start at
      // each of its bytes (x86 is little-endian: the low byte comes first).
      std::uint64_t const v = cached >> 8;
      auto repeat = [](std::uint64_t three) { return three | three << 24 | three << 48; };
      auto piece = [](std::uint64_t bytes) { return static_cast<long long>(bytes); };
      std::uint64_t const from0 = repeat(v);
      std::uint64_t const from1 = repeat(v >> 8 | (v & 0xFF) << 16);
      std::uint64_t const from2 = repeat(v >> 16 | (v & 0xFFFF) << 8);
      // Bytes 0, 8, 16, 24, 32 and 40 of the 48 fall on colour bytes 0, 2, 1,
      // 0, 2 and 1.
      fCached[0] = _mm_set_epi64x(piece(from2), piece(from0));
      fCached[1] = _mm_set_epi64x(piece(from0), piece(from1));
      fCached[2] = _mm_set_epi64x(piece(from1), piece(from2));
      fCachedFor = cached;
      fHaveCached = true;
    }
    std::uint64_t next = 0;
    std::uint64_t here = 0;
    std::uint64_t northEast = 0;
    std::uint64_t same = 0;
    for (int r = 0; r < 3; ++r) {
      __m128i const c = _mm_and_si128(Load(row + 16 * r), fMask[r]);
      __m128i const n = _mm_and_si128(Load(row + 3 + 16 * r), fMask[r]);
      __m128i const s = _mm_and_si128(Load(seed + 16 * r), fMask[r]);
      __m128i const e = _mm_and_si128(Load(seed + 3 + 16 * r), fMask[r]);
      int const shift = 16 * r;
      next |= Bits(_mm_cmpeq_epi8(c, n)) << shift;
      here |= Bits(_mm_cmpeq_epi8(c, s)) << shift;
      northEast |= Bits(_mm_cmpeq_epi8(c, e)) << shift;
      same |= Bits(_mm_cmpeq_epi8(c, fCached[r])) << shift;
    }
    return Whole(next) | Whole(here) | Whole(northEast) | Whole(same);
  }

 private:
  static __m128i Load(unsigned char const* p) {
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
  }
  static std::uint64_t Bits(__m128i equal) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal)));
  }
  // Bit 3k where bytes 3k, 3k + 1 and 3k + 2 are all equal.
  static std::uint64_t Whole(std::uint64_t bytes) {
    return bytes & bytes >> 1 & bytes >> 2 & 0x0000249249249249u;
  }

  unsigned char fMaskBytes[48];
  __m128i fMask[3];
  __m128i fCached[3];
  std::uint32_t fCachedFor = 0;
  bool fHaveCached = false;
#else
  std::uint64_t Stops(unsigned char const* row, unsigned char const* seed, std::uint32_t cached) {
    std::uint64_t stops = 0;
    for (std::size_t k = 0; k < 16; ++k) {
      std::uint32_t const c = InnerPixelAt(row, k);
      if (c == InnerPixelAt(row, k + 1) || c == InnerPixelAt(seed, k) ||
          c == InnerPixelAt(seed, k + 1) || c == cached) {
        stops |= std::uint64_t{1} << (3 * k);
      }
    }
    return stops;
  }
#endif
};

class TamselWriter {
 public:
  explicit TamselWriter(unsigned char* out) : fOut(out), fStart(out) {}

  std::size_t Written() const { return static_cast<std::size_t>(fOut - fStart); }

  void Extension(std::size_t value) {
    while (value >= 255) {
      *fOut++ = 255;
      value -= 255;
    }
    *fOut++ = static_cast<unsigned char>(value);
  }

  // A colour (a masked pixel value) relative to the seed's at its position.
  void Colour(std::uint32_t pixel, std::uint32_t seed) {
    int const p0 = static_cast<int>((pixel >> 8) & 0xFF);
    int const p1 = static_cast<int>((pixel >> 16) & 0xFF);
    int const p2 = static_cast<int>(pixel >> 24);
    int const dr = p0 - static_cast<int>((seed >> 8) & 0xFF);
    int const dg = p1 - static_cast<int>((seed >> 16) & 0xFF);
    int const db = p2 - static_cast<int>(seed >> 24);
    if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -32 && db <= 30) {
      unsigned const v = 0x8000u | static_cast<unsigned>(dr & 0x1F) << 10 |
                         static_cast<unsigned>(dg & 0x1F) << 5 |
                         static_cast<unsigned>((db / 2) & 0x1F);
      fOut[0] = static_cast<unsigned char>(v >> 8);
      fOut[1] = static_cast<unsigned char>(v);
      fOut += 2;
    } else {
      fOut[0] = static_cast<unsigned char>(p0 >> 1);
      fOut[1] = static_cast<unsigned char>((p0 << 7 | p1 >> 1) & 0xFF);
      fOut[2] = static_cast<unsigned char>((p1 << 7 | p2 >> 1) & 0xFF);
      fOut += 3;
    }
  }

  void Command(bool run, Source source, std::size_t offset, std::size_t countField) {
    *fOut++ = static_cast<unsigned char>((run ? 0x80 : 0) | source << 5 |
                                         (offset < 3 ? offset : 3) << 3 | countField);
    if (offset >= 3) {
      Extension(offset - 3);
    }
  }

  void Run(Source source, std::size_t offset, std::uint32_t colour, std::uint32_t seed,
           std::size_t count) {
    Command(true, source, offset, count - 2 < 7 ? count - 2 : 7);
    if (source == kNew) {
      Colour(colour, seed);
    }
    if (count >= 9) {
      Extension(count - 9);
    }
  }

  // A literal of `count` pixels from pixel `x` of `row`: the command, the
  // first colour when it is new, then every further pixel's colour, with a
  // byte of pixels still to come after the 8th and after every further 255.
  void Literal(Source source, std::size_t offset, std::size_t count, unsigned char const* row,
               unsigned char const* seed, std::size_t x, std::size_t pixels) {
    Command(false, source, offset, count - 1 < 7 ? count - 1 : 7);
    if (source == kNew) {
      Colour(InnerPixelAt(row, x), InnerPixelAt(seed, x));
    }
    std::size_t const first = count < 8 ? count : 8;
    unsigned char* out = Colours(fOut, row, seed, x + 1, x + first, pixels);
    if (count >= 8) {
      std::size_t i = x + 8;
      std::size_t rest = count - 8;
      for (;;) {
        std::size_t const chunk = rest < 255 ? rest : 255;
        *out++ = static_cast<unsigned char>(rest < 255 ? rest : 255);
        out = Colours(out, row, seed, i, i + chunk, pixels);
        i += chunk;
        rest -= chunk;
        if (chunk < 255) break;
      }
    }
    fOut = out;
  }

  // The colours of pixels [from, to) against the seed, in rows of `pixels`
  // pixels.  Where the vector unit has byte shuffles, near colours go four
  // at a time while 16 bytes can be read; after four that are not all near,
  // the next sixteen go one at a time.
  static unsigned char* Colours(unsigned char* out, unsigned char const* row,
                                unsigned char const* seed, std::size_t from, std::size_t to,
                                std::size_t pixels) {
    DifferenceFields const& fields = Fields();
    std::size_t i = from;
    while (i < to) {
#if ORV_TAMSEL_SHUFFLES
      if (HaveShuffles()) {
        out = NearColours4(out, row, seed, i, to, pixels);
      }
#endif
      std::size_t const end = to - i < 16 ? to : i + 16;
      for (; i < end; ++i) {
        out = Colour(out, fields, row + 3 * i, seed + 3 * i);
      }
    }
    return out;
  }

  // One colour, its bytes read one by one: each difference is looked up as
  // its field of the 2-byte form, or as kTooFar when it does not fit there.
  static unsigned char* Colour(unsigned char* out, DifferenceFields const& fields,
                               unsigned char const* p, unsigned char const* s) {
    int const p0 = p[0];
    int const p1 = p[1];
    int const p2 = p[2] & 0xFE;
    std::uint32_t const v = fields.red[p0 - s[0] + 255] | fields.green[p1 - s[1] + 255] |
                            fields.blue[p2 - (s[2] & 0xFE) + 255];
    if (v < kTooFar) {
      out[0] = static_cast<unsigned char>(v >> 8);
      out[1] = static_cast<unsigned char>(v);
      return out + 2;
    }
    out[0] = static_cast<unsigned char>(p0 >> 1);
    out[1] = static_cast<unsigned char>((p0 << 7 | p1 >> 1) & 0xFF);
    out[2] = static_cast<unsigned char>((p1 << 7 | p2 >> 1) & 0xFF);
    return out + 3;
  }

#if ORV_TAMSEL_SHUFFLES
  static bool HaveShuffles() {
    static bool const kHave = __builtin_cpu_supports("ssse3");
    return kHave;
  }

  // The 2-byte colours of pixels i, i + 1, … four at a time, while all four
  // are near their seed pixels, before `to` and with 16 bytes to read.
  __attribute__((target("ssse3"))) static unsigned char* NearColours4(
      unsigned char* out, unsigned char const* row, unsigned char const* seed, std::size_t& i,
      std::size_t to, std::size_t pixels) {
    __m128i const split01 = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 1, -1, 4, -1, 7, -1, 10, -1);
    __m128i const split2 =
        _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i const notCarried = _mm_set1_epi16(0xFE);
    __m128i const bias01 = _mm_set1_epi16(16);
    __m128i const bias2 = _mm_set1_epi16(32);
    __m128i const outside01 = _mm_set1_epi16(~31);
    __m128i const outside2 = _mm_set1_epi16(~63);
    __m128i const five = _mm_set1_epi16(31);
    __m128i const top = _mm_set1_epi16(static_cast<short>(0x8000));
    while (to - i >= 4 && pixels - i >= 6) {
      __m128i const r = _mm_loadu_si128(reinterpret_cast<__m128i const*>(row + 3 * i));
      __m128i const s = _mm_loadu_si128(reinterpret_cast<__m128i const*>(seed + 3 * i));
      // Lanes 0-3: the differences of byte 0 of the four pixels, 4-7: of
      // byte 1; and of byte 2 (its bit 0 not carried).
      __m128i const d01 = _mm_sub_epi16(_mm_shuffle_epi8(r, split01), _mm_shuffle_epi8(s, split01));
      __m128i const d2 = _mm_sub_epi16(_mm_and_si128(_mm_shuffle_epi8(r, split2), notCarried),
                                       _mm_and_si128(_mm_shuffle_epi8(s, split2), notCarried));
      __m128i const outside = _mm_or_si128(_mm_and_si128(_mm_add_epi16(d01, bias01), outside01),
                                           _mm_and_si128(_mm_add_epi16(d2, bias2), outside2));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF) break;
      __m128i const f01 = _mm_and_si128(d01, five);
      __m128i code =
          _mm_or_si128(_mm_slli_epi16(f01, 10), _mm_srli_si128(_mm_slli_epi16(f01, 5), 8));
      code = _mm_or_si128(code, _mm_and_si128(_mm_srai_epi16(d2, 1), five));
      code = _mm_or_si128(code, top);
      code = _mm_or_si128(_mm_slli_epi16(code, 8), _mm_srli_epi16(code, 8));  // high byte first
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), code);
      out += 8;
      i += 4;
    }
    return out;
  }
#endif

 private:
  unsigned char* fOut;
  unsigned char* const fStart;
};

}  // namespace

void putPixel(unsigned char* row, std::size_t index, std::size_t bytesPerPixel,
              std::uint32_t value) {
  if (bytesPerPixel == 3) {
    unsigned char* p = row + 3 * index;
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 24) & 0xFE;
  } else {
    unsigned char* p = row + 4 * index;
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
  }
}

std::size_t TamselCompress(unsigned char* row, ABuffer const& seedRow, ABuffer& output,
                           std::size_t length, std::size_t bytesPerPixel) {
  if (bytesPerPixel != 3) {
    throw AOrvBadParameterException("TamselCompress codes 3 bytes a pixel only");
  }
  std::size_t const n = length / 3;
  if (n == 0) {
    return 0;
  }
  if (seedRow.size() < 3 * n) {
    throw AOrvBadParameterException("Seed row shorter than the row in TamselCompress");
  }
  if (output.size() < MaxTamselSize(n)) {
    output.resize(MaxTamselSize(n), false);
  }
  output.MakeUnique();
  unsigned char const* const seed = seedRow.data();
  TamselWriter out(output.data());
  std::size_t const L = n - 1;

  // The last pixel is made to differ from its left neighbour and from the
  // seed, so that every scan below ends at it; its own bytes come back when
  // the encoding reaches it.
  unsigned char saved[3];
  std::memcpy(saved, row + 3 * L, 3);
  std::uint32_t const last = PixelAt(row, L);
  auto restore = [&] { std::memcpy(row + 3 * L, saved, 3); };
  while ((L > 0 && PixelAt(row, L) == PixelAt(row, L - 1)) || PixelAt(row, L) == PixelAt(seed, L)) {
    std::uint32_t v = PixelAt(row, L);
    v = (v & 0xFF00FFFFu) | ((v + 0x10000u) & 0x00FF0000u);
    putPixel(row, L, 3, v);
  }

  // Every pixel but the last is read with one 4-byte load.
  auto rowPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(row, i) : PixelAt(row, i); };
  auto seedPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(seed, i) : PixelAt(seed, i); };

  std::uint32_t cached = kWhite;
  auto chooseSource = [&](std::uint32_t colour, std::size_t x) {
    if (colour == cached) {
      return kCached;
    }
    if (colour == seedPixel(x + 1)) {
      return kNorthEast;
    }
    if (x > 0 && colour == rowPixel(x - 1)) {
      return kWest;
    }
    cached = colour;
    return kNew;
  };

  StopScan scan;
  std::size_t p = 0;
  while (p <= L) {
    // The pixels equal to the seed's: most offsets are short, so the first
    // few are compared a pixel at a time, longer ones a word at a time
    // (equal bytes are equal pixels).  The last pixel differs from the seed.
    std::size_t x = p;
    while (x < L && x < p + 4 && InnerPixelAt(row, x) == InnerPixelAt(seed, x)) {
      ++x;
    }
    if (x == p + 4) {
      x += pdl_compression::CountEqualBytes(row + 3 * x, seed + 3 * x, 3 * (L - x)) / 3;
      while (x < L && InnerPixelAt(row, x) == InnerPixelAt(seed, x)) {
        ++x;
      }
    }
    std::size_t const offset = x - p;
    if (x == L) {
      restore();
      if (last != PixelAt(seed, L)) {
        out.Command(false, kNew, offset, 0);
        out.Colour(last, PixelAt(seed, L));
      }
      break;
    }
    std::uint32_t const colour = InnerPixelAt(row, x);
    if (rowPixel(x + 1) == colour) {
      std::size_t end = x + 1;
      while (rowPixel(end + 1) == colour) {
        ++end;
      }
      if (end + 1 == L && last == colour) {
        restore();
        end = L;
      }
      Source const source = chooseSource(colour, x);
      out.Run(source, offset, colour, InnerPixelAt(seed, x), end - x + 1);
      p = end + 1;
      continue;
    }
    Source const source = chooseSource(colour, x);
    // The literal ends before the first pixel that equals the next one, the
    // seed's here or to the north-east, or the cached colour; the last
    // pixel always joins it.  Its colours are written once its end is known.
    std::size_t i = x + 1;
    bool stopped = false;
    // Sixteen pixels at a time while pixel i + 16 is not the last.
    while (i + 17 <= L) {
      std::uint64_t const stops = scan.Stops(row + 3 * i, seed + 3 * i, cached);
      if (stops != 0) {
        i += static_cast<std::size_t>(std::countr_zero(stops)) / 3;
        stopped = true;
        break;
      }
      i += 16;
    }
    if (!stopped && i < L) {
      std::uint32_t c = InnerPixelAt(row, i);
      std::uint32_t seedHere = InnerPixelAt(seed, i);
      while (i + 1 < L) {
        std::uint32_t const next = InnerPixelAt(row, i + 1);
        std::uint32_t const seedNext = InnerPixelAt(seed, i + 1);
        if (c == next || c == seedHere || c == seedNext || c == cached) {
          stopped = true;
          break;
        }
        c = next;
        seedHere = seedNext;
        ++i;
      }
      if (!stopped) {
        std::uint32_t const next = PixelAt(row, L);
        std::uint32_t const seedNext = PixelAt(seed, L);
        if (c == next || c == seedHere || c == seedNext || c == cached) {
          stopped = true;
        } else {
          ++i;
        }
      }
    }
    if (!stopped) {
      restore();
      ++i;
    }
    out.Literal(source, offset, i - x, row, seed, x, n);
    p = i;
  }
  restore();
  return out.Written();
}

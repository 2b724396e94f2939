#include "driver/raster/formats/ExtractionAlgorithms.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/raster/formats/RowScanning.h"
#include "platform/orvutils/ASharedObject.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

enum { kK = 0, kColor = 1 };

// An input row flagged white (ARasterBand::IsFlaggedWhite) passes every
// plane's own white test; unflagged rows are tested by each extraction.

// The pixels of a plane row at level h that take pixels of `extent` of
// their input row: ⌈from ÷ h⌉ … ⌈to ÷ h⌉, within the row's `pixels`.
inline RowExtent OutputExtent(RowExtent extent, unsigned long h, unsigned long pixels) {
  return RowExtent{std::min((extent.from + h - 1) / h, pixels),
                   std::min((extent.to + h - 1) / h, pixels)};
}

// Runs the common frame over the rows of `view`: input row i × v, the white
// test and fill when the view keeps white flags, `convert` otherwise.
// Without input extents a row is tested, filled and converted whole (its
// first `pixels` pixels converted); with them only over its extent, the
// rest of the plane row being white already, and a row flagged white is
// not written at all.  The pixels written go to the view's extents.
// isWhite(in, n) tests n input pixels, convert(in, out, n) converts n.
template <class WhiteTest, class Convert>
void ForEachRow(const ARasterBand& band, ARasterBand& view, unsigned long v, unsigned long h,
                unsigned long pixels, unsigned long outSize, unsigned char fill, WhiteTest isWhite,
                Convert convert) {
  if (v == 0) v = 1;
  const unsigned long rows = std::min(view.GetHeight(), (band.GetHeight() + v - 1) / v);
  const unsigned long outBytes = view.GetPixelBytes();
  const unsigned long inSize = band.GetBitsPerPixel() / 8;
  const bool extents = band.HasExtents();
  for (unsigned long i = 0; i < rows; ++i) {
    const unsigned char* in = band.GetBytesPtr(i * v);
    unsigned char* out = view.GetMutableBytesPtr(i);
    const RowExtent input = band.GetExtent(i * v);
    const RowExtent part = extents ? OutputExtent(input, h, pixels) : RowExtent{0, pixels};
    if (view.HasWhiteInfo()) {
      unsigned char* flag = view.GetMutableWhiteInfoPtr(i);
      const bool flagged = band.IsFlaggedWhite(i * v);
      if (flagged || isWhite(in + input.from * inSize, input.to - input.from)) {
        *flag = 0xFF;
        if (!extents) {
          std::memset(out, fill, outBytes);
        } else if (!flagged) {
          std::memset(out + part.from * outSize, fill, (part.to - part.from) * outSize);
          view.SetExtent(i, part);
        }
        continue;
      }
      *flag = 0;
    }
    convert(in + part.from * h * inSize, out + part.from * outSize, part.to - part.from);
    view.SetExtent(i, part);
  }
}

unsigned long HLevel(const std::vector<ARasterInfo>& infos, int plane) {
  return infos.size() > static_cast<std::size_t>(plane) ? infos[plane].GetHSubsamplingLevel() : 1;
}
unsigned long VLevel(const std::vector<ARasterInfo>& infos, int plane) {
  return infos.size() > static_cast<std::size_t>(plane) ? infos[plane].GetVSubsamplingLevel() : 1;
}

// Pixels that a plane row of `view` takes from the input at level h.
unsigned long PixelsFor(const ARasterBand& band, const ARasterBand& view, unsigned long h) {
  return std::min(view.GetWidth(), (band.GetWidth() + h - 1) / h);
}

#if defined(__SSE2__)
// The first three bytes of four 4-byte pixels, as twelve bytes; the last
// four bytes are zero.
inline __m128i Pack3(__m128i v) {
  const __m128i pixel0 = _mm_set_epi32(0, 0, 0, 0xFFFFFF);
  const __m128i pixel1 = _mm_set_epi32(0, 0, 0xFFFF, static_cast<int>(0xFF000000u));
  const __m128i pixel2 = _mm_set_epi32(0, 0xFF, static_cast<int>(0xFFFF0000u), 0);
  const __m128i pixel3 = _mm_set_epi32(0, static_cast<int>(0xFFFFFF00u), 0, 0);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(v, pixel0), _mm_and_si128(_mm_srli_si128(v, 1), pixel1)),
      _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), pixel2),
                   _mm_and_si128(_mm_srli_si128(v, 3), pixel3)));
}

#endif

class AK8FromW8ExtractionAlgorithm : public AExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                   const std::vector<ARasterInfo>& infos, bool) const override {
    ARasterBand& view = views[kK];
    const unsigned long h = HLevel(infos, kK);
    if (h != 1 && h != 2) return static_cast<unsigned>(band.GetHeight());
    const unsigned long pixels = PixelsFor(band, view, h);
    ForEachRow(
        band, view, VLevel(infos, kK), h, pixels, 1, 0,
        [&](const unsigned char* in, unsigned long n) { return !find_if_not_uint8(in, 0, n); },
        [&](const unsigned char* in, unsigned char* out, unsigned long n) {
          if (h == 1) {
            std::memcpy(out, in, n);
          } else {
            for (unsigned long j = 0; j < n; ++j) out[j] = in[2 * j];
          }
        });
    return static_cast<unsigned>(band.GetHeight());
  }
};

class AK8FromRGB24ExtractionAlgorithm : public AExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                   const std::vector<ARasterInfo>&, bool) const override {
    ARasterBand& view = views[kK];
    const unsigned long pixels = PixelsFor(band, view, 1);
    ForEachRow(
        band, view, 1, 1, pixels, 1, 255,
        [&](const unsigned char* in, unsigned long n) {
          return !find_if_not_uint8(in, 255, 3 * n);
        },
        [&](const unsigned char* in, unsigned char* out, unsigned long n) {
          for (unsigned long j = 0; j < n; ++j) out[j] = in[3 * j];
        });
    return static_cast<unsigned>(band.GetHeight());
  }
};

// Colour from 3-byte or 4-byte input into 3-byte or 4-byte output.  Input
// colour bytes start at `inSkip` of each input pixel, output colour bytes at
// `outSkip` of each output pixel; an output padding byte gets 0xFF.
template <unsigned kInSize, unsigned kOutSize, unsigned kInSkip, unsigned kOutSkip>
class AColorExtraction : public AExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                   const std::vector<ARasterInfo>& infos, bool) const override {
    ARasterBand& view = views[kColor];
    const unsigned long h = HLevel(infos, kColor);
    if (h != 1 && h != 2) return static_cast<unsigned>(band.GetHeight());
    const unsigned long rowPixels = PixelsFor(band, view, h);
    ForEachRow(
        band, view, VLevel(infos, kColor), h, rowPixels, kOutSize, 255,
        [&](const unsigned char* in, unsigned long n) {
          if (kInSize == 3) return !find_if_not_uint8(in, 255, n * 3);
          return !find_if_not_uint32_by_mask_0x00FFFFFF(in, 0xFFFFFFFFu, n);
        },
        [&](const unsigned char* in, unsigned char* out, unsigned long pixels) {
          if (kInSize == kOutSize && kInSkip == kOutSkip && h == 1) {
            std::memcpy(out, in, pixels * kOutSize);
            return;
          }
          if (kInSize == 4 && kOutSize == 3 && kInSkip == 0 && h == 1) {
            copy_RGBA_to_RGB(out, in, pixels);
            return;
          }
          if (kInSize == 3 && kOutSize == 4 && kInSkip == 0 && kOutSkip == 1 && h == 1) {
            copy_RGB_to_XRGB(out, in, pixels);
            return;
          }
          const unsigned long stride = h * kInSize;
          unsigned long j = 0;
          if (h == 1 && pixels > 1) {
            // Whole words; the last pixel below, so that nothing is read
            // or written past either row.
            for (; j + 1 < pixels; ++j, in += stride, out += kOutSize) {
              if (kInSize == 4 && kOutSize == 3) {
                std::memcpy(out, in, 4);
              } else {
                if (kOutSize == 4) out[0] = 0xFF;
                out[kOutSkip] = in[kInSkip];
                out[kOutSkip + 1] = in[kInSkip + 1];
                out[kOutSkip + 2] = in[kInSkip + 2];
              }
            }
          }
          for (; j < pixels; ++j, in += stride, out += kOutSize) {
            if (kOutSize == 4) out[0] = 0xFF;
            out[kOutSkip] = in[kInSkip];
            out[kOutSkip + 1] = in[kInSkip + 1];
            out[kOutSkip + 2] = in[kInSkip + 2];
          }
        });
    return static_cast<unsigned>(band.GetHeight());
  }
};

typedef AColorExtraction<3, 4, 0, 1> ARGB32FromRGB24ExtractionAlgorithm;
typedef AColorExtraction<3, 3, 0, 0> ARGB24FromRGB24ExtractionAlgorithm;
typedef AColorExtraction<4, 4, 0, 1> ARGB32FromRGBW32ExtractionAlgorithm;
typedef AColorExtraction<4, 3, 0, 0> ARGB24FromRGBW32ExtractionAlgorithm;

class ARGB48FromRGB48ExtractionAlgorithm : public AExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                   const std::vector<ARasterInfo>& infos, bool) const override {
    ARasterBand& view = views[kColor];
    if (HLevel(infos, kColor) != 1) return static_cast<unsigned>(band.GetHeight());
    const unsigned long pixels = std::min(view.GetPixelBytes(), band.GetPixelBytes()) / 6;
    ForEachRow(
        band, view, VLevel(infos, kColor), 1, pixels, 6, 255,
        [&](const unsigned char* in, unsigned long n) {
          return !find_if_not_uint8(in, 255, 6 * n);
        },
        [&](const unsigned char* in, unsigned char* out, unsigned long n) {
          std::memcpy(out, in, 6 * n);
        });
    return static_cast<unsigned>(band.GetHeight());
  }
};

// The whole K bytes of a row from pixel `j` (a multiple of 8 past the
// row's first bit) on, pixels `kStride` bytes apart: one byte per eight
// pixels, bit set where W = 0; where a W lies strictly between 0 and 255 the
// colour pixel takes the input's colour darkened by 255 − W.  Branch free
// inside a byte, so photo noise in W costs no mispredictions.  Returns the
// first pixel not done.
// For each position t in a K byte and each W: the K bit at 0x80 >> t when
// W = 0, and 0x100 when W lies strictly between 0 and 255.  The entries of
// a byte's eight pixels OR together into the byte and its "darken" mark.
struct WBitTable {
  constexpr WBitTable() : entries() {
    for (unsigned t = 0; t < 8; ++t) {
      entries[t][0] = static_cast<std::uint16_t>(0x80u >> t);
      for (unsigned w = 1; w < 255; ++w) entries[t][w] = 0x100;
    }
  }
  std::uint16_t entries[8][256];
};
constexpr WBitTable kWBits;

// A colour value darkened by 255 − W, floored at 0, for each W and value.
struct DarkenTable {
  constexpr DarkenTable() : entries() {
    for (int w = 0; w < 256; ++w)
      for (int v = 0; v < 256; ++v)
        entries[w][v] = static_cast<unsigned char>(v < 255 - w ? 0 : v - (255 - w));
  }
  unsigned char entries[256][256];
};
constexpr DarkenTable kDarken;

#if defined(__SSE2__)
// Each byte with its bits in reverse order.
struct BitReversal {
  constexpr BitReversal() : bytes() {
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned n = 0; n < 8; ++n)
        if (b & (1u << n)) bytes[b] = static_cast<unsigned char>(bytes[b] | (0x80u >> n));
  }
  unsigned char bytes[256];
};
constexpr BitReversal kReversed;

// KBytes for adjacent pixels, sixteen at a time: their W bytes gathered
// into one register, compared with 0 and 255 at once.
unsigned long KBytes16(const unsigned char* in, unsigned char*& k, unsigned char* color,
                       unsigned long colorSize, unsigned long j, unsigned long pixels,
                       bool& changed) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  for (; j + 16 <= pixels; j += 16) {
    const unsigned char* pixel = in + j * 4;
    const auto w = [&](int n) {
      return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 16 * n)), 24);
    };
    const __m128i ws = _mm_packus_epi16(_mm_packs_epi32(w(0), w(1)), _mm_packs_epi32(w(2), w(3)));
    const unsigned black = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(ws, zero)));
    const unsigned none = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(ws, full)));
    k[0] = kReversed.bytes[black & 0xFF];
    k[1] = kReversed.bytes[black >> 8];
    k += 2;
    unsigned between = ~(black | none) & 0xFFFFu;
    if (!between || !color) continue;
    changed = true;
    if (colorSize == 3) {
      // Four pixels at a time: each colour byte minus 255 − W, floored at
      // 0, moved into 3-byte pixels and put where W lies between; the
      // sixteen bytes read and stored stay inside the row.
      const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
      for (unsigned n = 0; n < 4 && j + 4 * n + 6 <= pixels; ++n) {
        const unsigned four = between >> (4 * n) & 0xF;
        if (!four) continue;
        between &= ~(0xFu << (4 * n));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 16 * n));
        const __m128i d = _mm_srli_epi32(_mm_xor_si128(v, full), 24);
        const __m128i dark = _mm_subs_epu8(
            v, _mm_or_si128(d, _mm_or_si128(_mm_slli_epi32(d, 8), _mm_slli_epi32(d, 16))));
        const __m128i lanes = _mm_cmpeq_epi32(
            _mm_and_si128(_mm_set1_epi32(static_cast<int>(four)), laneBits), laneBits);
        unsigned char* c = color + (j + 4 * n) * 3;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i put = Pack3(lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c),
                         _mm_or_si128(_mm_and_si128(put, Pack3(dark)), _mm_andnot_si128(put, old)));
      }
    }
    for (; between; between &= between - 1) {
      const unsigned t = static_cast<unsigned>(__builtin_ctz(between));
      const unsigned char* p = pixel + 4 * t;
      const unsigned char* dark = kDarken.entries[p[3]];
      unsigned char* c = color + (j + t) * colorSize;
      c[0] = dark[p[0]];
      c[1] = dark[p[1]];
      c[2] = dark[p[2]];
    }
  }
  return j;
}
#endif

template <unsigned long kStride>
unsigned long KBytes(const unsigned char* in, unsigned char*& k, unsigned char* color,
                     unsigned long colorSize, unsigned long j, unsigned long pixels,
                     bool& changed) {
  for (; j + 8 <= pixels; j += 8) {
    const unsigned char* pixel = in + j * kStride;
    // Table reads combined by OR, so that no W is a branch.
    const auto e = [&](unsigned t) { return unsigned{kWBits.entries[t][pixel[t * kStride + 3]]}; };
    const unsigned bits = e(0) | e(1) | e(2) | e(3) | e(4) | e(5) | e(6) | e(7);
    const unsigned byte = bits & 0xFF, between = bits & 0x100;
    *k++ = static_cast<unsigned char>(byte);
    if (!between || !color) continue;
    changed = true;
    unsigned char* c = color + j * colorSize;
    for (unsigned t = 0; t < 8; ++t, c += colorSize) {
      const unsigned char* p = pixel + t * kStride;
      const unsigned w = p[3];
      // keep: 0xFF where this pixel keeps its colour (W is 0 or 255).
      const unsigned keep = (kWBits.entries[0][w] >> 8) - 1u;
      const unsigned char* dark = kDarken.entries[w];
      c[0] = static_cast<unsigned char>((dark[p[0]] & ~keep) | (c[0] & keep));
      c[1] = static_cast<unsigned char>((dark[p[1]] & ~keep) | (c[1] & keep));
      c[2] = static_cast<unsigned char>((dark[p[2]] & ~keep) | (c[2] & keep));
    }
  }
  return j;
}

// Black from the W byte of RGBW input: W = 0 sets the K bit, W = 255 leaves
// it clear, anything between darkens the colour pixel by 255 − W.  Walks the
// colour view when the format has one, otherwise the K view.
class AK1FromRGBW32ExtractionAlgorithm : public AExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                   const std::vector<ARasterInfo>& infos, bool) const override {
    ARasterBand& kView = views[kK];
    ARasterBand* colorView =
        views.size() > 1 && !views[kColor].IsEmpty() ? &views[kColor] : nullptr;
    if (kView.IsEmpty()) return static_cast<unsigned>(band.GetHeight());
    const int geometry = colorView ? kColor : kK;
    const unsigned long h = std::max<unsigned long>(HLevel(infos, geometry), 1);
    unsigned long v = std::max<unsigned long>(VLevel(infos, geometry), 1);
    unsigned long pixels = PixelsFor(band, kView, h);
    unsigned long rows = std::min(kView.GetHeight(), (band.GetHeight() + v - 1) / v);
    unsigned long colorSize = 0, colorSkip = 0;
    if (colorView) {
      pixels = std::min(pixels, colorView->GetWidth());
      rows = std::min(rows, colorView->GetHeight());
      colorSize = colorView->GetBitsPerPixel() / 8;
      colorSkip = colorView->GetComponents() == 4 ? 1 : 0;
    }
    const unsigned long offset = kView.GetBitOffset();
    const bool extents = band.HasExtents();
    for (unsigned long i = 0; i < rows; ++i) {
      const unsigned char* in = band.GetBytesPtr(i * v);
      unsigned char* k = kView.GetMutableBytesPtr(i);
      // The pixels done: the row's extent widened to whole K bytes, so
      // that the bytes written are whole (the pixels added are white).
      const RowExtent input = band.GetExtent(i * v);
      RowExtent part{0, pixels};
      if (extents) {
        part = OutputExtent(input, h, pixels);
        part.from =
            (offset + part.from) / 8 * 8 < offset ? 0 : (offset + part.from) / 8 * 8 - offset;
        part.to = std::min(pixels, (offset + part.to + 7) / 8 * 8 - offset);
      }
      const unsigned long first = (offset + part.from) / 8;
      if (kView.HasWhiteInfo()) {
        unsigned char* flag = kView.GetMutableWhiteInfoPtr(i);
        const bool flagged = band.IsFlaggedWhite(i * v);
        if (flagged || !find_if_not_uint32_by_mask_0xFF000000(in + 4 * input.from, 0xFFFFFFFFu,
                                                              input.to - input.from)) {
          // With extents, a white K row is left as it is: nothing writes
          // into it later (the colour plane can be darkened, not K).
          *flag = 0xFF;
          if (!extents) std::memset(k, 0, (offset + kView.GetWidth() + 7) / 8);
          continue;
        }
        *flag = 0;
      }
      kView.SetExtent(i, part);
      k += first;
      unsigned char* color = colorView ? colorView->GetMutableBytesPtr(i) + colorSkip : nullptr;
      bool changed = false;
      // K bits gather most significant first; the first byte starts with
      // `offset` zero bits.
      unsigned acc = 0, bits = static_cast<unsigned>((offset + part.from) % 8);
      const unsigned long stride = 4 * h;
      auto darken = [&](const unsigned char* pixel, unsigned long j) {
        const unsigned w = pixel[3];
        if (static_cast<unsigned char>(w - 1) < 254 && color) {
          const unsigned d = 255 - w;
          unsigned char* c = color + j * colorSize;
          c[0] = static_cast<unsigned char>(pixel[0] < d ? 0 : pixel[0] - d);
          c[1] = static_cast<unsigned char>(pixel[1] < d ? 0 : pixel[1] - d);
          c[2] = static_cast<unsigned char>(pixel[2] < d ? 0 : pixel[2] - d);
          changed = true;
        }
      };
      auto one = [&](unsigned long j) {
        const unsigned char* pixel = in + j * stride;
        acc = (acc << 1) | (pixel[3] == 0 ? 1u : 0u);
        darken(pixel, j);
        if (++bits == 8) {
          *k++ = static_cast<unsigned char>(acc);
          acc = 0;
          bits = 0;
        }
      };
      unsigned long j = part.from;
      const unsigned long end = part.to;
      while (j < end && bits != 0) one(j++);
      // Whole K bytes at the usual levels; any other level takes the
      // pixel-by-pixel road below.
      if (h == 1) {
#if defined(__SSE2__)
        j = KBytes16(in, k, color, colorSize, j, end, changed);
#endif
        j = KBytes<4>(in, k, color, colorSize, j, end, changed);
      } else if (h == 2)
        j = KBytes<8>(in, k, color, colorSize, j, end, changed);
      while (j < end) one(j++);
      if (bits > 0 && end > part.from) {
        // The row ends inside this byte: its later bits keep their value.
        const unsigned char keep = static_cast<unsigned char>(0xFFu >> bits);
        *k = static_cast<unsigned char>(((acc << (8 - bits)) & ~keep) | (*k & keep));
      }
      if (changed && colorView->HasWhiteInfo()) *colorView->GetMutableWhiteInfoPtr(i) = 0;
    }
    return static_cast<unsigned>(band.GetHeight());
  }
};

template <class T>
IExtractionAlgorithm* Make() {
  return util::ASharedObject<T>::Create();
}

}  // namespace

IExtractionAlgorithm* CreateRGB32FromRGB24ExtractionAlgorithm() {
  return Make<ARGB32FromRGB24ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateRGB24FromRGB24ExtractionAlgorithm() {
  return Make<ARGB24FromRGB24ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateRGB32FromRGBW32ExtractionAlgorithm() {
  return Make<ARGB32FromRGBW32ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateRGB24FromRGBW32ExtractionAlgorithm() {
  return Make<ARGB24FromRGBW32ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateRGB48FromRGB48ExtractionAlgorithm() {
  return Make<ARGB48FromRGB48ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateK1FromRGBW32ExtractionAlgorithm() {
  return Make<AK1FromRGBW32ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateK8FromW8ExtractionAlgorithm() {
  return Make<AK8FromW8ExtractionAlgorithm>();
}
IExtractionAlgorithm* CreateK8FromRGB24ExtractionAlgorithm() {
  return Make<AK8FromRGB24ExtractionAlgorithm>();
}

AExtractionAlgorithmFactory& AExtractionAlgorithmFactory::Instance() {
  static AExtractionAlgorithmFactory factory;
  return factory;
}

AExtractionAlgorithmFactory::AExtractionAlgorithmFactory() {
  typedef IRasterFormat F;
  struct Entry {
    ExtractionType type;
    std::uint32_t input;
    std::vector<F::RasterDataFormat> outputs;
    ExtractionAlgorithmCreator creator;
  };
  const Entry entries[] = {
      {kColorExtraction,
       kPixelFormatRGB24,
       {F::kRasterDataXRGB32, F::kRasterDataXRGB32K1},
       CreateRGB32FromRGB24ExtractionAlgorithm},
      {kColorExtraction,
       kPixelFormatRGB24,
       {F::kRasterDataRGB24, F::kRasterDataRGB24K1, F::kRasterDataRGB24K8,
        F::kRasterDataRGB24AltK8},
       CreateRGB24FromRGB24ExtractionAlgorithm},
      {kColorExtraction,
       kPixelFormatRGBX32SepGray8,
       {F::kRasterDataXRGB32, F::kRasterDataXRGB32K1},
       CreateRGB32FromRGBW32ExtractionAlgorithm},
      {kColorExtraction,
       kPixelFormatRGBX32SepGray8,
       {F::kRasterDataRGB24, F::kRasterDataRGB24K1, F::kRasterDataRGB24K8,
        F::kRasterDataRGB24AltK8},
       CreateRGB24FromRGBW32ExtractionAlgorithm},
      {kColorExtraction,
       kPixelFormatRGB48,
       {F::kRasterDataRGB48},
       CreateRGB48FromRGB48ExtractionAlgorithm},
      {kBlackExtraction,
       kPixelFormatRGBX32SepGray8,
       {F::kRasterDataK1, F::kRasterDataRGB24K1, F::kRasterDataXRGB32K1},
       CreateK1FromRGBW32ExtractionAlgorithm},
      {kBlackExtraction,
       kPixelFormatGray8,
       {F::kRasterDataK8, F::kRasterDataRGB24K8, F::kRasterDataRGB24AltK8},
       CreateK8FromW8ExtractionAlgorithm},
      {kBlackExtraction,
       kPixelFormatRGB24,
       {F::kRasterDataK8, F::kRasterDataRGB24K8, F::kRasterDataRGB24AltK8},
       CreateK8FromRGB24ExtractionAlgorithm},
  };
  for (const Entry& entry : entries)
    for (F::RasterDataFormat output : entry.outputs)
      Register(Key(entry.type, entry.input, output), entry.creator);
}

void AExtractionAlgorithmFactory::Register(const Key& key, ExtractionAlgorithmCreator creator) {
  fCreators[key] = creator;
}

IExtractionAlgorithm* AExtractionAlgorithmFactory::CreateExtractionAlgorithm(
    const IRasterFormat& input, const IRasterFormat& output, bool black) const {
  auto found = fCreators.find(Key(black ? kBlackExtraction : kColorExtraction,
                                  input.GetPixelFormat(), output.GetRasterDataFormat()));
  if (found == fCreators.end() || !found->second) return nullptr;
  return found->second();
}

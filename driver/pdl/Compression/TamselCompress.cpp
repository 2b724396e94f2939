#include "driver/pdl/Compression/TamselCompress.h"

#include <cstring>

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

class TamselWriter {
 public:
  TamselWriter(unsigned char const* row, unsigned char const* seed, unsigned char* out)
      : fRow(row), fSeed(seed), fOut(out), fStart(out) {}

  std::size_t Written() const { return static_cast<std::size_t>(fOut - fStart); }

  void Extension(std::size_t value) {
    while (value >= 255) {
      *fOut++ = 255;
      value -= 255;
    }
    *fOut++ = static_cast<unsigned char>(value);
  }

  // The colour of row pixel `x` relative to the seed pixel at `x`.
  void Colour(std::size_t x) {
    unsigned char const* p = fRow + 3 * x;
    unsigned char const* s = fSeed + 3 * x;
    int const dr = int{p[0]} - int{s[0]};
    int const dg = int{p[1]} - int{s[1]};
    int const db = int{p[2] & 0xFE} - int{s[2] & 0xFE};
    if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -32 && db <= 30) {
      unsigned const v = 0x8000u | static_cast<unsigned>(dr & 0x1F) << 10 |
                         static_cast<unsigned>(dg & 0x1F) << 5 |
                         static_cast<unsigned>((db / 2) & 0x1F);
      *fOut++ = static_cast<unsigned char>(v >> 8);
      *fOut++ = static_cast<unsigned char>(v);
    } else {
      *fOut++ = static_cast<unsigned char>(p[0] >> 1);
      *fOut++ = static_cast<unsigned char>((p[0] << 7 | p[1] >> 1) & 0xFF);
      *fOut++ = static_cast<unsigned char>((p[1] << 7 | p[2] >> 1) & 0xFF);
    }
  }

  void Command(bool run, Source source, std::size_t offset, std::size_t countField) {
    *fOut++ = static_cast<unsigned char>((run ? 0x80 : 0) | source << 5 |
                                         (offset < 3 ? offset : 3) << 3 | countField);
    if (offset >= 3) {
      Extension(offset - 3);
    }
  }

  void Run(Source source, std::size_t offset, std::size_t x, std::size_t count) {
    Command(true, source, offset, count - 2 < 7 ? count - 2 : 7);
    if (source == kNew) {
      Colour(x);
    }
    if (count >= 9) {
      Extension(count - 9);
    }
  }

  void Literal(Source source, std::size_t offset, std::size_t x, std::size_t count) {
    Command(false, source, offset, count - 1 < 7 ? count - 1 : 7);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 || source == kNew) {
        Colour(x + i);
      }
      std::size_t const sent = i + 1;
      if (sent >= 8 && (sent - 8) % 255 == 0) {
        std::size_t const toCome = count - sent;
        *fOut++ = static_cast<unsigned char>(toCome < 255 ? toCome : 255);
      }
    }
  }

 private:
  unsigned char const* fRow;
  unsigned char const* fSeed;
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
  TamselWriter out(row, seed, output.data());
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

  std::uint32_t cached = kWhite;
  auto chooseSource = [&](std::uint32_t colour, std::size_t x) {
    if (colour == cached) {
      return kCached;
    }
    if (colour == PixelAt(seed, x + 1)) {
      return kNorthEast;
    }
    if (x > 0 && colour == PixelAt(row, x - 1)) {
      return kWest;
    }
    cached = colour;
    return kNew;
  };

  try {
    std::size_t p = 0;
    while (p <= L) {
      std::size_t x = p;
      while (PixelAt(row, x) == PixelAt(seed, x)) {
        ++x;
      }
      std::size_t const offset = x - p;
      if (x == L) {
        restore();
        if (last != PixelAt(seed, L)) {
          out.Literal(kNew, offset, L, 1);
        }
        break;
      }
      std::uint32_t const colour = PixelAt(row, x);
      if (PixelAt(row, x + 1) == colour) {
        std::size_t end = x + 1;
        while (PixelAt(row, end + 1) == colour) {
          ++end;
        }
        if (end + 1 == L && last == colour) {
          restore();
          end = L;
        }
        Source const source = chooseSource(colour, x);
        out.Run(source, offset, x, end - x + 1);
        p = end + 1;
        continue;
      }
      Source const source = chooseSource(colour, x);
      std::size_t i = x + 1;
      for (;; ++i) {
        if (i == L) {
          restore();
          ++i;
          break;
        }
        std::uint32_t const c = PixelAt(row, i);
        if (c == PixelAt(row, i + 1) || c == PixelAt(seed, i) || c == PixelAt(seed, i + 1) ||
            c == cached) {
          break;
        }
      }
      out.Literal(source, offset, x, i - x);
      p = i;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return out.Written();
}

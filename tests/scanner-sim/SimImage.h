// The images of the simulated scanner (README.md, "Images"): the one
// formula of what a scan delivers, used by the simulator and by the tests
// that check what came through.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimScript.h"

namespace orv_scanner_sim {

// The shape of a scan's data.
struct Layout {
  std::uint32_t width = 0;  // pixels per line
  std::uint32_t lines = 0;
  // Per pixel: 3 colour, 1 grey and black and white, one more with infrared
  // (the last).
  std::uint32_t samples = 0;
  bool infrared = false;
  std::uint32_t depth = 0;  // bits per sample
  std::uint32_t bytesPerLine = 0;
  std::uint32_t x0 = 0, y0 = 0;  // the bed column and row of the first pixel
};

// Pixels and lines are the area at the scan's resolution, rounded up. The
// scan starts at the area's edge: its pixel k is the bed pixel (at the
// scan's resolution) that holds the centre of the kth pixel from the edge,
// so the first is the area's edge at that resolution, rounded.
inline Layout LayoutOf(const SCANNER_PARAMETERS& p) {
  Layout l;
  l.width = static_cast<std::uint32_t>((std::uint64_t{p.PixelWidth} * p.XResolution + 299) / 300);
  l.lines = static_cast<std::uint32_t>((std::uint64_t{p.PixelLength} * p.YResolution + 299) / 300);
  l.x0 = static_cast<std::uint32_t>((std::uint64_t{p.PixelLeft} * p.XResolution + 150) / 300);
  l.y0 = static_cast<std::uint32_t>((std::uint64_t{p.PixelTop} * p.YResolution + 150) / 300);
  l.infrared = (p.ScanOptions & T_OPTION_INFRARED) != 0 && p.ScanMode != T_BW;
  l.samples = (p.ScanMode == T_COLOR ? 3 : 1) + (l.infrared ? 1 : 0);
  l.depth = p.ScanMode == T_BW ? 1 : p.BitsPerChannel;
  std::uint64_t bits = std::uint64_t{l.width} * l.samples * l.depth;
  l.bytesPerLine = static_cast<std::uint32_t>((bits + 7) / 8);
  return l;
}

// The gamma tables last sent on a session.
struct GammaTables {
  std::uint32_t entries = 0;
  std::uint32_t maxValue = 0;
  std::uint32_t bytesPerEntry = 0;
  std::vector<std::uint8_t> table[3];  // red, green, blue

  bool Set() const { return entries != 0 && maxValue != 0; }
};

// The pixels of a file along one axis whose centres lie in scan pixel k of
// a scan at `scanDpi`, [first, end) within the file's `size`, and the one
// under the scan pixel's centre (possibly beyond the file): pixel i of a
// file at `fileDpi` is centred (i + 1/2) / fileDpi inch from the origin,
// scan pixel k covers [k, k + 1) / scanDpi.
struct FileSpan {
  std::uint64_t first = 0, end = 0, under = 0;
};
inline FileSpan SpanOf(std::uint32_t k, std::uint32_t scanDpi, std::uint32_t fileDpi,
                       std::uint32_t size) {
  // Centres in the footprint: 2 F k <= (2 i + 1) D < 2 F (k + 1).
  const std::int64_t d = scanDpi, f = fileDpi;
  auto firstAtOrAfter = [&](std::int64_t twice) -> std::uint64_t {
    const std::int64_t a = twice - d;  // (2 i + 1) D >= twice: i >= a / 2 D
    return a <= 0 ? 0 : static_cast<std::uint64_t>((a + 2 * d - 1) / (2 * d));
  };
  FileSpan span;
  span.first = std::min<std::uint64_t>(firstAtOrAfter(2 * f * k), size);
  span.end = std::min<std::uint64_t>(firstAtOrAfter(2 * f * (k + 1)), size);
  if (span.end < span.first) span.end = span.first;
  span.under = static_cast<std::uint64_t>((2 * std::int64_t{k} + 1) * f / (2 * d));
  return span;
}

// A file's sample of channel c for bed pixel (x, y) of a scan at
// (xres, yres), at depth 8 or 16: the mean of the file pixels whose centres
// lie in the pixel's footprint (at the file's depth, rounded half up), else
// the file pixel under its centre, else (beyond the file) white; `point`:
// the file pixel under its centre alone.
inline std::uint32_t FileSample(const FileImage& file, int c, std::uint32_t x, std::uint32_t y,
                                std::uint32_t depth, std::uint32_t xres, std::uint32_t yres,
                                bool point = false) {
  const FileSpan across = SpanOf(x, xres, file.xdpi, file.width);
  const FileSpan down = SpanOf(y, yres, file.ydpi, file.height);
  std::uint64_t v = 0;
  if (!point && across.first < across.end && down.first < down.end) {
    std::uint64_t sum = 0;
    for (std::uint64_t j = down.first; j < down.end; ++j) {
      for (std::uint64_t i = across.first; i < across.end; ++i)
        sum += file.Sample(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), c);
    }
    const std::uint64_t n = (across.end - across.first) * (down.end - down.first);
    v = (2 * sum + n) / (2 * n);
  } else if (across.under < file.width && down.under < file.height) {
    v = file.Sample(static_cast<std::uint32_t>(across.under),
                    static_cast<std::uint32_t>(down.under), c);
  } else {
    return depth == 16 ? 65535 : 255;
  }
  if (file.depth == depth) return static_cast<std::uint32_t>(v);
  return static_cast<std::uint32_t>(depth == 16 ? v * 257 : (2 * v + 257) / 514);
}

// The linear sample of channel c (0 red, 1 green, 2 blue) at bed pixel
// (x, y) of a scan at (xres, yres), of depth 8 or 16.
inline std::uint32_t LinearSample(const Image& image, int c, std::uint32_t x, std::uint32_t y,
                                  std::uint32_t depth, std::uint32_t xres, std::uint32_t yres) {
  switch (image.kind) {
    case Image::kRamp: {
      std::uint32_t v = c == 0 ? x % 256 : c == 1 ? y % 256 : 255 - x % 256;
      return depth == 16 ? v * 257 : v;
    }
    case Image::kSolid:
      return depth == 16 ? image.color[c] : image.color[c] >> 8;
    case Image::kCoordinates:
      if (depth == 16) return c == 0 ? x % 65536 : c == 1 ? y % 65536 : (x + y) % 65536;
      return c == 0 ? x % 256 : c == 1 ? y % 256 : (x / 256 % 16) * 16 + y / 256 % 16;
    case Image::kFile:
      if (image.file == nullptr) return 0;
      return FileSample(*image.file, c, x, y, depth, xres, yres, image.pointSampled);
  }
  return 0;
}

// A grey sample from the three channels (`channel(c)`), as the grey channel
// asks.
template <typename Channel>
std::uint32_t GreyOf(std::uint16_t greyChannel, Channel&& channel) {
  switch (greyChannel) {
    case T_GREY_RED:
      return channel(0);
    case T_GREY_BLUE:
      return channel(2);
    case T_GREY_NTSC:
    case T_GREY_SENSOR:
      return (299 * channel(0) + 587 * channel(1) + 114 * channel(2) + 500) / 1000;
    default:
      return channel(1);
  }
}

// The dust on the adapter's film over one line of a scan: which of the
// specks and scratches reach the line, and whether a pixel's centre lies
// under one of them. A pixel is dusty when its centre (in 1/300 inch) lies
// within a speck's radius of its centre, or within half a scratch's width
// of the scratch's segment.
class DustLine {
 public:
  DustLine(const Dust* dust, std::uint32_t y, std::uint32_t yres, std::uint32_t xres)
      : fUnit(300.0 / xres), fY((y + 0.5) * 300.0 / yres) {
    if (dust == nullptr) return;
    for (const Dust::Speck& s : dust->specks) {
      if (std::fabs(fY - s.y) <= s.radius) fSpecks.push_back(&s);
    }
    for (const Dust::Scratch& s : dust->scratches) {
      const double half = s.width / 2;
      if (fY >= std::min(s.y0, s.y1) - half && fY <= std::max(s.y0, s.y1) + half)
        fScratches.push_back(&s);
    }
  }

  bool Empty() const { return fSpecks.empty() && fScratches.empty(); }

  bool Covers(std::uint32_t x) const {
    const double cx = (x + 0.5) * fUnit;
    for (const Dust::Speck* s : fSpecks) {
      const double dx = cx - s->x, dy = fY - s->y;
      if (dx * dx + dy * dy <= s->radius * s->radius) return true;
    }
    for (const Dust::Scratch* s : fScratches) {
      const double ux = s->x1 - s->x0, uy = s->y1 - s->y0, length2 = ux * ux + uy * uy;
      double t = length2 > 0 ? ((cx - s->x0) * ux + (fY - s->y0) * uy) / length2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double dx = cx - (s->x0 + t * ux), dy = fY - (s->y0 + t * uy);
      if (dx * dx + dy * dy <= s->width * s->width / 4) return true;
    }
    return false;
  }

 private:
  double fUnit, fY;
  std::vector<const Dust::Speck*> fSpecks;
  std::vector<const Dust::Scratch*> fScratches;
};

// Dust lets this much of the visible light through, and this much of the
// infrared light of clear film.
inline constexpr double kDustVisible = 0.15;
inline constexpr double kDustInfrared = 0.05;

// The infrared sample of clear film at a depth: near full scale, 95 %.
inline std::uint32_t ClearInfrared(std::uint32_t depth) {
  return static_cast<std::uint32_t>(0.95 * ((1u << depth) - 1) + 0.5);
}

// The infrared sample under a pixel whose clean linear red sample is `red`:
// clear film darkened by a tenth of the red's density (the film's dyes
// absorb a little infrared light), dust keeping 5 % of clear film's.
inline std::uint32_t InfraredSample(std::uint32_t red, bool dusty, std::uint32_t depth) {
  const double clear = ClearInfrared(depth), top = (1u << depth) - 1;
  if (dusty) return static_cast<std::uint32_t>(kDustInfrared * clear + 0.5);
  const double density = -std::log10(std::max<double>(red, 1) / top);
  return static_cast<std::uint32_t>(clear * std::pow(10.0, -0.1 * density) + 0.5);
}

// A visible sample under dust.
inline std::uint32_t Dusted(std::uint32_t sample) {
  return static_cast<std::uint32_t>(sample * kDustVisible + 0.5);
}

// A sample of depth d through table t (0 red, 1 green, 2 blue).
inline std::uint32_t ThroughGamma(const GammaTables& gamma, int t, std::uint32_t sample,
                                  std::uint32_t depth) {
  const std::uint32_t top = (1u << depth) - 1;
  const std::vector<std::uint8_t>& table = gamma.table[t];
  auto entry = [&](std::uint64_t index) -> std::int64_t {
    if (gamma.bytesPerEntry == 2)
      return 2 * index + 1 < table.size() ? table[2 * index] | table[2 * index + 1] << 8 : 0;
    return index < table.size() ? table[index] : 0;
  };
  std::uint64_t out = 0;
  if (gamma.entries >= 2 && gamma.entries < (1u << depth)) {
    // A table coarser than the samples is read between its entries: the
    // sample lies at s x (N - 1) / top entries, so that a table of equal
    // steps (an identity table) delivers every sample as it is.
    const std::uint64_t at = std::uint64_t{sample} * (gamma.entries - 1);
    const std::uint64_t i = at / top, rest = at % top;
    const std::int64_t low = entry(i), high = i + 1 < gamma.entries ? entry(i + 1) : low;
    const std::int64_t between = low * top + (high - low) * static_cast<std::int64_t>(rest);
    out = (static_cast<std::uint64_t>(between) + gamma.maxValue / 2) / gamma.maxValue;
  } else {
    const std::uint64_t v =
        static_cast<std::uint64_t>(entry(std::uint64_t{sample} * gamma.entries >> depth));
    out = (v * top + gamma.maxValue / 2) / gamma.maxValue;
  }
  return out > top ? top : static_cast<std::uint32_t>(out);
}

// Line `row` of the scan into `out` (layout.bytesPerLine bytes); `gamma`
// null or unset delivers the samples as they are; `dust` (an adapter
// scan's, else null) darkens the pixels under it. The infrared sample
// follows the visible ones, through no table.
inline void RenderLine(const Image& image, const SCANNER_PARAMETERS& p, const Layout& layout,
                       const GammaTables* gamma, std::uint32_t row, std::uint8_t* out,
                       const Dust* dust = nullptr) {
  const bool tables = gamma != nullptr && gamma->Set();
  const std::uint32_t y = layout.y0 + row;
  const std::uint32_t xres = p.XResolution, yres = p.YResolution;
  const DustLine dustLine(dust, y, yres, xres);
  const bool colour = p.ScanMode == T_COLOR;
  const std::uint32_t visible = layout.samples - (layout.infrared ? 1 : 0);
  std::memset(out, 0, layout.bytesPerLine);
  for (std::uint32_t column = 0; column < layout.width; ++column) {
    const std::uint32_t x = layout.x0 + column;
    const bool dusty = !dustLine.Empty() && dustLine.Covers(x);
    const std::uint32_t depth = layout.depth == 1 ? 8 : layout.depth;
    auto channel = [&](int c) {
      const std::uint32_t v = LinearSample(image, c, x, y, depth, xres, yres);
      return dusty ? Dusted(v) : v;
    };
    if (layout.depth == 1) {
      std::uint32_t g = GreyOf(p.GreyChannel, channel);
      if (tables) g = ThroughGamma(*gamma, 1, g, 8);
      if (g >= 128) out[column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
      continue;
    }
    for (std::uint32_t c = 0; c < layout.samples; ++c) {
      std::uint32_t s = 0;
      if (c == visible) {
        s = InfraredSample(LinearSample(image, 0, x, y, depth, xres, yres), dusty, depth);
      } else {
        s = colour ? channel(static_cast<int>(c)) : GreyOf(p.GreyChannel, channel);
        if (tables) s = ThroughGamma(*gamma, colour ? static_cast<int>(c) : 1, s, depth);
      }
      if (depth == 16) {
        *out++ = static_cast<std::uint8_t>(s);
        *out++ = static_cast<std::uint8_t>(s >> 8);
      } else {
        *out++ = static_cast<std::uint8_t>(s);
      }
    }
  }
}

}  // namespace orv_scanner_sim

// TIFF through libtiff, from and to memory, the first page only. Grey and
// RGB of 8 or 16 bits in strips, contiguous, are read by scanline and
// converted as ImageIO.h says; every other kind (palettes, CMYK, YCbCr,
// tiles, planes apart, other depths) through libtiff's RGBA reader, alpha
// laid over white. The library's messages go to the failure's reason,
// never to stderr.

#include "platform/imageio/Codecs.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orv::imageio::detail {

namespace {

// The stream libtiff works on, passed to the callbacks as their handle. Reading leaves `grow` null
// and uses `data` and `size`; writing puts the bytes in `grow` and keeps `size` equal to its
// length.
struct Memory {
  std::vector<std::uint8_t>* grow = nullptr;  // writing
  const std::uint8_t* data = nullptr;         // reading
  std::size_t size = 0;
  std::size_t at = 0;
  std::string error;
};

const std::uint8_t* DataOf(const Memory& m) { return m.grow != nullptr ? m.grow->data() : m.data; }

// A position past the end reads nothing, and a read across the end is shortened: with size 10 and
// `at` 8, asking for 4 gives 2.
tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<Memory*>(h);
  if (n < 0 || m->at > m->size) return 0;
  const std::size_t k = std::min(static_cast<std::size_t>(n), m->size - m->at);
  std::memcpy(buf, DataOf(*m) + m->at, k);
  m->at += k;
  return static_cast<tsize_t>(k);
}

// Overwrites in place and extends only when needed. libtiff goes back to fill in offsets it wrote
// earlier, so plain appending would spoil the file.
tsize_t Write(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<Memory*>(h);
  if (m->grow == nullptr || n < 0) return 0;
  const std::size_t end = m->at + static_cast<std::size_t>(n);
  if (end > m->grow->size()) m->grow->resize(end);
  std::memcpy(m->grow->data() + m->at, buf, static_cast<std::size_t>(n));
  m->at = end;
  m->size = m->grow->size();
  return n;
}

// toff_t is unsigned, so a step back arrives as a huge value and the cast to int64 restores its
// sign: `at` 10 with an offset of -4 gives 6. Past the end, writing fills the gap with zeros,
// while reading only moves and Read then returns 0.
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  std::int64_t base = whence == SEEK_CUR   ? static_cast<std::int64_t>(m->at)
                      : whence == SEEK_END ? static_cast<std::int64_t>(m->size)
                                           : 0;
  const std::int64_t to = base + static_cast<std::int64_t>(off);
  if (to < 0) return static_cast<toff_t>(-1);
  m->at = static_cast<std::size_t>(to);
  if (m->grow != nullptr && m->at > m->grow->size()) {
    m->grow->resize(m->at);
    m->size = m->at;
  }
  return static_cast<toff_t>(m->at);
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<toff_t>(static_cast<Memory*>(h)->size); }
// Zero says that the data cannot be mapped, which makes libtiff go through Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

// Keeps the first message only, cut to 511 characters. Returning 1 tells libtiff that the message
// is dealt with, so its global handler is not called.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<Memory*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  if (m->error.empty()) m->error = std::string(module != nullptr ? module : "") + ": " + text;
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, Closer>;

// The handlers belong to this one handle, not to the process. The handle uses &m for data and
// messages until TIFFClose, so `m` must outlive it and stay at its address. The result is null
// when libtiff cannot open the data.
TiffPtr OpenMemory(Memory& m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &m);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &m);
  TIFF* t = TIFFClientOpenExt("data", mode, &m, Read, Write, Seek, Close, Size, Map, Unmap, opts);
  TIFFOpenOptionsFree(opts);
  return TiffPtr(t);
}

bool Failed(Memory& m, std::string* why, const char* what) {
  return Fail(why, std::string("TIFF: ") + (m.error.empty() ? what : m.error));
}

struct Header {
  std::uint32_t w = 0, h = 0;
  std::uint16_t bits = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK,
                planar = PLANARCONFIG_CONTIG, extras = 0;
  std::uint16_t* extraTypes = nullptr;
};

bool ReadHeader(TIFF* t, Header& hd, Memory& m, std::string* why) {
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &hd.w) != 1 ||
      TIFFGetField(t, TIFFTAG_IMAGELENGTH, &hd.h) != 1)
    return Failed(m, why, "no image size");
  // Checked before callers cast the sides to int or allocate by them.
  if (!CheckSize(hd.w, hd.h, "TIFF", why)) return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &hd.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &hd.spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &hd.planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &hd.extras, &hd.extraTypes);
  // libtiff has no default for this tag, so a file without it is judged by its samples: three or
  // more mean RGB, fewer mean grey with 0 as black.
  if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &hd.photometric) != 1)
    hd.photometric = hd.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  return true;
}

// A TIFF in memory, opened for reading with its first page's header.
struct Reading {
  // Declared before `t` and so destroyed after it, since `t` points into this memory until it is
  // closed.
  Memory m;
  TiffPtr t;
  Header hd;

  bool Open(Bytes in, std::string* why) {
    m.data = in.data;
    m.size = in.size;
    t = OpenMemory(m, "rm");
    if (!t) return Failed(m, why, "cannot open");
    return ReadHeader(t.get(), hd, m, why);
  }
};

}  // namespace

bool TiffProperties(Bytes in, ImageProperties& p, std::string* why) {
  Reading r;
  if (!r.Open(in, why)) return false;
  const Header& hd = r.hd;
  p.pixelWidth = static_cast<int>(hd.w);
  p.pixelHeight = static_cast<int>(hd.h);
  p.depth = hd.bits;
  p.hasAlpha = hd.extras > 0;
  p.colorModel =
      hd.photometric == PHOTOMETRIC_SEPARATED ? kColorModelCMYK
      : (hd.photometric == PHOTOMETRIC_MINISBLACK || hd.photometric == PHOTOMETRIC_MINISWHITE)
          ? kColorModelGray
          : kColorModelRGB;
  p.orientation = ReadTiffOrientation(in);
  return true;
}

bool TiffDecode(Bytes in, RGBImage& out, std::string* why) {
  Reading r;
  if (!r.Open(in, why)) return false;
  const Header& hd = r.hd;
  Memory& m = r.m;
  TiffPtr& t = r.t;
  const bool grey =
      hd.photometric == PHOTOMETRIC_MINISBLACK || hd.photometric == PHOTOMETRIC_MINISWHITE;
  const int colours = grey ? 1 : 3;
  // The scanline path takes just what its loop can index: whole-byte samples side by side, with at
  // most one extra, used as alpha. Grey then has 1 or 2 samples and RGB 3 or 4; an RGB file with 5
  // goes to the RGBA reader.
  const bool direct = (grey || hd.photometric == PHOTOMETRIC_RGB) &&
                      hd.planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(t.get()) &&
                      (hd.bits == 8 || hd.bits == 16) && hd.spp >= colours && hd.spp <= colours + 1;
  out.width = static_cast<int>(hd.w);
  out.height = static_cast<int>(hd.h);
  const std::size_t w = hd.w;
  if (!direct) {
    std::vector<std::uint32_t> rgba(w * hd.h);
    if (TIFFReadRGBAImageOriented(t.get(), hd.w, hd.h, rgba.data(), ORIENTATION_TOPLEFT, 0) != 1)
      return Failed(m, why, "cannot read the image");
    out.pixels.resize(w * hd.h * 3);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      const unsigned a = TIFFGetA(rgba[i]);
      out.pixels[i * 3] = OverWhite(TIFFGetR(rgba[i]), a);
      out.pixels[i * 3 + 1] = OverWhite(TIFFGetG(rgba[i]), a);
      out.pixels[i * 3 + 2] = OverWhite(TIFFGetB(rgba[i]), a);
    }
    return true;
  }
  const tmsize_t lineBytes = TIFFScanlineSize(t.get());
  // The loop reads this many bytes of each row, so a shorter scanline would take it past the end
  // of `line`. 100 pixels of 4 samples at 16 bits need 800.
  const std::size_t need = w * hd.spp * (hd.bits / 8);
  if (lineBytes <= 0 || static_cast<std::size_t>(lineBytes) < need)
    return Failed(m, why, "bad scanline size");
  std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
  out.pixels.resize(w * hd.h * 3);
  const bool alpha = hd.spp == colours + 1;
  const bool invert = hd.photometric == PHOTOMETRIC_MINISWHITE;
  const bool wide = hd.bits == 16;
  const unsigned top = wide ? 65535u : 255u;
  for (std::uint32_t y = 0; y < hd.h; ++y) {
    // A message fails the decode even when the call itself returns 1. Rows are asked for in rising
    // order, as compressed strips need.
    if (TIFFReadScanline(t.get(), line.data(), y, 0) != 1 || !m.error.empty())
      return Failed(m, why, "cannot read a row");
    std::uint8_t* dst = out.pixels.data() + w * 3 * y;
    for (std::size_t x = 0; x < w; ++x, dst += 3) {
      auto at = [&](std::size_t k) -> unsigned {
        const std::size_t i = x * hd.spp + k;
        if (!wide) return line[i];
        std::uint16_t v;
        // libtiff has already put the samples in the host's byte order, so a plain copy is enough,
        // and memcpy asks for no alignment.
        std::memcpy(&v, &line[i * 2], 2);
        return v;
      };
      for (int c = 0; c < 3; ++c) {
        unsigned v = at(grey ? 0 : static_cast<std::size_t>(c));
        // MINISWHITE has 0 as white, so at 8 bits 30 becomes 225. This comes before the blend over
        // white, and the alpha sample is not flipped.
        if (invert) v = top - v;
        if (alpha) {
          const unsigned a = at(static_cast<std::size_t>(colours));
          // At 8 bits, v = 100 and a = 51 give (5100 + 52020 + 127) / 255 = 224. Samples of 16
          // bits are blended at 16 bits and narrowed after.
          v = static_cast<unsigned>(
              (std::uint64_t{v} * a + std::uint64_t{top} * (top - a) + top / 2) / top);
        }
        dst[c] = wide ? From16(v) : static_cast<std::uint8_t>(v);
      }
    }
  }
  return true;
}

bool TiffEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
                std::string* why) {
  if (!CheckSize(in.width, in.height, "TIFF", why)) return false;
  out.clear();
  Memory m;
  m.grow = &out;
  {
    // The inner block closes the handle before m.error is looked at, since TIFFClose may still
    // write and report a failure.
    TiffPtr t = OpenMemory(m, "w");
    if (!t) return Failed(m, why, "cannot open");
    TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(in.width));
    TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(in.height));
    TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default strip size is worked out from the scanline size, so the width and sample fields
    // must be set by now.
    TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t.get(), 0));
    if (p.orientation >= 1 && p.orientation <= 8)
      TIFFSetField(t.get(), TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(p.orientation));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(in.width) * 3);
    for (int y = 0; y < in.height; ++y) {
      // TIFFWriteScanline takes a writable buffer, so the lent pixels are copied out first; the
      // copy also leaves row padding behind.
      std::memcpy(line.data(), in.pixels + in.bytesPerRow * static_cast<std::size_t>(y),
                  line.size());
      if (TIFFWriteScanline(t.get(), line.data(), static_cast<std::uint32_t>(y), 0) != 1)
        return Failed(m, why, "cannot write a row");
    }
    if (TIFFWriteDirectory(t.get()) != 1) return Failed(m, why, "cannot write the directory");
  }
  if (!m.error.empty()) return Failed(m, why, "cannot write");
  return true;
}

}  // namespace orv::imageio::detail

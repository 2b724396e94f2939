/*
 * Turns a PCL stream into raster pages with a black plane and an RGB plane. ParseStream splits the
 * stream into items, WalkRows decodes the row commands among them, and a sink receives the events:
 * ExtentSink measures how far the content reaches, PageSink builds pages and hands them to the
 * caller. When no width is given, the stream is walked several times to find one before the pages
 * are built.
 */
#include "tools/pcldecode/PCLPages.h"

#include <algorithm>
#include <string>

#include "tools/pcldecode/PCLStreamListing.h"

namespace pcldecode {
namespace {

// A whole number of digits, capped so that it cannot overflow.
std::size_t Number(const std::string& text) {
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(c - '0'), 1u << 30);
  }
  // "600" gives 600, "12.5" gives 12, and a text without a leading digit gives 0.
  return value;
}

// The lowest bit of the third byte is ignored, so FF FF FE counts as white like FF FF FF.
bool IsWhitePixel(const std::uint8_t* p) {
  return p[0] == 0xFF && p[1] == 0xFF && (p[2] | 1) == 0xFF;
}

// Walks the rows of a stream at a given width, with the seeds reset as the
// renderer resets them, and hands each event to `Sink`.
template <class Sink>
void WalkRows(const std::vector<StreamItem>& items, std::size_t width, Sink& sink) {
  // Rounded up to whole bytes: 2550 pixels take 319.
  std::size_t const kBytes = (width + 7) / 8;
  // Rows are coded as changes to the row before, so each plane keeps its last row as a seed. Blank
  // is 0x00 for black and 0xFF for RGB.
  std::vector<std::uint8_t> kSeed(kBytes, 0x00);
  std::vector<std::uint8_t> rgbSeed(width * 3, 0xFF);
  std::vector<std::uint8_t> row;
  auto resetSeeds = [&] {
    std::fill(kSeed.begin(), kSeed.end(), 0x00);
    std::fill(rgbSeed.begin(), rgbSeed.end(), 0xFF);
  };
  for (const StreamItem& item : items) {
    if (item.kind != StreamItem::kEscape) continue;
    for (const StreamItem::Parameter& parameter : item.parameters) {
      const char c = Lower(parameter.character);
      const std::vector<std::uint8_t>& bytes = parameter.data;
      if (item.text == "*r" && c == 'a') {
        resetSeeds();
        sink.Start();
      } else if (item.text == "*r" && (c == 'b' || c == 'c')) {
        sink.End();
      } else if (item.text == "*t" && c == 'r') {
        const unsigned dpi = static_cast<unsigned>(Number(parameter.value));
        sink.Resolution(dpi, dpi);
      } else if (item.text == "*g" && c == 'w' && bytes.size() >= 8 && bytes[0] == 2 &&
                 bytes.size() == 2 + 6 * std::size_t{bytes[1]}) {
        // The block is two bytes plus six for each group counted in byte 1, so 8 bytes for one
        // group and 26 for four. Only the first group is read, high byte first: 02 58 is 600.
        sink.Resolution(unsigned{bytes[2]} << 8 | bytes[3], unsigned{bytes[4]} << 8 | bytes[5]);
      } else if (item.text == "*b" && c == 'y') {
        resetSeeds();
        sink.Skip(Number(parameter.value));
      } else if (item.text == "*b" && c == 'v') {
        // DecodeMode9 changes the row in place, so it starts from a copy of the seed; DecodeTamsel
        // takes seed and result separately.
        row = kSeed;
        DecodeMode9(bytes.data(), bytes.size(), row);
        kSeed = row;
        sink.KRow(row);
      } else if (item.text == "*b" && c == 'w') {
        DecodeTamsel(bytes.data(), bytes.size(), rgbSeed, row);
        rgbSeed = row;
        sink.RGBRow(row);
      }
    }
  }
  // Delivers a last page that the stream did not end itself.
  sink.Finish();
}

// The first pass without a width: how far the rows reach.
struct ExtentSink {
  std::size_t extent = 0;
  void Start() {}
  void End() {}
  void Resolution(unsigned, unsigned) {}
  void Skip(std::size_t) {}
  void KRow(const std::vector<std::uint8_t>& row) {
    for (std::size_t i = row.size(); i-- > 0;) {
      if (row[i] != 0) {
        unsigned last = 0;  // the lowest set bit is the rightmost pixel
        while (((row[i] >> last) & 1) == 0) ++last;
        // The highest bit is the leftmost pixel. With i = 2 and the byte 0x30, the lowest set bit
        // is 4, so the extent is 16 + 8 - 4 = 20 and pixel 19 is the last one set.
        extent = std::max(extent, i * 8 + 8 - last);
        break;
      }
    }
  }
  void RGBRow(const std::vector<std::uint8_t>& row) {
    for (std::size_t x = row.size() / 3; x-- > 0;) {
      if (!IsWhitePixel(row.data() + 3 * x)) {
        extent = std::max(extent, x + 1);
        break;
      }
    }
  }
  void Finish() {}
};

// Collects rows into one page at a time. The black row of a line must come before its RGB row,
// because KRow writes at fRow without moving on and only RGBRow advances it.
class PageSink {
 public:
  PageSink(std::size_t width, const std::function<void(const RowPage&)>& page)
      : fWidth(width), fPage(page) {}

  void Start() {
    // A start without an end before it still delivers the page that was open.
    End();
    Open();
  }
  void End() {
    if (!fOpen) return;
    // Rows skipped at the bottom count too: 10 rows and a skip of 5 give a height of 15, the last
    // 5 blank.
    fCurrent.height = std::max(fCurrent.height, fRow);
    fCurrent.k.resize(fCurrent.height * fCurrent.KRowBytes(), 0x00);
    fCurrent.rgb.resize(fCurrent.height * fCurrent.width * 3, 0xFF);
    // The page object is used again for the next page, so the callback must copy what it wants to
    // keep.
    fPage(fCurrent);
    fOpen = false;
  }
  void Resolution(unsigned x, unsigned y) {
    // Takes effect when the next page opens; an open page keeps its values.
    fXdpi = x;
    fYdpi = y;
  }
  void Skip(std::size_t rows) {
    Open();
    fRow += rows;
  }
  void KRow(const std::vector<std::uint8_t>& row) {
    Open();
    Grow(fRow + 1);
    std::copy_n(row.begin(), fCurrent.KRowBytes(),
                fCurrent.k.begin() + static_cast<std::ptrdiff_t>(fRow * fCurrent.KRowBytes()));
  }
  void RGBRow(const std::vector<std::uint8_t>& row) {
    Open();
    Grow(fRow + 1);
    std::copy_n(row.begin(), fCurrent.width * 3,
                fCurrent.rgb.begin() + static_cast<std::ptrdiff_t>(fRow * fCurrent.width * 3));
    ++fRow;
  }
  void Finish() { End(); }

 private:
  void Open() {
    if (fOpen) return;
    fOpen = true;
    fCurrent.number = ++fNumber;
    fCurrent.width = fWidth;
    fCurrent.height = 0;
    fCurrent.xdpi = fXdpi;
    fCurrent.ydpi = fYdpi;
    fCurrent.k.clear();
    fCurrent.rgb.clear();
    fRow = 0;
  }
  void Grow(std::size_t rows) {
    if (rows <= fCurrent.height) return;
    fCurrent.height = rows;
    fCurrent.k.resize(rows * fCurrent.KRowBytes(), 0x00);
    fCurrent.rgb.resize(rows * fCurrent.width * 3, 0xFF);
  }

  std::size_t fWidth;
  // A reference, so the caller's function must outlive the sink.
  const std::function<void(const RowPage&)>& fPage;
  RowPage fCurrent;
  bool fOpen = false;
  std::size_t fNumber = 0;
  std::size_t fRow = 0;  // the row the next RGB row fills
  unsigned fXdpi = 0;
  unsigned fYdpi = 0;
};

}  // namespace

void RowPage::Composite(std::size_t y, std::uint8_t* out) const {
  // Black wins over the colour below it. `out` needs room for 3 * width bytes.
  for (std::size_t x = 0; x < width; ++x, out += 3) {
    if (Black(x, y)) {
      out[0] = out[1] = out[2] = 0;
    } else {
      std::copy_n(Pixel(x, y), 3, out);
    }
  }
}

void ForEachRowPage(const std::uint8_t* data, std::size_t size, std::size_t width,
                    const std::function<void(const RowPage&)>& page) {
  const std::vector<StreamItem> items = ParseStream(data, size);
  if (width == 0) {
    // The content's extent is a lower bound: a command may also cover bytes
    // it leaves as they were.  Decoding at a width succeeds at every larger
    // one, so the narrowest that decodes is found by bisection.
    ExtentSink extent;
    WalkRows(items, kMaxInferredWidth, extent);
    auto decodes = [&](std::size_t w) {
      ExtentSink ignored;
      try {
        WalkRows(items, w, ignored);
      } catch (DecodeError const&) {
        return false;
      }
      return true;
    };
    // A stream with only blank rows has extent 0, but the width must be at least 1.
    std::size_t low = std::max<std::size_t>(extent.extent, 1);
    if (!decodes(low)) {
      std::size_t high = kMaxInferredWidth;  // decodes: the first pass did
      // `low` always fails and `high` always decodes, so `high` is the answer once they are
      // neighbours. If 103 is the narrowest, 100 and 108 narrow to 104, 102 and 103.
      while (high - low > 1) {
        std::size_t const middle = low + (high - low) / 2;
        (decodes(middle) ? high : low) = middle;
      }
      low = high;
    }
    width = low;
  }
  PageSink sink(width, page);
  // With a width given by the caller, a DecodeError can come after some pages were already
  // delivered.
  WalkRows(items, width, sink);
}

}  // namespace pcldecode

/*
 * Expands compressed rows through Reader, a cursor that throws a DecodeError with the format's
 * name and the byte position instead of reading past the data. Each decoder takes commands until
 * the data ends and checks a command's span against the rest of the row before writing to it.
 * Method 9 edits the seed in place, method 2 starts from zeros and Tamsel from a copy of its seed,
 * so whatever the commands skip or do not reach keeps that starting value.
 */
#include "tools/pcldecode/PCLRowDecoders.h"

#include <algorithm>
#include <cstring>

namespace pcldecode {
namespace {

// Borrows the data and the format name; both must outlive it. fPos never passes fSize, which keeps
// the subtraction in Bytes from wrapping.
class Reader {
 public:
  Reader(const char* format, const std::uint8_t* data, std::size_t size)
      : fFormat(format), fData(data), fSize(size) {}

  bool AtEnd() const { return fPos == fSize; }
  std::size_t Position() const { return fPos; }

  std::uint8_t Byte(const char* what) {
    if (fPos == fSize) {
      Fail(std::string("data ends inside ") + what);
    }
    return fData[fPos++];
  }

  const std::uint8_t* Bytes(std::size_t n, const char* what) {
    // Compares with what is left, since fPos + n could overflow for a huge n.
    if (fSize - fPos < n) {
      Fail(std::string("data ends inside ") + what);
    }
    const std::uint8_t* p = fData + fPos;
    fPos += n;
    return p;
  }

  // A 255-step chain ending in a byte below 255.
  std::size_t Extension(const char* what, std::size_t limit) {
    // The bytes 255, 255, 10 add up to 520. A value of exactly 255 needs a closing 0 byte.
    std::size_t value = 0;
    for (;;) {
      std::uint8_t const b = Byte(what);
      value += b;
      // Checked at each step, so a long chain of 255s stops early and cannot overflow the sum.
      if (value > limit) {
        Fail(std::string(what) + " runs past the row");
      }
      if (b != 255) {
        return value;
      }
    }
  }

  [[noreturn]] void Fail(const std::string& reason) const {
    throw DecodeError(std::string(fFormat) + ": " + reason + " (data byte " + std::to_string(fPos) +
                      ")");
  }

 private:
  const char* fFormat;
  const std::uint8_t* fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

}  // namespace

void DecodeMode9(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& row) {
  Reader in("method 9", data, size);
  std::size_t const width = row.size();
  std::size_t pos = 0;
  while (!in.AtEnd()) {
    std::uint8_t const command = in.Byte("a command");
    std::size_t offset;
    std::size_t count;
    const bool run = command & 0x80;
    if (run) {
      // Run command: 2 bits of offset, 5 bits of count. 0xA1 gives offset 1 and count 1 + 2 = 3.
      offset = (command >> 5) & 3;
      count = (command & 0x1F) + 2;
      // The largest field value also announces an extension, so an offset of exactly 3 is followed
      // by a 0 byte. The count works alike at 31 + 2 = 33.
      if (offset == 3) {
        offset += in.Extension("a run offset", width);
      }
      if (count == 33) {
        count += in.Extension("a run count", width);
      }
    } else {
      // Literal command: 4 bits of offset, 3 bits of count. 0x0A gives offset 1 and count 2 + 1 =
      // 3.
      offset = (command >> 3) & 0xF;
      count = (command & 7) + 1;
      if (offset == 15) {
        offset += in.Extension("a literal offset", width);
      }
      if (count == 8) {
        count += in.Extension("a literal count", width);
      }
    }
    // pos is at most width and the offset is tested first, so neither subtraction can wrap.
    if (offset > width - pos || count > width - pos - offset) {
      in.Fail("a command runs past the row of " + std::to_string(width) + " bytes");
    }
    pos += offset;
    if (run) {
      std::uint8_t const value = in.Byte("a run");
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(pos), count, value);
    } else {
      std::memcpy(row.data() + pos, in.Bytes(count, "a literal"), count);
    }
    pos += count;
  }
}

void DecodeMode2(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& row) {
  Reader in("method 2", data, size);
  std::size_t const width = row.size();
  std::fill(row.begin(), row.end(), 0);
  std::size_t pos = 0;
  while (!in.AtEnd()) {
    const auto control = static_cast<std::int8_t>(in.Byte("a control byte"));
    if (control == -128) {
      continue;  // no operation
    }
    // Controls 0 to 127 announce 1 to 128 literal bytes; -1 to -127 repeat the next byte 2 to 128
    // times.
    std::size_t const count = control >= 0 ? std::size_t(control) + 1 : std::size_t(1 - control);
    if (count > width - pos) {
      in.Fail("a run runs past the row of " + std::to_string(width) + " bytes");
    }
    if (control >= 0) {
      std::memcpy(row.data() + pos, in.Bytes(count, "a literal"), count);
    } else {
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(pos), count, in.Byte("a repeat"));
    }
    pos += count;
  }
}

void DecodeTamsel(const std::uint8_t* data, std::size_t size, const std::vector<std::uint8_t>& seed,
                  std::vector<std::uint8_t>& row) {
  Reader in("Tamsel", data, size);
  std::size_t const pixels = seed.size() / 3;
  // Pixels that an offset steps over keep the seed's colour through this copy.
  row = seed;
  // The colour source 3 yields until a source 0 colour replaces it: white with the uncarried
  // lowest blue bit clear.
  std::uint8_t cached[3] = {0xFF, 0xFF, 0xFE};
  auto readColour = [&](std::size_t x, std::uint8_t* out) {
    std::uint8_t const* s = seed.data() + 3 * x;
    std::uint8_t const first = in.Byte("a colour");
    if (first & 0x80) {
      // Short form, 2 bytes: three signed 5-bit differences from the seed pixel, each -16 to 15,
      // with blue counted in steps of 2. 0x80 0x21 leaves red, adds 1 to green and 2 to blue. Sums
      // wrap modulo 256 in the casts.
      unsigned const v = unsigned{first} << 8 | in.Byte("a colour");
      auto field = [](unsigned f) { return f & 0x10 ? int(f) - 32 : int(f); };
      int const dr = field((v >> 10) & 0x1F);
      int const dg = field((v >> 5) & 0x1F);
      int const db = 2 * field(v & 0x1F);
      out[0] = static_cast<std::uint8_t>(s[0] + dr);
      out[1] = static_cast<std::uint8_t>(s[1] + dg);
      out[2] = static_cast<std::uint8_t>((s[2] & 0xFE) + db);
    } else {
      std::uint8_t const second = in.Byte("a colour");
      std::uint8_t const third = in.Byte("a colour");
      // Long form, 3 bytes: the top bit is the form's flag, so the colour sits one bit lower than
      // in the row. 0x7F 0xFF 0xFF becomes 0xFF 0xFF 0xFE.
      out[0] = static_cast<std::uint8_t>(first << 1 | second >> 7);
      out[1] = static_cast<std::uint8_t>(second << 1 | third >> 7);
      out[2] = static_cast<std::uint8_t>(third << 1);
    }
  };
  // The colour of a command's first pixel at `x`.
  auto firstColour = [&](unsigned source, std::size_t x, std::uint8_t* out) {
    switch (source) {
      case 0:
        readColour(x, out);
        // Later pixels of a literal go through readColour directly and leave the cache alone.
        std::memcpy(cached, out, 3);
        break;
      case 1:
        if (x == 0) {
          in.Fail("a west colour at the row's first pixel");
        }
        // West is the pixel to the left in the row being decoded, whereas north-east comes from
        // the seed.
        std::memcpy(out, row.data() + 3 * (x - 1), 3);
        break;
      case 2:
        if (x + 1 >= pixels) {
          in.Fail("a north-east colour at the row's last pixel");
        }
        std::memcpy(out, seed.data() + 3 * (x + 1), 3);
        break;
      default:
        std::memcpy(out, cached, 3);
        break;
    }
  };
  std::size_t pos = 0;
  while (!in.AtEnd()) {
    std::uint8_t const command = in.Byte("a command");
    const bool run = command & 0x80;
    const unsigned source = (command >> 5) & 3;
    std::size_t offset = (command >> 3) & 3;
    const unsigned countField = command & 7;
    if (offset == 3) {
      offset += in.Extension("an offset", pixels);
    }
    // At least one pixel must remain, so a command after a full row fails too.
    if (offset >= pixels - pos) {
      in.Fail("a command starts past the row of " + std::to_string(pixels) + " pixels");
    }
    std::size_t const x = pos + offset;
    std::uint8_t colour[3];
    if (run) {
      // The colour's bytes precede the run count's extension in the data, so it has to be read
      // first.
      firstColour(source, x, colour);
      std::size_t count = countField + 2;
      if (countField == 7) {
        count += in.Extension("a run count", pixels);
      }
      if (count > pixels - x) {
        in.Fail("a run runs past the row of " + std::to_string(pixels) + " pixels");
      }
      for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(row.data() + 3 * (x + i), colour, 3);
      }
      pos = x + count;
      continue;
    }
    std::size_t count = countField + 1;  // known so far; grows from the 8th pixel
    for (std::size_t i = 0; i < count; ++i) {
      if (x + i >= pixels) {
        in.Fail("a literal runs past the row of " + std::to_string(pixels) + " pixels");
      }
      if (i == 0) {
        firstColour(source, x, colour);
      } else {
        readColour(x + i, colour);
      }
      std::memcpy(row.data() + 3 * (x + i), colour, 3);
      std::size_t const sent = i + 1;
      // A long literal has its count bytes between its pixels: one after the 8th pixel and another
      // after each further 255. If the first is 255 the count becomes 263 and a second byte
      // follows pixel 263; if that is 10 the literal ends at 273 pixels. A 0 ends it at once.
      if (countField == 7 && sent >= 8 && (sent - 8) % 255 == 0 && sent == count) {
        count += in.Byte("a literal count");
      }
    }
    pos = x + count;
  }
}

}  // namespace pcldecode

/*
 * Splits a printer stream into items, prints them as a text listing and turns a listing back into
 * bytes. At each position ParseStream tries a UEL, a PJL line, an escape and a bare plane in that
 * order, and takes as text what none of them accepts. ListStream prints one line per item, then
 * the data in hex and, if row widths are given, the decoded rows as indented explanations.
 * EncodeListing skips those explanations and rebuilds the stream from the item and data lines.
 */
#include "tools/pcldecode/PCLStreamListing.h"

#include <cstring>
#include <sstream>

namespace pcldecode {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr char kUEL[] = "\x1b%-12345X";
// Leaves out the string's terminating NUL.
constexpr std::size_t kUELSize = sizeof kUEL - 1;

bool StartsWith(const std::uint8_t* data, std::size_t size, std::size_t pos, const char* text) {
  std::size_t const n = std::strlen(text);
  // Needs pos to be at most size, or the subtraction wraps.
  return size - pos >= n && std::memcmp(data + pos, text, n) == 0;
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The value and character of one parameter at `pos`; false (pos kept) when
// none is there.
bool ParseParameter(const std::uint8_t* data, std::size_t size, std::size_t& pos,
                    StreamItem::Parameter& out) {
  // Works on a copy, so that pos moves just when a whole parameter was found. The number itself
  // may be missing: `A` alone is a parameter with an empty value.
  std::size_t p = pos;
  if (p < size && (data[p] == '+' || data[p] == '-')) ++p;
  while (p < size && IsDigit(data[p])) ++p;
  if (p < size && data[p] == '.') {
    ++p;
    while (p < size && IsDigit(data[p])) ++p;
  }
  if (p == size) return false;
  std::uint8_t const c = data[p];
  if (!((c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E))) return false;
  out.value.assign(reinterpret_cast<const char*>(data + pos), p - pos);
  out.character = static_cast<char>(c);
  pos = p + 1;
  return true;
}

// An upper-case character closes the escape, a lower-case one lets another parameter follow: in
// `*b2m5W` the `m` goes on and the `W` ends.
bool Ends(char c) { return c >= 0x40 && c <= 0x5E; }

// Keeps an item on one line of printable ASCII: a line feed becomes \x0a and a backslash is
// doubled, which Unescape reverses.
std::string Escaped(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A blank at the end of a line is easily lost or overlooked, so it is written as \x20.
    const bool trailingBlank = c == ' ' && i + 1 == text.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c <= 0x7E && !trailingBlank) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

void AppendHex(std::string& out, const std::uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) out += ' ';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
}

// An empty value counts as 0; a sign or a decimal point throws. The position is used for the
// message alone.
std::size_t ByteCount(const StreamItem::Parameter& parameter, std::size_t at) {
  std::size_t count = 0;
  for (char c : parameter.value) {
    if (!IsDigit(static_cast<std::uint8_t>(c))) {
      throw DecodeError("a data parameter whose value is no byte count (stream byte " +
                        std::to_string(at) + ")");
    }
    count = count * 10 + static_cast<std::size_t>(c - '0');
    // Stops before a long digit string can overflow. The count returned is still so large that
    // ParseStream finds it running past the data.
    if (count > (std::size_t{1} << 40)) {
      break;
    }
  }
  return count;
}

}  // namespace

// Both cases of a letter count, as the case just tells whether the escape goes on. `v` carries
// data in the `*b` group and nowhere else.
bool IsDataParameter(const std::string& group, char character) {
  const char c = Lower(character);
  return c == 'w' || (c == 'v' && group == "*b");
}

std::vector<StreamItem> ParseStream(const std::uint8_t* data, std::size_t size, bool barePlanes) {
  std::vector<StreamItem> items;
  // On from a UEL until an ENTER LANGUAGE line; outside that span `@PJL` is plain text.
  bool pjl = false;
  bool raster = false;      // between a raster start and its end
  bool afterPlane = false;  // the last unit was a "*b" escape
  // The parameters of one escape from `p` on; false when none is there.
  auto parameters = [&](StreamItem& item, std::size_t& p) {
    StreamItem::Parameter parameter;
    while (ParseParameter(data, size, p, parameter)) {
      if (IsDataParameter(item.text, parameter.character)) {
        std::size_t const count = ByteCount(parameter, p);
        // p already stands on the first data byte here, so size - p is what remains for the data.
        if (count > size - p) {
          throw DecodeError("the data of a parameter runs past the stream's end (stream byte " +
                            std::to_string(p) + ")");
        }
        // Data is taken by count and not scanned, so an ESC byte inside it starts no new item.
        parameter.data.assign(data + p, data + p + count);
        p += count;
      }
      bool const last = Ends(parameter.character);
      item.parameters.push_back(std::move(parameter));
      parameter = {};
      if (last) break;
    }
    // An escape that breaks off after a lower-case parameter is still an item with the parameters
    // read so far.
    return !item.parameters.empty();
  };
  // Keeps the two states on which a bare plane depends: being inside a raster, and directly
  // following a `*b` escape.
  auto note = [&](const StreamItem& item) {
    afterPlane = item.kind == StreamItem::kEscape && item.text == "*b";
    if (item.kind == StreamItem::kEscape && item.text == "*r") {
      for (auto const& parameter : item.parameters) {
        char const c = Lower(parameter.character);
        if (c == 'a') raster = true;
        if (c == 'b' || c == 'c') raster = false;
      }
    }
  };
  std::size_t pos = 0;
  // Joins adjacent pieces into one item. In PJL mode the scan stops after each line feed to look
  // for `@PJL` again, which would otherwise split a text into several items.
  auto appendText = [&](std::size_t from, std::size_t to) {
    if (!items.empty() && items.back().kind == StreamItem::kText) {
      items.back().text.append(reinterpret_cast<char const*>(data + from), to - from);
      return;
    }
    StreamItem item;
    item.kind = StreamItem::kText;
    item.text.assign(reinterpret_cast<char const*>(data + from), to - from);
    items.push_back(std::move(item));
  };
  while (pos < size) {
    // Has to come before the escapes: `%` is in their range, and the UEL would parse as group `%`
    // with the parameter `-12345X`.
    if (StartsWith(data, size, pos, kUEL)) {
      items.push_back(StreamItem{StreamItem::kUEL, false, {}, {}});
      afterPlane = false;
      pos += kUELSize;
      pjl = true;
      continue;
    }
    if (pjl && StartsWith(data, size, pos, "@PJL")) {
      std::size_t end = pos;
      while (end < size && data[end] != '\n' && data[end] != kEsc) ++end;
      // A line cut short by an ESC or by the stream's end is no PJL item and falls through to
      // text.
      if (end < size && data[end] == '\n') {
        StreamItem item;
        std::size_t textEnd = end;
        item.kind = StreamItem::kPJLLF;
        // The line ending is not kept in the text; the item's kind records whether it was CR LF or
        // LF alone, so that EncodeListing can restore it.
        if (textEnd > pos && data[textEnd - 1] == '\r') {
          --textEnd;
          item.kind = StreamItem::kPJL;
        }
        item.text.assign(reinterpret_cast<const char*>(data + pos), textEnd - pos);
        if (item.text.rfind("@PJL ENTER LANGUAGE", 0) == 0) {
          pjl = false;
        }
        items.push_back(std::move(item));
        afterPlane = false;
        pos = end + 1;
        continue;
      }
    }
    if (data[pos] == kEsc && pos + 1 < size) {
      std::uint8_t const c = data[pos + 1];
      // Two-character escapes such as `ESC E`, which take no parameters.
      if (c >= 0x30 && c <= 0x7E) {
        StreamItem item;
        item.kind = StreamItem::kEscape2;
        item.text.assign(1, static_cast<char>(c));
        items.push_back(std::move(item));
        afterPlane = false;
        pos += 2;
        continue;
      }
      if (c >= 0x21 && c <= 0x2F) {
        StreamItem item;
        item.kind = StreamItem::kEscape;
        std::size_t p = pos + 2;
        item.text.assign(1, static_cast<char>(c));
        // The group character is optional: `*b` has one, `%` directly before a number has none.
        if (p < size && data[p] >= 0x60 && data[p] <= 0x7E) {
          item.text += static_cast<char>(data[p]);
          ++p;
        }
        // Without a single parameter nothing is consumed, and the ESC ends up in a text item.
        if (parameters(item, p)) {
          note(item);
          items.push_back(std::move(item));
          pos = p;
          continue;
        }
      }
    }
    if (barePlanes && raster && afterPlane && IsDigit(data[pos])) {
      StreamItem item;
      item.kind = StreamItem::kEscape;
      item.bare = true;
      item.text = "*b";
      std::size_t p = pos;
      StreamItem::Parameter first;
      std::size_t probe = p;
      // Probes the first parameter before the real parse, so that a number which does not lead to
      // `v` or `w` is left as text and is not consumed.
      if (ParseParameter(data, size, probe, first) && IsDataParameter("*b", first.character) &&
          parameters(item, p)) {
        note(item);
        items.push_back(std::move(item));
        pos = p;
        continue;
      }
    }
    // Text up to the next escape (at least this byte), or in PJL mode up to
    // the end of the line.
    std::size_t end = pos + 1;
    while (end < size && data[end] != kEsc && !(pjl && data[end - 1] == '\n')) ++end;
    appendText(pos, end);  // it runs to the next ESC: no plane follows it
    pos = end;
  }
  return items;
}

// Walks the items once, carrying the seed rows and the row number from one transfer to the next.
// kWidth is in bytes and rgbWidth in pixels; a width of 0 turns off decoding for its plane. Bad
// row data throws DecodeError and no partial listing is returned.
std::string ListStream(const std::uint8_t* data, std::size_t size, const ListingOptions& options) {
  const std::vector<StreamItem> items = ParseStream(data, size);
  // The seeds start as an empty page: no dots in K, white in RGB.
  std::vector<std::uint8_t> kSeed(options.kWidth, 0x00);
  std::vector<std::uint8_t> rgbSeed(options.rgbWidth * 3, 0xFF);
  std::vector<std::uint8_t> row;
  std::size_t rowNumber = 0;
  auto resetSeeds = [&] {
    std::fill(kSeed.begin(), kSeed.end(), 0x00);
    std::fill(rgbSeed.begin(), rgbSeed.end(), 0xFF);
  };
  std::string out;
  for (const StreamItem& item : items) {
    switch (item.kind) {
      case StreamItem::kUEL:
        out += "UEL\n";
        break;
      case StreamItem::kPJL:
        out += "PJL " + Escaped(item.text) + "\n";
        break;
      case StreamItem::kPJLLF:
        out += "PJL-LF " + Escaped(item.text) + "\n";
        break;
      case StreamItem::kText:
        out += "TEXT " + Escaped(item.text) + "\n";
        break;
      case StreamItem::kEscape2:
        out += "ESC " + item.text + "\n";
        break;
      case StreamItem::kEscape: {
        out += "ESC " + item.text;
        for (const auto& parameter : item.parameters) {
          out += ' ';
          out += parameter.value;
          out += parameter.character;
        }
        out += '\n';
        for (const auto& parameter : item.parameters) {
          // 32 bytes a line is also the most that EncodeListing accepts on one.
          for (std::size_t i = 0; i < parameter.data.size(); i += 32) {
            out += "  = ";
            AppendHex(out, parameter.data.data() + i,
                      std::min<std::size_t>(32, parameter.data.size() - i));
            out += '\n';
          }
          const char c = Lower(parameter.character);
          const std::vector<std::uint8_t>& bytes = parameter.data;
          // Explained only if the length fits: 2 bytes of header and 6 a component, so 4
          // components need 26 bytes.
          if (item.text == "*g" && c == 'w' && bytes.size() >= 2 && bytes[0] == 2 &&
              bytes.size() == 2 + 6 * std::size_t{bytes[1]}) {
            out += "  : format 2 components " + std::to_string(bytes[1]) + "\n";
            for (std::size_t i = 0; i < bytes[1]; ++i) {
              // Big-endian: 0x02 0x58 reads as 600.
              auto u16 = [&](std::size_t at) { return unsigned{bytes[at]} << 8 | bytes[at + 1]; };
              std::size_t const at = 2 + 6 * i;
              out += "  : component " + std::to_string(i) + " " + std::to_string(u16(at)) + "x" +
                     std::to_string(u16(at + 2)) + " dpi " + std::to_string(u16(at + 4)) +
                     " levels\n";
            }
          } else if (item.text == "*r" && c == 'a') {
            resetSeeds();
            rowNumber = 0;
          } else if (item.text == "*b" && c == 'y') {
            // A vertical move breaks the chain of seeds, so the next row is decoded against an
            // empty one.
            resetSeeds();
            std::size_t skipped = 0;
            for (char d : parameter.value) {
              if (!IsDigit(static_cast<std::uint8_t>(d))) break;
              skipped = skipped * 10 + static_cast<std::size_t>(d - '0');
              if (skipped > (std::size_t{1} << 32)) break;
            }
            rowNumber += skipped;
          } else if (item.text == "*b" && c == 'v' && options.kWidth > 0) {
            // DecodeMode9 works in place and expects the seed in the row it is given.
            row = kSeed;
            DecodeMode9(bytes.data(), bytes.size(), row);
            kSeed = row;
            out += "  K row " + std::to_string(rowNumber) + ": ";
            AppendHex(out, row.data(), row.size());
            out += '\n';
          } else if (item.text == "*b" && c == 'w' && options.rgbWidth > 0) {
            DecodeTamsel(bytes.data(), bytes.size(), rgbSeed, row);
            // The decoded row is the seed of the next one, so skipping a transfer would spoil the
            // rows after it.
            rgbSeed = row;
            out += "  RGB row " + std::to_string(rowNumber) + ": ";
            AppendHex(out, row.data(), row.size());
            out += '\n';
            // RGB data closes a row, so a K row sent before it is listed under the same number.
            ++rowNumber;
          }
        }
        break;
      }
    }
  }
  return out;
}

namespace {

// Accepts both cases, though the listing itself is written in lower case; -1 marks any other
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses Escaped and appends the bytes to out: the text a\x0ab gives 0x61 0x0A 0x62. Characters
// other than a backslash pass through unchanged.
void Unescape(const std::string& text, std::vector<std::uint8_t>& out, std::size_t line) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(static_cast<std::uint8_t>(text[i]));
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
               HexDigit(text[i + 3]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(HexDigit(text[i + 2]) << 4 | HexDigit(text[i + 3])));
      i += 3;
    } else {
      // Reached by a lone backslash, an unknown letter after one, or \x without two hex digits.
      throw DecodeError("listing line " + std::to_string(line) + ": a bad escape in a text");
    }
  }
}

}  // namespace

// Handles one item line at a time; an escape line also pulls in the data lines below it through
// readData. The lambdas share the input, the current line and its number, so errors name the line
// last read, including lines that readData consumed.
std::vector<std::uint8_t> EncodeListing(const std::string& listing) {
  std::vector<std::uint8_t> out;
  std::istringstream in(listing);
  std::string line;
  std::size_t number = 0;
  auto bad = [&](const char* what) {
    throw DecodeError("listing line " + std::to_string(number) + ": " + what);
  };
  // Reads data lines (explanations between them are skipped) until `need`
  // bytes are written.
  auto readData = [&](std::size_t need) {
    while (need > 0) {
      if (!std::getline(in, line)) bad("data lines missing");
      ++number;
      if (line.rfind("  = ", 0) != 0) {
        // Decoded rows may stand between the data of two parameters of one escape, so other
        // indented lines are passed over.
        if (line.rfind("  ", 0) == 0) continue;
        bad("data lines missing");
      }
      std::size_t taken = 0;
      // Bytes start in column 4, after the marker, and take three characters each: two digits and
      // a blank, which the last one lacks.
      for (std::size_t i = 4; i < line.size(); i += 3) {
        if (i + 1 >= line.size() || HexDigit(line[i]) < 0 || HexDigit(line[i + 1]) < 0 ||
            (i + 2 < line.size() && line[i + 2] != ' ')) {
          bad("a bad data byte");
        }
        // A data line may not reach beyond its parameter's count, so each parameter's data has to
        // start on a new line.
        if (need == 0) bad("more data than the escape counts");
        out.push_back(static_cast<std::uint8_t>(HexDigit(line[i]) << 4 | HexDigit(line[i + 1])));
        --need;
        ++taken;
      }
      if (taken == 0 || taken > 32) bad("a data line of no or more than 32 bytes");
    }
  };
  while (std::getline(in, line)) {
    ++number;
    // Must precede the test for explanations, which would match a data line too and drop its bytes
    // silently.
    if (line.rfind("  = ", 0) == 0) {
      bad("more data than the escape counts");
    }
    if (line.rfind("  ", 0) == 0) {
      continue;  // an explanation
    }
    if (line == "UEL") {
      out.insert(out.end(), kUEL, kUEL + kUELSize);
    } else if (line.rfind("PJL ", 0) == 0) {
      Unescape(line.substr(4), out, number);
      out.push_back('\r');
      out.push_back('\n');
    } else if (line.rfind("PJL-LF ", 0) == 0) {
      Unescape(line.substr(7), out, number);
      out.push_back('\n');
    } else if (line.rfind("TEXT ", 0) == 0) {
      Unescape(line.substr(5), out, number);
    } else if (line.rfind("ESC ", 0) == 0) {
      // Holds its own copy of the line, because readData overwrites line while the parameters are
      // still being read.
      std::istringstream tokens(line.substr(4));
      std::string head;
      tokens >> head;
      if (head.empty() || head.size() > 2) bad("a bad escape");
      out.push_back(kEsc);
      out.insert(out.end(), head.begin(), head.end());
      std::vector<std::size_t> counts;
      std::string parameter;
      while (tokens >> parameter) {
        // The parameter is written before its data is fetched, which puts the bytes where the
        // stream needs them. For `2v 1W` that is the `2v`, two bytes, the `1W`, one byte.
        out.insert(out.end(), parameter.begin(), parameter.end());
        // A single character from 0x30 on is a two-character escape, which has no data to read.
        if (head.size() > 1 || head[0] < 0x30) {
          if (IsDataParameter(head, parameter.back())) {
            StreamItem::Parameter p;
            p.value = parameter.substr(0, parameter.size() - 1);
            std::size_t count = 0;
            try {
              count = ByteCount(p, 0);
            } catch (const DecodeError&) {
              // Replaces ByteCount's message, whose stream byte means nothing here, by one with
              // the listing's line.
              bad("a data parameter whose value is no byte count");
            }
            readData(count);
          }
        }
      }
    } else if (!line.empty()) {
      bad("a line of no known kind");
    }
  }
  return out;
}

}  // namespace pcldecode

// The Tamsel coder's path from a row's facts (the masks of the pixels that
// differ from their seed or their neighbour, and the colours' bytes) gives
// the bytes of the pixel-at-a-time block scans on every row: adversarial
// rows (offsets, runs and literals at the lengths where their extension and
// count bytes start, the last pixel joining a run or a literal, the cached,
// west and north-east colours) and random rows of pieces.  Both write
// nothing past the worst case and give the row back as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver/pdl/Compression/TamselCompress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using Encoder = std::size_t (*)(unsigned char*, const ABuffer&, ABuffer&, std::size_t, std::size_t);

constexpr std::uint8_t kGuard = 0xA5;

// The row's code by `encode`, into an output one guard byte larger than
// the worst case.
Bytes Encoded(Encoder encode, Bytes row, const Bytes& seed, const std::string& name) {
  const Bytes given = row;
  std::size_t const bound = MaxTamselSize(row.size() / 3);
  ABuffer out(bound + 1);
  out[bound] = kGuard;
  std::size_t const written =
      encode(row.data(), ABuffer(seed.data(), seed.size()), out, row.size(), 3);
  EXPECT_LE(written, bound) << name;
  EXPECT_EQ(out[bound], kGuard) << name << ": written past the bound";
  EXPECT_EQ(row, given) << name << ": the row was left changed";
  return Bytes(out.data(), out.data() + written);
}

void ExpectSameCode(const Bytes& row, const Bytes& seed, const std::string& name) {
  ASSERT_EQ(Encoded(TamselCompressFromFacts, row, seed, name),
            Encoded(TamselCompressPlainScans, row, seed, name))
      << name;
}

void SetPixel(Bytes& row, std::size_t i, std::uint32_t colour) {
  row[3 * i] = static_cast<std::uint8_t>(colour >> 16);
  row[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
  row[3 * i + 2] = static_cast<std::uint8_t>(colour);
}

Bytes Repeat(std::uint32_t colour, std::size_t pixels) {
  Bytes row(3 * pixels);
  for (std::size_t i = 0; i < pixels; ++i) SetPixel(row, i, colour);
  return row;
}

TEST(TamselPaths, FactsGiveTheBlockScansBytesOnAdversarialRows) {
  std::mt19937 random(23);
  Bytes seed(3 * 700);
  for (auto& v : seed) v = static_cast<std::uint8_t>(random());
  auto fromSeed = [&](std::size_t pixels) {
    return Bytes(seed.begin(), seed.begin() + static_cast<long>(3 * pixels));
  };
  struct Row {
    std::string name;
    Bytes row;
  };
  std::vector<Row> rows;
  auto add = [&](const std::string& name, Bytes row) { rows.push_back({name, std::move(row)}); };
  add("equal to the seed", fromSeed(50));
  for (std::size_t at : {0, 1, 7, 8, 48, 49}) {
    Bytes r = fromSeed(50);
    r[3 * at + 1] ^= 0x40;
    add("differs at pixel " + std::to_string(at), r);
    Bytes low = fromSeed(50);
    low[3 * at + 2] ^= 0x01;  // the bit that is never compared
    add("differs in blue's low bit at pixel " + std::to_string(at), low);
  }
  for (std::size_t offset : {1, 2, 3, 4, 63, 64, 65, 257, 258, 259, 270, 520}) {
    Bytes r = fromSeed(offset + 12);
    for (std::size_t i = offset; i < offset + 12; ++i) SetPixel(r, i, 0x102030 + 0x050505 * i);
    add("offset " + std::to_string(offset), r);
  }
  for (std::size_t literal : {1, 2, 7, 8, 9, 15, 16, 17, 262, 263, 264, 517, 518, 519}) {
    for (std::size_t after : {0, 1, 6}) {
      Bytes r = fromSeed(literal + 2 + after);
      for (std::size_t i = 2; i < 2 + literal; ++i) SetPixel(r, i, std::uint32_t(i * 0x0B0703 + 1));
      add("literal " + std::to_string(literal) + ", " + std::to_string(after) + " after", r);
    }
  }
  for (std::size_t run : {2, 3, 8, 9, 10, 63, 64, 65, 263, 264, 265, 518}) {
    for (std::uint32_t colour : {0x000000u, 0xFFFFFEu, 0xFFFFFFu, 0x808081u}) {
      Bytes r = fromSeed(run + 5);
      for (std::size_t i = 2; i < 2 + run; ++i) SetPixel(r, i, colour);
      add("run " + std::to_string(run) + " of " + std::to_string(colour), r);
      Bytes toEnd = fromSeed(run + 2);
      for (std::size_t i = 2; i < 2 + run; ++i) SetPixel(toEnd, i, colour);
      add("run to the end " + std::to_string(run) + " of " + std::to_string(colour), toEnd);
      Bytes lastBut = toEnd;
      SetPixel(lastBut, run + 1, colour ^ 0x100);
      add("run up to a last pixel that differs " + std::to_string(run), lastBut);
    }
  }
  // Pixel by pixel: the seed's colour where a pattern gives none.
  auto seedColour = [&](std::size_t i) {
    return std::uint32_t{seed[3 * i]} << 16 | std::uint32_t{seed[3 * i + 1]} << 8 | seed[3 * i + 2];
  };
  const struct {
    const char* name;
    std::size_t pixels;
    std::function<std::uint32_t(std::size_t)> colour;
  } kPatterns[] = {
      {"a b b", 180, [](std::size_t i) { return i % 3 == 0 ? 0x112233u : 0x445566u; }},
      {"the seed moved left (north-east colours)", 60,
       [&](std::size_t i) { return seedColour(i + 1); }},
      {"white stripes (cached colours)", 60,
       [&](std::size_t i) { return i % 2 == 0 ? 0xFFFFFFu : seedColour(i); }},
      {"a literal's first colour again inside it", 80,
       [](std::size_t i) { return i % 5 == 0 ? 0x203040u : std::uint32_t(0x1000 * i); }},
  };
  for (const auto& pattern : kPatterns) {
    Bytes r(3 * pattern.pixels);
    for (std::size_t i = 0; i < pattern.pixels; ++i) SetPixel(r, i, pattern.colour(i));
    add(pattern.name, r);
  }
  Bytes far(3 * 300);
  for (auto& v : far) v = static_cast<std::uint8_t>(random());
  add("far colours everywhere (near the worst case)", far);
  for (std::size_t n : {1, 2, 3, 8, 9, 10, 11, 12, 16, 17}) {
    Bytes noise(3 * n);
    for (auto& v : noise) v = static_cast<std::uint8_t>(random());
    add("random of " + std::to_string(n) + " px", noise);
    add("white of " + std::to_string(n) + " px", Repeat(0xFFFFFF, n));
    Bytes near = fromSeed(n);
    for (std::size_t i = 0; i < near.size(); ++i) near[i] = std::uint8_t(near[i] + (i % 3 ? 3 : 0));
    add("near the seed, " + std::to_string(n) + " px", near);
  }
  for (const Row& r : rows) {
    ExpectSameCode(r.row, fromSeed(r.row.size() / 3), r.name);
    ExpectSameCode(r.row, Repeat(0xFFFFFF, r.row.size() / 3), r.name + " on white");
  }
}

// Random rows over random seeds, pixel by pixel: each pixel the one before
// it (runs), the seed's (offsets), the seed's next (north-east colours),
// one of a small palette (cached and west colours), near the seed's, or far
// from it, a kind usually kept for a few pixels and now and then for many,
// so that commands of every length meet at every place of a mask's byte
// and word; last, rows at the widest the facts hold and past it.
TEST(TamselPaths, FactsGiveTheBlockScansBytesOnRandomRows) {
  std::mt19937 random(29);
  const std::uint32_t palette[] = {0xFFFFFE, 0x108040, 0x128243, 0xFFFFFF};
  const std::size_t kWide[] = {kTamselFactsPixels - 1, kTamselFactsPixels, kTamselFactsPixels + 1,
                               kTamselFactsPixels + 9};
  constexpr int kRounds = 6000;
  for (int round = 0; round < kRounds + 4; ++round) {
    std::size_t const pixels = round < kRounds ? 1 + random() % 900 : kWide[round - kRounds];
    Bytes seed(3 * pixels + 3);
    for (auto& v : seed) v = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random());
    Bytes row(3 * pixels);
    unsigned kind = 0, keep = 3;  // a kind lasts `keep` pixels on average
    for (std::size_t i = 0; i < pixels; ++i) {
      if (random() % keep == 0) {
        kind = random() % 6;
        keep = random() % 8 == 0 ? 150 : 3;
      }
      std::uint8_t* const at = &row[3 * i];
      const std::uint8_t* const above = &seed[3 * i];
      switch (i == 0 && kind == 0 ? 5 : kind) {
        case 0:
          std::copy(at - 3, at, at);
          break;
        case 1:
          std::copy(above, above + 3, at);
          break;
        case 2:
          std::copy(above + 3, above + 6, at);
          break;
        case 3:
          SetPixel(row, i, palette[random() % 4]);
          break;
        case 4:
          for (int k = 0; k < 3; ++k)
            at[k] = static_cast<std::uint8_t>(above[k] + random() % 9 - 4);
          break;
        default:
          for (int k = 0; k < 3; ++k) at[k] = static_cast<std::uint8_t>(random());
      }
    }
    seed.resize(3 * pixels);
    ExpectSameCode(row, seed, "round " + std::to_string(round));
  }
}

}  // namespace

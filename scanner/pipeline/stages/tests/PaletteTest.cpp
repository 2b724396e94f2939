// The fixed palettes and the completion of a partial palette.
#include <gtest/gtest.h>

#include "scanner/pipeline/stages/PaletteOps.h"

#include <set>
#include <tuple>

namespace {

struct Colour {
  int index, red, green, blue;
};

void ExpectEntry(const ThtPalette& p, int at, Colour c) {
  const ThtPaletteEntry& e = p.entries[at];
  EXPECT_EQ(e.index, c.index) << at;
  EXPECT_EQ(e.red, c.red) << at;
  EXPECT_EQ(e.green, c.green) << at;
  EXPECT_EQ(e.blue, c.blue) << at;
}

TEST(PaletteTest, WebSystemAndGrayPalettes) {
  ThtPalette system;
  setSystemPalette(system);
  EXPECT_EQ(system.count, 256);
  const std::pair<int, Colour> rows[] = {
      {0, {0, 255, 255, 255}},     {1, {1, 255, 255, 204}},     {215, {215, 0, 0, 0}},
      {216, {216, 128, 128, 128}}, {223, {223, 192, 192, 192}}, {224, {224, 221, 221, 221}},
      {232, {232, 221, 0, 0}},     {255, {255, 0, 0, 34}},
  };
  for (const auto& [at, colour] : rows) ExpectEntry(system, at, colour);

  ThtPalette web;
  web.entries[230] = {230, 1, 2, 3};
  setWebPalette(web);
  EXPECT_EQ(web.count, 216);
  ExpectEntry(web, 230, {230, 1, 2, 3});

  struct Gray {
    int levels;
    int at;
    int value;
  };
  for (const Gray& g : {Gray{16, 1, 17}, Gray{16, 15, 255}, Gray{256, 200, 200}, Gray{2, 1, 0}}) {
    ThtPalette gray;
    setGrayPalette(gray, g.levels);
    EXPECT_EQ(gray.count, g.levels);
    ExpectEntry(gray, g.at, {g.at, g.value, g.value, g.value});
  }
}

TEST(PaletteTest, FillingCompletesWithoutRepeats) {
  ThtPalette empty;
  fillPalette(empty);
  EXPECT_EQ(empty.count, 251);
  ExpectEntry(empty, 0, {0, 0, 0, 0});
  ExpectEntry(empty, 1, {1, 255, 255, 255});
  ExpectEntry(empty, 2, {2, 192, 192, 192});
  ExpectEntry(empty, 3, {3, 238, 238, 238});
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 0; i < empty.count; ++i) {
    const ThtPaletteEntry& e = empty.entries[i];
    EXPECT_TRUE(seen.emplace(e.red, e.green, e.blue).second) << "repeated at " << i;
  }

  // A palette that has some colours keeps them and gains the rest.
  ThtPalette some;
  some.count = 2;
  some.entries[0] = {0, 255, 255, 255};
  some.entries[1] = {1, 10, 20, 30};
  fillPalette(some);
  ExpectEntry(some, 2, {2, 0, 0, 0});
  ExpectEntry(some, 3, {3, 192, 192, 192});
  EXPECT_LE(some.count, 256);

  ThtPalette full;
  setSystemPalette(full);
  fillPalette(full);
  EXPECT_EQ(full.count, 256);

  ThtPalette byIndex;
  ThtPalette shuffled;
  shuffled.count = 2;
  shuffled.entries[0] = {7, 1, 1, 1};
  shuffled.entries[1] = {3, 2, 2, 2};
  rollOutputTable(shuffled, byIndex);
  ExpectEntry(byIndex, 7, {7, 1, 1, 1});
  ExpectEntry(byIndex, 3, {3, 2, 2, 2});
}

}  // namespace

// The resolution lists a geometry offers and the device resolution a
// request becomes, over IResolution and IResCCD records built in the test:
// ladders, overlaps, the 25-pair limit, counts beyond the record, the
// continuous, discrete and end-of-list choices, mode and depth checks.
#include <gtest/gtest.h>

#include "scanner/device/kembra/ResolutionLists.h"
#include "scanner/device/log/Log.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using orv::scandevice::GetResInfo;
using orv::scandevice::PopulateResLists;
using orv::scandevice::ResolutionSource;
using Pairs = std::vector<std::pair<int, int>>;

// Start equals end on both axes, so the entry stands for one pair, and the multiplier stays 0. The
// mode mask holds colour and greyscale and the first depth is 8, so the entry also suits the rows
// that check colour at 8 bits.
IResolutionDiscrete Single(std::uint16_t x, std::uint16_t y, std::uint8_t filter = 0) {
  IResolutionDiscrete e{};
  e.xStart = e.xEnd = x;
  e.yStart = e.yEnd = y;
  e.filterKind = filter;
  e.modeMask = T_COLOR | T_GREYSCALE;
  e.depths[0] = 8;
  return e;
}
// Ladder(100, 1200, 2) stands for 100, 200, 400, 800 and 1200: the next step, 1600, would pass the
// end, and the end pair itself closes the ladder. The modes replace the wider mask that Single
// set.
IResolutionDiscrete Ladder(std::uint16_t from, std::uint16_t to, std::uint16_t multiplier,
                           std::uint32_t modes = T_COLOR) {
  IResolutionDiscrete e = Single(from, from);
  e.xEnd = e.yEnd = to;
  e.multiplier = multiplier;
  e.modeMask = modes;
  return e;
}
// The filter defaults to 4, which no discrete IResolution entry here uses, so the filter in a
// result tells whether the range or a discrete entry answered.
IResolutionContinuous Range(std::uint16_t min, std::uint16_t max, bool xEqualsY = false,
                            std::uint32_t modes = T_COLOR, std::uint8_t filter = 4) {
  IResolutionContinuous e{};
  e.xMin = e.yMin = min;
  e.xMax = e.yMax = max;
  e.xEqualsY = xEqualsY;
  e.modeMask = modes;
  e.depths[0] = 8;
  e.depths[1] = 16;
  e.filterKind = filter;
  return e;
}

// A record of either kind with its entries.
template <typename Record, typename Discrete, typename Continuous>
std::unique_ptr<Record> Filled(const std::vector<Discrete>& discrete,
                               const std::vector<Continuous>& continuous) {
  auto r = std::make_unique<Record>();
  *r = Record{};
  r->discreteCount = static_cast<std::uint16_t>(discrete.size());
  r->continuousCount = static_cast<std::uint16_t>(continuous.size());
  // std::copy does not check the room in the record's array, so callers must keep to its size. The
  // longest vectors passed here have 30 entries.
  std::copy(discrete.begin(), discrete.end(), r->discrete);
  std::copy(continuous.begin(), continuous.end(), r->continuous);
  return r;
}
std::unique_ptr<IResolutionRecord> Resolution(std::vector<IResolutionDiscrete> discrete,
                                              std::vector<IResolutionContinuous> continuous = {}) {
  return Filled<IResolutionRecord>(discrete, continuous);
}
std::unique_ptr<IResCCDRecord> ResCCD(std::vector<IResCCDDiscrete> discrete,
                                      std::vector<IResCCDContinuous> continuous = {}) {
  return Filled<IResCCDRecord>(discrete, continuous);
}

Pairs Listed(const ResolutionSource& source) {
  _GEOM_CONTROL geometry{};
  geometry.xResListSize = geometry.yResListSize = -1;
  PopulateResLists(source, &geometry);
  EXPECT_EQ(geometry.xResListSize, geometry.yResListSize);
  Pairs pairs;
  // The X size bounds the reads of both lists, which is why the two sizes are compared first.
  for (int k = 0; k < geometry.xResListSize; ++k)
    pairs.emplace_back(geometry.xResList[k], geometry.yResList[k]);
  return pairs;
}

Pairs Diagonal(std::vector<int> values) {
  Pairs pairs;
  for (int v : values) pairs.emplace_back(v, v);
  return pairs;
}

TEST(ResolutionLists, ThePairsAGeometryOffers) {
  // 40 pairs: a ladder of 11 and 29 single entries.
  std::vector<IResolutionDiscrete> forty{Ladder(1, 1024, 2)};
  // The ladder and the 29 singles make 30 entries, which still fit the record while standing for
  // 40 pairs. With 11 pairs from the ladder, 14 singles remain before the limit of 25, so the last
  // one kept is 2014.
  for (std::uint16_t i = 1; i < 30; ++i) forty.push_back(Single(2000 + i, 2000 + i));
  Pairs firstTwentyFive = Diagonal({1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024});
  for (int i = 1; i <= 14; ++i) firstTwentyFive.emplace_back(2000 + i, 2000 + i);
  // A count beyond the record's 30 entries: what lies past them (here the
  // continuous ranges, as (1, 1)) is never read.
  std::vector<IResolutionDiscrete> thirty;
  for (std::uint16_t i = 0; i < 30; ++i) thirty.push_back(Single(100 + i, 100 + i));
  auto beyond = Resolution(thirty, std::vector<IResolutionContinuous>(30, Range(1, 1)));
  // The count is raised after the record is filled, so it claims 40 entries while the array still
  // holds 30.
  beyond->discreteCount = 40;
  Pairs thirtyKept;
  for (int i = 0; i < 25; ++i) thirtyKept.emplace_back(100 + i, 100 + i);

  struct Row {
    const char* what;
    std::unique_ptr<IResolutionRecord> resolution;
    std::unique_ptr<IResCCDRecord> resCCD;
    Pairs pairs;
  };
  // In the overlap row (300, 300) comes from both the single and the ladder 150, 300, 600, yet is
  // listed once. Multiplier 1 and a start of 0 would never advance, so those ladders give their
  // first pair and not their end. In the top-of-range row 40000 * 65535 is 2621400000, too big for
  // a signed 32-bit number, and the list must still close with 65535. IResCCD pairs keep the
  // record's order, 600 before 300.
  Row rows[] = {
      {"a ladder", Resolution({Ladder(100, 1200, 2)}), nullptr,
       Diagonal({100, 200, 400, 800, 1200})},
      {"overlaps once, by X then Y",
       Resolution({Single(300, 300), Ladder(150, 600, 2), Single(300, 150)}),
       nullptr,
       {{150, 150}, {300, 150}, {300, 300}, {600, 600}}},
      {"40 pairs, 25 kept", Resolution(forty), nullptr, firstTwentyFive},
      {"a count beyond the record", std::move(beyond), nullptr, thirtyKept},
      {"multiplier 1 is one pair", Resolution({Ladder(100, 1200, 1)}), nullptr, Diagonal({100})},
      {"a ladder from 0 ends", Resolution({Ladder(0, 1200, 2)}), nullptr, Diagonal({0})},
      {"a ladder at the top of the range", Resolution({Ladder(40000, 65535, 65535)}), nullptr,
       Diagonal({40000, 65535})},
      {"IResolution wins over IResCCD", Resolution({Single(75, 75)}), ResCCD({{300, 300, 0}}),
       Diagonal({75})},
      {"IResCCD in its own order", nullptr, ResCCD({{600, 600, 0}, {300, 300, 0}}),
       Diagonal({600, 300})},
      {"no lists", nullptr, nullptr, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Listed({row.resolution.get(), row.resCCD.get()}), row.pairs);
  }
}

TEST(ResolutionLists, TheDeviceResolutionOfARequest) {
  struct Row {
    const char* what;
    std::unique_ptr<IResolutionRecord> resolution;
    std::unique_ptr<IResCCDRecord> resCCD;
    bool check;  // mode and depth checked: colour at 8 bits
    int x, y;
    bool found;
    // These are compared for rows that expect a result; in the others the zeros are fillers.
    int foundX, foundY, filter;
  };
  // A continuous range that fits answers with the request itself, else the discrete entries are
  // tried in record order. Both axes must be reached: 500 x 450 passes over 400 and takes 800, and
  // 301 x 300 passes over the single 300. It is the first fit and not the nearest, so 400 x 400
  // takes (1200, 600) ahead of (600, 600). Past the last single its pair is returned, whereas a
  // ladder that suits the mode but ends below the request gives no result.
  Row rows[] = {
      {"continuous", Resolution({Single(300, 300)}, {Range(50, 2400)}), nullptr, false, 333, 333,
       true, 333, 333, 4},
      {"continuous needs X = Y", Resolution({Single(600, 600, 2)}, {Range(50, 2400, true)}),
       nullptr, false, 300, 600, true, 600, 600, 2},
      {"continuous of another mode", Resolution({Single(600, 600)}, {Range(50, 2400, false, T_BW)}),
       nullptr, true, 333, 333, true, 600, 600, 0},
      {"a ladder's first pair not below", Resolution({Ladder(100, 1200, 2)}), nullptr, false, 500,
       450, true, 800, 800, 0},
      {"a ladder of another mode ends on its end pair",
       Resolution({Ladder(100, 1200, 2, T_GREYSCALE)}), nullptr, true, 1000, 1000, true, 1200, 1200,
       0},
      {"a ladder below the request", Resolution({Ladder(100, 1200, 2)}), nullptr, false, 1300, 1300,
       false, 0, 0, 0},
      {"the first single not below", Resolution({Single(300, 300), Single(600, 600, 2)}), nullptr,
       false, 301, 300, true, 600, 600, 2},
      {"above every single: the last one", Resolution({Single(300, 300), Single(600, 600, 2)}),
       nullptr, false, 5000, 5000, true, 600, 600, 2},
      {"no discrete entries", Resolution({}), nullptr, false, 300, 300, false, 0, 0, 0},
      {"IResCCD continuous", nullptr, ResCCD({{600, 600, 0}}, {{50, 2400, 50, 2400, 2, 0}}), false,
       333, 400, true, 333, 400, 2},
      {"IResCCD continuous needs X = Y", nullptr,
       ResCCD({{600, 600, 0}}, {{50, 2400, 50, 2400, 2, 1}}), false, 333, 400, true, 600, 600, 0},
      {"IResCCD the first discrete not below", nullptr,
       ResCCD({{300, 300, 0}, {1200, 600, 4}, {600, 600, 0}}), false, 400, 400, true, 1200, 600, 4},
      {"IResCCD above every pair: the last", nullptr, ResCCD({{300, 300, 0}, {600, 600, 2}}), false,
       5000, 5000, true, 600, 600, 2},
      {"IResCCD empty", nullptr, ResCCD({}), false, 300, 300, false, 0, 0, 0},
      {"no lists", nullptr, nullptr, false, 300, 300, false, 0, 0, 0},
  };
  CLog log;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ResolutionSource source{row.resolution.get(), row.resCCD.get(), row.check, T_COLOR, 8};
    // The 7s match no expected value, so a successful lookup must have written the fields, and a
    // failed one must leave x at 7.
    DISCRETE_RESOLUTION found{7, 7, 7};
    EXPECT_EQ(GetResInfo(source, row.x, row.y, &found, log), row.found);
    if (row.found) {
      EXPECT_EQ(found.x, row.foundX);
      EXPECT_EQ(found.y, row.foundY);
      EXPECT_EQ(found.filterKind, row.filter);
    } else {
      EXPECT_EQ(found.x, 7);  // left alone
    }
  }
}

}  // namespace

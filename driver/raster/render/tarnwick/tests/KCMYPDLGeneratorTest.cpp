// The KCMY command generator against hand-worked streams: the model's raster
// commands (the H840's bytes), the planes of a band as the band walk shows
// them, and the commands it sends with their keys.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/raster/render/tarnwick/AKCMYPDLGenerator.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ABufferRef;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// The H840's raster commands; records what it is sent.
class ACommands : public IPDLCommandProvider {
 public:
  ABuffer GetPDLCommandForKey(const AOrvString& key) override {
    // at() throws for a name missing from the table, so a generator that asks for an unlisted
    // command fails the test instead of sending nothing.
    const std::string& bytes = kCommands.at(key.GetCString());
    return ABuffer(bytes.data(), bytes.size());
  }
  void SendPDLCommandToDevice(const AOrvString& key, const ABuffer& bytes) override {
    // The length is passed explicitly because plane data may hold zero bytes.
    sent.emplace_back(key.GetCString(),
                      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::vector<std::pair<std::string, std::string>> sent;

 private:
  const std::map<std::string, std::string> kCommands{
      {"pdl-raster-begin", "\x1b*r1A"},
      {"pdl-raster-end", "\x1b*rC"},
      {"pdl-raster-compression-level-2", "\x1b*b2M"},
      {"pdl-raster-compression-level-0", "\x1b*b0M"},
      {"pdl-raster-plane-size-begin", "\x1b*b"},
      {"pdl-raster-plane-size-end", "v"},
      {"pdl-raster-plane-size-end-final", "W"},
      {"pdl-move-cap-vertical-begin", "\x1b*p+"},
      {"pdl-move-cap-vertical-end", "Y"},
  };
};

// The walk's state as far as the generator reads it.
class AState : public IBandIterationState {
 public:
  // Band() sets these two before each plane; the other answers stay constant throughout.
  bool empty = false;
  bool last = false;
  unsigned long GetRastersCount() const override { return 1; }
  unsigned long GetCurrentRasterIndex() const override { return 0; }
  PMResolution GetMinResolutionInCurrentRaster() const override { return {600, 600}; }
  unsigned long GetDyesCountInCurrentRaster() const override { return 4; }
  unsigned long GetCurrentDyeIndex() const override { return 0; }
  PMResolution GetCurrentDyeResolution() const override { return {600, 600}; }
  long GetCurrentDyeID() const override { return 0; }
  unsigned long GetPlanesCountInCurrentRaster() const override { return 4; }
  unsigned long GetCurrentPlaneIndex() const override { return 0; }
  bool IsCurrentPlaneLastInCurrentRaster() const override { return last; }
  unsigned long GetPlanesCountInCurrentDye() const override { return 1; }
  unsigned long GetCurrentPlaneIndexInCurrentDye() const override { return 0; }
  bool IsCurrentPlaneEmpty() const override { return empty; }
  ABufferRef GetCurrentPlane() const override { return {}; }
  unsigned long GetBandMinPlaneSize() const override { return 0; }
  bool DoesBandHaveData() const override { return true; }
};

// A plane of the walk: its bytes, and whether the walk calls it empty.
struct Plane {
  // A literal with zero bytes needs the `s` suffix, or the string would end at the first zero.
  std::string bytes;
  // Independent of the bytes: a plane of 07 07 07 marked empty is still expected as size 0.
  bool empty = false;
};
using Row = std::vector<Plane>;

// Sends one band of `rows`, each row's last plane marked as such, and
// `skip` (when not negative) between the rows.
void Band(AKCMYPDLGenerator& generator, const std::vector<Row>& rows, long skip = -1) {
  AState state;
  generator.WillStartBandIteration(state);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Skips fall only between rows, never before the first or after the last. A skip of 0 is a
    // real call and is expected to send a move of 0 rows, which is why "none" is -1.
    if (r != 0 && skip >= 0) generator.SkipRows(static_cast<unsigned long>(skip));
    generator.DidStartRow(state);
    for (std::size_t p = 0; p < rows[r].size(); ++p) {
      // The buffer reference needs writable bytes and `rows` is const, hence the copy. It lives
      // only until the end of this pass, so the generator must be done with the plane when
      // ConsumePlane returns.
      std::string bytes = rows[r][p].bytes;
      state.empty = rows[r][p].empty;
      state.last = p + 1 == rows[r].size();
      generator.ConsumePlane(
          ABufferRef(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()), state);
    }
    generator.DidEndRow(state);
  }
  generator.DidFinishBandIteration(state);
}

using Sent = std::vector<std::pair<std::string, std::string>>;
// The plane, row and move names serve only for sending; they are not in the command table, so
// asking for their bytes would throw.
std::string const kBegin = "pdl-raster-begin", kLevel2 = "pdl-raster-compression-level-2",
                  kPlane = "pdl-raster-plane", kRow = "pdl-raster-row", kEnd = "pdl-raster-end",
                  kMove = "pdl-move-cap-vertical";

// In method 2 a run of n equal bytes is the control byte 1 - n and the value: eight AA become F9
// AA, three BB become FE BB. Four different bytes would need a control byte and themselves, 5
// against 4, so they go raw. 09 09 would take 2 bytes against 2, which is no gain, so it goes raw
// too. 05 05 05 00 becomes FE 05, its trailing zero left out.
TEST(KCMYPDLGenerator, BandsAreTheHandWorkedStreams) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    // Bands, then rows, then planes; the last plane of each row is the one expected under the row
    // name.
    std::vector<std::vector<Row>> bands;
    long skip;
    Sent expected;
  } const cases[] = {
      {"a first plane that compresses goes without a level command, a row of four "
       "planes ends in a row command",
       {{{{"\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA"},
          {"\xBB\xBB\xBB"},
          {"\xCC\xCC\xCC"},
          {"\xDD\xDD\xDD"}}}},
       -1,
       {{kBegin, "\x1b*r1A"},
        {kLevel2, "\x1b*b2M"},
        {kPlane, "2v\xF9\xAA"},
        {kPlane, "2v\xFE\xBB"},
        {kPlane, "2v\xFE\xCC"},
        {kRow, "2W\xFE\xDD"},
        {kEnd, "\x1b*rC"}}},
      {"a plane no shorter compressed goes raw at level 0, the next compressed one "
       "switches back; an all-zero or empty plane goes as size 0 at the level in force",
       {{{{"\x01\x02\x03\x04"}, {"\x09\x09"}, {"\0\0\0\0"s}, {"\x05\x05\x05\0"s}},
         {{"\0\0"s}, {"\x07\x07\x07", true}}}},
       -1,
       {{kBegin, "\x1b*r1A"},
        {kLevel2, "\x1b*b2M"},
        {kPlane, "\x1b*b0M\x1b*b4v\x01\x02\x03\x04"},
        {kPlane, "2v\x09\x09"},
        {kPlane, "0v"},
        {kRow, "\x1b*b2M\x1b*b2W\xFE\x05"},
        {kPlane, "0v"},
        {kRow, "0W"},
        {kEnd, "\x1b*rC"}}},
      {"each band starts at level 2 again; skips between rows keep the level",
       {{{{"\x01\x02"}}, {{"\x03\x04"}}}, {{{"\x01\x02"}}}},
       0,
       {{kBegin, "\x1b*r1A"},
        {kLevel2, "\x1b*b2M"},
        {kRow, "\x1b*b0M\x1b*b2W\x01\x02"},
        {kMove, "\x1b*p+0Y"},
        {kRow, "2W\x03\x04"},
        {kEnd, "\x1b*rC"},
        {kBegin, "\x1b*r1A"},
        {kLevel2, "\x1b*b2M"},
        {kRow, "\x1b*b0M\x1b*b2W\x01\x02"},
        {kEnd, "\x1b*rC"}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh generator, so no level carries over from the case before. Within a
    // case one generator serves all bands, which lets the third case show that a band ending at
    // level 0 is followed by one that opens at level 2.
    ACommands commands;
    AKCMYPDLGenerator generator(&commands);
    EXPECT_EQ(generator.ShouldSubIterateThroughtDyes(), nullptr);
    for (const auto& band : c.bands) Band(generator, band, c.skip);
    // Comparing the whole list checks order, names, bytes and number of commands at once, so a
    // needless level command fails as well.
    EXPECT_EQ(commands.sent, c.expected) << c.name;
  }
}

TEST(KCMYPDLGenerator, SkipsAreOneMoveAndLeaveTheLevel) {
  ACommands commands;
  AKCMYPDLGenerator generator(&commands);
  EXPECT_FALSE(generator.IsCompressing());
  // This skip comes before any band has been opened, so a move must not depend on a raster having
  // begun. 70000 does not fit in 16 bits.
  generator.SkipRows(70000);
  EXPECT_FALSE(generator.IsCompressing());
  // 01 02 would grow to 3 bytes under method 2, so the plane goes raw and takes the generator off
  // level 2 before the next skip.
  Band(generator, {{{"\x01\x02"}}});
  // The largest 32-bit value: a count passed through a signed 32-bit type would not print as this
  // number.
  generator.SkipRows(4294967295ul);
  EXPECT_FALSE(generator.IsCompressing());
  // The band's commands lie between these two. A skip split into several moves would show a
  // smaller number at the front or the back.
  const Sent moves = {commands.sent.front(), commands.sent.back()};
  EXPECT_EQ(moves, (Sent{{kMove, "\x1b*p+70000Y"}, {kMove, "\x1b*p+4294967295Y"}}));
}

}  // namespace

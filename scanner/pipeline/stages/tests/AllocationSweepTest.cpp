// Every allocation of a pass through the stages refused in turn: each run
// ends in success with the clean run's image, or in the stage's out-of-memory
// result (the preview cache's own when it cannot have a slot), and leaves
// nothing allocated behind.
#include <gtest/gtest.h>

#include "scanner/pipeline/stages/TcacheSpool.h"
#include "scanner/pipeline/stages/Tgeom.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "scanner/pipeline/stages/Tspool.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using orv_test::MakeMap;

std::uint16_t Coded(int x, int y, int c) { return static_cast<std::uint16_t>(100 * y + x + 7 * c); }

// A pass of the row's stages over a coded 16-bit image: the rows it gave
// and its result.
struct Pass {
  std::vector<std::uint8_t> rows;
  std::int32_t result = 0;
};

Pass Scale(std::int32_t outWidth, std::int32_t outHeight) {
  // Declared first so that it is destroyed last, after the participants and stages that were given
  // its address.
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  Tgeom geom(&board);
  geom.fPreview = 0;
  geom.putWidthHeight(outWidth, outHeight);
  const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 10, 12, 72);
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, Coded));
  TscaleX scaleX(&board);
  TscaleY scaleY(&board);
  orv_test::Chain chain{&source, &scaleX, &scaleY};
  // Pulled in bands of 4, which divides neither 17 nor 5 output lines, so the last band is a short
  // one.
  const orv_test::Pulled out = orv_test::PullAll(&scaleY, 4);
  return {out.rows, orv_test::FirstFailure(out)};
}

Pass Rotate() {
  cCollabMap board;
  orv_test::TableParticipant ui(&board);
  // Unequal sides: a quarter turn makes 5 by 6 out of 6 by 5, so the output needs buffers of
  // another shape than the input.
  const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 6, 5);
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, Coded));
  Trotate90 rotate(&board);
  ui.CoPutValue(kIMrotateTo90, 90);
  orv_test::Chain chain{&source, &rotate};
  const orv_test::Pulled out = orv_test::PullAll(&rotate, 3);
  return {out.rows, orv_test::FirstFailure(out)};
}

// Two passes through a switched-on spool: the second replays the first.
template <class Spool>
Pass SpoolTwice(bool view) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 4, 12);
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, Coded));
  Spool spool(&board);
  orv_test::Chain chain{&source, &spool};
  engine.CoPutValue(kIMspoolEnabled, 1);
  if (view) engine.CoPostMessage(kIMpreviewScan);
  // Twelve lines are asked for by 5 and then by 7, so the replay cannot lean on the band borders
  // of the first pass.
  const orv_test::Pulled first = orv_test::PullAll(&spool, 5);
  // A failed first pass ends the run, since there is no complete spool to replay.
  if (const std::int32_t failed = orv_test::FirstFailure(first); failed != 0) {
    return {first.rows, failed};
  }
  const orv_test::Pulled again = orv_test::PullAll(&spool, 7);
  Pass pass{first.rows, orv_test::FirstFailure(again)};
  // Both passes go into the compared rows, so a run that recovers must also replay the right
  // image.
  pass.rows.insert(pass.rows.end(), again.rows.begin(), again.rows.end());
  return pass;
}

Pass Buffer() {
  cCollabMap board;
  // A row is an eighth of kChunkBytes, so the 20 rows amount to two and a half chunks and one
  // read-ahead cannot cover them.
  const TransformMap map = MakeMap(kTypeGray8, kFormatAny, TinpBuf::kChunkBytes / 8, 20);
  std::vector<std::uint8_t> ramp(std::size_t(map.fBytesPerRow) * 20);
  // The ramp wraps at 256: byte 37 is 259 - 256 = 3.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
  orv_test::ImageSource source(&board, map, ramp);
  TinpBuf buffer(&board);
  orv_test::Chain chain{&source, &buffer};
  const orv_test::Pulled out = orv_test::PullAll(&buffer, 3);
  return {out.rows, orv_test::FirstFailure(out)};
}

TEST(StageAllocationSweep, EveryRefusedAllocationEndsInTheImageOrOutOfMemory) {
  struct Row {
    const char* name;
    std::function<Pass()> pass;
    // The results a refused run may end in. The cache row adds kNoCacheSlot, as being left without
    // a slot is a legitimate end there.
    std::vector<std::int32_t> outOfMemory = {kivra_error::kOutOfMemory};
  };
  const Row rows[] = {
      {"scaled up in x and y", [] { return Scale(23, 17); }},
      {"scaled down in x and y", [] { return Scale(7, 5); }},
      {"turned a quarter", Rotate},
      {"spooled and replayed", [] { return SpoolTwice<Tspool>(false); }},
      {"a preview view cached and replayed",
       [] { return SpoolTwice<TcacheSpool>(true); },
       {kivra_error::kOutOfMemory, kivra_error::kNoCacheSlot}},
      {"read ahead in chunks", Buffer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<std::vector<std::uint8_t>> clean;
    const int allocations = orv_test::ForEachRefusedAllocation(
        [&] {
          // Each call builds a new board and new stages, so a refused run leaves no state for the
          // next one.
          const Pass pass = row.pass();
          // The first call supplies the reference, so the sweep has to start with a run in which
          // nothing is refused. Later runs are compared only when they succeed, because a failed
          // one may hold part of the image.
          if (!clean) {
            clean = pass.rows;
          } else if (pass.result == 0) {
            EXPECT_EQ(pass.rows, *clean) << "a recovered run gives another image";
          }
          return pass.result;
        },
        row.outOfMemory);
    // Guards against a sweep that found next to nothing to refuse and would pass without testing
    // anything.
    EXPECT_GT(allocations, 1);
  }
}

}  // namespace

// Every allocation of a pass refused in turn: each stage then fails its
// pass with 2 or carries on, and never crashes.

#include "scanner/enhance/TbiselSmooth5.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/TsharpMap.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using orv_enhance_test::Make;
using orv_enhance_test::Picture;

const _DESTREAK_COEFFS kDestreak[1] = {{600, 2, 1, 1000, 60000}};
// The board carries plain numbers, so the table travels as its address and has to outlive every
// stage that reads it; at namespace scope it does.
const COLLAB_VALUE kDestreakRow = reinterpret_cast<COLLAB_VALUE>(kDestreak);

TEST(RefusedMemoryTest, EveryStageFailsItsPassWith2OrCarriesOn) {
  const Picture p =
      Make(kTypeRGB16, 12, 9, [](int x, int y, int c) { return 9000 * ((x + y) % 5) + 300 * c; });
  const struct {
    const char* name;
    // A factory rather than a finished stage, so that the stage's own construction falls inside
    // the sweep and has its allocations refused too.
    std::function<std::unique_ptr<Transform>(cCollabMap*)> make;
    // The message and value that switch the stage on; they are put to the stage directly, after
    // the table below has supplied the settings around it.
    COLLAB_MSG on;
    COLLAB_VALUE value;
  } cases[] = {
      {"smoothing", [](cCollabMap* b) { return std::make_unique<TbiselSmooth5>(b, 1); },
       kIMnoiseReductionEnabled, 1},
      {"sharpening", [](cCollabMap* b) { return std::make_unique<TsharpMap>(b); }, kIMsharpenLevel,
       3},
      {"descreening", [](cCollabMap* b) { return std::make_unique<Tdescreen>(b); },
       kIMscannerGeomScaled, 1},
      {"de-echo", [](cCollabMap* b) { return std::make_unique<TdeEcho>(b); },
       kIMdeEchoFilterReflective, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Board, settings, stage and source are built anew in each run, so nothing a failed run left
    // behind reaches the next one. The picture stays outside because its allocations are not under
    // test.
    orv_test::ForEachRefusedAllocation([&] {
      // Declared first and so destroyed last, since the participants and the source hold its
      // address.
      cCollabMap board;
      orv_test::TableParticipant values(&board, {{kIMsharpenStrength3, 150},
                                                 {kIMfinalResolution, 300},
                                                 {kIMpercentScale, 100 << 16},
                                                 {kIMsoftwareSharpenNeeded, 1},
                                                 {kIMdeEchoFilterReflective, 2},
                                                 {kIMdestreakCount, 1},
                                                 {kIMdestreakCoeffs, kDestreakRow}});
      std::unique_ptr<Transform> stage = c.make(&board);
      stage->CoPutValue(c.on, c.value);
      orv_test::ImageSource source(&board, p.map, p.rows);
      stage->connectInput(&source);
      const orv_test::Pulled out = orv_test::PullAll(stage.get(), 4);
      // The source is destroyed before the stage, so the stage must let go of it here.
      stage->connectInput(nullptr);
      return std::int32_t(orv_test::FirstFailure(out));
    });
  }
}

}  // namespace

#pragma once
// A board with the engine, the scanner, the selection map and the
// pass-through stages of later subsystems, and an image model of the given
// class on it (the model's tests and the tests of the stages it builds
// share it). The pass-through doubles cover every name, or with
// PassThroughStages::kOnlyMissing only the names no linked stage has.

#include "scanner/pipeline/Collab.h"
#include "tests/support/scan/EngineDouble.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/PassThroughStages.h"
#include "tests/support/scan/ScannerDouble.h"
#include "tests/support/scan/SelectionMapDouble.h"

#include <algorithm>
#include <memory>

namespace orv_test {

// The engine. Each unit of work (its progress post) can cost time on the
// fake clock, and can post kIMidle again from inside the idle tick, as a
// nested event loop would.
class ModelEngine : public EngineDouble {
 public:
  using EngineDouble::EngineDouble;
  FakeClock* fClock = nullptr;
  std::int64_t fMicrosPerUnit = 0;
  bool fIdleOnProgress = false;
  void CoReceiveMessage(COLLAB_MSG id) override {
    EngineDouble::CoReceiveMessage(id);
    if (id != kIMpercentDone) return;
    if (fClock != nullptr) fClock->Advance(fMicrosPerUnit);
    if (fIdleOnProgress) CoPostMessage(kIMidle);
  }
};

template <class Model>
struct ModelBoardOf {
  explicit ModelBoardOf(ScannerTraits traits = {}, SelectionMapSettings selection = {},
                        PassThroughStages::Form form = PassThroughStages::kEveryName)
      : stages(form), scanner(traits), selectionMap(selection), engine(&board) {
    engine.Subscribe({kIMpassBegin, kIMpassIdle, kIMpassAborted, kIMwindowErase,
                      kIMpreviewEndedEarly, kIMpercentDone, kIMtimeSlice, kIMdropCachedPreview,
                      kIMfinalScanBegin, kIMfinalScanEnd, kIMpreviewWidth, kIMpreviewHeight});
    model = std::make_unique<Model>(&board);
    engine.fHeard.clear();  // the model's publications
  }
  ~ModelBoardOf() { model.reset(); }

  int Heard(COLLAB_MSG id) const {
    return static_cast<int>(std::count(engine.fHeard.begin(), engine.fHeard.end(), id));
  }
  std::int32_t Read(COLLAB_MSG id) { return CollabInt(engine.CoGetValue(id)); }
  // Idle ticks until the model is idle again (at most `limit`); the ticks.
  int RunIdle(int limit = 1000) {
    int ticks = 0;
    do {
      engine.Idle();
      ++ticks;
    } while (engine.Busy() && ticks < limit);
    return ticks;
  }

  FakeClock clock;
  cCollabMap board;
  PassThroughStages stages;
  ScannerMaker scanner;
  SelectionMapMaker selectionMap;
  ModelEngine engine;
  std::unique_ptr<Model> model;
};

}  // namespace orv_test

// The stage framework over pipes of recording stages: the order of the pull
// protocol's calls, failures in the middle of a pipe, the height that came
// through, bypass, the iterator and the offer of hardware controls against
// hardware stage doubles.
#include <gtest/gtest.h>

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "tests/support/scan/RecordingStage.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using orv_test::CallLog;
using orv_test::RecordingStage;

// A pipe of recording stages named "A", "B", ... (A at the head).
struct Pipe {
  // Builds from the head down, since each stage connects to the one made before it. Without a
  // source the head is connected to a null upstream.
  explicit Pipe(int stages, bool withSource = false) {
    if (withSource) source = std::make_unique<orv_test::CodedSource>(&board, kTypeRGB16, 4, 10);
    Transform* upstream = source.get();
    for (int i = 0; i < stages; ++i) {
      stage.push_back(
          std::make_unique<RecordingStage>(&board, std::string(1, char('A' + i)), &log));
      stage.back()->connectInput(upstream);
      upstream = stage.back().get();
    }
  }
  RecordingStage& Last() { return *stage.back(); }

  // Members are destroyed in reverse order, so the board and the log, whose addresses the stages
  // were given, must stay declared before them.
  cCollabMap board;
  CallLog log;
  std::unique_ptr<orv_test::CodedSource> source;
  std::vector<std::unique_ptr<RecordingStage>> stage;
};

// With nothing upstream, the stage's own hooks still run in pairs and the requested count of 2
// reaches postGetImage unchanged.
TEST(StageTest, AOneStagePipeRunsItsOwnHooksOnly) {
  Pipe pipe(1);
  EXPECT_EQ(pipe.Last().init(), 0);
  TransformMap map;
  Tbuffer out(&map);
  out.resize(2);
  std::int32_t count = 2;
  EXPECT_EQ(pipe.Last().getImage(&count, &out), 0);
  EXPECT_EQ(pipe.Last().term(), 0);
  EXPECT_EQ(pipe.log, (CallLog{"A.preInit", "A.postInit", "A.preGetImage 2", "A.postGetImage 2",
                               "A.preTerm", "A.postTerm"}));
}

TEST(StageTest, InitTravelsUpAndPostInitDownAndFailuresStopBelow) {
  struct Row {
    const char* name;
    // The number indexes Pipe::stage, so 0 is the head "A" and 2 the last stage "C", on which init
    // is called.
    int stage;  // the stage whose hook fails (-1: none)
    const char* hook;
    std::int16_t result;  // of init
    CallLog log;
  };
  const Row rows[] = {
      {"every stage",
       -1,
       "",
       0,
       {"C.preInit", "B.preInit", "A.preInit", "A.postInit", "B.postInit", "C.postInit"}},
      {"a failing preInit in the middle: the head never runs",
       1,
       "preInit",
       2,
       {"C.preInit", "B.preInit"}},
      {"a failing postInit at the head stops the postInits below",
       0,
       "postInit",
       7,
       {"C.preInit", "B.preInit", "A.preInit", "A.postInit"}},
      {"a failing postInit at the end is the result",
       2,
       "postInit",
       22,
       {"C.preInit", "B.preInit", "A.preInit", "A.postInit", "B.postInit", "C.postInit"}},
  };
  // The preInits run from C up to A and the postInits from A back down to C. A preInit that fails
  // at B therefore leaves no postInit to run, not even that of C, while a postInit that fails at A
  // skips those of B and C.
  for (const Row& row : rows) {
    Pipe pipe(3);
    // The scripted result belongs to one stage and one hook; each row builds a new pipe, so
    // neither it nor the log carries over.
    if (row.stage >= 0) pipe.stage[std::size_t(row.stage)]->fResults[row.hook] = row.result;
    EXPECT_EQ(pipe.Last().init(), row.result) << row.name;
    EXPECT_EQ(pipe.log, row.log) << row.name;
  }
}

// Unlike init, term does not stop at a failure: the log is the same six calls whichever hook
// fails, so each stage gets to clean up, and the code is still returned.
TEST(StageTest, TermRunsEveryPostTermAndPrefersTheUpstreamResult) {
  struct Row {
    const char* name;
    int stage;
    const char* hook;
    std::int16_t code;
    std::int16_t result;
    CallLog log;
  };
  const CallLog all = {"C.preTerm",  "B.preTerm",  "A.preTerm",
                       "A.postTerm", "B.postTerm", "C.postTerm"};
  const Row rows[] = {
      {"every stage", -1, "", 0, 0, all},
      {"a failing preTerm still ends the stages above",
       1,
       "preTerm",
       9,
       9,
       {"C.preTerm", "B.preTerm", "A.preTerm", "A.postTerm", "B.postTerm", "C.postTerm"}},
      {"a failing postTerm at the head", 0, "postTerm", 18, 18, all},
      {"a failing last postTerm", 2, "postTerm", 21, 21, all},
  };
  for (const Row& row : rows) {
    Pipe pipe(3);
    pipe.Last().init();
    // Drops the entries that init left, so that the comparison sees the calls of term alone.
    pipe.log.clear();
    if (row.stage >= 0) pipe.stage[std::size_t(row.stage)]->fResults[row.hook] = row.code;
    EXPECT_EQ(pipe.Last().term(), row.result) << row.name;
    EXPECT_EQ(pipe.log, row.log) << row.name;
  }
  // A fails with 18 and C with 21. C's postTerm runs last, yet its code does not replace the one
  // that came down from above.
  Pipe both(3);
  both.Last().init();
  both.stage[0]->fResults["postTerm"] = 18;
  both.stage[2]->fResults["postTerm"] = 21;
  EXPECT_EQ(both.Last().term(), 18) << "the upstream's failure wins";
}

TEST(StageTest, PullsGoThroughEveryStageAndTheRealHeightComesDown) {
  Pipe pipe(3, true);
  // The source announces 10 lines but ends after 6, so the maps say 10 until the pipe has found
  // out the real height.
  pipe.source->fEndAfter = 6;
  ASSERT_EQ(pipe.Last().init(), 0);
  EXPECT_EQ(pipe.Last().getOutputMap()->fHeight, 10);
  EXPECT_EQ(pipe.Last().fInputMap.fType, kTypeRGB16);
  pipe.log.clear();
  Tbuffer out(pipe.Last().getOutputMap());
  ASSERT_TRUE(out.resize(4));
  std::int32_t count = 4;
  EXPECT_EQ(pipe.Last().getImage(&count, &out), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(pipe.log, (CallLog{"C.preGetImage 4", "B.preGetImage 4", "A.preGetImage 4",
                               "A.postGetImage 4", "B.postGetImage 4", "C.postGetImage 4"}));
  EXPECT_EQ(*out.buf16(3, 2), orv_test::CodedSource::Sample(3, 2, 0));
  count = 4;
  EXPECT_EQ(pipe.Last().getImage(&count, &out), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pipe.stage[1]->fLinesDelivered, 6);
  // A stage in bypass hands the request straight on.
  pipe.stage[1]->fBypass = 1;
  // B is missing from the log of this pull, while A and C still run both hooks. The source is
  // exhausted, so the count asked for is 4 and the count that comes back down is 0.
  pipe.log.clear();
  count = 4;
  EXPECT_EQ(pipe.Last().getImage(&count, &out), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pipe.log, (CallLog{"C.preGetImage 4", "A.preGetImage 4", "A.postGetImage 0",
                               "C.postGetImage 0"}));
  // A negative count and a null buffer are both refused with 22.
  count = -1;
  EXPECT_EQ(pipe.Last().getImage(&count, &out), 22);
  count = 1;
  EXPECT_EQ(pipe.Last().getImage(&count, nullptr), 22);
  // After term the announced 10 is replaced by the 6 lines that came through, in the maps on both
  // sides of the bypassed stage.
  EXPECT_EQ(pipe.Last().term(), 0);
  EXPECT_EQ(pipe.Last().getOutputMap()->fHeight, 6);
  EXPECT_EQ(pipe.stage[0]->getOutputMap()->fHeight, 6);
}

// A stage that keeps the display palette and answers pixels.
class Holder : public TransformSW {
 public:
  using TransformSW::TransformSW;
  // Answers with the sum of the coordinates, so (3, 4) gives 7 and the test can tell that this
  // stage was reached. The result 1 stands against the 0 that a stage with no neighbours gives.
  std::int16_t getPixel(Tpixel& pixel) override {
    pixel.stored.red = std::uint16_t(pixel.x + pixel.y);
    pixel.value = pixel.stored;
    return 1;
  }
  std::int16_t getAnimTable(Tpalette** palette) override {
    *palette = &fPalette;
    return 0;
  }
  // Keeps the pointer and returns a distinctive 5, so the test can see both that the call arrived
  // and that its result travelled back.
  std::int16_t putAnimTable(Tpalette* palette) override {
    fPut = palette;
    return 5;
  }
  std::int64_t memoryUsePerLine() override { return 100; }
  std::int64_t memoryUseFixed() override { return 7; }
  Tpalette fPalette;
  Tpalette* fPut = nullptr;
};

// Both ends are of the same class, so a palette question could be answered at either. The
// addresses compared below show that palettes are looked up downstream, at the tail.
TEST(StageTest, QuestionsTravelToTheStageThatAnswersThem) {
  cCollabMap board;
  Holder head(&board);
  CallLog log;
  RecordingStage middle(&board, "M", &log);
  Holder tail(&board);
  middle.connectInput(&head);
  tail.connectInput(&middle);
  // One connectInput call sets both links, the downstream of the upper stage and the upstream of
  // the lower.
  EXPECT_EQ(head.fDownstream, &middle);
  EXPECT_EQ(middle.fUpstream, &head);
  Tpixel pixel;
  pixel.x = 3;
  pixel.y = 4;
  EXPECT_EQ(middle.getPixel(pixel), 1);
  EXPECT_EQ(pixel.value.red, 7);
  // The figure is that of one Holder; the two neighbours' 100 are not added up to 200.
  EXPECT_EQ(middle.memoryUsePerLine(), 100);
  EXPECT_EQ(middle.memoryUseFixed(), 7);
  Tpalette* palette = nullptr;
  EXPECT_EQ(middle.getAnimTable(&palette), 0);
  EXPECT_EQ(palette, &tail.fPalette);
  Tpalette mine;
  EXPECT_EQ(middle.putAnimTable(&mine), 5);
  EXPECT_EQ(tail.fPut, &mine);
  // With no neighbour on either side, a question ends with 0 and not with a failure.
  Transform lone(&board);
  EXPECT_EQ(lone.getPixel(pixel), 0);
  EXPECT_EQ(lone.getAnimTable(&palette), 0);
  EXPECT_EQ(lone.memoryUsePerLine(), 0);
  // A changed map travels down without a new init.
  head.fOutputMap.width(77);
  // calcMap is called on the middle stage, yet the width of 77 also reaches the output map of the
  // tail, so the call passes itself on.
  EXPECT_EQ(middle.calcMap(), 0);
  EXPECT_EQ(tail.fOutputMap.fWidth, 77);
}

// A hardware stage offering one control.
class HardwareDouble : public TransformHW {
 public:
  // The control and the log are borrowed and must outlive the stage. A null control stands for
  // hardware that has nothing to offer.
  HardwareDouble(cCollabMap* board, TscanControl* control, CallLog* log, std::string name)
      : TransformHW(board), fControl(control), fLog(log), fName(std::move(name)) {}
  TscanControl* getControl() override {
    fLog->push_back(fName + ".getControl");
    return fControl;
  }

 private:
  TscanControl* fControl;
  CallLog* fLog;
  std::string fName;
};

// The offer walk of a scanner source: each hardware control, from the
// pipe's first software stage on, until a stage answers 1 (next control) or
// 3 (stop).
void Offer(Transform* anyStage) {
  // Any stage of the pipe will do as a start, because the iterator looks for the hardware head
  // itself. If there is none, the loop below does not run.
  TransformIterator pipe(anyStage);
  Transform* hardware = pipe.hardwareHead();
  TransformIterator controls(hardware);
  for (Transform* stage = hardware; stage != nullptr; stage = controls.next()) {
    // The cast relies on the iterator staying within stages of one kind: the walk starts at a
    // hardware stage and ends with null where the software begins.
    TscanControl* control = static_cast<TransformHW*>(stage)->getControl();
    if (control == nullptr) continue;
    // A new iterator for each control makes every offer start again at the first software stage,
    // even when an earlier control was stopped halfway.
    TransformIterator software(hardware);
    for (Transform* s = software.softwareHead(); s != nullptr; s = software.next()) {
      const std::int16_t answer = s->delegateToHW(control);
      // Leaves the inner loop only, so the next hardware control is still offered. Answers other
      // than 1 and 3, such as the 2 of a plain software stage, pass the control on to the next
      // stage.
      if (answer == 1) break;
      if (answer == 3) return;
    }
  }
}

TEST(StageTest, HardwareControlsAreOfferedInPipeOrder) {
  struct Row {
    const char* name;
    std::vector<std::int16_t> a, b;
    // N appears in the log with getControl but without offers, because its control is null. In the
    // last row N and L are not even asked, since B's answer of 3 ends the walk during the first
    // control.
    CallLog log;
  };
  const Row rows[] = {
      {"every stage passes",
       {},
       {},
       {"G.getControl", "A.offer geom", "B.offer geom", "C.offer geom", "N.getControl",
        "L.getControl", "A.offer lut", "B.offer lut", "C.offer lut"}},
      {"a stage that blocks stops one control only",
       {1},
       {},
       {"G.getControl", "A.offer geom", "N.getControl", "L.getControl", "A.offer lut",
        "B.offer lut", "C.offer lut"}},
      {"a stage that ends the negotiation",
       {2},
       {3},
       {"G.getControl", "A.offer geom", "B.offer geom"}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    CallLog log;
    // The controls are declared before the hardware doubles that keep pointers to them.
    TgeomControl geometry;
    TlutControl lut;
    HardwareDouble g(&board, &geometry, &log, "G");
    HardwareDouble n(&board, nullptr, &log, "N");
    HardwareDouble l(&board, &lut, &log, "L");
    RecordingStage a(&board, "A", &log), b(&board, "B", &log), c(&board, "C", &log);
    n.connectInput(&g);
    l.connectInput(&n);
    a.connectInput(&l);
    b.connectInput(&a);
    c.connectInput(&b);
    // The answers are used up one per offer, and a stage without any left passes. A's single 1
    // therefore stops the geometry control but not the table that follows.
    a.fAnswers.assign(row.a.begin(), row.a.end());
    b.fAnswers.assign(row.b.begin(), row.b.end());
    Offer(&c);
    EXPECT_EQ(log, row.log) << row.name;
  }
}

TEST(StageTest, TheIteratorWalksRunsOfOneKind) {
  cCollabMap board;
  CallLog log;
  HardwareDouble h1(&board, nullptr, &log, "1"), h2(&board, nullptr, &log, "2");
  RecordingStage s1(&board, "s1", &log), s2(&board, "s2", &log);
  h2.connectInput(&h1);
  s1.connectInput(&h2);
  s2.connectInput(&s1);
  TransformIterator fromSoftware(&s2);
  EXPECT_EQ(fromSoftware.head(), &s1);
  // head and tail also move the position: the prev after this tail gives s1, and the next after
  // head below gives h2.
  EXPECT_EQ(fromSoftware.tail(), &s2);
  EXPECT_EQ(fromSoftware.prev(), &s1);
  EXPECT_EQ(fromSoftware.prev(), nullptr);  // h2 is of another kind
  EXPECT_EQ(fromSoftware.prev(), nullptr);
  TransformIterator fromHardware(&h2);
  EXPECT_EQ(fromHardware.head(), &h1);
  EXPECT_EQ(fromHardware.next(), &h2);
  EXPECT_EQ(fromHardware.next(), nullptr);
  // The walk has just run off its end, yet both searches still work, so they do not depend on the
  // current position being a stage.
  EXPECT_EQ(fromHardware.hardwareHead(), &h1);
  EXPECT_EQ(fromHardware.softwareHead(), &s1);
  EXPECT_EQ(fromHardware.current(), &s1);
  EXPECT_EQ(fromHardware.next(), &s2);  // the start is now a software stage
  // Hardware alone: no software head; software first: no hardware head.
  TransformIterator hardwareOnly(&h1);
  // Cuts the link in the direction in which software is searched for. The link from s1 back to h2
  // stays until it is cleared below.
  h2.fDownstream = nullptr;
  EXPECT_EQ(hardwareOnly.softwareHead(), nullptr);
  s1.fUpstream = nullptr;
  TransformIterator softwareFirst(&s2);
  EXPECT_EQ(softwareFirst.hardwareHead(), nullptr);
  // The search for hardware has failed, but it leaves the iterator at the first stage of the pipe
  // instead of at null.
  EXPECT_EQ(softwareFirst.current(), &s1);
}

// A stage that reserves disk space for its pass.
class Reserving : public TransformSW {
 public:
  using TransformSW::TransformSW;
  std::int16_t postInit() override {
    reserveDiskSpace(1000);
    return 0;
  }
};

TEST(StageTest, TermGivesBackTheDiskAStageReserved) {
  cCollabMap board;
  Reserving a(&board), b(&board);
  b.connectInput(&a);
  // The total is shared by the stages: it is cleared through one and read through the other.
  // Clearing it first keeps earlier reservations out of the 2000 expected below.
  a.resetReservedDiskSpace();
  b.init();
  EXPECT_EQ(b.reservedDiskSpace(), 2000u);
  b.term();
  EXPECT_EQ(b.reservedDiskSpace(), 0u);
  // The stage's own share must return to 0 along with the total, here for a stage that term
  // reaches only through the one below it.
  EXPECT_EQ(a.fReservedDisk, 0u);
}

TEST(StageTest, NewStagesStartAsTheirKindSays) {
  cCollabMap board;
  TransformSW software(&board);
  TransformHW hardware(&board);
  EXPECT_EQ(software.fHardware, 0);
  EXPECT_EQ(hardware.fHardware, 1);
  EXPECT_EQ(software.fInputMap.fType, kTypeRGB8);
  EXPECT_EQ(software.fOutputMap.fType, kTypeRGB8);
  EXPECT_EQ(hardware.getControl(), nullptr);
  TgeomControl geometry;
  // The 2 is the answer that lets the offer walk above go on to the next stage.
  EXPECT_EQ(software.delegateToHW(&geometry), 2);
  TcompressionControl compression;
  EXPECT_EQ(software.compressionSpecs(&compression), 2);
  // The curve is supplied by the call and is dereferenced next, so a null must end the test here.
  // Its 65536 entries are one for each 16-bit value.
  ASSERT_NE(compression.curve, nullptr);
  EXPECT_TRUE(compression.curve->isIdentity());
  EXPECT_EQ(compression.curve->size(), 65536);
}

}  // namespace

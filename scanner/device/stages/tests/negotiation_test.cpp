// The offer of the hardware controls to the software stages, over
// recording stage doubles: the order of getControl calls and offers under
// each answer, skipped controls, the stop, and the bound at a later
// hardware stage; and the geometry control's copies of the driver record.
#include <gtest/gtest.h>

#include "scanner/device/stages/KembraStages.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The casts are tried in turn and the first match wins. A null control gives "other", since
// dynamic_cast of a null pointer yields null. The words returned are also the keys of fAnswers and
// part of the expected logs, so they have to change together.
std::string Kind(TscanControl* control) {
  if (dynamic_cast<TgeomControl*>(control) != nullptr) return "geom";
  if (dynamic_cast<TmatrixControl*>(control) != nullptr) return "matr";
  if (dynamic_cast<TimtypControl*>(control) != nullptr) return "imtyp";
  if (dynamic_cast<TlutControl*>(control) != nullptr) return "lut";
  if (dynamic_cast<TsharpControl*>(control) != nullptr) return "sharp";
  return "other";
}

// A hardware stage offering its control, or none.
class HardwareDouble : public TransformHW {
 public:
  HardwareDouble(cCollabMap* board, Log* log, std::unique_ptr<TscanControl> control, bool offers)
      : TransformHW(board), fLog(log), fControl(std::move(control)), fOffers(offers) {}
  TscanControl* getControl() override {
    // Logged before the answer and named from the control held, not from the pointer returned, so
    // a stage that offers nothing still leaves its "get:" entry.
    fLog->push_back("get:" + Kind(fControl.get()));
    // The double keeps ownership; the caller's pointer is good only while the double lives.
    return fOffers ? fControl.get() : nullptr;
  }

 private:
  Log* fLog;
  std::unique_ptr<TscanControl> fControl;
  bool fOffers;
};

// A software stage answering by control kind (2 when not told).
class SoftwareDouble : public TransformSW {
 public:
  SoftwareDouble(cCollabMap* board, Log* log, std::string name)
      : TransformSW(board), fLog(log), fName(std::move(name)) {}
  std::int16_t delegateToHW(TscanControl* control) override {
    const std::string kind = Kind(control);
    fLog->push_back(fName + "<-" + kind);
    // find rather than operator[], which would insert 0 for a kind not told and answer that
    // instead of 2.
    const auto it = fAnswers.find(kind);
    return it != fAnswers.end() ? it->second : 2;
  }
  // Keyed by the words of Kind. In the rows below, 1 keeps the control from the later software
  // stages, 3 ends the offers altogether and 2 passes the control on.
  std::map<std::string, std::int16_t> fAnswers;

 private:
  Log* fLog;
  std::string fName;
};

// source -> sw1 -> sw2 -> later hardware stage -> sw3, beside the sub-pipe
// geometry -> matrix -> image type -> tone -> sharpening.
struct Pipe {
  // offers needs at least five entries, since offers[i] is read unchecked for i from 0 to 4.
  explicit Pipe(const std::vector<bool>& offers) : source(&board), later(&board) {
    const char* order[] = {"geom", "matr", "imtyp", "lut", "sharp"};
    for (int i = 0; i < 5; ++i) {
      std::unique_ptr<TscanControl> control;
      // A std::string, so that the comparisons below compare text and not pointers.
      const std::string kind = order[i];
      if (kind == "geom") control = std::make_unique<TgeomControl>();
      if (kind == "matr") control = std::make_unique<TmatrixControl>();
      if (kind == "imtyp") control = std::make_unique<TimtypControl>();
      if (kind == "lut") control = std::make_unique<TlutControl>();
      if (kind == "sharp") control = std::make_unique<TsharpControl>();
      hw.push_back(std::make_unique<HardwareDouble>(&board, &log, std::move(control), offers[i]));
      // The first stage gets no input and so is the head of the sub-pipe; hw[4] is its end.
      if (i > 0) hw[i]->connectInput(hw[i - 1].get());
    }
    for (const char* name : {"sw1", "sw2", "sw3"}) {
      sw.push_back(std::make_unique<SoftwareDouble>(&board, &log, name));
    }
    sw[0]->connectInput(&source);
    sw[1]->connectInput(sw[0].get());
    later.connectInput(sw[1].get());
    sw[2]->connectInput(&later);
  }

  // board and log stand before the stages that hold pointers to them: members are built in this
  // order and destroyed in reverse, so both outlive the stages.
  cCollabMap board;
  Log log;
  TransformHW source;
  TransformHW later;
  std::vector<std::unique_ptr<HardwareDouble>> hw;
  std::vector<std::unique_ptr<SoftwareDouble>> sw;
};

std::string Join(const Log& log) {
  std::string out;
  // The space goes before each entry but the first, so "get:geom" and "sw1<-geom" give "get:geom
  // sw1<-geom" with none at the end; an empty log gives an empty string.
  for (const auto& entry : log) out += (out.empty() ? "" : " ") + entry;
  return out;
}

TEST(NegotiationTest, OffersFollowTheAnswers) {
  struct Row {
    const char* what;
    std::vector<bool> offers;
    // Both maps must be present, even if empty, as they are read by index below.
    std::vector<std::map<std::string, std::int16_t>> answers;  // sw1, sw2
    // Adjacent literals are joined as they stand, so a piece that is continued ends with a space.
    const char* log;
  };
  const std::vector<bool> all(5, true);
  // With sw1 answering 1 to geom, sw2 misses geom but still gets matr. With sw1 answering 3, no
  // offer follows, yet the other four getControl calls do. The block of lut by sw2 leaves no trace
  // in the log, as sw2 is the last stage asked.
  const Row rows[] = {
      {"every stage passes every control",
       all,
       {{}, {}},
       "get:geom sw1<-geom sw2<-geom get:matr sw1<-matr sw2<-matr get:imtyp sw1<-imtyp "
       "sw2<-imtyp get:lut sw1<-lut sw2<-lut get:sharp sw1<-sharp sw2<-sharp"},
      {"a stage without a control is skipped",
       {true, false, true, false, true},
       {{}, {}},
       "get:geom sw1<-geom sw2<-geom get:matr get:imtyp sw1<-imtyp sw2<-imtyp get:lut "
       "get:sharp sw1<-sharp sw2<-sharp"},
      {"a block keeps the control from later stages only",
       all,
       {{{"geom", 1}}, {{"lut", 1}}},
       "get:geom sw1<-geom get:matr sw1<-matr sw2<-matr get:imtyp sw1<-imtyp sw2<-imtyp "
       "get:lut sw1<-lut sw2<-lut get:sharp sw1<-sharp sw2<-sharp"},
      {"a stop on the first control still prepares the others",
       all,
       {{{"geom", 3}}, {}},
       "get:geom sw1<-geom get:matr get:imtyp get:lut get:sharp"},
      {"a stop further down",
       all,
       {{}, {{"imtyp", 3}}},
       "get:geom sw1<-geom sw2<-geom get:matr sw1<-matr sw2<-matr get:imtyp sw1<-imtyp "
       "sw2<-imtyp get:lut get:sharp"},
      {"a stop at the last control",
       all,
       {{{"sharp", 3}}, {}},
       "get:geom sw1<-geom sw2<-geom get:matr sw1<-matr sw2<-matr get:imtyp sw1<-imtyp "
       "sw2<-imtyp get:lut sw1<-lut sw2<-lut get:sharp sw1<-sharp"},
      {"no control at all",
       std::vector<bool>(5, false),
       {{}, {}},
       "get:geom get:matr get:imtyp get:lut get:sharp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new pipe for each row, because the log only grows and answers would carry over.
    Pipe pipe(row.offers);
    pipe.sw[0]->fAnswers = row.answers[0];
    pipe.sw[1]->fAnswers = row.answers[1];
    // sw3 lies beyond a later hardware stage: never asked.
    SolveForScannerControl(pipe.hw[4].get(), &pipe.source);
    EXPECT_EQ(Join(pipe.log), row.log);
  }
}

TEST(NegotiationTest, WithoutSoftwareStagesEveryControlIsStillPrepared) {
  Pipe pipe(std::vector<bool>(5, true));
  // The link is cut at both ends, here and at the source; the sub-pipe keeps its own links.
  pipe.sw[0]->connectInput(nullptr);
  pipe.source.fDownstream = nullptr;
  SolveForScannerControl(pipe.hw[2].get(), &pipe.source);  // any sub-pipe stage finds its head
  // Started at imtyp, the walk still covers geom and matr before it and lut and sharp after it.
  EXPECT_EQ(Join(pipe.log), "get:geom get:matr get:imtyp get:lut get:sharp");
}

// Every field of both records in declaration order.
std::vector<long long> Fields(const _GEOM_CONTROL& r) {
  // The vectors are compared by position, so both overloads must list the fields in the same
  // order; a field left out of both would go untested.
  std::vector<long long> v = {r.originX,    r.originY,    r.extentX, r.extentY,
                              r.maxExtentX, r.maxExtentY, r.width,   r.height,
                              r.resX,       r.resY,       r.minResX, r.maxResX,
                              r.minResY,    r.maxResY,    r.mirrorX, r.xResListSize};
  // All 25 slots are taken, whatever xResListSize says.
  v.insert(v.end(), r.xResList, r.xResList + 25);
  v.push_back(r.yResListSize);
  v.insert(v.end(), r.yResList, r.yResList + 25);
  v.push_back(r.canScaleAboveOptical);
  return v;
}
std::vector<long long> Fields(const TgeomControl& c) {
  std::vector<long long> v = {c.originX,    c.originY,    c.extentX, c.extentY,
                              c.maxExtentX, c.maxExtentY, c.width,   c.height,
                              c.resX,       c.resY,       c.minResX, c.maxResX,
                              c.minResY,    c.maxResY,    c.mirrorX, c.xResListSize};
  v.insert(v.end(), c.xResList, c.xResList + 25);
  v.push_back(c.yResListSize);
  v.insert(v.end(), c.yResList, c.yResList + 25);
  v.push_back(c.canScaleAboveOptical);
  return v;
}

TEST(NegotiationTest, GeometryCopiesEveryFieldBothWays) {
  _GEOM_CONTROL record{};
  // Every field its own value.
  int n = 1;
  // The scalars get 1 to 16, the flags 77 and 88, the lists 100 to 124 and 200 to 224. No value
  // repeats, so two swapped fields show up. The list sizes become 15 and 16, so a copy that
  // stopped at the size would miss the last slots.
  for (std::int32_t* f :
       {&record.originX, &record.originY, &record.extentX, &record.extentY, &record.maxExtentX,
        &record.maxExtentY, &record.width, &record.height, &record.resX, &record.resY,
        &record.minResX, &record.maxResX, &record.minResY, &record.maxResY, &record.xResListSize,
        &record.yResListSize}) {
    *f = n++;
  }
  for (int i = 0; i < 25; ++i) {
    record.xResList[i] = 100 + i;
    record.yResList[i] = 200 + i;
  }
  record.mirrorX = 77;
  record.canScaleAboveOptical = 88;
  const TgeomControl control = GeomControlFromRecord(record);
  // Checked on the control itself, as a swap made alike in both conversions would cancel out in
  // the round trip below.
  EXPECT_EQ(Fields(control), Fields(record));
  TgeomControl assigned;
  // Kept apart from the declaration so that the assignment operator runs; an initialiser would
  // call the copy constructor.
  assigned = control;
  EXPECT_EQ(Fields(GeomRecordFromControl(assigned)), Fields(record));
}

}  // namespace

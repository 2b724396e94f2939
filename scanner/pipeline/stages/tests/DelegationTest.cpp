// Every stage's answers to the hardware negotiation: each kind of control
// offered to a stage as it is made (delegateToHW) in a preview and in a
// final pass, and the compression control's question (compressionSpecs).
// The scale stages start in bypass, the tone-curve stages with their curves
// pending; the answers of stages past their init are the stages' own
// tables'.
#include <gtest/gtest.h>

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/stages/TKivraWindow.h"
#include "scanner/pipeline/stages/TPictHandle.h"
#include "scanner/pipeline/stages/TSBoundFile.h"
#include "scanner/pipeline/stages/TcacheSpool.h"
#include "scanner/pipeline/stages/Tconv16.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/TconvFor2400.h"
#include "scanner/pipeline/stages/Tcrop.h"
#include "scanner/pipeline/stages/Tdiffusion.h"
#include "scanner/pipeline/stages/Tgeom.h"
#include "scanner/pipeline/stages/TgeomMap.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/Tmirror.h"
#include "scanner/pipeline/stages/ToutpBuf.h"
#include "scanner/pipeline/stages/TpalDiffusion.h"
#include "scanner/pipeline/stages/Tprinter.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "scanner/pipeline/stages/TselGray.h"
#include "scanner/pipeline/stages/TsmallAngleRotate.h"
#include "scanner/pipeline/stages/Tspool.h"
#include "scanner/pipeline/stages/TunCompress.h"
#include "scanner/pipeline/stages/TxyScaleListener.h"
#include "tests/support/scan/TableParticipant.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Gives the table a factory instead of a stage, because the test needs a new stage on a new board
// for every question it asks.
template <class T>
std::function<std::unique_ptr<Transform>(cCollabMap*)> Make() {
  return [](cCollabMap* board) { return std::make_unique<T>(board); };
}

// The control kinds in the order of the answer strings: none, the plain
// base, geometry, halftone, image type, tone curves, compression.
std::unique_ptr<TscanControl> Control(int kind) {
  // The number doubles as the position in the answer strings, so a new kind has to be added here,
  // in the strings and in the loop bound together.
  switch (kind) {
    case 1:
      return std::make_unique<TscanControl>();
    case 2:
      return std::make_unique<TgeomControl>();
    case 3:
      return std::make_unique<ThalfControl>();
    case 4: {
      auto c = std::make_unique<TimtypControl>();
      // An uncompressed type, so TunCompress leaves at its first type test and does not consult
      // the stages downstream.
      c->type = kTypeRGB8;
      return c;
    }
    case 5:
      return std::make_unique<TlutControl>();
    case 6: {
      auto c = std::make_unique<TcompressionControl>();
      c->type = kTypeRGB8Compressed;
      return c;
    }
    // Kind 0 ends here: a null control, which a stage must answer without dereferencing it.
    default:
      return nullptr;
  }
}

// Each row takes fifteen stages: seven kinds in two passes, and one more for the compression
// question.
TEST(DelegationTest, EveryStageAnswersEveryControlKindInEitherPass) {
  struct Row {
    const char* name;
    std::function<std::unique_ptr<Transform>(cCollabMap*)> make;
    // One digit per kind, read from the left: in 2232222 the 3 is the answer to the geometry
    // control, at position 2.
    const char*
        preview;  // answers to none, base, geometry, halftone, image type, curves, compression
    const char* final;
    std::int16_t compression;  // compressionSpecs
  };
  // For TunCompress the 2 is kControlPassedOn, its answer to a null control. The rows that stand
  // out are Tgeom and TgeomMap, which give geometry a 3 in a preview but a 2 in a final pass,
  // Timtyp, whose one 2 is for the image type, and TselGray, whose one 2 is for the curves.
  const Row rows[] = {
      {"Tgeom", Make<Tgeom>(), "2232222", "2222222", 2},
      {"TgeomMap", Make<TgeomMap>(), "2232222", "2222222", 2},
      {"Tcrop", Make<Tcrop>(), "2222222", "2222222", 2},
      {"TinpBuf", Make<TinpBuf>(), "2222222", "2222222", 2},
      {"TscaleX", Make<TscaleX>(), "2222222", "2222222", 2},
      {"TscaleY", Make<TscaleY>(), "2222222", "2222222", 2},
      {"Tconv16", Make<Tconv16>(), "2222222", "2222222", 2},
      {"Timtyp", Make<Timtyp>(), "1111211", "1111211", 2},
      {"TsmallAngleRotate", Make<TsmallAngleRotate>(), "2222222", "2222222", 2},
      {"Trotate90", Make<Trotate90>(), "2222222", "2222222", 2},
      {"Tmirror", Make<Tmirror>(), "2222222", "2222222", 2},
      {"Tspool", Make<Tspool>(), "2222222", "2222222", 2},
      {"TcacheSpool", Make<TcacheSpool>(), "2222222", "2222222", 2},
      {"Tspool switched on",
       [](cCollabMap* board) {
         // The same class as the row above, but switched on after construction: it then answers 3
         // to everything, the null control included.
         auto spool = std::make_unique<Tspool>(board);
         spool->CoPublisherPutValue(kIMspoolEnabled, 1);
         return spool;
       },
       "3333333", "3333333", 2},
      {"TunCompress", Make<TunCompress>(), "2222222", "2222222", 2},
      {"TconvFor2400", Make<TconvFor2400>(), "2222222", "2222222", 2},
      {"TSBoundFile", Make<TSBoundFile>(), "2222222", "2222222", 2},
      {"ToutpBuf", Make<ToutpBuf>(), "2222222", "2222222", 2},
      {"TxyScaleListener", Make<TxyScaleListener>(), "2222222", "2222222", 2},
      {"Tconv8", Make<Tconv8>(), "2222222", "2222222", 2},
      {"TKivraWindow", Make<TKivraWindow>(), "2222222", "2222222", 2},
      {"TPictHandle", Make<TPictHandle>(), "2222222", "2222222", 2},
      {"TselGray", Make<TselGray>(), "1111121", "1111121", 2},
      {"Tdiffusion", Make<Tdiffusion>(), "2222222", "2222222", 2},
      {"TpalDiffusion", Make<TpalDiffusion>(), "2222222", "2222222", 2},
      {"TdispDiffusion", Make<TdispDiffusion>(), "2222222", "2222222", 2},
      {"Tprinter", [](cCollabMap* board) { return std::make_unique<Tprinter>(board, nullptr); },
       "2222222", "2222222", 2},
  };
  for (const Row& row : rows) {
    for (const bool preview : {true, false}) {
      std::string answers;
      for (int kind = 0; kind < 7; ++kind) {
        // A new board and stage for each kind, because an answer can change the stage: TunCompress
        // clears fNegotiate on an uncompressed type, which would colour its later answer to the
        // curves.
        cCollabMap board;
        // The scan mode is on the board before the stage is made, so a constructor that reads it
        // finds the right pass: 1 for a preview, 2 for a final one.
        orv_test::TableParticipant engine(&board, {{kIMscanMode, preview ? 1 : 2}});
        std::unique_ptr<Transform> stage = row.make(&board);
        // Put once the stage exists, so it reaches the stage as a change and not as a starting
        // value.
        engine.CoPutValue(kIMisPreview, preview ? 1 : 0);
        std::unique_ptr<TscanControl> control = Control(kind);
        // No init has run, so these are the answers of a newly made stage. An answer of more than
        // one character would shift the rest of the string and fail the comparison.
        answers += std::to_string(stage->delegateToHW(control.get()));
      }
      // Comparing the whole string shows all seven answers in one failure message, and the
      // position of the wrong digit names the control kind.
      EXPECT_EQ(answers, preview ? row.preview : row.final)
          << row.name << (preview ? " in a preview" : " in a final pass");
    }
    // This board carries neither a scan mode nor a preview flag, so the compression answer is that
    // of a stage with no pass set up.
    cCollabMap board;
    std::unique_ptr<Transform> stage = row.make(&board);
    TcompressionControl control;
    control.type = kTypeRGB8Compressed;
    EXPECT_EQ(stage->compressionSpecs(&control), row.compression) << row.name;
  }
}

}  // namespace

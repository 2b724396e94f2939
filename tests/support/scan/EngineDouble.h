#pragma once
// The scan engine's controller as the image model meets it: a participant
// publishing the engine's identifiers with values the test sets, and the
// controller's posting sequences (preview, save, print, picture, idle
// tick, start-up and shut-down). Like TableParticipant it records the puts
// it takes and the messages it hears.
//
//   orv_test::EngineDouble engine(&board);
//   engine.Startup();
//   engine.Preview();
//   while (engine.Busy()) engine.Idle();

#include "scanner/pipeline/Collab.h"
#include "tests/support/scan/TableParticipant.h"

#include <cstdint>

namespace orv_test {

class EngineDouble : public TableParticipant {
 public:
  explicit EngineDouble(cCollabMap* board)
      : TableParticipant(board, {{kIMsaveFileURL, 0},
                                 {kIMjpegQuality, 2},
                                 {kIMerrorCode, 0},
                                 {kIMabortRequested, 0},
                                 {kIMcopyScanEnabled, 0},
                                 {kIMpercentScale, DoubleToFix(100.0)},
                                 {kIMcurrentPhoto, 0},
                                 {kIMcurrentPageADFMultiPagePreview, 0},
                                 {kIMcancel, 0},
                                 {kIMyExtent, 0},
                                 {kIMadfEnabled, 0},
                                 {kIMadfAvailable, 0},
                                 {kIMadfReady, 0},
                                 {kIMadfType, 0},
                                 {kIMuseADFDuplex, 0},
                                 {kIMxpaScanEnabled, 0},
                                 {kIMphotoNegativeEnabled, 0},
                                 {kIMdeepPixelEnabled, 0},
                                 {kIMsuppressProgress, 0}}) {}

  // While off, Idle posts nothing (the engine keeps them off during a save).
  bool fIdlePosts = true;

  void Startup() { CoPostMessage(kIMstartUp); }
  void Shutdown() {
    Set(kIMabortRequested, 1);
    CoPostMessage(kIMshutDown);
  }
  void Idle() {
    if (fIdlePosts) CoPostMessage(kIMidle);
  }
  bool Busy() { return CollabInt(CoGetValue(kIMisBusy)) != 0; }

  void Preview() {
    if (CollabInt(CoGetValue(kIMerrorCode)) == 3) {
      CoPutValue(kIMerrorCode, 3);
      return;
    }
    if (Busy()) return;
    CoPostMessage(kIMpreviewRequested);
    CoPostMessage(kIMpreviewStart);
  }

  // `url` is the board value of kIMsaveFileURL (the address of the
  // engine's URL slot). 1 while busy.
  std::int32_t SaveToFile(std::int32_t fileType, COLLAB_VALUE url) {
    if (Busy()) return 1;
    fIdlePosts = false;
    Set(kIMsaveFileURL, url);
    CoPutValue(kIMsaveFileType, fileType);
    CoPostMessage(kIMprepareFinal);
    CoPostMessage(kIMsaveToFile);
    fIdlePosts = true;
    return 0;
  }

  // `record` is the print record's address. With the feeder enabled and no
  // preview yet it pre-scans first; 1 when that left an error.
  std::int32_t Print(COLLAB_VALUE record) {
    const bool feeder = CollabInt(Value(kIMadfEnabled)) != 0;
    if (CollabInt(CoGetValue(kIMhasPreview)) == 0 && feeder && CollabInt(Value(kIMadfType)) == 0) {
      fIdlePosts = false;
      CoPostMessage(kIMresetPageInfo);
      Preview();
      CoPostMessage(kIMfinishPass);
      fIdlePosts = true;
      if (CollabInt(CoGetValue(kIMerrorCode)) != 0) return 1;
    }
    CoPostMessage(kIMprepareFinal);
    const bool allPages = feeder && CollabInt(Value(kIMadfReady)) != 0;
    CoPutValue(allPages ? kIMprintAllPages : kIMprintImage, record);
    return 0;
  }

  // The picture handle the picture destination publishes.
  COLLAB_VALUE PictHandle() {
    CoPostMessage(kIMprepareFinal);
    CoPostMessage(kIMrenderToPicture);
    return CoGetValue(kIMpictHandle);
  }
};

}  // namespace orv_test

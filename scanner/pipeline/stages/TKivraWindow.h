#pragma once
// The display destination: it describes the pass's image as a DIB header
// and hands every band of lines to the engine through the board, keeping
// no pixels; the engine's receivers read the band while it is told.

#include "scanner/pipeline/stages/CDibHeader.h"
#include "scanner/pipeline/stages/TDibDest.h"

#include <cstdint>

// The band being told: its first and end lines, the image width and the
// buffer whose lines the band is.
struct TwindowBand {
  std::int32_t first = 0;
  std::int32_t zero = 0;
  std::int32_t end = 0;
  std::int32_t width = 0;
  Tbuffer* lines = nullptr;
};

class TKivraWindow : public TDibDest {
 public:
  explicit TKivraWindow(cCollabMap* board);
  ~TKivraWindow() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  // 2 when the header cannot be made.
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  CDibBase* GetDib() override { return &fHeader; }

 private:
  CDibHeader fHeader;
  bool fValid = false;
  TwindowBand fBand;
  Tbuffer* fCurrent = nullptr;
};

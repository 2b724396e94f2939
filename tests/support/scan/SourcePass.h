#pragma once
// The board values a scanner source's pass reads when it runs without the
// image model (the source's own tests and benchmarks): an area and a
// resolution, colour, a final, no cancel. Like TableParticipant it answers
// from its table and records puts and messages.
//
//   orv_test::SourcePass engine(&board, {0, 0, 3508, 2550}, 300);

#include "scanner/pipeline/Geometry.h"
#include "tests/support/scan/TableParticipant.h"

#include <cstdint>

namespace orv_test {

class SourcePass : public TableParticipant {
 public:
  SourcePass(cCollabMap* board, const TrectBase& area, std::int32_t resolution)
      : TableParticipant(board, {{kIMcancel, 0},
                                 {kIMisPreview, 0},
                                 {kIMscanMode, 0},
                                 {kIMisBusy, 0},
                                 {kIMimageType, 3},
                                 {kIMdevicePercent, 0},
                                 {kIMthermometerStatus, 0}}) {
    Set(kIMscanOffset, CollabAddress(&fOffset));
    Area(area, resolution);
  }

  // The area (1/300 inch) and resolution of the next pass; the scan
  // rectangle (fScanRect) is the area until the test moves it.
  void Area(const TrectBase& area, std::int32_t resolution) {
    fArea = fScanRect = area;
    Set(kIMgeomRect, CollabAddress(&fArea));
    Set(kIMscanRect, CollabAddress(&fScanRect));
    Set(kIMgeomResolution, resolution);
    Set(kIMgeomWidth, area.Width() * resolution / 300);
    Set(kIMgeomHeight, area.Height() * resolution / 300);
  }

  TrectBase fArea, fScanRect;
  Tpoint fOffset;
};

}  // namespace orv_test

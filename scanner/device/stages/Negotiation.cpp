/*
 * Runs the negotiation between hardware and software stages, and converts geometry and grey
 * channels between the pipe's form and the driver's. SolveForScannerControl walks the hardware
 * sub-pipe from its head, asks each stage for its control and has Offer show it to the software
 * stages in turn. Their answers decide whether the control travels on, stays where it is or ends
 * the whole negotiation.
 */
#include "scanner/device/stages/KembraStages.h"

namespace {

TransformHW* AsHardware(Transform* stage) { return dynamic_cast<TransformHW*>(stage); }

// Offers one control along the software run from `first`: whether the
// negotiation stops.
bool Offer(TscanControl* control, Transform* first) {
  if (control == nullptr || first == nullptr) return false;
  TransformIterator software(first);
  for (Transform* stage = first; stage != nullptr; stage = software.next()) {
    const std::int16_t answer = stage->delegateToHW(control);
    if (answer == Transform::kNegotiationEnds) return true;
    // Ends the round for this control only; the next hardware stage still gets its turn. Any
    // answer other than these two moves the control on to the next software stage.
    if (answer == Transform::kControlTaken) return false;
  }
  return false;
}

}  // namespace

void SolveForScannerControl(Transform* subPipeTail, Transform* source) {
  if (subPipeTail == nullptr) return;
  TransformIterator hardware(subPipeTail);
  Transform* firstSoftware = nullptr;
  if (source != nullptr) {
    TransformIterator software(source);
    firstSoftware = software.softwareHead();
  }
  Transform* stage = hardware.head();
  bool stopped = false;
  while (stage != nullptr && !stopped) {
    TransformHW* hw = AsHardware(stage);
    // Called even when there is no software stage to offer to, because getControl also prepares
    // the stage's own state for its init.
    TscanControl* control = hw != nullptr ? hw->getControl() : nullptr;
    stopped = Offer(control, firstSoftware);
    // Steps past the stage that ended the negotiation, so the loop below does not prepare it a
    // second time.
    stage = hardware.next();
  }
  // Every later stage prepares its control as if it had been offered.
  for (; stage != nullptr; stage = hardware.next()) {
    if (TransformHW* hw = AsHardware(stage)) hw->getControl();
  }
}

// Together with GeomRecordFromControl this makes the round trip of every driver exchange. A field
// added to one and not the other would lose its value on the way.
TgeomControl GeomControlFromRecord(const _GEOM_CONTROL& r) {
  TgeomControl c;
  c.originX = r.originX;
  c.originY = r.originY;
  c.extentX = r.extentX;
  c.extentY = r.extentY;
  c.maxExtentX = r.maxExtentX;
  c.maxExtentY = r.maxExtentY;
  c.width = r.width;
  c.height = r.height;
  c.resX = r.resX;
  c.resY = r.resY;
  c.minResX = r.minResX;
  c.maxResX = r.maxResX;
  c.minResY = r.minResY;
  c.maxResY = r.maxResY;
  c.mirrorX = r.mirrorX;
  c.xResListSize = r.xResListSize;
  c.yResListSize = r.yResListSize;
  // Copies every place of the lists, whatever the list sizes say.
  for (int i = 0; i < _GEOM_CONTROL::kResListPlaces; ++i) {
    c.xResList[i] = r.xResList[i];
    c.yResList[i] = r.yResList[i];
  }
  c.canScaleAboveOptical = r.canScaleAboveOptical;
  return c;
}

_GEOM_CONTROL GeomRecordFromControl(const TgeomControl& c) {
  // Zeroed first, so a field without a line below reaches the driver as 0 rather than as garbage.
  _GEOM_CONTROL r{};
  r.originX = c.originX;
  r.originY = c.originY;
  r.extentX = c.extentX;
  r.extentY = c.extentY;
  r.maxExtentX = c.maxExtentX;
  r.maxExtentY = c.maxExtentY;
  r.width = c.width;
  r.height = c.height;
  r.resX = c.resX;
  r.resY = c.resY;
  r.minResX = c.minResX;
  r.maxResX = c.maxResX;
  r.minResY = c.minResY;
  r.maxResY = c.maxResY;
  r.mirrorX = c.mirrorX;
  r.xResListSize = c.xResListSize;
  r.yResListSize = c.yResListSize;
  for (int i = 0; i < _GEOM_CONTROL::kResListPlaces; ++i) {
    r.xResList[i] = c.xResList[i];
    r.yResList[i] = c.yResList[i];
  }
  r.canScaleAboveOptical = c.canScaleAboveOptical;
  return r;
}

// Never returns 0, the value that stands for colour in an image type record. Channel 1 and
// out-of-range values both give 5.
std::int32_t KembraColorChannel(std::int32_t greyChannel) {
  switch (greyChannel) {
    case 2:
    case 3:
    case 4:
      return greyChannel;
    default:
      return 5;
  }
}

/*
 * Settles the scan area and resolution with the driver. fControl holds the working geometry: each
 * exchange copies it into a driver record and copies the record back, so the driver may change
 * what was asked. getControl fetches the driver's figures and lays the board's selection over
 * them, after which software stages may fill the control. init then runs setupGeom, which sends
 * the result and builds the output map from the driver's answer.
 */
#include "scanner/device/stages/KembraStages.h"
#include "scanner/pipeline/Geometry.h"

#include <cstdint>

TgeomKembraHW::TgeomKembraHW(cCollabMap* board, IKembra* driver)
    : TransformHW(board), fDriver(driver) {
  // Placeholders until the driver answers: a letter page at 72 dpi.
  fControl.extentX = fControl.maxExtentX = 612;
  fControl.extentY = fControl.maxExtentY = 792;
  fControl.width = 147;
  fControl.height = 191;
  fControl.resX = fControl.resY = 72;
  fControl.minResX = fControl.maxResX = fControl.minResY = fControl.maxResY = 72;
  if (fDriver != nullptr) fDriver->AddRef();
}

TgeomKembraHW::~TgeomKembraHW() {
  if (fDriver != nullptr) fDriver->Release();
}

// Needs a driver; initGeom and setupGeom check for one before they call. fControl may have changed
// after a failure too.
IKembra::Result TgeomKembraHW::SendGeometry(std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  _GEOM_CONTROL record = GeomRecordFromControl(fControl);
  const auto demoire = static_cast<std::uint8_t>(CoGetValue(kIMdemoireEnabled));
  const IKembra::Result result = fDriver->initGeom2(&record, demoire, scaled, filter);
  fControl = GeomControlFromRecord(record);
  return result;
}

// The query alone decides between the control and null: initGeom runs after a failed query as
// well, and its own outcome is not looked at.
TscanControl* TgeomKembraHW::getControl() {
  if (fDriver == nullptr) return nullptr;
  _GEOM_CONTROL record = GeomRecordFromControl(fControl);
  const IKembra::Result result = fDriver->getGeomControl(&record);
  fControl = GeomControlFromRecord(record);
  // Has to come after the copy back, which would otherwise overwrite the board's selection with
  // the driver's area.
  initGeom();
  return result >= 0 ? &fControl : nullptr;
}

std::int16_t TgeomKembraHW::initGeom() {
  if (fDriver == nullptr) return 0;
  TrectBase selection;
  CoGetValue(kIMgeomRect, &selection);
  Tpoint offset;
  CoGetValue(kIMscanOffset, &offset);
  // The offset moves the origin and leaves the size alone: left 100, right 700 and offset 20 give
  // originX 120 and extentX 600.
  fControl.originX = selection.left + offset.x;
  fControl.originY = selection.top + offset.y;
  fControl.extentX = selection.right - selection.left;
  fControl.extentY = selection.bottom - selection.top;
  fControl.resX = fControl.resY = CollabInt(CoGetValue(kIMgeomResolution));
  fControl.height = CollabInt(CoGetValue(kIMgeomHeight));
  fControl.width = CollabInt(CoGetValue(kIMgeomWidth));
  std::uint8_t scaled = 0;
  HIGH_RES_FILTER filter = kHighResFilterNone;
  SendGeometry(&scaled, &filter);
  return 0;
}

std::int16_t TgeomKembraHW::setupGeom() {
  if (fDriver == nullptr) return 0;
  if (CoGetValue(kIMretinexScaledGeometry) != 0) {
    const std::int32_t r = CollabInt(CoGetValue(kIMretinexResolution));
    fControl.resX = fControl.resY = r;
    // Extents are in 1/300 inch, and adding 0.5 rounds to the nearest pixel: 1001 units at 200 dpi
    // are 667.33, so 667.
    fControl.width = static_cast<std::int32_t>(fControl.extentX * r / 300.0 + 0.5);
    fControl.height = static_cast<std::int32_t>(fControl.extentY * r / 300.0 + 0.5);
  }
  std::uint8_t scaled = 0;
  HIGH_RES_FILTER filter = kHighResFilterNone;
  // The output map and the two board values below change only once the driver has accepted the
  // geometry.
  if (SendGeometry(&scaled, &filter) < 0) return 0;
  // Read from fControl after the exchange, so the map describes the size and resolution the driver
  // settled on, not those asked for.
  fOutputMap.width(fControl.width);
  fOutputMap.height(fControl.height);
  fOutputMap.fXResolution = fControl.resX;
  fOutputMap.fYResolution = fControl.resY;
  fOutputMap.fXScale = fOutputMap.fYScale = 100;
  // The area scanned, top, left, bottom, right in 1/300 inch.
  fOutputMap.fReserved[0] = fControl.originY;
  fOutputMap.fReserved[1] = fControl.originX;
  fOutputMap.fReserved[2] = fControl.originY + fControl.extentY;
  fOutputMap.fReserved[3] = fControl.originX + fControl.extentX;
  CoPutValue(kIMscannerGeomScaled, scaled);
  CoPutValue(kIMccdConversionMode, filter);
  return 0;
}

std::int16_t TgeomKembraHW::init() {
  const std::int16_t result = Transform::init();
  if (result == 0) setupGeom();
  return result;
}

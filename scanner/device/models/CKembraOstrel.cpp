/*
 * Passes this model's profile, gamma and geometry calls on to the shared CKembraModel helpers,
 * keeping no state between them.
 */
#include "scanner/device/models/CKembraOstrel.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraOstrel::CKembraOstrel() : CKembraModel(ModelClass::kOstrel) {}

IKembra::Result CKembraOstrel::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraOstrel::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraOstrel::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraOstrel::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return InitGeomThroughInitGeom2(geometry, oversample, scaled, filter);
}

// Callers with a HIGH_RES_FILTER come in here and those with a byte use initGeom above, so a
// change to the handling of one has to keep the other in step.
IKembra::Result CKembraOstrel::initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                         std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  return FixedInitGeom2(geometry, oversample, scaled, filter);
}

/*
 * Routes this model's scan setup to the shared CKembraModel helpers and adds no state of its own.
 */
#include "scanner/device/models/CKembraDromble.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraDromble::CKembraDromble() : CKembraModel(ModelClass::kDromble) {}

IKembra::Result CKembraDromble::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraDromble::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraDromble::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

// The byte `filter` goes straight to the helper, as this class has no initGeom2 of its own.
IKembra::Result CKembraDromble::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                         std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

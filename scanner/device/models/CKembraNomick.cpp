/*
 * Answers this model's setup calls through the shared CKembraModel helpers, without state of its
 * own.
 */
#include "scanner/device/models/CKembraNomick.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraNomick::CKembraNomick() : CKembraModel(ModelClass::kNomick) {}

IKembra::Result CKembraNomick::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraNomick::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

// Both geometry overrides use the Fixed helpers; changing one alone would mix the fixed ladders
// with another scheme.
IKembra::Result CKembraNomick::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraNomick::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

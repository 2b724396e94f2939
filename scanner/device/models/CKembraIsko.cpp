/*
 * Forwards this model's scan setup to the shared helpers, with two entries for the geometry:
 * initGeom for a byte filter and initGeom2 for a HIGH_RES_FILTER.
 */
#include "scanner/device/models/CKembraIsko.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraIsko::CKembraIsko() : CKembraModel(ModelClass::kIsko) {}

IKembra::Result CKembraIsko::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraIsko::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraIsko::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

// `filter` is a byte here, not the HIGH_RES_FILTER that FixedInitGeom2 takes, hence the separate
// helper.
IKembra::Result CKembraIsko::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                      std::uint8_t* scaled, std::uint8_t* filter) {
  return InitGeomThroughInitGeom2(geometry, oversample, scaled, filter);
}

IKembra::Result CKembraIsko::initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                       std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  return FixedInitGeom2(geometry, oversample, scaled, filter);
}

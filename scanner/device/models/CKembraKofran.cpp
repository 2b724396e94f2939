/*
 * Hands this model's profile, gamma and geometry calls to the shared CKembraModel helpers.
 */
#include "scanner/device/models/CKembraKofran.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

// The ModelClass given to the base is the one value here that tells this model apart; the
// overrides pass only their own arguments.
CKembraKofran::CKembraKofran() : CKembraModel(ModelClass::kKofran) {}

IKembra::Result CKembraKofran::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraKofran::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraKofran::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraKofran::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

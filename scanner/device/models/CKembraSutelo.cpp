/*
 * Passes its calls to the shared CKembraModel helpers and adds only the class tag kSutelo, by
 * which those helpers choose the profile name, the resolution lists and the snapping rule.
 */
#include "scanner/device/models/CKembraSutelo.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraSutelo::CKembraSutelo() : CKembraModel(ModelClass::kSutelo) {}

IKembra::Result CKembraSutelo::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraSutelo::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraSutelo::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

// The filter pointer must not be null: the shared body has no other filter output on this route
// and answers kNullPointer.
IKembra::Result CKembraSutelo::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

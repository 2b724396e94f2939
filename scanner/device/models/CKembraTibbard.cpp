/*
 * Leaves profile, gamma and geometry to the shared CKembraModel helpers under the class tag
 * kTibbard, and answers the adapter's rotation itself with a constant.
 */
#include "scanner/device/models/CKembraTibbard.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraTibbard::CKembraTibbard() : CKembraModel(ModelClass::kTibbard) {}

IKembra::Result CKembraTibbard::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraTibbard::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraTibbard::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraTibbard::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                         std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

// Needs no open driver: the angle does not depend on the device or the scan settings, and a null
// pointer is the one way to fail.
IKembra::Result CKembraTibbard::getXPARotation(std::uint16_t* rotation) {
  CHRESULT hr(ScopeName("getXPARotation"), fSession, &fError);
  if (rotation == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *rotation = 180;
  hr = 0;
  return hr;
}

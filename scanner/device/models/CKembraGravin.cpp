/*
 * Sets up scans through the shared fixed-ladder helpers and adds matrix handling of its own.
 * initDriver binds fDither from the interface table and setDitherMatrix later sends through that
 * pointer, so opening must come first. HWMatrixAvail reports no hardware matrix, while
 * setRGBMatrix still loads an identity into the device.
 */
#include "scanner/device/models/CKembraGravin.h"

#include <algorithm>

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraGravin::CKembraGravin() : CKembraModel(ModelClass::kGravin) {}

IKembra::Result CKembraGravin::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraGravin::initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                                          std::uint16_t connectionKind, const wchar_t* secondName) {
  CHRESULT hr(ScopeName("initDriver"), fSession, &fError);
  // Cleared first, so that a second opening that yields no table can't leave the pointer from the
  // earlier one.
  fDither = nullptr;
  hr = CKembra::initDriver(identifier, deviceName, connectionKind, secondName);
  // Bound whenever there is a table, whatever hr holds: a failed opening doesn't skip this step.
  if (const OrvInterfaceTable* table = InterfaceTable(); table != nullptr) fDither = table->dither;
  return hr;
}

IKembra::Result CKembraGravin::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraGravin::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraGravin::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return InitGeomThroughInitGeom2(geometry, oversample, scaled, filter);
}

IKembra::Result CKembraGravin::initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                         std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  return FixedInitGeom2(geometry, oversample, scaled, filter);
}

IKembra::Result CKembraGravin::HWMatrixAvail(std::uint8_t* available) {
  CHRESULT hr(ScopeName("HWMatrixAvail"), fSession, &fError);
  if (available == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *available = 0;
  hr = 0;
  return hr;
}

IKembra::Result CKembraGravin::setDitherMatrix() { return SendDitherMatrix(fDither); }

IKembra::Result CKembraGravin::setRGBMatrix() {
  CHRESULT hr(ScopeName("setRGBMatrix"), fSession, &fError);
  constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(std::begin(kIdentity), std::end(kIdentity), fHWMatrix);
  // Without a colour matrix interface there is nothing to load and the call succeeds; fHWMatrix
  // holds the identity either way.
  hr = fColorMatrix != nullptr && fColorMatrix->load(fSession, fHWMatrix, &fError) < 0 ? Failed()
                                                                                       : 0;
  return hr;
}

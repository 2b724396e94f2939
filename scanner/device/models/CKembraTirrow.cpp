/*
 * Answers the lamp query from a device property while fCurrentLamp records no lamp, and leaves the
 * rest to the shared CKembraModel helpers. Once fCurrentLamp holds a lamp, the base class answers
 * instead. The property route keeps the device lock from the read through any lampOn call that
 * follows it.
 */
#include "scanner/device/models/CKembraTirrow.h"

#include "scanner/device/kembra/DeviceLock.h"

#include <cstring>
#include <vector>

using namespace kembra_result;
using orv::scandevice::DeviceLock;
using orv::scandevice::models::ModelClass;

CKembraTirrow::CKembraTirrow() : CKembraModel(ModelClass::kTirrow) {}

IKembra::Result CKembraTirrow::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraTirrow::getLampStatus(std::uint8_t* lit, std::uint8_t adapter) {
  CHRESULT hr(ScopeName("getLampStatus"), fSession, &fError);
  if (fCurrentLamp != kLampNone) {
    hr = CKembra::getLampStatus(lit, adapter);
    return hr;
  }
  if (lit == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *lit = 0;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  hr = 0;
  if (fProperties != nullptr) {
    const std::vector<std::uint32_t> name = WideName("CurrentLampOn");
    std::int32_t value = 0;
    // A failed read is no error here: lit stays 0 and the call succeeds.
    if (fProperties->number(fSession, name.data(), &value, &fError) >= 0) {
      *lit = (adapter != 0 ? value == 2 : value == 1) ? 1 : 0;
      // Value 2 means the adapter's lamp and 1 the flatbed's, so a value of 1 asked about with
      // adapter set gives 0. A lamp found lit also gets a lampOn call on its own unit, whose
      // result becomes the answer.
      if (*lit != 0) {
        const std::int32_t on = adapter != 0
                                    ? (fAdapter != nullptr ? fAdapter->lampOn(fSession, &fError)
                                                           : std::int32_t{kInvalidArgument})
                                    : fScanner->lampOn(fSession, &fError);
        hr = on < 0 ? Failed() : 0;
      }
    }
  }
  // A failing unlock is reported only over a success, so an earlier lampOn error is kept.
  if (!lock.Unlock() && hr >= 0) hr = Failed();
  return hr;
}

IKembra::Result CKembraTirrow::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraTirrow::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

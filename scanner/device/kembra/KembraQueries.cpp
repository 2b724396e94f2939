// What the scanner has and is doing, and the few settings the driver
// changes: answers from the records copied at opening, or a conversation
// with the device between lock and unlock.
#include "platform/carbon/Timer.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/kembra/DeviceLock.h"

#include <vector>

using orv::scandevice::DeviceLock;
using namespace kembra_result;

namespace {

std::vector<std::uint32_t> WideName(const char* name) {
  std::vector<std::uint32_t> wide;
  for (const char* p = name; *p != '\0'; ++p) wide.push_back(std::uint8_t(*p));
  wide.push_back(0);
  return wide;
}

}  // namespace

IKembra::Result CKembra::getLampStatus(std::uint8_t* lit, std::uint8_t adapter) {
  CKembraHRESULT hr("CKembra::getLampStatus", &fError);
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
  auto state = [&](auto readState) {
    std::uint32_t value = 0;
    if (readState(fSession, &value, &fError) < 0) return false;
    *lit = value != 0 ? 1 : 0;
    return true;
  };
  auto flatbedState = [&] { return state(fScanner->lampState); };
  auto adapterOn = [&] { return fAdapter == nullptr || fAdapter->lampOn(fSession, &fError) >= 0; };
  auto flatbedOn = [&] { return fScanner->lampOn(fSession, &fError) >= 0; };

  bool ok = true;
  if (fCurrentLamp != kLampNone) {
    if (adapter != 0) {
      if (fCurrentLamp == kLampXPA)
        ok = fAdapterLamp != nullptr ? state(fAdapterLamp->lampState) : flatbedState();
    } else if (fCurrentLamp != kLampXPA) {
      ok = flatbedState();
    }
  } else if (fAdapterLamp != nullptr) {
    std::uint32_t adapterLit = 0;
    ok = fAdapterLamp->lampState(fSession, &adapterLit, &fError) >= 0;
    if (ok && adapterLit != 0 && adapter != 0) {
      *lit = 1;
      ok = adapterOn();
    } else if (ok && adapterLit == 0 && adapter == 0) {
      ok = flatbedState() && flatbedOn();
    }
  } else if (fProperties != nullptr) {
    const std::vector<std::uint32_t> name = WideName(PROPSTR_ACTIVELAMP);
    std::int32_t active = 0;
    if (fProperties->number(fSession, name.data(), &active, &fError) >= 0) {
      if (active == (adapter != 0 ? 2 : 1)) {
        *lit = 1;
        ok = adapter != 0 ? adapterOn() : flatbedOn();
      }
    } else if (adapter == 0) {
      ok = flatbedState();
    }
  } else if (adapter == 0) {
    ok = flatbedState();
  }
  if (!ok) hr = Failed();
  if (!lock.Unlock() && hr >= 0) hr = Failed();
  fLog->LogPrintf("Lamp On: %d", *lit);
  return hr;
}

IKembra::Result CKembra::lampOn(std::uint8_t adapter) {
  CKembraHRESULT hr("CKembra::lampOn", &fError);
  if (adapter != 0 && fAdapter == nullptr) {
    hr = kInvalidArgument;
    return hr;
  }
  std::uint8_t lit = 0;
  hr = getLampStatus(&lit, adapter);
  if (hr < 0 || lit != 0) return hr;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  const bool on = adapter != 0 ? fAdapter->lampOn(fSession, &fError) >= 0
                               : fScanner->lampOn(fSession, &fError) >= 0;
  if (!on) {
    hr = Failed();
    return hr;
  }
  fCurrentLamp = adapter != 0 ? kLampXPA : kLampFlatbed;
  // 0 means no lamp-on time: a clock standing at 0 records 1.
  const std::uint32_t now = TickCount();
  fLampOnTime = now != 0 ? now : 1;
  if (!lock.Unlock()) hr = Failed();
  return hr;
}

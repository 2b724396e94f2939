#pragma once
// A TW_CAPABILITY holding one value, flattened as it travels between the
// data source and the application: the data of a MSG_SET.

#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"

namespace orv_test {

inline orv::twain::Bytes FlatOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  TW_CAPABILITY c{cap, TWON_ONEVALUE, nullptr};
  orv::twain::SetupOneValue(&c, type, value);
  orv::twain::Bytes flat(orv::twain::kMaxFlattenedCapability);
  flat.resize(orv::twain::FlattenCapabilities(c, flat.data()));
  orv::twain::FreeContainer(&c);
  return flat;
}

}  // namespace orv_test

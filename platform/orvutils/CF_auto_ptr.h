#pragma once
// The driver's name for the one Core Foundation holder (platform/cf/CFHolder.h).

#include "platform/cf/CFHolder.h"

namespace com_orv_cups_tessel1_util_1_0 {

template <class T>
using CF_auto_ptr = orv::cf::CFHolder<T>;

}  // namespace com_orv_cups_tessel1_util_1_0

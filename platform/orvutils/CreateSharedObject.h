#pragma once
// CreateSharedObject<T>(arguments...): a new ASharedObject<T> built from the
// arguments, holding one reference for the caller, handed out as a T*; null
// when memory is short or T's constructor throws.  Never throws.

#include "platform/orvutils/ASharedObject.h"

namespace com_orv_cups_tessel1_util_1_0 {

template <class T, class... Arguments>
T* CreateSharedObject(const Arguments&... arguments) noexcept {
  return ASharedObject<T>::Create(arguments...);
}

}  // namespace com_orv_cups_tessel1_util_1_0

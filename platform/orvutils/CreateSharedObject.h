#pragma once
// CreateSharedObject<T>(argument): a new ASharedObject<T> built from the
// argument, holding one reference for the caller, handed out as a T*; null
// when memory is short or T's constructor throws.  Never throws.

#include "platform/orvutils/ASharedObject.h"

namespace com_orv_cups_tessel1_util_1_0 {

template <class T, class Argument>
T* CreateSharedObject(const Argument& argument) noexcept {
  return ASharedObject<T>::Create(argument);
}

}  // namespace com_orv_cups_tessel1_util_1_0

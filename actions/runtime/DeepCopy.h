#pragma once
// The deep mutable copy of a property-list dictionary that the workflows
// and data items keep of what they are given.
//
// Values are copied deeply already (PlistValue.h), so the copy is the
// dictionary itself, checked: nothing when it holds, at any depth,
// something a property list cannot hold (null or an object).

#include <optional>

#include "platform/foundation/PlistValue.h"

namespace orv::actions {

std::optional<PlistValue::Dictionary> CreateDeepMutableCopy(
    const PlistValue::Dictionary& dictionary);

}  // namespace orv::actions

/*
 * Walks the whole value tree before copying anything, so a caller gets either a complete copy or
 * nothing.
 */
#include "actions/runtime/DeepCopy.h"

namespace orv::actions {

namespace {

bool IsPropertyListValue(const PlistValue& value) {
  switch (value.GetKind()) {
    case PlistValue::Kind::kNull:
    case PlistValue::Kind::kObject:
      return false;
    case PlistValue::Kind::kArray:
      // One bad element at any depth rejects the whole tree: {"a": [1, null]} fails here at the
      // null. Empty containers pass.
      for (const PlistValue& element : *value.AsArray()) {
        if (!IsPropertyListValue(element)) return false;
      }
      return true;
    case PlistValue::Kind::kDictionary:
      for (const auto& entry : *value.AsDictionary()) {
        if (!IsPropertyListValue(entry.second)) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

std::optional<PlistValue::Dictionary> CreateDeepMutableCopy(
    const PlistValue::Dictionary& dictionary) {
  for (const auto& entry : dictionary) {
    if (!IsPropertyListValue(entry.second)) return std::nullopt;
  }
  // Returning the const reference by value makes the copy; an empty dictionary gives an empty
  // copy, not nullopt.
  return dictionary;
}

}  // namespace orv::actions

#pragma once
// Reading a nib's object dictionaries (docs/appkit-nibs.md): its keys'
// strings, numbers, flags and frames, for the loader and the text check.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/appkit/NSGeometry.h"
#include "platform/foundation/PlistValue.h"

namespace orv::appkit::nib {

using Dict = PlistValue::Dictionary;

inline const std::string* Str(const Dict& d, const char* key) {
  const PlistValue* v = d.Find(key);
  return v ? v->AsString() : nullptr;
}

inline std::optional<double> Num(const Dict& d, const char* key) {
  const PlistValue* v = d.Find(key);
  return v ? v->AsNumber() : std::nullopt;
}

inline bool Flag(const Dict& d, const char* key, bool otherwise) {
  const PlistValue* v = d.Find(key);
  if (v && v->AsBool()) return *v->AsBool();
  if (v && v->AsNumber()) return *v->AsNumber() != 0;
  return otherwise;
}

// [x, y, w, h]
inline std::optional<NSRect> RectOf(const Dict& d, const char* key) {
  const PlistValue* v = d.Find(key);
  const PlistValue::Array* a = v ? v->AsArray() : nullptr;
  if (!a || a->size() != 4) return std::nullopt;
  double n[4];
  for (int i = 0; i < 4; ++i) {
    auto x = (*a)[std::size_t(i)].AsNumber();
    if (!x) return std::nullopt;
    n[i] = *x;
  }
  return NSMakeRect(n[0], n[1], n[2], n[3]);
}

}  // namespace orv::appkit::nib

#include "devicemodel/base/DMDictionaryExtension.h"

#include <algorithm>

namespace {

bool ArrayContains(const PlistValue::Array& array, const PlistValue& value) {
  return std::find(array.begin(), array.end(), value) != array.end();
}

}  // namespace

bool ContainsObjectsFromDictionary(const PlistValue::Dictionary& dictionary,
                                   const PlistValue::Dictionary& pattern) {
  for (const auto& [key, wanted] : pattern) {
    const PlistValue* have = dictionary.Find(key);
    if (have == nullptr) return false;
    if (const PlistValue::Array* array = have->AsArray()) {
      if (const PlistValue::Array* all = wanted.AsArray()) {
        for (const PlistValue& w : *all) {
          if (!ArrayContains(*array, w)) return false;
        }
      } else if (!ArrayContains(*array, wanted)) {
        return false;
      }
    } else if (const PlistValue::Dictionary* inner = have->AsDictionary()) {
      const PlistValue::Dictionary* sub = wanted.AsDictionary();
      const PlistValue::Dictionary wrapped{{key, wanted}};
      if (!ContainsObjectsFromDictionary(*inner, sub ? *sub : wrapped)) return false;
    } else if (!(*have == wanted)) {
      return false;
    }
  }
  return true;
}

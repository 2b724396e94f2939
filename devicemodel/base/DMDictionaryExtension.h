#pragma once
// NSDictionary(DMDictionaryExtension): whether a dictionary contains a
// pattern.

#include "platform/foundation/PlistValue.h"

// True when every key of `pattern` is in `dictionary` with a value that
// holds the pattern's: an array holds the pattern's value when it contains
// it (every element of a pattern's array, an empty one changing nothing), a
// dictionary holds a pattern's dictionary recursively (a pattern's value of
// another kind is looked for as the one entry {key: value}), any other
// value must equal it.  An empty pattern is contained in every dictionary.
bool ContainsObjectsFromDictionary(const PlistValue::Dictionary& dictionary,
                                   const PlistValue::Dictionary& pattern);

#pragma once
// GoogleTest prints property-list values by their description.

#include <ostream>

#include "platform/foundation/PlistValue.h"

inline void PrintTo(const PlistValue& value, std::ostream* out) { *out << value.Description(); }

#pragma once
// Values that put a PPD value text together from structured input.  Once
// built they behave as their base class (a clone is a plain base value).
//
// Numbers with decimals are written with two digits after a point whatever
// the process locale.

#include "driver/ppd/model/PPDValues.h"

namespace com_orv_cups_tessel1_util_1_0 {
class APaperSize;
}

namespace PPD {

// "<</key(value)>>setpagedevice"; backslash and parentheses of the value
// are escaped with a backslash, so the value stays one PostScript string.
class AInvocationHelper : public AInvocationValue {
 public:
  AInvocationHelper(const AOrvString& key, const AOrvString& value);
};

// The PageSize invocation of a paper size; empty for a custom size.
class APaperValue : public AInvocationValue {
 public:
  APaperValue(const com_orv_cups_tessel1_util_1_0::APaperSize& paper,
              double borderlessScalingFactor);
};

// One parameter line of CustomPageSize: "order points min max" or
// "order int min max".
class ACustomPageSizeValue : public AStringValue {
 public:
  ACustomPageSizeValue(long order, double minimum, double maximum);
  ACustomPageSizeValue(long order, long minimum, long maximum);
};

// The number with two decimals.
std::string TwoDecimals(double value);

}  // namespace PPD

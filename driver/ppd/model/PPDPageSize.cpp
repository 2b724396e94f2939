/*
 * Composes the text of PPD values from a key and value, a paper size or a parameter range. Each
 * constructor finishes the string and leaves it in its base class, which does the later checking
 * and writing; decimal numbers go through TwoDecimals.
 */
#include "driver/ppd/model/PPDPageSize.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/orvutils/settings/SettingValues.h"

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace PPD {

std::string TwoDecimals(double value) {
  std::ostringstream out;
  // A new stream takes the global locale, which could turn 612.00 into 612,00 and break the
  // PostScript.
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(2) << value;
  return out.str();
}

namespace {

// For example, a(b) becomes a\(b\).
AOrvString EscapePostScriptString(const AOrvString& value) {
  std::string out;
  for (const char* p = value.GetCString(); *p != '\0'; ++p) {
    if (*p == '\\' || *p == '(' || *p == ')') {
      out += '\\';
    }
    out += *p;
  }
  return AOrvString(out.c_str());
}

}  // namespace

AInvocationHelper::AInvocationHelper(const AOrvString& key, const AOrvString& value)
    : AInvocationValue(AOrvString("<</") + key + "(" + EscapePostScriptString(value) +
                       ")>>setpagedevice") {}

APaperValue::APaperValue(const com_orv_cups_tessel1_util_1_0::APaperSize& paper,
                         double borderlessScalingFactor)
    : AInvocationValue(AOrvString()) {
  if (paper.IsCustom()) {
    return;
  }
  // Width and height are differences, so the origin does not matter: left -18 and right 594 give
  // 612.00.
  PMRect rect = paper.GetPaperRect();
  std::string text = "<</PageSize[" + TwoDecimals(rect.right - rect.left) + " " +
                     TwoDecimals(rect.bottom - rect.top) + "] /ImagingBBox null";
  if (paper.IsBorderless()) {
    text += "/cupsBorderlessScalingFactor " + TwoDecimals(borderlessScalingFactor);
  }
  text += ">> setpagedevice";
  fText = AOrvString(text.c_str());
}

ACustomPageSizeValue::ACustomPageSizeValue(long order, double minimum, double maximum)
    : AStringValue(AOrvString(), ATranslationHolder(AOrvString())) {
  fValue = AOrvString(
      (std::to_string(order) + " points " + TwoDecimals(minimum) + " " + TwoDecimals(maximum))
          .c_str());
}

// The argument types choose between "int" and "points". Plain int arguments, or one long and one
// double, are ambiguous and do not compile.
ACustomPageSizeValue::ACustomPageSizeValue(long order, long minimum, long maximum)
    : AStringValue(AOrvString(), ATranslationHolder(AOrvString())) {
  fValue = AOrvString(
      (std::to_string(order) + " int " + std::to_string(minimum) + " " + std::to_string(maximum))
          .c_str());
}

}  // namespace PPD

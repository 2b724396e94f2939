#pragma once
// Formatters of text fields: each keystroke's proposed text is offered to
// the field's formatter before it is taken (isPartialStringValid:…), and a
// number formatter writes numbers in a display format. Main thread only.
//
// Ranges count UTF-8 bytes of the field's text.

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class NSFormatter : public NSObject {
 public:
  std::string ClassName() const override { return "NSFormatter"; }
  // isPartialStringValid:proposedSelectedRange:originalString:
  // originalSelectedRange:errorDescription: — whether the edit that turns
  // `original` (its selection `originalSelection`) into `partial` (the
  // insertion point after the edit in `proposedSelection`) is taken; when
  // not, *error (when given) may say why. Everything by default.
  virtual bool IsPartialStringValid(const std::string& partial, NSRange proposedSelection,
                                    const std::string& original, NSRange originalSelection,
                                    std::string* error);
  // The text shown for a number.
  virtual std::string StringForDouble(double value) const;
  // After the nib that made it for a field is loaded and connected.
  virtual void AwakeFromNib() {}
};

class NSNumberFormatter : public NSFormatter {
 public:
  std::string ClassName() const override { return "NSNumberFormatter"; }
  // setFormat: "0", "0.0" or "0.00": the number rounded to as many decimals
  // as the format has zeros after its point; "" (nil): no format, the
  // number in its shortest form.
  void SetFormat(std::string format) { fFormat = std::move(format); }
  const std::string& Format() const { return fFormat; }
  // The decimal separator at the locale's place; no grouping.
  std::string StringForDouble(double value) const override;

  // The locale's decimal separator: that of the first of LC_ALL,
  // LC_NUMERIC and LANG that is set ("de_DE.UTF-8" gives ","), else ".".
  static char DecimalSeparator();

 private:
  std::string fFormat;
};

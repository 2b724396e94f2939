#pragma once
// The number formatters of the window's and the tool panels' entry fields:
// each keystroke is checked against a maximum length (every character,
// sign and separator included), a lone minus sign where allowed, one
// decimal separator typed at the end where allowed, and digits otherwise.
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/appkit/NSFormatter.h"
#include "platform/foundation/NSNotificationCenter.h"

class MyNumberFormatter : public NSNumberFormatter {
 public:
  std::string ClassName() const override { return "MyNumberFormatter"; }
  void SetMaxDigits(std::int32_t maxDigits, bool allowMinus, bool allowDecimal);
  // Rejects with "Input is not an integer" when an inserted character is
  // not a digit, with "Input is too long" past the maximum length.
  bool IsPartialStringValid(const std::string& partial, NSRange proposedSelection,
                            const std::string& original, NSRange originalSelection,
                            std::string* error) override;

 private:
  std::int32_t _maxDigits = 0;
  bool _bAllowMinus = false;
  bool _bAllowDecimal = false;
};

// The six of the nibs: each sets itself up when its nib has loaded.
class My3DigitIntFormatter : public MyNumberFormatter {
 public:
  std::string ClassName() const override { return "My3DigitIntFormatter"; }
  void AwakeFromNib() override;
};
class My4DigitIntFormatter : public MyNumberFormatter {
 public:
  std::string ClassName() const override { return "My4DigitIntFormatter"; }
  void AwakeFromNib() override;
};
class My6DigitIntFormatter : public MyNumberFormatter {
 public:
  std::string ClassName() const override { return "My6DigitIntFormatter"; }
  void AwakeFromNib() override;
};
class My4NegDigitIntFormatter : public MyNumberFormatter {
 public:
  std::string ClassName() const override { return "My4NegDigitIntFormatter"; }
  void AwakeFromNib() override;
};
class My3FloatFormatter : public MyNumberFormatter {
 public:
  std::string ClassName() const override { return "My3FloatFormatter"; }
  void AwakeFromNib() override;
};
// Two decimals at first; then, at each "DimensionsChangedNotification",
// the format of the engine's output units (inches and centimetres "0.00",
// points "0.0", pixels "0", others none).
class My6FloatFormatter : public MyNumberFormatter {
 public:
  ~My6FloatFormatter() override;
  std::string ClassName() const override { return "My6FloatFormatter"; }
  void AwakeFromNib() override;
  void DimensionsChanged(const NSNotification& notification);
};

// Registers the six formatter classes under their names.
void RegisterNumberFormatters();

// The entry fields' number formatters.
#include "scanner/ui/NumberFormatters.h"

#include <memory>

#include "scanner/engine/CKivra.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/services/UtilsQRN.h"

namespace {

// Characters of UTF-8 text.
std::size_t CharacterCount(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx and are skipped. A two-byte letter such as C3 A9
  // therefore counts once.
  std::size_t n = 0;
  for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

template <class T>
void Register(const char* name) {
  NSRegisterClass(name, [] { return std::make_shared<T>(); });
}

}  // namespace

// The limit counts characters, not digits alone: a minus or a separator uses up one place. With a
// limit of 4, "-999" fits and "-1000" does not.
void MyNumberFormatter::SetMaxDigits(std::int32_t maxDigits, bool allowMinus, bool allowDecimal) {
  _maxDigits = maxDigits;
  _bAllowMinus = allowMinus;
  _bAllowDecimal = allowDecimal;
}

bool MyNumberFormatter::IsPartialStringValid(const std::string& partial, NSRange proposedSelection,
                                             const std::string&, NSRange originalSelection,
                                             std::string* error) {
  if (error) error->clear();
  if (CharacterCount(partial) > std::size_t(_maxDigits)) {
    if (error) *error = "Input is too long";
    return false;
  }
  // A lone minus is not yet a number, but must pass so that digits can follow it.
  if (_bAllowMinus && partial == "-") return true;
  if (_bAllowDecimal) {
    // Any system separator other than a point is treated as a comma.
    const char separator = UtilsQRN::DecimalSeparator() == '.' ? '.' : ',';
    const std::size_t at = partial.find(separator);
    // A separator just typed at the end passes here, before the digit check below would refuse it.
    if (at != std::string::npos && at + 1 == partial.size()) return true;
  }
  // Only the characters between the old and new cursor positions are checked. After "1." a typed 5
  // checks index 2 alone, so the earlier separator is not met again. A deletion moves the cursor
  // back or leaves it, and checks nothing.
  const std::size_t from = originalSelection.location;
  const std::size_t to = std::min(proposedSelection.location, partial.size());
  for (std::size_t i = from; i < to; ++i) {
    if (partial[i] < '0' || partial[i] > '9') {
      if (error) *error = "Input is not an integer";
      return false;
    }
  }
  return true;
}

void My3DigitIntFormatter::AwakeFromNib() {
  SetMaxDigits(3, false, false);
  SetFormat("0");
}

void My4DigitIntFormatter::AwakeFromNib() {
  SetMaxDigits(4, false, false);
  SetFormat("0");
}

void My6DigitIntFormatter::AwakeFromNib() { SetMaxDigits(6, false, false); }

void My4NegDigitIntFormatter::AwakeFromNib() { SetMaxDigits(4, true, false); }

void My3FloatFormatter::AwakeFromNib() { SetMaxDigits(3, false, true); }

My6FloatFormatter::~My6FloatFormatter() {
  // Undoes the registration made in AwakeFromNib.
  NSNotificationCenter::DefaultCenter().RemoveObserver(this);
}

void My6FloatFormatter::AwakeFromNib() {
  SetMaxDigits(6, false, true);
  SetFormat("0.00");
  // Needs the formatter to be owned by a shared_ptr, which the factory in Register provides.
  NSNotificationCenter::DefaultCenter().AddObserver(
      std::static_pointer_cast<My6FloatFormatter>(shared_from_this()),
      &My6FloatFormatter::DimensionsChanged, std::string("DimensionsChangedNotification"));
}

void My6FloatFormatter::DimensionsChanged(const NSNotification&) {
  UNITS units{};
  CKivra* engine = KVInterface::GetKivra();
  // Without an engine, or when the query fails, the present format stays.
  if (!engine || engine->get_OutputUnits(&units) < 0) return;
  switch (std::int32_t(units)) {
    case 1:
    case 2:
      SetFormat("0.00");
      break;
    case 3:
      SetFormat("0.0");
      break;
    case 4:
      SetFormat("0");
      break;
    default:
      SetFormat("");
  }
}

// Must run before a formatter is asked for by class name; each name is tied to a factory for its
// type.
void RegisterNumberFormatters() {
  Register<My3DigitIntFormatter>("My3DigitIntFormatter");
  Register<My4DigitIntFormatter>("My4DigitIntFormatter");
  Register<My6DigitIntFormatter>("My6DigitIntFormatter");
  Register<My4NegDigitIntFormatter>("My4NegDigitIntFormatter");
  Register<My3FloatFormatter>("My3FloatFormatter");
  Register<My6FloatFormatter>("My6FloatFormatter");
}

#pragma once
// Values of PPD main-keyword lines: quoted strings, PostScript invocations,
// symbols and unquoted string values.  Values are immutable once built;
// entries keep copies made with Clone and own them.
//
// CheckIfValid reports through the sink and returns false for what the PPD
// syntax warns about; what a PPD reader refuses is an error of the sink
// (a quoted value or an invocation with a control byte other than a line
// break; an invocation holding a double quote; a string value with a control
// byte or starting with a double quote or caret; a symbol with a control
// byte).

#include <string>

#include "driver/ppd/model/AStreamWarningsProxy.h"
#include "driver/ppd/model/PPDTranslation.h"
#include "platform/orvutils/AOrvString.h"

namespace PPD {

class ABaseValue {
 public:
  virtual ~ABaseValue() = default;
  // Writes ": "; derived classes then write their text.
  virtual AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const;
  virtual ABaseValue* Clone() const = 0;
  virtual bool CheckIfValid(AStreamWarningsProxy& sink) const = 0;
  virtual bool IsEmpty() const = 0;

  static const char* const kPrefix;
};

AStreamWarningsProxy& operator<<(AStreamWarningsProxy& sink, const ABaseValue& value);

struct AEndSupporter {
  static bool ShouldBeAdded(const AOrvString& text);
  static AStreamWarningsProxy& Write(AStreamWarningsProxy& sink);
  static const char* const kEndString;
};

class AQuotedValue : public ABaseValue {
 public:
  explicit AQuotedValue(const AOrvString& text);
  explicit AQuotedValue(const char* text);
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const override;
  ABaseValue* Clone() const override { return new AQuotedValue(*this); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const override;
  bool IsEmpty() const override { return fText.IsEmpty(); }
  const AOrvString& GetText() const { return fText; }

  static const char* const kBracket;
  static const char* const kOpenBracketForHexSection;
  static const char* const kCloseBracketForHexSection;

 private:
  AOrvString fText;
};

class AInvocationValue : public ABaseValue {
 public:
  explicit AInvocationValue(const AOrvString& text) : fText(text) {}
  explicit AInvocationValue(const char* text) : fText(text != nullptr ? text : "") {}
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const override;
  ABaseValue* Clone() const override { return new AInvocationValue(*this); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const override;
  bool IsEmpty() const override { return fText.IsEmpty(); }
  const AOrvString& GetText() const { return fText; }

  static const char* const kBracket;

 protected:
  AOrvString fText;
};

// The invocation of a choice that sends the device nothing: one blank, so
// that the choice's line is still written.
inline AInvocationValue EmptyInvocation() { return AInvocationValue(" "); }

class ASymbolValue : public ABaseValue {
 public:
  explicit ASymbolValue(const AOrvString& symbol) : fSymbol(symbol) {}
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const override;
  ABaseValue* Clone() const override { return new ASymbolValue(*this); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const override;
  bool IsEmpty() const override { return fSymbol.IsEmpty(); }

  static const char* const kPrefix;

 private:
  AOrvString fSymbol;
};

class AStringValue : public ABaseValue, public ATranslationSupporter {
 public:
  AStringValue(const AOrvString& value, const ATranslationHolder& translation)
      : ATranslationSupporter(translation), fValue(value) {}
  AStringValue(const char* value, const ATranslationHolder& translation)
      : ATranslationSupporter(translation), fValue(value != nullptr ? value : "") {}
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const override;
  ABaseValue* Clone() const override { return new AStringValue(*this); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const override;
  bool IsEmpty() const override { return fValue.IsEmpty(); }
  AOrvString GetKeyName() const override { return fValue; }
  const AOrvString& GetValue() const { return fValue; }

 protected:
  AOrvString fValue;
};

// The number of bytes of the string in the encoding; 0 for a null string.
CFIndex BytesForEncoding(CFStringRef string, CFStringEncoding encoding);
CFIndex BytesForEncoding(const AOrvString& string, CFStringEncoding encoding);
// With a set: c is one of it; without (null): a byte below 32 or above 126.
bool NeedsReplace(char c, const char* set);
// Length of the hex section that starts at `first`.
std::size_t ObtainReplaceables(const char* first, const char* last, const char* set);
// Rewrites the bytes that need replacing as "<hex>" sections; true when
// something changed.
bool EscapeProhibitedCharacters(AOrvString& text, const char* set);

}  // namespace PPD

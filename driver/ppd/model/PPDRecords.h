#pragma once
// Options and keyword records: the lines of one PPD main keyword.
//
// A record (AKeyWordRecorder) holds the *Default entry, the *? query, the
// main entries (one per option) and the *Param entries of one keyword and
// writes them in that order.  CheckIfValid gives the warnings of the PPD
// syntax and returns false for them; what a PPD reader refuses is an error
// of the sink (and PPD::Commit then writes nothing):
// - a keyword longer than 40 bytes counted with its "Default", "Param" or
//   "?" prefix, or with the longest "ll." prefix of its translation lines;
// - an option longer than 40 bytes, counted with its "*" or "^";
// - a keyword or option holding a control byte, a byte above 126 or a
//   prohibited character (keyword: / | " : . blank, the point belonging to
//   translation lines; option: " : / blank), or
//   an empty keyword, or one that starts with "%".
// *Default lines carry no translation.

#include <list>
#include <memory>

#include "driver/ppd/model/PPDValues.h"

namespace PPD {

class IWritable {
 public:
  virtual ~IWritable() = default;
  virtual AStreamWarningsProxy& Write(AStreamWarningsProxy& sink,
                                      const AOrvString& indent) const = 0;
};

class AOption : public ATranslationSupporter {
 public:
  enum OptionsTypesT : int { kPlainOption = 0, kSymbolOption = 1, kKeywordOption = 2 };

  AOption(const AOrvString& name, const ATranslationHolder& translation,
          OptionsTypesT type = kPlainOption, const AOrvString& suffix = AOrvString());
  AOption(const char* name, const ATranslationHolder& translation,
          OptionsTypesT type = kPlainOption, const AOrvString& suffix = AOrvString());
  AOption(const AOption&) = default;
  AOption& operator=(const AOption&) = default;

  AOrvString GetKeyName() const override { return fName; }
  const AOrvString& GetName() const { return fName; }
  bool IsEmpty() const { return fName.IsEmpty(); }
  void ChangeType(OptionsTypesT type) { fType = type; }
  OptionsTypesT GetType() const { return fType; }
  // A PPD reader keeps the choice names "custom" and "custom.<text>" (any
  // letter case) for custom values: a line with such a choice is read
  // under another name.
  bool IsReservedChoiceName() const;
  bool CheckIfValid(AStreamWarningsProxy& sink) const;
  // " ", the type's prefix, the name and, unless withoutTranslation, "/"
  // and the main-line translation.  Nothing for an empty name.
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, bool withoutTranslation = false) const;

  static const char* const kExtensionSeparator;

 private:
  AOrvString fName;
  AOrvString fSuffix;
  OptionsTypesT fType;
};

AStreamWarningsProxy& operator<<(AStreamWarningsProxy& sink, const AOption& option);

// The option holding no name.
AOption EmptyOption();

class ADefaultKeyWord {
 public:
  explicit ADefaultKeyWord(const AOption& option) : fOption(option) {}
  bool IsEmpty() const { return fOption.IsEmpty(); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const { return fOption.CheckIfValid(sink); }
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& keyword) const;
  const AOption& GetOption() const { return fOption; }

  static const char* const kPrefixString;

 private:
  AOption fOption;
};

class AQueryKeyWord {
 public:
  explicit AQueryKeyWord(const AQuotedValue& value) : fValue(value) {}
  bool IsEmpty() const { return fValue.IsEmpty(); }
  bool CheckIfValid(AStreamWarningsProxy& sink) const { return fValue.CheckIfValid(sink); }
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& keyword) const;

  static const char* const kPrefixString;

 private:
  AQuotedValue fValue;
};

class AMainKeyWord {
 public:
  AMainKeyWord();
  AMainKeyWord(const ABaseValue& value, const AOption& option);
  AMainKeyWord(const AMainKeyWord& other);
  AMainKeyWord& operator=(const AMainKeyWord& other);
  ~AMainKeyWord() = default;

  bool IsEmpty() const;
  bool CheckIfValid(AStreamWarningsProxy& sink) const;
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& keyword) const;
  const AOption& GetOption() const { return fOption; }
  const ABaseValue* GetValue() const { return fValue.get(); }

  static const char* const kPrefixString;

 protected:
  AStreamWarningsProxy& WriteLine(AStreamWarningsProxy& sink, const char* prefix,
                                  const AOrvString& keyword) const;

  AOption fOption;
  std::unique_ptr<ABaseValue> fValue;
};

class AParamKeyWord : public AMainKeyWord {
 public:
  using AMainKeyWord::AMainKeyWord;
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& keyword) const;

  static const char* const kPrefix;
};

class AKeyWordRecorder : public IWritable {
 public:
  explicit AKeyWordRecorder(const AOrvString& keyword);
  explicit AKeyWordRecorder(const char* keyword);
  AKeyWordRecorder(const AKeyWordRecorder& other) = default;
  AKeyWordRecorder& operator=(const AKeyWordRecorder&) = delete;

  void SetDefault(const AOption& option) { fDefault = ADefaultKeyWord(option); }
  void SetQuery(const AQuotedValue& value) { fQuery = AQueryKeyWord(value); }
  void CreateNextMain(const ABaseValue& value, const AOption& option);
  void CreateNextParam(const ABaseValue& value, const AOption& option);
  std::size_t GetWordsCount() const { return fMains.size(); }
  const std::list<AMainKeyWord>& GetMains() const { return fMains; }
  const ADefaultKeyWord& GetDefault() const { return fDefault; }
  const AOrvString& GetKeyword() const { return fKeyword; }

  bool CheckIfValid(AStreamWarningsProxy& sink) const;
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& indent) const override;

 private:
  AOrvString fKeyword;
  AQueryKeyWord fQuery;
  ADefaultKeyWord fDefault;
  std::list<AMainKeyWord> fMains;
  std::list<AParamKeyWord> fParams;
};

}  // namespace PPD

#pragma once
// Translations of the PPD model: ATranslationHolder keeps an untranslated
// text in parts, the string table that translates it and the languages
// whose translation lines are wanted; ATranslationSupporter is the base of
// the elements that carry one (options and string values).
//
// Rules of the texts that a holder hands out (a PPD reader refuses or
// misreads anything else):
// - a translation has at most kMaxLocalizationLength UTF-8 bytes, no control
//   byte, no colon, double quote, "<" or ">"; a rejected or over-long translation is reported, then
//   treated as missing: the untranslated text stands (when it passes the
//   same rule; otherwise that language gets no text);
// - the main line is 7-bit ASCII: a text with a byte above 126 goes to the
//   current language's own translation line, which becomes the first one.
//
// The string table must outlive every holder that points to it.

#include <list>

#include "driver/ppd/model/AStreamWarningsProxy.h"
#include "platform/orvutils/AOrvString.h"

class AStringTable;

namespace PPD {

using com_orv_cups_tessel1_util_1_0::AOrvString;

inline constexpr std::size_t kMaxLocalizationLength = 80;

// True when `text` may stand as a translation (the rule above, ASCII or not).
bool IsUsableTranslation(const AOrvString& text);

class ATranslationHolder {
 public:
  explicit ATranslationHolder(const AOrvString& text);
  ATranslationHolder(const std::list<AOrvString>& parts, const AStringTable* table,
                     const std::list<AOrvString>* languages);
  ATranslationHolder(const ATranslationHolder& other);
  ATranslationHolder& operator=(const ATranslationHolder& other);

  // With an empty language: the text of the main line (may add the current
  // language at the front of the list); otherwise the translation into that
  // language.  Empty: nothing is to be written.
  AOrvString Localize(AStreamWarningsProxy& sink, const AOrvString& language) const;
  const AOrvString& WholeOriginal() const;
  // The language list, or null when empty.
  const std::list<AOrvString>* LanguagesList() const;
  // Bytes of the longest "ll." that a translation line of this holder may
  // carry before its keyword (the current language included); 0 without a
  // table.
  std::size_t LongestLanguagePrefix() const;

 private:
  AOrvString Translate(AStreamWarningsProxy& sink, const AOrvString& language) const;

  std::list<AOrvString> fParts;
  const AStringTable* fTable = nullptr;
  mutable std::list<AOrvString> fLanguages;
  mutable AOrvString fWhole;
};

// The translation that holds no text: nothing is written for it.
inline ATranslationHolder NoTranslation() { return ATranslationHolder(AOrvString()); }

class ATranslationSupporter {
 public:
  explicit ATranslationSupporter(const ATranslationHolder& holder) : fHolder(holder) {}
  ATranslationSupporter(const ATranslationSupporter& other) = default;
  ATranslationSupporter& operator=(const ATranslationSupporter& other) = default;
  virtual ~ATranslationSupporter() = default;
  virtual AOrvString GetKeyName() const = 0;

  // "/" and the main-line text, or nothing.
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink) const;
  // One "*ll.Keyword Name/text: \"\"" line per language with a text.
  AStreamWarningsProxy& WriteLocalizations(AStreamWarningsProxy& sink,
                                           const AOrvString& keyword) const;
  bool IsEmpty() const { return fHolder.WholeOriginal().IsEmpty(); }
  bool CheckIfValid(AStreamWarningsProxy&) const { return true; }
  const ATranslationHolder& GetTranslation() const { return fHolder; }

  static const char* const kTranslationSeparator;

 protected:
  ATranslationHolder fHolder;
};

}  // namespace PPD

/*
 * Works out which text stands as the translation of a PPD element and prints it, on the main line
 * or on a separate line per language. A text is translated part by part through the string table
 * and then measured as a whole; a result that fails falls back to the original text if that is
 * usable. Asking for the main-line text can add the current language to the holder's list, so the
 * main line has to be written before WriteLocalizations.
 */
#include "driver/ppd/model/PPDTranslation.h"

#include <algorithm>
#include <cstring>

#include "driver/ppd/model/AStringTable.h"

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace PPD {

const char* const ATranslationSupporter::kTranslationSeparator = "/";

namespace {

// Counts bytes, not characters: a letter of two bytes counts twice towards the limit.
std::size_t Utf8Length(const AOrvString& text) { return std::strlen(text.GetCString()); }

bool HasControlByte(const AOrvString& text) {
  for (const char* p = text.GetCString(); *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) < 32) {
      return true;
    }
  }
  return false;
}

bool IsSevenBit(const AOrvString& text) {
  for (const char* p = text.GetCString(); *p != '\0'; ++p) {
    unsigned char b = static_cast<unsigned char>(*p);
    // The range is printable ASCII, so control bytes and 127 fail here too, not only bytes above
    // 127.
    if (b < 32 || b > 126) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A colon or a double quote ends a translation early and "<" opens a hex
// section for a reader.
bool HasBreakingCharacter(const AOrvString& text) {
  return HasControlByte(text) || std::strpbrk(text.GetCString(), ":<>\"") != nullptr;
}

bool IsUsableTranslation(const AOrvString& text) {
  return Utf8Length(text) <= kMaxLocalizationLength && !HasBreakingCharacter(text);
}

ATranslationHolder::ATranslationHolder(const AOrvString& text) : fParts{text} {}

ATranslationHolder::ATranslationHolder(const std::list<AOrvString>& parts,
                                       const AStringTable* table,
                                       const std::list<AOrvString>* languages)
    : fParts(parts), fTable(table) {
  // The languages are copied, and null means the same as an empty list. The table is only pointed
  // to.
  if (languages != nullptr) {
    fLanguages = *languages;
  }
}

ATranslationHolder::ATranslationHolder(const ATranslationHolder& other) = default;

ATranslationHolder& ATranslationHolder::operator=(const ATranslationHolder& other) {
  if (this != &other) {
    fTable = other.fTable;
    fLanguages = other.fLanguages;
    fParts = other.fParts;
    // fWhole caches the joined parts. Clearing it makes the next WholeOriginal build it from the
    // new parts; otherwise the old text would live on.
    fWhole = AOrvString();
  }
  return *this;
}

const AOrvString& ATranslationHolder::WholeOriginal() const {
  // An empty cache means "not built yet", so a holder whose parts are all empty just joins them
  // again on each call. The returned reference points into the holder.
  if (fWhole.IsEmpty()) {
    AOrvString whole;
    for (const AOrvString& part : fParts) {
      whole.Append(part);
    }
    fWhole = whole;
  }
  return fWhole;
}

const std::list<AOrvString>* ATranslationHolder::LanguagesList() const {
  return fLanguages.empty() ? nullptr : &fLanguages;
}

std::size_t ATranslationHolder::LongestLanguagePrefix() const {
  if (fTable == nullptr) {
    return 0;
  }
  // The current language counts even when it is not listed, because Localize may add it later. If
  // it shortens to "en" and the list holds "de" and "zh_TW", the longest has 5 bytes and the point
  // makes 6.
  std::size_t longest =
      Utf8Length(fTable->LanguageToAbbreviation(fTable->GetCurrentLanguageName(), nullptr));
  for (const AOrvString& language : fLanguages) {
    longest = std::max(longest, Utf8Length(language));
  }
  return longest + 1;
}

// Needs a table: Localize tests for that before both of its calls.
AOrvString ATranslationHolder::Translate(AStreamWarningsProxy& sink,
                                         const AOrvString& language) const {
  bool known = false;
  AOrvString report = fTable->LanguageToAbbreviation(language, &known);
  AOrvString result;
  bool rejected = false;
  for (const AOrvString& part : fParts) {
    if (!fTable->IsLocalizable(part)) {
      result.Append(part);
      continue;
    }
    AOrvString answer = fTable->LocalizeToLanguage(part, language);
    if (answer.IsEmpty()) {
      sink.ReportLocalization("Not localized:", part, report, AStreamWarningsProxy::kNoNumber);
      // A missing answer costs only this part, which stays in the original language while the
      // others are still translated.
      result.Append(part);
    } else if (HasBreakingCharacter(answer)) {
      sink.ReportLocalization("Localization contains line feed", part, report,
                              AStreamWarningsProxy::kNoNumber);
      // Unlike a missing answer, a breaking character discards the whole text, including the parts
      // already translated.
      rejected = true;
      break;
    } else {
      result.Append(answer);
    }
  }
  if (!rejected) {
    // The limit holds for the joined text, as parts that fit singly can be too long together: 50
    // and 45 bytes make 95, reported as 15 too many.
    std::size_t n = Utf8Length(result);
    if (n <= kMaxLocalizationLength) {
      return result;
    }
    sink.ReportLocalization("Localization too long", WholeOriginal(), report,
                            n - kMaxLocalizationLength);
  }
  // Treated as missing: the untranslated text stands when it can.
  return IsUsableTranslation(WholeOriginal()) ? WholeOriginal() : AOrvString();
}

AOrvString ATranslationHolder::Localize(AStreamWarningsProxy& sink,
                                        const AOrvString& language) const {
  if (!language.IsEmpty()) {
    return fTable == nullptr ? AOrvString() : Translate(sink, language);
  }
  if (fTable == nullptr) {
    const AOrvString& whole = WholeOriginal();
    // Without a table there is no language line to move a non-ASCII text to, so such a text is
    // dropped.
    return IsSevenBit(whole) && IsUsableTranslation(whole) ? whole : AOrvString();
  }
  AOrvString current = fTable->GetCurrentLanguageName();
  AOrvString text = Translate(sink, current);
  if (!IsSevenBit(text)) {
    // Main lines are 7-bit: the current language gets its own line, first.
    fLanguages.push_front(fTable->LanguageToAbbreviation(current, nullptr));
    return AOrvString();
  }
  return text;
}

AStreamWarningsProxy& ATranslationSupporter::Write(AStreamWarningsProxy& sink) const {
  AOrvString text = fHolder.Localize(sink, AOrvString());
  // An empty text leaves out the separator as well, so no bare "/" is printed.
  if (!text.IsEmpty()) {
    sink << kTranslationSeparator << text;
  }
  return sink;
}

AStreamWarningsProxy& ATranslationSupporter::WriteLocalizations(AStreamWarningsProxy& sink,
                                                                const AOrvString& keyword) const {
  const std::list<AOrvString>* languages = fHolder.LanguagesList();
  if (languages == nullptr) {
    return sink;
  }
  // This walks the holder's own list. Localize with a non-empty language leaves that list alone;
  // only the main-line request adds to it.
  for (const AOrvString& language : *languages) {
    AOrvString text = fHolder.Localize(sink, language);
    if (!text.IsEmpty()) {
      sink << "*" << language << "." << keyword << " " << GetKeyName() << kTranslationSeparator
           << text << ":\"\"\n";
    }
  }
  return sink;
}

}  // namespace PPD

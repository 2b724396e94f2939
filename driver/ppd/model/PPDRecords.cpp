/*
 * Checks and writes the lines that belong to one PPD keyword: its default, its query, its main
 * entries and its parameters. AKeyWordRecorder owns these parts and hands each the keyword when
 * writing; a part adds its prefix, then lets its option and value write themselves. CheckIfValid
 * is meant to run before Write, as PPD::Commit does, since Write puts out its text whatever the
 * reports say. Both report to the same sink.
 */
#include "driver/ppd/model/PPDRecords.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace PPD {

const char* const AOption::kExtensionSeparator = ".";
const char* const ADefaultKeyWord::kPrefixString = "*Default";
const char* const AQueryKeyWord::kPrefixString = "*?";
const char* const AMainKeyWord::kPrefixString = "*";
const char* const AParamKeyWord::kPrefix = "*Param";

namespace {

// The most bytes a PPD reader takes in a keyword or an option.
constexpr unsigned long kMaxNameBytes = 40;
// The "warned" sets go to ReportBadSymbols and the "refused" sets to RequireSymbols. They differ:
// a space is refused in an option but not warned about.
const char* const kOptionWarned = "\n\":/";
const char* const kOptionRefused = "\":/ ";
const char* const kKeywordWarned = "/|\"\n\t";
const char* const kKeywordRefused = "/|\": .";

void WarnKeyword(AStreamWarningsProxy& sink, const AOrvString& keyword, unsigned long limit) {
  sink.ReportBadSymbols(keyword, true, kKeywordWarned);
  sink.ReportBadLength(keyword, limit);
}

}  // namespace

AOption::AOption(const AOrvString& name, const ATranslationHolder& translation, OptionsTypesT type,
                 const AOrvString& suffix)
    : ATranslationSupporter(translation), fName(name), fSuffix(suffix), fType(type) {}

AOption::AOption(const char* name, const ATranslationHolder& translation, OptionsTypesT type,
                 const AOrvString& suffix)
    : ATranslationSupporter(translation),
      fName(name != nullptr ? name : ""),
      fSuffix(suffix),
      fType(type) {}

AOption EmptyOption() { return AOption(AOrvString(), ATranslationHolder(AOrvString())); }

// The length and symbol checks all run before their results are combined, so the sink hears of
// each problem. The translation is checked only when they have passed.
bool AOption::CheckIfValid(AStreamWarningsProxy& sink) const {
  AOrvString text = fName;
  if (!fSuffix.IsEmpty()) {
    text.Append(kExtensionSeparator).Append(fSuffix);
  }
  bool tooLong = sink.ReportBadLength(text, kMaxNameBytes);
  bool badSymbols = sink.ReportBadSymbols(text, true, kOptionWarned);
  bool accepted = true;
  if (!fName.IsEmpty()) {
    // This is the text as Write puts it out. Subtracting the comparison takes one byte off the
    // limit for a marked option: 40 for a plain one, 39 for one with a "*" or "^" in front.
    AOrvString written = fName + fSuffix;
    // A reader counts the "*" or "^" before the name.
    accepted &= sink.RequireLength("Option", written, kMaxNameBytes - (fType != kPlainOption));
    accepted &= sink.RequireSymbols("Option", written, kOptionRefused);
  }
  return !tooLong && !badSymbols && accepted && ATranslationSupporter::CheckIfValid(sink);
}

// True for "Custom" and "custom.200x300" in any case, but not for "Customer": past the bare word,
// a dot must follow. Marked options are exempt.
bool AOption::IsReservedChoiceName() const {
  if (fType != kPlainOption) {
    return false;
  }
  std::string name = (fName + fSuffix).GetCString();
  for (char& c : name) {
    // tolower is undefined for negative values, which bytes above 127 are where char is signed.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name == "custom" || name.rfind("custom.", 0) == 0;
}

AStreamWarningsProxy& AOption::Write(AStreamWarningsProxy& sink, bool withoutTranslation) const {
  // Without a name not even the separating space is written, so the value follows the keyword
  // directly.
  if (fName.IsEmpty()) {
    return sink;
  }
  sink << " ";
  if (fType == kSymbolOption) {
    sink << ASymbolValue::kPrefix;
  } else if (fType == kKeywordOption) {
    sink << AMainKeyWord::kPrefixString;
  }
  AOrvString text = fName + fSuffix;
  // The results are not used here; the text is written regardless, and refusing the element is
  // left to the caller.
  sink.ReportBadLength(text, kMaxNameBytes);
  sink.ReportBadSymbols(text, true, kOptionWarned);
  sink << text;
  if (!withoutTranslation) {
    ATranslationSupporter::Write(sink);
  }
  return sink;
}

AStreamWarningsProxy& operator<<(AStreamWarningsProxy& sink, const AOption& option) {
  return option.Write(sink);
}

AStreamWarningsProxy& ADefaultKeyWord::Write(AStreamWarningsProxy& sink,
                                             const AOrvString& keyword) const {
  // The limit is 41 - 8 = 33, because the "*" of the prefix does not count: "Default" takes 7
  // bytes and 7 + 33 = 40.
  WarnKeyword(sink, keyword, 41 - std::strlen(kPrefixString));
  sink << kPrefixString << keyword << ":";
  // A default names a choice; its translation belongs to the choice's line.
  fOption.Write(sink, true);
  return sink << "\n";
}

AStreamWarningsProxy& AQueryKeyWord::Write(AStreamWarningsProxy& sink,
                                           const AOrvString& keyword) const {
  // One byte less than 40, for the "?" in front of the keyword.
  WarnKeyword(sink, keyword, 39);
  sink << kPrefixString << keyword;
  fValue.Write(sink);
  return sink << "\n";
}

AMainKeyWord::AMainKeyWord() : fOption(EmptyOption()) {}

// The entry owns a clone, so the caller's value may be a temporary.
AMainKeyWord::AMainKeyWord(const ABaseValue& value, const AOption& option)
    : fOption(option), fValue(value.Clone()) {}

AMainKeyWord::AMainKeyWord(const AMainKeyWord& other)
    : fOption(other.fOption), fValue(other.fValue ? other.fValue->Clone() : nullptr) {}

AMainKeyWord& AMainKeyWord::operator=(const AMainKeyWord& other) {
  if (this != &other) {
    fOption = other.fOption;
    // Clone runs before reset deletes the old value. If it throws, the old value survives, but
    // fOption has already changed.
    fValue.reset(other.fValue ? other.fValue->Clone() : nullptr);
  }
  return *this;
}

// Either an option or a value makes an entry count; AKeyWordRecorder skips empty ones both when
// checking and when writing.
bool AMainKeyWord::IsEmpty() const {
  return (fValue == nullptr || fValue->IsEmpty()) && fOption.IsEmpty();
}

bool AMainKeyWord::CheckIfValid(AStreamWarningsProxy& sink) const {
  if (!fOption.CheckIfValid(sink)) {
    return false;
  }
  if (fOption.IsReservedChoiceName()) {
    sink.ReportError("Option \"%s\" is kept by PPD readers for custom values.",
                     fOption.GetName().GetCString());
    return false;
  }
  return fValue != nullptr && fValue->CheckIfValid(sink);
}

// The localisations come after the line break because they are lines of their own; they need the
// keyword to build them.
AStreamWarningsProxy& AMainKeyWord::WriteLine(AStreamWarningsProxy& sink, const char* prefix,
                                              const AOrvString& keyword) const {
  WarnKeyword(sink, keyword, 40);
  sink << prefix << keyword;
  fOption.Write(sink);
  if (fValue != nullptr) {
    fValue->Write(sink);
  }
  sink << "\n";
  return fOption.WriteLocalizations(sink, keyword);
}

AStreamWarningsProxy& AMainKeyWord::Write(AStreamWarningsProxy& sink,
                                          const AOrvString& keyword) const {
  return WriteLine(sink, kPrefixString, keyword);
}

AStreamWarningsProxy& AParamKeyWord::Write(AStreamWarningsProxy& sink,
                                           const AOrvString& keyword) const {
  return WriteLine(sink, kPrefix, keyword);
}

// An empty query and an empty default mean "not set"; CheckIfValid and Write leave them out.
AKeyWordRecorder::AKeyWordRecorder(const AOrvString& keyword)
    : fKeyword(keyword), fQuery(AQuotedValue(AOrvString())), fDefault(EmptyOption()) {}

AKeyWordRecorder::AKeyWordRecorder(const char* keyword)
    : AKeyWordRecorder(AOrvString(keyword != nullptr ? keyword : "")) {}

void AKeyWordRecorder::CreateNextMain(const ABaseValue& value, const AOption& option) {
  fMains.emplace_back(value, option);
}

void AKeyWordRecorder::CreateNextParam(const ABaseValue& value, const AOption& option) {
  fParams.emplace_back(value, option);
}

// In the "check && valid" expressions the check stands first, so it runs even after an earlier
// failure and its reports are not lost.
bool AKeyWordRecorder::CheckIfValid(AStreamWarningsProxy& sink) const {
  bool valid = !sink.ReportBadSymbols(fKeyword, true, nullptr);
  // The longest written prefix, "*" included: "*?" 2, "*Default" 8, "*" 1, "*Param" 6. With a
  // default the keyword may have 40 - 8 = 32 bytes here, while the reader's count below, 7, allows
  // 33.
  std::size_t longest = 0;
  // Bytes a PPD reader counts before the keyword ("Default", "Param", "?",
  // "ll." of a translation line), for the reader's 40-byte limit.
  std::size_t readerPrefix = 0;
  bool writes = false;
  if (!fQuery.IsEmpty()) {
    longest = 2;
    readerPrefix = 1;
    writes = true;
    valid = fQuery.CheckIfValid(sink) && valid;
  }
  if (!fDefault.IsEmpty()) {
    longest = std::max<std::size_t>(longest, 8);
    readerPrefix = std::max<std::size_t>(readerPrefix, 7);
    writes = true;
    valid = fDefault.CheckIfValid(sink) && valid;
  }
  // Generic because the two lists hold different types. A list of empty entries still raises
  // longest, but only an entry that will be written sets writes and readerPrefix.
  auto checkEntries = [&](const auto& entries, std::size_t prefix, std::size_t reader) {
    if (entries.empty()) {
      return;
    }
    longest = std::max(longest, prefix);
    for (const AMainKeyWord& entry : entries) {
      if (entry.IsEmpty()) {
        continue;
      }
      writes = true;
      readerPrefix = std::max(readerPrefix, reader);
      // The keyword is repeated in translation lines, so a language prefix longer than "Default"
      // or "Param" lowers the limit further.
      readerPrefix =
          std::max(readerPrefix, entry.GetOption().GetTranslation().LongestLanguagePrefix());
      valid = entry.CheckIfValid(sink) && valid;
    }
  };
  checkEntries(fMains, 1, 0);
  checkEntries(fParams, 6, 5);
  if (sink.ReportBadLength(fKeyword, 40 - longest)) {
    valid = false;
  }
  // With nothing to write, the keyword reaches no line, so these stricter checks are skipped.
  if (writes) {
    std::string bytes = fKeyword.GetCString();
    // After the "*" of a main line, a leading "%" would turn the line into a PPD comment.
    if (bytes.empty() || bytes[0] == '%') {
      sink.ReportError("Keyword \"%s\" cannot start a PPD line.",
                       AStreamWarningsProxy::Printable(bytes).c_str());
      valid = false;
    }
    valid = sink.RequireSymbols("Keyword", fKeyword, kKeywordRefused) && valid;
    valid = sink.RequireLength("Keyword", fKeyword, kMaxNameBytes - readerPrefix) && valid;
  }
  return valid;
}

// Each part ends its own line, so the indent is written before each part. Entries keep the order
// in which they were created.
AStreamWarningsProxy& AKeyWordRecorder::Write(AStreamWarningsProxy& sink,
                                              const AOrvString& indent) const {
  if (!fDefault.IsEmpty()) {
    sink << indent;
    fDefault.Write(sink, fKeyword);
  }
  if (!fQuery.IsEmpty()) {
    sink << indent;
    fQuery.Write(sink, fKeyword);
  }
  for (const AMainKeyWord& entry : fMains) {
    if (!entry.IsEmpty()) {
      sink << indent;
      entry.Write(sink, fKeyword);
    }
  }
  for (const AParamKeyWord& entry : fParams) {
    if (!entry.IsEmpty()) {
      sink << indent;
      entry.Write(sink, fKeyword);
    }
  }
  return sink;
}

}  // namespace PPD

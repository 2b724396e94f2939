// NSString(DMDataStoreStringExtension): the path notation of the data store.
#include "devicemodel/base/DMCategories.h"

const char* const kDMDataStoreDomainNameFormat = "domain[@name=\"%@\"]";
const char* const kDMDataStoreItemPathFormat = "item[@key=\"%@\"]";
const char* const kDMDataStoreDomainName = "domain[@name=\"";
const char* const kDMDataStoreItemKeyName = "item[@key=\"";

namespace {

// A scanner of text as the platform's scanner reads: white space and line
// ends are skipped before each step.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : fText(text), fChars(Utf8Characters(text)) {}

  // Skips blanks, then takes `s` when the text goes on with it.
  bool ScanString(std::string_view s) {
    Skip();
    if (fText.substr(Offset()).substr(0, s.size()) != s) return false;
    Advance(Offset() + s.size());
    return true;
  }
  // Skips blanks, then takes the text up to `s` (or to the end); false when
  // that is nothing.
  bool ScanUpToString(std::string_view s, std::string* out) {
    Skip();
    const std::size_t from = Offset();
    const std::size_t at = fText.find(s, from);
    const std::size_t to = at == std::string_view::npos ? fText.size() : at;
    if (to == from) return false;
    *out = std::string(fText.substr(from, to - from));
    Advance(to);
    return true;
  }
  bool IsAtEnd() {
    std::size_t k = fNext;
    while (k < fChars.size() && Blank(fChars[k].character)) ++k;
    return k == fChars.size();
  }

 private:
  static bool Blank(char32_t c) {
    return NSCharacterSet::WhitespaceAndNewlineCharacterSet().CharacterIsMember(c);
  }
  void Skip() {
    while (fNext < fChars.size() && Blank(fChars[fNext].character)) ++fNext;
  }
  std::size_t Offset() const { return fNext < fChars.size() ? fChars[fNext].offset : fText.size(); }
  void Advance(std::size_t offset) {
    while (fNext < fChars.size() && fChars[fNext].offset < offset) ++fNext;
  }

  std::string_view fText;
  std::vector<Utf8Character> fChars;
  std::size_t fNext = 0;
};

}  // namespace

std::string StringByConvertingToDataStoreDomainName(std::string_view name) {
  return StringWithFormat(kDMDataStoreDomainNameFormat, name);
}

std::string StringByConvertingToDataStoreItemPath(std::string_view key) {
  return StringWithFormat(kDMDataStoreItemPathFormat, key);
}

std::string StringByAppendingDataStorePathComponent(std::string_view path, std::string_view key) {
  return StringWithFormat("%@/item[@key=\"%@\"]", path, key);
}

std::optional<std::string> DataStoreDomainName(std::string_view path) {
  Scanner scanner(path);
  std::string name;
  if (!scanner.ScanString(kDMDataStoreDomainName) || !scanner.ScanUpToString("\"", &name)) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::vector<std::string>> DataStoreKeyList(std::string_view path) {
  Scanner scanner(path);
  std::string text;
  if (scanner.ScanString(kDMDataStoreDomainName)) {
    if (!scanner.ScanUpToString("\"", &text) || !scanner.ScanString("\"]/")) return std::nullopt;
  }
  std::vector<std::string> keys;
  while (scanner.ScanString(kDMDataStoreItemKeyName)) {
    if (!scanner.ScanUpToString("\"", &text) || !scanner.ScanString("\"]")) return std::nullopt;
    keys.push_back(text);
    if (!scanner.IsAtEnd() && !scanner.ScanString("/")) return std::nullopt;
  }
  if (keys.empty()) return std::nullopt;
  return keys;
}

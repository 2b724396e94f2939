/*
 * Builder calls fill an option table, and Parse then walks the words once, left to right, matching
 * each against it. A taker answers with an empty string for accepted; other text becomes the
 * fault's message. Results leave through the takers alone, so what was taken before a fault stays
 * written.
 */
#include "tools/common/Arguments.h"

#include <algorithm>

namespace orv::tools {

int Usage::Refuse(std::ostream& err, const std::string& message) const {
  if (!message.empty()) err << tool << ": " << message << "\n";
  err << text;
  err.flush();
  return kUsageStatus;
}

Arguments& Arguments::Value(const char* name, Take take) {
  fOptions.push_back({name, true, false, std::move(take)});
  return *this;
}

Arguments& Arguments::Flag(const char* name, bool& out) {
  fOptions.push_back({name, false, false, [&out](const std::string&) {
                        out = true;
                        return std::string();
                      }});
  return *this;
}

Arguments& Arguments::Texts(const char* name, std::vector<std::string>& out) {
  return Value(name, [&out](const std::string& value) {
    out.push_back(value);
    return std::string();
  });
}

Arguments& Arguments::Once() {
  // Marks the newest entry, so it must directly follow its option; on an empty table it does
  // nothing.
  if (!fOptions.empty()) fOptions.back().once = true;
  return *this;
}

Arguments& Arguments::Words(Take take) {
  fWords = std::move(take);
  return *this;
}

Arguments& Arguments::Words(std::vector<std::string>& out) {
  return Words([&out](const std::string& word) {
    out.push_back(word);
    return std::string();
  });
}

bool Arguments::IsOptionWord(const std::string& word) const {
  // A word shorter than the prefix never matches: with "--", "-v" is a plain word.
  return word != "-" && word.compare(0, fPrefix.size(), fPrefix) == 0;
}

Fault Arguments::Parse(const std::vector<std::string>& words) const {
  std::vector<bool> given(fOptions.size(), false);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The table is searched before the prefix is looked at; of duplicate names the first wins.
    const auto option = std::find_if(fOptions.begin(), fOptions.end(),
                                     [&word](const Option& o) { return o.name == word; });
    std::string refused;
    if (option == fOptions.end()) {
      if (!fWords || IsOptionWord(word)) return {Fault::kUnknown, word, "unknown option " + word};
      refused = fWords(word);
    } else {
      // Guards the ++i below, and comes before the repeat check: "--table T --table" gives
      // kNoValue.
      if (option->valued && i + 1 == words.size()) {
        return {Fault::kNoValue, word, word + " needs a value"};
      }
      const std::size_t index = std::size_t(option - fOptions.begin());
      if (option->once && given[index]) return {Fault::kRepeated, word, word + " is given twice"};
      given[index] = true;
      refused = option->take(option->valued ? words[++i] : std::string());
    }
    if (!refused.empty()) return {Fault::kRefused, word, refused};
  }
  return {};
}

}  // namespace orv::tools

/*
 * Turns one line of status text into a Core Foundation value whose type depends on the key. The
 * key selects a form from a fixed table, the text is split at white space, and the branch for that
 * form checks the words and builds a string, number, boolean, array or dictionary. A word that
 * fails its check rejects the whole text, so no partly parsed list is returned. Each successful
 * result carries a reference for the caller.
 */
#include "driver/status/StatusValueText.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/CF_auto_ptr.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

enum class Form {
  kText,
  kUnsigned,
  kBoolean,
  kTags,
  kCartridgeError,
  kSupplies,
  kNumbers,
  kMediaSources
};

// A key missing from the table falls back to plain text, so a new typed key must be added here or
// its value stays a string.
Form FormOf(const std::string& key) {
  static const std::map<std::string, Form> forms = {
      {"check-sequence", Form::kTags},
      {"missing-pens", Form::kTags},
      {"missing-supplies", Form::kTags},
      {"unsupported-cartridges", Form::kTags},
      {"pens-count", Form::kUnsigned},
      {"supplies-count", Form::kUnsigned},
      {"reserve-mode-supported", Form::kBoolean},
      {"duplexer-present", Form::kBoolean},
      {"pens-error", Form::kCartridgeError},
      {"supplies-error", Form::kCartridgeError},
      {"supplies-configuration", Form::kSupplies},
      {"drop-volumes", Form::kNumbers},
      {"mediasource-info", Form::kMediaSources},
  };
  auto found = forms.find(key);
  return found == forms.end() ? Form::kText : found->second;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The whole word must be used up: "12" gives 12, while "12x" and "" fail. Clearing errno first
// matters because strtol sets it on overflow but does not reset it on success.
bool Number(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

// "true" or "false".
bool BooleanText(const std::string& text, bool& value) {
  if (text != "true" && text != "false") return false;
  value = text == "true";
  return true;
}

// Adds the reference that the caller releases, so the value outlives the local array or dictionary
// it was taken from. The null test is needed because CFRetain must not be given null.
CFTypeRef Retained(CFTypeRef value) { return value != nullptr ? CFRetain(value) : nullptr; }

CFTypeRef NumberValue(long value) { return CFNumberCreate(nullptr, kCFNumberLongType, &value); }

// Starts at word `from`, which lets a caller skip leading words that are not tags. A word that
// cannot be made into a CFString is left out, not stored as null.
AArray TagArray(const std::vector<std::string>& words, std::size_t from) {
  AArray array;
  for (std::size_t i = from; i < words.size(); ++i) {
    CF_auto_ptr<CFStringRef> tag(
        CFStringCreateWithCString(nullptr, words[i].c_str(), kCFStringEncodingUTF8));
    if (tag.get() != nullptr) array.Append(tag.get());
  }
  return array;
}

}  // namespace

CFTypeRef CreateStatusValueFromText(const AOrvString& key, CFStringRef text) {
  if (text == nullptr) return nullptr;
  std::string value;
  // A failed conversion to UTF-8 becomes a null result here, so the exception does not reach the
  // caller.
  try {
    value = AOrvString(text).GetCString(kCFStringEncodingUTF8);
  } catch (...) {
    return nullptr;
  }
  std::vector<std::string> words = Words(value);
  switch (FormOf(key.GetCString(kCFStringEncodingUTF8))) {
    case Form::kText:
      // Returns the original string, not one rebuilt from the words, so blanks inside and around
      // it survive.
      return CFRetain(text);
    case Form::kUnsigned: {
      long number = 0;
      // Blanks around the number are harmless because the split removed them, but a second word
      // rejects the text.
      if (words.size() != 1 || !Number(words[0], number)) return nullptr;
      if (number < 0) return nullptr;
      return NumberValue(number);
    }
    case Form::kBoolean: {
      bool flag = false;
      if (words.size() != 1 || !BooleanText(words[0], flag)) return nullptr;
      return CFRetain(flag ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case Form::kTags:
      return Retained(TagArray(words, 0).GetCFArray());
    case Form::kCartridgeError: {
      ADictionary error;
      // "low K C" gives state "low" and colors [K, C]. Blank text skips both entries and gives a
      // dictionary without them.
      if (!words.empty()) {
        error.SetData(AOrvString("state"), AOrvString(words[0].c_str(), kCFStringEncodingUTF8));
        error.SetData(AOrvString("colors"), TagArray(words, 1));
      }
      return Retained(error.GetCFDictionary());
    }
    case Form::kSupplies: {
      AArray supplies;
      for (const std::string& word : words) {
        ADictionary supply;
        std::size_t colon = word.find(':');
        // Without a colon, find gives npos and substr takes the whole word. "K:12" gives color K
        // and volume 12, "K" gives a color alone, and ":12" and "K:" reject the text.
        std::string pen = word.substr(0, colon);
        if (pen.empty()) return nullptr;
        supply.SetData(AOrvString("color"), AOrvString(pen.c_str(), kCFStringEncodingUTF8));
        if (colon != std::string::npos) {
          long volume = 0;
          if (!Number(word.substr(colon + 1), volume)) return nullptr;
          supply.SetData(AOrvString("drop-volume"), volume);
        }
        supplies.Append(supply.GetCFDictionary());
      }
      return Retained(supplies.GetCFArray());
    }
    case Form::kMediaSources: {
      AArray sources;
      for (const std::string& word : words) {
        ADictionary source;
        std::size_t colon = word.find(':');
        long type = 0;
        if (!Number(word.substr(0, colon), type)) return nullptr;
        source.SetData(AOrvString("mediasource-type"), type);
        // The presence entry is added only when a colon is there, so a reader can tell "not
        // stated" from false.
        if (colon != std::string::npos) {
          bool present = false;
          if (!BooleanText(word.substr(colon + 1), present)) return nullptr;
          source.SetData(AOrvString("mediasource-present"), present);
        }
        sources.Append(source.GetCFDictionary());
      }
      return Retained(sources.GetCFArray());
    }
    case Form::kNumbers: {
      AArray numbers;
      for (const std::string& word : words) {
        long number = 0;
        if (!Number(word, number)) return nullptr;
        // Holds the new number's own reference for the length of this pass.
        CF_auto_ptr<CFTypeRef> item(NumberValue(number));
        numbers.Append(item.get());
      }
      return Retained(numbers.GetCFArray());
    }
  }
  return nullptr;
}

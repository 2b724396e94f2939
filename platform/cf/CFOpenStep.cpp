// The old text form of property lists and .strings files.
#include <string>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFPropertyListInternal.h"

namespace {

using orv::cf::CFHolder;

bool IsBareChar(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

int Hex(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive-descent parser over one text. Each parsing method starts at fAt and leaves it just
// past what it read. A null result means failure, with the reason already recorded by Fail, so
// callers simply return null; any other result is owned by the caller.
class Parser {
 public:
  Parser(std::u16string_view text, std::string* error) : fText(text), fError(error) {}

  CFPropertyListRef Top() {
    SkipSpace();
    if (fAt == fText.size()) return Fail("empty text");
    size_t start = fAt;
    // A strings file: a bare key followed by '=' or ';'.
    if (fText[fAt] != '{' && fText[fAt] != '(' && fText[fAt] != '<') {
      // Look-ahead only: the string is thrown away and the position rewound, since the character
      // after it decides between a strings file and a single value. A text of just `hello` is
      // therefore a valid string property list.
      CFHolder<CFStringRef> first(String());
      if (!first) return nullptr;
      SkipSpace();
      if (fAt < fText.size() && (fText[fAt] == '=' || fText[fAt] == ';')) {
        fAt = start;
        fLine = 1;
        return Entries(0, false);
      }
      fAt = start;
      fLine = 1;
    }
    CFPropertyListRef v = Value(0);
    if (!v) return nullptr;
    SkipSpace();
    if (fAt != fText.size()) {
      CFRelease(v);
      return Fail("text after the end of the property list");
    }
    return v;
  }

 private:
  CFPropertyListRef Fail(const char* why) {
    // Keeps the first message; a string that is not empty on entry is left as it is.
    if (fError && fError->empty()) *fError = "line " + std::to_string(fLine) + ": " + why;
    return nullptr;
  }

  void SkipSpace() {
    while (fAt < fText.size()) {
      char16_t c = fText[fAt];
      if (c == '\n') {
        // Only '\n' counts as a line, so a CR LF pair counts once.
        ++fLine, ++fAt;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == 0xFEFF) {
        ++fAt;
      } else if (c == '/' && fAt + 1 < fText.size() && fText[fAt + 1] == '/') {
        while (fAt < fText.size() && fText[fAt] != '\n') ++fAt;
      } else if (c == '/' && fAt + 1 < fText.size() && fText[fAt + 1] == '*') {
        size_t end = fText.find(u"*/", fAt + 2);
        // An unclosed comment runs to the end of the text: `end + 2` below then equals the size.
        // The subtraction cannot wrap, since the opening pair is already two characters.
        if (end == std::u16string_view::npos) end = fText.size() - 2;
        for (size_t k = fAt; k < end + 2 && k < fText.size(); ++k) {
          if (fText[k] == '\n') ++fLine;
        }
        fAt = end + 2;
      } else {
        break;
      }
    }
  }

  CFPropertyListRef Value(int depth) {
    // Lists and dictionaries call back into Value one level deeper, so this limit bounds the
    // recursion and with it the stack use.
    if (depth > orv::cf::kMaxPlistDepth) return Fail("nested too deeply");
    SkipSpace();
    if (fAt >= fText.size()) return Fail("a value is missing");
    switch (fText[fAt]) {
      case '{': {
        ++fAt;
        return Entries(depth + 1, true);
      }
      case '(':
        ++fAt;
        return List(depth + 1);
      case '<':
        ++fAt;
        return Data();
      default:
        return String();
    }
  }

  // key = value; ... up to '}' (braced) or the end of the text.
  CFPropertyListRef Entries(int depth, bool braced) {
    // The holder releases the partly filled dictionary on every early return; release() hands it
    // to the caller.
    CFHolder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (;;) {
      SkipSpace();
      if (fAt >= fText.size()) {
        if (braced) return Fail("'}' is missing");
        return d.release();
      }
      if (braced && fText[fAt] == '}') {
        ++fAt;
        return d.release();
      }
      CFHolder<CFStringRef> key(String());
      if (!key) return nullptr;
      SkipSpace();
      CFHolder<CFTypeRef> value;
      if (!braced && fAt < fText.size() && fText[fAt] == ';') {
        // The extra retain gives `value` a reference of its own, as both holders release theirs.
        // Inside braces this short form is refused.
        value.reset(CFRetain(key.get()));  // "key"; stands for "key" = "key";
      } else {
        if (fAt >= fText.size() || fText[fAt] != '=') return Fail("'=' is missing");
        ++fAt;
        value.reset(Value(depth));
        if (!value) return nullptr;
        SkipSpace();
      }
      // The last entry needs its ';' too: {a = 1;} is read, {a = 1} fails. The 1 becomes a string,
      // as this form has no numbers.
      if (fAt >= fText.size() || fText[fAt] != ';') return Fail("';' is missing");
      ++fAt;
      // A repeated key replaces the earlier value.
      CFDictionarySetValue(d.get(), key.get(), value.get());
    }
  }

  CFPropertyListRef List(int depth) {
    CFHolder<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    SkipSpace();
    if (fAt < fText.size() && fText[fAt] == ')') {
      ++fAt;
      return a.release();
    }
    for (;;) {
      CFHolder<CFTypeRef> v(Value(depth));
      if (!v) return nullptr;
      CFArrayAppendValue(a.get(), v.get());
      SkipSpace();
      if (fAt >= fText.size()) return Fail("')' is missing");
      if (fText[fAt] == ')') {
        ++fAt;
        return a.release();
      }
      if (fText[fAt] != ',') return Fail("',' is missing");
      ++fAt;
      SkipSpace();
      // One comma may follow the last element: (a, b,) has two elements, while (a,,) fails because
      // Value finds no string at the second comma.
      if (fAt < fText.size() && fText[fAt] == ')') {
        ++fAt;
        return a.release();
      }
    }
  }

  CFPropertyListRef Data() {
    std::string bytes;
    // The first digit of an unfinished byte, or -1 between bytes. For <0f bd> the digits 0 and 15
    // give 15, then 11 and 13 give 189.
    int high = -1;
    for (;;) {
      // Runs before each digit, so spaces, line breaks and comments may stand even between the two
      // digits of a byte.
      SkipSpace();
      if (fAt >= fText.size()) return Fail("'>' is missing");
      char16_t c = fText[fAt++];
      if (c == '>') break;
      int v = Hex(c);
      if (v < 0) return Fail("a data byte is not hexadecimal");
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(char(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) return Fail("data has an odd number of digits");
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                        CFIndex(bytes.size()));
  }

  CFStringRef String() {
    if (fAt >= fText.size()) return static_cast<CFStringRef>(Fail("a string is missing"));
    std::u16string out;
    if (fText[fAt] != '"') {
      while (fAt < fText.size() && IsBareChar(fText[fAt])) out.push_back(fText[fAt++]);
      // A bare string cannot be empty, which also stops stray punctuation here; an empty string
      // has to be written as "".
      if (out.empty()) return static_cast<CFStringRef>(Fail("unexpected character"));
      return orv::cf::MakeString(std::move(out));
    }
    ++fAt;
    for (;;) {
      if (fAt >= fText.size()) return static_cast<CFStringRef>(Fail("'\"' is missing"));
      char16_t c = fText[fAt++];
      if (c == '"') break;
      // A quoted string may span lines; the line break stays in the text and is counted for error
      // messages.
      if (c == '\n') ++fLine;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (fAt >= fText.size()) return static_cast<CFStringRef>(Fail("'\"' is missing"));
      c = fText[fAt++];
      switch (c) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case 'U':
        case 'u': {
          char16_t v = 0;
          for (int k = 0; k < 4; ++k) {
            int h = fAt < fText.size() ? Hex(fText[fAt]) : -1;
            if (h < 0) return static_cast<CFStringRef>(Fail("bad \\u escape"));
            v = char16_t(v * 16 + h);
            ++fAt;
          }
          out.push_back(v);
          break;
        }
        default:
          // Up to three octal digits: \101 goes 1, 8, 65, which is 'A'. \777 makes 511 and is
          // masked to 255. An 8 or 9 ends the escape and is read as an ordinary character.
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && fAt < fText.size() && fText[fAt] >= '0' && fText[fAt] <= '7';
                 ++k)
              v = v * 8 + (fText[fAt++] - '0');
            out.push_back(char16_t(v & 0xFF));
          } else {
            out.push_back(c);  // \" \\ and any other character itself
          }
      }
    }
    return orv::cf::MakeString(std::move(out));
  }

  // A view, not a copy: the caller's text must outlive the parser.
  std::u16string_view fText;
  std::string* fError;
  size_t fAt = 0;
  int fLine = 1;
};

}  // namespace

namespace orv::cf {

CFPropertyListRef ParseOpenStep(std::u16string_view text, std::string* error) {
  // Stands in when the caller wants no message, so that Fail has somewhere to write.
  std::string local;
  Parser p(text, error ? error : &local);
  return p.Top();
}

}  // namespace orv::cf

// The old text form of property lists and .strings files.
#include <string>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFPropertyListInternal.h"

namespace {

using orv::cf::Owned;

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

class Parser {
 public:
  Parser(std::u16string_view text, std::string* error) : s_(text), error_(error) {}

  CFPropertyListRef Top() {
    SkipSpace();
    if (at_ == s_.size()) return Fail("empty text");
    size_t start = at_;
    // A strings file: a bare key followed by '=' or ';'.
    if (s_[at_] != '{' && s_[at_] != '(' && s_[at_] != '<') {
      Owned<CFStringRef> first(String());
      if (!first) return nullptr;
      SkipSpace();
      if (at_ < s_.size() && (s_[at_] == '=' || s_[at_] == ';')) {
        at_ = start;
        line_ = 1;
        return Entries(0, false);
      }
      at_ = start;
      line_ = 1;
    }
    CFPropertyListRef v = Value(0);
    if (!v) return nullptr;
    SkipSpace();
    if (at_ != s_.size()) {
      CFRelease(v);
      return Fail("text after the end of the property list");
    }
    return v;
  }

 private:
  CFPropertyListRef Fail(const char* why) {
    if (error_ && error_->empty()) *error_ = "line " + std::to_string(line_) + ": " + why;
    return nullptr;
  }

  void SkipSpace() {
    while (at_ < s_.size()) {
      char16_t c = s_[at_];
      if (c == '\n') {
        ++line_, ++at_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == 0xFEFF) {
        ++at_;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '/') {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
        size_t end = s_.find(u"*/", at_ + 2);
        if (end == std::u16string_view::npos) end = s_.size() - 2;
        for (size_t k = at_; k < end + 2 && k < s_.size(); ++k) {
          if (s_[k] == '\n') ++line_;
        }
        at_ = end + 2;
      } else {
        break;
      }
    }
  }

  CFPropertyListRef Value(int depth) {
    if (depth > orv::cf::kMaxPlistDepth) return Fail("nested too deeply");
    SkipSpace();
    if (at_ >= s_.size()) return Fail("a value is missing");
    switch (s_[at_]) {
      case '{': {
        ++at_;
        return Entries(depth + 1, true);
      }
      case '(':
        ++at_;
        return List(depth + 1);
      case '<':
        ++at_;
        return Data();
      default:
        return String();
    }
  }

  // key = value; ... up to '}' (braced) or the end of the text.
  CFPropertyListRef Entries(int depth, bool braced) {
    Owned<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (;;) {
      SkipSpace();
      if (at_ >= s_.size()) {
        if (braced) return Fail("'}' is missing");
        return d.release();
      }
      if (braced && s_[at_] == '}') {
        ++at_;
        return d.release();
      }
      Owned<CFStringRef> key(String());
      if (!key) return nullptr;
      SkipSpace();
      Owned<CFTypeRef> value;
      if (!braced && at_ < s_.size() && s_[at_] == ';') {
        value.reset(CFRetain(key.get()));  // "key"; stands for "key" = "key";
      } else {
        if (at_ >= s_.size() || s_[at_] != '=') return Fail("'=' is missing");
        ++at_;
        value.reset(Value(depth));
        if (!value) return nullptr;
        SkipSpace();
      }
      if (at_ >= s_.size() || s_[at_] != ';') return Fail("';' is missing");
      ++at_;
      CFDictionarySetValue(d, key.get(), value.get());
    }
  }

  CFPropertyListRef List(int depth) {
    Owned<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    SkipSpace();
    if (at_ < s_.size() && s_[at_] == ')') {
      ++at_;
      return a.release();
    }
    for (;;) {
      Owned<CFTypeRef> v(Value(depth));
      if (!v) return nullptr;
      CFArrayAppendValue(a, v.get());
      SkipSpace();
      if (at_ >= s_.size()) return Fail("')' is missing");
      if (s_[at_] == ')') {
        ++at_;
        return a.release();
      }
      if (s_[at_] != ',') return Fail("',' is missing");
      ++at_;
      SkipSpace();
      if (at_ < s_.size() && s_[at_] == ')') {
        ++at_;
        return a.release();
      }
    }
  }

  CFPropertyListRef Data() {
    std::string bytes;
    int high = -1;
    for (;;) {
      SkipSpace();
      if (at_ >= s_.size()) return Fail("'>' is missing");
      char16_t c = s_[at_++];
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
    if (at_ >= s_.size()) return static_cast<CFStringRef>(Fail("a string is missing"));
    std::u16string out;
    if (s_[at_] != '"') {
      while (at_ < s_.size() && IsBareChar(s_[at_])) out.push_back(s_[at_++]);
      if (out.empty()) return static_cast<CFStringRef>(Fail("unexpected character"));
      return orv::cf::MakeString(std::move(out));
    }
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return static_cast<CFStringRef>(Fail("'\"' is missing"));
      char16_t c = s_[at_++];
      if (c == '"') break;
      if (c == '\n') ++line_;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= s_.size()) return static_cast<CFStringRef>(Fail("'\"' is missing"));
      c = s_[at_++];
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
            int h = at_ < s_.size() ? Hex(s_[at_]) : -1;
            if (h < 0) return static_cast<CFStringRef>(Fail("bad \\u escape"));
            v = char16_t(v * 16 + h);
            ++at_;
          }
          out.push_back(v);
          break;
        }
        default:
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '7'; ++k)
              v = v * 8 + (s_[at_++] - '0');
            out.push_back(char16_t(v & 0xFF));
          } else {
            out.push_back(c);  // \" \\ and any other character itself
          }
      }
    }
    return orv::cf::MakeString(std::move(out));
  }

  std::u16string_view s_;
  std::string* error_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

namespace orv::cf {

CFPropertyListRef ParseOpenStep(std::u16string_view text, std::string* error) {
  std::string local;
  Parser p(text, error ? error : &local);
  return p.Top();
}

}  // namespace orv::cf

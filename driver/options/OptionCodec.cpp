#include "driver/options/OptionCodec.h"

#include <cstring>
#include <string>

#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::CF_auto_ptr;

AOptionEntityTypeTable::Row const AOptionEntityTypeTable::sTable[] = {
    {kEntityTypeString, 's', false, "..s."},    {kEntityTypeNumber, 'n', false, "..n."},
    {kEntityTypeBoolean, 'b', false, "..b."},   {kEntityTypeArray, 'a', true, "..a."},
    {kEntityTypeDictionary, 'd', true, "..d."}, {-1, 0, false, nullptr},
};

AOptionEntityTypeTable::Row const* AOptionEntityTypeTable::LookupByEnum(int type) {
  for (Row const* row = sTable; row->type != -1; ++row) {
    if (row->type == type) {
      return row;
    }
  }
  return nullptr;
}

AOptionEntityTypeTable::Row const* AOptionEntityTypeTable::LookupBySym(int letter) {
  for (Row const* row = sTable; row->type != -1; ++row) {
    if (row->letter == letter) {
      return row;
    }
  }
  return nullptr;
}

namespace {

[[noreturn]] void ThrowSyntax() { throw AOrvBadParameterException("Invalid option syntax"); }

CFStringRef CreateUTF8String(char const* bytes, size_t length) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<UInt8 const*>(bytes),
                                 static_cast<CFIndex>(length), kCFStringEncodingUTF8, false);
}

}  // namespace

// ---- decoder ----

AOptionDecoder::AOptionDecoder(char const* name, char const* value) { Reset(name, value); }

AOptionDecoder& AOptionDecoder::Reset(char const* name, char const* value) {
  start_ = name;
  cursor_ = name;
  value_ = value;
  position_ = name != nullptr ? Position::kName : Position::kDone;
  keysRead_ = 0;
  return *this;
}

void AOptionDecoder::RequireName() const {
  if (position_ != Position::kName || cursor_ == nullptr) {
    ThrowSyntax();
  }
}

CFStringRef AOptionDecoder::ReadKey() {
  RequireName();
  if (++keysRead_ > kOptionPathMaxKeys) {
    ThrowSyntax();
  }
  char const* end = std::strstr(cursor_, kEndOfKey);
  char const* next;
  if (end != nullptr) {
    next = end + std::strlen(kEndOfKey);
  } else {
    end = cursor_ + std::strlen(cursor_);
    next = end;
  }
  CFStringRef key = CreateUTF8String(cursor_, static_cast<size_t>(end - cursor_));
  if (key == nullptr) {
    ThrowSyntax();
  }
  cursor_ = next;
  return key;
}

EntityType AOptionDecoder::ReadEntityType() {
  RequireName();
  char letter = cursor_[0];
  if (letter == '\0') {
    position_ = Position::kValue;
    return GetEntityTypeDefault();
  }
  if (cursor_[1] != '.') {
    ThrowSyntax();
  }
  cursor_ += 2;
  AOptionEntityTypeTable::Row const* row = AOptionEntityTypeTable::LookupBySym(letter);
  if (row == nullptr) {
    throw AOrvBadParameterException("Invalid option syntax: unknown entity type");
  }
  if (!row->holdsEntries) {
    position_ = Position::kValue;
  }
  return static_cast<EntityType>(row->type);
}

EntityType AOptionDecoder::GetEntityTypeDefault() { return kEntityTypeString; }

CFStringRef AOptionDecoder::ReadStringValue() {
  if (position_ != Position::kValue) {
    ThrowSyntax();
  }
  position_ = Position::kDone;
  cursor_ = nullptr;
  char const* value = value_ != nullptr ? value_ : "";
  return CreateUTF8String(value, std::strlen(value));
}

CFNumberRef AOptionDecoder::ReadNumberValue() {
  CF_auto_ptr<CFStringRef> text(ReadStringValue());
  if (!text) {
    return nullptr;
  }
  char const* value = value_ != nullptr ? value_ : "";
  CFNumberRef number;
  if (value[std::strspn(value, "0123456789-+")] == '\0') {
    SInt32 integer = CFStringGetIntValue(text.get());
    number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &integer);
  } else {
    double real = CFStringGetDoubleValue(text.get());
    number = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &real);
  }
  return number;
}

CFBooleanRef AOptionDecoder::ReadBooleanValue() {
  CF_auto_ptr<CFStringRef> text(ReadStringValue());
  if (!text) {
    return nullptr;
  }
  bool isTrue =
      CFStringCompare(text.get(), CFSTR("true"), kCFCompareCaseInsensitive) == kCFCompareEqualTo;
  return static_cast<CFBooleanRef>(CFRetain(isTrue ? kCFBooleanTrue : kCFBooleanFalse));
}

// ---- encoders ----

void AOptionEncoder::WriteKey(CFStringRef key) {
  if (key == nullptr) {
    throw AOrvBadParameterException("NULL pointer for key passed");
  }
  BeginOption();
  WriteString(key);
}

void AOptionEncoder::WriteEntityType(EntityType type) {
  AOptionEntityTypeTable::Row const* row = AOptionEntityTypeTable::LookupByEnum(type);
  if (row == nullptr) {
    throw AOrvBadParameterException("Invalid option syntax: unknown entity type");
  }
  if (row->type != kEntityTypeString) {
    WriteCString(row->marker);
  }
}

void AOptionEncoder::WriteStringValue(CFStringRef value) {
  if (value == nullptr) {
    throw AOrvBadParameterException("NULL pointer for value passed");
  }
  WriteCString("=");
  // Escape what would end the value or start a quoted or collection value.
  CF_auto_ptr<CFMutableStringRef> escaped(CFStringCreateMutable(kCFAllocatorDefault, 0));
  if (!escaped) {
    throw AOrvNotReadyException("Cannot create buffer");
  }
  CFIndex length = CFStringGetLength(value);
  for (CFIndex i = 0; i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(value, i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '"' ||
        c == '\'' || c == '\\' || c == '{') {
      UniChar backslash = '\\';
      CFStringAppendCharacters(escaped.get(), &backslash, 1);
    }
    CFStringAppendCharacters(escaped.get(), &c, 1);
  }
  WriteString(escaped.get());
  EndOption();
}

void AOptionEncoder::WriteNumberValue(CFNumberRef value) {
  if (value == nullptr) {
    throw AOrvBadParameterException("NULL pointer for value passed");
  }
  char text[64];
  if (CFNumberIsFloatType(value)) {
    double real = 0;
    CFNumberGetValue(value, kCFNumberDoubleType, &real);
    // Two decimals; a number too large for that within the 61 characters
    // would be cut into a different (and integer-looking) number, so it is
    // written in exponent form instead.
    int length = std::snprintf(text, sizeof text, "=%-.2f", real);
    if (length < 0 || length > 62) {
      std::snprintf(text, sizeof text, "=%-.17g", real);
    }
  } else {
    SInt32 integer = 0;
    CFNumberGetValue(value, kCFNumberSInt32Type, &integer);
    std::snprintf(text, sizeof text, "=%i", static_cast<int>(integer));
  }
  text[62] = '\0';  // "=" and at most 61 characters of the number
  WriteCString(text);
  EndOption();
}

void AOptionEncoder::WriteBooleanValue(CFBooleanRef value) {
  if (value == nullptr) {
    throw AOrvBadParameterException("NULL pointer for value passed");
  }
  WriteCString(CFBooleanGetValue(value) ? "=true" : "=false");
  EndOption();
}

AToStringOptionEncoder::AToStringOptionEncoder(CFMutableStringRef buffer) : mark_(0) {
  if (buffer != nullptr) {
    CFRetain(buffer);
    buffer_.reset(buffer);
    mark_ = CFStringGetLength(buffer);
  }
}

CFMutableStringRef AToStringOptionEncoder::GetBuffer() {
  if (!buffer_) {
    buffer_.reset(CFStringCreateMutable(kCFAllocatorDefault, 0));
    mark_ = 0;
    if (!buffer_) {
      throw AOrvNotReadyException("Cannot create buffer");
    }
  }
  return buffer_.get();
}

CFMutableStringRef AToStringOptionEncoder::ReleaseBuffer() {
  GetBuffer();
  mark_ = 0;
  return buffer_.release();
}

void AToStringOptionEncoder::BeginOption() {
  CFMutableStringRef buffer = GetBuffer();
  mark_ = CFStringGetLength(buffer);
  if (mark_ != 0) {
    CFStringAppendCString(buffer, " ", kCFStringEncodingUTF8);
    ++mark_;
  }
}

void AToStringOptionEncoder::WriteString(CFStringRef text) { CFStringAppend(GetBuffer(), text); }

void AToStringOptionEncoder::WriteCString(char const* text) {
  CFStringAppendCString(GetBuffer(), text, kCFStringEncodingUTF8);
}

void AToStringOptionEncoder::WriteBooleanValue(CFBooleanRef value) {
  if (value == nullptr) {
    throw AOrvBadParameterException("NULL pointer for value passed");
  }
  CFMutableStringRef buffer = GetBuffer();
  if (!CFBooleanGetValue(value)) {
    CFStringInsert(buffer, mark_, CFSTR("no"));
  } else if (CFStringGetLength(buffer) >= mark_ + 2 &&
             CFStringGetCharacterAtIndex(buffer, mark_) == 'n' &&
             CFStringGetCharacterAtIndex(buffer, mark_ + 1) == 'o') {
    // A bare name that begins with "no" would read back as false.
    CFStringAppendCString(buffer, "=true", kCFStringEncodingUTF8);
  }
  EndOption();
}

AToFileOptionEncoder::AToFileOptionEncoder(char const* path, char const* mode)
    : path_(path), mode_(mode) {
  if (path == nullptr || mode == nullptr) {
    throw AOrvBadParameterException("NULL pointer for path or mode passed");
  }
}

AToFileOptionEncoder::~AToFileOptionEncoder() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

FILE* AToFileOptionEncoder::GetOutputStream() {
  if (file_ == nullptr) {
    file_ = std::fopen(path_, mode_);
    if (file_ == nullptr) {
      throw AOrvNotReadyException("Cannot open output stream");
    }
  }
  return file_;
}

void AToFileOptionEncoder::BeginOption() {
  CFMutableStringRef buffer = GetBuffer();
  CFStringAppendCString(buffer, " ", kCFStringEncodingUTF8);
  mark_ = CFStringGetLength(buffer);
}

void AToFileOptionEncoder::EndOption() { Flush(); }

void AToFileOptionEncoder::Flush() {
  CFMutableStringRef buffer = GetBuffer();
  CFIndex length = CFStringGetLength(buffer);
  if (length == 0) {
    return;
  }
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (CFStringGetCString(buffer, bytes.data(), size, kCFStringEncodingUTF8)) {
    std::fputs(bytes.c_str(), GetOutputStream());
  }
  CFStringDelete(buffer, CFRangeMake(0, length));
  mark_ = 0;
}

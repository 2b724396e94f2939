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

const AOptionEntityTypeTable::Row* AOptionEntityTypeTable::LookupByEnum(int type) {
  for (const Row* row = sTable; row->type != -1; ++row) {
    if (row->type == type) {
      return row;
    }
  }
  return nullptr;
}

const AOptionEntityTypeTable::Row* AOptionEntityTypeTable::LookupBySym(int letter) {
  for (const Row* row = sTable; row->type != -1; ++row) {
    if (row->letter == letter) {
      return row;
    }
  }
  return nullptr;
}

namespace {

[[noreturn]] void ThrowSyntax() { throw AOrvBadParameterException("Invalid option syntax"); }

CFStringRef CreateUTF8String(const char* bytes, size_t length) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                                 static_cast<CFIndex>(length), kCFStringEncodingUTF8, false);
}

}  // namespace

// ---- decoder ----

AOptionDecoder::AOptionDecoder(const char* name, const char* value) { Reset(name, value); }

AOptionDecoder& AOptionDecoder::Reset(const char* name, const char* value) {
  fStart = name;
  fCursor = name;
  fValue = value;
  fPosition = name != nullptr ? Position::kName : Position::kDone;
  fKeysRead = 0;
  return *this;
}

void AOptionDecoder::RequireName() const {
  if (fPosition != Position::kName || fCursor == nullptr) {
    ThrowSyntax();
  }
}

CFStringRef AOptionDecoder::ReadKey() {
  RequireName();
  if (++fKeysRead > kOptionPathMaxKeys) {
    ThrowSyntax();
  }
  const char* end = std::strstr(fCursor, kEndOfKey);
  const char* next;
  if (end != nullptr) {
    next = end + std::strlen(kEndOfKey);
  } else {
    end = fCursor + std::strlen(fCursor);
    next = end;
  }
  CFStringRef key = CreateUTF8String(fCursor, static_cast<size_t>(end - fCursor));
  if (key == nullptr) {
    ThrowSyntax();
  }
  fCursor = next;
  return key;
}

EntityType AOptionDecoder::ReadEntityType() {
  RequireName();
  char letter = fCursor[0];
  if (letter == '\0') {
    fPosition = Position::kValue;
    return GetEntityTypeDefault();
  }
  if (fCursor[1] != '.') {
    ThrowSyntax();
  }
  fCursor += 2;
  const AOptionEntityTypeTable::Row* row = AOptionEntityTypeTable::LookupBySym(letter);
  if (row == nullptr) {
    throw AOrvBadParameterException("Invalid option syntax: unknown entity type");
  }
  if (!row->holdsEntries) {
    fPosition = Position::kValue;
  }
  return static_cast<EntityType>(row->type);
}

EntityType AOptionDecoder::GetEntityTypeDefault() { return kEntityTypeString; }

CFStringRef AOptionDecoder::ReadStringValue() {
  if (fPosition != Position::kValue) {
    ThrowSyntax();
  }
  fPosition = Position::kDone;
  fCursor = nullptr;
  const char* value = fValue != nullptr ? fValue : "";
  return CreateUTF8String(value, std::strlen(value));
}

CFNumberRef AOptionDecoder::ReadNumberValue() {
  CF_auto_ptr<CFStringRef> text(ReadStringValue());
  if (!text) {
    return nullptr;
  }
  const char* value = fValue != nullptr ? fValue : "";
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
  const AOptionEntityTypeTable::Row* row = AOptionEntityTypeTable::LookupByEnum(type);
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

AToStringOptionEncoder::AToStringOptionEncoder(CFMutableStringRef buffer) : fMark(0) {
  if (buffer != nullptr) {
    CFRetain(buffer);
    fBuffer.reset(buffer);
    fMark = CFStringGetLength(buffer);
  }
}

CFMutableStringRef AToStringOptionEncoder::GetBuffer() {
  if (!fBuffer) {
    fBuffer.reset(CFStringCreateMutable(kCFAllocatorDefault, 0));
    fMark = 0;
    if (!fBuffer) {
      throw AOrvNotReadyException("Cannot create buffer");
    }
  }
  return fBuffer.get();
}

CFMutableStringRef AToStringOptionEncoder::ReleaseBuffer() {
  GetBuffer();
  fMark = 0;
  return fBuffer.release();
}

void AToStringOptionEncoder::BeginOption() {
  CFMutableStringRef buffer = GetBuffer();
  fMark = CFStringGetLength(buffer);
  if (fMark != 0) {
    CFStringAppendCString(buffer, " ", kCFStringEncodingUTF8);
    ++fMark;
  }
}

void AToStringOptionEncoder::WriteString(CFStringRef text) { CFStringAppend(GetBuffer(), text); }

void AToStringOptionEncoder::WriteCString(const char* text) {
  CFStringAppendCString(GetBuffer(), text, kCFStringEncodingUTF8);
}

void AToStringOptionEncoder::WriteBooleanValue(CFBooleanRef value) {
  if (value == nullptr) {
    throw AOrvBadParameterException("NULL pointer for value passed");
  }
  CFMutableStringRef buffer = GetBuffer();
  if (!CFBooleanGetValue(value)) {
    CFStringInsert(buffer, fMark, CFSTR("no"));
  } else if (CFStringGetLength(buffer) >= fMark + 2 &&
             CFStringGetCharacterAtIndex(buffer, fMark) == 'n' &&
             CFStringGetCharacterAtIndex(buffer, fMark + 1) == 'o') {
    // A bare name that begins with "no" would read back as false.
    CFStringAppendCString(buffer, "=true", kCFStringEncodingUTF8);
  }
  EndOption();
}

AToFileOptionEncoder::AToFileOptionEncoder(const char* path, const char* mode)
    : fPath(path), fMode(mode) {
  if (path == nullptr || mode == nullptr) {
    throw AOrvBadParameterException("NULL pointer for path or mode passed");
  }
}

AToFileOptionEncoder::~AToFileOptionEncoder() {
  if (fFile != nullptr) {
    std::fclose(fFile);
  }
}

FILE* AToFileOptionEncoder::GetOutputStream() {
  if (fFile == nullptr) {
    fFile = std::fopen(fPath, fMode);
    if (fFile == nullptr) {
      throw AOrvNotReadyException("Cannot open output stream");
    }
  }
  return fFile;
}

void AToFileOptionEncoder::BeginOption() {
  CFMutableStringRef buffer = GetBuffer();
  CFStringAppendCString(buffer, " ", kCFStringEncodingUTF8);
  fMark = CFStringGetLength(buffer);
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
  fMark = 0;
}

#include "driver/options/OptionCFContainers.h"

#include <string>

#include "driver/options/OptionLog.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;

AOption::OptionHolder AOptionCFContainer::CreateInstance(CFStringRef key, EntityType type) {
  switch (type) {
    case kEntityTypeArray:
      return CreateOptionEntity<AOptionCFArray>(key, type);
    case kEntityTypeDictionary:
      return CreateOptionEntity<AOptionCFDictionary>(key, type);
    default:
      return AOption::CreateInstance(key, type);
  }
}

AOption::OptionHolder AOptionCFContainer::CreateSubEntry(CFStringRef key, EntityType type) const {
  return CreateInstance(key, type);
}

void AOptionCFContainer::ArrayValueNeeded() {
  AOption::ArrayValueNeeded();
  if (GetValue() == nullptr) {
    SetRawValue(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks), false);
  }
}

void AOptionCFContainer::DictionaryValueNeeded() {
  AOption::DictionaryValueNeeded();
  if (GetValue() == nullptr) {
    SetRawValue(
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                  &kCFTypeDictionaryValueCallBacks),
        false);
  }
}

namespace {

thread_local AOptionSlotBudget* tOpenBudget = nullptr;

}  // namespace

AOptionSlotBudget::AOptionSlotBudget(long slots) : fSize(slots), fLeft(slots), fOuter(tOpenBudget) {
  tOpenBudget = this;
}

AOptionSlotBudget::~AOptionSlotBudget() { tOpenBudget = fOuter; }

bool AOptionSlotBudget::Take(long slots) {
  if (tOpenBudget == nullptr) {
    return true;
  }
  if (slots > tOpenBudget->fLeft) {
    return false;
  }
  tOpenBudget->fLeft -= slots;
  return true;
}

long AOptionSlotBudget::Size() { return tOpenBudget != nullptr ? tOpenBudget->fSize : 0; }

namespace {

// The key as written, for a log line: at most 64 bytes of its UTF-8, with
// control characters shown as "?".
std::string Quoted(CFStringRef key) {
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(key), kCFStringEncodingUTF8);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  if (!CFStringGetCString(key, text.data(), size + 1, kCFStringEncodingUTF8)) {
    return "?";
  }
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (text.size() > 64) {
    text = text.substr(0, 64) + "...";
  }
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return "\"" + text + "\"";
}

void WarnIgnoredIndex(CFStringRef key, const std::string& why) {
  WriteOptionLogLine("WARNING: ",
                     "Option array index " + Quoted(key) + " " + why + "; the entry is ignored");
}

CFIndex IndexOf(CFStringRef key) { return key == nullptr ? -1 : CFStringGetIntValue(key); }

CFMutableArrayRef StoredArray(const AOption* container) {
  return static_cast<CFMutableArrayRef>(const_cast<void*>(container->GetValue()));
}

CFMutableDictionaryRef StoredDictionary(const AOption* container) {
  return static_cast<CFMutableDictionaryRef>(const_cast<void*>(container->GetValue()));
}

}  // namespace

INamedEntity::Holder AOptionCFArray::EntryForKey(CFStringRef key) const {
  CFMutableArrayRef array = StoredArray(this);
  CFIndex index = IndexOf(key);
  if (key == nullptr || array == nullptr || index < 0 || index >= CFArrayGetCount(array)) {
    return Holder();
  }
  CFTypeRef element = CFArrayGetValueAtIndex(array, index);
  return Holder(CreateSubEntryWithValue(key, MapCFType(element), element).release());
}

void AOptionCFArray::InsertEntry(INamedEntity* entry) {
  if (entry == nullptr || entry->GetValue() == nullptr) {
    return;
  }
  CFIndex index = IndexOf(entry->GetKey());
  if (index < 0) {
    WarnIgnoredIndex(entry->GetKey(), "is below 0");
    return;
  }
  if (index >= kOptionArrayMaxElements) {
    WarnIgnoredIndex(entry->GetKey(), "is beyond the limit of " +
                                          std::to_string(kOptionArrayMaxElements) + " elements");
    throw AOrvBadParameterException("Array index beyond the option array limit");
  }
  CFMutableArrayRef array = GetArrayValue();
  CFIndex count = CFArrayGetCount(array);
  if (index < count) {
    CFArraySetValueAtIndex(array, index, entry->GetValue());
    return;
  }
  if (!AOptionSlotBudget::Take(index + 1 - count)) {
    WarnIgnoredIndex(entry->GetKey(), "is beyond the limit of " +
                                          std::to_string(AOptionSlotBudget::Size()) +
                                          " array elements of all options");
    throw AOrvBadParameterException("Array index beyond the option array limit");
  }
  for (; count < index; ++count) {
    CFArrayAppendValue(array, kCFNull);
  }
  CFArrayAppendValue(array, entry->GetValue());
}

void AOptionCFArray::RemoveEntry(INamedEntity* entry) {
  CFMutableArrayRef array = StoredArray(this);
  if (entry == nullptr || array == nullptr) {
    return;
  }
  CFIndex index = IndexOf(entry->GetKey());
  if (index >= 0 && index < CFArrayGetCount(array)) {
    CFArraySetValueAtIndex(array, index, kCFNull);
  }
}

INamedEntity::Holder AOptionCFDictionary::EntryForKey(CFStringRef key) const {
  CFMutableDictionaryRef dictionary = StoredDictionary(this);
  if (key == nullptr || dictionary == nullptr) {
    return Holder();
  }
  const void* stored = nullptr;
  if (!CFDictionaryGetValueIfPresent(dictionary, key, &stored)) {
    return Holder();
  }
  return Holder(CreateSubEntryWithValue(key, MapCFType(stored), stored).release());
}

void AOptionCFDictionary::InsertEntry(INamedEntity* entry) {
  if (entry == nullptr || entry->GetValue() == nullptr || entry->GetKey() == nullptr) {
    return;
  }
  CFDictionarySetValue(GetDictionaryValue(), entry->GetKey(), entry->GetValue());
}

void AOptionCFDictionary::RemoveEntry(INamedEntity* entry) {
  CFMutableDictionaryRef dictionary = StoredDictionary(this);
  if (entry == nullptr || dictionary == nullptr || entry->GetKey() == nullptr) {
    return;
  }
  CFDictionaryRemoveValue(dictionary, entry->GetKey());
}

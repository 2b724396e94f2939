#include "platform/orvutils/ADictionary.h"

#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FromCFType.h"

#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

template <class T>
void SetNumber(ADictionary& dictionary, const AOrvString& key, CFNumberType type, T value) {
  CF_auto_ptr<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, type, &value));
  dictionary.SetDataAsCFType(key, number.get());
}

}  // namespace

ADictionary::ADictionary() : fDictionary(NewDictionary()) {}

ADictionary::ADictionary(CFDictionaryRef dictionary)
    : fDictionary(dictionary ? CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, dictionary)
                             : NewDictionary()) {}

ADictionary::ADictionary(const ADictionary& other)
    : ADictionary(static_cast<CFDictionaryRef>(other.fDictionary)) {}

ADictionary& ADictionary::operator=(const ADictionary& other) {
  if (this != &other) {
    ADictionary copy(other);
    Swap(copy);
  }
  return *this;
}

ADictionary::~ADictionary() { CFRelease(fDictionary); }

bool ADictionary::ContainsKey(const AOrvString& key) const {
  return CFDictionaryContainsKey(fDictionary, key.GetCFString());
}

CFIndex ADictionary::GetCount() const { return CFDictionaryGetCount(fDictionary); }

bool ADictionary::GetDataAsCFType(const AOrvString& key, CFTypeRef& value) const {
  const void* found = nullptr;
  if (!CFDictionaryGetValueIfPresent(fDictionary, key.GetCFString(), &found)) return false;
  value = found;
  return true;
}

void ADictionary::SetDataAsCFType(const AOrvString& key, CFTypeRef value) {
  if (!value) throw AOrvBadParameterException("Null value passed to ADictionary::SetDataAsCFType");
  CFDictionarySetValue(fDictionary, key.GetCFString(), value);
}

void ADictionary::SetData(const AOrvString& key, const AOrvString& value) {
  SetDataAsCFType(key, value.GetCFString());
}

void ADictionary::SetData(const AOrvString& key, const char* value) {
  SetData(key, AOrvString(value));
}

void ADictionary::SetData(const AOrvString& key, bool value) {
  SetDataAsCFType(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void ADictionary::SetData(const AOrvString& key, double value) {
  SetNumber(*this, key, kCFNumberDoubleType, value);
}

void ADictionary::SetData(const AOrvString& key, int value) {
  SetNumber(*this, key, kCFNumberIntType, value);
}

void ADictionary::SetData(const AOrvString& key, long value) {
  SetNumber(*this, key, kCFNumberLongType, value);
}

void ADictionary::SetData(const AOrvString& key, unsigned char value) {
  SetNumber(*this, key, kCFNumberSInt32Type, static_cast<SInt32>(value));
}

void ADictionary::SetData(const AOrvString& key, const ADictionary& value) {
  // Store a copy: later changes of `value` do not show through.
  ADictionary copy(value);
  SetDataAsCFType(key, copy.fDictionary);
}

void ADictionary::SetData(const AOrvString& key, const AArray& value) {
  AArray copy(value);
  SetDataAsCFType(key, copy.GetCFArray());
}

CFTypeRef ADictionary::Require(const AOrvString& key) const {
  CFTypeRef value = nullptr;
  if (!GetDataAsCFType(key, value))
    throw AOrvNotFoundException(std::string("ADictionary::GetData - no value for key: ") +
                                key.GetCString());
  return value;
}

void ADictionary::GetData(const AOrvString& key, AOrvString& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, long& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, unsigned long& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, bool& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, double& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, AArray& value) const {
  FromCFType(Require(key), value);
}
void ADictionary::GetData(const AOrvString& key, ADictionary& value) const {
  FromCFType(Require(key), value);
}

void ADictionary::RemoveData(const AOrvString& key) {
  CFDictionaryRemoveValue(fDictionary, key.GetCFString());
}

namespace {

struct MergeContext {
  CFMutableDictionaryRef target;
  bool overwrite;
};

void MergeEntry(const void* key, const void* value, void* context) {
  MergeContext* merge = static_cast<MergeContext*>(context);
  if (merge->overwrite)
    CFDictionarySetValue(merge->target, key, value);
  else
    CFDictionaryAddValue(merge->target, key, value);
}

}  // namespace

void ADictionary::Merge(const ADictionary& other, bool overwrite) {
  if (&other == this) return;
  MergeContext context{fDictionary, overwrite};
  CFDictionaryApplyFunction(other.fDictionary, MergeEntry, &context);
}

CFDataRef ADictionary::GetXML() const {
  return CFPropertyListCreateData(kCFAllocatorDefault, fDictionary, kCFPropertyListXMLFormat_v1_0,
                                  0, nullptr);
}

bool ADictionary::FromXML(CFDataRef data) {
  if (!data) return false;
  CF_auto_ptr<CFPropertyListRef> list(CFPropertyListCreateWithData(
      kCFAllocatorDefault, data, kCFPropertyListMutableContainers, nullptr, nullptr));
  if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) return false;
  ADictionary read(static_cast<CFDictionaryRef>(list.get()));
  Swap(read);
  return true;
}

void ADictionary::Swap(ADictionary& other) noexcept { std::swap(fDictionary, other.fDictionary); }

}  // namespace com_orv_cups_tessel1_util_1_0

#include "platform/orvutils/attributes/AAttribVal.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AOrvException.h"

namespace com_orv_cups_tessel1_util_1_0 {

// What copies share: the pick or the bytes, and the Core Foundation form of
// the value (made once, with the value).
struct AAttribVal::Payload {
  std::unique_ptr<ValuePick<AAttribVal>> pick;
  ABuffer bytes;
  bool hasBytes = false;
  orv::cf::CFHolder<CFTypeRef> cf;

  Payload() = default;
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;
};

AAttribVal::AAttribVal() = default;
AAttribVal::~AAttribVal() = default;

AAttribVal::AAttribVal(double value) : fType(kAttribValFloat), fFloat(value) { MakePayload(); }

AAttribVal::AAttribVal(std::int32_t value) : fType(kAttribValInteger), fInteger(value) {
  MakePayload();
}

AAttribVal::AAttribVal(bool value) : fType(kAttribValBoolean), fBoolean(value) { MakePayload(); }

AAttribVal::AAttribVal(const AOrvString& value) : fType(kAttribValString), fString(value) {}

AAttribVal::AAttribVal(const char* value) : fType(kAttribValString), fString(value) {}

AAttribVal::AAttribVal(const ValuePick<AAttribVal>& pick) : fType(kAttribValPick) {
  auto payload = std::make_shared<Payload>();
  payload->pick = std::make_unique<ValuePick<AAttribVal>>(pick);
  std::vector<const void*> items;
  items.reserve(pick.values.size());
  for (const AAttribVal& item : pick.values) items.push_back(item.GetCFType());
  payload->cf.reset(CFArrayCreate(kCFAllocatorDefault, items.data(),
                                  static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks));
  fPayload = std::move(payload);
}

AAttribVal AAttribVal::FromBytes(const ABuffer& bytes) {
  AAttribVal value;
  value.fType = kAttribValPick;
  auto payload = std::make_shared<Payload>();
  payload->bytes = bytes;
  payload->hasBytes = true;
  payload->cf.reset(
      CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size())));
  value.fPayload = std::move(payload);
  return value;
}

void AAttribVal::MakePayload() {
  auto payload = std::make_shared<Payload>();
  switch (fType) {
    case kAttribValFloat:
      payload->cf.reset(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &fFloat));
      break;
    case kAttribValInteger:
      payload->cf.reset(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &fInteger));
      break;
    case kAttribValBoolean:
      payload->cf.reset(CFRetain(fBoolean ? kCFBooleanTrue : kCFBooleanFalse));
      break;
    default:
      break;
  }
  fPayload = std::move(payload);
}

double AAttribVal::GetFloat() const {
  if (fType != kAttribValFloat)
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetFloat", 0, nullptr);
  return fFloat;
}

std::int32_t AAttribVal::GetInteger() const {
  if (fType != kAttribValInteger)
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetInteger", 0, nullptr);
  return fInteger;
}

AOrvString AAttribVal::GetString() const {
  if (fType != kAttribValString)
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetString", 0, nullptr);
  return fString;
}

bool AAttribVal::GetBoolean() const {
  if (fType != kAttribValBoolean)
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetBoolean", 0, nullptr);
  return fBoolean;
}

const ValuePick<AAttribVal>& AAttribVal::GetPick() const {
  if (fType != kAttribValPick || !fPayload || !fPayload->pick)
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetPick", 0, nullptr);
  return *fPayload->pick;
}

bool AAttribVal::HoldsBytes() const noexcept {
  return fType == kAttribValPick && fPayload && fPayload->hasBytes;
}

const ABuffer& AAttribVal::GetBuffer() const {
  if (!HoldsBytes()) throw AOrvNotReadyException("Invalid type in AAttribVal::GetPick", 0, nullptr);
  return fPayload->bytes;
}

CFTypeRef AAttribVal::GetCFType() const {
  if (fType == kAttribValString) return fString.GetCFString();
  if (fPayload && fPayload->cf) return fPayload->cf.get();
  return kCFNull;
}

bool AAttribVal::operator==(const AAttribVal& other) const {
  if (fType != other.fType) return false;
  switch (fType) {
    case kAttribValNone:
      return true;
    case kAttribValFloat:
      return fFloat == other.fFloat;
    case kAttribValInteger:
      return fInteger == other.fInteger;
    case kAttribValString:
      return fString == other.fString;
    case kAttribValBoolean:
      return fBoolean == other.fBoolean;
    case kAttribValPick:
      if (HoldsBytes() || other.HoldsBytes())
        return HoldsBytes() && other.HoldsBytes() && fPayload->bytes == other.fPayload->bytes;
      return fPayload->pick->values == other.fPayload->pick->values &&
             fPayload->pick->value == other.fPayload->pick->value;
    default:
      return false;
  }
}

}  // namespace com_orv_cups_tessel1_util_1_0

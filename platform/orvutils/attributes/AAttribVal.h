#pragma once
// The typed value of one node of the model attribute tree.
//
// Kinds (GetType): 0 none (a node without a value: a container), 1 float
// (double), 2 integer (signed 32-bit), 3 string, 4 boolean, 7 pick. A kind-7
// value carries either a pick (a list of values with one chosen) or a byte
// string (command bytes); GetPick and GetBytes answer the form it carries.
//
// Each getter checks the kind and otherwise throws AOrvNotReadyException
// "Invalid type in AAttribVal::GetFloat" (GetInteger, GetString, GetBoolean,
// GetPick). Copies share the pick, the bytes and the Core Foundation form;
// values are immutable once made, so they may be read from any thread.

#include "platform/cf/CFBase.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/ValuePick.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

enum AttribValType : std::int32_t {
  kAttribValNone = 0,
  kAttribValFloat = 1,
  kAttribValInteger = 2,
  kAttribValString = 3,
  kAttribValBoolean = 4,
  kAttribValPick = 7
};

class AAttribVal {
 public:
  AAttribVal();
  explicit AAttribVal(double value);
  explicit AAttribVal(std::int32_t value);
  explicit AAttribVal(bool value);
  explicit AAttribVal(const AOrvString& value);
  explicit AAttribVal(const char* value);
  explicit AAttribVal(const ValuePick<AAttribVal>& pick);
  // A kind-7 value carrying the bytes (shared with `bytes` and every copy).
  static AAttribVal FromBytes(const ABuffer& bytes);

  AAttribVal(const AAttribVal&) = default;
  AAttribVal(AAttribVal&&) noexcept = default;
  AAttribVal& operator=(const AAttribVal&) = default;
  AAttribVal& operator=(AAttribVal&&) noexcept = default;
  ~AAttribVal();

  std::int32_t GetType() const noexcept { return fType; }
  bool IsNone() const noexcept { return fType == kAttribValNone; }

  double GetFloat() const;
  std::int32_t GetInteger() const;
  AOrvString GetString() const;
  bool GetBoolean() const;
  const ValuePick<AAttribVal>& GetPick() const;
  // The command bytes of a kind-7 byte value; copies of the buffer share
  // the value's storage. A pick or a value of another kind throws
  // "Invalid type in AAttribVal::GetPick".
  const ABuffer& GetBuffer() const;
  bool HoldsBytes() const noexcept;

  // The value as a Core Foundation object, not retained: valid while this
  // value (or a copy of it) lives. Strings give CFString, integers and
  // floats CFNumber, booleans CFBoolean, bytes CFData, picks a CFArray of
  // their values; a value without a kind gives kCFNull.
  CFTypeRef GetCFType() const;

  // Same kind and equal content (floats compare by value, strings exactly).
  bool operator==(const AAttribVal& other) const;
  bool operator!=(const AAttribVal& other) const { return !(*this == other); }

 private:
  struct Payload;
  void MakePayload();

  std::int32_t fType = kAttribValNone;
  AOrvString fString;
  double fFloat = 0.0;
  bool fBoolean = false;
  std::int32_t fInteger = 0;
  std::shared_ptr<const Payload> fPayload;  // pick, bytes and the CF form
};

}  // namespace com_orv_cups_tessel1_util_1_0

#pragma once
// Errors as values: a domain, a code and a dictionary of user information.
//
// An operation that can fail hands out a std::shared_ptr<NSError>, null on
// success. Errors are immutable once made and may be read from any thread.
// Two errors are equal when their domains, codes and user information are.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

// The user-information key of the error's text for the user.
inline constexpr char NSLocalizedDescriptionKey[] = "NSLocalizedDescription";

class NSError : public NSObject {
 public:
  static std::shared_ptr<NSError> ErrorWithDomain(std::string domain, std::int64_t code,
                                                  PlistValue::Dictionary userInfo = {});

  const std::string& Domain() const { return fDomain; }
  std::int64_t Code() const { return fCode; }
  const PlistValue::Dictionary& UserInfo() const { return fUserInfo; }
  // The string under NSLocalizedDescriptionKey; without one, "The operation
  // could not be completed. (<domain> error <code>.)".
  std::string LocalizedDescription() const;

  std::string ClassName() const override { return "NSError"; }
  // "Error Domain=<domain> Code=<code> \"<localized description>\"".
  std::string Description() const override;
  bool IsEqual(const NSObject& other) const override;
  std::size_t Hash() const override;

 private:
  NSError(std::string domain, std::int64_t code, PlistValue::Dictionary userInfo)
      : fDomain(std::move(domain)), fCode(code), fUserInfo(std::move(userInfo)) {}

  const std::string fDomain;
  const std::int64_t fCode;
  const PlistValue::Dictionary fUserInfo;
};

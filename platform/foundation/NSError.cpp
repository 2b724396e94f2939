/*
 * Makes errors and gives their text, equality and hash; Description builds on
 * LocalizedDescription, which prefers the text in the user information.
 */
#include "platform/foundation/NSError.h"

#include <functional>

std::shared_ptr<NSError> NSError::ErrorWithDomain(std::string domain, std::int64_t code,
                                                  PlistValue::Dictionary userInfo) {
  return std::shared_ptr<NSError>(new NSError(std::move(domain), code, std::move(userInfo)));
}

std::string NSError::LocalizedDescription() const {
  if (const PlistValue* text = fUserInfo.Find(NSLocalizedDescriptionKey)) {
    // A value that is not a string counts as missing and falls through to the built text.
    if (const std::string* s = text->AsString()) return *s;
  }
  return "The operation could not be completed. (" + fDomain + " error " + std::to_string(fCode) +
         ".)";
}

std::string NSError::Description() const {
  return "Error Domain=" + fDomain + " Code=" + std::to_string(fCode) + " \"" +
         LocalizedDescription() + "\"";
}

bool NSError::IsEqual(const NSObject& other) const {
  const auto* error = dynamic_cast<const NSError*>(&other);
  return error != nullptr && error->fDomain == fDomain && error->fCode == fCode &&
         error->fUserInfo == fUserInfo;
}

std::size_t NSError::Hash() const {
  // User information is left out: errors that differ only there share a hash, while equal errors
  // still hash alike.
  return std::hash<std::string>{}(fDomain) ^ (std::hash<std::int64_t>{}(fCode) << 1);
}

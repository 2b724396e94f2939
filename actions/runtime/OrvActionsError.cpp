#include "actions/runtime/OrvActionsError.h"

#include "platform/foundation/NSString.h"

namespace orv::actions {

std::shared_ptr<NSError> OrvActionsError(int code, const std::string& text) {
  return NSError::ErrorWithDomain(kOrvActionsErrorDomain, code,
                                  {{NSLocalizedDescriptionKey, text}});
}

void OrvAssertParameter(bool condition, const char* name) {
  if (!condition) NSAssert(false, StringWithFormat(kReasonInvalidParameter, name));
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

}  // namespace orv::actions

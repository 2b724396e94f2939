#include "platform/orvutils/AOrvException.h"

#include <cstring>

namespace com_orv_cups_tessel1_util_1_0 {

AOrvException::AOrvException(PelvanoError code, const char* message, int line, const char* file) {
  Init(code, message, message ? std::strlen(message) : 0, file, line);
}

AOrvException::AOrvException(PelvanoError code, const char* message, const char* file, int line) {
  Init(code, message, message ? std::strlen(message) : 0, file, line);
}

AOrvException::AOrvException(PelvanoError code, const std::string& message, int line,
                             const char* file) {
  Init(code, message.data(), message.size(), file, line);
}

AOrvException::AOrvException(PelvanoError code, const std::string& message, const char* file,
                             int line) {
  Init(code, message.data(), message.size(), file, line);
}

void AOrvException::Init(PelvanoError code, const char* message, std::size_t length,
                         const char* file, int line) {
  fCode = code;
  if (message) fMessage.assign(message, length);
  fHasFile = file != nullptr;
  if (file) fFile = file;
  fLine = line;
}

const char* AOrvException::what() const noexcept { return fMessage.c_str(); }

void ThrowBadCastException(const char* expectedType, const char* actualType) {
  std::string message = "Bad cast: expected type \"";
  message += expectedType ? expectedType : "";
  message += "\", found type \"";
  message += actualType ? actualType : "";
  message += "\"";
  throw AOrvBadCastException(message);
}

}  // namespace com_orv_cups_tessel1_util_1_0

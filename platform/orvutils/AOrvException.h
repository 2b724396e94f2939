#pragma once
// The exception family of the utility library. Every failure of the library and
// of the driver built on it is thrown by value as one of these and caught by
// reference: as its own type, as AOrvException or as std::exception, whose
// what() gives the message.
//
// Each type can be built in the three ways callers write it:
//   (code, message)            / (message)
//   (code, message, line, file) / (message, line, file)   e.g. (.., 0, nullptr)
//   (code, message, file, line) / (message, file, line)   e.g. (.., __FILE__, __LINE__)
// The message is copied; a null message is taken as "". A null file is kept
// as null (GetFile() returns nullptr) and the line as given.

#include "platform/orvutils/OrvCore.h"

#include <exception>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

class AOrvException : public std::exception {
 public:
  AOrvException(PelvanoError code, const char* message, int line = 0, const char* file = nullptr);
  AOrvException(PelvanoError code, const char* message, const char* file, int line);
  AOrvException(PelvanoError code, const std::string& message, int line = 0,
                const char* file = nullptr);
  AOrvException(PelvanoError code, const std::string& message, const char* file, int line);

  const char* what() const noexcept override;

  PelvanoError GetCode() const noexcept { return fCode; }
  const char* GetMessage() const noexcept { return fMessage.c_str(); }
  int GetLine() const noexcept { return fLine; }
  const char* GetFile() const noexcept { return fHasFile ? fFile.c_str() : nullptr; }

 private:
  void Init(PelvanoError code, const char* message, std::size_t length, const char* file, int line);

  PelvanoError fCode = 0;
  std::string fMessage;
  std::string fFile;
  bool fHasFile = false;
  int fLine = 0;
};

// The members of the family without a code of their own carry code 0.
#define ORV_DECLARE_EXCEPTION(Name)                                                     \
  class Name : public AOrvException {                                                   \
   public:                                                                              \
    explicit Name(const char* message, int line = 0, const char* file = nullptr)        \
        : AOrvException(0, message, line, file) {}                                      \
    Name(const char* message, const char* file, int line)                               \
        : AOrvException(0, message, file, line) {}                                      \
    explicit Name(const std::string& message, int line = 0, const char* file = nullptr) \
        : AOrvException(0, message, line, file) {}                                      \
    Name(const std::string& message, const char* file, int line)                        \
        : AOrvException(0, message, file, line) {}                                      \
  }

ORV_DECLARE_EXCEPTION(AOrvBadParameterException);
ORV_DECLARE_EXCEPTION(AOrvInternalException);
ORV_DECLARE_EXCEPTION(AOrvNotFoundException);
ORV_DECLARE_EXCEPTION(AOrvNotReadyException);
// A value asked for as a type it does not have (ThrowBadCastException).
ORV_DECLARE_EXCEPTION(AOrvBadCastException);

#undef ORV_DECLARE_EXCEPTION

// Throws AOrvBadCastException with the message
//   "Bad cast: expected type \"<expected>\", found type \"<actual>\"".
// Never returns. Null names are taken as "".
[[noreturn]] void ThrowBadCastException(const char* expectedType, const char* actualType);

}  // namespace com_orv_cups_tessel1_util_1_0

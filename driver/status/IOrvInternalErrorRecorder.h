#pragma once
// The status interpreter's driver-internal error: the error that the status
// side reports for a job whose settings the driver refused (a bad paper
// choice, a lost connection).
//
// ADAPTER: the status interpreter interface (IStatusInterpreter) does not declare SetOrvInternalError and
// GetOrvInternalError yet.  Until it does, a status interpreter implements
// this interface beside it, and RecordOrvInternalError reaches it through
// the interpreter.  Once the interpreter interface declares the two
// operations, RecordOrvInternalError calls them directly and this interface
// goes away.

#include "driver/model/StatusEnums.h"
#include "driver/status/IStatusInterpreter.h"
#include "platform/orvutils/AOrvException.h"

class IOrvInternalErrorRecorder {
 public:
  // Stores `error` as the current internal error, replacing the one stored
  // before; never throws.
  virtual void SetOrvInternalError(OrvInternalError error) = 0;
  virtual OrvInternalError GetOrvInternalError() const = 0;

 protected:
  virtual ~IOrvInternalErrorRecorder() {}
};

// Records `error` on the interpreter.  An interpreter that cannot record
// internal errors throws AOrvInternalException "The status interpreter
// cannot record internal errors" rather than losing the error.
inline void RecordOrvInternalError(IStatusInterpreter* interpreter, OrvInternalError error) {
  auto* recorder = dynamic_cast<IOrvInternalErrorRecorder*>(interpreter);
  if (recorder == nullptr) {
    throw com_orv_cups_tessel1_util_1_0::AOrvInternalException(
        "The status interpreter cannot record internal errors");
  }
  recorder->SetOrvInternalError(error);
}

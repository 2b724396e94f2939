#pragma once
// The calls of the device-model accessor that a ZMF key/value source makes:
// a status template processor per printer, asked for one key at a time and
// told when a new status session starts.  The device access layer provides
// the accessor; tests give a counting fake.
//
// Every call may throw AOrvException.  Values come back retained: the
// caller releases them.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvString.h"

class IZMFStatusAccessor {
 public:
  using Processor = void*;
  // A processor for the printer at `uri`, configured by the model's status
  // configuration; `engineInput` is null when there is none.  Null when
  // none can be made.
  virtual Processor DMCreateStatusTemplateProcessor(
      const com_orv_cups_tessel1_util_1_0::AOrvString& uri, CFDictionaryRef configuration,
      CFDictionaryRef engineInput) = 0;
  // The value of `key` in the current session (retained), or null.
  virtual CFTypeRef DMCreateStatusTemplateValueForKey(
      Processor processor, const com_orv_cups_tessel1_util_1_0::AOrvString& key) = 0;
  virtual void DMStatusTemplateStartNewSession(Processor processor, bool refresh) = 0;
  virtual void DMEngineRelease(Processor processor) = 0;
  virtual ~IZMFStatusAccessor() {}
};

#pragma once
// How the driver tells CUPS about a job's status: the lines a filter writes
// to its standard error (see docs/cups-filter-contract.md).
//
// Each line is one write of at most kMaxStatusLineBytes bytes, its line feed
// included, so lines written by two threads never mix.  Event types outside
// 1 to 5 throw AOrvInternalException "Illegal event code" before anything is
// written; every other failure drops the line and throws nothing.

#include <cstdarg>
#include <cstddef>

#include "driver/model/StatusTypes.h"

// cupsd reads at most this many bytes of one line (its CUPS_MAX_MESSAGE),
// which is also below PIPE_BUF, so a write of it is atomic.
inline constexpr std::size_t kMaxStatusLineBytes = 2047;

class IStatusNotification {
 public:
  // The recoverable error reported before is over.
  virtual void ClearRecoverableError(long statusError) = 0;
  // A text line of the localised, formatted `format`.
  virtual void NotifyEvent(StatusEventType type, const char* format, ...) = 0;
  // The status lines of one interpreted status.
  virtual void NotifyEvent(const PrinterStatusInfo& status) = 0;
  // "PAGE: <page> <copies>"; what the write returned.
  virtual long NotifyPageCount(unsigned long page, unsigned long copies) = 0;
  virtual ~IStatusNotification() {}
};

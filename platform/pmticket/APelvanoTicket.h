#pragma once
// The utility library's holder of a print ticket.  It lives beside the
// ticket layer it holds; the rest of the utility library does not use it.
//
// A holder owns one reference to its ticket (or holds none).  Copies share
// the ticket, each with its own reference; assignment drops the old ticket.
// The name is kept for callers and may be null.

#include <string>
#include <utility>

#include "platform/pmticket/PMTicket.h"

namespace com_orv_cups_tessel1_util_1_0 {

class APelvanoTicket {
 public:
  APelvanoTicket() = default;
  // Holds `ticket`: takes over the caller's reference when `adopt` is true,
  // otherwise takes a reference of its own.
  APelvanoTicket(PMTicketRef ticket, bool adopt, const char* name)
      : fTicket(ticket), fName(name != nullptr ? name : "") {
    if (fTicket != nullptr && !adopt) {
      PMTicketRetain(fTicket);
    }
  }
  APelvanoTicket(const APelvanoTicket& other) : fTicket(other.fTicket), fName(other.fName) {
    if (fTicket != nullptr) {
      PMTicketRetain(fTicket);
    }
  }
  APelvanoTicket& operator=(const APelvanoTicket& other) {
    APelvanoTicket copy(other);
    std::swap(fTicket, copy.fTicket);
    std::swap(fName, copy.fName);
    return *this;
  }
  ~APelvanoTicket() {
    if (fTicket != nullptr) {
      PMTicketRelease(fTicket);
    }
  }

  // The ticket, not retained, or null.
  PMTicketRef GetTicket() const { return fTicket; }
  const std::string& GetName() const { return fName; }

 private:
  PMTicketRef fTicket = nullptr;
  std::string fName;
};

}  // namespace com_orv_cups_tessel1_util_1_0

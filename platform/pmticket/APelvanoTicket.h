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
  APelvanoTicket(PMTicketRef ticket, bool adopt, char const* name)
      : ticket_(ticket), name_(name != nullptr ? name : "") {
    if (ticket_ != nullptr && !adopt) {
      PMTicketRetain(ticket_);
    }
  }
  APelvanoTicket(APelvanoTicket const& other) : ticket_(other.ticket_), name_(other.name_) {
    if (ticket_ != nullptr) {
      PMTicketRetain(ticket_);
    }
  }
  APelvanoTicket& operator=(APelvanoTicket const& other) {
    APelvanoTicket copy(other);
    std::swap(ticket_, copy.ticket_);
    std::swap(name_, copy.name_);
    return *this;
  }
  ~APelvanoTicket() {
    if (ticket_ != nullptr) {
      PMTicketRelease(ticket_);
    }
  }

  // The ticket, not retained, or null.
  PMTicketRef GetTicket() const { return ticket_; }
  std::string const& GetName() const { return name_; }

 private:
  PMTicketRef ticket_ = nullptr;
  std::string name_;
};

}  // namespace com_orv_cups_tessel1_util_1_0

#pragma once
// Print tickets: a small layer of our own shaped like the system print-ticket
// calls that the driver makes.
//
// A ticket has a ticket type (a string such as "com.apple.print.JobTicket"),
// a set of items (a Core Foundation value under a string key) and, for each
// ticket type, at most one sub-ticket.
//
// What the layer provides, and its choices:
// - Tickets are reference counted (atomic count); PMTicketCreate gives one
//   reference to the caller.
// - PMTicketSetItem stores the very value it is given (retained), and
//   PMTicketGetItem hands that same object back, not retained.  A caller that
//   changes a mutable item it got changes the ticket's item.
// - Items cannot be locked: a request with locked = true is refused with
//   kPMInvalidParameter.  The client ID must be given but is not kept.
// - Sub-tickets are kept by ticket type, at index 0 only; another index is
//   refused with kPMInvalidIndex.  PMTicketSetTicket retains the sub-ticket
//   and replaces (and releases) an earlier sub-ticket of the same type;
//   attaching a ticket to itself, or to one of its own sub-tickets, is
//   refused with kPMInvalidTicket (a ticket never holds itself).
//   PMTicketGetTicket hands the sub-ticket back, not retained.
// - Only node indexes 0 and 0 exist for items; others give kPMInvalidIndex.
// - Every null ticket, key or out-pointer gives kPMInvalidParameter or
//   kPMInvalidTicket; a missing item or sub-ticket gives kPMKeyNotFound.
// Threads: the reference count is atomic; the content of a ticket has no
// lock, so one thread at a time changes or reads one ticket.

#include <cstdint>

#include "platform/cf/CoreFoundation.h"
#include "platform/pmticket/PMGeometry.h"

extern "C" {

typedef int32_t OSStatus;
struct OpaquePMTicketRef;
typedef OpaquePMTicketRef* PMTicketRef;

enum {
  kPMNoError = 0,
  kPMInvalidParameter = -50,
  kPMAllocationFailure = -108,
  kPMInvalidTicket = -30782,
  kPMKeyNotFound = -30785,
  kPMInvalidIndex = -30787,
};

OSStatus PMTicketCreate(CFAllocatorRef allocator, CFStringRef ticketType, PMTicketRef* outTicket);
OSStatus PMTicketRetain(PMTicketRef ticket);
OSStatus PMTicketRelease(PMTicketRef ticket);
OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item,
                         Boolean locked);
OSStatus PMTicketGetItem(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2,
                         CFStringRef key, CFTypeRef* outItem);
OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key);
OSStatus PMTicketGetTicket(PMTicketRef parent, CFStringRef ticketType, CFIndex index,
                           PMTicketRef* outSubTicket);
OSStatus PMTicketSetTicket(PMTicketRef parent, PMTicketRef subTicket, CFIndex index);

}  // extern "C"

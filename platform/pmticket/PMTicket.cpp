/*
 * Keeps print tickets as reference-counted objects that hold items by key and one sub-ticket per
 * ticket type. Both live in CoreFoundation dictionaries; the sub-ticket one calls back into
 * PMTicketRetain and PMTicketRelease, so a parent owns a reference to each sub-ticket and its end
 * releases them in turn. Failures come back as status codes, and the getters lend pointers without
 * retaining. The count is atomic but the dictionaries have no lock, so callers must not change a
 * ticket while another thread uses it.
 */
#include "platform/pmticket/PMTicket.h"

#include <atomic>
#include <new>
#include <vector>

struct OpaquePMTicketRef {
  // Starts at 1, the reference that PMTicketCreate hands to its caller.
  std::atomic<long> count{1};
  CFStringRef type = nullptr;              // owned
  CFMutableDictionaryRef items = nullptr;  // key -> item, both retained
  // ticket type -> sub-ticket; the sub-tickets are held by the pmticket
  // reference count, not by the dictionary.
  CFMutableDictionaryRef subTickets = nullptr;
};

namespace {

// Value callbacks of the sub-ticket dictionary: the pointers are tickets.
const void* RetainTicket(CFAllocatorRef, const void* value) {
  PMTicketRetain(static_cast<PMTicketRef>(const_cast<void*>(value)));
  return value;
}
void ReleaseTicket(CFAllocatorRef, const void* value) {
  PMTicketRelease(static_cast<PMTicketRef>(const_cast<void*>(value)));
}
// Values match by identity; two tickets with equal contents remain different.
Boolean SameTicket(const void* a, const void* b) { return a == b; }

const CFDictionaryValueCallBacks kTicketValueCallBacks = {0, RetainTicket, ReleaseTicket, nullptr,
                                                          SameTicket};

// Whether `target` is `ticket` or one of its sub-tickets at any depth.
bool HoldsTicket(PMTicketRef ticket, PMTicketRef target) {
  // A ticket counts as holding itself, which also stops it from being set as its own sub-ticket.
  if (ticket == target) {
    return true;
  }
  CFIndex count = CFDictionaryGetCount(ticket->subTickets);
  if (count == 0) {
    return false;
  }
  // The array needs room for every value before the call below fills it; the pointers are borrowed
  // from the dictionary.
  std::vector<const void*> subs(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(ticket->subTickets, nullptr, subs.data());
  for (const void* sub : subs) {
    // The recursion ends because PMTicketSetTicket refuses any link that would close a loop.
    if (HoldsTicket(static_cast<PMTicketRef>(const_cast<void*>(sub)), target)) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

OSStatus PMTicketCreate(CFAllocatorRef, CFStringRef ticketType, PMTicketRef* outTicket) {
  if (outTicket == nullptr || ticketType == nullptr) {
    return kPMInvalidParameter;
  }
  *outTicket = nullptr;
  // Without nothrow, running out of memory would throw through the C interface instead of
  // returning a status.
  PMTicketRef ticket = new (std::nothrow) OpaquePMTicketRef;
  if (ticket == nullptr) {
    return kPMAllocationFailure;
  }
  // A copy, so that a caller's mutable string cannot later change the type under which a parent
  // files this ticket.
  ticket->type = CFStringCreateCopy(kCFAllocatorDefault, ticketType);
  ticket->items = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  ticket->subTickets = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kTicketValueCallBacks);
  if (ticket->type == nullptr || ticket->items == nullptr || ticket->subTickets == nullptr) {
    // Release copes with a half-built ticket: it skips null members, which CFRelease would not
    // accept.
    PMTicketRelease(ticket);
    return kPMAllocationFailure;
  }
  *outTicket = ticket;
  return kPMNoError;
}

OSStatus PMTicketRetain(PMTicketRef ticket) {
  if (ticket == nullptr) {
    return kPMInvalidTicket;
  }
  // Relaxed order is enough, since the caller already holds a reference that keeps the ticket
  // alive.
  ticket->count.fetch_add(1, std::memory_order_relaxed);
  return kPMNoError;
}

OSStatus PMTicketRelease(PMTicketRef ticket) {
  if (ticket == nullptr) {
    return kPMInvalidTicket;
  }
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // acquire-release order makes other threads' earlier writes visible before the ticket is torn
  // down.
  if (ticket->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (ticket->subTickets != nullptr) {
      // Runs ReleaseTicket on each sub-ticket; one that is still referenced elsewhere survives its
      // parent.
      CFRelease(ticket->subTickets);
    }
    if (ticket->items != nullptr) {
      CFRelease(ticket->items);
    }
    if (ticket->type != nullptr) {
      CFRelease(ticket->type);
    }
    delete ticket;
  }
  return kPMNoError;
}

OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item,
                         Boolean locked) {
  if (ticket == nullptr) {
    return kPMInvalidTicket;
  }
  if (clientID == nullptr || key == nullptr || item == nullptr || locked) {
    return kPMInvalidParameter;
  }
  // Replaces and releases any item already under this key; the caller keeps its own reference to
  // the new one.
  CFDictionarySetValue(ticket->items, key, item);
  return kPMNoError;
}

OSStatus PMTicketGetItem(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2,
                         CFStringRef key, CFTypeRef* outItem) {
  if (ticket == nullptr) {
    return kPMInvalidTicket;
  }
  if (key == nullptr || outItem == nullptr) {
    return kPMInvalidParameter;
  }
  *outItem = nullptr;
  // The output is already null here, so a wrong index or missing key leaves no stale pointer
  // behind.
  if (nodeIndex1 != 0 || nodeIndex2 != 0) {
    return kPMInvalidIndex;
  }
  const void* value = nullptr;
  if (!CFDictionaryGetValueIfPresent(ticket->items, key, &value)) {
    return kPMKeyNotFound;
  }
  *outItem = value;
  return kPMNoError;
}

OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key) {
  if (ticket == nullptr) {
    return kPMInvalidTicket;
  }
  if (key == nullptr) {
    return kPMInvalidParameter;
  }
  // CFDictionaryRemoveValue silently ignores an absent key, so the check is what lets the caller
  // learn of it.
  if (!CFDictionaryContainsKey(ticket->items, key)) {
    return kPMKeyNotFound;
  }
  CFDictionaryRemoveValue(ticket->items, key);
  return kPMNoError;
}

OSStatus PMTicketGetTicket(PMTicketRef parent, CFStringRef ticketType, CFIndex index,
                           PMTicketRef* outSubTicket) {
  if (parent == nullptr) {
    return kPMInvalidTicket;
  }
  if (ticketType == nullptr || outSubTicket == nullptr) {
    return kPMInvalidParameter;
  }
  *outSubTicket = nullptr;
  if (index != 0) {
    return kPMInvalidIndex;
  }
  const void* value = nullptr;
  // The sub-ticket is lent: a caller that needs it after the parent goes or replaces it must
  // retain it.
  if (!CFDictionaryGetValueIfPresent(parent->subTickets, ticketType, &value)) {
    return kPMKeyNotFound;
  }
  *outSubTicket = static_cast<PMTicketRef>(const_cast<void*>(value));
  return kPMNoError;
}

OSStatus PMTicketSetTicket(PMTicketRef parent, PMTicketRef subTicket, CFIndex index) {
  // The search runs down from the new child looking for the parent. If A holds B, setting A into B
  // finds B below A and fails; otherwise the two would keep each other alive forever.
  if (parent == nullptr || subTicket == nullptr || HoldsTicket(subTicket, parent)) {
    return kPMInvalidTicket;
  }
  if (index != 0) {
    return kPMInvalidIndex;
  }
  // Filed under the child's own type, so a second sub-ticket of that type replaces and releases
  // the first.
  CFDictionarySetValue(parent->subTickets, subTicket->type, subTicket);
  return kPMNoError;
}

}  // extern "C"

/*
 * Exercises the ticket layer through its C calls alone: stored items, sub-tickets and refused
 * arguments. Each test makes its main tickets with the Ticket guard and reads results back through
 * out-pointers. Identity is checked by address, so a layer that stored copies would fail. The
 * calls in a test build on each other, so their order matters.
 */
#include "platform/cf/CFHolder.h"
#include "platform/pmticket/PMTicket.h"

#include <gtest/gtest.h>

namespace {

// Owns the one reference that PMTicketCreate gives, so the ticket is also released when a failed
// ASSERT leaves the test early.
struct Ticket {
  PMTicketRef ref = nullptr;
  explicit Ticket(const char* type) {
    const orv::cf::CFHolder<CFStringRef> name(
        CFStringCreateWithCString(kCFAllocatorDefault, type, kCFStringEncodingUTF8));
    EXPECT_EQ(PMTicketCreate(kCFAllocatorDefault, name.get(), &ref), kPMNoError);
  }
  ~Ticket() { PMTicketRelease(ref); }
};

TEST(PMTicket, ItemIsTheStoredObjectUntilReleased) {
  Ticket ticket("com.apple.print.JobTicket");
  CFMutableDictionaryRef item = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  ASSERT_EQ(PMTicketSetItem(ticket.ref, CFSTR("client"), CFSTR("k"), item, false), kPMNoError);
  CFRelease(item);  // the ticket holds its own reference

  CFTypeRef got = nullptr;
  ASSERT_EQ(PMTicketGetItem(ticket.ref, 0, 0, CFSTR("k"), &got), kPMNoError);
  // Compares addresses, since an equal copy would not do. The object outlives the CFRelease above
  // because the ticket retains it.
  EXPECT_EQ(got, item);
  // A change through the object that GetItem gave reaches the ticket.
  CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(got)), CFSTR("inner"),
                       kCFBooleanTrue);
  CFTypeRef again = nullptr;
  ASSERT_EQ(PMTicketGetItem(ticket.ref, 0, 0, CFSTR("k"), &again), kPMNoError);
  // One entry, though the dictionary was stored empty: the change reached the object that the
  // ticket holds.
  EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(again)), 1);

  // The same key again replaces the dictionary. The ticket held its last reference, so `item` and
  // `again` must not be used after this.
  ASSERT_EQ(PMTicketSetItem(ticket.ref, CFSTR("client"), CFSTR("k"), CFSTR("v"), false),
            kPMNoError);
  ASSERT_EQ(PMTicketGetItem(ticket.ref, 0, 0, CFSTR("k"), &got), kPMNoError);
  EXPECT_TRUE(CFEqual(got, CFSTR("v")));

  EXPECT_EQ(PMTicketReleaseItem(ticket.ref, CFSTR("k")), kPMNoError);
  EXPECT_EQ(PMTicketGetItem(ticket.ref, 0, 0, CFSTR("k"), &got), kPMKeyNotFound);
  // `got` still pointed to the string from the read above, so null here shows that a failed read
  // clears the out-pointer.
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(PMTicketReleaseItem(ticket.ref, CFSTR("k")), kPMKeyNotFound);
}

TEST(PMTicket, SubTicketsByTypeOutliveTheCallersReference) {
  Ticket parent("com.apple.print.JobTicket");
  PMTicketRef sub = nullptr;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &sub),
            kPMNoError);
  ASSERT_EQ(PMTicketSetTicket(parent.ref, sub, 0), kPMNoError);
  ASSERT_EQ(PMTicketSetTicket(parent.ref, sub, 0), kPMNoError);  // attached again
  // Set after attaching and read back through `found` below, which works only if the parent keeps
  // the ticket itself.
  ASSERT_EQ(PMTicketSetItem(sub, CFSTR("c"), CFSTR("PageSize"), CFSTR("A4"), false), kPMNoError);
  // From here the parent's reference alone keeps the sub-ticket; `sub` serves just for the address
  // comparison.
  PMTicketRelease(sub);

  PMTicketRef found = nullptr;
  ASSERT_EQ(PMTicketGetTicket(parent.ref, CFSTR("com.apple.print.PrintSettingsTicket"), 0, &found),
            kPMNoError);
  EXPECT_EQ(found, sub);
  CFTypeRef item = nullptr;
  EXPECT_EQ(PMTicketGetItem(found, 0, 0, CFSTR("PageSize"), &item), kPMNoError);
  EXPECT_EQ(PMTicketGetTicket(parent.ref, CFSTR("com.apple.print.PaperInfoTicket"), 0, &found),
            kPMKeyNotFound);

  // A second sub-ticket of the same type replaces the first.
  Ticket other("com.apple.print.PrintSettingsTicket");
  // `other` is destroyed before `parent`, so the parent's own reference carries this ticket until
  // `parent` goes.
  ASSERT_EQ(PMTicketSetTicket(parent.ref, other.ref, 0), kPMNoError);
  ASSERT_EQ(PMTicketGetTicket(parent.ref, CFSTR("com.apple.print.PrintSettingsTicket"), 0, &found),
            kPMNoError);
  EXPECT_EQ(found, other.ref);
}

TEST(PMTicket, RefusesBadArgumentsAndCycles) {
  Ticket parent("p");
  Ticket child("c");
  CFTypeRef item = nullptr;
  PMTicketRef sub = nullptr;
  // The calls run while the array is being filled, from top to bottom, before the loop checks
  // anything. "attach child" must therefore stay above "attach parent below child", which is a
  // cycle only once the child is attached.
  struct Case {
    const char* what;
    OSStatus status;
    OSStatus expected;
  } const cases[] = {
      {"create without type", PMTicketCreate(kCFAllocatorDefault, nullptr, &sub),
       kPMInvalidParameter},
      {"create without out", PMTicketCreate(kCFAllocatorDefault, CFSTR("t"), nullptr),
       kPMInvalidParameter},
      {"retain null", PMTicketRetain(nullptr), kPMInvalidTicket},
      {"release null", PMTicketRelease(nullptr), kPMInvalidTicket},
      {"set on null", PMTicketSetItem(nullptr, CFSTR("c"), CFSTR("k"), CFSTR("v"), false),
       kPMInvalidTicket},
      {"set null key", PMTicketSetItem(parent.ref, CFSTR("c"), nullptr, CFSTR("v"), false),
       kPMInvalidParameter},
      {"set null value", PMTicketSetItem(parent.ref, CFSTR("c"), CFSTR("k"), nullptr, false),
       kPMInvalidParameter},
      {"set locked", PMTicketSetItem(parent.ref, CFSTR("c"), CFSTR("k"), CFSTR("v"), true),
       kPMInvalidParameter},
      {"get other node", PMTicketGetItem(parent.ref, 1, 0, CFSTR("k"), &item), kPMInvalidIndex},
      {"get sub at 1", PMTicketGetTicket(parent.ref, CFSTR("c"), 1, &sub), kPMInvalidIndex},
      {"attach at 1", PMTicketSetTicket(parent.ref, child.ref, 1), kPMInvalidIndex},
      {"attach to itself", PMTicketSetTicket(parent.ref, parent.ref, 0), kPMInvalidTicket},
      {"attach child", PMTicketSetTicket(parent.ref, child.ref, 0), kPMNoError},
      {"attach parent below child", PMTicketSetTicket(child.ref, parent.ref, 0), kPMInvalidTicket},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, c.expected) << c.what;
  }
}

}  // namespace

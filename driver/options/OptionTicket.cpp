/*
 * Keeps the option tree in print tickets: entities are made on demand around a ticket's items and
 * sub-tickets, and changes go back through InsertEntry. The job ticket and the job dictionary hold
 * a copy of the options text and parse it when their content is first needed. Parsing gives each
 * option its own decoder and starts again at the root, whose ReadSubEntry, in the job ticket,
 * picks the sub-ticket by the key. The ticket or dictionary must exist before parsing starts,
 * because the options are stored into it.
 */
#include "driver/options/OptionTicket.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvException;

namespace {

// The result is a constant string that needs no release, so callers use it inline.
CFStringRef Constant(const char* text) { return __CFStringMakeConstantString(text); }

const char kJobTicketType[] = "com.apple.print.JobTicket";
const char kPrintSettingsTicketType[] = "com.apple.print.PrintSettingsTicket";
const char kPaperInfoTicketType[] = "com.apple.print.PaperInfoTicket";
const char kPrinterInfoTicketType[] = "com.apple.print.PrinterInfoTicket";
const char kPageFormatTicketType[] = "com.apple.print.PageFormatTicket";

void Check(OSStatus status, const char* message) {
  if (status != kPMNoError) {
    throw AOrvException(status, message);
  }
}

// A null key equals nothing, so the key tests below accept null and answer false.
bool Equals(CFStringRef key, const char* text) {
  return key != nullptr && CFStringCompare(key, Constant(text), 0) == kCFCompareEqualTo;
}

bool HasPrefix(CFStringRef key, const char* prefix) {
  return key != nullptr && CFStringHasPrefix(key, Constant(prefix));
}

// Reads every option of the text into the root, within one slot budget; an
// option whose reading throws a standard exception is skipped.
void DecodeOptionsText(const char* text, INamedEntity* root) {
  AOptionSlotBudget budget;
  cups_option_t* options = nullptr;
  int count = cupsParseOptions(text, 0, &options);
  try {
    for (int i = 0; i < count; ++i) {
      // The decoder points into the options array, which is therefore freed after the loop and not
      // before.
      AOptionDecoder decoder(options[i].name, options[i].value);
      try {
        root->ReadSelf(&decoder, nullptr);
      } catch (const std::exception&) {
        // A malformed option is dropped; the next one is read.
      }
    }
  } catch (...) {
    // Exceptions not derived from std::exception end the parsing and reach the caller, once the
    // array is freed.
    cupsFreeOptions(count, options);
    throw;
  }
  cupsFreeOptions(count, options);
}

// The copy comes from strdup, so its owner must release it with free, as the destructors of the
// two job classes do.
char* CopyText(const char* text) {
  char* copy = strdup(text);
  if (copy == nullptr) {
    throw com_orv_cups_tessel1_util_1_0::AOrvInternalException("CRAlloc failed");
  }
  return copy;
}

// Copies the item under the key from one ticket into another; statuses are
// ignored and a missing item is not copied.
void CopyItem(PMTicketRef from, PMTicketRef to, CFStringRef key) {
  CFTypeRef item = nullptr;
  if (from != nullptr && PMTicketGetItem(from, 0, 0, key, &item) == kPMNoError && item != nullptr) {
    PMTicketSetItem(to, Constant(kTicketClientIDDefault), key, item, false);
  }
}

}  // namespace

// ---- AOptionTicket ----

AOptionTicket::~AOptionTicket() { SetTicket(nullptr); }

// Takes over the caller's reference to the new ticket and drops the entity's reference to the old
// one. Null just lets go of the old ticket.
void AOptionTicket::SetTicket(PMTicketRef ticket) {
  PMTicketRef old = fTicket;
  fTicket = ticket;
  if (old != nullptr) {
    PMTicketRelease(old);
  }
}

void AOptionTicket::InsertEntry(INamedEntity* entry) {
  // An entry whose value could not be read, such as text that is not valid UTF-8, has a null value
  // and adds nothing to the ticket.
  if (entry == nullptr || entry->GetValue() == nullptr) {
    return;
  }
  Check(PMTicketSetItem(fTicket, Constant(kTicketClientIDDefault), entry->GetKey(),
                        entry->GetValue(), false),
        "'PMTicketSetItem()' failure");
}

void AOptionTicket::RemoveEntry(INamedEntity* entry) {
  if (entry == nullptr || entry->GetValue() == nullptr) {
    return;
  }
  Check(PMTicketReleaseItem(fTicket, entry->GetKey()), "'PMTicketReleaseItem()' failure");
}

INamedEntity::Holder AOptionTicket::EntryForKey(CFStringRef key) const {
  // A sub-ticket name is tested first, and asking for it creates the sub-ticket if the parent has
  // none, although the method is const. A null key maps to no sub-ticket and falls through to the
  // next test.
  if (CFStringRef subTicketType = MapSerializedSubTicketName(key)) {
    return Holder(CreateSubTicketInstance(this, subTicketType).release());
  }
  if (key == nullptr) {
    return Holder();
  }
  // The placeholder makes ReadSubEntry treat this entry as existing: the option's value is read
  // into a temporary entity and never inserted, so the ticket gets no item under this key.
  if (Equals(key, kTicketTypeEntryKey)) {
    return Holder(
        CreateSubEntryWithValue(key, kEntityTypeString, Constant(kDummyUnusedTicket)).release());
  }
  CFTypeRef item = nullptr;
  if (PMTicketGetItem(fTicket, 0, 0, key, &item) != kPMNoError || item == nullptr) {
    return Holder();
  }
  // The entity is a temporary around the stored item. With a=1 and a..s.x=2, both for key a, the
  // second read changes the temporary, and the ticket keeps 1.
  return Holder(CreateSubEntryWithValue(key, MapCFType(item), item).release());
}

AOption::OptionHolder AOptionTicket::CreateSubEntry(CFStringRef key, EntityType type) const {
  // The cast selects the int form of CreateInstance, which handles kEntityTypeTicket as well.
  return CreateInstance(key, static_cast<int>(type));
}

// Returns the ticket with a reference added for the caller, who releases it; the entity keeps its
// own.
PMTicketRef AOptionTicket::GetPMTicketRef() {
  PMTicketRefNeeded();
  if (fTicket != nullptr) {
    PMTicketRetain(fTicket);
  }
  return fTicket;
}

PMTicketRef AOptionTicket::ReleasePMTicketRef() {
  PMTicketRefNeeded();
  PMTicketRef ticket = fTicket;
  // Cleared directly and not through SetTicket, which would release the reference being handed
  // over. A job ticket still has its text, so the next request builds a new ticket from it.
  fTicket = nullptr;
  return ticket;
}

AOptionTicket::TicketHolder AOptionTicket::CreateInstance(CFStringRef ticketType,
                                                          PMTicketRef ticket, bool retain) {
  return CreateTicketInstance(nullptr, ticketType, ticket, retain);
}

AOption::OptionHolder AOptionTicket::CreateInstance(CFStringRef key, int type) {
  if (type == kEntityTypeTicket) {
    // For a ticket the key serves as the ticket type, and the new ticket is attached to no parent.
    return OptionHolder(CreateTicketInstance(nullptr, key, nullptr, false).release());
  }
  return AOptionCFContainer::CreateInstance(key, static_cast<EntityType>(type));
}

AOptionTicket::TicketHolder AOptionTicket::CreateTicketInstance(const AOptionTicket* parent,
                                                                CFStringRef ticketType,
                                                                PMTicketRef ticket, bool retain) {
  AOptionConstructParam param{ticketType, kEntityTypeDictionary};
  TicketHolder entity(
      ABasicClassFactory<AOptionTicket, ClassFactoryProtocol>::CreateObject(&param));
  // Either way the entity ends up owning one reference: from PMTicketCreate, from the retain, or,
  // with retain false, the caller's own.
  if (ticket == nullptr) {
    Check(PMTicketCreate(kCFAllocatorDefault, ticketType, &ticket), "'PMTicketCreate()' failure");
  } else if (retain) {
    PMTicketRetain(ticket);
  }
  // The entity takes the ticket before it is attached, so if attaching fails and throws, the
  // holder releases both.
  entity->SetTicket(ticket);
  if (parent != nullptr) {
    Check(PMTicketSetTicket(parent->fTicket, ticket, 0), "'PMTicketSetTicket()' failure");
  }
  return entity;
}

AOptionTicket::TicketHolder AOptionTicket::CreateSubTicketInstance(const AOptionTicket* parent,
                                                                   CFStringRef ticketType) {
  PMTicketRef sub = nullptr;
  // A failed lookup counts as a missing sub-ticket: the null makes CreateTicketInstance create one
  // and attach it to the parent. A ticket that is found belongs to the parent, hence retain is
  // true; for a new one the flag has no effect.
  if (PMTicketGetTicket(parent->fTicket, ticketType, 0, &sub) != kPMNoError) {
    sub = nullptr;
  }
  return CreateTicketInstance(parent, ticketType, sub, true);
}

bool AOptionTicket::IsPageFormatTicketEntry(CFStringRef key) {
  return Equals(key, kPageFormatSubTicketEntryKey);
}

bool AOptionTicket::IsPaperInfoTicketEntry(CFStringRef key) {
  return Equals(key, kPaperInfoSubTicketEntryKey);
}

bool AOptionTicket::IsPrinterInfoTicketEntry(CFStringRef key) {
  return Equals(key, kPrinterInfoSubTicketEntryKey);
}

bool AOptionTicket::BelongsToJobTicket(CFStringRef key) {
  return HasPrefix(key, "com.apple.print.JobInfo.");
}

bool AOptionTicket::BelongsToDocumentTicket(CFStringRef key) {
  return HasPrefix(key, "com.apple.print.DocumentTicket.");
}

bool AOptionTicket::BelongsToPrinterInfoTicket(CFStringRef key) {
  return HasPrefix(key, "com.apple.print.PrinterInfo.");
}

// The last test accepts any non-null key without kSarnetOptionPrefix, so PrinterInfo keys can
// match here too. Callers must ask BelongsToPrinterInfoTicket first, as ReadSubEntry does.
bool AOptionTicket::BelongsToPrintSettingsTicket(CFStringRef key) {
  return HasPrefix(key, "com.apple.print.PrintSettings.") ||
         HasPrefix(key, "com.orv.print.PrintSettingsST.") ||
         HasPrefix(key, "com.apple.print.PageToPaperMappingType") ||
         HasPrefix(key, "com.apple.print.PageToPaperMappingMediaName") ||
         HasPrefix(key, "com.apple.print.PageToPaperMappingAllowScalingUp") ||
         (key != nullptr && !HasPrefix(key, kSarnetOptionPrefix));
}

// Null means that the key names an ordinary entry and not a sub-ticket.
CFStringRef AOptionTicket::MapSerializedSubTicketName(CFStringRef key) {
  if (IsPageFormatTicketEntry(key)) {
    return Constant(kPageFormatTicketType);
  }
  if (IsPaperInfoTicketEntry(key)) {
    return Constant(kPaperInfoTicketType);
  }
  if (IsPrinterInfoTicketEntry(key)) {
    return Constant(kPrinterInfoTicketType);
  }
  return nullptr;
}

// ---- AOptionJobTicket ----

AOptionJobTicket::~AOptionJobTicket() { std::free(fText); }

AOptionJobTicket::JobTicketHolder AOptionJobTicket::Create(const char* text) {
  if (text == nullptr) {
    return JobTicketHolder();
  }
  AOptionConstructParam param{Constant(kJobTicketType), kEntityTypeDictionary};
  JobTicketHolder ticket(
      ABasicClassFactory<AOptionJobTicket, ClassFactoryProtocol>::CreateObject(&param));
  ticket->fText = CopyText(text);
  return ticket;
}

void AOptionJobTicket::PMTicketRefNeeded() {
  if (static_cast<PMTicketRef>(*this) != nullptr || fText == nullptr) {
    return;
  }
  PMTicketRef ticket = nullptr;
  Check(PMTicketCreate(kCFAllocatorDefault, Constant(kJobTicketType), &ticket),
        "'PMTicketCreate()' failure");
  // Must come before decoding, which stores into this ticket; once it is set, further calls return
  // at the check above.
  SetTicket(ticket);
  DecodeOptionsText(fText, this);
}

void AOptionJobTicket::ReadSubEntry(IEntityDecoder* reader, CFStringRef key, EntityType type) {
  if (key == nullptr) {
    return;
  }
  // This key names a whole sub-ticket that belongs under the print settings. The general path
  // would attach it to the job ticket itself, so both levels are opened here, and ReadSelf reads
  // the rest of the name.
  if (IsPaperInfoTicketEntry(key)) {
    TicketHolder settings = CreateSubTicketInstance(this, Constant(kPrintSettingsTicketType));
    TicketHolder paper = CreateSubTicketInstance(settings.get(), Constant(kPaperInfoTicketType));
    paper->ReadSelf(reader, settings.get());
    return;
  }
  if (BelongsToPrinterInfoTicket(key)) {
    CreateSubTicketInstance(this, Constant(kPrinterInfoTicketType))
        ->ReadSubEntry(reader, key, type);
  } else if (BelongsToPrintSettingsTicket(key)) {
    CreateSubTicketInstance(this, Constant(kPrintSettingsTicketType))
        ->ReadSubEntry(reader, key, type);
  } else {
    // Reached by keys that begin with kSarnetOptionPrefix; they stay in the job ticket itself.
    AOption::ReadSubEntry(reader, key, type);
  }

  // Some items are also mirrored into the print settings, after the read so that the stored item
  // is copied. For com.apple.print.PrinterInfo.x=1 the string 1 goes into the printer info ticket
  // and from there into the settings.
  TicketHolder settings = CreateSubTicketInstance(this, Constant(kPrintSettingsTicketType));
  PMTicketRef job = *this;
  if (BelongsToPrinterInfoTicket(key)) {
    PMTicketRef printerInfo = nullptr;
    if (PMTicketGetTicket(job, Constant(kPrinterInfoTicketType), 0, &printerInfo) == kPMNoError) {
      CopyItem(printerInfo, *settings, key);
    }
  } else if (BelongsToDocumentTicket(key) || BelongsToJobTicket(key)) {
    CopyItem(job, *settings, key);
  }
}

// ---- AOptionJobDictionary ----

AOptionJobDictionary::~AOptionJobDictionary() { std::free(fText); }

AOptionJobDictionary::JobDictionaryHolder AOptionJobDictionary::Create(const char* text) {
  if (text == nullptr) {
    return JobDictionaryHolder();
  }
  AOptionConstructParam param{Constant(kJobTicketType), kEntityTypeDictionary};
  JobDictionaryHolder dictionary(
      ABasicClassFactory<AOptionJobDictionary, ClassFactoryProtocol>::CreateObject(&param));
  dictionary->fText = CopyText(text);
  return dictionary;
}

void AOptionJobDictionary::DictionaryValueNeeded() {
  if (GetValue() != nullptr || fText == nullptr) {
    return;
  }
  // The base call comes first to create the empty dictionary. Without a value in place, storing
  // the first option would enter this method again and restart the decoding.
  AOptionCFContainer::DictionaryValueNeeded();
  DecodeOptionsText(fText, this);
}

CFMutableDictionaryRef AOptionJobDictionary::GetDictionary() {
  // GetDictionaryValue triggers the parsing when needed. The caller owns the copy, which is
  // shallow: nested arrays and dictionaries are shared with the tree. Capacity 0 sets no limit.
  return CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, GetDictionaryValue());
}

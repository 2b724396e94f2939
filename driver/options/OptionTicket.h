#pragma once
// The print-ticket bridge: the text of a job's CUPS options decoded through
// the option tree into
//   - AOptionJobDictionary: one Core Foundation dictionary, the job
//     dictionary (a string under the root for a name without markers);
//   - AOptionJobTicket: a job ticket with sub-tickets for print settings,
//     paper information, printer information and page format.
// AOptionTicket is the container whose entries are items of a print ticket;
// it is the class of every sub-ticket and the base of the job ticket.
//
// Routing of the job ticket's keys:
//   "com.apple.print.subTicket.paper_info_ticket"  the paper-information
//       sub-ticket inside the print-settings sub-ticket (nothing copied);
//   "com.apple.print.PrinterInfo."...               the printer-information sub-ticket;
//   print-settings keys (see BelongsToPrintSettingsTicket, and every key
//       without the "com." prefix)                  the print-settings sub-ticket;
//   anything else                                   the job ticket itself (the
//       page-format and printer-information entry keys open their sub-tickets).
// The print-settings sub-ticket also receives a copy of every
// printer-information, document and job-information item.
//
// Decoding parses the text with cupsParseOptions and reads each option in
// turn, all within one slot budget (AOptionSlotBudget); an option whose
// reading throws a standard exception is skipped.
// Ticket failures throw AOrvException with the ticket status as its code:
// "'PMTicketCreate()' failure", "'PMTicketSetTicket()' failure",
// "'PMTicketSetItem()' failure", "'PMTicketReleaseItem()' failure".
//
// Threads: none; each root is made, decoded and released by one thread.

#include "driver/options/OptionCFContainers.h"
#include "platform/pmticket/PMTicket.h"

inline constexpr char kTicketClientIDDefault[] = "com.orv.print.pelvano";
inline constexpr char kSarnetOptionPrefix[] = "com.";
inline constexpr char kPageFormatSubTicketEntryKey[] =
    "com.apple.print.subTicket.page_format_ticket";
inline constexpr char kPaperInfoSubTicketEntryKey[] = "com.apple.print.subTicket.paper_info_ticket";
inline constexpr char kPrinterInfoSubTicketEntryKey[] =
    "com.apple.print.subTicket.printer_info_ticket";
inline constexpr char kTicketTypeEntryKey[] = "com.apple.print.ticket.type";
inline constexpr char kDummyUnusedTicket[] = "com.apple.print.DummyUnusedTicket";

class AOptionTicket : public AOptionCFDictionary {
 public:
  using TicketHolder = com_orv_cups_tessel1_util_1_0::AutoResource<AOptionTicket>;

  ~AOptionTicket() override;

  void RemoveEntry(INamedEntity* entry) override;
  void InsertEntry(INamedEntity* entry) override;
  Holder EntryForKey(CFStringRef key) const override;
  OptionHolder CreateSubEntry(CFStringRef key, EntityType type) const override;
  // The entries live in the ticket: no collection is ever made.
  void ArrayValueNeeded() override {}
  void DictionaryValueNeeded() override {}
  // Makes and fills the ticket where a subclass does so.
  virtual void PMTicketRefNeeded() {}

  // The ticket with one more reference (the caller releases it), or null.
  PMTicketRef GetPMTicketRef();
  // Hands the entity's own reference to the caller and forgets the ticket.
  PMTicketRef ReleasePMTicketRef();
  // The ticket, without a new reference and without making one.
  operator PMTicketRef() const { return fTicket; }

  // A ticket entity without a parent: CreateTicketInstance(null, ...).
  static TicketHolder CreateInstance(CFStringRef ticketType, PMTicketRef ticket, bool retain);
  // Type 1000 gives a ticket entity over a new ticket of the key's type;
  // any other type AOptionCFContainer::CreateInstance.
  static OptionHolder CreateInstance(CFStringRef key, int type);
  // A ticket entity of the type over `ticket` (retained when `retain`), or
  // over a new ticket when it is null, attached to the parent's ticket at
  // index 0 when there is a parent.
  static TicketHolder CreateTicketInstance(const AOptionTicket* parent, CFStringRef ticketType,
                                           PMTicketRef ticket, bool retain);
  // The parent's sub-ticket of the type, made when it has none.
  static TicketHolder CreateSubTicketInstance(const AOptionTicket* parent, CFStringRef ticketType);

  static bool IsPageFormatTicketEntry(CFStringRef key);
  static bool IsPaperInfoTicketEntry(CFStringRef key);
  static bool IsPrinterInfoTicketEntry(CFStringRef key);
  static bool BelongsToJobTicket(CFStringRef key);
  static bool BelongsToDocumentTicket(CFStringRef key);
  static bool BelongsToPrinterInfoTicket(CFStringRef key);
  static bool BelongsToPrintSettingsTicket(CFStringRef key);
  // The ticket type of a sub-ticket entry key, or null.
  static CFStringRef MapSerializedSubTicketName(CFStringRef key);

 protected:
  // Stores the ticket (taking over the reference) and releases the old one.
  void SetTicket(PMTicketRef ticket);

 private:
  PMTicketRef fTicket = nullptr;
};

class AOptionJobTicket : public AOptionTicket {
 public:
  using JobTicketHolder = com_orv_cups_tessel1_util_1_0::AutoResource<AOptionJobTicket>;

  ~AOptionJobTicket() override;
  // A job ticket over a copy of the options text, not decoded yet; an empty
  // holder for a null text.
  static JobTicketHolder Create(const char* text);

  void ReadSubEntry(IEntityDecoder* reader, CFStringRef key, EntityType type) override;
  // Makes the ticket and decodes the text into it, the first time.
  void PMTicketRefNeeded() override;

 private:
  char* fText = nullptr;
};

class AOptionJobDictionary : public AOptionCFDictionary {
 public:
  using JobDictionaryHolder = com_orv_cups_tessel1_util_1_0::AutoResource<AOptionJobDictionary>;

  ~AOptionJobDictionary() override;
  // A job dictionary over a copy of the options text, not decoded yet; an
  // empty holder for a null text.
  static JobDictionaryHolder Create(const char* text);
  // A new mutable dictionary (caller releases): a shallow copy of the
  // decoded dictionary.
  CFMutableDictionaryRef GetDictionary();
  // Makes the dictionary and decodes the text into it, the first time.
  void DictionaryValueNeeded() override;

 private:
  char* fText = nullptr;
};

/*
 * Builds PPD text by walking the model's recoverable printer states first and its recoverable
 * internal errors second, and passing the reasons of each to one shared routine. A single set of
 * seen keywords spans both walks, so the first text met for a keyword wins, and a printer state
 * wins over an internal error. An unfit keyword drops its whole line, while an unfit text is
 * cleaned and shortened.
 */
#include "driver/status/PPDReasonLines.h"

#include <list>
#include <set>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

std::string UTF8(const AOrvString& text) { return text.GetCString(kCFStringEncodingUTF8); }

// Non-ASCII bytes are refused too, and ':' and '/' because they separate the parts of the line.
bool PlainName(const std::string& keyword) {
  if (keyword.empty() || keyword.size() > 40) return false;
  for (unsigned char c : keyword) {
    if (c <= ' ' || c >= 0x7F || c == ':' || c == '/') return false;
  }
  return true;
}

// A translation text also loses ':' and '/'; a quoted value keeps them.
std::string Clean(std::string text, std::size_t limit, bool translation) {
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 0x7F || c == '"' || (translation && (c == ':' || c == '/'))) c = ' ';
  }
  if (text.size() > limit) {
    // Steps back over UTF-8 continuation bytes so no character is split: with limit 80 and a
    // two-byte character at bytes 79 and 80, the cut moves to 79.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

void AddLines(const std::list<AIPPReason>& reasons, std::set<std::string>& seen, std::string& out) {
  for (const AIPPReason& reason : reasons) {
    std::string keyword = UTF8(reason.reason);
    if (!PlainName(keyword) || !seen.insert(keyword).second) continue;
    std::string text;
    for (const AOrvString* part : {&reason.messagePrefix, &reason.message, &reason.messageSuffix}) {
      std::string piece = UTF8(*part);
      if (piece.empty()) continue;
      if (!text.empty()) text += ' ';
      text += piece;
    }
    out += "*cupsIPPReason " + keyword + "/" + Clean(text, 80, true) + ": \"" +
           Clean(UTF8(reason.helpTag), 200, false) + "\"\n";
  }
}

}  // namespace

std::string CupsIPPReasonLines(const IPrinterInformation& model) {
  std::string out;
  std::set<std::string> seen;
  std::list<PrinterState> states;
  model.GetPrinterStateEvents(kRecoverableEventType, states);
  for (PrinterState state : states)
    AddLines(model.GetPrinterStateEvent(state).ippReasons, seen, out);
  std::list<OrvInternalError> errors;
  model.GetOrvInternalEvents(kRecoverableEventType, errors);
  for (OrvInternalError error : errors) {
    AddLines(model.GetOrvInternalErrorEvent(error).ippReasons, seen, out);
  }
  return out;
}

#pragma once
// The "*cupsIPPReason" lines of a queue's PPD, made from the printer
// model's recoverable status entries (printer states and internal errors):
// one line per reason keyword, so that the status notification finds the
// reasons declared and sends them as printer-state reasons.
//
//   *cupsIPPReason <keyword>/<prefix message suffix>: "<help>"
//
// The text is cut to the PPD's 80 bytes; characters it cannot hold (quotes,
// colons, slashes, control characters) become blanks, as do quotes and
// control characters in the help value.  Keywords
// that are not plain PPD names are left out.

#include <string>

class IPrinterInformation;

std::string CupsIPPReasonLines(const IPrinterInformation& model);

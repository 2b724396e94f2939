#pragma once
// The e-mail destinations (kinds 6 and 7) are processed by a library of
// their own (scanner/ui/email), which this one cannot link: it registers
// its processing here at static initialisation, and the Scanwise bundle
// links it whole. Without a registration the dispatch says that mail
// cannot be sent ("NoMailSupport"). Main thread only.

#include <cstdint>

class Controller;

// Runs the e-mail sheet for `kind` (6 image, 7 text attachment) on the
// controller's main window, then, after OK, scans the attachment and hands
// it to the request's mail application (its currentCreator). Answers as
// the dispatch does: true once handled, also when the user cancelled.
using EmailDestinationProcessing = bool (*)(Controller& controller, std::int32_t kind);

// The processing registered last (null: none).
inline EmailDestinationProcessing& RegisteredEmailDestination() {
  static EmailDestinationProcessing processing = nullptr;
  return processing;
}

// Registers `processing` (null forgets it).
inline void RegisterEmailDestination(EmailDestinationProcessing processing) {
  RegisteredEmailDestination() = processing;
}

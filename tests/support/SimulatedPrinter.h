#pragma once
// The simulated printer (tests/printer-sim) of one test (PrinterSimulator.h),
// script steps that answer status keys, and a printer status class of the
// tests' own registered as "ASimPrinterStatus": it asks the simulator for
// its status block over TCP in the device-status protocol
// (docs/device-status.md) and keeps the keys the installable-options
// updater reads, so what the updater answers comes from the printer's
// script.  A model whose class registry names "ASimPrinterStatus" as its
// APrinterStatus gets it.

#include <mutex>
#include <string>

#include "tests/support/PrinterSimulator.h"

namespace orv_test {

// A script step that answers these status keys from the start.
std::string StatusStep(const std::string& keys);
// One status key: "duplexer-present" as true/false, "mediasource-info" as
// "<type>:<true|false> ...", "pens" as a pen configuration's code name.
std::string Key(const char* key, const char* value);

// What the status objects saw, for the tests to check.
struct SimStatusSeen {
  std::mutex lock;
  std::string uri;  // the connection's URI of the last one initialised
  int created = 0;  // objects made
  int initialized = 0;
  int alive = 0;  // objects not yet destroyed
};
SimStatusSeen& SeenBySimStatus();

}  // namespace orv_test

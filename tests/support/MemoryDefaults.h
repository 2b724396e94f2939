#pragma once
// orv_test::AMemoryDefaults: while it lives, the driver's defaults
// (ADefaults::Instance()) are an empty dictionary held in memory, so what
// a test stores (the stamp of the printer's last cancel …) is neither read
// from nor written to a file, and no earlier test's stamp reaches it.  The
// defaults it found are put back when it goes.

#include "driver/process/ADefaults.h"
#include "platform/orvutils/ADictionary.h"

namespace orv_test {

class AMemoryDefaults {
 public:
  AMemoryDefaults() : fDictionary(Defaults().fDictionary), fLoaded(Defaults().fLoaded) {
    Defaults().fDictionary = com_orv_cups_tessel1_util_1_0::ADictionary();
    Defaults().fLoaded = true;
  }
  AMemoryDefaults(const AMemoryDefaults&) = delete;
  AMemoryDefaults& operator=(const AMemoryDefaults&) = delete;
  ~AMemoryDefaults() {
    Defaults().fDictionary = fDictionary;
    Defaults().fLoaded = fLoaded;
  }

  static com_orv_cups_tessel1_util_1_0::ADefaults& Defaults() {
    return com_orv_cups_tessel1_util_1_0::ADefaults::Instance();
  }

 private:
  com_orv_cups_tessel1_util_1_0::ADictionary fDictionary;
  bool fLoaded;
};

}  // namespace orv_test

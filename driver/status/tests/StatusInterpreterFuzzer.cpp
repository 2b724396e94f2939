// Fuzz target: device data is untrusted.  The input is read as a property
// list; a dictionary becomes the status keys of a dictionary printer status
// (inkjet interpreter) and the answers of a ZMF accessor (ZMF interpreter).
// Only the utility library's exceptions may leave an interpreter, and every
// result is the default record or one of the model's records.

#include <cstdint>
#include <cstdlib>

#include "driver/model/APrinterInformation.h"
#include "driver/process/ADefaults.h"
#include "driver/status/AStatusInterpreter.h"
#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/AZMFStatusInterpreter.h"
#include "driver/status/tests/ZMFTestSupport.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tests/support/MemoryDefaults.h"

using namespace status_test;

namespace {

struct Fixture {
  orv_test::AMemoryDefaults defaults;  // stamps stay in memory
  Fixture() {
    mgr = AAttributeMgrFactory::Create();
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    for (int i = 0; i < 2; ++i) {
      AOrvString name(i == 0 ? "Tessel_C620" : "Tessel_H840");
      ACRPrinterInformation::AConstructParam param{&name, mgr, nullptr};
      info[i] =
          ABasicClassFactory<APrinterInformation, KeyClassFactoryProtocol>::CreateObject(&param);
    }
  }
  IAttributeMgr* mgr;
  IPrinterInformation* info[2];
};

void Check(const PrinterStatusInfo& status) {
  if (status.statusError < 0 || status.statusError >= kStatusErrorCount || status.eventType < 0 ||
      status.eventType >= kStatusEventTypeCount) {
    std::abort();
  }
}

template <class Interpreter>
void Run(IPrinterStatus* status, IPrinterInformation* info) {
  AStatusInterpreterBase::AConstructParam param{status, info};
  auto* interpreter =
      ABasicClassFactory<Interpreter, KeyClassFactoryProtocol>::CreateObject(&param);
  try {
    interpreter->UpdateStatus();
    Check(interpreter->GetStatus());
  } catch (const AOrvException&) {
  }
  interpreter->InRecoverableErrorState();
  interpreter->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  CF_auto_ptr<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  CF_auto_ptr<CFPropertyListRef> list(CFPropertyListCreateWithData(
      nullptr, bytes.get(), kCFPropertyListImmutable, nullptr, nullptr));
  if (list.get() == nullptr || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) return 0;
  ADictionary keys(static_cast<CFDictionaryRef>(list.get()));
  for (IPrinterInformation* info : fixture.info) {
    ADictionaryPrinterStatus inkjet;
    inkjet.SetKeys(keys);
    Run<AStatusInterpreter>(&inkjet, info);

    CountingAccessor accessor;
    accessor.Answer(keys);
    PlainConnection connection;
    connection.accessor = &accessor;
    auto* zmf =
        ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
    zmf->InitializeStatusInfo(connection, *info);
    Run<AZMFStatusInterpreter>(zmf, info);
    std::vector<long> volumes;
    zmf->GetDropVolForPens(volumes);
    zmf->GetPenConfigFromDevice();
    zmf->Release();
  }
  return 0;
}

#pragma once
// Doubles of what the PPD updaters reach: the generator, the printer
// model, and a scripted printer (connection and status object).

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "driver/ppd/model/IPPDUpdater.h"
#include "driver/ppd/model/UpdaterPrinterLink.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/PrinterInformationDouble.h"

namespace ppd_test {

using com_orv_cups_tessel1_util_1_0::AOrvString;

class ModelDouble : public PrinterInformationStub {
 public:
  AOrvString GetModel() const override { return AOrvString("Tessel_H840"); }
  AOrvString GetRegisteredClass(AOrvString key) const override {
    return key == AOrvString("io-usb") ? AOrvString("AUSBInterface") : AOrvString();
  }
};

class GeneratorDouble : public IPPDGeneratorContext {
 public:
  IPrinterInformation* GetPrinterInformation() const override { return information; }
  AOrvString GetDeviceURI() const override { return AOrvString("usb://Orv/Tessel"); }
  const com_orv_cups_tessel1_util_1_0::ABundle& GetFilterBundle() const override { return bundle; }
  com_orv_cups_tessel1_util_1_0::ASetting* GetSettingForKey(
      com_orv_cups_tessel1_util_1_0::JobSetting key) const override;

  IPrinterInformation* information = nullptr;
  com_orv_cups_tessel1_util_1_0::ABundle bundle;
  // Setting 15; null: the model has none (not-found exception).
  com_orv_cups_tessel1_util_1_0::ASetting* pens = nullptr;
};

// What the scripted printer answers.
struct PrinterScript {
  enum Step {
    kNoFailure,
    kNoStatusObject,
    kNoConnection,
    kFactoryKeyThrows,
    kInitializeForJobThrows,
    kInitializeStatusThrows,
    kOpenIOThrows,
  };
  Step failure = kNoFailure;
  bool statusSupported = true;
  bool updateThrows = false;
  // The snapshot's store (owned, may be null).
  CFMutableDictionaryRef store = nullptr;
  std::optional<std::string> pens;
  // Update and SetDefaultPensConfig block until Release (a silent printer).
  bool silent = false;
};

// One printer: counts what the updater does and checks the bucket.
class ScriptedPrinter : public IUpdaterPrinterLink,
                        public std::enable_shared_from_this<ScriptedPrinter> {
 public:
  explicit ScriptedPrinter(const PrinterScript& script) : script(script) {}
  ~ScriptedPrinter() override;

  std::shared_ptr<IUpdaterPrinterStatus> CreatePrinterStatus(
      const IPrinterInformation& information) override;
  std::shared_ptr<IUpdaterConnection> CreateForCUPSPrinter(
      const AOrvString& model, const AOrvString& deviceURI, const std::vector<AOrvString>& list,
      const com_orv_cups_tessel1_util_1_0::ABundle& bundle) override;

  // Lets a silent printer answer.
  void Release();
  // Blocks until every object of the printer is gone (a generous guard).
  bool WaitUntilGone();

  PrinterScript script;
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  int connections = 0;
  int opened = 0;
  int closed = 0;
  int alive = 0;
  std::string problems;
};

}  // namespace ppd_test

#pragma once
// The PPD-updater family: IPPDUpdater, a component that gives the values of
// some PPD keywords while a PPD is generated (typically by asking the
// connected printer), its family root ACRPPDUpdater with the construction
// record, and IPPDGeneratorContext, what an updater may ask of the
// generator that creates it.
//
// ACRPPDUpdater::Create(name, generator) builds the class registered under
// `name` with a count of 1 for the caller.  An empty name throws
// AOrvBadParameterException "Empty key passed to 'AHashKey::AHashKey()'";
// a name without a factory (or a factory that throws AOrvNotFoundException)
// throws AOrvNotFoundException "ACRPPDUpdater::Create - not registered:
// <name>"; other failures pass unchanged.  The generator must outlive the
// updater, which keeps only a pointer to it.

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/settings/SettingCodeNames.h"

namespace com_orv_cups_tessel1_util_1_0 {
class ASetting;
}

// What the PPD generator lends its updaters.
class IPPDGeneratorContext {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // The model being written; null when there is none.
  virtual IPrinterInformation* GetPrinterInformation() const = 0;
  // The device URI of the queue; empty when no printer is to be asked.
  virtual AOrvString GetDeviceURI() const = 0;
  // The driver's bundle.
  virtual const com_orv_cups_tessel1_util_1_0::ABundle& GetFilterBundle() const = 0;
  // The model's job setting; throws AOrvNotFoundException when it has none.
  virtual com_orv_cups_tessel1_util_1_0::ASetting* GetSettingForKey(
      com_orv_cups_tessel1_util_1_0::JobSetting key) const = 0;

 protected:
  virtual ~IPPDGeneratorContext() = default;
};

class IPPDUpdater : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  // True when the keyword's function gave a value, which is then in value;
  // false leaves value as it was.
  virtual bool GetValue(const AOrvString& keyword, AOrvString& value) const = 0;

 protected:
  ~IPPDUpdater() override {}
};

class ACRPPDUpdaterEnvir {
 public:
  struct AConstructParam {
    const IPPDGeneratorContext* ppdGenerator;
  };
};

class ACRPPDUpdater : public ACreatable<IPPDUpdater, ACRPPDUpdaterEnvir::AConstructParam*>,
                      public ACRPPDUpdaterEnvir,
                      public AClassRegistry2Base<ACRPPDUpdater> {
 public:
  static IPPDUpdater* Create(const AOrvString& className, const IPPDGeneratorContext* generator) {
    using namespace com_orv_cups_tessel1_util_1_0;
    const char* key = className.GetCString();
    if (key == nullptr || *key == '\0') {
      throw AOrvBadParameterException("Empty key passed to 'AHashKey::AHashKey()'");
    }
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(key);
      AConstructParam param{generator};
      return static_cast<ACRPPDUpdater*>(factory->Create(&param));
    } catch (const AOrvNotFoundException&) {
      throw AOrvNotFoundException(std::string("ACRPPDUpdater::Create - not registered: ") + key);
    }
  }

  void FinalConstruct(AConstructParam* param) {
    ppdGenerator = param != nullptr ? param->ppdGenerator : nullptr;
  }
  const IPPDGeneratorContext* GetPPDGenerator() const { return ppdGenerator; }

 private:
  const IPPDGeneratorContext* ppdGenerator = nullptr;
};

/*
 * Reads a printer's status through a key-value source that is built for the connection, and
 * derives pen data from it. InitializeStatusInfo installs the source, Update resets it, and the
 * pen methods read arrays out of it through a snapshot. The source pointer is shared between
 * threads and is touched only under fMutex. Until a source is installed, status counts as
 * unsupported and asking for a snapshot throws.
 */
#include "driver/status/AZMFPrinterStatus.h"

#include <utility>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/ASharedObject.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/FromCFType.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using namespace com_orv_cups_tessel1_util_1_0;

const char* const AZMFPrinterStatus::kSuppliesConfigurationKey = "supplies-configuration";
const char* const AZMFPrinterStatus::kCartridgeColorAttr = "color";
const char* const AZMFPrinterStatus::kDropVolumeAttr = "drop-volume";
const char* const AZMFPrinterStatus::kDropVolumesKey = "drop-volumes";

namespace {
ACRPrinterStatus::AClassFactory<AZMFPrinterStatus> sZMFStatusFactory("AZMFPrinterStatus");
}  // namespace

AZMFPrinterStatus::~AZMFPrinterStatus() {
  AMutex::ALock lock(fMutex);
  fSource.reset();
}

void AZMFPrinterStatus::InitializeStatusInfo(IStatusConnection& connection,
                                             const IPrinterInformation& model) {
  APrinterStatusBase::InitializeStatusInfo(connection, model);
  // No source is made for this connection, so a first initialization leaves status unsupported.
  if (connection.GetConnectionNameString() == "Bluetooth") {
    return;
  }
  std::unique_ptr<AZMFKeyValueInfo> made;
  try {
    ADictionary input;
    GetStatusEngineInput(model, input);
    // Built before the mutex is taken, so readers are not held up meanwhile. If this throws an
    // AOrvException, a source installed earlier stays in use.
    made = std::make_unique<AZMFKeyValueInfo>(connection.GetPrinterURIString(), model, input,
                                              connection.GetStatusAccessor());
  } catch (const AOrvException&) {
    return;
  }
  {
    AMutex::ALock lock(fMutex);
    std::swap(fSource, made);
  }
  // `made` now holds the old source, which no reader can be using: readers
  // use the source only under the mutex.
}

void AZMFPrinterStatus::GetStatusEngineInput(const IPrinterInformation& model, ADictionary& input) {
  const AJobSettingsServer* server = model.GetJSServer();
  // Without a settings server the input stays empty, and the source is still built from it.
  if (server == nullptr) {
    return;
  }
  input.SetData(AOrvString("PaperSourceCodeName"), server->GetPaperSourceCodeName());
  input.SetData(AOrvString("BorderlessPrinting"), server->IsPhysicalMediaSizeBorderless());
}

bool AZMFPrinterStatus::GetStatusSupported() const {
  AMutex::ALock lock(fMutex);
  return fSource != nullptr && fSource->ZMFInfoSupported();
}

void AZMFPrinterStatus::Update() {
  AMutex::ALock lock(fMutex);
  if (fSource != nullptr) {
    fSource->Reset();
  }
}

// The snapshot gets the mutex together with the source it guards. Both pen methods catch the
// exception for a missing source and turn it into an empty or null result.
APrinterStatusSnapshot AZMFPrinterStatus::GetSnapshot() const {
  AMutex::ALock lock(fMutex);
  if (fSource == nullptr) {
    throw AOrvInternalException("Status is not initialized");
  }
  return APrinterStatusSnapshot(*fSource, fMutex);
}

void AZMFPrinterStatus::GetDropVolForPens(std::vector<long>& volumes) {
  // Cleared first, so a missing source gives an empty list and not the caller's old values. If the
  // third of four entries cannot be converted, the first two remain.
  volumes.clear();
  try {
    APrinterStatusSnapshot snapshot = GetSnapshot();
    AArray array;
    FromCFType(snapshot.GetSource().GetValueForKey(AOrvString(kDropVolumesKey)), array);
    for (CFIndex i = 0; i < array.GetCount(); ++i) {
      long volume = 0;
      FromCFType(array.GetValue(i), volume);
      volumes.push_back(volume);
    }
  } catch (const AThreadCancelled&) {
    throw;
  } catch (...) {
    // What the device reported up to the fault stays.
  }
}

IPensConfig* AZMFPrinterStatus::GetPenConfigFromDevice() const {
  IPenRegistry* pens = GetPenRegistry();
  IPensConfigRegistry* configs = GetPensConfigRegistry();
  if (!GetStatusSupported() || pens == nullptr || configs == nullptr) {
    return nullptr;
  }
  ASharedObjectPtr<IPenSet> set(IPenSet::Create());
  if (!set) {
    return nullptr;
  }
  // Volumes wait here because the configuration that takes them can be looked up only once the pen
  // set is complete.
  std::vector<std::pair<const IPen*, long>> volumes;
  try {
    APrinterStatusSnapshot snapshot = GetSnapshot();
    AArray array;
    FromCFType(snapshot.GetSource().GetValueForKey(AOrvString(kSuppliesConfigurationKey)), array);
    for (CFIndex i = 0; i < array.GetCount(); ++i) {
      ADictionary element;
      FromCFType(array.GetValue(i), element);
      AOrvString color;
      element.GetData(AOrvString(kCartridgeColorAttr), color);
      const IPen* pen = pens->GetPenForCodeName(color);
      // A color the registry does not know is left out of the set; the other cartridges still
      // count.
      if (pen == nullptr) {
        continue;
      }
      // Added before its volume is read, so a pen without a readable volume still takes part in
      // the lookup.
      set->AddPen(pen);
      try {
        long volume = 0;
        element.GetData(AOrvString(kDropVolumeAttr), volume);
        volumes.emplace_back(pen, volume);
      } catch (const AOrvException&) {
        // This pen's drop volume is not known.
      }
    }
    IPensConfig* config = configs->GetPensConfigForPenSet(set.get());
    if (config != nullptr) {
      for (const auto& [pen, volume] : volumes) {
        // Each dye of a pen gets the pen's volume: two dyes and a volume of 6 make two calls with
        // 6. They change the object the registry returned, not a copy.
        for (const AOrvString& dye : pen->GetDyeCodeNames()) {
          config->SetDropVolumeForDye(dye, static_cast<int>(volume));
        }
      }
    }
    return config;
  } catch (const AThreadCancelled&) {
    throw;
  } catch (...) {
    // Unlike GetDropVolForPens, a fault here discards everything: a partly read set could match
    // the wrong configuration.
    return nullptr;
  }
}

/*
 * Keeps the status object's counted references to the link chain, the pen registries and the
 * current pens configuration. Initialization fills them from the connection and the model, and the
 * destructor gives them back. The pens configuration is refreshed from the device whenever it is
 * asked for.
 */
#include "driver/status/APrinterStatusBase.h"

#include "driver/io/IIOInterface.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/status/AIOStatusConnection.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"

using namespace com_orv_cups_tessel1_util_1_0;

APrinterStatusBase::~APrinterStatusBase() {
  SetPensConfig(nullptr);
  if (fPenRegistry != nullptr) fPenRegistry->Release();
  if (fPensConfigRegistry != nullptr) fPensConfigRegistry->Release();
  if (fIOInterface != nullptr) fIOInterface->Release();
}

void APrinterStatusBase::InitializeStatusInfo(IIOConnection& connection,
                                              const IPrinterInformation& model) {
  // The view may end with this call, because the other overload keeps no pointer to it.
  AIOStatusConnection view(connection);
  InitializeStatusInfo(view, model);
}

void APrinterStatusBase::InitializeStatusInfo(IStatusConnection& connection,
                                              const IPrinterInformation& model) {
  IIOInterface* links = connection.GetIOInterface();
  // Retained before the old chain is released: a second initialization may bring the same chain,
  // which could otherwise be freed in between.
  if (links != nullptr) links->Retain();
  if (fIOInterface != nullptr) fIOInterface->Release();
  fIOInterface = links;
  fConnectionType = connection.GetConnectionType();
  fURI = connection.GetPrinterURIString();
  IPenRegistry* pens = model.GetPenRegistry();
  IPensConfigRegistry* configs = model.GetPensConfigRegistry();
  if (pens != nullptr) pens->AddRef();
  if (configs != nullptr) configs->AddRef();
  if (fPenRegistry != nullptr) fPenRegistry->Release();
  if (fPensConfigRegistry != nullptr) fPensConfigRegistry->Release();
  fPenRegistry = pens;
  fPensConfigRegistry = configs;
}

void APrinterStatusBase::GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) {
  IIOInterface* links = GetIOInterface();
  if (links == nullptr) {
    throw AOrvInternalException("APrinterStatusBase::GetPenAlignmentValuesFromPrinter - no I/O");
  }
  links->GetPenAlignmentValuesFromPrinter(alignment);
}

// Null drops the current configuration. The new one is counted first, so passing the one already
// held is harmless.
void APrinterStatusBase::SetPensConfig(IPensConfig* config) const {
  if (config != nullptr) config->AddRef();
  if (fPensConfig != nullptr) fPensConfig->Release();
  fPensConfig = config;
}

IPensConfig* APrinterStatusBase::GetPensConfig() const {
  // When the device gives nothing, the previous configuration stays. The result carries no extra
  // reference for the caller.
  if (IPensConfig* device = GetPenConfigFromDevice()) {
    SetPensConfig(device);
  }
  return fPensConfig;
}

void APrinterStatusBase::SetDefaultPensConfig(IPensConfig* fallback) {
  try {
    Update();
  } catch (const AThreadCancelled&) {
    // Cancellation must go on to the thread's owner; the handler below would swallow it.
    throw;
  } catch (...) {
    // The device's configuration is read below from what is known.
  }
  // Unlike GetPensConfig, this stores null too, so an older configuration cannot keep the fallback
  // out.
  SetPensConfig(GetPenConfigFromDevice());
  if (fPensConfig == nullptr) {
    SetPensConfig(fallback);
  }
}

/*
 * Answers the printer status from a job's I/O connection and passes the status calls on to the
 * device-model accessor. The connection view keeps just a reference, so the connection must
 * outlive it, and type and name are looked up anew on each call.
 */
#include "driver/status/AIOStatusConnection.h"

#include "driver/io/IConnectionInfo.h"
#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

IZMFStatusAccessor::Processor AZMFServiceStatusAccessor::DMCreateStatusTemplateProcessor(
    const AOrvString& uri, CFDictionaryRef configuration, CFDictionaryRef engineInput) {
  return fService.GetZMFAccessor().DMCreateStatusTemplateProcessor(uri.GetCFString(), configuration,
                                                                   engineInput);
}

// AZMFKeyValueInfo puts the result in a CF_auto_ptr, so the caller owns the reference it gets.
CFTypeRef AZMFServiceStatusAccessor::DMCreateStatusTemplateValueForKey(Processor processor,
                                                                       const AOrvString& key) {
  return fService.GetZMFAccessor().DMCreateStatusTemplateValueForKey(processor, key.GetCFString());
}

void AZMFServiceStatusAccessor::DMStatusTemplateStartNewSession(Processor processor, bool refresh) {
  fService.GetZMFAccessor().DMStatusTemplateStartNewSession(processor, refresh);
}

void AZMFServiceStatusAccessor::DMEngineRelease(Processor processor) {
  fService.GetZMFAccessor().DMEngineRelease(processor);
}

namespace {

// Turns a missing connection type into an exception, so the type and name getters need no null
// check of their own.
const IConnectionInfo& InfoOf(const IIOConnection& connection) {
  const IConnectionInfo* info = connection.GetConnectionInfo();
  if (info == nullptr) {
    throw AOrvInternalException("AIOStatusConnection - the connection has no connection type");
  }
  return *info;
}

}  // namespace

int AIOStatusConnection::GetConnectionType() const { return InfoOf(fConnection).GetType(); }

AOrvString AIOStatusConnection::GetConnectionNameString() const {
  return InfoOf(fConnection).GetConnectionNameString();
}

std::shared_ptr<IZMFStatusAccessor> AIOStatusConnection::GetStatusAccessor() {
  // The accessor owns its service, so it stays usable after this view is gone.
  return std::make_shared<AZMFServiceStatusAccessor>(GetPrinterURIString(), GetDriverBundle());
}

#pragma once
// The class that the printer model registers for a role: the first step of
// every family root's Create.

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

// The class name that `printerInformation` registers for `role`.  A null
// model throws AOrvBadParameterException "<root> - no printer information";
// an exception of GetRegisteredClass passes unchanged.
inline com_orv_cups_tessel1_util_1_0::AOrvString RegisteredClassForRole(
    const IPrinterInformation* printerInformation, CFStringRef role, const char* root) {
  if (printerInformation == nullptr) {
    throw com_orv_cups_tessel1_util_1_0::AOrvBadParameterException(std::string(root) +
                                                                   " - no printer information");
  }
  return printerInformation->GetRegisteredClass(com_orv_cups_tessel1_util_1_0::AOrvString(role));
}

// The registry key of a class name.
inline const char* RegistryKey(const com_orv_cups_tessel1_util_1_0::AOrvString& name) {
  return name.GetCString(com_orv_cups_tessel1_util_1_0::AOrvString::GetDefaultEncoding());
}

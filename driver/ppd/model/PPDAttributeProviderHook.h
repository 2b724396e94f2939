#pragma once
// The creation hook through which the printer model makes the provider of
// its extra PPD attributes without linking the PPD layer.  orv_ppd_attributes
// sets it at static initialisation; without that library the hook is null.
//
// The maker reads the given "ppd attributes" node and returns a provider
// holding one reference for the caller, or null when the attributes cannot
// be read (or memory is short).  It never throws.

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/attributes/AAttribute.h"

using PPDAttributeProviderMaker =
    IPPDAttributeProvider* (*)(const com_orv_cups_tessel1_util_1_0::AAttribute& node) noexcept;

inline PPDAttributeProviderMaker& PPDAttributeProviderHook() noexcept {
  static PPDAttributeProviderMaker maker = nullptr;
  return maker;
}

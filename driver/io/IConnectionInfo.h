#pragma once
// One connection type of the driver: a way to reach a printer (the CUPS
// back end in general, or a device path for which the printer model
// registers its own I/O link).  The types are data of the driver bundle's
// Info.plist ("Connections"); the reader is ACRConnectionInfo in the
// layer's implementation.  Whoever receives an object owns it and deletes
// it through the virtual destructor.

#include <cstdint>

#include "platform/orvutils/AOrvString.h"

class IConnectionInfo {
 public:
  virtual ~IConnectionInfo() {}
  // The name under which the type stands in "Connections".
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetConnectionNameString() const = 0;
  // The type's name among the connection types of a printer model's class
  // registry.
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetXMLKeyString() const = 0;
  // Human-readable kind of connection.
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetDescriptionString() const = 0;
  // The scheme (the text before "://") of the type's device URIs.
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetURISchemeString() const = 0;
  // Where a printer address keeps the model name ("=": in the URI).
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetModelKeyString() const = 0;
  // The device-ID template with `model` in place of its object placeholder.
  virtual com_orv_cups_tessel1_util_1_0::AOrvString DecorateModelName(
      const com_orv_cups_tessel1_util_1_0::AOrvString& model) const = 0;
  // The numeric kind of connection.
  virtual std::int32_t GetType() const = 0;
};

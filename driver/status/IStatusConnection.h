#pragma once
// What a printer status takes from the job's I/O connection when it is
// initialised: the link chain, the connection's type and name, the printer
// URI, the driver bundle and the device-model accessor.  AIOStatusConnection
// takes them from the I/O layer's connection; tests give a plain object.

#include <memory>

#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"

class IIOInterface;
class IZMFStatusAccessor;

class IStatusConnection {
 public:
  // The first link of the chain (no reference for the caller), or null.
  virtual IIOInterface* GetIOInterface() = 0;
  virtual int GetConnectionType() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetConnectionNameString() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterURIString() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::ABundle GetDriverBundle() const = 0;
  // The accessor that answers status keys for the printer (the key/value
  // source keeps it while it lives), or null when there is none.
  virtual std::shared_ptr<IZMFStatusAccessor> GetStatusAccessor() = 0;
  virtual ~IStatusConnection() {}
};

#pragma once
// What a printer status takes from the job's I/O connection when it is
// initialised: the link chain, the connection's type and name, the printer
// URI, the driver bundle and the device-model accessor.  The I/O layer's
// connection provides them; tests give a plain object.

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
  // The accessor that answers status keys for the printer (outlives the
  // printer status), or null when there is none.
  virtual IZMFStatusAccessor* GetStatusAccessor() = 0;
  virtual ~IStatusConnection() {}
};

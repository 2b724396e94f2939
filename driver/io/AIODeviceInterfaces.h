#pragma once
// The chain ends by connection type.  Each supplies the open time-out that
// the data channel waits for the device, the write time-out and try count
// the chain reports, the conversion of its channel's error codes, and the
// device-ID read.  Everything else is AIODirectInterface's.
//
//   AIOUSBInterface: open time-out 20 s, write field 0xFFFFFFFF; the USB
//     codes become -9783 (MapError) and -9784 (MapStatusError, also -9787).
//   AIOBluetoothInterface: open time-out 0xFFFFFFFF, write field
//     0xFFFFFFFF; USB's conversions.
//   AIOVessikInterface: open time-out 30 min, write field 0xFFFFFFFF;
//     -9780 becomes -9783 / -9784.
//   AIORendezvousInterface: open time-out 30 min, write field 0 (asks
//     GetWriteTimeout); no conversion.
// All report write time-out 0xFFFFFFFF and 0x7FFFFFFF write attempts.
//
// ReadDeviceStatus: a link that is not open raises AOrvException -9781
// "Interface not open in <class>::ReadDeviceStatus" before the channel is
// touched; a failed read raises MapStatusError(code) "PMIOGetAttributeProc
// failed in <class>::ReadDeviceID" (the Vessik link answers as the USB one).

#include <cstdint>

#include "driver/io/AIODirectInterface.h"

// Channel codes the USB family converts.
inline constexpr std::int32_t kIOReturnNotResponding = static_cast<std::int32_t>(0xE00002EDu);
inline constexpr std::int32_t kIOReturnAborted = static_cast<std::int32_t>(0xE00002EBu);
inline constexpr std::int32_t kMachSendInvalidDest = 0x10000003;

class AIOUSBInterface : public AIODirectInterface {
 public:
  AIOUSBInterface();
  static ACRIOInterface::AClassFactory<AIOUSBInterface> sFactory;
  static ACRIOInterface::AAggregateClassFactory sAggregateFactory;

  unsigned long GetOpenTimeout() const override { return 20000000ul; }
  unsigned long GetWriteTimeout() const override { return 0xFFFFFFFFul; }
  unsigned long GetWriteTryCount() const override { return 0x7FFFFFFFul; }
  long MapError(long code) const override;
  long MapStatusError(long code) const override;
  void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString& status) override;

 protected:
  void ReadDeviceStatusAs(const char* className, const char* attribute,
                          com_orv_cups_tessel1_util_1_0::AOrvString& status);
};

class AIOBluetoothInterface : public AIOUSBInterface {
 public:
  static ACRIOInterface::AClassFactory<AIOBluetoothInterface> sFactory;
  static ACRIOInterface::AAggregateClassFactory sAggregateFactory;

  unsigned long GetOpenTimeout() const override { return 0xFFFFFFFFul; }
  void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString& status) override;
};

class AIOVessikInterface : public AIOUSBInterface {
 public:
  static ACRIOInterface::AClassFactory<AIOVessikInterface> sFactory;
  static ACRIOInterface::AAggregateClassFactory sAggregateFactory;

  unsigned long GetOpenTimeout() const override { return 1800000000ul; }
  long MapError(long code) const override;
  long MapStatusError(long code) const override;
};

class AIORendezvousInterface : public AIODirectInterface {
 public:
  static ACRIOInterface::AClassFactory<AIORendezvousInterface> sFactory;
  static ACRIOInterface::AAggregateClassFactory sAggregateFactory;

  unsigned long GetOpenTimeout() const override { return 1800000000ul; }
  unsigned long GetWriteTimeout() const override { return 0xFFFFFFFFul; }
  unsigned long GetWriteTryCount() const override { return 0x7FFFFFFFul; }
  void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString& status) override;

 protected:
  void ReadDeviceStatusAs(const char* className, const char* attribute,
                          com_orv_cups_tessel1_util_1_0::AOrvString& status);
};

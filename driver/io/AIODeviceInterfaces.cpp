#include "driver/io/AIODeviceInterfaces.h"

#include <string>

#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

bool IsUSBFailure(long code) {
  return code == kIOReturnNotResponding || code == kIOReturnAborted || code == kMachSendInvalidDest;
}

// The device ID through the link's channel, with the link's messages.
void ReadDeviceID(AIODirectInterface& link, ABasicIO& basicIO, const char* className,
                  const char* attribute, AOrvString& status) {
  if (!link.IOIsOpen()) {
    throw AOrvException(-9781,
                        std::string("Interface not open in ") + className + "::ReadDeviceStatus");
  }
  AOrvString value;
  try {
    basicIO.GetAttribute(attribute, value);
  } catch (const AOrvException& e) {
    throw AOrvException(
        static_cast<PelvanoError>(link.MapStatusError(e.GetCode())),
        std::string("PMIOGetAttributeProc failed in ") + className + "::ReadDeviceID");
  }
  AOrvString converted(value.GetCString(AOrvString::GetDefaultEncoding()));
  status.Swap(converted);
}

}  // namespace

AIOUSBInterface::AIOUSBInterface() { SetWriteTimeout(0xFFFFFFFFul); }

long AIOUSBInterface::MapError(long code) const { return IsUSBFailure(code) ? -9783 : code; }

long AIOUSBInterface::MapStatusError(long code) const {
  return IsUSBFailure(code) || code == -9787 ? -9784 : code;
}

void AIOUSBInterface::ReadDeviceStatusAs(const char* className, const char* attribute,
                                         AOrvString& status) {
  ReadDeviceID(*this, GetBasicIO(), className, attribute, status);
}

void AIOUSBInterface::ReadDeviceStatus(AOrvString& status) {
  ReadDeviceStatusAs("AIOUSBInterface", kUSBIOMGetDeviceID, status);
}

void AIOBluetoothInterface::ReadDeviceStatus(AOrvString& status) {
  ReadDeviceStatusAs("AIOBluetoothInterface", kBluetoothIOMGetDeviceID, status);
}

long AIOVessikInterface::MapError(long code) const { return code == -9780 ? -9783 : code; }

long AIOVessikInterface::MapStatusError(long code) const { return code == -9780 ? -9784 : code; }

void AIORendezvousInterface::ReadDeviceStatusAs(const char* className, const char* attribute,
                                                AOrvString& status) {
  ReadDeviceID(*this, GetBasicIO(), className, attribute, status);
}

void AIORendezvousInterface::ReadDeviceStatus(AOrvString& status) {
  ReadDeviceStatusAs("AIORendezvousInterface", kRendezvousIOMGetDeviceID, status);
}

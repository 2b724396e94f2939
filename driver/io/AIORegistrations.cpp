// The factories of the I/O links, registered at static initialisation.
// This library is linked whole, so no executable loses a registration.

#include "driver/io/AIOBufferedInterface.h"
#include "driver/io/AIODeviceInterfaces.h"
#include "driver/io/AIOInterface.h"

namespace {

// Each list holds the registered name of one link class, spelled exactly as in that class's
// factory below, because the aggregates refer to their component by text and the compiler checks
// no spelling. The arrays are constant-initialised, so they are filled before the constructors
// below run.
const char* const kUSBComponents[] = {"AIOUSBInterface"};
const char* const kBluetoothComponents[] = {"AIOBluetoothInterface"};
const char* const kVessikComponents[] = {"AIOVessikInterface"};
const char* const kRendezvousComponents[] = {"AIORendezvousInterface"};

}  // namespace

// Objects in one source file are constructed from top to bottom, so the class factories exist
// before the aggregates that name them.
ACRIOInterface::AClassFactory<AIOInterface> AIOInterface::sFactory("AIOInterface");
ACRIOInterface::AClassFactory<AIOBufferedInterface> AIOBufferedInterface::sFactory(
    "AIOBufferedInterface");
ACRIOInterface::AClassFactory<AIOUSBInterface> AIOUSBInterface::sFactory("AIOUSBInterface");
ACRIOInterface::AClassFactory<AIOBluetoothInterface> AIOBluetoothInterface::sFactory(
    "AIOBluetoothInterface");
ACRIOInterface::AClassFactory<AIOVessikInterface> AIOVessikInterface::sFactory(
    "AIOVessikInterface");
ACRIOInterface::AClassFactory<AIORendezvousInterface> AIORendezvousInterface::sFactory(
    "AIORendezvousInterface");

// The last argument equals the length of the component array and has to change together with it.
// An aggregate has its own name, distinct from that of its component.
ACRIOInterface::AAggregateClassFactory AIOUSBInterface::sAggregateFactory(
    "AIOThreadedUSBInterfaceFactory", kUSBComponents, 1);
ACRIOInterface::AAggregateClassFactory AIOBluetoothInterface::sAggregateFactory(
    "AIOThreadedBluetoothInterfaceFactory", kBluetoothComponents, 1);
ACRIOInterface::AAggregateClassFactory AIOVessikInterface::sAggregateFactory(
    "AIOThreadedVessikInterfaceFactory", kVessikComponents, 1);
ACRIOInterface::AAggregateClassFactory AIORendezvousInterface::sAggregateFactory(
    "AIOThreadedRendezvousInterfaceFactory", kRendezvousComponents, 1);

// The factories of the I/O links, registered at static initialisation.
// This library is linked whole, so no executable loses a registration.

#include "driver/io/AIOBufferedInterface.h"
#include "driver/io/AIOInterface.h"

ACRIOInterface::AClassFactory<AIOInterface> AIOInterface::sFactory("AIOInterface");
ACRIOInterface::AClassFactory<AIOBufferedInterface> AIOBufferedInterface::sFactory(
    "AIOBufferedInterface");

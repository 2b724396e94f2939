/* The ABI headers compiled as C: the layout C sees, for abi_test.cpp to
 * compare with C++'s. */
#include <stddef.h>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/abi/ScannerProductIds.h"

size_t OrvAbiSizeInC(int record);
size_t OrvAbiSizeInC(int record) {
  switch (record) {
    case 0:
      return sizeof(OrvInterfaceTable);
    case 1:
      return offsetof(OrvInterfaceTable, resolution);
    case 2:
      return sizeof(OrvDeviceInfo);
    case 3:
      return sizeof(SCANNER_PARAMETERS);
    case 4:
      return sizeof(IResolutionRecord);
    case 5:
      return sizeof(IResCCDRecord);
    case 6:
      return sizeof(OrvEventSink);
    case 7:
      return sizeof(DeviceID);
    case 8:
      return sizeof kOrvScannerProducts / sizeof kOrvScannerProducts[0];
    default:
      return 0;
  }
}

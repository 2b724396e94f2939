// Members that hand out objects of the status layer (the pens models): each
// throws AOrvNotReadyException
// "APrinterInformation::<operation> is not available" until that layer
// provides the objects.

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

#define ORV_LATER(Result, Name, Parameters, Qualifier)                              \
  Result APrinterInformation::Name Parameters Qualifier {                           \
    throw AOrvNotReadyException("APrinterInformation::" #Name " is not available"); \
  }

// clang-format off
ORV_LATER(IPenRegistry*, GetPenRegistry, (), const)
ORV_LATER(IPensConfigRegistry*, GetPensConfigRegistry, (), const)
// clang-format on
#undef ORV_LATER

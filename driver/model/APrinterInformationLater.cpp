// Members that hand out objects of the raster layer (pixel formats): each
// throws AOrvNotReadyException
// "APrinterInformation::<operation> is not available" until those layers
// provide the objects.

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

#define ORV_LATER(Result, Name, Parameters, Qualifier)                              \
  Result APrinterInformation::Name Parameters Qualifier {                           \
    throw AOrvNotReadyException("APrinterInformation::" #Name " is not available"); \
  }

// clang-format off
ORV_LATER(std::set<IRasterFormat*>, CreateSupportedPixelFormats, (), const)
ORV_LATER(IRasterFormat*, GetOrvDataFormatForJob, (), const)
ORV_LATER(bool, ModelRequiresBlackExtractionForJob, (), const)
ORV_LATER(bool, ModelRequiresReducingKChannelForJob, (), const)
// clang-format on
#undef ORV_LATER

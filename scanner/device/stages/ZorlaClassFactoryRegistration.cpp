// The class factory's maker, set when the program starts. Nothing refers to
// this file: the library is linked whole so that the registration stays.
#include "scanner/device/CZorlaClassFactory.h"
#include "scanner/device/stages/MacKembra.h"

namespace {

[[maybe_unused]] const CZorlaClassFactory::Maker kPrevious =
    CZorlaClassFactory::SetKembraScanModelMaker(&MacKembra::MakeScanModel);

}  // namespace

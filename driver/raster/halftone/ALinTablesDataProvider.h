#pragma once
// Linearisation curves of the connected printer from the device-model
// information plug-in "ZMFInfo.bundle" in the driver bundle's PlugIns
// folder.  Any failure on the way gives no provider; the caller then works
// without curves.

#include <cstdint>
#include <memory>

#include "driver/raster/halftone/ILinTablesDataProvider.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"

extern const char* const kZMFAccessorBundle;        // "ZMFInfo.bundle"
extern const char* const kAccessorProcsGetter;      // "GetZMFAccessorProcs"
extern const uint16_t k12BitEntryCalibrationValue;  // 4095

// The plug-in's table of procedures, filled by GetZMFAccessorProcs (0 on
// success).  The second entry copies the printer's table dictionary (0 on
// success, the dictionary then owned by the caller); the others are the
// plug-in's own.
typedef int32_t (*TZMFCopyLinTablesProc)(CFStringRef printer, CFDictionaryRef* tables);
struct TZMFAccessorProcs {
  void* reserved0;
  TZMFCopyLinTablesProc copyLinTables;
  void* reserved[6];
};
typedef int32_t (*TZMFGetAccessorProcs)(TZMFAccessorProcs* procs);

class ALinTablesDataProviderImpl : public ILinTablesDataProvider {
 public:
  // A copy of `tables` (colour indicator → dictionary whose "Entries" data
  // holds big-endian 16-bit entries) with every curve in host byte order.
  // A null dictionary throws AOrvInternalException
  // "Passed invalid Dye2Table dictionary".
  explicit ALinTablesDataProviderImpl(CFDictionaryRef tables);
  ALinTablesDataProviderImpl(const ALinTablesDataProviderImpl&) = delete;
  ALinTablesDataProviderImpl& operator=(const ALinTablesDataProviderImpl&) = delete;
  ~ALinTablesDataProviderImpl() override = default;

  const uint16_t* GetCurveDataForDye(TOrvDye dye) const override;
  uint16_t GetCurveSizeForDye(TOrvDye dye) const override;
  uint16_t GetCalibrationValueForDye(TOrvDye dye) const override;

  CFNumberRef ColorIndicatorForDye(TOrvDye dye) const;
  CFTypeRef GetTableDataForDyeWithKey(TOrvDye dye, CFStringRef key) const;

 private:
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDictionaryRef> fTables;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFNumberRef> fIndicators[kTOrvDyeCount];
};

std::unique_ptr<ILinTablesDataProvider> CreateLinTablesDataProvider(
    const com_orv_cups_tessel1_util_1_0::AOrvString& printer,
    const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle);

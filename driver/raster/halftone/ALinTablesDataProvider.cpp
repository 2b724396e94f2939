/*
 * Loads the device-model plug-in, has it copy the printer's table dictionary and serves per-dye
 * curves from a private copy of that dictionary. CreateLinTablesDataProvider does the loading and
 * passes the dictionary to the constructor, which swaps the curve bytes once. The curve getters
 * then go from dye to colour indicator, to that indicator's dictionary, to the "Entries" data, and
 * give null or 0 when a step finds nothing usable. The tables are not changed after construction.
 */
#include "driver/raster/halftone/ALinTablesDataProvider.h"

#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"

namespace util = com_orv_cups_tessel1_util_1_0;

const char* const kZMFAccessorBundle = "ZMFInfo.bundle";
const char* const kAccessorProcsGetter = "GetZMFAccessorProcs";
const uint16_t k12BitEntryCalibrationValue = 4095;

namespace {

// Dye to colour indicator; -1: none.
const int32_t kDye2CIMap[kTOrvDyeCount] = {-1, -1, 1, 4, 2, 5, 3, -1, 6, 7, 0, -1, -1, -1, -1};

}  // namespace

ALinTablesDataProviderImpl::ALinTablesDataProviderImpl(CFDictionaryRef tables) {
  if (tables == nullptr) throw util::AOrvInternalException("Passed invalid Dye2Table dictionary");
  // This copy is shallow: the per-dye dictionaries inside are still the caller's, so the loop
  // below puts a changed copy in their place instead of writing into them.
  fTables.reset(CFDictionaryCreateMutableCopy(nullptr, 0, tables));
  for (int d = 0; d < kTOrvDyeCount; ++d)
    if (kDye2CIMap[d] >= 0)
      fIndicators[d].reset(CFNumberCreate(nullptr, kCFNumberSInt32Type, &kDye2CIMap[d]));
  // No two dyes in kDye2CIMap share an indicator, and this loop depends on it: a shared curve
  // would be swapped twice and end in its original order. A dye whose dictionary or entries are
  // absent or of another type is passed over.
  for (int d = 0; d < kTOrvDyeCount; ++d) {
    if (!fIndicators[d]) continue;
    CFTypeRef perDye = CFDictionaryGetValue(fTables.get(), fIndicators[d].get());
    if (perDye == nullptr || CFGetTypeID(perDye) != CFDictionaryGetTypeID()) continue;
    CFTypeRef entries =
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(perDye), CFSTR("Entries"));
    if (entries == nullptr || CFGetTypeID(entries) != CFDataGetTypeID()) continue;
    util::CF_auto_ptr<CFMutableDataRef> swapped(
        CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(entries)));
    UInt8* bytes = CFDataGetMutableBytePtr(swapped.get());
    const CFIndex length = CFDataGetLength(swapped.get());
    // Bytes 0x0F 0xFF become 0xFF 0x0F, which a little-endian host reads as 4095. The bound i + 1
    // < length leaves the last byte of an odd length alone and does nothing for empty data.
    for (CFIndex i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
    util::CF_auto_ptr<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(perDye)));
    CFDictionarySetValue(copy.get(), CFSTR("Entries"), swapped.get());
    CFDictionarySetValue(fTables.get(), fIndicators[d].get(), copy.get());
  }
}

CFNumberRef ALinTablesDataProviderImpl::ColorIndicatorForDye(TOrvDye dye) const {
  return dye >= 0 && dye < kTOrvDyeCount ? fIndicators[dye].get() : nullptr;
}

// The result is borrowed from fTables, so the caller must not release it. Its type is not checked
// here; the curve getters test for CFData themselves.
CFTypeRef ALinTablesDataProviderImpl::GetTableDataForDyeWithKey(TOrvDye dye,
                                                                CFStringRef key) const {
  CFNumberRef indicator = ColorIndicatorForDye(dye);
  if (indicator == nullptr) return nullptr;
  CFTypeRef perDye = CFDictionaryGetValue(fTables.get(), indicator);
  if (perDye == nullptr || CFGetTypeID(perDye) != CFDictionaryGetTypeID()) return nullptr;
  return CFDictionaryGetValue(static_cast<CFDictionaryRef>(perDye), key);
}

const uint16_t* ALinTablesDataProviderImpl::GetCurveDataForDye(TOrvDye dye) const {
  CFTypeRef data = GetTableDataForDyeWithKey(dye, CFSTR("Entries"));
  if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID()) return nullptr;
  return reinterpret_cast<const uint16_t*>(CFDataGetBytePtr(static_cast<CFDataRef>(data)));
}

// Counts 16-bit entries, not bytes: 512 bytes of data give 256.
uint16_t ALinTablesDataProviderImpl::GetCurveSizeForDye(TOrvDye dye) const {
  CFTypeRef data = GetTableDataForDyeWithKey(dye, CFSTR("Entries"));
  if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID()) return 0;
  return uint16_t(CFDataGetLength(static_cast<CFDataRef>(data)) / 2);
}

// The dye plays no part, so a dye without a curve gets 4095 too; ask for the curve data or size to
// learn whether there is one.
uint16_t ALinTablesDataProviderImpl::GetCalibrationValueForDye(TOrvDye) const {
  return k12BitEntryCalibrationValue;
}

std::unique_ptr<ILinTablesDataProvider> CreateLinTablesDataProvider(
    const util::AOrvString& printer, const util::ABundle& driverBundle) {
  util::AUrl plugins = driverBundle.GetPluginsUrl();
  if (plugins.IsEmpty() || !plugins.Exists()) return nullptr;
  util::AUrl url = plugins.AppendPathComponent(util::AOrvString(kZMFAccessorBundle), true);
  if (url.IsEmpty() || !url.Exists()) return nullptr;
  util::ABundle plugin(url);
  if (plugin.IsEmpty() || !plugin.LoadExecutable()) return nullptr;
  auto getter = reinterpret_cast<TZMFGetAccessorProcs>(
      plugin.GetFunctionForName(util::AOrvString(kAccessorProcsGetter)));
  if (getter == nullptr) return nullptr;
  // Zeroed first, so that a procedure the getter leaves unset reads as null and is caught by the
  // check below.
  TZMFAccessorProcs procs{};
  if (getter(&procs) != 0 || procs.copyLinTables == nullptr) return nullptr;
  CFDictionaryRef copied = nullptr;
  const int32_t status = procs.copyLinTables(printer.GetCFString(), &copied);
  // Takes ownership before the status is looked at, so a dictionary handed back along with an
  // error status is released as well.
  const util::CF_auto_ptr<CFDictionaryRef> tables(copied);
  if (status != 0 || !tables) return nullptr;
  try {
    return std::make_unique<ALinTablesDataProviderImpl>(tables.get());
  } catch (...) {
    return nullptr;
  }
}

#pragma once
// The driver interface: everything the pipeline's scanner source and the
// hardware stages ask of a scanner, in slot order. Results are 32-bit: 0
// and above succeed (0x00040001, "waiting", is a success), negative values
// fail (KembraResults.h lists them; docs/scanner-errors.md). Flags are
// bytes (0 or 1); wide texts are wchar_t strings. The one implementation is
// the driver object CKembra; the model dispatch owns it, so AddRef and
// Release count nothing.

#include "platform/win32compat/Win32Result.h"
#include "scanner/device/KembraTypes.h"
#include "scanner/device/ScanAttribRecords.h"

#include <cstdint>

namespace Zorla {

// The driver's events as the bundle reports them (a thermometer, button
// presses); the source stage implements it and hands it to
// IKembra::subscribeDriverEvents.
class IEventCallback {
 public:
  virtual std::int32_t EventCallback(std::uint32_t session, std::uint32_t event,
                                     std::uint32_t value, std::uint32_t reserved) = 0;
  virtual std::int32_t QueryInterface(const std::uint8_t* interfaceId, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IEventCallback() = default;
};

}  // namespace Zorla

// The lamp timeout asked for: the device's own values are 1, 13 and 60.
enum LAMP_STATE : std::int32_t { kLampStateShort = 0, kLampStateNormal = 1, kLampStateLong = 2 };
enum SCANNER_TYPE : std::int32_t { kScannerFlatbed = 0, kScannerScrollFed = 1 };
// The feeder record's type; bit 0: the feeder cannot rescan, is checked for
// paper before each scan and takes feed mode 4.
typedef std::uint16_t ADFTYPE;
// The high-resolution filter a geometry needs: none, filter kind 2, kind 4.
enum HIGH_RES_FILTER : std::int32_t {
  kHighResFilterNone = 0,
  kHighResFilterKind2 = 1,
  kHighResFilterKind4 = 2,
};
// A resolution the device lists; all 0 until a match is found.
struct DISCRETE_RESOLUTION {
  std::uint16_t x;
  std::uint16_t y;
  std::uint8_t filterKind;
};
// A network scanner's reservation: free, held by us, taken by another
// client (also the state to hand back when releasing it), unknown.
enum NETWORK_STATES : std::int32_t {
  kNetworkFree = 1,
  kNetworkOurs = 2,
  kNetworkTaken = 3,
  kNetworkUnknown = 4,
};

class IKembra {
 public:
  using Result = HRESULT;

  virtual Result getADFCanDetectEndOfPage(std::uint8_t* canDetect) = 0;
  virtual Result getXPARotation(std::uint16_t* rotation) = 0;
  virtual Result getCompressionType(COMPRESSION_TYPE* type) = 0;
  virtual Result getExclusionAreas(unsigned long* count, _EXCLUSION_AREAS** areas) = 0;
  virtual Result setLCDScanToString(const wchar_t* text) = 0;
  virtual Result setLampTimeout(LAMP_STATE state) = 0;
  virtual Result getADFType(ADFTYPE* type) = 0;
  virtual Result setCompressionType(COMPRESSION_TYPE type) = 0;
  virtual Result getCompressionTypesAvailable(std::uint32_t* mask) = 0;
  virtual Result getFlatbedCoeffs(_COLOR_COEFFS* coeffs) = 0;
  virtual Result getDarkTuningCoeffs(_DARK_TUNING_COEFFS* coeffs) = 0;
  virtual Result getDefaults(_DEFAULTS* defaults) = 0;
  virtual Result getSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) = 0;
  virtual Result getNeg6x3Matrix(double* matrix) = 0;
  virtual Result getNeg3x3Matrix(double* matrix) = 0;
  virtual Result getPrintMatrix(double* matrix) = 0;
  virtual Result getADFMatrix(double* matrix) = 0;
  virtual Result getSlideMatrix(double* matrix) = 0;
  virtual Result getKchromeSlideCoeffs(_COLOR_COEFFS* coeffs) = 0;
  virtual Result getSlideCoeffs(_COLOR_COEFFS* coeffs) = 0;
  virtual Result getNegCoeffs(_COLOR_COEFFS* coeffs) = 0;
  virtual Result getGammaBytesPerEntry(std::uint16_t* bytes) = 0;
  virtual Result getGammaMaxEntryValue(std::uint32_t* value) = 0;
  virtual Result getGammaEntriesPerChannel(std::uint32_t* entries) = 0;
  // count: bytes per table (bytes per entry x entries per channel).
  virtual Result setGammaTable(std::uint32_t count, const void* red, const void* green,
                               const void* blue) = 0;
  virtual Result needsGammaTable(std::uint8_t* needs) = 0;
  virtual Result maxOpticalResolution(std::uint16_t* resolution) = 0;
  virtual Result maxPixelDepth(std::uint8_t adapter, std::uint8_t feeder, std::uint8_t* depth) = 0;
  virtual Result scannerHasColor(std::uint8_t* color) = 0;
  virtual Result adfAbortStack() = 0;
  virtual Result lampOn(std::uint8_t adapter) = 0;
  virtual Result getLampStatus(std::uint8_t* lit, std::uint8_t adapter) = 0;
  virtual Result adfReady(std::uint8_t* ready) = 0;
  virtual Result adfAvailable(std::uint8_t* available) = 0;
  virtual Result xpaReady(std::uint8_t* ready) = 0;
  virtual Result maxExtentX(std::uint8_t adapter, std::uint8_t feeder, std::uint32_t* extent) = 0;
  virtual Result maxExtentY(std::uint8_t adapter, std::uint8_t feeder, std::uint32_t* extent) = 0;
  virtual Result minResolution(std::uint8_t adapter, std::uint8_t feeder,
                               std::uint16_t* resolution) = 0;
  virtual Result maxResolutionX(std::uint8_t adapter, std::uint8_t feeder,
                                std::uint16_t* resolution) = 0;
  virtual Result maxResolutionY(std::uint8_t adapter, std::uint8_t feeder,
                                std::uint16_t* resolution) = 0;
  virtual Result getScanCount(std::int32_t* count) = 0;
  // day | month << 8 | year << 16
  virtual Result getBornOnDate(std::uint32_t* date) = 0;
  virtual Result initImtyp(_IMAGE_TYPE* type) = 0;
  virtual Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                          std::uint8_t* filter) = 0;
  virtual Result getGeomControl(_GEOM_CONTROL* geometry) = 0;
  // identifier: 16 bytes, the USB product id in the first 32-bit word.
  virtual Result initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                            std::uint16_t connectionKind, const wchar_t* secondName) = 0;
  virtual Result closeDriver() = 0;
  virtual Result firstScanInit(_SCAN_PROPS* properties) = 0;
  virtual Result secondScanInit(std::uint32_t* bytesPerLine, std::uint32_t* lines) = 0;
  virtual Result finalScanInit() = 0;
  virtual Result scanTerm() = 0;
  // phase 2 on a scan's first call; bytesRead: in, the bytes to read
  // first (non-zero to start); out, the bytes read.
  virtual Result scan(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t* bytesRead, std::uint32_t bytesPerLine) = 0;
  virtual Result getSpecialMaxPixProcessing(std::uint8_t* flag) = 0;
  virtual Result getPrintMatrixMaxPix(double* matrix) = 0;
  virtual Result getADFMatrixMaxPix(double* matrix) = 0;
  virtual Result getSharpSmoothCoeffsMaxPix(_SHARP_SMOOTH_COEFFS* coeffs) = 0;
  virtual Result getFlatbedCoeffsMaxPix(_COLOR_COEFFS* coeffs) = 0;
  virtual Result getRescanCapable(std::uint8_t* capable) = 0;
  virtual Result getScannerPageFedFromADF(std::uint8_t* fromFeeder) = 0;
  virtual Result getScannerLocked(std::uint8_t* locked) = 0;
  virtual Result unlockScanner() = 0;
  virtual Result getScannerType(SCANNER_TYPE* type) = 0;
  virtual Result getDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* coeffs) = 0;
  virtual Result getADFCoeffs(_COLOR_COEFFS* coeffs) = 0;
  virtual Result initHWSharpening(std::int32_t value, std::int32_t* applied) = 0;
  virtual Result getGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* coeffs) = 0;
  virtual Result HWMatrixAvail(std::uint8_t* available) = 0;
  // Nine values, row by row.
  virtual Result initHWMatrix(const double* matrix) = 0;
  virtual Result getSlideDefaultSelection(_SELECTION_AREA* area) = 0;
  virtual Result getNegDefaultSelection(_SELECTION_AREA* area) = 0;
  // capacity in wide characters, the terminator included.
  virtual Result getFirmwareVersion(wchar_t* version, std::uint32_t capacity) = 0;
  virtual Result getNetworkState(NETWORK_STATES* state) = 0;
  virtual Result putNetworkState(NETWORK_STATES state) = 0;
  virtual Result getDuplexAvailable(std::uint8_t* available) = 0;
  virtual Result getDuplexEnabled(std::uint8_t* enabled) = 0;
  virtual Result getADFRotation(std::uint16_t* rotation) = 0;
  virtual Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                           HIGH_RES_FILTER* filter) = 0;
  virtual Result getRescanCapable2(std::uint8_t* capable, std::uint8_t feeder) = 0;
  virtual Result getSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) = 0;
  virtual Result getDeEchoFilter(std::uint8_t* filter) = 0;
  virtual Result firstScanInit2(_SCAN_PROPS_2* properties) = 0;
  virtual Result getDuplexSWControlAvailable(std::uint8_t* available) = 0;
  virtual Result getSlideSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) = 0;
  virtual Result getSlideSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) = 0;
  virtual Result getNegSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) = 0;
  virtual Result getNegSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) = 0;
  virtual Result getSoftenCenterCoeffs(_SOFTEN_CENTER_COEFFS* coeffs) = 0;
  // The list blocks come from NewPtr; the caller releases them (DisposePtr).
  virtual Result getFlatbedDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) = 0;
  virtual Result getSlideDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) = 0;
  virtual Result getNegDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) = 0;
  virtual Result maxExtentX2(std::uint8_t adapter, std::uint16_t templateIndex, std::uint8_t feeder,
                             std::uint32_t* extent) = 0;
  virtual Result maxExtentY2(std::uint8_t adapter, std::uint16_t templateIndex, std::uint8_t feeder,
                             std::uint32_t* extent) = 0;
  virtual Result getXPARotation2(std::uint16_t templateIndex, std::uint16_t* rotation) = 0;
  virtual Result getFlatbedDustnscratchCoeffs(unsigned long* count,
                                              _DUSTNSCRATCH_COEFFS** list) = 0;
  virtual Result getSlideDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) = 0;
  virtual Result getNegDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) = 0;
  // A new text, the record's whole model field and a terminator, that the
  // caller frees with delete[].
  virtual Result getScannerModelNumber(wchar_t** model) = 0;
  virtual Result getXPAModelNumber(wchar_t** model) = 0;
  virtual Result getLargeFormatDustnscratchCoeffs(unsigned long* count,
                                                  _DUSTNSCRATCH_COEFFS** list) = 0;
  virtual Result firstScanInit3(_SCAN_PROPS_3* properties) = 0;
  virtual Result getXPAMirror(std::uint16_t templateIndex, std::uint8_t* mirror) = 0;
  virtual Result getNegCoeffs2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getSlideCoeffs2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getKchromeSlideCoeffs2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getFlatbedCoeffs2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getADFCoeffs2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getFlatbedCoeffsMaxPix2(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getPrintDarkValuesFix(_DARK_VALUES_FIX* values) = 0;
  virtual Result getSlideDarkValuesFix(_DARK_VALUES_FIX* values) = 0;
  virtual Result getNegDarkValuesFix(_DARK_VALUES_FIX* values) = 0;
  virtual Result firstScanInit4(_SCAN_PROPS_4* properties) = 0;
  virtual Result getPrintLogMatrix(double* matrix) = 0;
  virtual Result getT5RPrintLogMatrix(double* matrix) = 0;
  virtual Result getSlideLogMatrix(double* matrix) = 0;
  virtual Result get6ColorCapable(std::uint8_t* capable) = 0;
  virtual Result getHWDSCapable(std::uint8_t* capable) = 0;
  virtual Result getEnhancedDefaults(_ENHANCED_DEFAULTS* defaults) = 0;
  virtual Result getKchromeSlideMatrix(double* matrix) = 0;
  virtual Result getKchromeSlideLogMatrix(double* matrix) = 0;
  virtual Result getT5RSlideMatrix(double* matrix) = 0;
  virtual Result getT5RSlideLogMatrix(double* matrix) = 0;
  virtual Result getT5RKchromeSlideMatrix(double* matrix) = 0;
  virtual Result getT5RKchromeSlideLogMatrix(double* matrix) = 0;
  virtual Result getT5RPrintMatrix(double* matrix) = 0;
  virtual Result getT5RNeg3x3Matrix(double* matrix) = 0;
  virtual Result getT5RNeg3x6Matrix(double* matrix) = 0;
  virtual Result getT5RNegCoeffs(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getT5RSlideCoeffs(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getT5RKchromeSlideCoeffs(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getT5RFlatbedCoeffs(_COLOR_COEFFS_FIX* coeffs) = 0;
  virtual Result getHWSlideDustnscratchCoeffs(unsigned long* count,
                                              _HW_DUSTNSCRATCH_COEFFS** list) = 0;
  virtual Result getHWNegDustnscratchCoeffs(unsigned long* count,
                                            _HW_DUSTNSCRATCH_COEFFS** list) = 0;
  virtual Result getHWLargeFormatDustnscratchCoeffs(unsigned long* count,
                                                    _HW_DUSTNSCRATCH_COEFFS** list) = 0;
  // The image-finding configuration: a null destination asks for its
  // length; otherwise at most *length bytes are copied.
  virtual Result getRCF(char* destination, unsigned long* length) = 0;
  virtual Result getNegOECFCoeffs(double* coeffs) = 0;
  virtual Result getT5RNegOECFCoeffs(double* coeffs) = 0;
  virtual Result getKodachromeAvail(std::uint8_t* available) = 0;
  virtual Result CanCancel(std::uint8_t canCancel) = 0;
  virtual Result cancelScan() = 0;
  // scan with a wait for the reader of waitMs; KEMBRA_S_WAITING when it
  // had no lines yet.
  virtual Result scan2(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t* bytesRead, std::uint32_t bytesPerLine,
                       std::uint32_t waitMs) = 0;
  virtual Result getNotificationEvents(std::uint32_t* flags, std::uint32_t* mask) = 0;
  virtual Result subscribeDriverEvents(std::uint32_t mask, Zorla::IEventCallback* sink) = 0;
  virtual Result unsubscribeDriverEvents(std::uint32_t mask) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IKembra() = default;
};

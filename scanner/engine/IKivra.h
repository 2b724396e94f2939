/*
 * Declares the abstract interface through which clients drive the scan engine, with the plain
 * structures and the two extra result codes its calls use. Nearly everything is a property: a
 * getter writes through a pointer, a setter takes the value, and the return value tells only
 * whether the call was carried out. Argumentless operations such as Preview or AutoColor work on
 * state the engine holds, so clients set properties first and read results back afterwards. The
 * order of the declarations fixes the virtual table slots, so inserting, removing or moving one
 * requires rebuilding every user of the interface.
 */
#pragma once
// The scan engine's interface: what the user interface, the TWAIN side and
// the preference and profile code call. Its operations in their slot order
// (the engine adds its own after them); every one answers a result code.
// Flags are signed bytes, integers 32-bit, real values doubles, strings
// wide (a getter fills a string the caller owns), rectangles tagRECT.

#include "platform/win32compat/Win32Result.h"
#include "platform/win32compat/Win32Text.h"
#include "scanner/services/KivraTypes.h"

#include <cstdint>

// Result codes: those of platform/win32compat/Win32Result.h (S_FALSE: refused,
// a pass is running or an error is pending; E_FAIL: also what a client
// answers when no engine exists) and the engine's own two.
// Start-up waits: the user chose to load paper in a network device.
inline constexpr HRESULT KV_S_STARTUP_DEFERRED = 0x00040004;
// The network device cannot be used.
inline constexpr HRESULT KV_E_NETWORK_DEVICE = static_cast<HRESULT>(0x80040005u);

// {left, top, right, bottom}; the board keeps TrectBase {top, left,
// bottom, right}.
struct tagRECT {
  // The member order matters in brace initialisation and raw copies. A board rectangle {top 10,
  // left 20, bottom 110, right 220} has to become {20, 10, 220, 110} here; copied unchanged it
  // would swap the axes.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};
struct tagPOINT {
  // Horizontal first, then vertical, the reverse of the board rectangle's top-before-left order.
  std::int32_t x = 0;
  std::int32_t y = 0;
};
// A palette handed out by PaletteDataAlloc: 4 + 4 x palNumEntries bytes
// (the caller frees it with DisposePtr).
struct tagPALETTEENTRY {
  // Unlike the rectangle and the point, the palette types have no default values, so memory
  // obtained for them holds no meaningful colours until each entry is written. Four single bytes
  // leave no padding, which the size formula above relies on.
  std::uint8_t peRed;
  std::uint8_t peGreen;
  std::uint8_t peBlue;
  std::uint8_t peFlags;
};
struct tagLOGPALETTE {
  std::uint16_t palVersion;
  // The count that bounds every walk over the entries; valid indices run from 0 to palNumEntries -
  // 1.
  std::uint16_t palNumEntries;
  // Declared with one element but followed in memory by the rest. A palette of 256 entries takes 4
  // + 4 x 256 = 1028 bytes, while sizeof(tagLOGPALETTE) is only 8. Copying the structure by
  // assignment therefore takes the first entry alone; copy the computed number of bytes instead.
  tagPALETTEENTRY palPalEntry[1];
};

// The output units of the selection map.
enum UNITS : std::int32_t {
  // Numbering starts at 1, so a zero-initialised variable matches none of the units. Set it before
  // passing it to put_OutputUnits.
  UNITS_INCHES = 1,
  UNITS_CENTIMETERS = 2,
  UNITS_POINTS = 3,
  UNITS_PIXELS = 4,
};

// Passed through to the board unchanged.
using KV_ANALYSIS_MODE = std::int32_t;

// What a TWAIN transfer needs to know of the image to come.
struct KV_TWAIN_IMAGE_INFO {
  // The zero defaults give a caller defined contents even when the call that should fill the
  // structure is refused.
  std::int32_t resolution = 0;
  // Both reserved fields hold the places of the members after them; removing one would move width,
  // height and imageType for any code built against the old layout.
  std::int32_t reserved1 = 0;  // always 0
  std::int32_t reserved2 = 0;  // always 0
  std::int32_t width = 0;      // pixels
  std::int32_t height = 0;     // pixels
  std::int32_t imageType = 0;  // the interface's numbering
  double scale = 0.0;
  std::int8_t adfAvailable = 0;
  std::int8_t adfReady = 0;
};

// A forward declaration is enough, since only pointers to the sink are used here. Code that calls
// or implements the sink needs the full definition.
class IKivraEvents;

// Clients hold a plain pointer to this class and never own the object. The protected destructor
// makes delete through an IKivra pointer a compile error, which is needed because it is not
// virtual.
class IKivra {
 public:
  virtual HRESULT Shutdown() = 0;
  // A deferred start answers KV_S_STARTUP_DEFERRED. Its top bit is clear, so SUCCEEDED() accepts
  // it; compare with that code before treating the engine as ready. KV_E_NETWORK_DEVICE has the
  // top bit set and is caught by FAILED().
  virtual HRESULT Startup() = 0;
  virtual HRESULT Preview() = 0;
  // Hands back a cookie that identifies the connection. The client has to keep it, as
  // DisconnectEvents takes the cookie and not the sink, and has to keep the sink alive while it is
  // connected.
  virtual HRESULT ConnectEvents(IKivraEvents* sink, std::int32_t* cookie) = 0;
  virtual HRESULT DisconnectEvents(std::int32_t cookie) = 0;
  virtual HRESULT Zoom() = 0;
  virtual HRESULT UnZoom() = 0;
  // The pattern of all the getters: the value goes through the pointer and the return value is a
  // result code. Initialise the variable and test the code before using it, since a refused call
  // need not have written anything.
  virtual HRESULT get_ImageType(std::int32_t* value) = 0;
  virtual HRESULT put_ImageType(std::int32_t value) = 0;
  virtual HRESULT get_FinalResolution(std::int32_t* value) = 0;
  // A refused setter answers S_FALSE, which is 1 and passes SUCCEEDED(). A caller that depends on
  // the new value should compare with S_OK.
  virtual HRESULT put_FinalResolution(std::int32_t value) = 0;
  virtual HRESULT get_Mirror(std::int8_t* value) = 0;
  virtual HRESULT put_Mirror(std::int8_t value) = 0;
  // The Enabled pair holds a lasting flag, while the argumentless call of the same name below is a
  // single request. The same threesome recurs for sharpening, exposure, colour, threshold and
  // type.
  virtual HRESULT get_AutoResolutionEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoResolutionEnabled(std::int8_t value) = 0;
  // Returns nothing but a result code, so any value it works out has to be read back through the
  // getters.
  virtual HRESULT AutoResolution() = 0;
  virtual HRESULT get_AutoSharpenEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoSharpenEnabled(std::int8_t value) = 0;
  virtual HRESULT AutoSharpen() = 0;
  virtual HRESULT get_Highlight(std::int32_t* value) = 0;
  virtual HRESULT put_Highlight(std::int32_t value) = 0;
  virtual HRESULT get_Shadow(std::int32_t* value) = 0;
  virtual HRESULT put_Shadow(std::int32_t value) = 0;
  virtual HRESULT get_MidtoneGamma(double* value) = 0;
  virtual HRESULT put_MidtoneGamma(double value) = 0;
  virtual HRESULT get_WhiteLevel(std::int32_t* value) = 0;
  virtual HRESULT put_WhiteLevel(std::int32_t value) = 0;
  virtual HRESULT get_BlackLevel(std::int32_t* value) = 0;
  virtual HRESULT put_BlackLevel(std::int32_t value) = 0;
  virtual HRESULT get_ShadowClipAlarm(std::int8_t* value) = 0;
  virtual HRESULT put_ShadowClipAlarm(std::int8_t value) = 0;
  virtual HRESULT get_HighlightClipAlarm(std::int8_t* value) = 0;
  virtual HRESULT put_HighlightClipAlarm(std::int8_t value) = 0;
  virtual HRESULT get_Saturation(double* value) = 0;
  virtual HRESULT put_Saturation(double value) = 0;
  virtual HRESULT get_MidtoneHueX(double* value) = 0;
  virtual HRESULT put_MidtoneHueX(double value) = 0;
  virtual HRESULT get_MidtoneHueY(double* value) = 0;
  virtual HRESULT put_MidtoneHueY(double value) = 0;
  // Takes the point by address, whereas the pixel calls further down take it by value. The const
  // means the caller's point is left as it was.
  virtual HRESULT Click2Select(const tagPOINT* point) = 0;
  virtual HRESULT get_Click2SelectEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_Click2SelectEnabled(std::int8_t value) = 0;
  virtual HRESULT get_AllowedRect(tagRECT* value) = 0;
  // Rectangles go in by value: the engine gets a copy, and changing the caller's structure
  // afterwards has no effect until the setter is called again.
  virtual HRESULT put_AllowedRect(tagRECT value) = 0;
  virtual HRESULT get_SelectionRect(tagRECT* value) = 0;
  virtual HRESULT put_SelectionRect(tagRECT value) = 0;
  virtual HRESULT SelectAll() = 0;
  virtual HRESULT ClearSelection() = 0;
  // Has no setter, so clients can only read it. The same holds for every getter here without a
  // matching put_ call.
  virtual HRESULT get_SelectionMade(std::int8_t* value) = 0;
  virtual HRESULT get_AutoExposureEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoExposureEnabled(std::int8_t value) = 0;
  virtual HRESULT AutoExpose() = 0;
  virtual HRESULT get_AutoColorEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoColorEnabled(std::int8_t value) = 0;
  virtual HRESULT AutoColor() = 0;
  virtual HRESULT get_AutoThresholdEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoThresholdEnabled(std::int8_t value) = 0;
  virtual HRESULT AutoThreshold() = 0;
  virtual HRESULT get_TrackingRect(std::int8_t* value) = 0;
  virtual HRESULT put_TrackingRect(std::int8_t value) = 0;
  virtual HRESULT get_OutputWidth(double* value) = 0;
  virtual HRESULT put_OutputWidth(double value) = 0;
  virtual HRESULT get_OutputHeight(double* value) = 0;
  virtual HRESULT put_OutputHeight(double value) = 0;
  // S_FALSE from an operation does not tell whether a pass is running or an error is pending. This
  // getter and get_IsBusy separate the two cases, and ClearError is the call for dismissing the
  // error.
  virtual HRESULT get_LastError(std::int32_t* value) = 0;
  virtual HRESULT ClearError() = 0;
  virtual HRESULT get_BlackWhiteThreshold(std::int32_t* value) = 0;
  virtual HRESULT put_BlackWhiteThreshold(std::int32_t value) = 0;
  virtual HRESULT get_BlackWhiteScanChannel(std::int32_t* value) = 0;
  virtual HRESULT put_BlackWhiteScanChannel(std::int32_t value) = 0;
  virtual HRESULT get_SelectionWidth(double* value) = 0;
  virtual HRESULT put_SelectionWidth(double value) = 0;
  virtual HRESULT get_SelectionHeight(double* value) = 0;
  virtual HRESULT put_SelectionHeight(double value) = 0;
  virtual HRESULT get_PercentScale(double* value) = 0;
  virtual HRESULT put_PercentScale(double value) = 0;
  virtual HRESULT get_SelectionAspectLock(std::int8_t* value) = 0;
  virtual HRESULT put_SelectionAspectLock(std::int8_t value) = 0;
  virtual HRESULT get_SharpenLevel(std::int32_t* value) = 0;
  virtual HRESULT put_SharpenLevel(std::int32_t value) = 0;
  virtual HRESULT get_InvertColors(std::int8_t* value) = 0;
  virtual HRESULT put_InvertColors(std::int8_t value) = 0;
  // No lengths go with the three arrays. The caller provides them and must make each as large as
  // the engine fills, because the compiler cannot check it.
  virtual HRESULT HistogramData(std::int32_t* red, std::int32_t* green, std::int32_t* blue) = 0;
  virtual HRESULT HistogramDataBW(std::int32_t* counts) = 0;
  virtual HRESULT ResetControls() = 0;
  virtual HRESULT get_DrawRect(tagRECT* value) = 0;
  virtual HRESULT RotateClockwise() = 0;
  virtual HRESULT RotateCounterClockwise() = 0;
  virtual HRESULT get_RotateTo90(std::int32_t* value) = 0;
  virtual HRESULT put_RotateTo90(std::int32_t value) = 0;
  // The format is given by number, apart from the name. The name is a wide string, so a UTF-8 path
  // must be converted first.
  virtual HRESULT SaveToFile(std::int32_t fileType, LPCOLESTR fileName) = 0;
  virtual HRESULT get_BlackIsZero(std::int8_t* value) = 0;
  virtual HRESULT put_BlackIsZero(std::int8_t value) = 0;
  virtual HRESULT get_DeepPixelEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_DeepPixelEnabled(std::int8_t value) = 0;
  // Takes the address of a pointer because the block's size depends on the number of entries,
  // which the caller does not know beforehand. Calling it again with the same variable overwrites
  // the pointer, so dispose of the first palette before that.
  virtual HRESULT PaletteDataAlloc(tagLOGPALETTE** palette) = 0;
  virtual HRESULT get_ScannerSelectionRect(tagRECT* value) = 0;
  virtual HRESULT put_ScannerSelectionRect(tagRECT value) = 0;
  // Fills the whole structure in one call, including the two feeder flags that also have getters
  // of their own.
  virtual HRESULT get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info) = 0;
  virtual HRESULT get_ADFAvailable(std::int8_t* value) = 0;
  virtual HRESULT get_ADFReady(std::int8_t* value) = 0;
  virtual HRESULT get_XPAReady(std::int8_t* value) = 0;
  // Needs a real UNITS variable: although the enumeration is stored as a 32-bit integer, the
  // address of a std::int32_t does not convert to UNITS*.
  virtual HRESULT get_OutputUnits(UNITS* units) = 0;
  virtual HRESULT put_OutputUnits(UNITS units) = 0;
  virtual HRESULT get_AutoTypeEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoTypeEnabled(std::int8_t value) = 0;
  virtual HRESULT get_PhotoNegativeCapable(std::int8_t* value) = 0;
  virtual HRESULT get_XPAScanEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_XPAScanEnabled(std::int8_t value) = 0;
  virtual HRESULT AutoType() = 0;
  virtual HRESULT get_ImageSize(double* value) = 0;
  virtual HRESULT get_XExtent(double* value) = 0;
  virtual HRESULT get_YExtent(double* value) = 0;
  virtual HRESULT get_XExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_YExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_Twain48bitEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_Twain48bitEnabled(std::int8_t value) = 0;
  virtual HRESULT get_PixelColor(tagPOINT point, KV_COLOR_VAL* color) = 0;
  virtual HRESULT put_HighlightPixel(tagPOINT point) = 0;
  virtual HRESULT put_ShadowPixel(tagPOINT point) = 0;
  virtual HRESULT get_BornOnDate(std::int32_t* value) = 0;
  virtual HRESULT get_ScanCount(std::int32_t* value) = 0;
  // String getters fill a CComBSTR, which releases its text when it goes out of scope; string
  // setters take a read-only wide pointer instead.
  virtual HRESULT get_Version(CComBSTR* value) = 0;
  virtual HRESULT get_DemoireEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_DemoireEnabled(std::int8_t value) = 0;
  virtual HRESULT get_PhotoNegativeEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_PhotoNegativeEnabled(std::int8_t value) = 0;
  // The job is untyped, so the compiler accepts any object pointer. Caller and engine have to
  // agree on what it points to.
  virtual HRESULT Print(void* printJob) = 0;
  virtual HRESULT SaveToWIA() = 0;
  virtual HRESULT get_DeviceName(CComBSTR* value) = 0;
  virtual HRESULT put_DeviceName(LPCOLESTR value) = 0;
  // Differs from the CComBSTR getters: it hands out a bare pointer to constant text, with no
  // object on the caller's side that owns it. Copy the text if it is needed later.
  virtual HRESULT get_ScanSettingsProfile(LPCOLESTR* profile) = 0;
  virtual HRESULT put_ScanSettingsProfile(LPCOLESTR value) = 0;
  virtual HRESULT get_AutoStraightenEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoStraightenEnabled(std::int8_t value) = 0;
  virtual HRESULT get_BestQualityAPFEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_BestQualityAPFEnabled(std::int8_t value) = 0;
  virtual HRESULT get_CrudeExposure(std::int32_t* value) = 0;
  virtual HRESULT put_CrudeExposure(std::int32_t value) = 0;
  virtual HRESULT get_AutoCropEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoCropEnabled(std::int8_t value) = 0;
  virtual HRESULT get_TotalPagesADFMultiPagePreview(std::int32_t* value) = 0;
  virtual HRESULT get_CurrentPageADFMultiPagePreview(std::int32_t* value) = 0;
  virtual HRESULT put_CurrentPageADFMultiPagePreview(std::int32_t value) = 0;
  virtual HRESULT NextPageADFMultiPagePreview() = 0;
  virtual HRESULT PreviousPageADFMultiPagePreview() = 0;
  virtual HRESULT get_DefaultContoneResolution(std::int32_t* value) = 0;
  virtual HRESULT get_JPEGCompressionQuality(std::int32_t* value) = 0;
  virtual HRESULT put_JPEGCompressionQuality(std::int32_t value) = 0;
  // Read-only, while the type in use has its own getter and setter just below.
  virtual HRESULT get_HWCompressionTypesAvailable(std::int32_t* value) = 0;
  virtual HRESULT get_HWCompressionType(std::int32_t* value) = 0;
  virtual HRESULT put_HWCompressionType(std::int32_t value) = 0;
  virtual HRESULT get_ADFType(std::int32_t* value) = 0;
  virtual HRESULT get_LampTimeout(std::int32_t* value) = 0;
  virtual HRESULT put_LampTimeout(std::int32_t value) = 0;
  virtual HRESULT get_HWOpticalResolution(std::int32_t* value) = 0;
  virtual HRESULT get_HWMaxResolution(std::int32_t* value) = 0;
  virtual HRESULT get_MaxResolution(std::int32_t* value) = 0;
  virtual HRESULT get_MinResolution(std::int32_t* value) = 0;
  virtual HRESULT get_HWLCDString(CComBSTR* value) = 0;
  virtual HRESULT put_HWLCDString(LPCOLESTR value) = 0;
  virtual HRESULT get_CanUnZoom(std::int8_t* value) = 0;
  virtual HRESULT get_CopyScanEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_CopyScanEnabled(std::int8_t value) = 0;
  virtual HRESULT get_ADFDuplexAvailable(std::int8_t* value) = 0;
  virtual HRESULT get_ADFDuplexEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_ADFDuplexEnabled(std::int8_t value) = 0;
  virtual HRESULT get_HWDetectEndOfPage(std::int8_t* value) = 0;
  virtual HRESULT get_EnhancedColorEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_EnhancedColorEnabled(std::int8_t value) = 0;
  virtual HRESULT get_AutoCropScanType(std::int32_t* value) = 0;
  virtual HRESULT put_AutoCropScanType(std::int32_t value) = 0;
  virtual HRESULT get_HWFlatbedXExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_HWFlatbedYExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_HWADFXExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_HWADFYExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_HWXPAXExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT get_HWXPAYExtentPixel(std::int32_t* value) = 0;
  virtual HRESULT LoadProfile(LPCOLESTR profile) = 0;
  virtual HRESULT LoadPreferences() = 0;
  virtual HRESULT get_HWScannerType(std::int32_t* value) = 0;
  // The answer is in the byte, not in the return value. A successful call returns S_OK, which is
  // 0, so testing the call itself as a condition would read as false even while the engine is
  // busy.
  virtual HRESULT get_IsBusy(std::int8_t* value) = 0;
  virtual HRESULT get_NoiseReductionEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_NoiseReductionEnabled(std::int8_t value) = 0;
  virtual HRESULT get_ADFEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_ADFEnabled(std::int8_t value) = 0;
  virtual HRESULT PreviewToWIA() = 0;
  virtual HRESULT get_NetworkDeviceStatus(std::int32_t* value) = 0;
  virtual HRESULT get_HWFirmwareVersion(CComBSTR* value) = 0;
  virtual HRESULT LockScannerSelectionRect() = 0;
  virtual HRESULT get_WIAScan(std::int8_t* value) = 0;
  virtual HRESULT put_WIAScan(std::int8_t value) = 0;
  virtual HRESULT get_JPEGProgressiveEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_JPEGProgressiveEnabled(std::int8_t value) = 0;
  virtual HRESULT get_HWModelString(CComBSTR* value) = 0;
  virtual HRESULT get_ADFPrintScaleToFit(std::int8_t* value) = 0;
  virtual HRESULT put_ADFPrintScaleToFit(std::int8_t value) = 0;
  virtual HRESULT get_PercentScaleDefault(double* value) = 0;
  virtual HRESULT put_PercentScaleDefault(double value) = 0;
  virtual HRESULT get_AutoFadedColorEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_AutoFadedColorEnabled(std::int8_t value) = 0;
  virtual HRESULT SetHighlightHuePixel(tagPOINT point) = 0;
  virtual HRESULT get_Brightness(std::int32_t* value) = 0;
  virtual HRESULT put_Brightness(std::int32_t value) = 0;
  virtual HRESULT get_Contrast(std::int32_t* value) = 0;
  virtual HRESULT put_Contrast(std::int32_t value) = 0;
  virtual HRESULT get_RetinexEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_RetinexEnabled(std::int8_t value) = 0;
  virtual HRESULT get_RetinexMask(std::int32_t* value) = 0;
  virtual HRESULT put_RetinexMask(std::int32_t value) = 0;
  virtual HRESULT get_AutoRotateScanFromAPF(std::int8_t* value) = 0;
  virtual HRESULT put_AutoRotateScanFromAPF(std::int8_t value) = 0;
  virtual HRESULT get_Gamma(double* value) = 0;
  virtual HRESULT put_Gamma(double value) = 0;
  virtual HRESULT get_DustAndScratchEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_DustAndScratchEnabled(std::int8_t value) = 0;
  virtual HRESULT get_DustAndScratchLevel(std::int32_t* value) = 0;
  virtual HRESULT put_DustAndScratchLevel(std::int32_t value) = 0;
  virtual HRESULT get_XPATemplateNumber(std::int32_t* value) = 0;
  virtual HRESULT put_XPATemplateNumber(std::int32_t value) = 0;
  // KV_ANALYSIS_MODE is only another name for std::int32_t, so unlike UNITS it gives no type
  // check: any integer compiles here.
  virtual HRESULT get_AnalysisMode(KV_ANALYSIS_MODE* mode) = 0;
  virtual HRESULT put_AnalysisMode(KV_ANALYSIS_MODE mode) = 0;
  virtual HRESULT EndSession() = 0;
  virtual HRESULT get_T5RReflectiveEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_T5RReflectiveEnabled(std::int8_t value) = 0;
  virtual HRESULT get_T5RTMAEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_T5RTMAEnabled(std::int8_t value) = 0;
  virtual HRESULT get_HWDustAndScratchEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_HWDustAndScratchEnabled(std::int8_t value) = 0;
  virtual HRESULT get_KodachromeEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_KodachromeEnabled(std::int8_t value) = 0;
  virtual HRESULT get_SpfTmaScale(double* value) = 0;
  virtual HRESULT get_SpfTmaResolution(std::int32_t* value) = 0;
  // Returns a result code and not a count, as COM's own AddRef does. Holding a reference does not
  // keep the engine alive, so a client must not use its pointer after the owner has destroyed the
  // engine.
  virtual HRESULT AddRef() = 0;
  // The last slot of the interface; virtual functions that a derived class adds come after it.
  virtual HRESULT Release() = 0;

 protected:
  // The engine is not reference counted: KVInterface owns it.
  ~IKivra() = default;
};

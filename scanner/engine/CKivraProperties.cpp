// The thin operations: board properties and commands as rows of one
// table served by a few bodies, and the values the engine keeps itself.

#include "scanner/engine/CKivra.h"

#include "scanner/pipeline/TransformMap.h"

#include <cmath>
#include <cwchar>
#include <optional>

namespace {

// How a row is served.
enum : std::uint8_t {
  // The values are separate bits so that a row can join several with |, and each body tests just
  // the bits it knows. Gets, puts and Command all honour kScoped.
  kScoped = 1,  // inside an event scope (the put only, with kScopedPut)
  // A get ignores this bit and so does Command, which tests kScoped alone. The put bodies accept
  // either scope bit, so a row with kScopedPut reads without a scope and writes inside one.
  kScopedPut = 2,
  // Looked at by the put bodies and Command, before any scope is opened. The refusal still returns
  // S_OK, so a caller cannot tell it from success. Gets ignore the bit and answer during a pass.
  // In the table the two rotate commands carry it.
  kBusy = 4,        // refused (0, nothing changes) while a pass runs
  // Read by GetFlag alone. Without it the board's number is narrowed to a byte and handed out as
  // it is, so a board value of 5 reads as 5 instead of 1.
  kGet01 = 8,       // the get answers 0 or 1
  // Read by PutFlag alone. It is independent of kGet01: MultiPhotoEnabled normalises what it
  // stores but not what it reads, and HasADFDuplexSWControl has just the get side.
  kPut01 = 16,      // the put stores 0 or 1
  // Applies to both directions of a flag and is tested before kGet01 and kPut01. The inversion
  // gives 0 or 1 by itself, so those bits add nothing to an inverted row.
  kInverted = 32,   // the board holds the inverse of the flag
  // Read by GetReal and PutReal alone. It also picks the board call: the integer pair CoGetValue
  // and CoPutValue instead of CoGetDouble and CoPutDouble.
  kTruncated = 64,  // a real on the interface, an integer on the board
};

// One row says which board entry an operation touches and how. It does not hold the value's type:
// the accessor settles that by calling the flag, integer, real, string or command body, so a row
// must be paired with the body that fits its board entry.
struct Property {
  // Names a stored value for the get and put bodies, and the message to post for Command.
  COLLAB_MSG id;
  // A set of the bits above; 0 means no scope, no busy check and no conversion.
  std::uint8_t how;
};

// Each name is the index of its row in kProperties, so the two lists must keep the same order and
// length. Nothing checks this at compile time. If a name were added before kHighlightClipAlarm
// without a row, that name would move from 3 to 4 and get_HighlightClipAlarm would read the
// Click2SelectEnabled entry. Add, move or remove in both places at once.
enum PropertyRow {
  kAutoResolutionEnabled,
  kAutoSharpenEnabled,
  kShadowClipAlarm,
  kHighlightClipAlarm,
  kClick2SelectEnabled,
  kAutoExposureEnabled,
  kAutoColorEnabled,
  kAutoThresholdEnabled,
  kSelectionAspectLock,
  kBlackIsZero,
  kAutoTypeEnabled,
  kAutoStraightenEnabled,
  kAutoCropEnabled,
  kEnhancedColorEnabled,
  kNoiseReductionEnabled,
  kDustAndScratchEnabled,
  kHWDustAndScratchEnabled,
  kT5RReflectiveEnabled,
  kT5RTMAEnabled,
  kKodachromeEnabled,
  kMultiPhotoEnabled,
  kAutoFadedColorEnabled,
  kRetinexEnabled,
  kUseADFDuplex,
  kADFPrintScaleToFit,
  kSelectionMade,
  kADFAvailable,
  kADFReady,
  kXPAReady,
  kADFEnabled,
  kXPAScanEnabled,
  kMirror,
  kInvertColors,
  kDemoireEnabled,
  kPhotoNegativeEnabled,
  kDeepPixelEnabled,
  kPhotoNegativeCapable,
  kHWDustAndScratchCapable,
  kT5RCapable,
  kHWDetectEndOfPage,
  kADFDuplexAvailable,
  kADFDuplexEnabled,
  kHasADFDuplexSWControl,
  kIsBusy,
  kAutoRotateScanFromAPF,
  kKodachromeAvail,
  kCancellationMode,
  kDefaultGammaMac,
  kQualitySharpening,
  // From here the rows are mostly 32-bit integers served by GetInt and PutInt; the rows before
  // this one are flags.
  kHighlight,
  kShadow,
  kWhiteLevel,
  kBlackLevel,
  kBlackWhiteThreshold,
  kSharpenLevel,
  kCrudeExposure,
  kAutoCropScanType,
  kHWCompressionType,
  kLampTimeout,
  kDustAndScratchLevel,
  kXPATemplateNumber,
  kAnalysisMode,
  kOutputUnits,
  kBrightness,
  kContrast,
  kRetinexMask,
  // A real among the integer rows: its accessors call GetReal and PutReal, and kTruncated does the
  // conversion.
  kMidtoneGamma,
  kFinalResolution,
  kXExtentPixel,
  kYExtentPixel,
  kBornOnDate,
  kScanCount,
  kDefaultContoneResolution,
  kHWCompressionTypesAvailable,
  kADFType,
  kHWOpticalResolution,
  kHWMaxResolution,
  kHWFlatbedXExtentPixel,
  kHWFlatbedYExtentPixel,
  kHWADFXExtentPixel,
  kHWADFYExtentPixel,
  kHWXPAXExtentPixel,
  kHWXPAYExtentPixel,
  kHWScannerType,
  kSpfTmaResolution,
  kNumberOfPhotos,
  kDefaultFinalXPAResolution,
  kDefaultFinalContoneRes,
  kDefaultFinalBinaryRes,
  kLineArtHistogramPixCount,
  kAutoExposeHistoPixCount,
  // From here to kSpfTmaScale the board holds doubles, read through CoGetDouble.
  kSaturation,
  kMidtoneHueX,
  kMidtoneHueY,
  kGamma,
  kPercentScale,
  kXExtent,
  kYExtent,
  kSpfTmaScale,
  // The four string rows start here. They are served by GetString; there is no matching put body,
  // so the string puts are written out by hand further down.
  kDeviceName,
  kHWFirmwareVersion,
  kHWModelString,
  kHWLCDString,
  // The remaining rows hold no value. Their ids are posted as messages by Command.
  kAutoExpose,
  kAutoThreshold,
  kAutoType,
  kRotateClockwise,
  kRotateCounterClockwise,
  kEndSession,
};
// Indexed by PropertyRow without a range check, so the bodies rely on being called with those
// constants. The name at the end of each row is the interface name and helps to check the order
// against the enum. A change of bits here changes the behaviour of the get and the put together,
// because both read the same row.
const Property kProperties[] = {
    {kIMautoResolutionEnabled, kScoped},                // AutoResolutionEnabled
    {kIMautoSharpenEnabled, kScoped},                   // AutoSharpenEnabled
    {kIMshadowClipAlarm, kScoped},                      // ShadowClipAlarm
    {kIMhighlightClipAlarm, kScoped},                   // HighlightClipAlarm
    {kIMclick2SelectEnabled, kScoped},                  // Click2SelectEnabled
    {kIMautoExposureEnabled, kScoped},                  // AutoExposureEnabled
    {kIMautoColorEnabled, kScoped},                     // AutoColorEnabled
    {kIMautoThresholdEnabled, kScoped},                 // AutoThresholdEnabled
    {kIMselectionAspectLock, kScoped},                  // SelectionAspectLock
    {kIMblackIsZero, kScoped},                          // BlackIsZero
    {kIMautoTypeEnabled, kScoped},                      // AutoTypeEnabled
    {kIMautoStraightenEnabled, kScoped},                // AutoStraightenEnabled
    {kIMautoCropEnabled, kScoped},                      // AutoCropEnabled
    {kIMenhancedColorEnabled, kScoped},                 // EnhancedColorEnabled
    {kIMnoiseReductionEnabled, kScoped},                // NoiseReductionEnabled
    {kIMdustAndScratchEnabled, kScoped},                // DustAndScratchEnabled
    {kIMhwDustAndScratchEnabled, kScoped | kInverted},  // HWDustAndScratchEnabled
    {kIMs3lReflectiveEnabled, kScoped},                 // T5RReflectiveEnabled
    {kIMs3lTMAEnabled, kScoped},                        // T5RTMAEnabled
    {kIMkodachromeEnabled, kScoped},                    // KodachromeEnabled
    {kIMmultiPhotoEnabled, kScoped | kPut01},           // MultiPhotoEnabled
    {kIMautoFadedColorEnabled, 0},                      // AutoFadedColorEnabled
    {kIMretinexEnabled, kGet01 | kPut01},               // RetinexEnabled
    {kIMuseADFDuplex, kGet01 | kPut01},                 // UseADFDuplex
    {kIMadfPrintScaleToFit, kScopedPut},                // ADFPrintScaleToFit
    {kIMselectionMade, kScoped},                        // SelectionMade
    {kIMadfAvailable, kScoped},                         // ADFAvailable
    {kIMadfReady, kScoped},                             // ADFReady
    {kIMxpaReady, kScoped},                             // XPAReady
    {kIMadfEnabled, kScoped},                           // ADFEnabled
    {kIMxpaScanEnabled, kScoped},                       // XPAScanEnabled
    {kIMmirror, kScoped},                               // Mirror
    {kIMinvertColors, kScoped},                         // InvertColors
    {kIMdemoireEnabled, kScoped},                       // DemoireEnabled
    {kIMphotoNegativeEnabled, kScoped},                 // PhotoNegativeEnabled
    {kIMdeepPixelEnabled, kScoped},                     // DeepPixelEnabled
    {kIMphotoNegativeCapable, kScoped},                 // PhotoNegativeCapable
    {kIMhwDustAndScratchCapable, kScoped},              // HWDustAndScratchCapable
    {kIMt5rCapable, kScoped},                           // T5RCapable
    {kIMhwDetectEndOfPage, kScoped},                    // HWDetectEndOfPage
    {kIMadfDuplexAvailable, 0},                         // ADFDuplexAvailable
    {kIMadfDuplexEnabled, 0},                           // ADFDuplexEnabled
    {kIMhasADFDuplexSWControl, kGet01},                 // HasADFDuplexSWControl
    {kIMisBusy, 0},                                     // IsBusy
    {kIMautoRotateScanFromAPF, 0},                      // AutoRotateScanFromAPF
    {kIMkodachromeAvail, 0},                            // KodachromeAvail
    {kIMcancellationMode, 0},                           // CancellationMode
    {kIMdefaultGammaMac, 0},                            // defaultGammaMac
    {kIMqualitySharpening, 0},                          // qualitySharpening
    {kIMhighlight, kScoped},                            // Highlight
    {kIMshadow, kScoped},                               // Shadow
    {kIMwhiteLevel, kScoped},                           // WhiteLevel
    {kIMblackLevel, kScoped},                           // BlackLevel
    {kIMblackWhiteThreshold, kScoped},                  // BlackWhiteThreshold
    {kIMsharpenLevel, kScoped},                         // SharpenLevel
    {kIMcrudeExposure, kScoped},                        // CrudeExposure
    {kIMautoCropScanType, kScoped},                     // AutoCropScanType
    {kIMhwCompressionType, kScoped},                    // HWCompressionType
    {kIMlampTimeout, kScoped},                          // LampTimeout
    {kIMdustAndScratchLevel, kScoped},                  // DustAndScratchLevel
    {kIMxpaTemplateNumber, kScoped},                    // XPATemplateNumber
    {kIManalysisMode, kScoped},                         // AnalysisMode
    {kIMoutputUnits, kScoped},                          // OutputUnits
    {kIMbrightness, 0},                                 // Brightness
    {kIMcontrast, 0},                                   // Contrast
    {kIMretinexMask, 0},                                // RetinexMask
    {kIMmidtoneGamma, kScoped | kTruncated},            // MidtoneGamma
    {kIMfinalResolution, kScoped},                      // FinalResolution
    {kIMxExtentPixel, kScoped},                         // XExtentPixel
    {kIMyExtentPixel, kScoped},                         // YExtentPixel
    {kIMbornOnDate, kScoped},                           // BornOnDate
    {kIMscanCount, kScoped},                            // ScanCount
    {kIMdefaultContoneResolution, kScoped},             // DefaultContoneResolution
    {kIMhwCompressionTypesAvailable, kScoped},          // HWCompressionTypesAvailable
    {kIMadfType, kScoped},                              // ADFType
    {kIMhwOpticalResolution, kScoped},                  // HWOpticalResolution
    {kIMhwMaxResolution, kScoped},                      // HWMaxResolution
    {kIMhwFlatbedXExtentPixel, kScoped},                // HWFlatbedXExtentPixel
    {kIMhwFlatbedYExtentPixel, kScoped},                // HWFlatbedYExtentPixel
    {kIMhwADFXExtentPixel, kScoped},                    // HWADFXExtentPixel
    {kIMhwADFYExtentPixel, kScoped},                    // HWADFYExtentPixel
    {kIMhwXPAXExtentPixel, kScoped},                    // HWXPAXExtentPixel
    {kIMhwXPAYExtentPixel, kScoped},                    // HWXPAYExtentPixel
    {kIMhwScannerType, kScoped},                        // HWScannerType
    {kIMspfTmaResolution, 0},                           // SpfTmaResolution
    {kIMnumberOfPhotos, 0},                             // NumberOfPhotos
    {kIMdefaultFinalXPAResolution, 0},                  // defaultFinalXPAResolution
    {kIMdefaultFinalContoneRes, 0},                     // defaultFinalContoneRes
    {kIMdefaultFinalBinaryRes, 0},                      // defaultFinalBinaryRes
    {kIMlineArtHistogramPixCount, 0},                   // lineArtHistogramPixCount
    {kIMautoExposeHistoPixCount, 0},                    // autoExposeHistoPixCount
    {kIMsaturation, kScoped},                           // Saturation
    {kIMmidtoneHueX, kScoped},                          // MidtoneHueX
    {kIMmidtoneHueY, kScoped},                          // MidtoneHueY
    {kIMgamma, kScoped},                                // Gamma
    {kIMpercentScale, kScoped},                         // PercentScale
    {kIMxExtent, kScoped},                              // XExtent
    {kIMyExtent, kScoped},                              // YExtent
    {kIMspfTmaScale, 0},                                // SpfTmaScale
    {kIMdeviceName, kScoped},                           // DeviceName
    {kIMhwFirmwareVersion, 0},                          // HWFirmwareVersion
    {kIMhwModelString, 0},                              // HWModelString
    {kIMhwLCDString, 0},                                // HWLCDString
    {kIMautoExpose, kScoped},                           // AutoExpose
    {kIMautoThreshold, kScoped},                        // AutoThreshold
    {kIMautoType, kScoped},                             // AutoType
    {kIMrotateClockwise, kScoped | kBusy},              // RotateClockwise
    {kIMrotateCounterClockwise, kScoped | kBusy},       // RotateCounterClockwise
    {kIMendSession, 0},                                 // EndSession
};

// An event scope when the row asks for one.
class RowScope {
 public:
  // The handler is built in place inside the optional, and its lifetime is that of the RowScope.
  // Callers must therefore keep the RowScope in a named local: a temporary would end the event
  // scope before the board was touched. With scoped false no handler is created at all.
  RowScope(CKivra* engine, bool scoped) {
    if (scoped) fScope.emplace(engine);
  }

 private:
  // Empty when the row asked for no scope; otherwise it is destroyed together with the RowScope,
  // when the calling body returns.
  std::optional<CKivra::EventHandler> fScope;
};

}  // namespace

// Serves the flag gets. The board's value is cut down to an integer by CollabInt and then shaped
// by the first bit that matches: inverted, 0 or 1, or passed on as a byte. On the inverted row a
// board value of 0 answers 1 and a board value of 3 answers 0.
HRESULT CKivra::GetFlag(int which, std::int8_t* value) {
  const Property& row = kProperties[which];
  // Tested before the scope is built, so a null pointer fails without opening an event scope or
  // reading the board.
  if (value == nullptr) return E_POINTER;
  // Lives until the return, so the board is read and the answer written while the scope is still
  // open.
  const RowScope scope(this, (row.how & kScoped) != 0);
  const std::int32_t board = CollabInt(CoGetValue(row.id));
  // Inversion has to come first: on a row that also had kGet01, the other order would return the
  // flag the wrong way round.
  if ((row.how & kInverted) != 0) {
    *value = board == 0 ? 1 : 0;
  } else if ((row.how & kGet01) != 0) {
    *value = board != 0 ? 1 : 0;
  } else {
    *value = static_cast<std::int8_t>(board);
  }
  return S_OK;
}

// Serves the flag puts as the mirror of GetFlag: the caller's byte is shaped by the row's bits and
// then stored in one board write.
HRESULT CKivra::PutFlag(int which, std::int8_t value) {
  const Property& row = kProperties[which];
  // Leaving before the scope is built means a refused put opens and closes no event scope.
  if ((row.how & kBusy) != 0 && Busy()) return S_OK;
  const RowScope scope(this, (row.how & (kScoped | kScopedPut)) != 0);
  // What a plain row stores: the byte unchanged, so putting 5 writes 5 to the board.
  COLLAB_VALUE board = value;
  if ((row.how & kInverted) != 0) {
    // A put of 1, or of another nonzero value, writes 0, and a put of 0 writes 1. GetFlag turns
    // that back, so callers see the flag the way they set it.
    board = value != 0 ? 0 : 1;
  } else if ((row.how & kPut01) != 0) {
    // Folds every nonzero byte to 1, so a put of 5 or of -1 stores 1.
    board = value != 0 ? 1 : 0;
  }
  CoPutValue(row.id, board);
  return S_OK;
}

// Serves the integer gets. The conversion bits are not consulted here, so giving an integer row
// kGet01 or kInverted would have no effect.
HRESULT CKivra::GetInt(int which, std::int32_t* value) {
  const Property& row = kProperties[which];
  if (value == nullptr) return E_POINTER;
  const RowScope scope(this, (row.how & kScoped) != 0);
  *value = CollabInt(CoGetValue(row.id));
  return S_OK;
}

// Serves the integer puts. The value reaches the board without a range check or clamp at this
// level, and the caller gets S_OK whatever the board does with it.
HRESULT CKivra::PutInt(int which, std::int32_t value) {
  const Property& row = kProperties[which];
  if ((row.how & kBusy) != 0 && Busy()) return S_OK;
  const RowScope scope(this, (row.how & (kScoped | kScopedPut)) != 0);
  CoPutValue(row.id, value);
  return S_OK;
}

// Serves the real gets. A kTruncated row must be read as an integer and widened, because that is
// the form PutReal stores; a board value of 1 answers 1.0.
HRESULT CKivra::GetReal(int which, double* value) {
  const Property& row = kProperties[which];
  if (value == nullptr) return E_POINTER;
  const RowScope scope(this, (row.how & kScoped) != 0);
  *value = (row.how & kTruncated) != 0 ? static_cast<double>(CollabInt(CoGetValue(row.id)))
                                       : CoGetDouble(row.id);
  return S_OK;
}

// Serves the real puts, and has to choose the same board form as GetReal for the same row, or the
// two would disagree about what the entry contains.
HRESULT CKivra::PutReal(int which, double value) {
  const Property& row = kProperties[which];
  if ((row.how & kBusy) != 0 && Busy()) return S_OK;
  const RowScope scope(this, (row.how & (kScoped | kScopedPut)) != 0);
  if ((row.how & kTruncated) != 0) {
    // Drops the fraction towards zero: 1.9 is stored as 1 and -1.9 as -1. A get after a put of 1.9
    // therefore gives 1.0 if the board keeps what it was given.
    CoPutValue(row.id, static_cast<std::int32_t>(std::trunc(value)));
  } else {
    // Other real rows keep their fraction: a put of 1.9 passes 1.9 on.
    CoPutDouble(row.id, value);
  }
  return S_OK;
}

// Serves the string gets. The board's value is taken as the address of wide text, and the caller's
// CComBSTR is assigned a new string built from it, so the caller does not hold the board's own
// pointer.
HRESULT CKivra::GetString(int which, CComBSTR* value) {
  const Property& row = kProperties[which];
  if (value == nullptr) return E_POINTER;
  const RowScope scope(this, (row.how & kScoped) != 0);
  const auto* text = CollabRecord<OLECHAR>(CoGetValue(row.id));
  // The model string alone has a fallback text for an empty board entry. The other string rows
  // pass the null on to CComBSTR and still return S_OK. The test is on the board id, so it stays
  // right if the rows are reordered.
  if (text == nullptr && row.id == kIMhwModelString) text = L"0.0";
  *value = CComBSTR(text);
  return S_OK;
}

// Posts the row's id as a message and passes no value with it. Nothing is learned about the
// outcome: S_OK means that the message was posted or that a busy row was refused.
HRESULT CKivra::Command(int which) {
  const Property& row = kProperties[which];
  if ((row.how & kBusy) != 0 && Busy()) return S_OK;
  const RowScope scope(this, (row.how & kScoped) != 0);
  CoPostMessage(row.id);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The rows.

HRESULT CKivra::get_AutoResolutionEnabled(std::int8_t* value) {
  return GetFlag(kAutoResolutionEnabled, value);
}
HRESULT CKivra::put_AutoResolutionEnabled(std::int8_t value) {
  return PutFlag(kAutoResolutionEnabled, value);
}
HRESULT CKivra::get_AutoSharpenEnabled(std::int8_t* value) {
  return GetFlag(kAutoSharpenEnabled, value);
}
HRESULT CKivra::put_AutoSharpenEnabled(std::int8_t value) {
  return PutFlag(kAutoSharpenEnabled, value);
}
HRESULT CKivra::get_ShadowClipAlarm(std::int8_t* value) { return GetFlag(kShadowClipAlarm, value); }
HRESULT CKivra::put_ShadowClipAlarm(std::int8_t value) { return PutFlag(kShadowClipAlarm, value); }
HRESULT CKivra::get_HighlightClipAlarm(std::int8_t* value) {
  return GetFlag(kHighlightClipAlarm, value);
}
HRESULT CKivra::put_HighlightClipAlarm(std::int8_t value) {
  return PutFlag(kHighlightClipAlarm, value);
}
HRESULT CKivra::get_Click2SelectEnabled(std::int8_t* value) {
  return GetFlag(kClick2SelectEnabled, value);
}
HRESULT CKivra::put_Click2SelectEnabled(std::int8_t value) {
  return PutFlag(kClick2SelectEnabled, value);
}
HRESULT CKivra::get_AutoExposureEnabled(std::int8_t* value) {
  return GetFlag(kAutoExposureEnabled, value);
}
HRESULT CKivra::put_AutoExposureEnabled(std::int8_t value) {
  return PutFlag(kAutoExposureEnabled, value);
}
HRESULT CKivra::get_AutoColorEnabled(std::int8_t* value) {
  return GetFlag(kAutoColorEnabled, value);
}
HRESULT CKivra::put_AutoColorEnabled(std::int8_t value) {
  return PutFlag(kAutoColorEnabled, value);
}
HRESULT CKivra::get_AutoThresholdEnabled(std::int8_t* value) {
  return GetFlag(kAutoThresholdEnabled, value);
}
HRESULT CKivra::put_AutoThresholdEnabled(std::int8_t value) {
  return PutFlag(kAutoThresholdEnabled, value);
}
HRESULT CKivra::get_SelectionAspectLock(std::int8_t* value) {
  return GetFlag(kSelectionAspectLock, value);
}
HRESULT CKivra::put_SelectionAspectLock(std::int8_t value) {
  return PutFlag(kSelectionAspectLock, value);
}
HRESULT CKivra::get_BlackIsZero(std::int8_t* value) { return GetFlag(kBlackIsZero, value); }
HRESULT CKivra::put_BlackIsZero(std::int8_t value) { return PutFlag(kBlackIsZero, value); }
HRESULT CKivra::get_AutoTypeEnabled(std::int8_t* value) { return GetFlag(kAutoTypeEnabled, value); }
HRESULT CKivra::put_AutoTypeEnabled(std::int8_t value) { return PutFlag(kAutoTypeEnabled, value); }
HRESULT CKivra::get_AutoStraightenEnabled(std::int8_t* value) {
  return GetFlag(kAutoStraightenEnabled, value);
}
HRESULT CKivra::put_AutoStraightenEnabled(std::int8_t value) {
  return PutFlag(kAutoStraightenEnabled, value);
}
HRESULT CKivra::get_AutoCropEnabled(std::int8_t* value) { return GetFlag(kAutoCropEnabled, value); }
HRESULT CKivra::put_AutoCropEnabled(std::int8_t value) { return PutFlag(kAutoCropEnabled, value); }
HRESULT CKivra::get_EnhancedColorEnabled(std::int8_t* value) {
  return GetFlag(kEnhancedColorEnabled, value);
}
HRESULT CKivra::put_EnhancedColorEnabled(std::int8_t value) {
  return PutFlag(kEnhancedColorEnabled, value);
}
HRESULT CKivra::get_NoiseReductionEnabled(std::int8_t* value) {
  return GetFlag(kNoiseReductionEnabled, value);
}
HRESULT CKivra::put_NoiseReductionEnabled(std::int8_t value) {
  return PutFlag(kNoiseReductionEnabled, value);
}
HRESULT CKivra::get_DustAndScratchEnabled(std::int8_t* value) {
  return GetFlag(kDustAndScratchEnabled, value);
}
HRESULT CKivra::put_DustAndScratchEnabled(std::int8_t value) {
  return PutFlag(kDustAndScratchEnabled, value);
}
// The one inverted row. The board entry is 0 while this flag is on, so code that reads
// kIMhwDustAndScratchEnabled directly sees the opposite of what this get answers.
HRESULT CKivra::get_HWDustAndScratchEnabled(std::int8_t* value) {
  return GetFlag(kHWDustAndScratchEnabled, value);
}
HRESULT CKivra::put_HWDustAndScratchEnabled(std::int8_t value) {
  return PutFlag(kHWDustAndScratchEnabled, value);
}
HRESULT CKivra::get_T5RReflectiveEnabled(std::int8_t* value) {
  return GetFlag(kT5RReflectiveEnabled, value);
}
HRESULT CKivra::put_T5RReflectiveEnabled(std::int8_t value) {
  return PutFlag(kT5RReflectiveEnabled, value);
}
HRESULT CKivra::get_T5RTMAEnabled(std::int8_t* value) { return GetFlag(kT5RTMAEnabled, value); }
HRESULT CKivra::put_T5RTMAEnabled(std::int8_t value) { return PutFlag(kT5RTMAEnabled, value); }
HRESULT CKivra::get_KodachromeEnabled(std::int8_t* value) {
  return GetFlag(kKodachromeEnabled, value);
}
HRESULT CKivra::put_KodachromeEnabled(std::int8_t value) {
  return PutFlag(kKodachromeEnabled, value);
}
// The put folds its value to 0 or 1, but the get hands out whatever number the board holds. If
// something else wrote 2 there, this would answer 2.
HRESULT CKivra::get_MultiPhotoEnabled(std::int8_t* value) {
  return GetFlag(kMultiPhotoEnabled, value);
}
HRESULT CKivra::put_MultiPhotoEnabled(std::int8_t value) {
  return PutFlag(kMultiPhotoEnabled, value);
}
// The row's bits are 0, so neither direction opens an event scope, unlike the flags before it.
HRESULT CKivra::get_AutoFadedColorEnabled(std::int8_t* value) {
  return GetFlag(kAutoFadedColorEnabled, value);
}
HRESULT CKivra::put_AutoFadedColorEnabled(std::int8_t value) {
  return PutFlag(kAutoFadedColorEnabled, value);
}
// Normalised both ways and used without a scope: a put of 5 stores 1, and a board value of 5 still
// reads as 1.
HRESULT CKivra::get_RetinexEnabled(std::int8_t* value) { return GetFlag(kRetinexEnabled, value); }
HRESULT CKivra::put_RetinexEnabled(std::int8_t value) { return PutFlag(kRetinexEnabled, value); }
HRESULT CKivra::get_UseADFDuplex(std::int8_t* value) { return GetFlag(kUseADFDuplex, value); }
HRESULT CKivra::put_UseADFDuplex(std::int8_t value) { return PutFlag(kUseADFDuplex, value); }
// The get reads the board directly while the put below runs inside an event scope; this is the row
// that uses kScopedPut.
HRESULT CKivra::get_ADFPrintScaleToFit(std::int8_t* value) {
  return GetFlag(kADFPrintScaleToFit, value);
}
HRESULT CKivra::put_ADFPrintScaleToFit(std::int8_t value) {
  return PutFlag(kADFPrintScaleToFit, value);
}
HRESULT CKivra::get_SelectionMade(std::int8_t* value) { return GetFlag(kSelectionMade, value); }
HRESULT CKivra::get_ADFAvailable(std::int8_t* value) { return GetFlag(kADFAvailable, value); }
HRESULT CKivra::get_ADFReady(std::int8_t* value) { return GetFlag(kADFReady, value); }
HRESULT CKivra::get_XPAReady(std::int8_t* value) { return GetFlag(kXPAReady, value); }
HRESULT CKivra::get_ADFEnabled(std::int8_t* value) { return GetFlag(kADFEnabled, value); }
HRESULT CKivra::get_XPAScanEnabled(std::int8_t* value) { return GetFlag(kXPAScanEnabled, value); }
HRESULT CKivra::get_Mirror(std::int8_t* value) { return GetFlag(kMirror, value); }
HRESULT CKivra::get_InvertColors(std::int8_t* value) { return GetFlag(kInvertColors, value); }
HRESULT CKivra::get_DemoireEnabled(std::int8_t* value) { return GetFlag(kDemoireEnabled, value); }
HRESULT CKivra::get_PhotoNegativeEnabled(std::int8_t* value) {
  return GetFlag(kPhotoNegativeEnabled, value);
}
HRESULT CKivra::get_DeepPixelEnabled(std::int8_t* value) {
  return GetFlag(kDeepPixelEnabled, value);
}
HRESULT CKivra::get_PhotoNegativeCapable(std::int8_t* value) {
  return GetFlag(kPhotoNegativeCapable, value);
}
HRESULT CKivra::get_HWDustAndScratchCapable(std::int8_t* value) {
  return GetFlag(kHWDustAndScratchCapable, value);
}
HRESULT CKivra::get_T5RCapable(std::int8_t* value) { return GetFlag(kT5RCapable, value); }
HRESULT CKivra::get_HWDetectEndOfPage(std::int8_t* value) {
  return GetFlag(kHWDetectEndOfPage, value);
}
HRESULT CKivra::get_ADFDuplexAvailable(std::int8_t* value) {
  return GetFlag(kADFDuplexAvailable, value);
}
HRESULT CKivra::get_ADFDuplexEnabled(std::int8_t* value) {
  return GetFlag(kADFDuplexEnabled, value);
}
HRESULT CKivra::get_HasADFDuplexSWControl(std::int8_t* value) {
  return GetFlag(kHasADFDuplexSWControl, value);
}
// Reports the board's own flag. The refusal in the put bodies and Command asks Busy() instead, so
// it does not go through this get.
HRESULT CKivra::get_IsBusy(std::int8_t* value) { return GetFlag(kIsBusy, value); }
// Reads the board entry, whereas put_AutoRotateScanFromAPF stores its value in an engine member.
// The put does not write this entry.
HRESULT CKivra::get_AutoRotateScanFromAPF(std::int8_t* value) {
  return GetFlag(kAutoRotateScanFromAPF, value);
}
HRESULT CKivra::get_KodachromeAvail(std::int8_t* value) { return GetFlag(kKodachromeAvail, value); }
// This flag and the next two have a put and no get. Their rows have no bits, so the byte goes to
// the board unchanged and without a scope.
HRESULT CKivra::put_CancellationMode(std::int8_t value) {
  return PutFlag(kCancellationMode, value);
}
HRESULT CKivra::put_defaultGammaMac(std::int8_t value) { return PutFlag(kDefaultGammaMac, value); }
HRESULT CKivra::put_qualitySharpening(std::int8_t value) {
  return PutFlag(kQualitySharpening, value);
}
HRESULT CKivra::get_Highlight(std::int32_t* value) { return GetInt(kHighlight, value); }
HRESULT CKivra::put_Highlight(std::int32_t value) { return PutInt(kHighlight, value); }
HRESULT CKivra::get_Shadow(std::int32_t* value) { return GetInt(kShadow, value); }
HRESULT CKivra::put_Shadow(std::int32_t value) { return PutInt(kShadow, value); }
HRESULT CKivra::get_WhiteLevel(std::int32_t* value) { return GetInt(kWhiteLevel, value); }
HRESULT CKivra::put_WhiteLevel(std::int32_t value) { return PutInt(kWhiteLevel, value); }
HRESULT CKivra::get_BlackLevel(std::int32_t* value) { return GetInt(kBlackLevel, value); }
HRESULT CKivra::put_BlackLevel(std::int32_t value) { return PutInt(kBlackLevel, value); }
HRESULT CKivra::get_BlackWhiteThreshold(std::int32_t* value) {
  return GetInt(kBlackWhiteThreshold, value);
}
HRESULT CKivra::put_BlackWhiteThreshold(std::int32_t value) {
  return PutInt(kBlackWhiteThreshold, value);
}
HRESULT CKivra::get_SharpenLevel(std::int32_t* value) { return GetInt(kSharpenLevel, value); }
HRESULT CKivra::put_SharpenLevel(std::int32_t value) { return PutInt(kSharpenLevel, value); }
HRESULT CKivra::get_CrudeExposure(std::int32_t* value) { return GetInt(kCrudeExposure, value); }
HRESULT CKivra::put_CrudeExposure(std::int32_t value) { return PutInt(kCrudeExposure, value); }
HRESULT CKivra::get_AutoCropScanType(std::int32_t* value) {
  return GetInt(kAutoCropScanType, value);
}
HRESULT CKivra::put_AutoCropScanType(std::int32_t value) {
  return PutInt(kAutoCropScanType, value);
}
HRESULT CKivra::get_HWCompressionType(std::int32_t* value) {
  return GetInt(kHWCompressionType, value);
}
HRESULT CKivra::put_HWCompressionType(std::int32_t value) {
  return PutInt(kHWCompressionType, value);
}
HRESULT CKivra::get_LampTimeout(std::int32_t* value) { return GetInt(kLampTimeout, value); }
HRESULT CKivra::put_LampTimeout(std::int32_t value) { return PutInt(kLampTimeout, value); }
HRESULT CKivra::get_DustAndScratchLevel(std::int32_t* value) {
  return GetInt(kDustAndScratchLevel, value);
}
HRESULT CKivra::put_DustAndScratchLevel(std::int32_t value) {
  return PutInt(kDustAndScratchLevel, value);
}
HRESULT CKivra::get_XPATemplateNumber(std::int32_t* value) {
  return GetInt(kXPATemplateNumber, value);
}
HRESULT CKivra::put_XPATemplateNumber(std::int32_t value) {
  return PutInt(kXPATemplateNumber, value);
}
// The cast lets the integer body write straight into the caller's enum, which needs
// KV_ANALYSIS_MODE to be 32 bits wide. A null pointer stays null through the cast and is caught in
// GetInt. The board's number is not checked against the enum's values.
HRESULT CKivra::get_AnalysisMode(KV_ANALYSIS_MODE* value) {
  return GetInt(kAnalysisMode, reinterpret_cast<std::int32_t*>(value));
}
HRESULT CKivra::put_AnalysisMode(KV_ANALYSIS_MODE value) { return PutInt(kAnalysisMode, value); }
// Relies on UNITS being 32 bits wide, in the same way as get_AnalysisMode.
HRESULT CKivra::get_OutputUnits(UNITS* value) {
  return GetInt(kOutputUnits, reinterpret_cast<std::int32_t*>(value));
}
HRESULT CKivra::put_OutputUnits(UNITS value) { return PutInt(kOutputUnits, value); }
// Brightness, Contrast and RetinexMask are the integer settings with both a get and a put that
// open no event scope.
HRESULT CKivra::get_Brightness(std::int32_t* value) { return GetInt(kBrightness, value); }
HRESULT CKivra::put_Brightness(std::int32_t value) { return PutInt(kBrightness, value); }
HRESULT CKivra::get_Contrast(std::int32_t* value) { return GetInt(kContrast, value); }
HRESULT CKivra::put_Contrast(std::int32_t value) { return PutInt(kContrast, value); }
HRESULT CKivra::get_RetinexMask(std::int32_t* value) { return GetInt(kRetinexMask, value); }
HRESULT CKivra::put_RetinexMask(std::int32_t value) { return PutInt(kRetinexMask, value); }
// A double to the caller but a whole number on the board, through kTruncated, so fractions put
// here do not come back.
HRESULT CKivra::get_MidtoneGamma(double* value) { return GetReal(kMidtoneGamma, value); }
HRESULT CKivra::put_MidtoneGamma(double value) { return PutReal(kMidtoneGamma, value); }
HRESULT CKivra::get_FinalResolution(std::int32_t* value) { return GetInt(kFinalResolution, value); }
HRESULT CKivra::get_XExtentPixel(std::int32_t* value) { return GetInt(kXExtentPixel, value); }
HRESULT CKivra::get_YExtentPixel(std::int32_t* value) { return GetInt(kYExtentPixel, value); }
HRESULT CKivra::get_BornOnDate(std::int32_t* value) { return GetInt(kBornOnDate, value); }
HRESULT CKivra::get_ScanCount(std::int32_t* value) { return GetInt(kScanCount, value); }
HRESULT CKivra::get_DefaultContoneResolution(std::int32_t* value) {
  return GetInt(kDefaultContoneResolution, value);
}
HRESULT CKivra::get_HWCompressionTypesAvailable(std::int32_t* value) {
  return GetInt(kHWCompressionTypesAvailable, value);
}
HRESULT CKivra::get_ADFType(std::int32_t* value) { return GetInt(kADFType, value); }
HRESULT CKivra::get_HWOpticalResolution(std::int32_t* value) {
  return GetInt(kHWOpticalResolution, value);
}
HRESULT CKivra::get_HWMaxResolution(std::int32_t* value) { return GetInt(kHWMaxResolution, value); }
HRESULT CKivra::get_HWFlatbedXExtentPixel(std::int32_t* value) {
  return GetInt(kHWFlatbedXExtentPixel, value);
}
HRESULT CKivra::get_HWFlatbedYExtentPixel(std::int32_t* value) {
  return GetInt(kHWFlatbedYExtentPixel, value);
}
HRESULT CKivra::get_HWADFXExtentPixel(std::int32_t* value) {
  return GetInt(kHWADFXExtentPixel, value);
}
HRESULT CKivra::get_HWADFYExtentPixel(std::int32_t* value) {
  return GetInt(kHWADFYExtentPixel, value);
}
HRESULT CKivra::get_HWXPAXExtentPixel(std::int32_t* value) {
  return GetInt(kHWXPAXExtentPixel, value);
}
HRESULT CKivra::get_HWXPAYExtentPixel(std::int32_t* value) {
  return GetInt(kHWXPAYExtentPixel, value);
}
HRESULT CKivra::get_HWScannerType(std::int32_t* value) { return GetInt(kHWScannerType, value); }
HRESULT CKivra::get_SpfTmaResolution(std::int32_t* value) {
  return GetInt(kSpfTmaResolution, value);
}
HRESULT CKivra::get_NumberOfPhotos(std::int32_t* value) { return GetInt(kNumberOfPhotos, value); }
HRESULT CKivra::get_defaultFinalXPAResolution(std::int32_t* value) {
  return GetInt(kDefaultFinalXPAResolution, value);
}
HRESULT CKivra::get_defaultFinalContoneRes(std::int32_t* value) {
  return GetInt(kDefaultFinalContoneRes, value);
}
HRESULT CKivra::get_defaultFinalBinaryRes(std::int32_t* value) {
  return GetInt(kDefaultFinalBinaryRes, value);
}
HRESULT CKivra::get_lineArtHistogramPixCount(std::int32_t* value) {
  return GetInt(kLineArtHistogramPixCount, value);
}
HRESULT CKivra::get_autoExposeHistoPixCount(std::int32_t* value) {
  return GetInt(kAutoExposeHistoPixCount, value);
}
HRESULT CKivra::get_Saturation(double* value) { return GetReal(kSaturation, value); }
HRESULT CKivra::put_Saturation(double value) { return PutReal(kSaturation, value); }
HRESULT CKivra::get_MidtoneHueX(double* value) { return GetReal(kMidtoneHueX, value); }
HRESULT CKivra::put_MidtoneHueX(double value) { return PutReal(kMidtoneHueX, value); }
HRESULT CKivra::get_MidtoneHueY(double* value) { return GetReal(kMidtoneHueY, value); }
HRESULT CKivra::put_MidtoneHueY(double value) { return PutReal(kMidtoneHueY, value); }
HRESULT CKivra::get_Gamma(double* value) { return GetReal(kGamma, value); }
HRESULT CKivra::put_Gamma(double value) { return PutReal(kGamma, value); }
HRESULT CKivra::get_PercentScale(double* value) { return GetReal(kPercentScale, value); }
HRESULT CKivra::put_PercentScale(double value) { return PutReal(kPercentScale, value); }
HRESULT CKivra::get_XExtent(double* value) { return GetReal(kXExtent, value); }
HRESULT CKivra::get_YExtent(double* value) { return GetReal(kYExtent, value); }
HRESULT CKivra::get_SpfTmaScale(double* value) { return GetReal(kSpfTmaScale, value); }
// Answers the name on the board. put_DeviceName does not change that entry; it records a requested
// name in the engine.
HRESULT CKivra::get_DeviceName(CComBSTR* value) { return GetString(kDeviceName, value); }
HRESULT CKivra::get_HWFirmwareVersion(CComBSTR* value) {
  return GetString(kHWFirmwareVersion, value);
}
HRESULT CKivra::get_HWModelString(CComBSTR* value) { return GetString(kHWModelString, value); }
HRESULT CKivra::get_HWLCDString(CComBSTR* value) { return GetString(kHWLCDString, value); }
HRESULT CKivra::AutoExpose() { return Command(kAutoExpose); }
HRESULT CKivra::AutoThreshold() { return Command(kAutoThreshold); }
HRESULT CKivra::AutoType() { return Command(kAutoType); }
// The two rotations are dropped without an error while Busy() holds. A caller that must have the
// rotation has to check for itself that no pass is running.
HRESULT CKivra::RotateClockwise() { return Command(kRotateClockwise); }
HRESULT CKivra::RotateCounterClockwise() { return Command(kRotateCounterClockwise); }
// Posted with no busy check and no event scope, so it also goes out while a pass is running.
HRESULT CKivra::EndSession() { return Command(kEndSession); }

// ---------------------------------------------------------------------------
// Rows with a step of their own.

HRESULT CKivra::put_HWLCDString(LPCOLESTR value) {
  // Needed by hand because the row for this string has no bits: the get through GetString stays
  // without a scope, while the put has one.
  const EventHandler scope(this);
  // The board is given an address and not the characters, so the text needs a holder that stays
  // alive throughout the CoPutValue call.
  const CComBSTR holder(value);
  CoPutValue(kIMhwLCDString, CollabAddress(static_cast<LPOLESTR>(holder)));
  return S_OK;
}

// The board's number is one higher than the one callers use: 1 on the board answers 0, and 0 on
// the board answers -1. Use the same offset when comparing this with kIMcurrentPhoto.
HRESULT CKivra::get_CurrentPhoto(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = CollabInt(CoGetValue(kIMcurrentPhoto)) - 1;
  return S_OK;
}

HRESULT CKivra::get_PercentScaleDefault(double* value) {
  if (value == nullptr) return E_POINTER;
  // The get also refreshes the engine's copy, so m_percentScaleDefault matches the board after
  // each successful call. A null pointer returns earlier and leaves the copy as it was.
  m_percentScaleDefault = CoGetDouble(kIMpercentScaleDefault);
  *value = m_percentScaleDefault;
  return S_OK;
}

// Sets the default and makes it the current scale too. The order matters: the default is written,
// read back, and the value read back is what goes to kIMpercentScale. If the board adjusts the
// number it is given, the copy in the engine and the current scale both follow the adjusted one.
HRESULT CKivra::put_PercentScaleDefault(double value) {
  const EventHandler scope(this);
  CoPutDouble(kIMpercentScaleDefault, value);
  m_percentScaleDefault = CoGetDouble(kIMpercentScaleDefault);
  CoPutDouble(kIMpercentScale, m_percentScaleDefault);
  return S_OK;
}

// Not a table row, since it posts three messages. The two resets go out before kIMautoColor;
// posted after it, they would follow the automatic correction instead of preparing for it. All
// three share one event scope.
HRESULT CKivra::AutoColor() {
  const EventHandler scope(this);
  CoPostMessage(kIMresetColorMatrix);
  CoPostMessage(kIMresetColor);
  CoPostMessage(kIMautoColor);
  return S_OK;
}

// Posts no message, unlike AutoColor: it switches on the same board flag as put_AutoSharpenEnabled
// with a value of 1, and the flag stays on afterwards.
HRESULT CKivra::AutoSharpen() {
  const EventHandler scope(this);
  CoPutValue(kIMautoSharpenEnabled, 1);
  return S_OK;
}

// Works as AutoSharpen does, on the flag that get_AutoResolutionEnabled reads.
HRESULT CKivra::AutoResolution() {
  const EventHandler scope(this);
  CoPutValue(kIMautoResolutionEnabled, 1);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Values the engine keeps.

namespace {

// The get for values that live in the engine or are constant: a null test and a cast, with no
// board access and no event scope. A true member comes out as 1 in a byte, a false one as 0.
template <class T, class U>
HRESULT Answer(T* out, U value) {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

}  // namespace

// Both sides must be above zero, so a rectangle with a width of 100 and a height of 0 is rejected,
// as is one whose edges are swapped so that a side comes out negative.
bool CKivra::Positive(const TrectBase& rect) { return rect.Height() > 0 && rect.Width() > 0; }

tagRECT CKivra::ToRect(const TrectBase& rect) {
  // Filled by position, so the order must stay that of tagRECT: left, top, right, bottom. A
  // TrectBase with left 10, top 20, right 110 and bottom 220 gives {10, 20, 110, 220}.
  return tagRECT{rect.left, rect.top, rect.right, rect.bottom};
}

// Assigns each edge by name, so it does not depend on the order in which TrectBase declares its
// members. No edges are swapped or clamped, and ToRect gives the same four numbers back.
TrectBase CKivra::FromRect(const tagRECT& rect) {
  TrectBase out;
  out.top = rect.top;
  out.left = rect.left;
  out.bottom = rect.bottom;
  out.right = rect.right;
  return out;
}

// Reading leaves the error in place; it stays until ClearError or other engine code changes
// m_error.
HRESULT CKivra::get_LastError(std::int32_t* value) { return Answer(value, m_error); }

HRESULT CKivra::ClearError() {
  m_error = 0;
  return S_OK;
}

HRESULT CKivra::get_TrackingRect(std::int8_t* value) { return Answer(value, m_tracking); }

// The event goes out when tracking ends and not when it starts. It follows the test on the
// argument and not a change of state, so a put of 0 fires it even if tracking was already off.
HRESULT CKivra::put_TrackingRect(std::int8_t value) {
  EventHandler scope(this);
  // Stored before the event is fired, so code reached by the event already sees tracking as off.
  m_tracking = value != 0;
  if (value == 0) scope.FireDimensionChanged();
  return S_OK;
}

HRESULT CKivra::get_Twain48bitEnabled(std::int8_t* value) { return Answer(value, m_twain48bit); }
// Kept in the engine, with no board write and no event scope. The comparison folds the value, so a
// put of 5 reads back as 1; the other kept flags do the same.
HRESULT CKivra::put_Twain48bitEnabled(std::int8_t value) {
  m_twain48bit = value != 0;
  return S_OK;
}
HRESULT CKivra::get_BestQualityAPFEnabled(std::int8_t* value) {
  return Answer(value, m_bestQualityAPF);
}
HRESULT CKivra::put_BestQualityAPFEnabled(std::int8_t value) {
  m_bestQualityAPF = value != 0;
  return S_OK;
}
HRESULT CKivra::get_JPEGCompressionQuality(std::int32_t* value) {
  return Answer(value, m_jpegQuality);
}
// Stored exactly as given, without a range check, so the code that uses m_jpegQuality receives
// whatever number the caller chose.
HRESULT CKivra::put_JPEGCompressionQuality(std::int32_t value) {
  m_jpegQuality = value;
  return S_OK;
}
HRESULT CKivra::get_JPEGProgressiveEnabled(std::int8_t* value) {
  return Answer(value, m_jpegProgressive);
}
HRESULT CKivra::put_JPEGProgressiveEnabled(std::int8_t value) {
  m_jpegProgressive = value != 0;
  return S_OK;
}
HRESULT CKivra::get_WIAScan(std::int8_t* value) { return Answer(value, m_wiaScan); }
HRESULT CKivra::put_WIAScan(std::int8_t value) {
  m_wiaScan = value != 0;
  return S_OK;
}
// This limit and the minimum below are constants of the engine and do not depend on the connected
// device. The value that comes from the board is get_HWMaxResolution.
HRESULT CKivra::get_MaxResolution(std::int32_t* value) { return Answer(value, 9600); }
HRESULT CKivra::get_MinResolution(std::int32_t* value) { return Answer(value, 12); }

HRESULT CKivra::get_Version(CComBSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = CComBSTR(L"0.0");
  return S_OK;
}

// The inner braces open and close an event scope before the member is read, so whatever the scope
// changes at either end is already in m_allowedRect when it is copied. Holding the scope until the
// return would copy the rectangle before the scope had closed.
HRESULT CKivra::get_AllowedRect(tagRECT* value) {
  if (value == nullptr) return E_POINTER;
  { const EventHandler scope(this); }
  *value = ToRect(m_allowedRect);
  return S_OK;
}

HRESULT CKivra::put_AllowedRect(tagRECT value) {
  // Right and bottom both at -1 are a signal and not a rectangle; left and top are not looked at.
  // {0, 0, -1, -1} sets the lock, leaves m_allowedRect alone and posts nothing, while {0, 0, -1,
  // 50} is stored as an ordinary rectangle.
  if (value.right == -1 && value.bottom == -1) {
    m_lockScannerSelection = 1;
    return S_OK;
  }
  const EventHandler scope(this);
  // Must come before the post: the message is sent with its id alone, so a receiver has to find
  // the new rectangle already in the member. The numbers are stored without a call to Positive.
  m_allowedRect = FromRect(value);
  CoPostMessage(kIMallowedRect);
  return S_OK;
}

// Has the same effect as put_AllowedRect with right and bottom at -1. Neither of the two sets the
// lock back to 0, so storing a rectangle afterwards does not release it.
HRESULT CKivra::LockScannerSelectionRect() {
  m_lockScannerSelection = 1;
  return S_OK;
}

// Keeps the choice in the engine without a board write; the get of the same name reads the board's
// entry.
HRESULT CKivra::put_AutoRotateScanFromAPF(std::int8_t value) {
  m_autoRotateFromAPF = value != 0;
  return S_OK;
}

// As in get_AllowedRect, a scope is opened and closed first, so the member is read after anything
// the scope does to it.
HRESULT CKivra::get_KodachromeDefault(std::int8_t* value) {
  if (value == nullptr) return E_POINTER;
  { const EventHandler scope(this); }
  *value = m_kodachromeDefault != 0 ? 1 : 0;
  return S_OK;
}

// The scope has already closed when the member is set, so code run by its opening or closing still
// sees the old default.
HRESULT CKivra::put_KodachromeDefault(std::int8_t value) {
  { const EventHandler scope(this); }
  m_kodachromeDefault = value != 0;
  return S_OK;
}

// Works in one direction. A nonzero value clears the board flag behind T5RReflectiveEnabled; zero
// writes nothing, so the earlier setting does not come back when document mode is turned off. The
// mode itself is not stored here.
HRESULT CKivra::put_DocumentModeEnabled(std::int8_t value) {
  const EventHandler scope(this);
  if (value != 0) CoPutValue(kIMs3lReflectiveEnabled, 0);
  return S_OK;
}

// Records the name for later use and does not touch the board, so get_DeviceName can go on
// answering a different name after this call.
HRESULT CKivra::put_DeviceName(LPCOLESTR value) {
  m_requestedDeviceName = CComBSTR(value);
  return S_OK;
}

// Hands out a raw pointer to the text the engine holds, not a copy. The caller must not free it,
// and should copy the text before put_ScanSettingsProfile or LoadProfile replaces the name.
HRESULT CKivra::get_ScanSettingsProfile(LPCOLESTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_profileName;
  return S_OK;
}

HRESULT CKivra::put_ScanSettingsProfile(LPCOLESTR value) {
  m_profileName = CComBSTR(value);
  return S_OK;
}

// Takes over the profile name, as put_ScanSettingsProfile does, and loads no settings itself. What
// it adds is the window test below.
HRESULT CKivra::LoadProfile(LPCOLESTR profile) {
  m_profileName = CComBSTR(profile);
  // With a valid window on the board the new name is no longer marked to be cleared after a
  // preview. Without one, the mark keeps whatever value it had.
  if (CollabInt(CoGetValue(kIMwindowValid)) != 0) m_clearProfileAfterPreview = 0;
  return S_OK;
}

HRESULT CKivra::get_DeviceUsed(std::int32_t* value) { return Answer(value, m_deviceUsed); }

// Derived from two table rows: the feeder must be available and its type must be 0. Available with
// type 0 answers 1; available with type 2 answers 0. Availability has to be tested as well,
// because a type of 0 with no feeder present would otherwise count as an APF.
HRESULT CKivra::get_isAPF(std::int8_t* value) {
  if (value == nullptr) return E_POINTER;
  std::int8_t available = 0;
  std::int32_t type = 0;
  // The results of both calls can be ignored, since the bodies fail just on a null pointer and
  // these are addresses of locals. Each call opens and closes a scope of its own.
  get_ADFAvailable(&available);
  get_ADFType(&type);
  *value = available != 0 && type == 0 ? 1 : 0;
  return S_OK;
}

// Treats the board's value as the address of a map and passes it on without copying it. A board
// value of 0 comes out as a null map with S_OK, so callers must test the pointer as well as the
// result.
HRESULT CKivra::get_DestinationMap(TransformMap** value) {
  if (value == nullptr) return E_POINTER;
  *value = reinterpret_cast<TransformMap*>(CoGetValue(kIMdestinationMap));
  return S_OK;
}

// No reference count is kept: both calls return S_OK and Release does not destroy the engine. Its
// lifetime must be managed by whoever created it, and the returned value must not be read as a
// count.
HRESULT CKivra::AddRef() { return S_OK; }
HRESULT CKivra::Release() { return S_OK; }

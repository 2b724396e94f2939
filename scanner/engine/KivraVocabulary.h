#pragma once
// The engine's operations the user interface reaches through its facade,
// by kind, as lists a caller expands with a macro of its own (X(name) for
// each): the facade makes one method of each, the tests' recording engine
// one override. Flags are signed bytes, integers 32-bit, reals doubles; a
// kind's get_ takes a pointer, its put_ the value, a command nothing. The
// operations the facade does more with (conversions, rectangles, the
// picture) are not listed here.

// Flags read and written.
#define KIVRA_FLAG_GET_PUT(X) \
  X(AutoTypeEnabled)          \
  X(SelectionAspectLock)      \
  X(Mirror)                   \
  X(InvertColors)             \
  X(AutoFadedColorEnabled)    \
  X(XPAScanEnabled)           \
  X(PhotoNegativeEnabled)     \
  X(DustAndScratchEnabled)    \
  X(T5RReflectiveEnabled)     \
  X(T5RTMAEnabled)            \
  X(HWDustAndScratchEnabled)  \
  X(KodachromeEnabled)        \
  X(DemoireEnabled)           \
  X(EnhancedColorEnabled)     \
  X(AutoThresholdEnabled)     \
  X(AutoColorEnabled)         \
  X(AutoExposureEnabled)      \
  X(HighlightClipAlarm)       \
  X(ShadowClipAlarm)          \
  X(DeepPixelEnabled)         \
  X(RetinexEnabled)           \
  X(MultiPhotoEnabled)

// Flags read only.
#define KIVRA_FLAG_GET(X)    \
  X(IsBusy)                  \
  X(XPAReady)                \
  X(PhotoNegativeCapable)    \
  X(ADFReady)                \
  X(SelectionMade)           \
  X(ADFDuplexAvailable)      \
  X(HasADFDuplexSWControl)   \
  X(KodachromeAvail)         \
  X(T5RCapable)              \
  X(HWDustAndScratchCapable) \
  X(isAPF)

// Flags written only.
#define KIVRA_FLAG_PUT(X)  \
  X(AutoSharpenEnabled)    \
  X(AutoResolutionEnabled) \
  X(ADFEnabled)            \
  X(ADFDuplexEnabled)      \
  X(DocumentModeEnabled)   \
  X(CancellationMode)

// Integers read and written.
#define KIVRA_INT_GET_PUT(X) \
  X(ImageType)               \
  X(FinalResolution)         \
  X(SharpenLevel)            \
  X(JPEGCompressionQuality)  \
  X(AutoCropScanType)        \
  X(BlackWhiteThreshold)     \
  X(BlackWhiteScanChannel)   \
  X(Highlight)               \
  X(Shadow)                  \
  X(RetinexMask)             \
  X(CurrentPhoto)

// Integers read only.
#define KIVRA_INT_GET(X)       \
  X(SpfTmaResolution)          \
  X(HWADFXExtentPixel)         \
  X(HWADFYExtentPixel)         \
  X(HWXPAXExtentPixel)         \
  X(HWXPAYExtentPixel)         \
  X(HWFlatbedXExtentPixel)     \
  X(HWFlatbedYExtentPixel)     \
  X(HWScannerType)             \
  X(NumberOfPhotos)            \
  X(lineArtHistogramPixCount)  \
  X(autoExposeHistoPixCount)   \
  X(defaultFinalContoneRes)    \
  X(defaultFinalBinaryRes)     \
  X(defaultFinalXPAResolution) \
  X(DeviceUsed)

// Reals read and written.
#define KIVRA_REAL_GET_PUT(X) \
  X(SelectionWidth)           \
  X(SelectionHeight)          \
  X(OutputWidth)              \
  X(OutputHeight)             \
  X(PercentScale)             \
  X(MidtoneGamma)             \
  X(Gamma)                    \
  X(Saturation)               \
  X(MidtoneHueX)              \
  X(MidtoneHueY)

// Reals read only.
#define KIVRA_REAL_GET(X) X(ImageSize)

// Commands.
#define KIVRA_COMMANDS(X)   \
  X(Preview)                \
  X(UnZoom)                 \
  X(RotateClockwise)        \
  X(RotateCounterClockwise) \
  X(ResetControls)          \
  X(ClearSelection)         \
  X(SelectAll)              \
  X(ClearError)             \
  X(AutoExpose)             \
  X(AutoColor)              \
  X(AutoType)               \
  X(AutoThreshold)          \
  X(DeleteCurrentPhoto)     \
  X(DeleteAllPhotos)

// Every list at once: FLAG_GET(name), FLAG_PUT(name), INT_GET(name),
// INT_PUT(name), REAL_GET(name), REAL_PUT(name) and COMMAND(name) applied
// to each operation of its kind.
#define KIVRA_VOCABULARY(FLAG_GET, FLAG_PUT, INT_GET, INT_PUT, REAL_GET, REAL_PUT, COMMAND) \
  KIVRA_FLAG_GET_PUT(FLAG_GET)                                                              \
  KIVRA_FLAG_GET_PUT(FLAG_PUT)                                                              \
  KIVRA_FLAG_GET(FLAG_GET)                                                                  \
  KIVRA_FLAG_PUT(FLAG_PUT)                                                                  \
  KIVRA_INT_GET_PUT(INT_GET)                                                                \
  KIVRA_INT_GET_PUT(INT_PUT)                                                                \
  KIVRA_INT_GET(INT_GET)                                                                    \
  KIVRA_REAL_GET_PUT(REAL_GET)                                                              \
  KIVRA_REAL_GET_PUT(REAL_PUT)                                                              \
  KIVRA_REAL_GET(REAL_GET)                                                                  \
  KIVRA_COMMANDS(COMMAND)

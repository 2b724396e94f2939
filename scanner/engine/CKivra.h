/*
 * Declares the engine that a client drives through getters, setters and commands, together with a
 * scope class that gathers notifications while work is under way. A client builds the engine in
 * two steps, constructor and then FinalConstruct, and connects its sinks by cookie. Opening an
 * event scope starts the engine if Startup has not run yet. Calls from the client and messages
 * from the board work on the same private state, and what changed is collected in m_pending until
 * the outermost scope closes. The board has to be made before the image model, because the model's
 * maker is handed a pointer to it.
 */
#pragma once
// The scan engine: the one object behind IKivra. It owns the process's
// collaboration board and the image model on it, and is itself a
// participant of the board: it turns calls into board values and messages
// and board messages back into events on the connected sinks, which hear
// every change once, after the outermost call or message returns.
//
// Everything runs on the main thread; nothing is locked. The nesting depth
// and the error guard only protect against re-entry through callbacks.

#include "scanner/engine/IKivra.h"
#include "scanner/engine/IKivraEvents.h"
#include "scanner/engine/IMultiPhoto.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// What the engine keeps of its image model: its lifetime.
class KivraImageModel {
 public:
  // The engine destroys the real model, or a test's model, through a pointer to this base, which
  // is undefined behaviour unless the destructor is virtual. No other operation is declared here,
  // so the engine cannot call into a model directly and has to reach it over the board.
  virtual ~KivraImageModel() = default;
};

// How the engine makes its board and its image model; tests replace them.
// A maker that answers null (or throws std::bad_alloc) counts as a
// failed allocation.
struct KivraMakers {
  // A plain function pointer, so a static function or a lambda without captures fits, but a lambda
  // with captures does not. The returned unique_ptr hands ownership of the board to the engine.
  std::unique_ptr<cCollabMap> (*board)() = nullptr;
  // The board argument is a borrowed pointer: the engine keeps ownership, and the model may use it
  // for its whole life because m_model is destroyed before m_board.
  std::unique_ptr<KivraImageModel> (*model)(cCollabMap* board) = nullptr;
};

// The bases are separate parts of the object, so one engine can have a different address through
// each interface. Convert between them implicitly or with static_cast; a detour through void* to
// another interface would call through the wrong function table.
class CKivra : public IKivra, public IADFDuplexSWControl, public IMultiPhoto, public cCollaborator {
 public:
  // The pending-event bits and the sink operation each triggers.
  enum EventBit : std::uint32_t {
    // The values are distinct powers of two, so one word can hold any mix of pending events. A UI
    // change, a draw rectangle change and a second UI change in the same scope give 1 | 4 | 1 = 5,
    // which is one UpdateUIControls and one DrawRectChanged for a sink. A new event needs the next
    // free bit, 32.
    kUIEvent = 1,          // UpdateUIControls
    kDimensionsEvent = 2,  // DimensionsChanged
    kDrawRectEvent = 4,    // DrawRectChanged
    kSelectionEvent = 8,   // SelectionRectChanged
    kHistogramEvent = 16,  // HistogramChanged
  };

  // A scope of event delivery: the outermost one to close flushes the
  // pending events to the sinks. Opening one starts the engine when it is
  // constructed but not started.
  class EventHandler {
   public:
    // The engine is kept as a bare pointer that the destructor uses again, so it must outlive the
    // scope. Opening a scope is not a passive step: it can run the start-up, so state read before
    // it may have changed afterwards.
    explicit EventHandler(CKivra* engine);
    // One opening must match exactly one closing. A copy would run the destructor twice for a
    // single opening, and the depth would reach zero while an outer scope is still open.
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;
    // Closing the outermost scope runs the sinks' code from inside a destructor. This destructor
    // is implicitly noexcept, so an exception that escaped from a sink through it would end the
    // process with std::terminate.
    ~EventHandler();

    // These five calls note a change and return; the sinks hear of it when the outermost scope
    // closes. Code that needs a sink to have reacted already cannot rely on that while its own
    // scope is still open.
    void FireUIChanged();
    void FireDimensionChanged();
    void FireDrawRectChanged();
    void FireSelectionRectChanged();
    void FireHistogramChanged();

   private:
    // Not owned and not counted.
    CKivra* m_engine;
  };

  // Construction is split because a constructor has no result to answer, while making the board or
  // the model can fail. It also lets a derived engine's FinalConstruct take effect, since a
  // virtual call made from this constructor would not reach it.
  CKivra();
  CKivra(const CKivra&) = delete;
  CKivra& operator=(const CKivra&) = delete;
  // Virtual, so that a derived engine can be deleted through a CKivra pointer. The members go in
  // reverse order of declaration after the destructor's body has run.
  virtual ~CKivra();

  // The makers FinalConstruct uses from now on; answers the previous ones.
  // Null members mean the defaults (an empty board, the real image model).
  static KivraMakers SetMakers(KivraMakers makers);

  // Makes the board and the image model, publishes and subscribes the
  // engine's ids and sets the defaults; 0, or E_FAIL when the board or the
  // image model could not be made.
  virtual HRESULT FinalConstruct();

  // The board (null when it could not be made).
  cCollabMap* Board() const { return m_board.get(); }

  virtual HRESULT Shutdown() override;
  // An explicit call is not the sole way to start: opening an EventHandler on a constructed engine
  // does it as well. When the network device's status is not S_OK, the result of
  // CheckNetworkDevice is what start-up answers.
  virtual HRESULT Startup() override;
  virtual HRESULT Preview() override;
  // The engine stores the sink pointer without owning it, so the caller must keep the sink alive
  // until it has passed the cookie to DisconnectEvents. The cookie also sets the sink's place in
  // the calling order.
  virtual HRESULT ConnectEvents(IKivraEvents* sink, std::int32_t* cookie) override;
  virtual HRESULT DisconnectEvents(std::int32_t cookie) override;
  virtual HRESULT Zoom() override;
  virtual HRESULT UnZoom() override;
  // The accessors from here on share one convention: the HRESULT tells whether the call worked,
  // and a getter's answer comes back through the pointer. Flags travel as std::int8_t, not bool.
  virtual HRESULT get_ImageType(std::int32_t* value) override;
  virtual HRESULT put_ImageType(std::int32_t value) override;
  virtual HRESULT get_FinalResolution(std::int32_t* value) override;
  virtual HRESULT put_FinalResolution(std::int32_t value) override;
  virtual HRESULT get_Mirror(std::int8_t* value) override;
  virtual HRESULT put_Mirror(std::int8_t value) override;
  virtual HRESULT get_AutoResolutionEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoResolutionEnabled(std::int8_t value) override;
  virtual HRESULT AutoResolution() override;
  virtual HRESULT get_AutoSharpenEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoSharpenEnabled(std::int8_t value) override;
  virtual HRESULT AutoSharpen() override;
  virtual HRESULT get_Highlight(std::int32_t* value) override;
  virtual HRESULT put_Highlight(std::int32_t value) override;
  virtual HRESULT get_Shadow(std::int32_t* value) override;
  virtual HRESULT put_Shadow(std::int32_t value) override;
  virtual HRESULT get_MidtoneGamma(double* value) override;
  virtual HRESULT put_MidtoneGamma(double value) override;
  virtual HRESULT get_WhiteLevel(std::int32_t* value) override;
  virtual HRESULT put_WhiteLevel(std::int32_t value) override;
  virtual HRESULT get_BlackLevel(std::int32_t* value) override;
  virtual HRESULT put_BlackLevel(std::int32_t value) override;
  virtual HRESULT get_ShadowClipAlarm(std::int8_t* value) override;
  virtual HRESULT put_ShadowClipAlarm(std::int8_t value) override;
  virtual HRESULT get_HighlightClipAlarm(std::int8_t* value) override;
  virtual HRESULT put_HighlightClipAlarm(std::int8_t value) override;
  virtual HRESULT get_Saturation(double* value) override;
  virtual HRESULT put_Saturation(double value) override;
  virtual HRESULT get_MidtoneHueX(double* value) override;
  virtual HRESULT put_MidtoneHueX(double value) override;
  virtual HRESULT get_MidtoneHueY(double* value) override;
  virtual HRESULT put_MidtoneHueY(double value) override;
  virtual HRESULT Click2Select(const tagPOINT* point) override;
  virtual HRESULT get_Click2SelectEnabled(std::int8_t* value) override;
  virtual HRESULT put_Click2SelectEnabled(std::int8_t value) override;
  virtual HRESULT get_AllowedRect(tagRECT* value) override;
  virtual HRESULT put_AllowedRect(tagRECT value) override;
  virtual HRESULT get_SelectionRect(tagRECT* value) override;
  virtual HRESULT put_SelectionRect(tagRECT value) override;
  virtual HRESULT SelectAll() override;
  virtual HRESULT ClearSelection() override;
  virtual HRESULT get_SelectionMade(std::int8_t* value) override;
  virtual HRESULT get_AutoExposureEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoExposureEnabled(std::int8_t value) override;
  virtual HRESULT AutoExpose() override;
  virtual HRESULT get_AutoColorEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoColorEnabled(std::int8_t value) override;
  virtual HRESULT AutoColor() override;
  virtual HRESULT get_AutoThresholdEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoThresholdEnabled(std::int8_t value) override;
  virtual HRESULT AutoThreshold() override;
  virtual HRESULT get_TrackingRect(std::int8_t* value) override;
  virtual HRESULT put_TrackingRect(std::int8_t value) override;
  virtual HRESULT get_OutputWidth(double* value) override;
  virtual HRESULT put_OutputWidth(double value) override;
  virtual HRESULT get_OutputHeight(double* value) override;
  virtual HRESULT put_OutputHeight(double value) override;
  virtual HRESULT get_LastError(std::int32_t* value) override;
  virtual HRESULT ClearError() override;
  virtual HRESULT get_BlackWhiteThreshold(std::int32_t* value) override;
  virtual HRESULT put_BlackWhiteThreshold(std::int32_t value) override;
  virtual HRESULT get_BlackWhiteScanChannel(std::int32_t* value) override;
  virtual HRESULT put_BlackWhiteScanChannel(std::int32_t value) override;
  // Selection and output lengths are double, while the rectangles are tagRECT. The unit conversion
  // is done in GetLength and PutLength, which go through inches when the unit is pixels.
  virtual HRESULT get_SelectionWidth(double* value) override;
  virtual HRESULT put_SelectionWidth(double value) override;
  virtual HRESULT get_SelectionHeight(double* value) override;
  virtual HRESULT put_SelectionHeight(double value) override;
  virtual HRESULT get_PercentScale(double* value) override;
  virtual HRESULT put_PercentScale(double value) override;
  virtual HRESULT get_SelectionAspectLock(std::int8_t* value) override;
  virtual HRESULT put_SelectionAspectLock(std::int8_t value) override;
  virtual HRESULT get_SharpenLevel(std::int32_t* value) override;
  virtual HRESULT put_SharpenLevel(std::int32_t value) override;
  virtual HRESULT get_InvertColors(std::int8_t* value) override;
  virtual HRESULT put_InvertColors(std::int8_t value) override;
  // The pointers carry no length, so the compiler cannot check the three buffers; the caller has
  // to provide as many counters as the implementation fills.
  virtual HRESULT HistogramData(std::int32_t* red, std::int32_t* green,
                                std::int32_t* blue) override;
  virtual HRESULT HistogramDataBW(std::int32_t* counts) override;
  virtual HRESULT ResetControls() override;
  virtual HRESULT get_DrawRect(tagRECT* value) override;
  virtual HRESULT RotateClockwise() override;
  virtual HRESULT RotateCounterClockwise() override;
  virtual HRESULT get_RotateTo90(std::int32_t* value) override;
  virtual HRESULT put_RotateTo90(std::int32_t value) override;
  // May do more than write a file: when there is no preview yet and best quality is chosen on a
  // sheet feeder, NeedsFeederPreview makes the save run a preview first.
  virtual HRESULT SaveToFile(std::int32_t fileType, LPCOLESTR fileName) override;
  virtual HRESULT get_BlackIsZero(std::int8_t* value) override;
  virtual HRESULT put_BlackIsZero(std::int8_t value) override;
  virtual HRESULT get_DeepPixelEnabled(std::int8_t* value) override;
  virtual HRESULT put_DeepPixelEnabled(std::int8_t value) override;
  virtual HRESULT PaletteDataAlloc(tagLOGPALETTE** palette) override;
  virtual HRESULT get_ScannerSelectionRect(tagRECT* value) override;
  virtual HRESULT put_ScannerSelectionRect(tagRECT value) override;
  virtual HRESULT get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info) override;
  virtual HRESULT get_ADFAvailable(std::int8_t* value) override;
  virtual HRESULT get_ADFReady(std::int8_t* value) override;
  virtual HRESULT get_XPAReady(std::int8_t* value) override;
  virtual HRESULT get_OutputUnits(UNITS* units) override;
  virtual HRESULT put_OutputUnits(UNITS units) override;
  virtual HRESULT get_AutoTypeEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoTypeEnabled(std::int8_t value) override;
  virtual HRESULT get_PhotoNegativeCapable(std::int8_t* value) override;
  virtual HRESULT get_XPAScanEnabled(std::int8_t* value) override;
  virtual HRESULT put_XPAScanEnabled(std::int8_t value) override;
  virtual HRESULT AutoType() override;
  virtual HRESULT get_ImageSize(double* value) override;
  virtual HRESULT get_XExtent(double* value) override;
  virtual HRESULT get_YExtent(double* value) override;
  virtual HRESULT get_XExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_YExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_Twain48bitEnabled(std::int8_t* value) override;
  virtual HRESULT put_Twain48bitEnabled(std::int8_t value) override;
  // Its name differs from getPixelColor further down by one underscore, and both take the same
  // arguments, so a slip between the two still compiles.
  virtual HRESULT get_PixelColor(tagPOINT point, KV_COLOR_VAL* color) override;
  virtual HRESULT put_HighlightPixel(tagPOINT point) override;
  virtual HRESULT put_ShadowPixel(tagPOINT point) override;
  virtual HRESULT get_BornOnDate(std::int32_t* value) override;
  virtual HRESULT get_ScanCount(std::int32_t* value) override;
  virtual HRESULT get_Version(CComBSTR* value) override;
  virtual HRESULT get_DemoireEnabled(std::int8_t* value) override;
  virtual HRESULT put_DemoireEnabled(std::int8_t value) override;
  virtual HRESULT get_PhotoNegativeEnabled(std::int8_t* value) override;
  virtual HRESULT put_PhotoNegativeEnabled(std::int8_t value) override;
  virtual HRESULT Print(void* printJob) override;
  virtual HRESULT SaveToWIA() override;
  virtual HRESULT get_DeviceName(CComBSTR* value) override;
  virtual HRESULT put_DeviceName(LPCOLESTR value) override;
  // Hands out a bare pointer to constant characters, whereas the other string getters of this
  // class fill a CComBSTR, which holds its own string. The caller must not write through the
  // pointer.
  virtual HRESULT get_ScanSettingsProfile(LPCOLESTR* profile) override;
  virtual HRESULT put_ScanSettingsProfile(LPCOLESTR value) override;
  virtual HRESULT get_AutoStraightenEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoStraightenEnabled(std::int8_t value) override;
  virtual HRESULT get_BestQualityAPFEnabled(std::int8_t* value) override;
  virtual HRESULT put_BestQualityAPFEnabled(std::int8_t value) override;
  virtual HRESULT get_CrudeExposure(std::int32_t* value) override;
  virtual HRESULT put_CrudeExposure(std::int32_t value) override;
  virtual HRESULT get_AutoCropEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoCropEnabled(std::int8_t value) override;
  virtual HRESULT get_TotalPagesADFMultiPagePreview(std::int32_t* value) override;
  virtual HRESULT get_CurrentPageADFMultiPagePreview(std::int32_t* value) override;
  virtual HRESULT put_CurrentPageADFMultiPagePreview(std::int32_t value) override;
  virtual HRESULT NextPageADFMultiPagePreview() override;
  virtual HRESULT PreviousPageADFMultiPagePreview() override;
  virtual HRESULT get_DefaultContoneResolution(std::int32_t* value) override;
  virtual HRESULT get_JPEGCompressionQuality(std::int32_t* value) override;
  virtual HRESULT put_JPEGCompressionQuality(std::int32_t value) override;
  virtual HRESULT get_HWCompressionTypesAvailable(std::int32_t* value) override;
  virtual HRESULT get_HWCompressionType(std::int32_t* value) override;
  virtual HRESULT put_HWCompressionType(std::int32_t value) override;
  virtual HRESULT get_ADFType(std::int32_t* value) override;
  virtual HRESULT get_LampTimeout(std::int32_t* value) override;
  virtual HRESULT put_LampTimeout(std::int32_t value) override;
  virtual HRESULT get_HWOpticalResolution(std::int32_t* value) override;
  virtual HRESULT get_HWMaxResolution(std::int32_t* value) override;
  virtual HRESULT get_MaxResolution(std::int32_t* value) override;
  virtual HRESULT get_MinResolution(std::int32_t* value) override;
  virtual HRESULT get_HWLCDString(CComBSTR* value) override;
  virtual HRESULT put_HWLCDString(LPCOLESTR value) override;
  virtual HRESULT get_CanUnZoom(std::int8_t* value) override;
  virtual HRESULT get_CopyScanEnabled(std::int8_t* value) override;
  virtual HRESULT put_CopyScanEnabled(std::int8_t value) override;
  virtual HRESULT get_ADFDuplexAvailable(std::int8_t* value) override;
  virtual HRESULT get_ADFDuplexEnabled(std::int8_t* value) override;
  virtual HRESULT put_ADFDuplexEnabled(std::int8_t value) override;
  virtual HRESULT get_HWDetectEndOfPage(std::int8_t* value) override;
  virtual HRESULT get_EnhancedColorEnabled(std::int8_t* value) override;
  virtual HRESULT put_EnhancedColorEnabled(std::int8_t value) override;
  virtual HRESULT get_AutoCropScanType(std::int32_t* value) override;
  virtual HRESULT put_AutoCropScanType(std::int32_t value) override;
  virtual HRESULT get_HWFlatbedXExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_HWFlatbedYExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_HWADFXExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_HWADFYExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_HWXPAXExtentPixel(std::int32_t* value) override;
  virtual HRESULT get_HWXPAYExtentPixel(std::int32_t* value) override;
  virtual HRESULT LoadProfile(LPCOLESTR profile) override;
  virtual HRESULT LoadPreferences() override;
  virtual HRESULT get_HWScannerType(std::int32_t* value) override;
  virtual HRESULT get_IsBusy(std::int8_t* value) override;
  virtual HRESULT get_NoiseReductionEnabled(std::int8_t* value) override;
  virtual HRESULT put_NoiseReductionEnabled(std::int8_t value) override;
  virtual HRESULT get_ADFEnabled(std::int8_t* value) override;
  virtual HRESULT put_ADFEnabled(std::int8_t value) override;
  virtual HRESULT PreviewToWIA() override;
  virtual HRESULT get_NetworkDeviceStatus(std::int32_t* value) override;
  virtual HRESULT get_HWFirmwareVersion(CComBSTR* value) override;
  virtual HRESULT LockScannerSelectionRect() override;
  virtual HRESULT get_WIAScan(std::int8_t* value) override;
  virtual HRESULT put_WIAScan(std::int8_t value) override;
  virtual HRESULT get_JPEGProgressiveEnabled(std::int8_t* value) override;
  virtual HRESULT put_JPEGProgressiveEnabled(std::int8_t value) override;
  virtual HRESULT get_HWModelString(CComBSTR* value) override;
  virtual HRESULT get_ADFPrintScaleToFit(std::int8_t* value) override;
  virtual HRESULT put_ADFPrintScaleToFit(std::int8_t value) override;
  virtual HRESULT get_PercentScaleDefault(double* value) override;
  virtual HRESULT put_PercentScaleDefault(double value) override;
  virtual HRESULT get_AutoFadedColorEnabled(std::int8_t* value) override;
  virtual HRESULT put_AutoFadedColorEnabled(std::int8_t value) override;
  virtual HRESULT SetHighlightHuePixel(tagPOINT point) override;
  virtual HRESULT get_Brightness(std::int32_t* value) override;
  virtual HRESULT put_Brightness(std::int32_t value) override;
  virtual HRESULT get_Contrast(std::int32_t* value) override;
  virtual HRESULT put_Contrast(std::int32_t value) override;
  virtual HRESULT get_RetinexEnabled(std::int8_t* value) override;
  virtual HRESULT put_RetinexEnabled(std::int8_t value) override;
  virtual HRESULT get_RetinexMask(std::int32_t* value) override;
  virtual HRESULT put_RetinexMask(std::int32_t value) override;
  virtual HRESULT get_AutoRotateScanFromAPF(std::int8_t* value) override;
  virtual HRESULT put_AutoRotateScanFromAPF(std::int8_t value) override;
  virtual HRESULT get_Gamma(double* value) override;
  virtual HRESULT put_Gamma(double value) override;
  virtual HRESULT get_DustAndScratchEnabled(std::int8_t* value) override;
  virtual HRESULT put_DustAndScratchEnabled(std::int8_t value) override;
  virtual HRESULT get_DustAndScratchLevel(std::int32_t* value) override;
  virtual HRESULT put_DustAndScratchLevel(std::int32_t value) override;
  virtual HRESULT get_XPATemplateNumber(std::int32_t* value) override;
  virtual HRESULT put_XPATemplateNumber(std::int32_t value) override;
  virtual HRESULT get_AnalysisMode(KV_ANALYSIS_MODE* mode) override;
  virtual HRESULT put_AnalysisMode(KV_ANALYSIS_MODE mode) override;
  virtual HRESULT EndSession() override;
  virtual HRESULT get_T5RReflectiveEnabled(std::int8_t* value) override;
  virtual HRESULT put_T5RReflectiveEnabled(std::int8_t value) override;
  virtual HRESULT get_T5RTMAEnabled(std::int8_t* value) override;
  virtual HRESULT put_T5RTMAEnabled(std::int8_t value) override;
  virtual HRESULT get_HWDustAndScratchEnabled(std::int8_t* value) override;
  virtual HRESULT put_HWDustAndScratchEnabled(std::int8_t value) override;
  virtual HRESULT get_KodachromeEnabled(std::int8_t* value) override;
  virtual HRESULT put_KodachromeEnabled(std::int8_t value) override;
  virtual HRESULT get_SpfTmaScale(double* value) override;
  virtual HRESULT get_SpfTmaResolution(std::int32_t* value) override;
  // The declared result is HRESULT, not the ULONG count of COM's IUnknown. None of the fields of
  // this class is a reference count, so do not conclude from this declaration that Release
  // destroys the engine.
  virtual HRESULT AddRef() override;
  virtual HRESULT Release() override;

  // The engine's own operations, in slot order.
  virtual HRESULT put_DocumentModeEnabled(std::int8_t value);
  virtual HRESULT get_KodachromeDefault(std::int8_t* value);
  virtual HRESULT put_KodachromeDefault(std::int8_t value);
  HRESULT DeleteAllPhotos() override;
  HRESULT GetAllPhotos(std::int32_t* count, tagRECT** rects) override;
  HRESULT DeleteCurrentPhoto() override;
  HRESULT AddPhoto(tagRECT rect) override;
  HRESULT get_MultiPhotoEnabled(std::int8_t* value) override;
  HRESULT put_MultiPhotoEnabled(std::int8_t value) override;
  HRESULT get_CurrentPhoto(std::int32_t* value) override;
  HRESULT put_CurrentPhoto(std::int32_t value) override;
  HRESULT get_NumberOfPhotos(std::int32_t* value) override;
  HRESULT get_UseADFDuplex(std::int8_t* value) override;
  HRESULT put_UseADFDuplex(std::int8_t value) override;
  HRESULT get_HasADFDuplexSWControl(std::int8_t* value) override;
  // Ticks that arrive between EnterForeground and LeaveForeground post nothing to the board.
  virtual HRESULT Idle();
  virtual HRESULT getPixelColor(tagPOINT point, KV_COLOR_VAL* color);
  virtual HRESULT VerifySelection();
  // The next three are the board's way into the engine. They can be reached while one of the
  // engine's own calls is still running, because that call may itself have put a value or sent a
  // message; the nesting depth then holds the sinks back until the outer call is done.
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  // Last member of the ordered group. Virtual functions take their table slots in order of
  // declaration, so a new one inserted above would shift those after it for callers built against
  // the old order. Add new virtual functions below the end marker instead.
  virtual HRESULT ResetSomeControls();
  // End of the engine's own operations.

  // Members that are not in the slot order. Those the user interface's
  // facade calls are virtual, so that its tests can stand a recording
  // engine in for this one.
  virtual HRESULT get_HWDustAndScratchCapable(std::int8_t* value);
  virtual HRESULT get_T5RCapable(std::int8_t* value);
  virtual HRESULT get_KodachromeAvail(std::int8_t* value);
  virtual HRESULT put_CancellationMode(std::int8_t value);
  // Not virtual, like put_qualitySharpening and get_DestinationMap: a recording engine derived
  // from this class cannot intercept these calls made through a CKivra pointer.
  HRESULT put_defaultGammaMac(std::int8_t value);
  HRESULT put_qualitySharpening(std::int8_t value);
  virtual HRESULT get_defaultFinalXPAResolution(std::int32_t* value);
  virtual HRESULT get_defaultFinalContoneRes(std::int32_t* value);
  virtual HRESULT get_defaultFinalBinaryRes(std::int32_t* value);
  virtual HRESULT get_lineArtHistogramPixCount(std::int32_t* value);
  virtual HRESULT get_autoExposeHistoPixCount(std::int32_t* value);
  virtual HRESULT get_DeviceUsed(std::int32_t* value);
  virtual HRESULT get_isAPF(std::int8_t* value);
  HRESULT get_DestinationMap(TransformMap** value);
  // The URL is typed as const void*, so this header needs no CoreFoundation include and the
  // compiler does not check what is passed. The engine does not own it; the caller has to keep it
  // valid while the engine may still read it.
  virtual HRESULT SaveToFileWithCFURLRef(std::int32_t fileType, const void* url);
  virtual HRESULT get_PictHandle(const void** handle);
  void SetDefaults();
  void ResetForNewPreview();
  // The virtual entry point for a new page, with the same reset as for a new preview. A derived
  // engine that overrides it sees page resets only; direct calls of ResetForNewPreview, which is
  // not virtual, go past the override.
  virtual void ResetForNewPage() { ResetForNewPreview(); }
  void TurnOffAutoStuff();
  void AdjustSelectionRect();

 private:
  // The scope class works on the private event state and on the private event functions of the
  // engine.
  friend class EventHandler;

  // Events.
  void Raise(std::uint32_t bit, const char* trace);
  // The sinks called from here may call the engine again and so open new scopes and raise new bits
  // while the flush is still running. Keep that in mind before changing when m_pending is read or
  // cleared.
  void FlushEvents();
  void FireErrorEvents();
  void FirePreferences();
  // Unlike the other Fire functions it has a result, so the caller can act on the answer to the
  // dialog.
  std::int32_t FireLoadPaperDialog();
  // Runs `call` on every sink in cookie order.
  template <class Call>
  void EachSink(Call call);
  // ImageCallback of `type` to every sink; with `setsCancel` an answer of
  // 1 sets the cancel flag and any other clears it (the last sink wins).
  void ImageEvent(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t count,
                  std::uint8_t* data);
  void WindowCreated();
  void WindowLines();
  // Takes the caller's open scope by reference, so events raised at the end of a pass join those
  // already pending and go out together when that scope's outermost level closes.
  void EndOfPass(EventHandler& events);
  void PutError(std::int32_t code);
  // The network device's status at start-up: S_OK to go on, else the
  // result start-up answers.
  HRESULT CheckNetworkDevice(bool first);
  static bool Positive(const TrectBase& rect);
  static tagRECT ToRect(const TrectBase& rect);
  static TrectBase FromRect(const tagRECT& rect);
  bool Busy();
  bool ErrorPending();
  // Foreground mode: idle ticks post nothing while it lasts.
  void EnterForeground();
  // Must follow each EnterForeground, on early returns too, or idle ticks go on posting nothing.
  void LeaveForeground();
  // Runs the pass to its end before returning (no progress meanwhile).
  void RunPassToEnd();
  // The final resolution and scale from the mode's defaults.
  void AutomaticResolution();
  void ResetBlackWhiteChannel();
  // Runs `change` with the three automatic adjustments off.
  template <class Change>
  void WithoutAutomatics(Change change);
  // Selection and output lengths; in pixels through inches.
  HRESULT GetLength(COLLAB_MSG id, double* value);
  HRESULT PutLength(COLLAB_MSG id, double value);
  // No preview yet, best quality on a sheet feeder: the save previews first.
  bool NeedsFeederPreview();
  // Puts a probe at `point`; true (and the sample in `pixel`) when the
  // image model sampled a pixel there.
  bool ProbePixel(tagPOINT point, Tpixel* pixel);
  void GoToPage(std::int32_t page);
  // The step is signed, so one body can turn pages either way: from page 2, a step of 1 aims at
  // page 3 and a step of -1 at page 1.
  HRESULT TurnPage(std::int32_t step);

  // The thin operations' generic bodies: `which` names a row of the table.
  HRESULT GetFlag(int which, std::int8_t* value);
  // The row number is a plain int, so the compiler does not notice a row of another kind. A caller
  // must pair PutFlag and GetFlag with flag rows, PutInt and GetInt with integer rows, and
  // likewise for the others.
  HRESULT PutFlag(int which, std::int8_t value);
  HRESULT GetInt(int which, std::int32_t* value);
  HRESULT PutInt(int which, std::int32_t value);
  HRESULT GetReal(int which, double* value);
  HRESULT PutReal(int which, double value);
  HRESULT GetString(int which, CComBSTR* value);
  HRESULT Command(int which);

  // Ownership.
  std::unique_ptr<cCollabMap> m_board;
  // Declared after m_board on purpose of lifetime: members are destroyed in reverse order, so the
  // model goes first and never outlives the board it was given. Swapping the two lines would leave
  // it with a dangling pointer during destruction.
  std::unique_ptr<KivraImageModel> m_model;
  // std::map iterates in ascending key order, which yields the cookie order EachSink promises.
  // Connecting or disconnecting one sink leaves iterators to the other entries valid.
  std::map<std::int32_t, IKivraEvents*> m_sinks;  // by cookie; not owned
  // A running counter, not the size of m_sinks. With cookies 1 and 2 given out and 1 disconnected,
  // size plus one would be 2 again, which is still in use.
  std::int32_t m_cookies = 0;

  // Event machinery.
  std::uint32_t m_pending = 0;
  // Number of open event scopes. If a call opens one (1) and a board message inside it opens
  // another (2), closing the inner one goes back to 1 and flushes nothing; closing the outer one
  // reaches 0 and flushes.
  std::int32_t m_depth = 0;
  // Guards error reporting against itself: a sink told of an error can call back into the engine,
  // which could otherwise start reporting again from within the report.
  std::uint8_t m_inError = 0;

  // Life cycle.
  std::uint8_t m_constructed = 0;
  // Separate from m_constructed because the two steps happen at different times: an engine that is
  // constructed but not started is the state in which opening a scope triggers the start-up.
  std::uint8_t m_started = 0;
  std::uint8_t m_foreground = 0;
  std::int32_t m_notInForeground = 0;

  // Values served on the board.
  std::uint8_t m_cancel = 0;
  std::int32_t m_error = 0;
  // Without an initializer here, it starts as TrectBase's default constructor leaves it, as does
  // m_selection.
  TrectBase m_allowedRect;
  std::uint8_t m_mute = 0;
  std::uint8_t m_abort = 0;
  std::uint8_t m_suppressProgress = 0;
  std::uint8_t m_lockScannerSelection = 0;
  std::uint8_t m_adfPrintScaleToFit = 1;
  std::uint8_t m_copyScan = 0;
  std::uint8_t m_autoRotateFromAPF = 0;
  std::uint8_t m_twain48bit = 0;
  std::uint8_t m_twainInfoRead = 0;
  std::int32_t m_jpegQuality = 2;
  std::uint8_t m_jpegProgressive = 0;
  std::uint8_t m_prefAutoExposure = 0;
  std::uint8_t m_prefAutoColor = 0;
  std::uint8_t m_prefAutoThreshold = 0;
  std::uint8_t m_prefEnhancedColor = 0;
  std::int32_t m_deviceUsed = 0;
  CComBSTR m_requestedDeviceName;
  const void* m_saveFileURL = nullptr;  // the caller keeps it alive

  // Preview and page state.
  std::uint8_t m_previewExists = 0;
  std::uint8_t m_zoomed = 0;
  std::uint8_t m_uiEventAtPassEnd = 0;
  std::uint8_t m_demoireChangedWhileZoomed = 0;
  std::uint8_t m_keepSettings = 0;
  std::uint8_t m_previewPass1 = 0;
  std::uint8_t m_previewPass2 = 0;
  std::uint8_t m_clearProfileAfterPreview = 1;
  // Starts set, like m_clearProfileAfterPreview, while most flags around them start clear; a reset
  // that zeroes the whole group would not restore the initial state.
  std::uint8_t m_newPreviewPending = 1;
  std::uint8_t m_tracking = 0;
  std::uint8_t m_bestQualityAPF = 0;
  std::uint8_t m_wiaScan = 0;
  std::uint8_t m_kodachromeDefault = 0;
  std::uint8_t m_pageChangeBlocked = 0;
  std::int32_t m_previewPageCount = 1;
  // The pass is the next sheet's preview the engine started by itself.
  std::uint8_t m_autoNextPage = 0;
  // Pages count from 1, not 0. Together with m_previewPageCount, which also starts at 1, a new
  // engine stands on page 1 of 1.
  std::int32_t m_adfPreviewPage = 1;
  TrectBase m_selection;
  CComBSTR m_fileName;
  CComBSTR m_profileName;
  double m_percentScaleDefault = 300.0;
};

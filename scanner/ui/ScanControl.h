#pragma once
// The facade of the scan engine: the only way the window code reaches the
// engine (the one CKivra of the process, gsKivraPtr, read at every call),
// and the sink (ScanView) through which it hears the engine's events,
// re-broadcast as notifications of the default centre, synchronously, on
// the main thread.
//
// The property family: get_NAME(T*) and put_NAME(T) forward to the
// engine's operation of the same name with the same argument and answer
// its result unchanged; without an engine they answer 0x80000008 and touch
// nothing. The lists are scanner/engine/KivraVocabulary.h; the members
// below them convert (rectangles, the dust level, the percent scale, the
// adapter's scale) or do more. The preview image is a buffer the facade
// owns, bottom row first, shown through PreviewImage (the first line
// scanned in the buffer's last row).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/engine/CKivra.h"
#include "scanner/engine/KivraVocabulary.h"

class ScanControl;

// The engine of the process: null until -Startup and after -Shutdown.
extern CKivra* gsKivraPtr;

// What the facade answers without an engine.
inline constexpr HRESULT kNoEngine = static_cast<HRESULT>(0x80000008u);

// The preview over the facade's buffer (the image the Mac draws from a
// direct-access data provider): read in place, never copied; drawn as the
// AppKit layer's buffer image.
// The preview's pixels are shared by the facade that fills them and every
// view that drew them last: `data` points into `storage`, which lives as
// long as the last of them (a view may repaint after the engine went).
struct PreviewImage : orv::appkit::BufferImage {
  std::int32_t bitsPerComponent = 0;
  bool rgb = false;
  std::shared_ptr<const std::vector<std::uint8_t>> storage;
};

class ScanHeaderInfo : public NSObject {
 public:
  std::string ClassName() const override { return "ScanHeaderInfo"; }
  std::shared_ptr<const PreviewImage> GetImageRef() const { return m_imageRef; }
  void PutImageRef(std::shared_ptr<const PreviewImage> image) { m_imageRef = std::move(image); }
  std::int32_t GetLineStart() const { return m_lineStart; }
  void PutLineStart(std::int32_t v) { m_lineStart = v; }
  std::int32_t GetLineEnd() const { return m_lineEnd; }
  void PutLineEnd(std::int32_t v) { m_lineEnd = v; }
  NSRect GetSourceRect() const { return m_sourceRect; }
  void PutSourceRect(const NSRect& r) { m_sourceRect = r; }

 private:
  std::shared_ptr<const PreviewImage> m_imageRef;
  std::int32_t m_lineStart = 0;
  std::int32_t m_lineEnd = 0;
  NSRect m_sourceRect{};
};

class ErrorInfo : public NSObject {
 public:
  std::string ClassName() const override { return "ErrorInfo"; }
  std::int32_t GetError() const { return m_error; }
  void PutError(std::int32_t e) { m_error = e; }

 private:
  std::int32_t m_error = 0;
};

class RectInfo : public NSObject {
 public:
  std::string ClassName() const override { return "RectInfo"; }
  NSRect GetRect() const { return m_rect; }
  void PutRect(const NSRect& r) { m_rect = r; }

 private:
  NSRect m_rect{};
};

// The object of "UpdateThermometerNotification": a long.
class NSNumber : public NSObject {
 public:
  explicit NSNumber(long value) : fValue(value) {}
  std::string ClassName() const override { return "NSNumber"; }
  long LongValue() const { return fValue; }

 private:
  long fValue;
};

// The engine's event sink.
class ScanView final : public CKivraEvents {
 public:
  ScanView();
  // Stores the facade, takes the engine, starts it; answers the engine.
  CKivra* Init(ScanControl* owner);

  HRESULT UpdateUIControls() override;
  HRESULT ImageCallback(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t count,
                        std::uint8_t* data) override;
  HRESULT SelectionRectChanged() override;
  HRESULT DimensionsChanged() override;
  HRESULT DrawRectChanged() override;
  HRESULT ErrorHandler() override;
  HRESULT HistogramChanged() override;
  HRESULT MessageCallback(std::int32_t code) override;

 private:
  // Events reach the window on the main thread only: elsewhere one trace
  // line, and nothing else.
  bool OnMainThread(const char* event);

  ScanControl* m_owner = nullptr;
  std::uint8_t m_initialised = 0;
  CKivra* m_engine = nullptr;
  std::int32_t m_lastError = 0;
  std::uint8_t m_imageInProgress = 0;
  std::int32_t m_bytesPerLine = 0;
  std::int32_t m_bitsPerPixel = 0;
  std::int32_t m_lastTop = 0, m_lastLeft = 0, m_lastBottom = 0, m_lastRight = 0;
};

class ScanControl : public NSObject {
 public:
  ScanControl();
  ~ScanControl() override;
  std::string ClassName() const override { return "ScanControl"; }

#define ORV_SC_FLAG_GET(name) HRESULT get_##name(std::int8_t* value);
#define ORV_SC_FLAG_PUT(name) HRESULT put_##name(std::int8_t value);
#define ORV_SC_INT_GET(name) HRESULT get_##name(std::int32_t* value);
#define ORV_SC_INT_PUT(name) HRESULT put_##name(std::int32_t value);
#define ORV_SC_REAL_GET(name) HRESULT get_##name(double* value);
#define ORV_SC_REAL_PUT(name) HRESULT put_##name(double value);
#define ORV_SC_COMMAND(name) HRESULT name();
  KIVRA_VOCABULARY(ORV_SC_FLAG_GET, ORV_SC_FLAG_PUT, ORV_SC_INT_GET, ORV_SC_INT_PUT,
                   ORV_SC_REAL_GET, ORV_SC_REAL_PUT, ORV_SC_COMMAND)
#undef ORV_SC_FLAG_GET
#undef ORV_SC_FLAG_PUT
#undef ORV_SC_INT_GET
#undef ORV_SC_INT_PUT
#undef ORV_SC_REAL_GET
#undef ORV_SC_REAL_PUT
#undef ORV_SC_COMMAND

  HRESULT get_DustAndScratchLevel(std::int32_t* value);
  // The signed byte widened with its sign.
  HRESULT put_DustAndScratchLevel(std::int8_t value);
  // Converted to a double.
  HRESULT put_PercentScaleDefault(std::int32_t value);
  // The engine's value × 100 after the call, whatever it answered.
  HRESULT get_SpfTmaScale(double* value);
  HRESULT get_OutputUnits(UNITS* units);
  HRESULT put_OutputUnits(UNITS units);
  HRESULT get_AnalysisMode(KV_ANALYSIS_MODE* mode);
  HRESULT put_AnalysisMode(KV_ANALYSIS_MODE mode);
  HRESULT get_AllowedRect(NSRect* rect);
  HRESULT put_AllowedRect(NSRect rect);
  HRESULT get_SelectionRect(NSRect* rect);
  HRESULT put_SelectionRect(NSRect rect);
  HRESULT get_DrawRect(tagRECT* rect);
  HRESULT put_ScannerSelectionRect(tagRECT rect);
  HRESULT put_HighlightPixel(tagPOINT point);
  HRESULT get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info);
  HRESULT get_HWModelString(CComBSTR* value);

  // Sets the engine's cancellation mode to 0 first.
  HRESULT Zoom();
  HRESULT ResetForNewPage();
  HRESULT Print(void* printJob);
  HRESULT AddPhoto(NSRect rect);
  HRESULT GetAllPhotosRects(std::int32_t* count, tagRECT** rects);
  HRESULT getPixelColorColor(tagPOINT point, KV_COLOR_VAL* color);
  HRESULT HistogramDataRedGreenBlue(std::int32_t* red, std::int32_t* green, std::int32_t* blue);
  HRESULT HistogramDataBW(std::int32_t* counts);
  HRESULT SaveToFileWithCFURLRefWithType(const void* url, std::int32_t type);
  HRESULT get_LastError(std::int32_t* value);

  // YES without an engine, else whether the engine can unzoom.
  bool IsZoomed();
  const void* get_PictHandle();
  // 0 to 3.
  std::int32_t get_T5RMode();

  void SetInitialJPEGQuality();
  void Startup();
  void Shutdown();
  void myTimer(NSTimer& timer);
  // One idle tick of the engine (the timer's work).
  void IdleTick();
  void EnableIdle(bool on) { m_bIdleEnabled = on; }
  bool IdleEnabled() const { return m_bIdleEnabled; }
  void IgnorePreviewUpdates() { m_bIgnorePreview = true; }
  // The user's cancel from the progress sheet: the sink answers 1 (stop) at
  // the engine's next picture, first-data or progress callback; cleared
  // when the sheet opens.
  void RequestCancel() { m_bCancelRequested = true; }
  void ClearCancel() { m_bCancelRequested = false; }
  bool CancelRequested() const { return m_bCancelRequested; }

  // The preview image; bytes are the buffer's size.
  void CreateGCImageWidthHeightBitCount(std::uint32_t bytes, std::int32_t width,
                                        std::int32_t height, std::uint16_t bitsPerPixel);
  void UpdateViewNumberOfLinesLineLength(const std::uint8_t* data, std::int32_t lines,
                                         std::int32_t bytesPerLine);
  void ClearViewArea();
  void ScanEnded();
  const std::vector<std::uint8_t>& Buffer() const { return *m_buffer; }
  std::shared_ptr<const PreviewImage> ImageRef() const { return m_imageRef; }

  // The device question: posts "GetDeviceNotification"; the answer given
  // during the post (ReturnValue), else 0 at once with one trace line.
  std::int32_t getDevice();
  void ReturnValue(std::int32_t value);

  void HandleError(std::int32_t code);
  void SelectionRectChanged(NSRect rect);
  void DimensionsChanged();
  void UpdateUIControls();
  void DrawRectChanged();
  void HistogramChanged();
  void CreateThermometer();
  void DisposeThermometer();
  void UpdateThermometerWithPercentAndStatus(std::int32_t percent, std::int32_t status);

  // The rectangle conversions between the window and the engine.
  static tagRECT ToEngine(const NSRect& r);
  static NSRect FromEngine(const tagRECT& r);

 private:
  void Post(const char* name, const std::shared_ptr<NSObject>& object = nullptr);

  std::shared_ptr<ScanHeaderInfo> m_pHeaderInfo;
  std::shared_ptr<ErrorInfo> m_pErrorInfo;
  std::shared_ptr<const PreviewImage> m_imageRef;
  std::shared_ptr<NSTimer> m_pTimer;
  std::shared_ptr<std::vector<std::uint8_t>> m_buffer =
      std::make_shared<std::vector<std::uint8_t>>();  // m_pBuf, m_BufSize
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_TotalBytes = 0;
  std::int32_t m_LineCount = 0;
  bool m_bIdleEnabled = true;
  bool m_bValueReturned = false;
  bool m_bIgnorePreview = false;
  bool m_bCancelRequested = false;
  std::int32_t m_ValueReturned = 0;
  std::unique_ptr<ScanView> m_sink;  // mSA
};

// The sink of the process (mSA): null until -Startup.
extern ScanView* mSA;

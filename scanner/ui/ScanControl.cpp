/*
 * Carries calls from the window code to the scan engine and turns the engine's events into
 * notifications. The HRESULT calls read gsKivraPtr afresh and answer kNoEngine when it is null.
 * Startup must come first, since it makes the sink and fills that pointer; Shutdown stops the idle
 * timer before it lets the engine go. During a scan CreateGCImageWidthHeightBitCount prepares a
 * white buffer, UpdateViewNumberOfLinesLineLength fills it from its last row upwards, and views
 * learn of new lines through one ScanHeaderInfo that is reused for every update.
 */
#include "scanner/ui/ScanControl.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>

#include "platform/carbon/MacMemory.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/KVInterface.h"

CKivra* gsKivraPtr = nullptr;
ScanView* mSA = nullptr;

ScanControl::ScanControl()
    : m_pHeaderInfo(std::make_shared<ScanHeaderInfo>()),
      m_pErrorInfo(std::make_shared<ErrorInfo>()) {
  // The pointer is process-wide, so making a second facade would cut the first one off from its
  // engine.
  gsKivraPtr = nullptr;
}

ScanControl::~ScanControl() {
  // The timer's callback holds a bare this, so it must not fire once the facade is gone. The
  // engine itself is closed by Shutdown, not here.
  if (m_pTimer) m_pTimer->Invalidate();
}

void ScanControl::Post(const char* name, const std::shared_ptr<NSObject>& object) {
  NSNotificationCenter::DefaultCenter().PostNotificationName(name, object);
}

// --- the property family ---

#define ORV_SC_GET(name, T)                      \
  HRESULT ScanControl::get_##name(T* value) {    \
    CKivra* k = gsKivraPtr;                      \
    return k ? k->get_##name(value) : kNoEngine; \
  }
#define ORV_SC_PUT(name, T)                      \
  HRESULT ScanControl::put_##name(T value) {     \
    CKivra* k = gsKivraPtr;                      \
    return k ? k->put_##name(value) : kNoEngine; \
  }
#define ORV_SC_FLAG_GET(name) ORV_SC_GET(name, std::int8_t)
#define ORV_SC_FLAG_PUT(name) ORV_SC_PUT(name, std::int8_t)
#define ORV_SC_INT_GET(name) ORV_SC_GET(name, std::int32_t)
#define ORV_SC_INT_PUT(name) ORV_SC_PUT(name, std::int32_t)
#define ORV_SC_REAL_GET(name) ORV_SC_GET(name, double)
#define ORV_SC_REAL_PUT(name) ORV_SC_PUT(name, double)
#define ORV_SC_COMMAND(name)          \
  HRESULT ScanControl::name() {       \
    CKivra* k = gsKivraPtr;           \
    return k ? k->name() : kNoEngine; \
  }
// The same list declares these members in ScanControl.h, so an entry added to the vocabulary gets
// both its declaration and its body. The operations after it are written singly because their
// types fall outside the flag, integer and real kinds, or because the facade's type differs from
// the engine's.
KIVRA_VOCABULARY(ORV_SC_FLAG_GET, ORV_SC_FLAG_PUT, ORV_SC_INT_GET, ORV_SC_INT_PUT, ORV_SC_REAL_GET,
                 ORV_SC_REAL_PUT, ORV_SC_COMMAND)
ORV_SC_GET(DustAndScratchLevel, std::int32_t)
ORV_SC_GET(OutputUnits, UNITS)
ORV_SC_PUT(OutputUnits, UNITS)
ORV_SC_GET(AnalysisMode, KV_ANALYSIS_MODE)
ORV_SC_PUT(AnalysisMode, KV_ANALYSIS_MODE)
ORV_SC_GET(DrawRect, tagRECT)
ORV_SC_PUT(ScannerSelectionRect, tagRECT)
ORV_SC_PUT(HighlightPixel, tagPOINT)
ORV_SC_GET(TwainImageInfo, KV_TWAIN_IMAGE_INFO)
ORV_SC_GET(HWModelString, CComBSTR)

HRESULT ScanControl::put_DustAndScratchLevel(std::int8_t value) {
  CKivra* k = gsKivraPtr;
  return k ? k->put_DustAndScratchLevel(std::int32_t(value)) : kNoEngine;
}

HRESULT ScanControl::put_PercentScaleDefault(std::int32_t value) {
  CKivra* k = gsKivraPtr;
  return k ? k->put_PercentScaleDefault(double(value)) : kNoEngine;
}

HRESULT ScanControl::get_SpfTmaScale(double* value) {
  CKivra* k = gsKivraPtr;
  // Leaving here keeps the caller's value as it was; the scaling below works in place, so it would
  // otherwise multiply a number the engine never wrote. With an engine, 0.5 comes back as 50.
  if (!k) return kNoEngine;
  const HRESULT r = k->get_SpfTmaScale(value);
  *value *= 100.0;
  return r;
}

// Origin and size are cut towards zero separately and then added, so the engine's width does not
// depend on the origin's fraction: x 10.7 with width 20.6 gives left 10 and right 30, where
// cutting the sum 31.3 would give 31.
tagRECT ScanControl::ToEngine(const NSRect& r) {
  const std::int32_t x = std::int32_t(std::trunc(r.origin.x));
  const std::int32_t y = std::int32_t(std::trunc(r.origin.y));
  return tagRECT{x, y, x + std::int32_t(std::trunc(r.size.width)),
                 y + std::int32_t(std::trunc(r.size.height))};
}

// The engine's edges become a size again: left 10, right 30 gives x 10, width 20. Whole-number
// rectangles pass through both conversions unchanged.
NSRect ScanControl::FromEngine(const tagRECT& r) {
  return NSMakeRect(r.left, r.top, double(r.right - r.left), double(r.bottom - r.top));
}

namespace {

// The engine's rectangle, converted after every call that reached it.
HRESULT GetRect(HRESULT (CKivra::*get)(tagRECT*), NSRect* rect) {
  CKivra* k = gsKivraPtr;
  if (!k) return kNoEngine;
  tagRECT r;
  const HRESULT result = (k->*get)(&r);
  *rect = ScanControl::FromEngine(r);
  return result;
}

HRESULT PutRect(HRESULT (CKivra::*put)(tagRECT), const NSRect& rect) {
  CKivra* k = gsKivraPtr;
  return k ? (k->*put)(ScanControl::ToEngine(rect)) : kNoEngine;
}

}  // namespace

HRESULT ScanControl::get_AllowedRect(NSRect* rect) {
  return GetRect(&CKivra::get_AllowedRect, rect);
}
HRESULT ScanControl::put_AllowedRect(NSRect rect) {
  return PutRect(&CKivra::put_AllowedRect, rect);
}
HRESULT ScanControl::get_SelectionRect(NSRect* rect) {
  return GetRect(&CKivra::get_SelectionRect, rect);
}
HRESULT ScanControl::put_SelectionRect(NSRect rect) {
  return PutRect(&CKivra::put_SelectionRect, rect);
}

HRESULT ScanControl::Zoom() {
  CKivra* k = gsKivraPtr;
  if (!k) return kNoEngine;
  k->put_CancellationMode(0);
  return k->Zoom();
}

HRESULT ScanControl::ResetForNewPage() {
  CKivra* k = gsKivraPtr;
  if (!k) return kNoEngine;
  // The engine's own result is dropped: with an engine the answer is 0 whatever happened.
  k->ResetForNewPage();
  return 0;
}

HRESULT ScanControl::Print(void* printJob) {
  CKivra* k = gsKivraPtr;
  return k ? k->Print(printJob) : kNoEngine;
}

HRESULT ScanControl::AddPhoto(NSRect rect) {
  CKivra* k = gsKivraPtr;
  return k ? k->AddPhoto(ToEngine(rect)) : kNoEngine;
}

HRESULT ScanControl::GetAllPhotosRects(std::int32_t* count, tagRECT** rects) {
  CKivra* k = gsKivraPtr;
  *rects = nullptr;
  // The list was set to null first, so it is defined even if no engine answers. The count has no
  // such default and may be read only after a successful answer. On success the caller owns the
  // list and gives it back with DisposePtr.
  const HRESULT hr = k ? k->GetAllPhotos(count, rects) : kNoEngine;
  // A failed answer hands back no list: one the engine made anyway is freed
  // here, so callers only free a list on success.
  if (hr < 0 && *rects != nullptr) {
    DisposePtr(reinterpret_cast<Ptr>(*rects));
    *rects = nullptr;
  }
  return hr;
}

HRESULT ScanControl::getPixelColorColor(tagPOINT point, KV_COLOR_VAL* color) {
  CKivra* k = gsKivraPtr;
  return k ? k->getPixelColor(point, color) : kNoEngine;
}

HRESULT ScanControl::HistogramDataRedGreenBlue(std::int32_t* red, std::int32_t* green,
                                               std::int32_t* blue) {
  CKivra* k = gsKivraPtr;
  return k ? k->HistogramData(red, green, blue) : kNoEngine;
}

HRESULT ScanControl::HistogramDataBW(std::int32_t* counts) {
  CKivra* k = gsKivraPtr;
  return k ? k->HistogramDataBW(counts) : kNoEngine;
}

HRESULT ScanControl::SaveToFileWithCFURLRefWithType(const void* url, std::int32_t type) {
  CKivra* k = gsKivraPtr;
  // The engine takes the type before the URL, the reverse of this method's order.
  return k ? k->SaveToFileWithCFURLRef(type, url) : kNoEngine;
}

HRESULT ScanControl::get_LastError(std::int32_t* value) {
  CKivra* k = gsKivraPtr;
  return k ? k->get_LastError(value) : kNoEngine;
}

bool ScanControl::IsZoomed() {
  CKivra* k = gsKivraPtr;
  // Answering true without an engine makes the preview refuse new selections and skip the other
  // photos' outlines.
  if (!k) return true;
  std::int8_t can = 0;
  k->get_CanUnZoom(&can);
  return can != 0;
}

const void* ScanControl::get_PictHandle() {
  CKivra* k = gsKivraPtr;
  const void* handle = nullptr;
  if (k) k->get_PictHandle(&handle);
  return handle;
}

std::int32_t ScanControl::get_T5RMode() {
  CKivra* k = gsKivraPtr;
  if (!k) return 0;
  CComBSTR model;
  k->get_HWModelString(&model);
  // The two model names decide first, whatever the capability flags say. For other models, not
  // capable gives 0, capable with the hardware flag gives 1, and capable without it gives 3.
  if (CComBSTR::mixcmp(model, "V8050") == 0) return 1;
  if (CComBSTR::mixcmp(model, "V8010") == 0) return 2;
  std::int8_t capable = 0, hardware = 0;
  k->get_T5RCapable(&capable);
  k->get_HWDustAndScratchCapable(&hardware);
  if (!capable) return 0;
  return hardware ? 1 : 3;
}

// --- life cycle ---

void ScanControl::SetInitialJPEGQuality() {
  CKivra* k = gsKivraPtr;
  if (!k) return;
  std::int32_t quality = 100;
  orv::cf::CFHolder<CFStringRef> key(
      CFStringCreateWithCString(nullptr, "JPEGQuality", kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFStringRef> domain(
      CFStringCreateWithCString(nullptr, "com.orv.Lumetta.Studio", kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFPropertyListRef> value(CFPreferencesCopyAppValue(key.get(), domain.get()));
  float f = 0;
  // A missing value, one that is not a number, or a failed conversion leaves the quality at 100.
  // The type must be checked before the cast, since a preference can hold any property list type.
  // A stored fraction becomes a percentage: 0.75 gives 75.
  if (value && CFGetTypeID(value.get()) == CFNumberGetTypeID() &&
      CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberFloat32Type, &f)) {
    quality = std::int32_t(std::trunc(f * 100.0));
  }
  k->put_JPEGCompressionQuality(quality);
}

void ScanControl::Startup() {
  m_sink = std::make_unique<ScanView>();
  mSA = m_sink.get();
  // Until Init returns, gsKivraPtr is still null, so relays that test it drop whatever the engine
  // reports while starting. The JPEG quality can only be set after this line.
  gsKivraPtr = m_sink->Init(this);
  SetInitialJPEGQuality();
  m_pTimer = NSTimer::ScheduledTimerWithTimeInterval(
      0.4, [this](NSTimer& t) { myTimer(t); }, PlistValue(), true);
}

void ScanControl::myTimer(NSTimer&) { IdleTick(); }

void ScanControl::IdleTick() {
  // EnableIdle(false) leaves the timer running and merely makes its ticks do nothing.
  if (m_bIdleEnabled && gsKivraPtr != nullptr) gsKivraPtr->Idle();
}

void ScanControl::Shutdown() {
  // The timer goes first, so no idle tick can reach an engine that is being closed.
  if (m_pTimer) {
    m_pTimer->Invalidate();
    m_pTimer.reset();
  }
  // A view still holding the last image keeps its pixels.
  m_buffer = std::make_shared<std::vector<std::uint8_t>>();
  m_imageRef.reset();
  m_sink.reset();
  mSA = nullptr;
  KVInterface::GetKivra()->Shutdown();
  KVInterface::ReleaseKivra();
  gsKivraPtr = nullptr;
}

// --- the preview image ---

void ScanControl::CreateGCImageWidthHeightBitCount(std::uint32_t bytes, std::int32_t width,
                                                   std::int32_t height,
                                                   std::uint16_t bitsPerPixel) {
  if (m_bIgnorePreview || gsKivraPtr == nullptr) return;
  try {
    // A buffer of the right size is reused, so an image a view still holds turns white with it.
    // For another size a new vector is made instead of resizing the old one, because resizing
    // could move the pixels that an older image's data pointer refers to.
    if (m_buffer->size() != bytes) {
      m_imageRef.reset();
      m_buffer = std::make_shared<std::vector<std::uint8_t>>();
      m_buffer->resize(bytes);
    }
  } catch (const std::bad_alloc&) {
    m_buffer = std::make_shared<std::vector<std::uint8_t>>();
    m_imageRef.reset();
    m_Width = m_Height = 0;
    ATLTRACE("ScanControl: no memory for a preview of %u bytes\n", bytes);
    return;
  }
  // White shows wherever no line has arrived yet.
  std::memset(m_buffer->data(), 0xFF, m_buffer->size());
  m_Width = width;
  m_Height = height;
  auto image = std::make_shared<PreviewImage>();
  image->data = m_buffer->data();
  image->storage = m_buffer;
  image->width = width;
  image->height = height;
  image->rgb = bitsPerPixel == 24;
  image->bitsPerComponent = bitsPerPixel == 24 ? 8 : bitsPerPixel;
  image->bitsPerPixel = bitsPerPixel;
  // The row length follows from the buffer size, so any padding is included: 15000 bytes over 50
  // rows give 300 bytes a row. A height of 0 gives 0 rather than a division by zero.
  image->bytesPerRow = height != 0 ? bytes / std::uint32_t(height) : 0;
  m_imageRef = image;
  m_TotalBytes = 0;
  m_LineCount = 0;
  Post("PreviewStartNotification");
}

void ScanControl::UpdateViewNumberOfLinesLineLength(const std::uint8_t* data, std::int32_t lines,
                                                    std::int32_t bytesPerLine) {
  if (m_bIgnorePreview || gsKivraPtr == nullptr) return;
  const std::int64_t size = std::int64_t(m_buffer->size());
  const std::int64_t batch = std::int64_t(lines) * bytesPerLine;
  // No image (its allocation failed): nothing is copied.
  if (m_imageRef && size >= batch + m_TotalBytes) {
    for (std::int32_t i = 0; i < lines; ++i) {
      // Rows are filled from the end. With 1200 bytes, 300 a line and 300 already received, the
      // next two lines land at offsets 600 and 300, which are rows 2 and 1 of 0 to 3.
      const std::int64_t at = size - m_TotalBytes - std::int64_t(i + 1) * bytesPerLine;
      std::memcpy(m_buffer->data() + at, data + std::int64_t(i) * bytesPerLine,
                  std::size_t(bytesPerLine));
    }
  }
  m_pHeaderInfo->PutImageRef(m_imageRef);
  m_pHeaderInfo->PutLineStart(m_LineCount);
  m_pHeaderInfo->PutLineEnd(m_LineCount + lines);
  m_pHeaderInfo->PutSourceRect(NSMakeRect(0, 0, m_Width, m_Height));
  m_TotalBytes += std::int32_t(batch);
  m_LineCount += lines;
  Post("PreviewUpdateNotification", m_pHeaderInfo);
}

void ScanControl::ClearViewArea() {
  std::memset(m_buffer->data(), 0xFF, m_buffer->size());
  // A null image makes the views drop their picture, and the range 0 to m_Height makes them redraw
  // its full height. m_imageRef and the line counters are left alone.
  m_pHeaderInfo->PutImageRef(nullptr);
  m_pHeaderInfo->PutLineStart(0);
  m_pHeaderInfo->PutLineEnd(m_Height);
  m_pHeaderInfo->PutSourceRect(NSMakeRect(0, 0, m_Width, m_Height));
  Post("PreviewUpdateNotification", m_pHeaderInfo);
}

void ScanControl::ScanEnded() {
  if (gsKivraPtr) Post("ScanEndedNotification");
}

// --- relays ---

std::int32_t ScanControl::getDevice() {
  // The flag tells a real answer of 0 from no answer at all. It must be cleared before the post,
  // as ReturnValue is called while the post is still running.
  m_bValueReturned = false;
  Post("GetDeviceNotification");
  if (!m_bValueReturned) {
    ATLTRACE("ScanControl: no answer to GetDeviceNotification\n");
    return 0;
  }
  return m_ValueReturned;
}

void ScanControl::ReturnValue(std::int32_t value) {
  m_ValueReturned = value;
  m_bValueReturned = true;
}

void ScanControl::HandleError(std::int32_t code) {
  // One ErrorInfo serves every error, so an observer that keeps the object sees later codes in it.
  // This relay also posts without an engine.
  m_pErrorInfo->PutError(code);
  Post("ErrorMessageNotification", m_pErrorInfo);
}

void ScanControl::SelectionRectChanged(NSRect rect) {
  if (!gsKivraPtr) return;
  // Made anew for each post, so a rectangle an observer keeps does not change later.
  auto info = std::make_shared<RectInfo>();
  info->PutRect(rect);
  Post("SelectionRectChangedNotification", info);
}

void ScanControl::DimensionsChanged() {
  if (gsKivraPtr) Post("DimensionsChangedNotification");
}
void ScanControl::UpdateUIControls() {
  if (gsKivraPtr) Post("UpdateUIControlsNotification");
}
void ScanControl::DrawRectChanged() {
  if (gsKivraPtr) Post("DrawRectChangedNotification");
}
void ScanControl::HistogramChanged() {
  if (gsKivraPtr) Post("HistogramChangedNotification");
}
void ScanControl::CreateThermometer() {
  if (gsKivraPtr) Post("CreateThermometerNotification");
}
void ScanControl::DisposeThermometer() {
  if (gsKivraPtr) Post("DisposeThermometerNotification");
}

void ScanControl::UpdateThermometerWithPercentAndStatus(std::int32_t percent, std::int32_t status) {
  if (!gsKivraPtr) return;
  // Percent goes in the bits above the low 16 and status in the low 16: percent 50 with status 3
  // gives 3276803. The status must lie in 0 to 65535, or its bits run into the percentage.
  Post("UpdateThermometerNotification",
       std::make_shared<NSNumber>((long(percent) << 16) | long(status)));
}

/*
 * Receives the engine's callbacks and turns them into calls on the owning ScanControl. Init must
 * run first, since it stores the owner and the engine that the handlers use. A picture arrives as
 * a header, then bands of lines, then an end event; the line size and depth taken from the header
 * decide how later bands are cut, and m_imageInProgress ties these calls together. Events that
 * arrive off the main thread are logged and dropped, not queued.
 */
#include <cstring>

#include "platform/foundation/NSThread.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ScanControl.h"

namespace {

// Copies through memcpy because the header bytes need not be aligned for a 32-bit read; the value
// is taken in the machine's own byte order.
std::int32_t Read32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint16_t Read16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

ScanView::ScanView() : CKivraEvents(true) {}

// The owner and engine are stored before Startup so that an error raised during it can be passed
// on. m_initialised is set only afterwards, so dimension, control, draw-rectangle and histogram
// events raised during Startup are ignored.
CKivra* ScanView::Init(ScanControl* owner) {
  m_owner = owner;
  m_engine = KVInterface::GetKivra();
  m_engine->Startup();
  m_initialised = 1;
  return m_engine;
}

bool ScanView::OnMainThread(const char* event) {
  if (NSThread::IsMainThread()) return true;
  ATLTRACE("ScanView: %s off the main thread, not shown\n", event);
  return false;
}

HRESULT ScanView::ImageCallback(std::int32_t type, std::int32_t a, std::int32_t b,
                                std::int32_t count, std::uint8_t* data) {
  if (!OnMainThread("ImageCallback")) return 0;
  // The user cancelled: the picture, first-data and progress callbacks ask
  // the engine to stop, as an interrupt does.
  if ((type == 1 || type == 6 || type == 10) && m_owner->CancelRequested()) return 1;
  // Bands and end events get here even after a cancel, so a picture already begun is still closed.
  switch (type) {
    case 1: {
      // The header is checked before anything is made of it.
      if (data == nullptr || count < 40) {
        ATLTRACE("ScanView: image header of %d bytes, no image\n", count);
        return 0;
      }
      const std::int32_t width = Read32(data + 4);
      const std::int32_t height = Read32(data + 8);
      const std::uint16_t depth = Read16(data + 14);
      const std::uint32_t size = std::uint32_t(Read32(data + 20));
      if (width < 1 || height == 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24)) {
        ATLTRACE("ScanView: image header %d x %d, %u bits, no image\n", width, height, depth);
        return 0;
      }
      // A negative height counts by its magnitude; widening to 64 bits first keeps the lowest
      // 32-bit value from overflowing when negated.
      const std::uint32_t rows =
          height < 0 ? std::uint32_t(-std::int64_t(height)) : std::uint32_t(height);
      // The stated size gives the line length unless it is too small for the pixels, zero
      // included; then lines are padded to four bytes. Width 101 at 24 bits needs 303 bytes, so a
      // size of 0 gives 2455 / 32 * 4 = 304.
      const std::uint64_t minimum = (std::uint64_t(width) * depth + 7) / 8;
      std::uint64_t perLine = size / rows;
      if (perLine < minimum) perLine = (std::uint64_t(width) * depth + 31) / 32 * 4;
      // This limit also keeps perLine within the signed 32-bit m_bytesPerLine.
      if (perLine * rows > 0x7fffffffu) {
        ATLTRACE("ScanView: image of %llu bytes, no image\n",
                 static_cast<unsigned long long>(perLine * rows));
        return 0;
      }
      m_bitsPerPixel = depth;
      m_bytesPerLine = std::int32_t(perLine);
      m_imageInProgress = 1;
      m_owner->CreateGCImageWidthHeightBitCount(std::uint32_t(perLine * rows), width,
                                                std::int32_t(rows), depth);
      return 0;
    }
    case 2:
      if (count > 0 && m_imageInProgress && m_bytesPerLine > 0) {
        const std::int32_t lines = count / m_bytesPerLine;  // whole lines only
        if (m_bitsPerPixel == 24) {
          for (std::int32_t i = 0; i < lines; ++i) {
            // Swapped line by line, because padding (304 bytes for 303 of pixels) would shift the
            // three-byte groups of every following line.
            UtilsQRN::SwapRGB(data + std::int64_t(i) * m_bytesPerLine, std::size_t(m_bytesPerLine),
                              24);
          }
        }
        m_owner->UpdateViewNumberOfLinesLineLength(data, lines, m_bytesPerLine);
      } else if (count <= 0 && m_imageInProgress) {
        m_imageInProgress = 0;
        m_owner->ScanEnded();
      }
      return 0;
    case 3:
      // The engine ends every preview pass with this event and sends no
      // empty band, so the end of the picture is announced here as well.
      if (m_imageInProgress) {
        // Cleared before the call, so an end event arriving meanwhile cannot announce the end
        // twice.
        m_imageInProgress = 0;
        m_owner->ScanEnded();
      }
      return 0;
    case 4:
      // Drops the picture without ScanEnded; a later type 3 then announces nothing.
      m_imageInProgress = 0;
      return 0;
    case 8:
      m_owner->CreateThermometer();
      return 0;
    case 9:
      m_owner->DisposeThermometer();
      return 0;
    case 10:
      m_owner->UpdateThermometerWithPercentAndStatus(b, a);
      return 0;
    default:
      return 0;
  }
}

// Passes on only a changed rectangle. The new one is remembered before the owner is told, so a
// repeat raised from within that call stops here.
HRESULT ScanView::SelectionRectChanged() {
  if (!OnMainThread("SelectionRectChanged") || m_engine == nullptr) return 0;
  tagRECT r;
  m_engine->get_SelectionRect(&r);
  if (r.top == m_lastTop && r.left == m_lastLeft && r.bottom == m_lastBottom &&
      r.right == m_lastRight) {
    return 0;
  }
  m_lastTop = r.top;
  m_lastLeft = r.left;
  m_lastBottom = r.bottom;
  m_lastRight = r.right;
  m_owner->SelectionRectChanged(ScanControl::FromEngine(r));
  return 0;
}

HRESULT ScanView::DimensionsChanged() {
  if (OnMainThread("DimensionsChanged") && m_initialised) m_owner->DimensionsChanged();
  return 0;
}

HRESULT ScanView::UpdateUIControls() {
  if (OnMainThread("UpdateUIControls") && m_initialised) m_owner->UpdateUIControls();
  return 0;
}

HRESULT ScanView::DrawRectChanged() {
  if (OnMainThread("DrawRectChanged") && m_initialised) m_owner->DrawRectChanged();
  return 0;
}

HRESULT ScanView::HistogramChanged() {
  if (OnMainThread("HistogramChanged") && m_initialised) m_owner->HistogramChanged();
  return 0;
}

HRESULT ScanView::ErrorHandler() {
  if (!OnMainThread("ErrorHandler")) return 0;
  if (m_engine) m_engine->get_LastError(&m_lastError);
  m_owner->HandleError(m_lastError);
  return 0;
}

HRESULT ScanView::MessageCallback(std::int32_t code) {
  if (!OnMainThread("MessageCallback")) return 0;
  if (code != 6) return 0;
  // The scanner, the all-in-one, or (the question cancelled or not
  // answered) neither: the engine then opens no device.
  switch (m_owner->getDevice()) {
    case 1:
      return 0x80000;
    case 2:
      return 0x80001;
    default:
      return 0;
  }
}

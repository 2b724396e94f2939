/*
 * Prints an image as one page, drawing the bands as they pass through the pipe. The constructor
 * takes the session and page format from the print context and settles a resolution; postInit then
 * makes the pixel map, begins the page and finds the origin. postGetImage points that map at the
 * current band and draws it at the place given by fLinesDrawn, fResolution and the origin, and
 * postTerm ends the page. The order matters: page sizes and origin are worked out in units of
 * fResolution, so the resolution has to be set first.
 */
#include "scanner/pipeline/stages/Tprinter.h"

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/stages/CDibHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// QuickDraw's limit on a pixel map's row.
constexpr std::int64_t kMaxRowBytes = 16383;

// The constructor publishes from this list and the destructor withdraws from it, so an id added
// here is covered at both ends.
const COLLAB_MSG kPublished[] = {kIMprinterPageOpen, kIMprinterResolution, kIMprinterLowResolution,
                                 kIMpaperWidth,      kIMpaperHeight,       kIMpageWidth,
                                 kIMpageHeight};

// Inches as 16.16 fixed point, rounded half away from zero.
COLLAB_VALUE InchesToFixed(float inches) {
  // 8.5 inches gives 8.5 * 65536 = 557056.
  return static_cast<COLLAB_VALUE>(std::lround(double(inches) * 65536.0));
}

// A printing session's error as the pipe's result: 1 for a cancel.
std::int16_t SessionResult(OSStatus error) {
  if (error == kPMNoError) return 0;
  return error == kPMCancel ? 1 : 19;
}

}  // namespace

Tprinter::pict::~pict() {
  if (fPixMap != nullptr) DisposePixMap(fPixMap);
}

bool Tprinter::pict::Create(const TransformMap& map) {
  // postInit calls this once a pass, so the map of the pass before is disposed of first. If
  // NewPixMap then fails, fPixMap is null and the destructor has nothing to dispose of twice.
  if (fPixMap != nullptr) DisposePixMap(fPixMap);
  fPixMap = NewPixMap();
  if (fPixMap == nullptr) return false;
  Record(map);
  const Rect bounds{0, 0, static_cast<SInt16>(map.fHeight), static_cast<SInt16>(map.fWidth)};
  // No pixels and the full image bounds are passed here; postGetImage sets both anew for its band.
  SetPixMapInfo(map, fPixMap, nullptr, bounds);
  return true;
}

// With a null context the session and format handles stay null. The ids are published last, when
// resolution and sizes already hold values that can be read.
Tprinter::Tprinter(cCollabMap* board, const TprintRecord* context) : Tdest(board) {
  if (context != nullptr) {
    fSettings = context->printSettings;
    fPageFormat = context->pageFormat;
    fSession = context->session;
  }
  PMSessionValidatePageFormat(fSession, fPageFormat, nullptr);
  // 72 x 72 stands if PMGetResolution writes nothing. From here on one number serves both axes,
  // taken from vRes.
  PMResolution r{72, 72};
  PMGetResolution(fPageFormat, &r);
  setPrinterResolution(static_cast<std::int32_t>(r.vRes));
  determinePageSize();
  for (COLLAB_MSG id : kPublished) CoPublish(id);
}

Tprinter::~Tprinter() {
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

void Tprinter::setPrinterResolution(std::int32_t r) {
  PMResolution wanted{double(r), double(r)};
  fResolutionAccepted = PMSetResolution(fPageFormat, &wanted) == kPMNoError;
  if (fResolutionAccepted) {
    fResolution = r;
    return;
  }
  // Set before the second try, so that it is what remains when 300 is refused as well.
  // fResolutionAccepted is true if either try took: 1200 refused and 300 accepted leaves 300 and
  // true.
  fResolution = 72;
  wanted = PMResolution{300, 300};
  fResolutionAccepted = PMSetResolution(fPageFormat, &wanted) == kPMNoError;
  if (fResolutionAccepted) fResolution = 300;
}

// The adjusted rectangles are in units of the format's resolution, so dividing by fResolution
// gives inches: 2400 units at 300 are 8 inches. Call it after setPrinterResolution, or the divisor
// and the rectangles disagree.
void Tprinter::determinePageSize() {
  PMSessionValidatePageFormat(fSession, fPageFormat, nullptr);
  PMRect page{}, paper{};
  PMGetAdjustedPageRect(fPageFormat, &page);
  PMGetAdjustedPaperRect(fPageFormat, &paper);
  const auto res = static_cast<float>(fResolution);
  const struct {
    float value;
    float* field;
    COLLAB_MSG id;
  } sizes[] = {
      {float(page.right - page.left) / res, &fPageWidth, kIMpageWidth},
      {float(page.bottom - page.top) / res, &fPageHeight, kIMpageHeight},
      {float(paper.right - paper.left) / res, &fPaperWidth, kIMpaperWidth},
      {float(paper.bottom - paper.top) / res, &fPaperHeight, kIMpaperHeight},
  };
  for (const auto& s : sizes) {
    if (*s.field == s.value) continue;
    *s.field = s.value;
    // The field is stored before the post, so a reader of this id gets the new size. Sizes further
    // down the table may still be the old ones at that moment.
    CoPostMessage(s.id);
  }
}

void Tprinter::centerPicture() {
  PMRect page{};
  PMGetAdjustedPageRect(fPageFormat, &page);
  // At least 1, as the resolution is a divisor below and may be 0 in the map.
  const std::int64_t xdpi = std::max<std::int64_t>(1, std::int64_t(fOutputMap.fXResolution));
  const std::int64_t ydpi = std::max<std::int64_t>(1, std::int64_t(fOutputMap.fYResolution));
  // The image's size is first brought to printing units, then half of it is taken from the page's
  // centre. For a page from 0 to 2400 at 300 and an image of 600 pixels at 150 dpi: 1200 - 300 *
  // 600 / 150 / 2 = 600.
  const std::int64_t x = std::int64_t((page.left + page.right) * 0.5) -
                         std::int64_t(fResolution) * fOutputMap.fWidth / xdpi / 2;
  const std::int64_t y = std::int64_t((page.top + page.bottom) * 0.5) -
                         std::int64_t(fResolution) * fOutputMap.fHeight / ydpi / 2;
  // An image larger than the page would start at a negative origin; held at 0, it runs over at the
  // right and bottom instead.
  fOriginX = static_cast<std::int16_t>(std::max<std::int64_t>(0, x));
  fOriginY = static_cast<std::int16_t>(std::max<std::int64_t>(0, y));
}

void Tprinter::SetColorTable() {
  PixMapHandle pm = fPict.GetPixMapHandle();
  if (pm == nullptr || fOutputMap.fType == kTypeXRGB8) return;
  // Line art draws 1 black, as the standard table has it.
  CTabHandle table = NumColorEntriesNeeded(fOutputMap.fType) == 2
                         ? GetCTable(33)
                         : CPictBase::NewColorTable(fOutputMap, fOutputMap.fPalette);
  // The new table is made before the old one goes, so a failure leaves the map with the table it
  // had.
  if (table == nullptr) return;
  // This runs in postInit and again for each band drawn; without the disposal the replaced tables
  // would pile up over a page.
  DisposeCTable((*pm)->pmTable);
  (*pm)->pmTable = table;
}

std::int16_t Tprinter::postInit() {
  // Checked before anything is allocated or the page is begun, so this refusal leaves nothing to
  // undo.
  if (fOutputMap.fBytesPerRow > kMaxRowBytes) return 71;
  if (!fPict.Create(fOutputMap)) return 70;
  SetColorTable();
  fLinesDrawn = 0;
  // Raised before the page is begun, so postTerm calls PMSessionEndPage after a failed begin too.
  fPageOpen = true;
  // Puts the resolution into the format again before the page is measured. If it is refused now,
  // fResolution falls back and the sizes, origin and scaling below follow it.
  setPrinterResolution(fResolution);
  determinePageSize();
  OSStatus error = PMSessionBeginPage(fSession, fPageFormat, nullptr);
  // The begin call can succeed while the session already holds an error, such as a cancel, so both
  // are asked.
  if (error == kPMNoError) error = PMSessionError(fSession);
  if (error != kPMNoError) return error == kPMCancel ? 1 : -1;
  centerPicture();
  return 0;
}

std::int16_t Tprinter::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t checked = Tdest::postGetImage(count, out);
  if (checked != 0) return checked;
  // An empty band is a success that draws nothing and leaves fLinesDrawn alone.
  if (*count <= 0) return 0;
  PixMapHandle pm = fPict.GetPixMapHandle();
  if (pm == nullptr) return 70;
  const std::int32_t lines = *count;
  const std::int64_t bytes = std::int64_t(lines) * fOutputMap.fBytesPerRow;
  std::uint8_t* band = out->buf8(0, 0);
  // Line-art lines carry 1 for white; the drawing takes 1 for black.
  if (fOutputMap.fType >= kTypeLineArtAligned && fOutputMap.fType <= kTypeThresholdedAligned) {
    // Inverts in place and over whole rows, padding included, so the pipe's buffer holds the
    // drawing's polarity from here on.
    for (std::int64_t i = 0; i < bytes; ++i) band[i] = static_cast<std::uint8_t>(~band[i]);
  }
  // The bounds start at 0 for each band because the map points at the band's first line; the place
  // on the page comes from the destination alone.
  const Rect bounds{0, 0, static_cast<SInt16>(lines), static_cast<SInt16>(fOutputMap.fWidth)};
  CPictBase::SetPixMapInfo(fOutputMap, pm, band, bounds);
  SetColorTable();
  const std::int64_t xdpi = std::max<std::int64_t>(1, std::int64_t(fOutputMap.fXResolution));
  const std::int64_t ydpi = std::max<std::int64_t>(1, std::int64_t(fOutputMap.fYResolution));
  // 16-bit coordinates, saturated: what lies that far is off the paper.
  const auto clamp16 = [](std::int64_t v) {
    return static_cast<SInt16>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
  };
  const auto scaleX = [&](std::int64_t v) { return clamp16(v * fResolution / xdpi + fOriginX); };
  const auto scaleY = [&](std::int64_t v) { return clamp16(v * fResolution / ydpi + fOriginY); };
  const Rect destination{scaleY(fLinesDrawn), scaleX(bounds.left),
                         scaleY(std::int64_t(fLinesDrawn) + lines), scaleX(bounds.right)};
  const OSStatus drawn = PMSessionDrawPixMap(fSession, **pm, destination);
  std::int16_t result = 0;
  if (drawn == kPMMemoryError) {
    result = 70;
  } else if (drawn == kPMInvalidParameter || drawn == kPMOutOfScope) {
    result = 22;
  } else {
    // For other outcomes of the draw the session's error decides, which is where a cancel during
    // the band shows up.
    result = SessionResult(PMSessionError(fSession));
  }
  // Counted after a failed draw as well, so a later band keeps its own place on the page.
  fLinesDrawn += lines;
  return result;
}

// Does nothing unless a page is open, so a second call returns 0 without ending the page again.
std::int16_t Tprinter::postTerm() {
  if (!fPageOpen) return 0;
  PMSessionEndPage(fSession);
  fPageOpen = false;
  return SessionResult(PMSessionError(fSession));
}

COLLAB_VALUE Tprinter::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMprinterPageOpen:
      return fPageOpen ? 1 : 0;
    case kIMprinterResolution:
      return fResolution;
    case kIMprinterLowResolution: {
      PMPrinter printer = nullptr;
      UInt32 count = 0;
      if (PMSessionGetCurrentPrinter(fSession, &printer) != kPMNoError ||
          PMPrinterGetPrinterResolutionCount(printer, &count) != kPMNoError) {
        return 72;
      }
      // The printer's resolutions are indexed from 1, hence the inclusive end. One that lists
      // exactly 216 x 216 gives 216; without it, or without a printer to ask, the answer is 72.
      for (UInt32 i = 1; i <= count; ++i) {
        PMResolution r{};
        if (PMPrinterGetIndexedPrinterResolution(printer, i, &r) == kPMNoError && r.hRes == 216 &&
            r.vRes == 216) {
          return 216;
        }
      }
      return 72;
    }
    case kIMpaperWidth:
      return InchesToFixed(fPaperWidth);
    case kIMpaperHeight:
      return InchesToFixed(fPaperHeight);
    case kIMpageWidth:
      return InchesToFixed(fPageWidth);
    case kIMpageHeight:
      return InchesToFixed(fPageHeight);
    default:
      return 0;
  }
}

// The resolution is the one value that can be put. What is read back may differ from it, since a
// refused value is replaced by 300 or 72.
void Tprinter::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMprinterResolution && value != fResolution) {
    setPrinterResolution(static_cast<std::int32_t>(value));
  }
}

/*
 * Keeps a scanned image in one memory block, a header followed by the lines, so that later passes
 * can read it again instead of pulling it from upstream. fMode steers this: in 0 lines are stored
 * as they pass through getImage, in 1 postInit has Fill take them all at once, 3 serves the stored
 * image, 4 a window of it, and 5 lets lines through unstored. fRead and fWrite are byte offsets
 * into the block and start behind the header. Board messages arriving around the passes flush the
 * block or change the mode, and the next init acts on what they left.
 */
#include "scanner/pipeline/model/TnoRescanCache.h"
#include "scanner/pipeline/model/TnoRescanCacheParts.h"

#include "platform/carbon/MacMemory.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/services/UtilsQRN.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr std::int64_t kPage = 4096;

// A published id also needs a case in CoPublisherGetValue or CoPublisherPutValue; without one,
// reads give 0 and writes are dropped.
const COLLAB_MSG kPublished[] = {kIMcachedPageWidth,
                                 kIMcachedPageHeight,
                                 kIMcacheResolution,
                                 kIMcurrentPageADFMultiPagePreview,
                                 kIMtotalPagesADFMultiPagePreview,
                                 kIMpageFromCache,
                                 kIMcacheValid,
                                 kIMcacheReset,
                                 kIMcacheEnabled,
                                 kIMcacheData,
                                 kIMcacheReserved,
                                 kIMcacheCommitted,
                                 kIMcacheGrowStep,
                                 kIMnoRescanActive,
                                 kIMautoSelectRect};
// Each id here has its case in CoReceiveMessage, and a new one has to be added in both places.
const COLLAB_MSG kHeard[] = {kIMpreviewScan,  kIMzoomScan,   kIMdemoireEnabled, kIMpassBegin,
                             kIMprepareFinal, kIMloadPage,   kIMresetPageInfo,  kIMphotosAdded,
                             kIMerrorCode,    kIMflushCache, kIMrescanCapable,  kIMfinishPass};

}  // namespace

using no_rescan_cache::Trunc;

TnoRescanCache::TnoRescanCache(cCollabMap* board) : TransformSW(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

TnoRescanCache::~TnoRescanCache() {
  // Unpublishing comes first, because kIMcacheData gives out the raw address of the block that
  // Release frees.
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  Release();
  RemoveCacheFiles();
}

// ---- Memory -------------------------------------------------------------------

bool TnoRescanCache::Reserve(std::int64_t bytes) {
  // The old block goes first, so the two never take up memory together. After a failure there is
  // no block and both sizes are 0.
  Release();
  if (bytes <= 0 || !orv::carbon::MayAllocate(bytes)) return false;
  fCache.reset(new (std::nothrow) std::uint8_t[std::size_t(bytes)]);
  if (fCache == nullptr) return false;
  fReserved = bytes;
  return true;
}

void TnoRescanCache::Release() {
  fCache.reset();
  fReserved = fCommitted = 0;
}

void TnoRescanCache::flush() {
  // Mode 5 survives a flush, and so does everything else here. In other modes the block is dropped
  // and the mode falls back to 1 for a copy scan or 0 otherwise; clearing fApplied lets crop and
  // deskew run on the next image.
  if (fMode == 5) return;
  Release();
  fWrite = fRead = kHeader;
  fLines = 0;
  fEmpty = 1;
  fMode = Int(kIMcopyScanEnabled) != 0 ? 1 : 0;
  fApplied = 0;
  CoPutValue(kIMscanOffset, Tpoint());
  CoPutValue(kIMdeskewOffset, Tpoint());
}

void TnoRescanCache::PassThrough(bool on) {
  fBypass = on ? 1 : 0;
  fEnabled = on ? 0 : 1;
}

// ---- The pass -----------------------------------------------------------------

std::int16_t TnoRescanCache::init() {
  fLinesDelivered = 0;
  fLines = 0;
  fRead = fWrite = kHeader;
  fOffsetX = fOffsetY = fCentreX = fCentreY = 0;
  fCropMap = fRotatedMap = fOutputMap = fInputMap;
  fRunning = 1;
  if (fEnabled == 0 || OneBit()) return Transform::init();
  // Without a block, postInit is where one gets reserved. If there is still none after
  // Transform::init succeeds, caching is switched off and the pass fails.
  if (fCache == nullptr) {
    const std::int16_t result = Transform::init();
    if (result != 0) {
      fRunning = 0;
      return result;
    }
    if (fCache == nullptr) {
      fEnabled = 0;
      return kivra_error::kOutOfMemory;
    }
  } else if (Int(kIMscanMode) == 16) {
    fMode = 3;
  }
  if (fMode <= 0) {
    // The header takes the preview flag from the board through a copy, so fOutputMap itself stays
    // unchanged.
    TransformMap described = fOutputMap;
    described.fPreview = static_cast<std::uint8_t>(Int(kIMisPreview));
    std::uint8_t header[kHeader];
    described.WriteStoredForm(header);
    std::memcpy(fCache.get(), header, kHeader);
    fWrite = kHeader;
    fLineBytes = fOutputMap.fBytesPerRow;
    // The geometry's resolution after scaling: 300 at 50 percent gives 150.
    fResolutionLimit = Trunc(Int(kIMgeomResolution) * CoGetDouble(kIMpercentScale) / 100);
    return 0;
  }
  if ((fMode == 3 || fMode == 4) && fEmpty == 0) {
    if (fPageFromFile == 0) fRead = kHeader;
    // A window is cut from the stored image if one is already active, or after a zoom when the
    // source cannot rescan or the cache is preferred.
    if (fMode == 4 || (fZoomed != 0 && (fRescanCapable == 0 || fPreferCache != 0))) {
      TrectBase r;
      CoGetValue(kIMscanRect, &r);
      r = InputPixels(r, 0.0);
      // The corner is clamped before the size, so the window cannot reach past the stored image:
      // in a width of 2550, a left edge of 2400 leaves at most 150 pixels.
      r.left = std::clamp(r.left, 0, fInputMap.fWidth);
      r.top = std::clamp(r.top, 0, fInputMap.fHeight);
      fOutputMap.width(std::clamp(r.Width(), 0, fInputMap.fWidth - r.left));
      fOutputMap.height(std::clamp(r.Height(), 0, fInputMap.fHeight - r.top));
      if (Int(kIMskipAnalysis) == 0) {
        // Moves to the window's first pixel. With 7650 bytes per row and 3 per pixel, top 10 and
        // left 20 add 76500 + 60 = 76560 bytes.
        fRead += std::int64_t(r.top) * fInputMap.fBytesPerRow +
                 std::int64_t(r.left) * fInputMap.fBytesPerPixel;
      }
      if (fMode == 3) fMode = 4;
    }
    fWrite = std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
    return 0;
  }
  return fLastError != 0 ? 1 : 0;
}

std::int16_t TnoRescanCache::postInit() {
  if (fBypass != 0 || OneBit()) return 0;
  fLines = 0;
  // Above 300 the chunk is a tenth of the resolution, so 600 gives 60 lines, while 300 gives 300.
  // If the height divided by the chunk is 2 or less, one chunk takes the whole image: 800 / 300 is
  // 2, so the chunk becomes 800.
  fChunk = fOutputMap.fYResolution > 300 ? fOutputMap.fYResolution / 10 : fOutputMap.fYResolution;
  if (fChunk <= 0 || fOutputMap.fHeight / fChunk <= 2) fChunk = fOutputMap.fHeight;
  if (fCurrentPage > fPagesSaved || fCache == nullptr) {
    const std::int64_t size = std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
    // This rounds up to a multiple of 4096 that is always larger than size: 8191 bytes give 8192,
    // and 8192 give 12288.
    const std::int64_t rounded = kPage * ((size + kPage) / kPage);
    fStep = std::int64_t(fChunk) * fOutputMap.fBytesPerRow;
    if (!Reserve(rounded)) {
      Release();
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    fCommitted = std::min(fReserved, fStep + kHeader);
  }
  // In mode 1 the whole image is taken in here, before the first getImage of the pass.
  return fMode == 1 ? Fill() : 0;
}

std::int16_t TnoRescanCache::Fill() {
  std::uint8_t header[kHeader];
  fOutputMap.WriteStoredForm(header);
  std::memcpy(fCache.get(), header, kHeader);
  fWrite = kHeader;
  fLineBytes = fOutputMap.fBytesPerRow;
  std::int32_t n = fChunk;
  std::int16_t result = 0;
  while (n > 0 && fLines < fInputMap.fHeight) {
    n = std::min(n, fInputMap.fHeight - fLines);
    // The full block is already allocated, so fCommitted is only a mark that moves up with the
    // lines, and each move posts progress. Lines that would pass fReserved drop the whole cache
    // and end with 2.
    if (fWrite + n * fLineBytes > fCommitted) {
      if (fWrite + n * fLineBytes > fReserved) {
        n = 0;
        flush();
        result = 2;
        break;
      }
      fCommitted = fWrite + n * fLineBytes;
      CoPostMessage(kIMpercentDone);
    }
    if (Int(kIMcancel) != 0) {
      result = 1;
      break;
    }
    // This buffer lies directly over the cache at fWrite, so upstream writes its lines into place
    // without a further copy.
    Tbuffer lines(&fInputMap, n, fCache.get() + fWrite);
    std::int32_t got = n;
    result = fUpstream != nullptr ? fUpstream->getImage(&got, &lines) : 0;
    if (result != 0) break;
    fWrite += std::int64_t(got) * fLineBytes;
    fLines += got;
    // A short delivery is followed by a request for a full chunk again; an empty one ends the
    // loop.
    if (got < n) n = got > 0 ? fChunk : 0;
  }
  // Upstream is ended on errors and cancels too, hence before the result is looked at.
  if (fUpstream != nullptr) fUpstream->term();
  if (result != 0) return result;
  // Upstream stopped early, so both maps shrink to the lines that really arrived.
  if (fLines < fInputMap.fHeight) {
    fInputMap.height(fLines);
    fOutputMap = fInputMap;
  }
  fLines = 0;
  if (fApplied == 0 && Int(kIMskipAnalysis) == 0) result = ApplyCropDeskew();
  fMode = 3;
  fEmpty = 0;
  return result;
}

std::int16_t TnoRescanCache::CopyLines(const Tbuffer& lines, std::int32_t count) {
  const std::int64_t bytes = std::int64_t(count) * fOutputMap.fBytesPerRow;
  if (fWrite + bytes > fReserved || fCache == nullptr) {
    fMode = 3;
    // The heights are taken from fLines before flush sets it to 0.
    fInputMap.height(fLines);
    fOutputMap.height(fLines);
    flush();
    return kivra_error::kOutOfMemory;
  }
  fCommitted = std::max(fCommitted, fWrite + bytes);
  std::memcpy(fCache.get() + fWrite, lines.data(), std::size_t(bytes));
  fWrite += bytes;
  fLines += count;
  return 0;
}

std::int16_t TnoRescanCache::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0) return kivra_error::kProgrammer;
  if (fBypass != 0 || OneBit() || fMode == 5 || fEnabled == 0) {
    return TransformSW::getImage(count, out);
  }
  const std::int32_t left = std::max(0, fOutputMap.fHeight - fLinesDelivered);
  // Storing mode: the caller gets the lines from upstream and a copy goes into the cache.
  if (fMode == 0) {
    *count = std::min(*count, left);
    std::int16_t result = TransformSW::getImage(count, out);
    if (result != 0) return result;
    if (*count > 0) {
      result = CopyLines(*out, *count);
      if (result != 0) {
        *count = 0;
        return result;
      }
    }
    // The image is complete at its full height or when upstream has no more lines. The maps are
    // then cut to what was stored and mode 3 takes over, so later passes read from the block.
    if (fLines >= fInputMap.fHeight || *count == 0) {
      if (*count == 0 && fUpstream != nullptr) fUpstream->term();
      fInputMap.height(fLines);
      fOutputMap.height(fLines);
      // The value -1 marks a failed crop or deskew; for the rest of the pass, mode 3 then answers
      // with 0 lines.
      if (fApplied == 0 && ApplyCropDeskew() != 0) fLines = -1;
      if (Int(kIMadfEnabled) != 0) ++fPagesScanned;
      fMode = 3;
      fEmpty = 0;
    }
    return 0;
  }
  if (fMode == 3 && fLines == -1) {
    *count = 0;
    return 0;
  }
  if (fMode != 3 && fMode != 4) {
    *count = 0;
    return 0;
  }
  if (out == nullptr || out->data() == nullptr) return 2;
  std::int32_t n = std::min(*count, left);
  if (n == 0 && *count == 1 && fMode == 4 && fLinesDelivered > 0) {
    // A request for one more line in window mode gets the last one again.
    fRead -= fLineBytes;
    --fLinesDelivered;
    n = 1;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // A row that would run past the end of the block shortens the answer; pages loaded from a file
    // are exempt from this test.
    if (fRead + fOutputMap.fBytesPerRow > fReserved && fLoadedFromFile == 0) {
      n = i;
      break;
    }
    // Only the output row is copied, but fRead advances by the full stored line, so a narrow
    // window stays in its column.
    std::memcpy(out->buf8(0, i), fCache.get() + fRead, std::size_t(fOutputMap.fBytesPerRow));
    fRead += fLineBytes;
  }
  *count = n;
  fLinesDelivered += n;
  return 0;
}

std::int16_t TnoRescanCache::term() {
  std::int16_t result = preTerm();
  // Noted before upstream ends and postTerm runs, so it describes the pass that is finishing.
  const bool cached = fEnabled != 0 && fCache != nullptr;
  // Upstream ends with every pass, the cached ones too: the scanner's scan
  // (and its lock) ends here. Only a pass without a cache takes its map.
  if (fUpstream != nullptr) {
    const std::int16_t up = fUpstream->term();
    if (result == 0) result = up;
    if (!cached) {
      fInputMap = *fUpstream->getOutputMap();
      fOutputMap.height(fInputMap.fHeight);
    }
  }
  // Once lines have been stored, the next preview message may clear the cache again.
  if (fWrite > kHeader) fPreviewHandled = 0;
  const std::int16_t post = postTerm();
  if (result == 0) result = post;
  RestoreAdapterSwitches();
  if (fDoneThisPass != 0) {
    fDoneThisPass = 0;
    CoPostMessage(kIMdropCachedPreview);
  }
  fRunning = 0;
  fLastError = 0;
  return result;
}

std::int16_t TnoRescanCache::delegateToHW(TscanControl* control) {
  // A ThalfControl stops at this stage unless the cache is bypassed; other controls travel on.
  if (dynamic_cast<ThalfControl*>(control) != nullptr && fBypass == 0) return kNegotiationEnds;
  return kControlPassedOn;
}

std::int16_t TnoRescanCache::getPixel(Tpixel& pixel) {
  // Only mode 3 reads from the block, as the offset below assumes that fOutputMap covers the
  // stored image from its first pixel. Other modes and pixels outside go to the base class.
  if (fMode != 3 || fCache == nullptr || pixel.x < 0 || pixel.y < 0 ||
      pixel.x >= fOutputMap.fWidth || pixel.y >= fOutputMap.fHeight) {
    return TransformSW::getPixel(pixel);
  }
  const std::uint8_t* at = fCache.get() + kHeader + std::int64_t(pixel.y) * fLineBytes +
                           std::int64_t(pixel.x) * fOutputMap.fBytesPerPixel;
  const auto sample = [at](int i) {
    std::uint16_t v;
    // Copied byte by byte, because a sample need not lie on an even address.
    std::memcpy(&v, at + 2 * i, 2);
    return v;
  };
  // Samples keep their own range: 16-bit types give 0 to 65535, 8-bit types 0 to 255. Types with
  // one sample repeat it in red, green and blue, and 24 and 26 answer 0.
  switch (fOutputMap.fType) {
    case 24:
    case 26:
      return 0;
    case 5:
    case 8:
    case 9:
      pixel.value.red = sample(0);
      pixel.value.green = sample(1);
      pixel.value.blue = sample(2);
      break;
    case 17:
    case 18:
    case 19:
      pixel.value.red = pixel.value.green = pixel.value.blue = sample(0);
      break;
    case 0:
    case 6:
      pixel.value.red = at[0];
      pixel.value.green = at[1];
      pixel.value.blue = at[2];
      break;
    case 12:
    case 21:
      pixel.value.red = pixel.value.green = pixel.value.blue = at[0];
      break;
    default:
      break;
  }
  return 1;
}

// ---- The board ---------------------------------------------------------------

COLLAB_VALUE TnoRescanCache::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMcachedPageWidth:
      // The size is converted to 300 per inch: 1700 pixels at 200 give 2550. Without a resolution
      // the answer is 0, which avoids the division.
      return fInputMap.fXResolution > 0
                 ? Trunc(300.0 / fInputMap.fXResolution * fInputMap.fWidth + 0.5)
                 : 0;
    case kIMcachedPageHeight:
      return fInputMap.fYResolution > 0
                 ? Trunc(300.0 / fInputMap.fYResolution * fInputMap.fHeight + 0.5)
                 : 0;
    case kIMcacheResolution:
      return fResolutionLimit;
    case kIMcurrentPageADFMultiPagePreview:
      return fCurrentPage;
    case kIMtotalPagesADFMultiPagePreview:
      return fPagesSaved;
    case kIMpageFromCache:
      return fPageFromFile;
    case kIMcacheValid:
      return fEmpty == 0 ? 1 : 0;
    case kIMcacheEnabled:
      return fEnabled;
    case kIMcacheData:
      // The address points at the header, with the lines kHeader bytes further on. It holds only
      // until the next flush or Reserve, so a reader should fetch it anew rather than keep it.
      return fEnabled != 0 && fEmpty == 0 ? reinterpret_cast<COLLAB_VALUE>(fCache.get()) : 0;
    case kIMcacheReserved:
      return static_cast<COLLAB_VALUE>(fReserved);
    case kIMcacheCommitted:
      return static_cast<COLLAB_VALUE>(fCommitted);
    case kIMcacheGrowStep:
      return static_cast<COLLAB_VALUE>(fStep);
    case kIMnoRescanActive:
      return fPreferCache;
    case kIMautoSelectRect:
      return CollabAddress(fAutoSelect);
    default:
      return 0;
  }
}

void TnoRescanCache::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMcurrentPageADFMultiPagePreview:
      PageChange(CollabInt(value));
      break;
    case kIMcacheReset:
      if (value != 0) flush();
      break;
    case kIMcacheEnabled:
      fEnabled = static_cast<std::uint8_t>(value & 0xFF);
      // Both switching on and switching off discard the stored image, except in mode 5.
      flush();
      break;
    case kIMnoRescanActive:
      fPreferCache = static_cast<std::uint8_t>(value & 0xFF);
      break;
    case kIMautoSelectRect:
      if (value != 0)
        std::memcpy(fAutoSelect, CollabRecord<std::int32_t>(value), sizeof fAutoSelect);
      break;
    default:
      break;
  }
}

void TnoRescanCache::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMpreviewScan:
      // The flag lets repeated preview messages clear the cache just once, until term, a cancel or
      // a new page set resets it.
      if (fPreviewHandled == 0) {
        if (fZoomed == 0) {
          flush();
          // flush leaves mode 0, 1 or 5, so a preview always goes on in mode 0 and stores lines as
          // they pass, even for a copy scan.
          if (fMode != 3) fMode = 0;
          fPreviewHandled = 1;
        }
        if (fRunning != 0) CoPostMessage(kIMpassAborted);
        PassThrough(false);
      }
      fZoomed = 0;
      break;
    case kIMzoomScan:
      // If the source can rescan and the cache is not preferred, the zoom is scanned afresh.
      // Otherwise the block stays, and init cuts the window out of it.
      if (fRescanCapable != 0 && fPreferCache == 0) {
        PassThrough(false);
        flush();
      }
      fZoomed = 1;
      break;
    case kIMdemoireEnabled:
      fZoomed = 0;
      break;
    case kIMpassBegin:
      // Undoes the window of an earlier pass; with the output map equal to the input map again,
      // the stored image is served whole.
      if (fMode == 4) {
        fMode = 3;
        fOutputMap = fInputMap;
      }
      break;
    case kIMprepareFinal:
      PrepareFinal();
      break;
    case kIMloadPage:
      if (!LoadPage() && fLastError != 0 && fLastError != 1)
        CoPutValue(kIMerrorCode, kivra_error::kWriteFailed);
      break;
    case kIMresetPageInfo:
      RemoveCacheFiles();
      fPagesSaved = fPagesScanned = fPageLoaded = 0;
      fCurrentPage = 1;
      fSkew = 0.0;
      fLastError = 0;
      fPageFromFile = 0;
      fDeep = static_cast<std::uint8_t>(Int(kIMdeepPixelEnabled));
      // This has to come before mode 5 is set below, since flush does nothing in that mode.
      flush();
      CoPostMessage(kIMcachePageChanged);
      fZoomed = 0;
      fMode = 5;
      break;
    case kIMphotosAdded:
      fPhotoBudget = Int(kIMnumberOfPhotos);
      break;
    case kIMerrorCode:
      fLastError = Int(kIMerrorCode);
      // Codes 0 and 1 leave the block alone; 1 is what Fill returns on a cancel. Higher codes
      // discard it.
      if (fLastError > 1) flush();
      // A preview cancelled before its first line leaves nothing cached:
      // the next preview starts the cache anew.
      if (fLastError == kivra_error::kCancelled) fPreviewHandled = 0;
      break;
    case kIMflushCache:
      flush();
      break;
    case kIMrescanCapable:
      fRescanCapable = static_cast<std::uint8_t>(CoGetValue(kIMrescanCapable) & 0xFF);
      break;
    case kIMfinishPass:
      fFinish = 1;
      break;
    default:
      break;
  }
}

/*
 * Keeps a small 16-bit copy of the cached page, with equal resolution both ways and sides padded
 * to multiples of 8, and offers it on the board as kIMretinexCache. postInit decides whether a
 * pass takes part, postTerm builds the copy through a temporary memory view, and messages discard
 * it when it no longer fits the page. fInvalid guards the copy: it drops to 0 only after the last
 * step of the build. A flush also posts kIMretinexSpoolInvalidate, on which Tretinex drops its
 * mask.
 */
#include "scanner/enhance/TretinexListener.h"

#include "platform/carbon/MacMemory.h"
#include "platform/win32compat/Win32Memory.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/enhance/MaskScaling.h"
#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr COLLAB_MSG kPublished[] = {kIMretinexCache, kIMretinexCacheResolution,
                                     kIMretinexResolution, kIMretinexCachePadX,
                                     kIMretinexCachePadY};
constexpr COLLAB_MSG kSubscribed[] = {
    kIMzoomScan,          kIMresetPageInfo,      kIMprepareFinal,    kIMpreviewRequested,
    kIMretinexCacheFlush, kIMsmallAngleRotation, kIMfullPreviewShown};

bool OneBit(const TransformMap& map) {
  return map.fType == kTypeLineArt || map.fType == kTypeThresholded;
}

}  // namespace

TretinexListener::TretinexListener(cCollabMap* board) : TxyScaleListener(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribeAndUpdate(kIMfinalResolution);
  CoSubscribeAndUpdate(kIMpercentScale);
  for (COLLAB_MSG id : kSubscribed) CoSubscribe(id);
}

TretinexListener::~TretinexListener() {
  Unmap();
  for (COLLAB_MSG id : kSubscribed) CoCancelSubscription(id);
  CoCancelSubscription(kIMpercentScale);
  CoCancelSubscription(kIMfinalResolution);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE TretinexListener::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMretinexCache:
      // Hands out a pointer to the member itself, and only while the copy is complete. The next
      // flush empties the buffer behind it, so a reader should ask again rather than keep it.
      return fInvalid == 0 ? reinterpret_cast<COLLAB_VALUE>(&fCache) : 0;
    case kIMretinexCacheResolution:
      return fCacheResolution;
    case kIMretinexResolution:
      return fFinalResolution;
    case kIMretinexCachePadX:
      return fPadX;
    case kIMretinexCachePadY:
      return fPadY;
    default:
      return 0;
  }
}

// Writes are ignored, as the published values follow from the page and the resolutions.
void TretinexListener::CoPublisherPutValue(COLLAB_MSG, COLLAB_VALUE) {}

void TretinexListener::recomputeFinalResolution() {
  const double output =
      double(CollabInt(CoGetValue(kIMfinalResolution))) * CoGetDouble(kIMpercentScale) / 100.0;
  // Rounds to whole dpi first, then divides as integers: 600 dpi at 50 per cent gives 300, and 300
  // / 8 gives 37.
  fFinalResolution = static_cast<std::int32_t>(output + 0.5) / 8;
}

void TretinexListener::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMzoomScan:
      fZoomed = 1;
      return;
    case kIMfinalResolution:
    case kIMpercentScale:
      recomputeFinalResolution();
      return;
    case kIMresetPageInfo:
      // The test spares listeners a second invalidate message when there is nothing to discard.
      if (fInvalid == 0) flush();
      fZoomed = 0;
      return;
    case kIMprepareFinal:
    case kIMfullPreviewShown:
      fZoomed = 0;
      return;
    case kIMsmallAngleRotation:
      // A rotation matters here only while zoomed with several photos enabled; otherwise the copy
      // is kept.
      if (fZoomed != 0 && CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0) flush();
      return;
    case kIMpreviewRequested:
      fPreviewRequested = 1;
      return;
    default:
      if (fInvalid == 0) flush();
      return;
  }
}

// fViewLines wraps the memory of fView, so it has to go before the view is unmapped. Calling this
// with no view is harmless.
void TretinexListener::Unmap() {
  fViewLines.reset();
  if (fView != nullptr) UnmapViewOfFile(fView);
  fView = nullptr;
}

void TretinexListener::flush() {
  Unmap();
  fCache.resize(0);
  fLineCounter = 0;
  fInvalid = 1;
  fPadX = fPadY = 0;
  CoPostMessage(kIMretinexSpoolInvalidate);
}

std::int16_t TretinexListener::postInit() {
  const bool preview = CollabInt(CoGetValue(kIMisPreview)) != 0;
  // A preview takes part even with kIMretinexEnabled off, so the copy exists if the setting is
  // switched on later.
  const bool active = (fPreviewRequested != 0 || CollabInt(CoGetValue(kIMscanMode)) == 2) &&
                      fInputMap.fFormat == kFormat16Bit &&
                      (CollabInt(CoGetValue(kIMretinexEnabled)) != 0 || preview) &&
                      CollabInt(CoGetValue(kIMadfEnabled)) == 0 && !OneBit(fInputMap);
  fBypass = active ? 0 : 1;
  fLineCounter = 0;
  if (!active) return 0;
  if (preview && fZoomed == 0) {
    // A zoomed preview leaves the value alone, so it keeps describing the full preview.
    fCacheResolution = std::min(fInputMap.fXResolution, fInputMap.fYResolution);
  }
  // Images under 3 pixels a side only skip the pass and leave an existing copy in place; a
  // resolution of 24 dpi or less also discards it.
  if (fInputMap.fWidth < 3 || fInputMap.fHeight < 3 || fOutputMap.fWidth < 3 ||
      fOutputMap.fHeight < 3) {
    fBypass = 1;
  } else if (fInputMap.fXResolution <= 24 || fInputMap.fYResolution <= 24) {
    fBypass = 1;
    if (fInvalid == 0) flush();
  }
  return 0;
}

std::int16_t TretinexListener::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  fLineCounter += *count;
  // While the copy is still to be built, the count is held at the input height.
  if (fInvalid != 0) fLineCounter = std::min(fLineCounter, fInputMap.fHeight);
  return 0;
}

// Copies the page into pagefile-backed memory, so that postTerm works on its own lines and not on
// the cache. On success the caller must call Unmap; 2 stands for too little memory or an
// incomplete page, 11 for other mapping errors.
std::int16_t TretinexListener::allocateAndCopyCache() {
  const auto* page = reinterpret_cast<const std::uint8_t*>(CoGetValue(kIMcacheData));
  if (page == nullptr) return 2;
  if (fInvalid == 0) flush();
  fViewMap = TransformMap::ReadStoredForm(page);
  const std::int64_t bytes = std::int64_t(fViewMap.fHeight) * fViewMap.fBytesPerRow;
  HANDLE mapping = nullptr;
  // The size is passed in the low 32 bits alone, hence the upper limit. Setting the error by hand
  // sends a refusal through the same check as a failed system call.
  if (bytes <= 0xFFFFFFFFLL && orv::carbon::MayAllocate(bytes)) {
    mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                static_cast<DWORD>(std::max<std::int64_t>(bytes, 0)), nullptr);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (mapping != nullptr) fView = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (fView == nullptr) {
    const DWORD error = GetLastError();
    fBypass = 1;
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? 2 : 11;
  }
  fViewLines = std::make_unique<Tbuffer>(&fViewMap, fViewMap.fHeight, fView);
  // The page is read only as far as the no-rescan cache has committed it.
  const auto committed = static_cast<std::int64_t>(CoGetValue(kIMcacheCommitted));
  // The page begins with its stored map, and the lines follow directly after it.
  const std::uint8_t* lines = page + TransformMap::kStoredSize;
  for (std::int32_t y = 0; y < fViewMap.fHeight; y += kBlockLines) {
    const std::int32_t n = std::min(kBlockLines, fViewMap.fHeight - y);
    const std::int64_t from = std::int64_t(y) * fViewMap.fBytesPerRow;
    const std::int64_t size = std::int64_t(n) * fViewMap.fBytesPerRow;
    // Checked before each block is read, because touching uncommitted memory would fault. A page
    // that stops short is given up whole.
    if (TransformMap::kStoredSize + from + size > committed) {
      Unmap();
      return 2;
    }
    std::memcpy(static_cast<std::uint8_t*>(fView) + from, lines + from, std::size_t(size));
  }
  return 0;
}

std::int16_t TretinexListener::postTerm() {
  const std::int16_t base = TransformSW::postTerm();
  // An existing copy is kept: a new one is built only after a flush, and only from a finished,
  // valid cache.
  if (fBypass != 0 || fInvalid == 0 || CollabInt(CoGetValue(kIMabortRequested)) != 0 ||
      CollabInt(CoGetValue(kIMcacheValid)) == 0) {
    return base;
  }
  const std::int16_t copied = allocateAndCopyCache();
  if (copied != 0) return copied;
  const TransformMap& page = fViewMap;
  double x = 1;
  TransformMap square = page;
  if (page.fXResolution != page.fYResolution && page.fXResolution > 0) {
    x = double(page.fYResolution) / double(page.fXResolution);
    square.fXResolution = page.fYResolution;
  }
  // The width is scaled to the vertical resolution and the height follows its rounding. A page of
  // 1001 x 2000 at 600 x 300 dpi gives x = 0.5, h = 501 and l = 2001.
  const auto h = static_cast<std::int32_t>(0.5 + page.fWidth * x);
  const auto l = static_cast<std::int32_t>(double(h) * page.fHeight / (page.fWidth * x));
  // Fills up to the next multiple of 8, with 0 if already there: 501 gets 3 to reach 504, and 2001
  // gets 7 to reach 2008.
  fPadX = 7 - (h + 7) % 8;
  fPadY = 7 - (l + 7) % 8;
  recomputeFinalResolution();
  const double xInches = double(page.fWidth - h) / std::max(page.fXResolution, 1);
  const double yInches = double(page.fHeight - l) / std::max(page.fYResolution, 1);
  const bool resample = xInches * 100 > 1 || yInches * 100 >= 1;
  square.width(h);
  square.height(l);
  fCacheMap = square;
  fCacheMap.width(h + fPadX);
  fCacheMap.height(l + fPadY);
  if (!fCache.resize(fCacheMap.fHeight)) {
    Unmap();
    return 2;
  }
  // The image goes into the cache's top left corner, then the padding.
  TransformMap inner = square;
  // The inner image is narrower than the cache but must use its row length, or each line would
  // start at the wrong place.
  inner.fBytesPerRow = fCacheMap.fBytesPerRow;
  if (resample && page.fWidth >= 1 && page.fHeight >= 2) {
    if (!orv::enhance::ResampleImage(static_cast<const std::uint8_t*>(fView), page, fCache.data(),
                                     inner, this)) {
      Unmap();
      fCache.resize(0);
      return 2;
    }
  } else {
    for (std::int32_t y = 0; y < l; ++y) {
      // Lines beyond the page's end repeat its last line.
      std::memcpy(fCache.buf8(0, y), fViewLines->buf8(0, std::min(y, page.fHeight - 1)),
                  std::size_t(std::min(h, page.fWidth)) * page.fBytesPerPixel);
    }
  }
  Unmap();
  const std::int32_t n = fCacheMap.fSamplesPerPixel;
  for (std::int32_t y = 0; y < fCacheMap.fHeight; ++y) {
    std::uint16_t* line = fCache.buf16(0, y);
    // Rows below the image copy row l - 1, which already has its right padding because the loop
    // runs from the top down. Repeating edge pixels avoids a false dark border in the mask.
    if (y >= l) {
      std::memcpy(line, fCache.buf16(0, l - 1), std::size_t(fCacheMap.fBytesPerRow));
      continue;
    }
    for (std::int32_t px = h; px < h + fPadX; ++px) {
      for (std::int32_t c = 0; c < n; ++c) line[px * n + c] = line[(h - 1) * n + c];
    }
  }
  // Set last, so that the returns above leave the copy unpublished.
  fInvalid = 0;
  fZoomed = 0;
  return base;
}

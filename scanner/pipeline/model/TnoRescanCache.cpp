#include "scanner/pipeline/model/TnoRescanCache.h"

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
constexpr std::int32_t kMaxFileDimension = 1 << 20;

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
const COLLAB_MSG kHeard[] = {kIMpreviewScan,  kIMzoomScan,   kIMdemoireEnabled, kIMpassBegin,
                             kIMprepareFinal, kIMloadPage,   kIMresetPageInfo,  kIMphotosAdded,
                             kIMerrorCode,    kIMflushCache, kIMrescanCapable,  kIMfinishPass};

std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

// `pixels` at `dpi` counted at 300 dpi, rounded.
std::int32_t At300(std::int32_t pixels, std::int32_t dpi) {
  return Trunc(pixels * 300.0 / dpi + 0.5);
}

}  // namespace

TnoRescanCache::TnoRescanCache(cCollabMap* board) : TransformSW(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

TnoRescanCache::~TnoRescanCache() {
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  Release();
  RemoveCacheFiles();
}

// ---- Memory -------------------------------------------------------------------

bool TnoRescanCache::Reserve(std::int64_t bytes) {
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
    TransformMap described = fOutputMap;
    described.fPreview = static_cast<std::uint8_t>(Int(kIMisPreview));
    std::uint8_t header[kHeader];
    described.WriteStoredForm(header);
    std::memcpy(fCache.get(), header, kHeader);
    fWrite = kHeader;
    fLineBytes = fOutputMap.fBytesPerRow;
    fResolutionLimit = Trunc(Int(kIMgeomResolution) * CoGetDouble(kIMpercentScale) / 100);
    return 0;
  }
  if ((fMode == 3 || fMode == 4) && fEmpty == 0) {
    if (fPageFromFile == 0) fRead = kHeader;
    if (fMode == 4 || (fZoomed != 0 && (fRescanCapable == 0 || fPreferCache != 0))) {
      TrectBase r;
      CoGetValue(kIMscanRect, &r);
      r = InputPixels(r, 0.0);
      r.left = std::clamp(r.left, 0, fInputMap.fWidth);
      r.top = std::clamp(r.top, 0, fInputMap.fHeight);
      fOutputMap.width(std::clamp(r.Width(), 0, fInputMap.fWidth - r.left));
      fOutputMap.height(std::clamp(r.Height(), 0, fInputMap.fHeight - r.top));
      if (Int(kIMskipAnalysis) == 0) {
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
  fChunk = fOutputMap.fYResolution > 300 ? fOutputMap.fYResolution / 10 : fOutputMap.fYResolution;
  if (fChunk <= 0 || fOutputMap.fHeight / fChunk <= 2) fChunk = fOutputMap.fHeight;
  if (fCurrentPage > fPagesSaved || fCache == nullptr) {
    const std::int64_t size = std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
    const std::int64_t rounded = kPage * ((size + kPage) / kPage);
    fStep = std::int64_t(fChunk) * fOutputMap.fBytesPerRow;
    if (!Reserve(rounded)) {
      Release();
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    fCommitted = std::min(fReserved, fStep + kHeader);
  }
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
    Tbuffer lines(&fInputMap, n, fCache.get() + fWrite);
    std::int32_t got = n;
    result = fUpstream != nullptr ? fUpstream->getImage(&got, &lines) : 0;
    if (result != 0) break;
    fWrite += std::int64_t(got) * fLineBytes;
    fLines += got;
    if (got < n) n = got > 0 ? fChunk : 0;
  }
  if (fUpstream != nullptr) fUpstream->term();
  if (result != 0) return result;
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
    if (fLines >= fInputMap.fHeight || *count == 0) {
      if (*count == 0 && fUpstream != nullptr) fUpstream->term();
      fInputMap.height(fLines);
      fOutputMap.height(fLines);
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
    if (fRead + fOutputMap.fBytesPerRow > fReserved && fLoadedFromFile == 0) {
      n = i;
      break;
    }
    std::memcpy(out->buf8(0, i), fCache.get() + fRead, std::size_t(fOutputMap.fBytesPerRow));
    fRead += fLineBytes;
  }
  *count = n;
  fLinesDelivered += n;
  return 0;
}

std::int16_t TnoRescanCache::term() {
  std::int16_t result = preTerm();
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
  if (dynamic_cast<ThalfControl*>(control) != nullptr && fBypass == 0) return kNegotiationEnds;
  return kControlPassedOn;
}

std::int16_t TnoRescanCache::getPixel(Tpixel& pixel) {
  if (fMode != 3 || fCache == nullptr || pixel.x < 0 || pixel.y < 0 ||
      pixel.x >= fOutputMap.fWidth || pixel.y >= fOutputMap.fHeight) {
    return TransformSW::getPixel(pixel);
  }
  const std::uint8_t* at = fCache.get() + kHeader + std::int64_t(pixel.y) * fLineBytes +
                           std::int64_t(pixel.x) * fOutputMap.fBytesPerPixel;
  const auto sample = [at](int i) {
    std::uint16_t v;
    std::memcpy(&v, at + 2 * i, 2);
    return v;
  };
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

// ---- Crop and deskew -----------------------------------------------------------

std::int16_t TnoRescanCache::ApplyCropDeskew() {
  TrectBase sel;
  CoGetValue(kIMgeomRect, &sel);
  const std::int32_t xres = fInputMap.fXResolution;
  const std::int32_t yres = fInputMap.fYResolution;
  TrectBase rect;
  const bool autoCrop = Int(kIMautoCropEnabled) != 0;
  if (fZoomed != 0) {
    rect.bottom = fInputMap.fHeight;
    rect.right = fInputMap.fWidth;
    fSkew = 0.0;
    if (Int(kIMmultiPhotoEnabled) != 0) {
      fSkew = FixToDouble(Int(kIMsmallAngleRotation));
      if (Int(kIMmirror) != 0) fSkew = -fSkew;
    }
  } else {
    fSkew = FixToDouble(Int(kIManalysisSkew));
    CoGetValue(autoCrop ? kIManalysisCropRect : kIManalysisPageRect, &rect);
    if (sel.Width() > 0 && sel.Height() > 0) rect.IntersectRect(sel);
    if (Int(kIMadfEnabled) != 0 && xres > 0 && yres > 0) {
      // A feeder page ends where its lines ended.
      const std::int32_t h = At300(fInputMap.fHeight, yres);
      const std::int32_t w = At300(fInputMap.fWidth, xres);
      rect.IntersectRect(Trect(0, 0, h, w));
      CoPostMessage(kIMpreviewEndedEarly);
      TransformMap described = TransformMap::ReadStoredForm(fCache.get());
      described.width(w);
      described.height(h);
      described.WriteStoredForm(fCache.get());
    }
  }
  const bool straighten = Int(kIMautoStraightenEnabled) != 0 || Int(kIMautoDeskewEnabled) != 0;
  const bool empty = rect.Width() <= 0 || rect.Height() <= 0;
  if ((!autoCrop || empty) && (std::fabs(fSkew) < 0.005 || !straighten)) {
    if (Int(kIMhasPreview) != 0) {
      if (!empty && fZoomed == 0) DoNimboAutoSelect();
    } else {
      CoPostMessage(kIMcachedPageChanged);
    }
    return 0;
  }
  if (empty) rect = Trect(0, 0, fInputMap.fHeight, fInputMap.fWidth);
  if (fZoomed == 0) rect = InputPixels(rect, 0.5);
  rect.left = std::clamp(rect.left, 0, fInputMap.fWidth);
  rect.right = std::clamp(rect.right, rect.left, fInputMap.fWidth);
  rect.top = std::clamp(rect.top, 0, fInputMap.fHeight);
  rect.bottom = std::clamp(rect.bottom, rect.top, fInputMap.fHeight);
  const std::int32_t w = rect.Width();
  const std::int32_t h = rect.Height();
  fCropMap = fInputMap;
  fCropMap.width(w);
  fCropMap.height(h);
  const std::int64_t cropBytes = std::int64_t(h) * fCropMap.fBytesPerRow + kHeader;
  if (!orv::carbon::MayAllocate(cropBytes)) {
    fOutputMap = fInputMap;
    fMode = 3;
    return kivra_error::kOutOfMemory;
  }
  std::unique_ptr<std::uint8_t[]> crop(new (std::nothrow) std::uint8_t[std::size_t(cropBytes)]);
  if (crop == nullptr) {
    fOutputMap = fInputMap;
    fMode = 3;
    return kivra_error::kOutOfMemory;
  }
  const std::uint8_t* source = fCache.get() + kHeader;
  TransformMap sourceMap = fInputMap;
  if (autoCrop || fZoomed == 0) {
    for (std::int32_t y = 0; y < h; ++y) {
      std::memcpy(crop.get() + kHeader + std::int64_t(y) * fCropMap.fBytesPerRow,
                  source + std::int64_t(rect.top + y) * fLineBytes +
                      std::int64_t(rect.left) * fInputMap.fBytesPerPixel,
                  std::size_t(fCropMap.fBytesPerRow));
    }
    source = crop.get() + kHeader;
    sourceMap = fCropMap;
  }
  const double eff = Int(kIMfinalResolution) * CoGetDouble(kIMpercentScale) / 100;
  fOutputMap = sourceMap;
  std::unique_ptr<std::uint8_t[]> result;
  std::int64_t resultBytes = 0;
  bool rotated = false;
  std::int32_t pageW = 0;
  std::int32_t pageH = 0;
  std::int32_t marginX = 0;
  std::int32_t marginY = 0;
  if (fSkew == 0.0 || eff > 1200 || xres > 1200 || yres > 1200) {
    fOffsetX = fOffsetY = 0;
    result = std::move(crop);
    resultBytes = cropBytes;
  } else {
    const double r = fSkew * 3.14159265359 / 180;
    const double c = std::fabs(std::cos(r));
    const double s = std::fabs(std::cos(1.570796326795 - r));
    std::int32_t rw = Trunc(h * s + w * c + 0.5);
    if (rw > 1 && rw % 2 != 0) --rw;
    const std::int32_t rh = Trunc(h * c + w * s + 0.5);
    fRotatedMap = sourceMap;
    fRotatedMap.width(rw);
    fRotatedMap.height(rh);
    fOffsetX = rw - w;
    fOffsetY = rh - h;
    const bool page300 = xres == 300 || Int(kIMmultiPhotoEnabled) != 0;
    pageW = page300 ? fInputMap.fWidth : Trunc(std::round(fInputMap.fWidth * 300.0 / xres));
    pageH = page300 ? fInputMap.fHeight : Trunc(std::round(fInputMap.fHeight * 300.0 / yres));
    marginX = Trunc(s * pageH + c * pageW + 0.5) - pageW;
    marginY = Trunc(c * pageH + s * pageW + 0.5) - pageH;
    rotated = true;
    if (!autoCrop && fZoomed == 0) {
      const std::int32_t mx = marginX;
      const std::int32_t my = marginY;
      fOffsetX = Trunc(mx * double(fOutputMap.fXResolution) * fOutputMap.fXScale / 30000 + 0.5);
      fOffsetY = Trunc(my * double(fOutputMap.fYResolution) * fOutputMap.fYScale / 30000 + 0.5);
    }
    fCentreX = w / 2;
    fCentreY = h / 2;
    const std::int64_t rotatedBytes = std::int64_t(rh + 2) * fRotatedMap.fBytesPerRow;
    if (!orv::carbon::MayAllocate(rotatedBytes)) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    std::unique_ptr<std::uint8_t[]> rotated(new (std::nothrow)
                                                std::uint8_t[std::size_t(rotatedBytes)]);
    if (rotated == nullptr) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    Rotate(source, sourceMap, rotated.get(), fRotatedMap, fSkew);
    fOutputMap = sourceMap;
    fOutputMap.width(std::max(0, rw - 2 * std::min(fOffsetX, rw / 2)));
    fOutputMap.height(std::max(0, rh - 2 * std::min(fOffsetY, rh / 2)));
    resultBytes = std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
    result.reset(new (std::nothrow) std::uint8_t[std::size_t(resultBytes)]);
    if (result == nullptr) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    const std::int32_t ox = std::min(fOffsetX, rw / 2);
    const std::int32_t oy = std::min(fOffsetY, rh / 2);
    for (std::int32_t y = 0; y < fOutputMap.fHeight; ++y) {
      std::memcpy(result.get() + kHeader + std::int64_t(y) * fOutputMap.fBytesPerRow,
                  rotated.get() + std::int64_t(y + oy) * fRotatedMap.fBytesPerRow +
                      std::int64_t(ox) * fRotatedMap.fBytesPerPixel,
                  std::size_t(fOutputMap.fBytesPerRow));
    }
  }
  std::uint8_t header[kHeader];
  fOutputMap.WriteStoredForm(header);
  std::memcpy(result.get(), header, kHeader);
  const bool preview = Int(kIMhasPreview) != 0;
  if (preview) {
    Tpoint offset;
    Tpoint deskew;
    if (fRescanCapable != 0 && fPreferCache == 0) {
      const double xs = double(fOutputMap.fXResolution) * fOutputMap.fXScale;
      const double ys = double(fOutputMap.fYResolution) * fOutputMap.fYScale;
      if (xs > 0 && ys > 0) {
        offset = Tpoint(Trunc(rect.left * 30000 / xs + 0.5), Trunc(rect.top * 30000 / ys + 0.5));
        deskew = Tpoint(Trunc(fOffsetX * 30000 / xs + 0.5), Trunc(fOffsetY * 30000 / ys + 0.5));
      }
      if (fZoomed == 0 && fSkew != 0.0) CoPutValue(kIMsmallAngleRotation, DoubleToFix(fSkew));
    }
    if (rotated) {
      CoPutValue(kIMdeskewResolution, Tpoint(300, 300));
      CoPutValue(kIMdeskewSize, Tpoint(pageW, pageH));
      CoPutValue(kIMdeskewMargin, Tpoint(marginX, marginY));
    }
    CoPutValue(kIMscanOffset, offset);
    CoPutValue(kIMdeskewOffset, deskew);
  }
  fCache = std::move(result);
  fReserved = fCommitted = resultBytes;
  fInputMap.width(fOutputMap.fWidth);
  fInputMap.height(fOutputMap.fHeight);
  fLineBytes = fOutputMap.fBytesPerRow;
  fWrite = resultBytes;
  if (!preview && fOutputMap.fXResolution > 0 && fOutputMap.fYResolution > 0) {
    CoPutValue(kIMbedWidth, DoubleToFix(double(fOutputMap.fWidth) / fOutputMap.fXResolution *
                                        fOutputMap.fXScale / 100));
    CoPutValue(kIMbedHeight, DoubleToFix(double(fOutputMap.fHeight) / fOutputMap.fYResolution *
                                         fOutputMap.fYScale / 100));
    CoPostMessage(kIMcachedPageChanged);
  }
  if (fZoomed != 0) {
    for (COLLAB_MSG id : {kIMautoCropEnabled, kIMautoStraightenEnabled, kIMautoDeskewEnabled}) {
      if (Int(id) != 0) CoPostMessage(id);
    }
  } else if (rect.Width() > 0 && rect.Height() > 0 && preview) {
    // The selection that shows the straightened image whole in the
    // allowed part of the window.
    CoPostMessage(kIManalysisCropRect);
    TrectBase allowed;
    CoGetValue(kIMallowedRect, &allowed);
    double aw = allowed.Width();
    double ah = allowed.Height();
    rect.top -= fOffsetY / 2;
    rect.left -= fOffsetX / 2;
    rect.bottom -= fOffsetY;
    rect.right -= fOffsetX;
    const double h = rect.Height();
    const double w = rect.Width();
    const double xr = fOutputMap.fXResolution;
    const double yr = fOutputMap.fYResolution;
    if (h > 0 && w > 0 && xr > 0 && yr > 0) {
      if (aw / w > (ah * yr / h) / xr) {
        aw = Trunc(ah * w * yr / h / xr + 0.5);
      } else {
        ah = Trunc(h * aw * xr / w / yr + 0.5);
      }
    }
    fAutoSelect[0] = fAutoSelect[1] = 0;
    fAutoSelect[2] = Trunc(ah);
    fAutoSelect[3] = Trunc(aw);
    CoPutValue(kIMpreviewWidth, fAutoSelect[3]);
    CoPutValue(kIMpreviewHeight, fAutoSelect[2]);
    if (autoCrop) CoPostMessage(kIMautoSelectRect);
  }
  fApplied = 1;
  fDoneThisPass = 1;
  return 0;
}

std::int16_t TnoRescanCache::Rotate(const std::uint8_t* source, const TransformMap& from,
                                    std::uint8_t* out, const TransformMap& to, double degrees) {
  while (degrees >= 360) degrees -= 360;
  const double a = degrees * 0.0174532925;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const std::int32_t W = from.fWidth;
  const std::int32_t H = from.fHeight;
  const std::int32_t channels = from.fSamplesPerPixel;
  const double cx = fCentreX;
  const double cy = fCentreY;
  const std::int32_t rowStart = -((to.fHeight - H) / 2);
  const std::int32_t colStart = -((to.fWidth - W) / 2);
  const auto at = [&](std::int32_t x, std::int32_t y, std::int32_t ch) {
    std::uint16_t v;
    std::memcpy(
        &v, source + std::int64_t(y) * from.fBytesPerRow + (std::int64_t(x) * channels + ch) * 2,
        2);
    return double(v);
  };
  for (std::int32_t row = 0; row < to.fHeight; ++row) {
    auto* line = reinterpret_cast<std::uint16_t*>(out + std::int64_t(row) * to.fBytesPerRow);
    const std::int32_t i = rowStart + row;
    for (std::int32_t col = 0; col < to.fWidth; ++col) {
      const std::int32_t k = colStart + col;
      const double x = c * (k - cx) + s * (i - cy) + cx;
      const double y = c * (i - cy) - s * (k - cx) + cy;
      const auto X = static_cast<std::int32_t>(x);
      const auto Y = static_cast<std::int32_t>(y);
      for (std::int32_t ch = 0; ch < channels; ++ch) {
        std::uint16_t value = 65535;
        if (!(x < 0 || y < 0 || X >= W - 1 || Y >= H - 1)) {
          const double fx = x - X;
          const double fy = y - Y;
          const double top = at(X, Y, ch) * (1 - fx) + at(X + 1, Y, ch) * fx;
          const double bottom = at(X, Y + 1, ch) * (1 - fx) + at(X + 1, Y + 1, ch) * fx;
          value = static_cast<std::uint16_t>(
              std::clamp(static_cast<std::int64_t>(top * (1 - fy) + bottom * fy), std::int64_t{0},
                         std::int64_t{65535}));
        }
        line[std::int64_t(col) * channels + ch] = value;
      }
    }
  }
  return 0;
}

std::int16_t TnoRescanCache::DoNimboAutoSelect() {
  TrectBase sel;
  CoGetValue(kIMgeomRect, &sel);
  const std::int32_t xres = fInputMap.fXResolution;
  const std::int32_t yres = fInputMap.fYResolution;
  if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) != 0 && xres > 0 && yres > 0) {
    sel.right = At300(fInputMap.fWidth, xres);
    sel.bottom = At300(fInputMap.fHeight, yres);
  }
  TrectBase crop;
  CoGetValue(kIManalysisCropRect, &crop);
  if (Int(kIMautoCropEnabled) != 0 || crop.Width() <= 0 || crop.Height() <= 0) return 0;
  std::int32_t pw = 0;
  std::int32_t ph = 0;
  if (Int(kIMhasPreview) == 0) {
    CoPostMessage(kIMcachedPageChanged);
  } else if (Int(kIMautoSelectEnabled) != 0) {
    crop = InputPixels(crop, 0.0);
    pw = Int(kIMpreviewWidth);
    ph = Int(kIMpreviewHeight);
  }
  const bool straighten = Int(kIMautoStraightenEnabled) != 0 || Int(kIMautoDeskewEnabled) != 0;
  if (fSkew != 0.0 && straighten) {
    const double r = fSkew * 3.14159265 / 180;
    const double mx = crop.left + (crop.right - crop.left) / 2 - fCentreX;
    const double my = crop.top + (crop.bottom - crop.top) / 2 - fCentreY;
    const Tpoint centre(Trunc(std::cos(r) * mx - std::sin(r) * my + fCentreX),
                        Trunc(std::sin(r) * mx + std::cos(r) * my + fCentreY));
    CoPutValue(kIMclickSelectPoint, centre);
    TrectBase found;
    CoGetValue(kIMclickSelectRect, &found);
    if (found.Width() <= 0 || found.Height() <= 0) {
      CoPutValue(kIMselectionRect, 0);
      found = TrectBase();
      CoGetValue(kIMdrawRect, &found);
    } else {
      CoPutValue(kIMselectionRect, 1);
    }
    CoPutValue(kIMwindowSelectionRect, found);
    CoPutValue(kIMselection, found);
    return 0;
  }
  const TrectBase selected = InputPixels(Trect(0, 0, sel.Height(), sel.Width()), 0.0);
  const std::int32_t sw = selected.Width();
  const std::int32_t sh = selected.Height();
  if (crop.Width() < 20 || crop.Height() < 20)
    crop = Trect(0, 0, fInputMap.fHeight, fInputMap.fWidth);
  if (sw <= 0 || sh <= 0) return 1;
  fAutoSelect[0] = Trunc(double(crop.top) * ph / sh);
  fAutoSelect[1] = Trunc(double(crop.left) * pw / sw);
  fAutoSelect[2] = Trunc(double(crop.bottom) * ph / sh);
  fAutoSelect[3] = Trunc(double(crop.right) * pw / sw);
  if (Int(kIMautoSelectEnabled) != 0) CoPostMessage(kIMautoSelectRect);
  return 1;
}

// A rectangle in 300-dpi units in the input's pixels, `round` added to each
// side before it is truncated; as it is for a 300-dpi input.
TrectBase TnoRescanCache::InputPixels(TrectBase r, double round) const {
  const double xres = fInputMap.fXResolution;
  const double yres = fInputMap.fYResolution;
  if (xres == 300 || xres <= 0 || yres <= 0) return r;
  r.left = Trunc(r.left * xres / 300 + round);
  r.right = Trunc(r.right * xres / 300 + round);
  r.top = Trunc(r.top * yres / 300 + round);
  r.bottom = Trunc(r.bottom * yres / 300 + round);
  return r;
}

// ---- Final-pass decision ---------------------------------------------------------

void TnoRescanCache::PrepareFinal() {
  if (Int(kIMhasPreview) != 0) {
    if (fRescanCapable == 0) {
      fMode = 4;
    } else if (fPreferCache == 0) {
      PassThrough(true);
    } else if (Int(kIMfinalResolution) * CoGetDouble(kIMpercentScale) / 100 > fResolutionLimit) {
      PassThrough(true);
      PutBedSize(CoGetDouble(kIMpercentScale));
    }
    return;
  }
  if (Int(kIMmultiPhotoEnabled) == 0) {
    if ((Int(kIMautoCropEnabled) != 0 || Int(kIMautoStraightenEnabled) != 0 ||
         Int(kIMautoDeskewEnabled) != 0) &&
        Int(kIMadfEnabled) == 0) {
      if (fMode == 5) fMode = 1;
      PassThrough(false);
    } else {
      PassThrough(true);
    }
    return;
  }
  // Multi-photo finals are filled once at a resolution the cache can hold
  // and cut photo by photo.
  if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) == 0 && fPhotoBudget == -1) fPhotoBudget = 1;
  const bool holds = fEmpty == 0;
  if (fMode == 5 ||
      (holds && Int(kIMadfEnabled) != 0 && Int(kIMadfReady) != 0 && fPhotoBudget == 0)) {
    CoPostMessage(kIMresetPageInfo);
    fMode = 1;
    OverrideAdapterSwitches();
    fSavedResolution = Int(kIMfinalResolution);
    fSavedScale = CoGetDouble(kIMpercentScale);
    const double eff = fSavedResolution * fSavedScale / 100;
    if (fRescanCapable != 0) {
      TrectBase r;
      CoGetValue(kIMscanRect, &r);
      const double area = double(r.Width()) * r.Height();
      const bool small =
          Int(kIMxpaScanEnabled) != 0 && !Overridden() && area <= 2250000 && eff <= 600;
      const int factor = small ? 3 : 1;
      const int maximum = small ? 600 : 200;
      if (eff <= maximum) {
        fResolutionLimit = Trunc(eff);
      } else {
        CoPutValue(kIMfinalResolution, 200);
        CoPutDouble(kIMpercentScale, factor * 100.0);
        fResolutionLimit = maximum;
        if (factor * 100.0 != fSavedScale) PutBedSize(factor * 100.0);
      }
    } else {
      fResolutionLimit = Trunc(fSavedScale * fSavedResolution / 100);
    }
    if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) == 0) fPhotoBudget = 1;
  }
  if (fMode == 1) {
    PassThrough(false);
  } else if ((fSavedResolution * fSavedScale / 100 > fResolutionLimit && fRescanCapable != 0) ||
             Overridden()) {
    if (Int(kIMtwainInfoQuery) != 0 && Overridden()) {
      // The adapter switches were turned for the cached pass: the photos
      // come from it rather than from a scan with them put back.
      PassThrough(false);
      fLineBytes = fInputMap.fBytesPerRow;
    } else {
      CoPutValue(kIMfinalResolution, fSavedResolution);
      CoPutDouble(kIMpercentScale, fSavedScale);
      PassThrough(true);
      PutBedSize(fSavedScale);
    }
  }
  if (fEmpty == 0 && fFinish != 0) {
    fMode = 4;
    fFinish = 0;
    --fPhotoBudget;
  }
}

// A TWAIN session scanning through the transparency adapter fills the
// multi-photo cache with the adapter's own switches set as the cached pass
// needs them; `term` puts them back.
void TnoRescanCache::OverrideAdapterSwitches() {
  fOverrideLamp = fOverrideDust = 0;
  fOverride = Int(kIMtwainInfoQuery) != 0 && Int(kIMxpaScanEnabled) != 0 ? 1 : 0;
  if (fOverride == 0) return;
  if (Int(kIMs3lTMAEnabled) != 0) {
    CoPutValue(kIMs3lTMAEnabled, 0);
    fOverrideLamp = 1;
  }
  if (Int(kIMhwDustAndScratchCapable) != 0 && Int(kIMhwDustAndScratchEnabled) == 0 &&
      Int(kIMdustAndScratchEnabled) != 0) {
    CoPutValue(kIMhwDustAndScratchEnabled, 1);
    fOverrideDust = 1;
  }
}

void TnoRescanCache::RestoreAdapterSwitches() {
  if (fOverride == 0) return;
  if (fOverrideLamp != 0) CoPutValue(kIMs3lTMAEnabled, 1);
  if (fOverrideDust != 0) CoPutValue(kIMhwDustAndScratchEnabled, 0);
}

// The bed size of the scan rectangle (300-dpi pixels) at `percent`.
void TnoRescanCache::PutBedSize(double percent) {
  TrectBase r;
  CoGetValue(kIMscanRect, &r);
  CoPutValue(kIMbedWidth, DoubleToFix(r.Width() / 300.0 * percent / 100));
  CoPutValue(kIMbedHeight, DoubleToFix(r.Height() / 300.0 * percent / 100));
}

// ---- Pages -------------------------------------------------------------------

// In this process's own work folder, as the raw scan file: two scans of
// one user at once never share a page file.
std::string TnoRescanCache::CacheFilePath(std::int32_t page) {
  const std::string folder = UtilsQRN::GetWorkFolderPath();
  if (folder.empty()) return {};
  return folder + "/cachefile" + std::to_string(page) + ".rrw";
}

bool TnoRescanCache::SaveCacheFile(const std::string& path) {
  if (path.empty() || fCache == nullptr) return false;
  _unlink(path.c_str());  // this page's earlier file
  ExclusiveFileIO file(path.c_str());
  if (file.FileCreate() != 0) return false;
  std::uint8_t header[kHeader];
  fInputMap.WriteStoredForm(header);
  bool ok = file.FileWrite(header, kHeader) == kHeader;
  for (std::int32_t y = 0; ok && y < fInputMap.fHeight; ++y) {
    const std::int64_t bytes = fInputMap.fBytesPerRow;
    ok = file.FileWrite(fCache.get() + kHeader + y * fLineBytes, bytes) == bytes;
  }
  ok = file.FileClose() == 0 && ok;
  if (!ok) _unlink(path.c_str());
  return ok;
}

bool TnoRescanCache::LoadCacheFile(const std::string& path) {
  FileIO file(path.c_str());
  if (path.empty() || file.FileOpen() != 0) return false;
  const std::int64_t size = file.FileSize();
  std::uint8_t header[kHeader];
  bool ok = size >= kHeader && file.FileRead(header, kHeader) == kHeader;
  TransformMap map;
  if (ok) {
    map = TransformMap::ReadStoredForm(header);
    ok = map.fWidth > 0 && map.fHeight > 0 && map.fWidth <= kMaxFileDimension &&
         map.fHeight <= kMaxFileDimension && map.fBytesPerRow > 0 &&
         size == kHeader + std::int64_t(map.fHeight) * map.fBytesPerRow;
  }
  if (ok) ok = Reserve(size);
  if (ok) {
    std::memcpy(fCache.get(), header, kHeader);
    ok = file.FileRead(fCache.get() + kHeader, size - kHeader) == size - kHeader;
  }
  file.FileClose();
  if (!ok) {
    Release();
    return false;
  }
  fInputMap.width(map.fWidth);
  fInputMap.height(map.fHeight);
  fOutputMap.width(map.fWidth);
  fOutputMap.height(map.fHeight);
  fLineBytes = map.fBytesPerRow;
  fCommitted = fWrite = size;
  return true;
}

bool TnoRescanCache::SavePage() {
  if (fLastError != 0) return false;
  if (!SaveCacheFile(CacheFilePath(fCurrentPage))) return false;
  fPagesSaved = std::max(fPagesSaved, fCurrentPage);
  return true;
}

bool TnoRescanCache::LoadPage() {
  if (fLastError != 0) return false;
  if (fPageLoaded == fCurrentPage) return true;
  flush();
  CoPostMessage(kIMcachePageChanged);
  fPageLoaded = fCurrentPage;
  if (LoadCacheFile(CacheFilePath(fCurrentPage))) {
    fMode = 3;
    fPageFromFile = 1;
    fRead = kHeader;
    CoPostMessage(kIMrestorePhotoState);
    CoPostMessage(kIMcachedPageChanged);
    fLoadedFromFile = 1;
    fEmpty = 0;
  }
  return true;
}

void TnoRescanCache::RemoveCacheFiles() {
  for (std::int32_t page = 1; page <= std::max(fPagesSaved, fPagesScanned); ++page) {
    const std::string path = CacheFilePath(page);
    if (!path.empty()) _unlink(path.c_str());
  }
}

void TnoRescanCache::PageChange(std::int32_t page) {
  if (page == fCurrentPage) return;
  bool failed = false;
  if (fCurrentPage > fPagesSaved && fCurrentPage <= fPagesScanned) {
    const bool saved = SavePage();
    failed = !saved;
    if (!saved || fLastError > 1) CoPutValue(kIMerrorCode, kivra_error::kFileError);
  }
  if (!failed && fLastError == 0) CoPostMessage(kIMsavePhotoState);
  if (fPageFromFile == 0 && Int(kIMadfEnabled) != 0 && Int(kIMadfReady) != 0) {
    fCurrentPage = page;
  } else if (page <= fPagesScanned && fLastError == 0) {
    fCurrentPage = page;
    CoPostMessage(kIMloadPage);
    fPageFromFile = 1;
  }
}

// ---- The board ---------------------------------------------------------------

COLLAB_VALUE TnoRescanCache::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMcachedPageWidth:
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
      if (fPreviewHandled == 0) {
        if (fZoomed == 0) {
          flush();
          if (fMode != 3) fMode = 0;
          fPreviewHandled = 1;
        }
        if (fRunning != 0) CoPostMessage(kIMpassAborted);
        PassThrough(false);
      }
      fZoomed = 0;
      break;
    case kIMzoomScan:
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
      if (fLastError > 1) flush();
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

/*
 * Brightens the dark parts of 16-bit scan lines with a mask worked out at the end of an earlier
 * preview. postTerm turns the spool image into fMask, postInit of a later pass cuts, crops and
 * scales it, and postGetImage adds it to the samples in log space. fMaskValid says that fMask
 * holds a result, fMaskPrepared that a scaled plane is ready to apply; board messages clear them
 * as page or mode changes. A pass runs postInit, postGetImage and postTerm in that order, since
 * fBypass and fLineCounter carry over between them.
 */
#include "scanner/enhance/Tretinex.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/enhance/MaskScaling.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::uint16_t gLog[65536];
std::uint16_t gAntilog[65536];
std::once_flag gTables;

// One doubling spans 65535 * ln 2 / ln 65535, about 4096 steps, so adding 4096 to a log value
// doubles the sample. Zero has no logarithm and shares log 0 with the value 1; the antilog of 0 is
// 1, so a black sample sent through both tables comes out as at least 1.
void FillTables() {
  const double top = std::log(65535.0);
  gLog[0] = 0;
  for (int i = 1; i < 65536; ++i) {
    gLog[i] = static_cast<std::uint16_t>(std::lround(65535.0 * std::log(double(i)) / top));
  }
  for (int i = 0; i < 65536; ++i) {
    gAntilog[i] = static_cast<std::uint16_t>(std::lround(std::pow(65535.0, i / 65535.0)));
  }
}

constexpr COLLAB_MSG kSubscribed[] = {kIMretinexSpoolInvalidate, kIMresetRetinex, kIMpreviewScan,
                                      kIMfullPreviewShown,       kIMzoomScan,     kIMprepareFinal};

std::int32_t Int(cCollaborator& who, COLLAB_MSG id) {
  return static_cast<std::int32_t>(CollabInt(who.CoGetValue(id)));
}

}  // namespace

// Whichever caller comes first fills both tables; std::call_once makes callers on other threads
// wait until they are complete.
const std::uint16_t* Tretinex::_m_loga16() {
  std::call_once(gTables, &FillTables);
  return gLog;
}

const std::uint16_t* Tretinex::_m_antiloga16() {
  std::call_once(gTables, &FillTables);
  return gAntilog;
}

// Sizes below zero give an empty v but are stored as passed, so callers test width and height
// before using at(), which checks no bounds. If the memory check refuses, the plane keeps its old
// size and contents.
bool Tretinex::Plane::Resize(std::int32_t w, std::int32_t h) {
  const std::size_t n = std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0));
  if (!orv::carbon::MayAllocate(std::int64_t(n) * 2)) return false;
  width = w;
  height = h;
  v.assign(n, 0);
  return true;
}

Tretinex::Tretinex(cCollabMap* board) : TxyScaleListener(board) {
  _m_loga16();
  CoPublish(kIMretinexEnabled);
  CoPublish(kIMretinexMask);
  for (COLLAB_MSG id : kSubscribed) CoSubscribe(id);
  orv::tone::SubscribePhotoMessages(*this);
}

Tretinex::~Tretinex() {
  orv::tone::CancelPhotoMessages(*this);
  for (COLLAB_MSG id : kSubscribed) CoCancelSubscription(id);
  CoUnPublish(kIMretinexMask);
  CoUnPublish(kIMretinexEnabled);
}

COLLAB_VALUE Tretinex::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMretinexEnabled) return fEnabled;
  // Rounded to whole per cent: 0.25 gives 25.5, which is cut to 25.
  if (id == kIMretinexMask) return static_cast<std::int32_t>(100 * fStrength + 0.5);
  return 0;
}

void Tretinex::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMretinexEnabled) fEnabled = CollabInt(value) != 0 ? 1 : 0;
  // The strength is applied per sample in postGetImage and is not part of any plane, so a new
  // value needs no new mask.
  if (id == kIMretinexMask) fStrength = std::clamp(CollabInt(value), 0, 100) / 100.0;
}

// Clearing fMaskPrepared makes the next preview pass crop and scale again for the new mode; fMask
// itself stays valid.
void Tretinex::ChangeMode(std::int32_t mode) {
  fPrevMode = fMode;
  fMode = mode;
  fMaskPrepared = 0;
}

void Tretinex::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMresetPageInfo:
      flush();
      fCropPending = 0;
      fMode = fPrevMode = kNormal;
      fStrength = 0.25;
      fRegions.Forget();
      return;
    case kIMzoomScan:
      fCropPending = 1;
      ChangeMode(kZoomed);
      return;
    case kIMpreviewScan:
      // Dropping the flag is enough: postTerm of the preview then computes a new mask over the old
      // one.
      fMaskValid = 0;
      fCropPending = 0;
      ChangeMode(kNormal);
      return;
    case kIMfullPreviewShown:
      fCropPending = 0;
      ChangeMode(kNormal);
      return;
    case kIMprepareFinal:
      // The test looks at the mode before the current one. After a zoom, the first message sets
      // kFinal and leaves kZoomed in fPrevMode; a second one then changes nothing, so a prepared
      // mask is kept.
      if (fPrevMode != kZoomed) ChangeMode(kFinal);
      return;
    case kIMretinexSpoolInvalidate:
      flush();
      return;
    case kIMresetRetinex:
      fStrength = 0.25;
      return;
    default:
      orv::tone::PhotoMessage(*this, id);
  }
}

void Tretinex::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fEnabled, fStrength});
}

void Tretinex::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const RetinexRegion r = fRegions.Restore(page, photo);
  fEnabled = r.enabled;
  fStrength = r.strength;
  if (page != fLastPage || photo != fLastPhoto) fMode = fPrevMode = kNormal;
  fLastPage = page;
  fLastPhoto = photo;
  // Posted after the fields are set, because whoever asks for the values in response gets them
  // from CoPublisherGetValue.
  CoPostMessage(kIMretinexEnabled);
  CoPostMessage(kIMretinexMask);
}

// The planes go together with fMask, since MaskInUse chooses partly by which scaled plane has any
// height. Strength, mode and fEnabled survive.
void Tretinex::flush() {
  fMask.Clear();
  fBase.Clear();
  fCropped.Clear();
  fScaledCropped.Clear();
  fScaled.Clear();
  fLineCounter = 0;
  fMaskValid = 0;
  fMaskPrepared = 0;
}

namespace {

TransformMap PlaneMap(const Tretinex::Plane& plane) {
  TransformMap map;
  map.format(kFormat16Bit);
  map.type(kTypeGray16);
  map.width(plane.width);
  map.height(plane.height);
  return map;
}

}  // namespace

bool Tretinex::PreviewPass() { return Int(*this, kIMisPreview) != 0; }

// Moves each pixel's product halfway towards its neighbour's product plus their log difference.
// With log 30000 here, 34000 at the neighbour and both products 63695, r is -4000, v is 59695 and
// the result 61695. Limiting r to two doublings (8192) keeps a hard edge from dominating.
void Tretinex::calculateRetinexPass(const Plane& log, const Plane& product, Plane& next,
                                    std::int32_t dx, std::int32_t dy) {
  const std::int32_t w = log.width;
  const std::int32_t h = log.height;
  // The ranges keep pixel and neighbour both inside the plane: for w = 10, dx = 4 visits x 0 to 5
  // and dx = -4 visits 4 to 9. An offset larger than the plane visits nothing.
  for (std::int32_t y = std::max(0, -dy); y < std::min(h, h - dy); ++y) {
    for (std::int32_t x = std::max(0, -dx); x < std::min(w, w - dx); ++x) {
      const std::int32_t r =
          std::clamp(std::int32_t(log.at(x, y)) - log.at(x + dx, y + dy), -8192, 8192);
      const std::int32_t v = std::clamp(r + product.at(x + dx, y + dy), 0, 65535);
      next.at(x, y) = static_cast<std::uint16_t>((v + product.at(x, y) + 1) >> 1);
    }
  }
}

std::int16_t Tretinex::computeMask(const std::uint8_t* rows, const TransformMap& map) {
  const std::int32_t w = map.fWidth;
  const std::int32_t h = map.fHeight;
  const std::int32_t n = map.fSamplesPerPixel;
  Plane log;
  Plane next;
  Plane product;
  if (!log.Resize(w, h) || !next.Resize(w, h) || !product.Resize(w, h)) return 2;
  const std::uint16_t* table = _m_loga16();
  for (std::int32_t y = 0; y < h; ++y) {
    const auto* line =
        reinterpret_cast<const std::uint16_t*>(rows + std::int64_t(y) * map.fBytesPerRow);
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint16_t* p = line + std::size_t(x) * n;
      // The brightest channel stands for the pixel, so a strongly coloured pixel counts as light
      // rather than dark.
      const std::uint16_t v = n >= 3 ? std::max({p[0], p[1], p[2]}) : p[0];
      log.at(x, y) = table[v];
    }
  }
  // Both planes must start equal: a pass skips pixels without a neighbour, and these keep their
  // product only because next already holds it.
  std::fill(next.v.begin(), next.v.end(), kWhite);
  std::fill(product.v.begin(), product.v.end(), kWhite);
  // Goes from far neighbours to near ones, so broad lighting settles before detail. A width of 400
  // gives steps 200, 100, 50, 25, 12, 6, 3 and 1, each run twice in four directions; the width
  // sets the vertical steps too.
  for (std::int32_t step = w / 2; step >= 1; step /= 2) {
    for (int twice = 0; twice < 2; ++twice) {
      for (const auto& [dx, dy] :
           {std::pair{step, 0}, std::pair{0, step}, std::pair{-step, 0}, std::pair{0, -step}}) {
        calculateRetinexPass(log, product, next, dx, dy);
        product.v = next.v;
      }
    }
  }
  if (!fMask.Resize(w, h)) return 2;
  for (std::size_t i = 0; i < fMask.v.size(); ++i) {
    // The gap between product and log is the brightening in log units; negative gaps become 0, so
    // the mask never darkens.
    fMask.v[i] = static_cast<std::uint16_t>(std::max(0, product.v[i] - log.v[i]));
  }
  fMaskValid = 1;
  CoPostMessage(kIMretinexMask);
  return 0;
}

std::int16_t Tretinex::scaleRetinexMask(const Plane& source, Plane& target) {
  const std::int32_t w = fOutputMap.fWidth;
  const std::int32_t h = fOutputMap.fHeight;
  if (source.width <= 0 || source.height <= 0 || !target.Resize(w, h)) return 2;
  const double dx = std::abs(source.width - w) / double(std::max(fOutputMap.fXResolution, 1));
  const double dy = std::abs(source.height - h) / double(std::max(fOutputMap.fYResolution, 1));
  // Differences are measured in inches, and about a hundredth counts as equal. At 300 dpi a mask 3
  // columns off is still copied, while 3 lines off is resampled, as the vertical test is strict.
  if (dx * 100 <= 1 && dy * 100 < 1) {
    // Near enough: line by line, the edges repeated where the mask is short.
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        target.at(x, y) = source.at(std::min(x, source.width - 1), std::min(y, source.height - 1));
      }
    }
    return 0;
  }
  const TransformMap from = PlaneMap(source);
  const TransformMap to = PlaneMap(target);
  if (!orv::enhance::ResampleImage(reinterpret_cast<const std::uint8_t*>(source.v.data()), from,
                                   reinterpret_cast<std::uint8_t*>(target.v.data()), to, this)) {
    return 2;
  }
  return 0;
}

// Cuts the selection out of fBase into fCropped. An empty selection returns 0 and leaves fCropped
// alone, so success doesn't mean that there is a crop.
std::int16_t Tretinex::applyCrop() {
  TrectBase crop = fReference;
  if (Int(*this, kIMautoCropEnabled) == 0) CoGetValue(kIMgeomRect, &crop);
  const std::int32_t refWidth = fReference.Width();
  const std::int32_t refHeight = fReference.Height();
  if (crop.Width() <= 0 || crop.Height() <= 0 || refWidth <= 0 || refHeight <= 0) return 0;
  // Scales from reference pixels to mask pixels: 1275 in a reference 2550 wide falls on column 200
  // of a mask 400 wide.
  const auto toMask = [](std::int32_t v, std::int32_t mask, std::int32_t reference) {
    return static_cast<std::int32_t>(std::lround(double(v) * mask / reference));
  };
  const std::int32_t top = std::clamp(toMask(crop.top, fBase.height, refHeight), 0, fBase.height);
  const std::int32_t bottom =
      std::clamp(toMask(crop.bottom, fBase.height, refHeight), top, fBase.height);
  const std::int32_t left = std::clamp(toMask(crop.left, fBase.width, refWidth), 0, fBase.width);
  const std::int32_t right =
      std::clamp(toMask(crop.right, fBase.width, refWidth), left, fBase.width);
  if (bottom <= top || right <= left) return 0;
  if (!fCropped.Resize(right - left, bottom - top)) return 2;
  for (std::int32_t y = top; y < bottom; ++y) {
    for (std::int32_t x = left; x < right; ++x) fCropped.at(x - left, y - top) = fBase.at(x, y);
  }
  return 0;
}

bool Tretinex::CutPadding() {
  if (fMask.width <= 0 || fMask.height <= 0) return false;
  // The cache's padding (right and bottom) is cut off.
  const std::int32_t ox = std::clamp(Int(*this, kIMretinexCachePadX), 0, fMask.width - 1);
  const std::int32_t oy = std::clamp(Int(*this, kIMretinexCachePadY), 0, fMask.height - 1);
  if (!fBase.Resize(fMask.width - ox, fMask.height - oy)) return false;
  for (std::int32_t y = 0; y < fBase.height; ++y) {
    for (std::int32_t x = 0; x < fBase.width; ++x) fBase.at(x, y) = fMask.at(x, y);
  }
  return true;
}

void Tretinex::PrepareForPreview() {
  // Must be set before applyCrop, which measures the selection against it. Later passes outside a
  // preview go on using this value.
  fReference = {0, 0, Int(*this, kIMyExtentPixel), Int(*this, kIMxExtentPixel)};
  if (!CutPadding() || scaleRetinexMask(fBase, fScaled) != 0) return;
  if (fCropPending != 0) {
    if (applyCrop() != 0 || scaleRetinexMask(fCropped, fScaledCropped) != 0) return;
  }
  fMaskPrepared = 1;
}

// Fills only fScaledCropped; the width test stops here when no crop has ever been made since the
// last flush.
void Tretinex::PrepareOutsidePreview() {
  if (!CutPadding() || applyCrop() != 0 || fCropped.width == 0) return;
  if (scaleRetinexMask(fCropped, fScaledCropped) != 0) return;
  fMaskPrepared = 1;
}

std::int16_t Tretinex::postInit() {
  fScanMode = Int(*this, kIMscanMode);
  const bool oneBit = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  const double output =
      double(Int(*this, kIMfinalResolution)) * CoGetDouble(kIMpercentScale) / 100.0;
  fBypass = fEnabled == 0 || (fScanMode == 16 && Int(*this, kIMhasPreview) != 0) || output > 9600 ||
                    Int(*this, kIMadfEnabled) != 0 || fInputMap.fFormat != kFormat16Bit || oneBit
                ? 1
                : 0;
  fLineCounter = 0;
  if (fBypass != 0) return 0;
  if (PreviewPass()) {
    // The first preview has no mask yet and passes unchanged; its postTerm makes one for the next.
    // Outside a preview the planes are rebuilt on each pass that qualifies, as selection and
    // output size may differ.
    if (fMaskValid != 0 && fMaskPrepared == 0) PrepareForPreview();
  } else if ((Int(*this, kIMhasPreview) != 0 || Int(*this, kIMskipAnalysis) != 0) &&
             Int(*this, kIMretinexSpoolComplete) != 0 && fMaskValid != 0) {
    PrepareOutsidePreview();
  }
  return 0;
}

// The last condition covers a mask prepared only outside a preview, where fScaled is still empty.
const Tretinex::Plane& Tretinex::MaskInUse() const {
  const bool cropped = fCropPending != 0 || (fMode == kFinal && fScanMode == 2) ||
                       (fScaled.height == 0 && fScaledCropped.height > 0);
  return cropped ? fScaledCropped : fScaled;
}

std::int16_t Tretinex::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  if (fBypass == 0 && fStrength != 0 && fMaskPrepared != 0) {
    const Plane& mask = MaskInUse();
    // A mask smaller than the output would be read past its end, so it is given up and the lines
    // go out unchanged.
    if (mask.height < fOutputMap.fHeight || mask.width < fOutputMap.fWidth) {
      fMaskPrepared = 0;
    } else {
      const std::uint16_t* log = _m_loga16();
      const std::uint16_t* antilog = _m_antiloga16();
      // Only colour or gray samples are changed; with four samples per pixel the fourth is stepped
      // over.
      const std::int32_t n = fOutputMap.fSamplesPerPixel >= 3 ? 3 : 1;
      const std::int32_t step = fOutputMap.fSamplesPerPixel;
      for (std::int32_t i = 0; i < *count; ++i) {
        const std::int32_t row = fLineCounter + i;
        if (row >= mask.height) break;
        std::uint16_t* line = out->buf16(0, i);
        for (std::int32_t x = 0; x < fOutputMap.fWidth; ++x) {
          // Adding logs multiplies: a mask of 4096 at strength 0.25 gives m = 1024, so a sample of
          // 1000 becomes about 1189. The sum is capped at 65535, the last table entry.
          const auto m = static_cast<std::int32_t>(mask.at(x, row) * fStrength + 0.5);
          std::uint16_t* p = line + std::size_t(x) * step;
          for (std::int32_t c = 0; c < n; ++c) p[c] = antilog[std::min(m + log[p[c]], 65535)];
        }
      }
    }
  }
  // Advances in bypassed passes too, since postTerm compares it with the page height.
  fLineCounter += *count;
  return 0;
}

std::int16_t Tretinex::postTerm() {
  const std::int16_t base = TransformSW::postTerm();
  std::int16_t result = base;
  // fMaskValid is tested so that a mask already made is not computed again at the end of every
  // preview.
  if (fEnabled != 0 && fBypass == 0 && Int(*this, kIMcacheValid) != 0 && PreviewPass() &&
      fMaskValid == 0) {
    const auto* spool = reinterpret_cast<const Tbuffer*>(CoGetValue(kIMretinexSpoolImage));
    if (spool == nullptr || spool->map() == nullptr || spool->data() == nullptr) {
      fBypass = 1;
    } else {
      const std::int16_t made = computeMask(spool->data(), *spool->map());
      if (made != 0) result = made;
    }
  }
  // Once a whole page has gone out in this scan mode, the scaled mask is dropped so that it isn't
  // applied to the next one.
  if (fScanMode == 2 && fMaskPrepared != 0 && fLineCounter >= fOutputMap.fHeight) {
    fMaskPrepared = 0;
  }
  fLineCounter = 0;
  return result;
}

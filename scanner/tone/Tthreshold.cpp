/*
 * Turns 16-bit grey lines into packed black and white pixels and gathers the level histogram
 * behind the automatic threshold. preInit and postInit decide whether the stage works or passes
 * lines on, getImage pulls each block into a work buffer, thresholds it and counts it if needed,
 * and postTerm evaluates the counts. An automatic threshold therefore takes effect after the pass
 * that measured it. fThreshold is kept in scan levels; inversion only changes how it is shown on
 * the board and the order of the published bins.
 */
#include "scanner/tone/Tthreshold.h"

#include "scanner/pipeline/AnalysisRegion.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>

namespace {

constexpr COLLAB_MSG kPublished[] = {kIMblackWhiteThreshold,  kIMthresholdExtra,
                                     kIMresetThreshold,       kIMdoAutoThreshold,
                                     kIMthresholdPreset,      kIMlineArtHistogramPixCount,
                                     kIMbwHistogram,          kIMcollectThresholdHistogram,
                                     kIMblackWhiteScanChannel};
// The reset and automatic requests are both published and subscribed here; they are missing from
// this list and are cancelled by name.
constexpr COLLAB_MSG kSubscribed[] = {kIMimageType, kIMinvertColors, kIMdefaultBWScanChannel,
                                      kIMpreviewRequested};

// The 64-bit argument lets 65535 - v be formed for any 32-bit v before clamping: an inverted -1
// gives 65536 and is stored as 65535.
std::uint16_t Clamp16(std::int64_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

bool Is16BitGray(const TransformMap& map) {
  return map.fFormat == kFormat16Bit && map.fSamplesPerPixel == 1;
}

}  // namespace

Tthreshold::Tthreshold(cCollabMap* board) : TransformSW(board), fRegions(ThreshRegion{}) {
  PublishAndOrSubscribe();
}

Tthreshold::~Tthreshold() {
  fRegions.Forget();
  UnPublishAndUnSubscribe();
}

// For the first three messages the handler reads a value from the board; the next three are
// requests that only set a flag or copy the default.
void Tthreshold::PublishAndOrSubscribe() {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribeAndUpdate(kIMimageType);
  CoSubscribeAndUpdate(kIMinvertColors);
  CoSubscribeAndUpdate(kIMdefaultBWScanChannel);
  CoSubscribe(kIMpreviewRequested);
  CoSubscribe(kIMresetThreshold);
  CoSubscribe(kIMdoAutoThreshold);
  orv::tone::SubscribePhotoMessages(*this);
}

void Tthreshold::UnPublishAndUnSubscribe() {
  orv::tone::CancelPhotoMessages(*this);
  CoCancelSubscription(kIMdoAutoThreshold);
  CoCancelSubscription(kIMresetThreshold);
  for (COLLAB_MSG id : kSubscribed) CoCancelSubscription(id);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE Tthreshold::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMblackWhiteThreshold:
      // With inversion a stored 28160 reads as 37375; the setter applies the same mirror, so a
      // value written comes back unchanged.
      return fInvert != 0 ? 65535 - fThreshold : fThreshold;
    case kIMresetThreshold:
      return fDefault;
    case kIMbwHistogram:
      return CollabAddress(fPublished.data());
    case kIMthresholdExtra:
      return fExtra;
    case kIMlineArtHistogramPixCount:
      return fPublishedCount;
    case kIMcollectThresholdHistogram:
      return fHistogramEnabled;
    case kIMblackWhiteScanChannel:
      return fChannel;
    default:
      return 0;
  }
}

void Tthreshold::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const std::int32_t v = CollabInt(value);
  switch (id) {
    case kIMblackWhiteThreshold:
      fThreshold = Clamp16(fInvert != 0 ? 65535 - std::int64_t(v) : v);
      break;
    case kIMresetThreshold:
      fDefault = Clamp16(v);
      break;
    case kIMthresholdPreset:
      // Presets are scan levels and skip the mirror used for direct writes. Numbers outside 1 to 5
      // are ignored without a post.
      if (v >= 1 && v <= 5) {
        fThreshold = kPresets[v - 1];
        CoPostMessage(kIMblackWhiteThreshold);
      }
      break;
    case kIMthresholdExtra:
      fExtra = v;
      break;
    case kIMcollectThresholdHistogram:
      fHistogramEnabled = v != 0 ? 1 : 0;
      break;
    case kIMblackWhiteScanChannel:
      // Channels 0 and 5 become 1, and so does any other request when the scanner reports no
      // colour.
      if (v == 0 || v == 5) {
        fChannel = 1;
      } else {
        fChannel = orv::tone::ReadInt(*this, kIMscannerHasColor) != 0 ? v : 1;
      }
      // In scan mode 1 the image type message is held back; postTerm sends it once the mode reads
      // 4.
      if (orv::tone::ReadInt(*this, kIMscanMode) == 1) {
        fChannelChangePending = 1;
      } else {
        CoPostMessage(kIMimageType);
      }
      break;
    default:
      break;
  }
}

void Tthreshold::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMimageType: {
      const std::int32_t type = orv::tone::ReadInt(*this, id);
      // Any type other than 0 or 1 becomes 8-bit grey, for which Works() is false and the stage
      // passes lines on.
      fPixelType = type == 0 ? kTypeLineArt : type == 1 ? kTypeThresholded : kTypeGray8;
      break;
    }
    case kIMinvertColors:
      // The stored threshold does not move, but its published value is mirrored, so listeners must
      // be told.
      fInvert = orv::tone::ReadInt(*this, id) != 0 ? 1 : 0;
      CoPostMessage(kIMblackWhiteThreshold);
      break;
    case kIMdefaultBWScanChannel: {
      const std::int32_t channel = orv::tone::ReadInt(*this, id);
      fChannel = channel == 0 ? 1 : channel;
      break;
    }
    case kIMpreviewRequested:
      fPreviewRequested = 1;
      break;
    case kIMresetThreshold:
      fThreshold = fDefault;
      CoPostMessage(kIMblackWhiteThreshold);
      break;
    case kIMdoAutoThreshold:
      // Only a request: the histogram of the next lines is needed first, and postTerm does the
      // analysis.
      fAutoPending = 1;
      break;
    default:
      orv::tone::PhotoMessage(*this, id);
      break;
  }
}

std::int16_t Tthreshold::preInit() {
  // Decided anew for each pass, which also cancels a hand-over to the scanner made by delegateToHW
  // in the pass before.
  fDelegated = Works() ? 0 : 1;
  fPending = fDelegated != 0 ? 0 : 1;
  fBypass = fDelegated;
  if (fDelegated == 0 && (fLevels.bins() == 0 || fPublished.bins() == 0)) return 2;
  return 0;
}

std::int16_t Tthreshold::postInit() {
  // Lines that are not 16-bit grey pass as they come.
  if (!Is16BitGray(fInputMap)) fDelegated = 1;
  fBypass = fDelegated;
  if (fDelegated == 0) {
    fOutputMap.type(CollabInt(CoGetValue(kIMisPreview)) != 0 ? kTypeGray4 : fPixelType);
  }
  fRow = 0;
  fLinesDone = 0;
  fPixelCount = 0;
  fLevels.init();
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t height = fInputMap.fHeight;
  fHeight = height;
  fRegion = {};
  CoGetValue(kIMwindowSelectionRect, &fRegion);
  fRegionValid = fRegion.Height() > 0 && fRegion.Width() > 0 ? 1 : 0;
  // An empty selection becomes the whole image, in the order top, left, bottom, right.
  // fRegionValid stays 0, so buildHisto skips the row test.
  if (fRegionValid == 0) {
    fRegion = {0, 0, height, width};
  } else if (fPreviewRequested == 0) {
    const std::int32_t rotation = orv::tone::ReadInt(*this, kIMxpaRotation);
    // Only a quarter turn exchanges the axes, hence 90 and 270 but not 180.
    const bool swap =
        orv::tone::ReadInt(*this, kIMxpaScanEnabled) != 0 && (rotation == 90 || rotation == 270);
    orv::pipeline::DisplayToScan(*this, fRegion, width, height, swap);
  }
  return 0;
}

std::int16_t Tthreshold::getImage(std::int32_t* count, Tbuffer* out) {
  if (fDelegated != 0 || fUpstream == nullptr) return Transform::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return 22;
  if (!fWork.resize(*count)) return 2;
  // Upstream may change the count, so the steps after it use the returned number of lines and not
  // the requested one.
  const std::int16_t result = fUpstream->getImage(count, &fWork);
  if (result != 0) return result;
  thresholdGray(*count, fWork, *out);
  if (fAutoPending != 0 || fHistogramEnabled != 0) buildHisto(*count, fWork);
  fLinesDone += *count;
  fLinesDelivered += *count;
  return 0;
}

void Tthreshold::thresholdGray(std::int32_t lines, const Tbuffer& source, Tbuffer& out) const {
  const std::int32_t width = fInputMap.fWidth;
  const std::uint16_t t = fThreshold;
  // The output type set in postInit selects the packing, so the written bytes agree with the
  // announced format.
  const bool preview = fOutputMap.fType == kTypeGray4;
  for (std::int32_t y = 0; y < lines; ++y) {
    const std::uint16_t* in = source.buf16(0, y);
    std::uint8_t* o = out.buf8(0, y);
    if (preview) {
      std::int32_t x = 0;
      for (; x + 1 < width; x += 2) {
        *o++ = static_cast<std::uint8_t>((in[x] > t ? 0xF0 : 0) | (in[x + 1] > t ? 0x0F : 0));
      }
      // An odd width leaves one pixel for the high half of the last byte; the low half is 0.
      if (x < width) *o = in[x] > t ? 0xF0 : 0;
      continue;
    }
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      std::uint32_t bits = 0;
      for (int i = 0; i < 16; ++i) bits = (bits << 1) | (in[x + i] > t ? 1u : 0u);
      *o++ = static_cast<std::uint8_t>(bits >> 8);
      *o++ = static_cast<std::uint8_t>(bits);
    }
    // Up to 15 pixels remain after the groups of 16. For a width of 20, four are left: they fill
    // the top four bits of a third byte and the rest stay 0.
    std::uint8_t byte = 0;
    int used = 0;
    for (; x < width; ++x) {
      byte = static_cast<std::uint8_t>(byte | (in[x] > t ? 0x80 >> used : 0));
      if (++used == 8) {
        *o++ = byte;
        byte = 0;
        used = 0;
      }
    }
    if (used != 0) *o = byte;
  }
}

// Adds the region's pixels to the level counts. fRow advances in the loop header, so lines skipped
// above or below the region still count as rows; the columns are cut to the image so that no
// sample outside the line is read.
void Tthreshold::buildHisto(std::int32_t lines, const Tbuffer& source) {
  if (!Is16BitGray(fInputMap) || fLevels.bins() == 0) return;
  const std::int32_t left = fRegionValid != 0 ? std::max(fRegion.left, 0) : 0;
  const std::int32_t right =
      fRegionValid != 0 ? std::min(fRegion.right, fInputMap.fWidth) : fInputMap.fWidth;
  std::int32_t* levels = fLevels.data();
  for (std::int32_t y = 0; y < lines; ++y, ++fRow) {
    if (fRegionValid != 0 && (fRow < fRegion.top || fRow >= fRegion.bottom)) continue;
    const std::uint16_t* in = source.buf16(0, y);
    for (std::int32_t x = left; x < right; ++x) ++levels[in[x]];
    fPixelCount += std::max(right - left, 0);
  }
}

// Finds the levels where the counts, summed from the dark and the light end, reach a target share,
// and puts the threshold just on the dark side of their middle. The smallest accepted count, 101
// pixels, gives targets of 2 and 1, so the target is never 0, which the first level would meet
// even when empty.
void Tthreshold::analyzeHisto() {
  const std::int32_t n = fPixelCount;
  if (n <= 100 || fLevels.bins() == 0) {
    fThreshold = fDefault;
    return;
  }
  const std::int32_t* h = fLevels.data();
  const auto darkAt = [&](std::int64_t target) {
    std::int64_t sum = 0;
    std::int32_t level = 0;
    for (; level < 65535; ++level) {
      sum += h[level];
      if (sum >= target) break;
    }
    return level;
  };
  // With 10000 pixels the target is 200; if that dark level exceeds the default, the target
  // becomes 50, and the light search below uses the same reduced target.
  auto t = std::int64_t(0.02 * n + 0.5);
  std::int32_t dark = darkAt(t);
  if (dark > fDefault) {
    t = std::int64_t(0.005 * n + 0.5);
    dark = darkAt(t);
  }
  std::int64_t sum = 0;
  std::int32_t light = 65535;
  for (; light > 0; --light) {
    sum += h[light];
    if (sum >= t) break;
  }
  // Dark 8000 and light 52000 give (408000 + 2548000) / 100 = 29560.
  fThreshold = static_cast<std::uint16_t>((51 * dark + 49 * light) / 100);
}

std::int16_t Tthreshold::postTerm() {
  if (fChannelChangePending != 0 && orv::tone::ReadInt(*this, kIMscanMode) == 4) {
    fChannelChangePending = 0;
    CoPostMessage(kIMimageType);
  }
  fWork.resize(0);
  if (fAutoPending != 0) {
    analyzeHisto();
    fAutoPending = 0;
    CoPostMessage(kIMblackWhiteThreshold);
  }
  // Only a pass that delivered its full height publishes; after a broken-off pass the earlier
  // histogram stays in place.
  if (fLinesDone == fHeight && fHistogramEnabled != 0 && fPublished.bins() != 0 &&
      fLevels.bins() != 0) {
    const std::int32_t* levels = fLevels.data();
    std::int32_t* bins = fPublished.data();
    for (std::int32_t k = 0; k < 4096; ++k) {
      // Each bin sums 16 levels. Inverted, bin 0 covers levels 65520 to 65535 and bin 4095 covers
      // 0 to 15, so the bins run in the same sense as the mirrored threshold.
      const std::int32_t from = fInvert != 0 ? 65535 - 16 * k - 15 : 16 * k;
      std::int32_t sum = 0;
      for (std::int32_t i = 0; i < 16; ++i) sum += levels[from + i];
      bins[k] = sum;
    }
    // A copy, because postInit clears the running count while listeners may still ask for the
    // published one. Count and bins are both in place before either message goes out.
    fPublishedCount = fPixelCount;
    CoPostMessage(kIMlineArtHistogramPixCount);
    CoPostMessage(kIMbwHistogram);
  }
  return 0;
}

std::int16_t Tthreshold::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  // Depends on the image type alone, so a probe is thresholded even while the scanner does the
  // work for the lines.
  if (found == 0 || !Works()) return found;
  for (std::uint16_t* c : {&pixel.value.red, &pixel.value.green, &pixel.value.blue}) {
    *c = *c >= fThreshold ? 65535 : 0;
  }
  return found;
}

std::int16_t Tthreshold::delegateToHW(TscanControl* control) {
  auto* half = dynamic_cast<ThalfControl*>(control);
  if (half == nullptr) return fDelegated != 0 ? kControlPassedOn : kControlTaken;
  if (fDelegated != 0) return kControlPassedOn;
  // Only the high byte survives: 28160 becomes 110. From here on fDelegated sends getImage down
  // the pass-through path, so the lines are not thresholded twice.
  std::fill(std::begin(half->matrix), std::end(half->matrix),
            static_cast<std::uint8_t>(fThreshold >> 8));
  fDelegated = 1;
  fBypass = 1;
  fPending = 0;
  return kControlPassedOn;
}

std::int16_t Tthreshold::compressionSpecs(TcompressionControl* control) {
  if (control != nullptr && Works()) control->thresholdFollows = true;
  return kNegotiationEnds;
}

void Tthreshold::SaveState(std::uint32_t page, std::uint32_t photo) {
  // The values follow the field order of ThreshRegion; changing that struct means changing this
  // list.
  fRegions.Save(page, photo, {fThreshold, fDefault, fChannel, fAutoPending, fInvert});
}

void Tthreshold::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const ThreshRegion r = fRegions.Restore(page, photo);
  fThreshold = r.threshold;
  fDefault = r.defaultThreshold;
  fChannel = r.channel;
  fAutoPending = r.autoPending;
  fInvert = r.invert;
  // Posted after all fields are back, since the published threshold depends on the restored
  // inversion.
  CoPostMessage(kIMblackWhiteThreshold);
  CoPostMessage(kIMblackWhiteScanChannel);
}

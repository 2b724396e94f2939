/*
 * Counts levels into a working set of bins while a pass runs and copies them to a second set, the
 * one board readers get, when the pass ends complete. preInit resets the counters, postInit clears
 * the working bins and fetches the region, postGetImage measures the bands as they go by, and
 * postTerm publishes. Readers therefore keep the previous result during a pass. fRow carries the
 * image position from band to band and also proves completeness at the end.
 */
#include "scanner/tone/ThistoTran.h"

#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>

ThistoTran::ThistoTran(cCollabMap* board) : TransformSW(board) { PublishAndOrSubscribe(); }

ThistoTran::~ThistoTran() { UnPublishAndUnSubscribe(); }

void ThistoTran::PublishAndOrSubscribe() {
  CoPublish(kIMhistogramRed);
  CoPublish(kIMhistogramGreen);
  CoPublish(kIMhistogramBlue);
  CoPublish(kIMautoExposeHistoPixCount);
  CoPublish(kIMhistogramChannel);
  CoPublish(kIMhistogramChanged);
  CoSubscribeAndUpdate(kIMcollectHistogram);
  CoSubscribeAndUpdate(kIMinvertColors);
}

void ThistoTran::UnPublishAndUnSubscribe() {
  CoUnPublish(kIMhistogramRed);
  CoUnPublish(kIMhistogramGreen);
  CoUnPublish(kIMhistogramBlue);
  CoUnPublish(kIMautoExposeHistoPixCount);
  CoUnPublish(kIMhistogramChannel);
  CoUnPublish(kIMhistogramChanged);
  CoCancelSubscription(kIMcollectHistogram);
  CoCancelSubscription(kIMinvertColors);
}

// A histogram that was refused memory has 0 bins and no data, so both sets must be checked before
// raw pointers into them are used.
bool ThistoTran::histogramsAllocated() const {
  for (int c = 0; c < 3; ++c) {
    if (fWorking[c].bins() != kBins || fPublished[c].bins() != kBins) return false;
  }
  return true;
}

COLLAB_VALUE ThistoTran::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMhistogramChanged:
      // fSelector decides what this id answers: 0 gives the pixel count, 1 to 3 the address of the
      // red, green or blue bins, anything else 0.
      if (fSelector == 0) return fPublishedCount;
      if (fSelector >= 1 && fSelector <= 3) {
        return CollabAddress(fPublished[fSelector - 1].data());
      }
      return 0;
    case kIMhistogramChannel:
      return fSelector;
    case kIMautoExposeHistoPixCount:
      return fPublishedCount;
    case kIMhistogramRed:
    case kIMhistogramGreen:
    case kIMhistogramBlue:
      // The subtraction needs the red, green and blue ids to be consecutive and in this order.
      return CollabAddress(fPublished[id - kIMhistogramRed].data());
    default:
      return 0;
  }
}

void ThistoTran::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMhistogramChannel) fSelector = CollabInt(value);
}

void ThistoTran::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMcollectHistogram) {
    fMeasuring = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
  } else if (id == kIMinvertColors) {
    fInvert = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
  }
}

std::int16_t ThistoTran::preInit() {
  fRow = 0;
  fPixelCount = 0;
  return histogramsAllocated() ? 0 : 2;
}

std::int16_t ThistoTran::postInit() {
  // Only the working set is cleared; the published set must survive until postTerm replaces it.
  if (fMeasuring != 0) {
    for (Thistogram& h : fWorking) h.init();
  }
  fHeight = fInputMap.fHeight;
  fRegion = {};
  CoGetValue(kIMwindowTrackingRect, &fRegion);
  fRegionValid = fRegion.Height() > 0 && fRegion.Width() > 0 ? 1 : 0;
  return 0;
}

std::int16_t ThistoTran::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t checked = TransformSW::postGetImage(count, out);
  if (checked != 0 || out->data() == nullptr) return checked;
  *count = std::max(0, std::min(*count, fHeight - fRow));
  // The count has just been cut to the rows still due, so fRow cannot pass fHeight. With a height
  // of 100 and fRow at 96, a band of 8 lines is passed on and measured as 4.
  if (fMeasuring != 0) measureImage(*count, *out);
  return 0;
}

void ThistoTran::measureImage(std::int32_t lines, const Tbuffer& band) {
  const std::int32_t spp = fInputMap.fSamplesPerPixel;
  if (fInputMap.fFormat != kFormat16Bit || (spp != 3 && spp != 1) || !histogramsAllocated()) {
    // Rows advance even when nothing is measured, which keeps fRow equal to the position in the
    // image.
    fRow += lines;
    return;
  }
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t left = fRegionValid != 0 ? std::max(fRegion.left, 0) : 0;
  const std::int32_t right = fRegionValid != 0 ? std::min(fRegion.right, width) : width;
  std::int32_t* red = fWorking[0].data();
  std::int32_t* green = fWorking[1].data();
  std::int32_t* blue = fWorking[2].data();
  for (std::int32_t y = 0; y < lines; ++y, ++fRow) {
    // The loop header still advances fRow for a skipped row.
    if (fRegionValid != 0 && (fRow < fRegion.top || fRow >= fRegion.bottom)) continue;
    const std::uint16_t* p = band.buf16(0, y) + std::int64_t(left) * spp;
    if (spp == 3) {
      for (std::int32_t x = left; x < right; ++x, p += 3) {
        // The largest sample, 65535, lands in bin 4095, so no range check is needed.
        ++red[p[0] >> 4];
        ++green[p[1] >> 4];
        ++blue[p[2] >> 4];
      }
    } else {
      for (std::int32_t x = left; x < right; ++x, ++p) {
        const std::int32_t bin = *p >> 4;
        ++red[bin];
        ++green[bin];
        ++blue[bin];
      }
    }
    // A region wholly beside the image gives right < left; the max keeps such rows from lowering
    // the count.
    fPixelCount += std::max(right - left, 0);
  }
}

std::int16_t ThistoTran::postTerm() {
  if (fMeasuring == 0 || fRow != fHeight || !histogramsAllocated()) return 0;
  for (int c = 0; c < 3; ++c) {
    const std::int32_t* from = fWorking[c].data();
    std::int32_t* to = fPublished[c].data();
    for (std::int32_t i = 0; i < kBins; ++i) to[i] = from[fInvert != 0 ? kBins - 1 - i : i];
  }
  fPublishedCount = fPixelCount;
  // Posted last, so that a receiver reading back at once finds new bins together with their new
  // count.
  CoPostMessage(kIMhistogramChanged);
  return 0;
}

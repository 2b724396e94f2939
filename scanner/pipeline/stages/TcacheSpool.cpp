/*
 * Records the lines of a pass in one of two memory slots and plays them back when that view is
 * wanted again. Board messages choose the view and the flush level; init then decides between
 * recording and replay, getImage moves the lines, and term drops the view latch. fSlotState ties
 * these together: 0 and 2 mark a full or zoomed recording under way, 1 and 3 a finished one. With
 * spooling off or no view chosen, init and getImage leave the work to Transform.
 */
#include "scanner/pipeline/stages/TcacheSpool.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Geometry.h"

#include <algorithm>
#include <cstring>

namespace {

const COLLAB_MSG kPublished[] = {kIMdropCachedPreview, kIMspoolEnabled,     kIMcachePageChanged,
                                 kIMdropZoomedPreview, kIMfullPreviewShown, kIMcurrentViewCached,
                                 kIMfullPreviewCached, kIMzoomPreviewCached};
const COLLAB_MSG kHeard[] = {kIMpreviewScan, kIMunzoom,          kIMzoomScan,
                             kIMzoom,        kIMspoolInvalidate, kIMdemoireEnabled};

// The slot is nulled as well, because a null slot is how the class tells that a view has no
// recording.
void Free(std::uint8_t*& slot) {
  DisposePtr(reinterpret_cast<Ptr>(slot));
  slot = nullptr;
}

}  // namespace

TcacheSpool::TcacheSpool(cCollabMap* board) : Tspool(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

TcacheSpool::~TcacheSpool() {
  Free(fFull);
  Free(fZoomed);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
}

COLLAB_VALUE TcacheSpool::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMspoolEnabled:
      return fSwitch;
    case kIMfullPreviewShown:
      return fView == 1 ? 1 : 0;
    case kIMcurrentViewCached:
      return (fView == 1 ? fFull : fZoomed) != nullptr ? 1 : 0;
    case kIMfullPreviewCached:
      return fFull != nullptr ? 1 : 0;
    case kIMzoomPreviewCached:
      return fZoomed != nullptr ? 1 : 0;
    default:
      return 0;
  }
}

void TcacheSpool::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMdropCachedPreview:
      if (value != 0) Flush();
      break;
    case kIMspoolEnabled:
      fSwitch = static_cast<std::uint8_t>(value & 0xFF);
      Flush();
      break;
    case kIMfullPreviewShown:
      ViewSwitch(value);
      break;
    default:
      break;
  }
}

// The first view chosen holds, and later choices are ignored until term drops the latch. Between
// init and term the choice also posts kIMpassAborted.
void TcacheSpool::ChooseView(std::int32_t view) {
  if (fLatched != 0) return;
  fView = view;
  fLatched = 1;
  if (fRunning != 0) CoPostMessage(kIMpassAborted);
}

void TcacheSpool::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMpreviewScan:
    case kIMunzoom:
      ChooseView(1);
      break;
    case kIMzoomScan:
    case kIMzoom:
      ChooseView(2);
      break;
    case kIMdemoireEnabled:
      if (fView == 1) fFlushLevel = 1;
      break;
    case kIMcachePageChanged:
      fFlushLevel = 1;
      Flush();
      break;
    case kIMdropCachedPreview:
      Flush();
      break;
    case kIMdropZoomedPreview:
      fFlushLevel = 2;
      Flush();
      break;
    case kIMspoolInvalidate:
      if (fView == 1 && fZoomed != nullptr) {
        fFlushLevel = 2;
        Flush();
      }
      break;
    default:
      break;
  }
}

// Level 1 drops both recordings, level 2 only the zoomed one, and level 0 nothing. States 0 and 2
// are refused because getImage is still writing into a slot then. fNeedsRefill makes the next
// spooling init record afresh.
void TcacheSpool::Flush() {
  if (fFlushLevel == 0 || fSlotState == 0 || fSlotState == 2) return;
  Free(fZoomed);
  if (fFlushLevel == 1) Free(fFull);
  fLinesDelivered = 0;
  fSlotWrite = fSlotRead = 0;
  fNeedsRefill = 1;
}

// A non-zero value means the full view is being left. If a zoomed recording exists, the view
// becomes 2 and the state 3, and kIMzoom is posted; zero does the same for the full recording with
// view 1, state 1 and kIMunzoom. With no recording to go to, level 1 is set, so that the next
// Flush that runs drops both.
void TcacheSpool::ViewSwitch(COLLAB_VALUE leaving) {
  fView = leaving != 0 ? 1 : 2;
  if (fView == 1 && fZoomed != nullptr) {
    fView = 2;
    fSlotState = 3;
    fFlushLevel = 0;
    CoPostMessage(kIMzoom);
  } else if (fView == 2 && fFull != nullptr) {
    fView = 1;
    fSlotState = 1;
    fFlushLevel = 0;
    CoPostMessage(kIMunzoom);
  } else {
    fFlushLevel = 1;
  }
}

std::int16_t TcacheSpool::init() {
  fLinesDelivered = 0;
  fSlotRead = 0;
  fRunning = 1;
  if (fSwitch == 0 || fView == 0) return Transform::init();
  std::uint8_t*& slot = Slot();
  // A recording cut short is made again, its upstream initialised.
  if (slot == nullptr || fNeedsRefill != 0 || RecordingNow()) {
    const std::int16_t result = Transform::init();
    if (result != 0) return result;
    Free(slot);
    // The size comes from fOutputMap, so Transform::init has to run first; 100 lines of 300 bytes
    // need 30000 bytes plus kHeader.
    const std::int64_t bytes = SlotBytes();
    slot = bytes > 0 ? reinterpret_cast<std::uint8_t*>(NewPtr(bytes)) : nullptr;
    if (slot == nullptr) {
      // Spooling goes off with the failure, so later passes run through Transform until it is
      // switched on again.
      fSwitch = 0;
      return kivra_error::kNoCacheSlot;
    }
    (fView == 1 ? fFullBytes : fZoomedBytes) = bytes;
    fSlotState = fView == 1 ? 0 : 2;
  }
  if (RecordingNow()) {
    fOutputMap.WriteStoredForm(slot);
    fSlotWrite = kHeader;
    (fView == 1 ? fFullMap : fZoomedMap) = fOutputMap;
  } else {
    fOutputMap = TransformMap::ReadStoredForm(slot);
    fInputMap = fOutputMap;
    fSlotRead = kHeader;
    fOutputMap = fView == 1 ? fFullMap : fZoomedMap;
  }
  return 0;
}

std::int16_t TcacheSpool::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0) return kivra_error::kProgrammer;
  // A request past the end is cut: with 90 of 100 lines delivered, asking for 16 gives 10.
  if (fLinesDelivered + *count > fOutputMap.fHeight) *count = fOutputMap.fHeight - fLinesDelivered;
  if (fSwitch == 0 || fView == 0) return Transform::getImage(count, out);
  if (out == nullptr) return kivra_error::kProgrammer;
  std::uint8_t* slot = Slot();
  const std::int64_t slotBytes = fView == 1 ? fFullBytes : fZoomedBytes;
  const std::int64_t bytesPerRow = fOutputMap.fBytesPerRow;
  if (RecordingNow()) {
    const std::int16_t result = Transform::getImage(count, out);
    if (result != 0 || *count == 0) {
      fSlotState = fView == 1 ? 1 : 3;
      return result;
    }
    const std::int64_t bytes = std::min(*count * bytesPerRow, slotBytes - fSlotWrite);
    if (bytes > 0) std::memcpy(slot + fSlotWrite, out->data(), std::size_t(bytes));
    fSlotWrite += std::max<std::int64_t>(bytes, 0);
    if (fLinesDelivered >= fOutputMap.fHeight) {
      fSlotState = fView == 1 ? 1 : 3;
      fNeedsRefill = 0;
    }
    return result;
  }
  std::int32_t n = *count;
  if (fLinesDelivered + n > fOutputMap.fHeight - 1) n = fOutputMap.fHeight - fLinesDelivered;
  if (n <= 0 || slot == nullptr || bytesPerRow <= 0) {
    *count = 0;
    return 0;
  }
  // The end of the recorded data, held to the slot's size: the copy below stops there, and term
  // needs it non-zero to drop the latch.
  fSlotWrite = std::min(std::int64_t(fOutputMap.fHeight) * bytesPerRow + kHeader, slotBytes);
  const std::int64_t bytes = std::min(n * bytesPerRow, fSlotWrite - fSlotRead);
  if (bytes > 0) std::memcpy(out->data(), slot + fSlotRead, std::size_t(bytes));
  fSlotRead += std::max<std::int64_t>(bytes, 0);
  *count = static_cast<std::int32_t>(std::max<std::int64_t>(bytes, 0) / bytesPerRow);
  fLinesDelivered += *count;
  return 0;
}

std::int16_t TcacheSpool::term() {
  fRunning = 0;
  const std::int16_t before = preTerm();
  // With spooling on and a slot held, the maps stay as init left them; otherwise upstream's final
  // height replaces a differing one here.
  const bool refresh = (fFull == nullptr && fZoomed == nullptr) || fSwitch == 0;
  std::int16_t upstream = 0;
  if (fUpstream != nullptr) {
    upstream = fUpstream->term();
    if (refresh) {
      fInputMap = *fUpstream->getOutputMap();
      if (fInputMap.fHeight != fOutputMap.fHeight) fOutputMap.height(fInputMap.fHeight);
    }
  }
  if (fLatched != 0 && fSlotWrite != 0) fLatched = 0;
  const std::int16_t after = postTerm();
  // The steps all run whatever they return, and the first failure is the one reported.
  return before != 0 ? before : upstream != 0 ? upstream : after;
}

// Reads the pixel out of a finished recording, and answers 0 for an unfinished one, for bilevel
// types and for points outside the map. With 24-byte rows of three samples, pixel (2, 1) is
// samples 6 to 8 of the row at kHeader + 24.
std::int16_t TcacheSpool::getPixel(Tpixel& pixel) {
  const std::uint8_t* slot = fView == 1 ? fFull : fView == 2 ? fZoomed : nullptr;
  const TransformMap& map = fOutputMap;
  if ((fSlotState != 1 && fSlotState != 3) || slot == nullptr || map.fFormat != kFormat16Bit ||
      map.fType == kTypeLineArt || map.fType == kTypeThresholded || pixel.x < 0 ||
      pixel.x >= map.fWidth || pixel.y < 0 || pixel.y >= map.fHeight) {
    return 0;
  }
  const auto* row = reinterpret_cast<const std::uint16_t*>(
      slot + kHeader + std::int64_t(pixel.y) * map.fBytesPerRow);
  if (map.fSamplesPerPixel == 1) {
    pixel.stored.red = pixel.stored.green = pixel.stored.blue = row[pixel.x];
  } else if (map.fSamplesPerPixel == 3) {
    pixel.stored.red = row[3 * pixel.x];
    pixel.stored.green = row[3 * pixel.x + 1];
    pixel.stored.blue = row[3 * pixel.x + 2];
  } else {
    return 0;
  }
  pixel.value = pixel.stored;
  return 1;
}

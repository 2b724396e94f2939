/*
 * Turns around one flag, fInvalid. While it is set, postInit arms a pass, postGetImage counts the
 * lines that go by, and postTerm copies the cache and clears the flag. A setting message reaches
 * flush through CoReceiveMessage, which drops the copy and sets the flag again, so the next
 * suitable pass rebuilds it. Readers get the address of the spool's own buffer, not a copy, and
 * get 0 while the flag is set.
 */
#include "scanner/enhance/TretinexSpool.h"

#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The settings that change the preview's look.
std::vector<COLLAB_MSG> Invalidating() {
  std::vector<COLLAB_MSG> ids = {20259, 20260, 20261, 20144, 20427, 20439, 20440, 20241, 20245,
                                 20246, 20431, 20435, 20436, 20619, 20620, 20621, 20622, 20433,
                                 20434, 20662, 20437, 20438, 20661, 20202, 20660, 20162};
  for (COLLAB_MSG id = 20356; id <= 20364; ++id) ids.push_back(id);
  for (COLLAB_MSG id = 20407; id <= 20425; ++id) ids.push_back(id);
  for (COLLAB_MSG id = 20398; id <= 20406; ++id) ids.push_back(id);
  return ids;
}

// CoReceiveMessage treats these three separately and takes any other id as a reason to flush, so
// an id added to Invalidating needs no further handling.
constexpr COLLAB_MSG kFinalSwitches[] = {kIMpreviewScan, kIMzoomScan, kIMprepareFinal};

}  // namespace

TretinexSpool::TretinexSpool(cCollabMap* board) : TransformSW(board) {
  CoPublish(kIMretinexSpoolImage);
  CoPublish(kIMretinexSpoolInvalidate);
  CoPublish(kIMretinexSpoolComplete);
  for (COLLAB_MSG id : kFinalSwitches) CoSubscribe(id);
  for (COLLAB_MSG id : Invalidating()) CoSubscribe(id);
}

TretinexSpool::~TretinexSpool() {
  fImage.resize(0);
  for (COLLAB_MSG id : Invalidating()) CoCancelSubscription(id);
  for (COLLAB_MSG id : kFinalSwitches) CoCancelSubscription(id);
  CoUnPublish(kIMretinexSpoolComplete);
  CoUnPublish(kIMretinexSpoolInvalidate);
  CoUnPublish(kIMretinexSpoolImage);
}

bool TretinexSpool::complete() const {
  // The flag alone is not enough: the buffer must have room for the map's full height, and a map
  // without lines counts as incomplete.
  return fInvalid == 0 && fImage.capacity() >= fImageMap.fHeight && fImageMap.fHeight > 0;
}

COLLAB_VALUE TretinexSpool::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMretinexSpoolImage) {
    return fInvalid == 0 ? reinterpret_cast<COLLAB_VALUE>(&fImage) : 0;
  }
  if (id == kIMretinexSpoolComplete) return complete() ? 1 : 0;
  return 0;
}

void TretinexSpool::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMretinexSpoolInvalidate && CollabInt(value) != 0) flush();
}

void TretinexSpool::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMretinexSpoolInvalidate) return;  // its own post
  if (id == kIMpreviewScan || id == kIMzoomScan) {
    fFinalPreparation = 0;
  } else if (id == kIMprepareFinal) {
    fFinalPreparation = 1;
  } else if (fFinalPreparation == 0) {
    flush();
  }
}

void TretinexSpool::flush() {
  // An already invalid spool stays silent, so a burst of setting changes posts one message. The
  // state is reset before the post, so a listener that asks for the image meanwhile gets 0.
  if (fInvalid != 0) return;
  fImage.resize(0);
  fLineCounter = 0;
  fInvalid = 1;
  CoPostMessage(kIMretinexSpoolInvalidate);
}

std::int16_t TretinexSpool::postInit() {
  const bool oneBit = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  // A copy that is still valid bypasses the pass, and postTerm then leaves it untouched.
  const bool active = fInputMap.fFormat == kFormat16Bit && fInvalid != 0 &&
                      CollabInt(CoGetValue(kIMretinexEnabled)) != 0 &&
                      CollabInt(CoGetValue(kIMadfEnabled)) == 0 && !oneBit;
  fBypass = active ? 0 : 1;
  fLineCounter = 0;
  return 0;
}

std::int16_t TretinexSpool::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  fLineCounter = std::min(fLineCounter + *count, fInputMap.fHeight);
  return 0;
}

std::int16_t TretinexSpool::postTerm() {
  const std::int16_t base = TransformSW::postTerm();
  if (fBypass != 0 || fInvalid == 0) return base;
  if (fLineCounter > 0 && fFinalPreparation != 0) fFinalPreparation = 0;
  const auto* cache = reinterpret_cast<const Tbuffer*>(CoGetValue(kIMretinexCache));
  if (cache == nullptr || cache->map() == nullptr || cache->data() == nullptr) return 2;
  // The map comes first because fImage is described by it. If resize fails, fInvalid is still 1
  // and nothing is handed out.
  fImageMap = *cache->map();
  if (!fImage.resize(fImageMap.fHeight)) return 2;
  std::memcpy(fImage.data(), cache->data(),
              std::size_t(fImageMap.fHeight) * std::size_t(fImageMap.fBytesPerRow));
  fInvalid = 0;
  return base;
}

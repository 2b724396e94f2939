/*
 * Decides between scanner and software when a sharpening control is offered, and keeps the answer
 * in fSoftwareNeeded for others to read.
 */
#include "scanner/enhance/TsharpListener.h"

#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/TsharpControl.h"

TsharpListener::TsharpListener(cCollabMap* board) : TransformSW(board) {
  CoPublish(kIMqualitySharpening);
  CoPublish(kIMsoftwareSharpenNeeded);
}

TsharpListener::~TsharpListener() {
  CoUnPublish(kIMsoftwareSharpenNeeded);
  CoUnPublish(kIMqualitySharpening);
}

COLLAB_VALUE TsharpListener::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMqualitySharpening) return fQuality;
  if (id == kIMsoftwareSharpenNeeded) return fSoftwareNeeded;
  return 0;
}

void TsharpListener::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  // Only the quality switch can be set from outside; the software flag follows from delegateToHW.
  if (id == kIMqualitySharpening) fQuality = static_cast<std::uint8_t>(CollabInt(value));
}

std::int16_t TsharpListener::delegateToHW(TscanControl* control) {
  auto* sharp = dynamic_cast<TsharpControl*>(control);
  if (sharp == nullptr) return kControlPassedOn;
  const auto level = static_cast<std::int32_t>(CollabInt(CoGetValue(kIMsharpenLevel)));
  fSoftwareNeeded = level != 0 ? 1 : 0;
  const auto type = CollabInt(CoGetValue(kIMimageType));
  // With level 3 and quality on, an image of type 2 leaves the control untouched and the flag at
  // 1; with quality off the control gets 3 and the flag drops to 0.
  if (fQuality == 0 || type == 0 || type == 1) {
    sharp->level = level;
    fSoftwareNeeded = 0;
  }
  return kControlPassedOn;
}

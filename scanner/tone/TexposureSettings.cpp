/*
 * Keeps six on/off flags and answers the board's reads and writes of them. A write is first
 * reduced to 0 or 1. The two pass requests and the histogram flag are then simply stored, while
 * the other three post messages when the new value differs from the stored one. Received messages
 * can also raise or withdraw the pass requests.
 */
#include "scanner/tone/TexposureSettings.h"

namespace {

constexpr COLLAB_MSG kPublished[] = {kIMdoAutoExposure,   kIMdoAutoColor,
                                     kIMcollectHistogram, kIMphotoNegativeEnabled,
                                     kIMxpaScanEnabled,   kIMdefaultGammaMac};

// Stored flags are 0 or 1, so the setters can detect a change with ==. A plain cast to 8 bits
// would turn 256 into 0.
std::uint8_t Flag(COLLAB_VALUE value) { return CollabInt(value) != 0 ? 1 : 0; }

}  // namespace

TexposureSettings::TexposureSettings(cCollabMap* board) : TransformSW(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribe(kIMautoExposureEnabled);
}

TexposureSettings::~TexposureSettings() {
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  CoCancelSubscription(kIMautoExposureEnabled);
}

COLLAB_VALUE TexposureSettings::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMdoAutoExposure:
      return fAutoExposurePass;
    case kIMdoAutoColor:
      return fAutoColorPass;
    case kIMcollectHistogram:
      return fHistogram;
    case kIMphotoNegativeEnabled:
      return fPhotoNegative;
    case kIMxpaScanEnabled:
      return fXpa;
    case kIMdefaultGammaMac:
      return fDefaultGammaMac;
    default:
      return 0;
  }
}

void TexposureSettings::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const std::uint8_t v = Flag(value);
  switch (id) {
    case kIMdoAutoExposure:
      fAutoExposurePass = v;
      return;
    case kIMdoAutoColor:
      fAutoColorPass = v;
      return;
    case kIMcollectHistogram:
      fHistogram = v;
      return;
    case kIMphotoNegativeEnabled:
      if (v == fPhotoNegative) return;
      // Posted while fPhotoNegative still holds the old value; the restart message follows once
      // the new one is stored.
      CoPostMessage(kIMphotoNegativeChanged);
      fPhotoNegative = v;
      CoPostMessage(kIMstartUp);
      return;
    case kIMxpaScanEnabled:
      if (v == fXpa) return;
      // Switching on is refused while kIMxpaReady reads 0. With v = 1 the flag then stays 0,
      // kIMxpaChanged is still posted, and the restart is skipped because fXpa differs from v.
      fXpa = v != 0 && CollabInt(CoGetValue(kIMxpaReady)) == 0 ? 0 : v;
      CoPostMessage(kIMxpaChanged);
      if (fXpa == v) CoPostMessage(kIMstartUp);
      return;
    case kIMdefaultGammaMac:
      if (v == fDefaultGammaMac) return;
      fDefaultGammaMac = v;
      CoPostMessage(kIMdefaultGammaMac);
      return;
    default:
      return;
  }
}

void TexposureSettings::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMdoAutoExposure:
      fAutoExposurePass = 1;
      return;
    case kIMdoAutoColor:
      fAutoColorPass = 1;
      return;
    case kIMautoExposureEnabled:
      // Disabling automatic exposure withdraws a waiting request; enabling it does not create one.
      if (fAutoExposurePass != 0 && CollabInt(CoGetValue(id)) == 0) fAutoExposurePass = 0;
      return;
    default:
      return;
  }
}

std::int16_t TexposureSettings::postTerm() {
  fAutoExposurePass = 0;
  fAutoColorPass = 0;
  return 0;
}

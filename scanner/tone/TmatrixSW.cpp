/*
 * Turns the user's saturation and output channel into the main matrix and keeps both in step with
 * the board. A change arrives as a put from the board or as a message; both end in putSaturation
 * or putChannel, which store the value and rebuild through the virtual buildMatrixTables, so
 * derived stages supply their own matrix. Where the stage announces a change itself, it stores the
 * value before posting, because a reader of the published value is answered from the fields.
 */
#include "scanner/tone/TmatrixSW.h"

#include <algorithm>

namespace {

constexpr double kGray[3] = {0.3, 0.59, 0.11};

}  // namespace

TmatrixSW::TmatrixSW(cCollabMap* board) : TmatrixMult(board) {
  // Decided for each value on its own: a stage may publish one of them and subscribe to the other.
  for (auto [id, published] : {std::pair<COLLAB_MSG, bool*>{kIMsaturation, &fPublishedSaturation},
                               {kIMgrayChannel, &fPublishedChannel}}) {
    if (IsPublished(id)) {
      CoSubscribeAndUpdate(id);
    } else {
      CoPublish(id);
      *published = true;
    }
  }
  CoSubscribe(kIMresetColorMatrix);
  CoSubscribeAndUpdate(kIMenhancedColorEnabled);
  orv::tone::SubscribePhotoMessages(*this);
  // During construction this reaches the version in this class, even when a derived stage is being
  // built.
  buildMatrixTables();
}

TmatrixSW::~TmatrixSW() {
  // Only the stage that published a value withdraws it.
  if (fPublishedSaturation) CoUnPublish(kIMsaturation);
  if (fPublishedChannel) CoUnPublish(kIMgrayChannel);
  CoCancelSubscription(kIMsaturation);
  CoCancelSubscription(kIMgrayChannel);
  CoCancelSubscription(kIMresetColorMatrix);
  CoCancelSubscription(kIMenhancedColorEnabled);
  orv::tone::CancelPhotoMessages(*this);
}

double TmatrixSW::ClampSaturation(double s, double snapHigh) {
  s = std::clamp(s, 0.0, 1.5);
  // Both limits are exclusive. With a snapHigh of 1.005, an input of 0.997 becomes 1.0, while
  // 1.005 stays as it is.
  if (s > 0.995 && s < snapHigh) s = 1.0;
  fSaturation = s;
  return s;
}

double TmatrixSW::putSaturation(double s) {
  ClampSaturation(s, 1.005);
  buildMatrixTables();
  return fSaturation;
}

std::int16_t TmatrixSW::putChannel(MATRIX_CHANNEL channel) {
  // An unchanged channel causes no rebuild, so a matrix already handed to the scanner stays marked
  // as delegated.
  if (channel != fChannel) {
    fChannel = channel;
    buildMatrixTables();
  }
  return 0;
}

bool TmatrixSW::ChannelMatrix(const double gray[3]) {
  switch (fChannel) {
    case kMatrixGray:
      for (short r = 0; r < 3; ++r) {
        for (short c = 0; c < 3; ++c) fMain.mat(r, c, gray[c]);
      }
      return true;
    case kMatrixRed:
    case kMatrixGreen:
    case kMatrixBlue:
      for (short r = 0; r < 3; ++r) {
        // The channel number gives the column: green is 3 - 2 = 1, so every row takes sample 1 and
        // all three outputs carry green.
        for (short c = 0; c < 3; ++c) fMain.mat(r, c, c == fChannel - kMatrixRed ? 1.0 : 0.0);
      }
      return true;
    case kMatrixIdentity:
      fMain.identity();
      return true;
    default:
      return false;
  }
}

void TmatrixSW::buildMatrixTables() {
  if (fChannel == kMatrixColor) {
    fMain.identity();
    fMain.saturation(std::min(1.5, fSaturation + fPastelOffset));
  } else {
    ChannelMatrix(kGray);
  }
  // A new matrix has not been handed to the scanner yet, so the lines must be processed here
  // again.
  fDelegated = 0;
}

COLLAB_VALUE TmatrixSW::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMsaturation) return DoubleToFix(fSaturation);
  if (id == kIMgrayChannel) return fChannel;
  return 0;
}

void TmatrixSW::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMsaturation) putSaturation(FixToDouble(CollabInt(value)));
  if (id == kIMgrayChannel) putChannel(static_cast<MATRIX_CHANNEL>(CollabInt(value)));
}

void TmatrixSW::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMresetPageInfo:
      DeletePageInfo();
      fSaturation = 1.0;
      CoPostMessage(kIMsaturation);
      return;
    case kIMsavePhotoState:
    case kIMrestorePhotoState:
    case kIMdeletePhotoState:
      orv::tone::PhotoMessage(*this, id);
      return;
    case kIMenhancedColorEnabled:
      fPastelOffset = CollabInt(CoGetValue(id)) == 1 ? 0.15 : 0.0;
      // Stores the same saturation again, to rebuild the matrix with the new offset.
      putSaturation(fSaturation);
      return;
    case kIMsaturation:
      putSaturation(CoGetDouble(id));
      return;
    case kIMgrayChannel:
      putChannel(static_cast<MATRIX_CHANNEL>(CollabInt(CoGetValue(id))));
      return;
    case kIMresetColorMatrix:
      if (fSaturation != 1.0) {
        putSaturation(1.0);
        CoPostMessage(kIMsaturation);
      }
      return;
    default:
      TmatrixMult::CoReceiveMessage(id);
  }
}

void TmatrixSW::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fChannel, fSaturation, fPastelOffset});
}

void TmatrixSW::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const MatrSWRegion r = fRegions.Restore(page, photo);
  // Set first, because putSaturation below adds it in.
  fPastelOffset = r.pastelOffset;
  if (r.channel != CollabInt(CoGetValue(kIMgrayChannel))) {
    putChannel(r.channel);
    CoPostMessage(kIMgrayChannel);
  }
  // Compared in the board's fixed-point form, so that rounding alone does not count as a change.
  if (DoubleToFix(r.saturation) != CollabInt(CoGetValue(kIMsaturation))) {
    putSaturation(r.saturation);
    CoPostMessage(kIMsaturation);
  }
}

void TmatrixSW::DeletePageInfo() { fRegions.Forget(); }

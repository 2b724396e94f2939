/*
 * Turns 16-bit image lines by fAngle as they stream through, holding only a window of input rows.
 * Messages and puts set the angle beforehand; postInit chooses between rotating and passing
 * through and sizes the output and the window. getImage maps each output pixel back to an input
 * position, where Sample blends four neighbouring pixels and calls RollBuffer when it needs lower
 * rows. The window moves only downwards, so output lines have to be made in order from the top.
 */
#include "scanner/pipeline/stages/TsmallAngleRotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const COLLAB_MSG kHeard[] = {kIMpreviewStart,  kIMresetOrientation, kIMprepareFinal,
                             kIMmirror,        kIMsavePhotoState,   kIMrestorePhotoState,
                             kIMresetPageInfo, kIMdeletePhotoState};

}  // namespace

TsmallAngleRotate::TsmallAngleRotate(cCollabMap* board) : TransformSW(board) {
  CoPublish(kIMsmallAngleRotation);
  CoPublish(kIMsmallAngleStep);
  CoPublish(kIMrotateRemainder);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

TsmallAngleRotate::~TsmallAngleRotate() {
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
  CoUnPublish(kIMsmallAngleRotation);
  CoUnPublish(kIMsmallAngleStep);
  CoUnPublish(kIMrotateRemainder);
}

COLLAB_VALUE TsmallAngleRotate::CoPublisherGetValue(COLLAB_MSG id) {
  return id == kIMsmallAngleRotation ? DoubleToFix(fAngle) : 0;
}

bool TsmallAngleRotate::Accepting() {
  return CollabInt(CoGetValue(kIMautoStraightenEnabled)) != 0 ||
         CollabInt(CoGetValue(kIMautoDeskewEnabled)) != 0;
}

void TsmallAngleRotate::AfterPut() {
  // An angle of 359 with a step of 2 gives 361, which is brought back to 1.
  if (fAngle >= 360) fAngle -= 360;
}

void TsmallAngleRotate::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMsmallAngleRotation && Accepting()) {
    const double angle = FixToDouble(CollabInt(value));
    if (angle != fAngle) {
      fAngle = angle;
      Record* record = fRecords.Save(CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
                                     CollabInt(CoGetValue(kIMcurrentPhoto)));
      if (record != nullptr) *record = {fAngle, fMirrorMark};
    }
  } else if (id == kIMsmallAngleStep && Accepting()) {
    fAngle += FixToDouble(CollabInt(value));
  }
  AfterPut();
}

void TsmallAngleRotate::CoReceiveMessage(COLLAB_MSG id) {
  // The second closure puts a record's values back and posts the rotation message, so that
  // subscribers learn of an angle that did not come through a put.
  const bool photoMessage = fRecords.Follow(
      id, CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
      CollabInt(CoGetValue(kIMcurrentPhoto)),
      [this] {
        return Record{fAngle, fMirrorMark};
      },
      [this](const Record& record) {
        fAngle = record.angle;
        fMirrorMark = record.mirrorMark;
        CoPostMessage(kIMsmallAngleRotation);
      });
  if (photoMessage) {
    // Forgetting the photo's record, or all of them, also forgets the angle.
    if (id == kIMresetPageInfo || id == kIMdeletePhotoState) {
      fAngle = 0;
      fMirrorMark = 0;
    }
    return;
  }
  switch (id) {
    case kIMpreviewStart:
    case kIMresetOrientation:
      fAngle = 0;
      fPrepared = 0;
      fMirrorMark = 0;
      break;
    case kIMprepareFinal:
      fPrepared = 1;
      break;
    case kIMmirror: {
      const std::uint8_t mirror = CollabInt(CoGetValue(kIMmirror)) != 0 ? 1 : 0;
      // Mirroring reverses the skew, so 2 becomes -2. The mark keeps a repeated message with the
      // same mirror state from negating the angle again.
      if (mirror != fMirrorMark) {
        fAngle = -fAngle;
        fMirrorMark = mirror;
      }
      break;
    }
    default:
      break;
  }
}

std::int16_t TsmallAngleRotate::preInit() {
  fPassThrough = false;
  fProduced = 0;
  fStarted = false;
  return 0;
}

std::int16_t TsmallAngleRotate::postInit() {
  const TransformMap& in = fInputMap;
  const std::int32_t samples = in.fSamplesPerPixel;
  // An angle alone is not enough: until kIMprepareFinal sets fPrepared, lines pass through
  // unturned.
  const bool rotates = fAngle != 0 && fPrepared != 0 && CollabInt(CoGetValue(kIMscanMode)) == 2 &&
                       CollabInt(CoGetValue(kIMfinalResolution)) <= 1200 &&
                       in.fFormat == kFormat16Bit && (samples == 3 || samples == 1);
  if (!rotates) {
    fPassThrough = true;
    return 0;
  }
  const std::int32_t W = in.fWidth;
  const std::int32_t H = in.fHeight;
  if (W <= 2 || H <= 2 || fOutputMap.fWidth <= 2 || fOutputMap.fHeight <= 2) {
    return kivra_error::kProgrammer;
  }
  fColour = samples == 3;
  fOutputMap = in;
  const double r = double(3.141f) * fAngle / 180;
  fCos = std::cos(r);
  fSin = std::sin(r);
  const double t = std::tan(r);
  const double C = std::fabs(fCos), S = std::fabs(fSin), T = std::fabs(t);
  // Solves for the upright rectangle whose turned corners touch the input's sides: v * C + h * S =
  // W and v * S + h * C = H. For W = 2000, H = 3000 and 2 degrees, v is 1898 and h is 2935; taking
  // 2 off each gives an output of 1896 by 2933.
  const double v = std::trunc((T * H - W) / (S * T - C));
  const double outWidth = v - 2;
  const double outHeight = std::trunc((H - v * S) / C) - 2;
  if (!(outWidth > 2 && outHeight > 2 && outWidth <= W && outHeight <= H)) {
    return kivra_error::kProgrammer;
  }
  fOutputMap.width(static_cast<std::int32_t>(outWidth));
  fOutputMap.height(static_cast<std::int32_t>(outHeight));
  // In the same example an output line spans 1896 * T, about 66 input rows, so n is 68. A roll
  // step of 8 comes on top, making 76 rows, so that n rows are still held after a roll.
  const std::int32_t n = static_cast<std::int32_t>(std::trunc((v - 2) * T)) + 2;
  fRollStep = std::max(n / 8, 1);
  fWindowRows = n + fRollStep;
  // When the window can hold the whole image, a step of 0 keeps RollBuffer from asking upstream
  // for more.
  if (fWindowRows > H) {
    fWindowRows = H;
    fRollStep = 0;
  }
  fWindow = std::make_unique<Tbuffer>(&fInputMap);
  fStep = std::make_unique<Tbuffer>(&fInputMap);
  if (!fWindow->resize(fWindowRows) || (fRollStep > 0 && !fStep->resize(fRollStep))) {
    return kivra_error::kOutOfMemory;
  }
  fOutCentreX = fOutputMap.fWidth * 0.5;
  fOutCentreY = fOutputMap.fHeight * 0.5;
  fInCentreX = W * 0.5;
  fInCentreY = H * 0.5;
  return 0;
}

std::int16_t TsmallAngleRotate::RollBuffer() {
  const std::int32_t H = fInputMap.fHeight;
  // Near the bottom only what is left is asked for: with H = 3000, 76 rows and the top at 2920,
  // that is 4 lines instead of 8.
  const std::int32_t a = std::min(fRollStep, H - (fWindowTop + fWindowRows));
  if (a <= 0 || fUpstream == nullptr) return -1;
  std::int32_t got = a;
  const std::int16_t result = fUpstream->getImage(&got, fStep.get());
  if (result != 0) return result;
  if (got <= 0) return -1;
  const std::int64_t bytes = fInputMap.fBytesPerRow;
  std::uint8_t* rows = fWindow->data();
  // The ranges overlap, hence memmove. The shift is by the lines that came, even if fewer than
  // asked for, so fWindowTop stays the image line of the first row.
  std::memmove(rows, rows + got * bytes, std::size_t((fWindowRows - got) * bytes));
  std::memcpy(rows + (fWindowRows - got) * bytes, fStep->data(), std::size_t(got * bytes));
  fWindowTop += got;
  return got == a ? 0 : -1;
}

void TsmallAngleRotate::Sample(double x, double y, std::uint16_t* out) {
  const std::int32_t channels = fColour ? 3 : 1;
  const std::int32_t W = fInputMap.fWidth;
  const std::int32_t H = fInputMap.fHeight;
  const auto X = static_cast<std::int32_t>(x);
  const auto Y = static_cast<std::int32_t>(y);
  // The last row and column count as outside because the blend also reads X + 1 and Y + 1.
  if (X < 0 || X >= W - 1 || Y < 0 || Y >= H - 1) {
    std::fill(out, out + channels, 0xFFFF);
    return;
  }
  // The window rolls until it holds the two lines; what it cannot reach
  // is white.
  while (Y > fWindowTop + fWindowRows - 2 && RollBuffer() == 0) {
  }
  if (Y < fWindowTop || Y + 1 >= fWindowTop + fWindowRows) {
    std::fill(out, out + channels, 0xFFFF);
    return;
  }
  const double fx = x - X;
  const double fy = y - Y;
  const std::uint16_t* top = fWindow->buf16(0, Y - fWindowTop);
  const std::uint16_t* bottom = fWindow->buf16(0, Y + 1 - fWindowTop);
  for (std::int32_t c = 0; c < channels; ++c) {
    const double p00 = top[X * channels + c];
    const double p10 = top[(X + 1) * channels + c];
    const double p01 = bottom[X * channels + c];
    const double p11 = bottom[(X + 1) * channels + c];
    // Nearer pixels weigh more: 100 and 200 above 300 and 400, at fx = 0.25 and fy = 0.5, give
    // 37.5 + 25 + 112.5 + 50 = 225.
    const double value =
        p00 * (1 - fx) * (1 - fy) + p10 * fx * (1 - fy) + p01 * (1 - fx) * fy + p11 * fx * fy;
    out[c] = static_cast<std::uint16_t>(std::clamp(std::trunc(value), 0.0, 65535.0));
  }
}

std::int16_t TsmallAngleRotate::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0 || fUpstream == nullptr) return kivra_error::kProgrammer;
  if (fPassThrough) return TransformSW::getImage(count, out);
  if (out == nullptr) return kivra_error::kProgrammer;
  if (!fStarted) {
    fStarted = true;
    fWindowTop = 0;
    std::int32_t rows = fWindowRows;
    const std::int16_t result = fUpstream->getImage(&rows, fWindow.get());
    if (result != 0) return result;
  }
  const std::int32_t channels = fColour ? 3 : 1;
  std::int32_t made = 0;
  // fProduced carries the position across calls; once the output height is reached, the count
  // comes back as 0.
  while (made < *count && fProduced < fOutputMap.fHeight) {
    std::uint16_t* line = out->buf16(0, made);
    const double dy = fProduced - fOutCentreY;
    for (std::int32_t i = 0; i < fOutputMap.fWidth; ++i) {
      const double dx = i - fOutCentreX;
      // Turns back about the two centres. With a small positive angle sy falls as i grows, so a
      // line's first pixel needs the lowest rows and its last the highest; the window has to cover
      // both.
      const double sx = dx * fCos + dy * fSin + fInCentreX + 0.5;
      const double sy = fCos * dy - dx * fSin + fInCentreY + 0.5;
      Sample(sx, sy, line + std::int64_t(i) * channels);
    }
    ++fProduced;
    ++made;
  }
  *count = made;
  fLinesDelivered += made;
  return 0;
}

std::int16_t TsmallAngleRotate::postTerm() {
  fWindow.reset();
  fStep.reset();
  return 0;
}

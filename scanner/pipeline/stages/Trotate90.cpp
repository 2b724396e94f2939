/*
 * Turns an image by quarter turns, which takes the whole input in memory because a turned line
 * crosses all input lines. Messages build up fAngle between passes; postInit reduces it to the
 * turn still needed after the input's own rotation and either sets fPassThrough or reserves
 * fImage. The first getImage has Fill read the input to its end, and getImage then picks output
 * pixels out of fImageLines, with fLines marking the next output line. postTerm releases the
 * image. getPixel applies the same mapping to a single position.
 */
#include "scanner/pipeline/stages/Trotate90.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Neuron.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The rotate commands among these are handled in CoReceiveMessage although the constructor
// subscribes to none of them; the lists below hold the subscriptions.
const COLLAB_MSG kPublished[] = {
    kIMrotateStoredValue,      kIMrotateTo90,       kIMrotateRequest,     kIMrotateClockwise,
    kIMrotateCounterClockwise, kIMrotateSetDefault, kIMrotateSet90,       kIMrotateSet180,
    kIMrotateSet270,           kIMresetOrientation, kIMrotateApplyRequest};
const COLLAB_MSG kHeard[] = {kIMmirrorToggle,      kIMpreviewStart,  kIMsavePhotoState,
                             kIMrestorePhotoState, kIMresetPageInfo, kIMdeletePhotoState};
// These two lists are subscribed with an update, unlike kHeard, because the adapter and feeder
// settings may already be in force when the stage is made.
const COLLAB_MSG kAdapter[] = {kIMphotoNegativeEnabled, kIMxpaScanEnabled, kIMxpaRotation};
const COLLAB_MSG kFeeder[] = {kIMadfEnabled, kIMadfRotation};

}  // namespace

Trotate90::Trotate90(cCollabMap* board) : TransformSW(board) {
  fTransfer = std::make_unique<Tbuffer>(&fInputMap);
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
  for (COLLAB_MSG id : kAdapter) CoSubscribeAndUpdate(id);
  for (COLLAB_MSG id : kFeeder) CoSubscribeAndUpdate(id);
}

Trotate90::~Trotate90() {
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
  for (COLLAB_MSG id : kAdapter) CoCancelSubscription(id);
  for (COLLAB_MSG id : kFeeder) CoCancelSubscription(id);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE Trotate90::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMrotateStoredValue:
      return fStored;
    case kIMrotateTo90:
      return fAngle;
    case kIMrotateRequest:
      return fRequest;
    default:
      return 0;
  }
}

void Trotate90::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMrotateStoredValue:
      fStored = CollabInt(value);
      break;
    case kIMrotateTo90:
      fAngle = CollabInt(value);
      break;
    case kIMrotateRequest:
      fRequest = CollabInt(value);
      break;
    default:
      break;
  }
}

// Remembers in applied what a source has added, so that exactly this can be taken back later. At
// angle 90 a feeder asking 180 gives 270; when it asks 0 the angle is 90 again, whatever else was
// added between. While something is applied, another nonzero request changes nothing.
void Trotate90::Adjust(std::int32_t asked, std::int32_t& applied) {
  if (asked != 0 && applied == 0) {
    fAngle += asked;
    applied = asked;
  } else if (asked == 0 && applied != 0) {
    fAngle -= applied;
    applied = 0;
  }
  // 360 itself is left standing, as for 270 plus 90; postInit reads it as no turn.
  if (fAngle > 360) fAngle -= 360;
  if (fAngle < 0) fAngle += 360;
}

void Trotate90::CoReceiveMessage(COLLAB_MSG id) {
  // fRecords sees each message first, with one function to capture the state and one to put it
  // back. When it claims the message, the commands below are not looked at.
  const bool photoMessage = fRecords.Follow(
      id, CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
      CollabInt(CoGetValue(kIMcurrentPhoto)),
      [this] {
        // The adapter's and feeder's shares are kept along with the angle: restored without them,
        // Adjust would take back a rotation that this photo's angle does not contain.
        return Record{fAngle, fRequest, fStored, fAdapter, fFeeder, std::uint8_t(fPassThrough)};
      },
      [this](const Record& record) {
        // Compared before the angle is overwritten, so that kIMrotateTo90 is posted only for a
        // real change.
        const bool changed = record.angle != fAngle;
        fAngle = record.angle;
        fRequest = record.request;
        fStored = record.stored;
        fAdapter = record.adapter;
        fFeeder = record.feeder;
        fPassThrough = record.passThrough != 0;
        if (changed) CoPostMessage(kIMrotateTo90);
      });
  if (photoMessage) return;
  switch (id) {
    case kIMrotateClockwise:
      fAngle = (fAngle + 90) % 360;
      break;
    case kIMrotateCounterClockwise:
      fAngle -= 90;
      // Brings the angle back into range: 0 goes to -90 and then to 270.
      if (fAngle < 0) fAngle += 360;
      break;
    case kIMrotateSet90:
      fAngle = 90;
      break;
    case kIMrotateSet180:
      fAngle = 180;
      break;
    case kIMrotateSet270:
      fAngle = 270;
      break;
    case kIMrotateSetDefault:
    case kIMresetOrientation:
    case kIMpreviewStart:
      // A reset goes back to the rotation the adapter or feeder has applied, not to 0, so Adjust
      // can still take it back. With the feeder at 180 and the user at 270, the reset gives 180.
      // The adapter's share wins when both are set.
      fAngle = fAdapter != 0 ? fAdapter : fFeeder;
      break;
    case kIMmirrorToggle:
      // Mirroring swaps the two quarter turns, 90 with 270; 0 and 180 stay as they are.
      if (fAngle == 90 || fAngle == 270) fAngle = 360 - fAngle;
      CoPostMessage(kIMrotateTo90);
      break;
    case kIMrotateApplyRequest:
      fAngle = fRequest;
      // Only whole quarter turns are made here, so the angle drops to the multiple of 90 towards
      // 0: a request of 100 gives 90 and one of 45 gives 0. fRequest keeps the full value, and
      // kIMrotateRemainder is posted for these and for a request of 0.
      if (fAngle == 0 || fAngle % 90 != 0) {
        CoPostMessage(kIMrotateRemainder);
        fAngle = fAngle / 90 * 90;
      }
      break;
    case kIMphotoNegativeEnabled:
    case kIMxpaScanEnabled:
    case kIMxpaRotation: {
      // With the adapter's scan off the request counts as 0, which makes Adjust take back what was
      // applied. Any of the three messages leads to the same fresh reading.
      const std::int32_t asked =
          CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 ? CollabInt(CoGetValue(kIMxpaRotation)) : 0;
      Adjust(asked, fAdapter);
      CoPostMessage(kIMrotateTo90);
      break;
    }
    case kIMadfEnabled:
    case kIMadfRotation: {
      // The feeder's rotation counts only while both the feeder and the automatic rotation are on.
      const bool feeder = CollabInt(CoGetValue(kIMadfEnabled)) != 0 &&
                          CollabInt(CoGetValue(kIMautoRotateScanFromAPF)) != 0;
      Adjust(feeder ? CollabInt(CoGetValue(kIMadfRotation)) : 0, fFeeder);
      CoPostMessage(kIMrotateTo90);
      break;
    }
    default:
      break;
  }
}

std::int16_t Trotate90::preInit() {
  fPassThrough = false;
  fFilled = false;
  fLines = 0;
  return 0;
}

std::int16_t Trotate90::postInit() {
  const TransformMap& in = fInputMap;
  if (in.fType == kTypeLineArt || in.fType == kTypeThresholded) {
    fPassThrough = true;
    return 0;
  }
  // The input may be turned already, so only the difference is left to do: 90 wanted with 180
  // present is -90, hence 270.
  std::int32_t relative = fAngle - in.fRotation;
  if (relative < 0) relative += 360;
  if (relative == 360) relative = 0;
  // getImage and getPixel choose their mapping by fAngle, so it has to hold the relative turn from
  // here on.
  fAngle = relative;
  if (relative == 0) {
    fPassThrough = true;
    // The input already stands as asked: the output takes its size and a rotation of 0, and the
    // lines go through untouched.
    if (in.fRotation != 0) {
      fOutputMap.fRotation = 0;
      fOutputMap.width(in.fWidth);
      fOutputMap.height(in.fHeight);
    }
    return 0;
  }
  if (in.fWidth <= 2 || in.fHeight <= 2 || fOutputMap.fWidth <= 2 || fOutputMap.fHeight <= 2) {
    return kivra_error::kProgrammer;
  }
  // A quarter turn swaps the sides: 3000 x 2000 becomes 2000 x 3000.
  if (relative == 90 || relative == 270) {
    fOutputMap.width(in.fHeight);
    fOutputMap.height(in.fWidth);
  }
  // Kept because postTerm sets the output height to this value again.
  fRotatedHeight = fOutputMap.fHeight;
  // Multiplied in 64 bits, since rows of 60000 bytes over 40000 lines make 2400000000, past the
  // 32-bit range. The limit is then tested before anything is allocated.
  const std::int64_t bytes = std::int64_t(in.fBytesPerRow) * in.fHeight;
  if (bytes > kMaxImageBytes || fTransfer == nullptr || !orv::carbon::MayAllocate(bytes)) {
    return kivra_error::kOutOfMemory;
  }
  // The non-throwing form lets a failure be returned as a result code.
  fImage.reset(new (std::nothrow) std::uint8_t[std::size_t(bytes)]);
  if (fImage == nullptr) return kivra_error::kOutOfMemory;
  // Gives line and pixel access to the memory owned by fImage, so fImage has to outlive it.
  fImageLines = std::make_unique<Tbuffer>(&fInputMap, in.fHeight, fImage.get());
  return 0;
}

// Reads the input up to its height or until upstream delivers no more. The first request has the
// size the caller asked for and the later ones are single lines: with 100 lines and a first
// request of 16, full deliveries take 1 + 84 calls.
std::int16_t Trotate90::Fill(std::int32_t first) {
  const std::int32_t height = fInputMap.fHeight;
  const std::int32_t bytes = fInputMap.fBytesPerRow;
  std::int32_t read = 0;
  std::int32_t ask = std::max(first, 1);
  while (read < height) {
    // Never asks for more than is left, which keeps the copy below inside fImage.
    ask = std::min(ask, height - read);
    if (!fTransfer->resize(ask)) return kivra_error::kOutOfMemory;
    std::int32_t got = ask;
    const std::int16_t result =
        fUpstream != nullptr ? fUpstream->getImage(&got, fTransfer.get()) : 0;
    if (result != 0) return result;
    if (got <= 0) break;
    std::memcpy(fImage.get() + std::int64_t(read) * bytes, fTransfer->data(),
                std::size_t(std::int64_t(got) * bytes));
    read += got;
    ask = 1;
  }
  // Set only after the reading has ended without an error; getImage depends on it to skip Fill
  // from then on.
  fFilled = true;
  fLines = 0;
  return 0;
}

std::int16_t Trotate90::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) {
    const std::int16_t result = TransformSW::getImage(count, out);
    if (result == 0) fLines += *count;
    return result;
  }
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  *count = std::min(*count, fOutputMap.fHeight - fLines);
  // Even the first output line needs the far end of the input: a half turn starts with the last
  // line, and a quarter turn takes one pixel from each line.
  if (!fFilled) {
    const std::int16_t result = Fill(*count);
    if (result != 0) return result;
  }
  ClearMessageQueue{this}();
  const std::int32_t samples = fInputMap.fSamplesPerPixel;
  const std::int32_t w = fInputMap.fWidth;
  const std::int32_t h = fInputMap.fHeight;
  if (fInputMap.fFormat == kFormat16Bit && (samples == 3 || samples == 1)) {
    for (std::int32_t i = 0; i < *count; ++i) {
      // r counts from the top of the whole output, while i is the line's place in the caller's
      // buffer.
      const std::int32_t r = fLines + i;
      std::uint16_t* target = out->buf16(0, i);
      const std::int32_t outWidth = fOutputMap.fWidth;
      for (std::int32_t x = 0; x < outWidth; ++x) {
        std::int32_t sx = 0, sy = 0;
        // Finds the input pixel for output pixel (x, r). For an input 4 wide and 3 high, output
        // (0, 0) comes from (3, 2) at 180, from the top right (3, 0) at 270 and from the bottom
        // left (0, 2) at 90, which is a clockwise turn.
        if (fAngle == 180) {
          sx = w - 1 - x;
          sy = h - 1 - r;
        } else if (fAngle == 270) {
          sx = w - 1 - r;
          sy = x;
        } else {
          sx = r;
          sy = h - 1 - x;
        }
        const std::uint16_t* source = fImageLines->buf16(sx, sy);
        for (std::int32_t c = 0; c < samples; ++c) target[x * samples + c] = source[c];
      }
    }
  }
  fLines += *count;
  fLinesDelivered += *count;
  return 0;
}

std::int16_t Trotate90::postTerm() {
  if (!fPassThrough) fOutputMap.height(fRotatedHeight);
  // The lines go before the memory they point into. fTransfer is only emptied, as the constructor
  // makes it once for all passes.
  fImageLines.reset();
  fImage.reset();
  if (fTransfer != nullptr) fTransfer->resize(0);
  return 0;
}

// Maps a position in the drawing rectangle back to the unturned image before asking the base. In a
// 400 x 300 rectangle, (10, 20) becomes (389, 279) at 180, (279, 10) at 270 and (20, 389) at 90.
std::int16_t Trotate90::getPixel(Tpixel& pixel) {
  if (fPassThrough || pixel.x < 0 || pixel.y < 0) return TransformSW::getPixel(pixel);
  TrectBase draw;
  CoGetValue(kIMdrawRect, &draw);
  const std::int32_t x = pixel.x;
  const std::int32_t y = pixel.y;
  const std::int32_t w = draw.Width() - x - 1;
  const std::int32_t h = draw.Height() - y - 1;
  if (fAngle == 180) {
    pixel.x = w;
    pixel.y = h;
  } else if (fAngle == 270) {
    pixel.x = h;
    pixel.y = x;
  } else if (fAngle == 90) {
    pixel.x = y;
    pixel.y = w;
  }
  const std::int16_t result = TransformSW::getPixel(pixel);
  // The caller gets its own position back, whatever the result was.
  pixel.x = x;
  pixel.y = y;
  return result;
}

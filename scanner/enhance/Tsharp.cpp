/*
 * Sharpens or smooths each sample by comparing it with its four neighbours. processLine picks one
 * of eight virtual kernels from the sample count and fMedia; here they all end in Fixed, which
 * asks FixedOp for an operation per sample and lets Apply compute it. The level arrives by message
 * and is kept in fLevel, which Fixed reads for each sample. A derived class can replace the
 * kernels and still use the same selection, controls and bypass rules.
 */
#include "scanner/enhance/Tsharp.h"

#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cstring>

namespace {

using Op = Tsharp::Op;

// Indexed by strength 0 to 4; each step doubles the gain, from an eighth of the Laplacian up to
// the whole of it.
constexpr Op kSharpenBy[5] = {Op::kKeep, Op::kK8, Op::kK4, Op::kK2, Op::kK1};

// The print and slide colour kernels by level (1 ... 4) and band (the
// brightest first).
constexpr Op kPrintColour[4][4] = {{Op::kK8, Op::kM8, Op::kM8, Op::kM8},
                                   {Op::kK4, Op::kK8, Op::kM8, Op::kM8},
                                   {Op::kK2, Op::kK4, Op::kK8, Op::kM8},
                                   {Op::kK1, Op::kK2, Op::kK4, Op::kK8}};
constexpr Op kSlideColour[4][4] = {{Op::kK8, Op::kM8, Op::kM4, Op::kM4},
                                   {Op::kK4, Op::kK8, Op::kM8, Op::kM4},
                                   {Op::kK2, Op::kK4, Op::kK8, Op::kM4},
                                   {Op::kK1, Op::kK2, Op::kK4, Op::kK8}};

// The limits are exclusive: with 720, 480 and 240, a value of 720 falls in band 1 and 240 in band
// 3.
int Band(std::int32_t v, std::int32_t top, std::int32_t middle, std::int32_t low) {
  if (v > top) return 0;
  if (v > middle) return 1;
  if (v > low) return 2;
  return 3;
}

}  // namespace

Tsharp::Tsharp(cCollabMap* board)
    : Tbuf5(board), SharpControls(static_cast<cCollaborator&>(*this)) {
  // Another collaborator may already publish the level. fPublishedLevel records who did, so that
  // the destructor withdraws it only if this object published it.
  if (!IsPublished(kIMsharpenLevel)) {
    CoPublish(kIMsharpenLevel);
    fPublishedLevel = true;
  }
  CoPublish(kIMautoSharpenEnabled);
  CoPublish(kIMsharpenMedia);
  CoSubscribeAndUpdate(kIMfinalResolution);
  CoSubscribe(kIMpercentScale);
  orv::tone::SubscribePhotoMessages(*this);
  CoSubscribe(kIMsharpenLevel);
}

Tsharp::~Tsharp() {
  CoCancelSubscription(kIMsharpenLevel);
  orv::tone::CancelPhotoMessages(*this);
  CoCancelSubscription(kIMpercentScale);
  CoCancelSubscription(kIMfinalResolution);
  CoUnPublish(kIMsharpenMedia);
  CoUnPublish(kIMautoSharpenEnabled);
  if (fPublishedLevel) CoUnPublish(kIMsharpenLevel);
}

COLLAB_VALUE Tsharp::CoPublisherGetValue(COLLAB_MSG id) {
  // The 0 is what a caller gets when GetSharpValue writes nothing for the id.
  COLLAB_VALUE value = 0;
  GetSharpValue(id, value);
  return value;
}

void Tsharp::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) { PutSharpValue(id, value); }

void Tsharp::CoReceiveMessage(COLLAB_MSG id) {
  // Resolution and scale matter only to the automatic level; a level set by hand is left as it is.
  if (id == kIMfinalResolution || id == kIMpercentScale) {
    if (fAuto != 0) calcAutoSharpen();
    return;
  }
  if (id == kIMsharpenLevel) {
    // The level is read back from the board rather than assumed, as its publisher may be another
    // object.
    fLevel = static_cast<std::int32_t>(CollabInt(CoGetValue(kIMsharpenLevel)));
    return;
  }
  orv::tone::PhotoMessage(*this, id);
}

std::int16_t Tsharp::delegateToHW(TscanControl*) { return kControlPassedOn; }

std::int16_t Tsharp::postInit() {
  const std::int16_t result = Tbuf5::postInit();
  if (result != 0) return result;
  // This assignment overwrites fPassThrough, so a derived class that wants lines passed through
  // and still calls this method has to say so in fBypass.
  fPassThrough = fBypass || fInputMap.fWidth <= 4 || fInputMap.fHeight <= 4 ||
                 fInputMap.fFormat != kFormat16Bit || fInputMap.fBitsPerPixel == 1;
  return 0;
}

std::int16_t Tsharp::processLine(std::uint16_t* out, const std::uint16_t*, const std::uint16_t* l2,
                                 const std::uint16_t* l3, const std::uint16_t* l4,
                                 const std::uint16_t*) {
  // The return value is 1 on every path, missing lines included; a kernel's own result travels in
  // fError.
  if (out == nullptr || l2 == nullptr || l3 == nullptr || l4 == nullptr) return 1;
  const int n = fInputMap.fSamplesPerPixel;
  const bool lineArt = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  if (fInputMap.fFormat != kFormat16Bit || lineArt || (n != 1 && n != 3)) {
    // Lines the kernels do not take carry the centre line as it came.
    std::memcpy(out, l3, std::size_t(fInputMap.fBytesPerRow));
    return 1;
  }
  static constexpr Kernel kGray[] = {&Tsharp::normalGray, &Tsharp::printGray, &Tsharp::slideGray,
                                     &Tsharp::negativeGray};
  static constexpr Kernel kColour[] = {&Tsharp::normalColor, &Tsharp::printColor,
                                       &Tsharp::slideColor, &Tsharp::negativeColor};
  // Media 2, 3 and 4 select entries 1, 2 and 3, and any other value falls back to the normal
  // kernel, so both arrays must keep the order normal, print, slide, negative.
  const int family = fMedia >= 2 && fMedia <= 4 ? fMedia - 1 : 0;
  // A call through a pointer to a virtual member still dispatches on the object, so overrides in a
  // derived class run from here.
  fError = (this->*(n == 3 ? kColour : kGray)[family])(out, l2, l3, l4);
  return 1;
}

// With s the sum of the four neighbours, each kK case equals v + (4v - s) / k and each kM case v -
// (4v - s) / k, so a flat area (s = 4v) is unchanged. For v = 1000 and s = 3600, kK8 gives 8400 >>
// 3 = 1050, kK1 gives 1400 and kM8 gives 7600 >> 3 = 950. Results outside 16 bits are clamped.
std::uint16_t Tsharp::Apply(Op op, std::int32_t v, std::int32_t s) {
  std::int32_t r = v;
  switch (op) {
    case Op::kKeep:
      break;
    case Op::kK8:
      r = (12 * v - s) >> 3;
      break;
    case Op::kK4:
      r = (8 * v - s) >> 2;
      break;
    case Op::kK2:
      r = (6 * v - s) >> 1;
      break;
    case Op::kK1:
      r = 5 * v - s;
      break;
    case Op::kM8:
      r = (4 * v + s) >> 3;
      break;
    case Op::kM4:
      r = s >> 2;
      break;
  }
  return static_cast<std::uint16_t>(std::clamp(r, 0, 65535));
}

Tsharp::Op Tsharp::FixedOp(std::int32_t media, bool colour, std::int32_t level, std::int32_t v) {
  if (level <= 0) return Op::kKeep;
  // Levels above 4 act as 4, which keeps the table indexes below in range.
  level = std::min(level, 4);
  if (media == 2 || media == 3) {
    const bool print = media == 2;
    const int band = print ? Band(v, 720, 480, 240) : Band(v, 1440, 1200, 800);
    if (colour) {
      // At level 4 a slide's black is smoothed, a print's stays.
      if (level == 4 && v == 0) return print ? Op::kKeep : Op::kM8;
      return (print ? kPrintColour : kSlideColour)[level - 1][band];
    }
    // Darker bands lose one step each, and gray is never smoothed: at level 3 a print sample of
    // 500 lies in band 1, so strength 2 gives kK4, while level 1 leaves it alone.
    const int strength = level - band;
    return strength >= 1 ? kSharpenBy[strength] : Op::kKeep;
  }
  return kSharpenBy[level];
}

std::int16_t Tsharp::Fixed(std::uint16_t* out, const std::uint16_t* above,
                           const std::uint16_t* centre, const std::uint16_t* below,
                           std::int32_t media, int n) {
  const int width = fInputMap.fWidth;
  // Copying the whole line first settles the first and last pixels, which lack a neighbour, and
  // the samples skipped below. The neighbours are read from centre, so results already written do
  // not feed into later ones.
  std::memcpy(out, centre, std::size_t(width) * std::size_t(n) * 2);
  const bool colour = n == 3;
  // Steps through samples, not pixels; a distance of n reaches the same channel of the next pixel.
  for (int at = n; at < (width - 1) * n; ++at) {
    const std::int32_t v = centre[at];
    const std::int32_t left = centre[at - n];
    const std::int32_t right = centre[at + n];
    // A negative is sharpened only where the sample is off its row's mean.
    if (media == 4 && ((left + right) >> 1) == v) continue;
    const std::int32_t s = above[at] + below[at] + left + right;
    out[at] = Apply(FixedOp(media, colour, fLevel, v), v, s);
  }
  return 0;
}

std::int16_t Tsharp::normalGray(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                                const std::uint16_t* b) {
  return Fixed(out, a, c, b, 1, 1);
}
std::int16_t Tsharp::printGray(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                               const std::uint16_t* b) {
  return Fixed(out, a, c, b, 2, 1);
}
std::int16_t Tsharp::slideGray(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                               const std::uint16_t* b) {
  return Fixed(out, a, c, b, 3, 1);
}
std::int16_t Tsharp::negativeGray(std::uint16_t* out, const std::uint16_t* a,
                                  const std::uint16_t* c, const std::uint16_t* b) {
  return Fixed(out, a, c, b, 4, 1);
}
std::int16_t Tsharp::normalColor(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                                 const std::uint16_t* b) {
  return Fixed(out, a, c, b, 1, 3);
}
std::int16_t Tsharp::printColor(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                                const std::uint16_t* b) {
  return Fixed(out, a, c, b, 2, 3);
}
std::int16_t Tsharp::slideColor(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                                const std::uint16_t* b) {
  return Fixed(out, a, c, b, 3, 3);
}
std::int16_t Tsharp::negativeColor(std::uint16_t* out, const std::uint16_t* a,
                                   const std::uint16_t* c, const std::uint16_t* b) {
  return Fixed(out, a, c, b, 4, 3);
}

/*
 * Picks the pixel format the scanner is asked for, and offers a sharpening control for scans of
 * type 24. The type stage proposes a type from board values in getControl; init turns it into a
 * driver record, lets the driver rewrite that record and maps it back, so the output map names
 * what was granted. Several types share one record, so the way back can lose the proposal, and
 * RecordedType restores it for types 6 and 21. The sharpening stage resets its level at each offer
 * and sends whatever level stands at init.
 */
#include "scanner/device/stages/KembraStages.h"

namespace {

constexpr std::int16_t kInvalid = kivra_error::kProgrammer;
constexpr std::int32_t kPreviewAtOutput = 20184;

// The table type whose samples are laid out alike, for types the driver has
// no record of; -1 for none.
IMAGE_TYPE TableType(IMAGE_TYPE type) {
  switch (type) {
    case 1:
    case 2:
    case 7:
      return 0;
    case 4:
      return 3;
    case 13:
    case 22:
    case 23:
      return 12;
    case 16:
      return 15;
    case 25:
      return 24;
    case 27:
      return 26;
    default:
      return type;
  }
}

}  // namespace

// `out` is written only for a type that has a record. Type 22, for example, folds into 12 and
// gives 8 bits on one channel, with greyChannel 3 kept as channel 3.
bool TimtypKembraHW::KembraImageTypeFor(IMAGE_TYPE type, std::int32_t greyChannel,
                                        std::int32_t blackWhiteThreshold, _IMAGE_TYPE* out) {
  std::uint32_t bits = 0;
  bool colour = false;
  switch (TableType(type)) {
    case 0:
    case 3:
    case 6:
      bits = 8, colour = true;
      break;
    case 5:
      bits = 10, colour = true;
      break;
    case 8:
      bits = 12, colour = true;
      break;
    case 9:
    case 11:
      bits = 16, colour = true;
      break;
    case 12:
    case 14:
    case 21:
      bits = 8;
      break;
    case 15:
      bits = 4;
      break;
    case 17:
      bits = 10;
      break;
    case 18:
      bits = 12;
      break;
    case 19:
    case 20:
      bits = 16;
      break;
    case 24:
    case 26:
      bits = 1;
      break;
    default:
      return false;
  }
  out->bitsPerChannel = bits;
  // 0 marks colour. KembraColorChannel returns 2 to 5, so a single-channel record cannot be
  // mistaken for colour on the way back.
  out->colorChannel = colour ? 0 : KembraColorChannel(greyChannel);
  // Brings the threshold down by integer division: 32768 becomes 128. Anything below 256 becomes
  // 0, which EngineImageTypeFor reads as type 24 instead of 26.
  out->ditherThreshold = TableType(type) == 26 ? blackWhiteThreshold / 256 : 0;
  return true;
}

bool TimtypKembraHW::EngineImageTypeFor(const _IMAGE_TYPE& record, IMAGE_TYPE* out) {
  // Columns: colour channel 0, 6, 7, any other.
  static constexpr IMAGE_TYPE k8[] = {0, 3, 14, 12};
  static constexpr IMAGE_TYPE k10[] = {5, 17, 17, 17};
  static constexpr IMAGE_TYPE k12[] = {8, 18, 18, 18};
  static constexpr IMAGE_TYPE k16[] = {9, 11, 20, 19};
  // The column matters for single-channel data at 8 and 16 bits: 8 bits on channel 7 give type 14,
  // on channel 2 type 12. At 10 and 12 bits the single-channel columns are all alike.
  const int column = record.colorChannel == 0   ? 0
                     : record.colorChannel == 6 ? 1
                     : record.colorChannel == 7 ? 2
                                                : 3;
  switch (record.bitsPerChannel) {
    case 1:
      *out = record.ditherThreshold == 0 ? 24 : 26;
      return true;
    case 8:
      *out = k8[column];
      return true;
    case 10:
      *out = k10[column];
      return true;
    case 12:
      *out = k12[column];
      return true;
    case 16:
      *out = k16[column];
      return true;
    default:
      return false;
  }
}

TimtypKembraHW::TimtypKembraHW(cCollabMap* board, IKembra* driver)
    : TransformHW(board), fDriver(driver) {
  if (fDriver != nullptr) fDriver->AddRef();
}

TimtypKembraHW::~TimtypKembraHW() {
  if (fDriver != nullptr) fDriver->Release();
}

std::int16_t TimtypKembraHW::putType(IMAGE_TYPE type) {
  fRequestedType = type;
  return 0;
}

std::int16_t TimtypKembraHW::putDeepPixel(std::uint8_t deepPixel) {
  fDeepPixel = deepPixel;
  return 0;
}

std::int16_t TimtypKembraHW::getKembraImageType(IMAGE_TYPE type, _IMAGE_TYPE* out) {
  return KembraImageTypeFor(type, CollabInt(CoGetValue(kIMgrayChannel)),
                            CollabInt(CoGetValue(kIMblackWhiteThreshold)), out)
             ? 0
             : kInvalid;
}

std::int16_t TimtypKembraHW::getKivraImageType(const _IMAGE_TYPE& record, IMAGE_TYPE* out) {
  return EngineImageTypeFor(record, out) ? 0 : kInvalid;
}

TscanControl* TimtypKembraHW::getControl() {
  const bool grey = CoGetValue(kIMgrayChannel) != 0;
  const bool preview = CoGetValue(kIMisPreview) != 0;
  // Grey is proposed outright when analysis is off, or for a preview in the one mode that allows
  // it; other grey previews are still scanned in colour.
  const bool greyFinal =
      grey && (CoGetValue(kIManalysisDisabled) != 0 ||
               (preview && CollabInt(CoGetValue(kIMpreviewMode)) == kPreviewAtOutput));
  // True for grey scans that are not previews. It counts only for deep pixels: with fDeepPixel 0
  // and analysis on, such a scan gets type 6, while at 12 bits it gets 18.
  const bool greyPreview = !preview && grey;
  if (fDeepPixel == 0) {
    fControl.type = greyFinal ? 21 : 6;
    return &fControl;
  }
  const bool greyType = greyFinal || greyPreview;
  switch (CollabInt(CoGetValue(kIMscannerBitDepth))) {
    case 12:
      fControl.type = greyType ? 18 : 8;
      break;
    case 16:
      fControl.type = greyType ? 19 : 9;
      break;
    case 10:
      fControl.type = greyType ? 17 : 5;
      break;
    // At any other depth the control keeps the type it already had.
    default:
      break;
  }
  return &fControl;
}

std::int16_t TimtypKembraHW::init() {
  const std::int16_t result = Transform::init();
  if (result != 0) return result;
  _IMAGE_TYPE record{};
  if (getKembraImageType(fControl.type, &record) != 0) return kInvalid;
  // The driver may rewrite the record in place, which is why it is mapped back below. Without a
  // driver the proposal itself is mapped back.
  if (fDriver != nullptr) fDriver->initImtyp(&record);
  IMAGE_TYPE granted = 0;
  if (getKivraImageType(record, &granted) != 0) return kInvalid;
  fOutputMap.type(RecordedType(fControl.type, granted));
  return 0;
}

// Type 6 goes out as an 8-bit colour record, which comes back as 0 and is recorded as 6 again. The
// granted type picks the result, so a proposal of 6 answered with 12 is recorded as 21.
IMAGE_TYPE TimtypKembraHW::RecordedType(IMAGE_TYPE proposed, IMAGE_TYPE granted) {
  if (proposed == 6 || proposed == 21) {
    if (granted == 0) return 6;
    if (granted == 12) return 21;
  }
  return granted;
}

TsharpKembraHW::TsharpKembraHW(cCollabMap* board, IKembra* driver)
    : TransformHW(board), fDriver(driver) {
  if (fDriver != nullptr) fDriver->AddRef();
}

TsharpKembraHW::~TsharpKembraHW() {
  if (fDriver != nullptr) fDriver->Release();
}

std::int16_t TsharpKembraHW::putType(IMAGE_TYPE type) {
  fRequestedType = type;
  return 0;
}

TscanControl* TsharpKembraHW::getControl() {
  // Cleared before every offer, so a level from an earlier negotiation cannot reach the driver
  // unless a stage sets it again.
  fControl.level = 0;
  return fRequestedType == 24 ? &fControl : nullptr;
}

std::int16_t TsharpKembraHW::init() {
  const std::int16_t result = Transform::init();
  if (result != 0) return result;
  std::int32_t applied = 0;
  if (fDriver != nullptr) fDriver->initHWSharpening(fControl.level, &applied);
  return 0;
}

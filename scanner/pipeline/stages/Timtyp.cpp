/*
 * Keeps the image type chosen by the user, derives the output type from it and the scanner's
 * depth, and passes that to the scanner. Where the scanner sends three 16-bit samples but gray is
 * wanted, getImage reduces them to one. An automatic type result is only parked as pending and
 * takes effect in postTerm. The type state can be saved and restored per page and photo, and a
 * restore that changes the type is announced on the board.
 */
#include "scanner/pipeline/stages/Timtyp.h"

#include "scanner/pipeline/ScanControls.h"

namespace {

const COLLAB_MSG kHeard[] = {kIMdeepPixelActive,   kIMscannerHasColor, kIMsavePhotoState,
                             kIMrestorePhotoState, kIMresetPageInfo,   kIMdeletePhotoState,
                             kIMphotosAdded};

bool OneBit(IMAGE_TYPE type) { return type == kTypeLineArt || type == kTypeThresholded; }
bool Colour(std::int32_t uiType) { return uiType == 3 || uiType == 4; }
bool GrayOutput(IMAGE_TYPE type) {
  return type == kTypeGray8 || type == kTypeGray10 || type == kTypeGray12 || type == kTypeGray16;
}

}  // namespace

Timtyp::Timtyp(cCollabMap* board) : TransformSW(board) {
  CoPublish(kIMimageType);
  CoPublish(kIMautoTypeResult);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

Timtyp::~Timtyp() {
  fPages.Clear();
  CoUnPublish(kIMimageType);
  CoUnPublish(kIMautoTypeResult);
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
}

COLLAB_VALUE Timtyp::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMimageType) return fUIType;
  if (id == kIMautoTypeResult) return fPendingUIType;
  return 0;
}

void Timtyp::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMimageType) {
    fUIType = CollabInt(value);
    // A colour type falls back to 2 on a scanner without colour, so the stored type can differ
    // from the one put.
    if (CollabInt(CoGetValue(kIMscannerHasColor)) == 0 && Colour(fUIType)) fUIType = 2;
  } else if (id == kIMautoTypeResult) {
    fPendingUIType = CollabInt(value);
    fTypePending = fTypeFromAuto = true;
  }
}

void Timtyp::CoReceiveMessage(COLLAB_MSG id) {
  const std::int32_t page = CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
  const std::int32_t photo = CollabInt(CoGetValue(kIMcurrentPhoto));
  switch (id) {
    case kIMsavePhotoState:
      savePhotoState(page, photo);
      break;
    case kIMrestorePhotoState:
      restorePhotoState(page, photo);
      break;
    case kIMresetPageInfo:
      fPages.Clear();
      break;
    case kIMdeletePhotoState:
      deleteCurrentPhotoState();
      break;
    case kIMphotosAdded:
      // A pending automatic result brings back the state saved for photo 1 of the page, and with
      // it that record's own pending flags.
      if (CollabInt(CoGetValue(kIMautoTypeEnabled)) != 0 && fTypePending && fTypeFromAuto) {
        restorePhotoState(page, 1);
      }
      break;
    case kIMdeepPixelActive:
      fDeep = CollabInt(CoGetValue(kIMdeepPixelActive)) != 0;
      SetUpType();
      break;
    case kIMscannerHasColor:
      if (CollabInt(CoGetValue(kIMscannerHasColor)) == 0 && Colour(fUIType)) {
        fUIType = 2;
        // In scan mode 1 the change is not announced, only marked as pending.
        if (CollabInt(CoGetValue(kIMscanMode)) != 1) {
          CoPostMessage(kIMimageType);
        } else {
          fTypePending = true;
        }
      }
      break;
    default:
      break;
  }
}

void Timtyp::SetUpType() {
  // A one-bit output type is left alone here, whatever the user type says.
  if (OneBit(fOutputType)) return;
  const std::int32_t depth = CollabInt(CoGetValue(kIMscannerBitDepth));
  IMAGE_TYPE type = kTypeGray8;
  if (fUIType == 2) {
    // Depth counts only when deep pixels are on: 10 bits give Gray10, 12 or 14 give Gray12, and 16
    // gives Gray16. User types other than 2, 3 and 4 end up as Gray8.
    if (fDeep) type = depth >= 16 ? kTypeGray16 : depth < 12 ? kTypeGray10 : kTypeGray12;
  } else if (Colour(fUIType)) {
    type = !fDeep ? kTypeRGB8 : depth >= 16 ? kTypeRGB16 : depth < 12 ? kTypeRGB10 : kTypeRGB12;
  }
  fOutputType = type;
}

std::int16_t Timtyp::preInit() {
  // A type change still pending from before is dropped when a new pass starts.
  fTypePending = false;
  fDelegated = false;
  fLines = 0;
  SetUpType();
  return 0;
}

std::int16_t Timtyp::postInit() {
  // getImage decides from the two maps whether to convert, so the output map has to be settled
  // here, before lines are drawn.
  if (fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel == 3 &&
      GrayOutput(fOutputType)) {
    fOutputMap.type(kTypeGray16);
  }
  return 0;
}

std::int16_t Timtyp::getImage(std::int32_t* count, Tbuffer* out) {
  const bool convert = fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel == 3 &&
                       fOutputMap.fSamplesPerPixel == 1;
  if (!convert) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fWork == nullptr) fWork = std::make_unique<Tbuffer>(&fInputMap);
  // The buffer only grows during a pass; smaller requests reuse it, and postTerm frees it.
  if (*count > 0 && fWork->capacity() < *count && !fWork->resize(*count)) {
    return kivra_error::kOutOfMemory;
  }
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fWork.get()) : 0;
  const std::int32_t channel = CollabInt(CoGetValue(kIMgrayChannel));
  const std::int32_t width = fOutputMap.fWidth;
  for (std::int32_t y = 0; y < *count && result == 0; ++y) {
    const std::uint16_t* rgb = fWork->buf16(0, y);
    std::uint16_t* gray = out->buf16(0, y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint16_t* p = rgb + 3 * std::int64_t(x);
      // A single channel when one is chosen; any other choice (the
      // scanner's own grey) is the luminance, so no line is left unwritten.
      if (channel >= 2 && channel <= 4) {
        // Choices 2, 3 and 4 pick samples 0, 1 and 2 of the pixel.
        gray[x] = p[channel - 2];
      } else {
        // The weights add up to 1, so full white stays within 16 bits, and 0.5 rounds to nearest:
        // 1000, 2000, 3000 gives 300 + 1180 + 330 = 1810.
        const double sum = double(0.3f * float(p[0])) + double(0.59f * float(p[1])) +
                           double(0.11f * float(p[2])) + 0.5;
        gray[x] = static_cast<std::uint16_t>(sum);
      }
    }
  }
  fLines += *count;
  if (result == 0) fLinesDelivered += *count;
  return result;
}

std::int16_t Timtyp::postTerm() {
  // The parked type is applied once the lines are done, only in scan mode 4 and only if it differs
  // from the current one. In other modes it stays pending. Both flags are cleared before the put,
  // so whoever reacts to it finds nothing pending.
  if (fTypePending && CollabInt(CoGetValue(kIMscanMode)) == 4) {
    fTypePending = false;
    if (fTypeFromAuto && fPendingUIType != fUIType) {
      fTypeFromAuto = false;
      CoPutValue(kIMimageType, fPendingUIType);
    }
  }
  fWork.reset();
  return 0;
}

std::int16_t Timtyp::delegateToHW(TscanControl* control) {
  // In these cases the control is answered as taken before its type is filled in, and fDelegated
  // keeps its value.
  if ((fUIType == 0 && CollabInt(CoGetValue(kIMrotateTo90)) != 0) ||
      CollabInt(CoGetValue(kIMsmallAngleRotation)) != 0 ||
      CollabInt(CoGetValue(kIMfinalResolution)) > 1200) {
    return kControlTaken;
  }
  if (auto* imtyp = dynamic_cast<TimtypControl*>(control)) {
    imtyp->type = fOutputType;
    fDelegated = true;
  }
  // Once the type has been handed over, controls of every kind are passed on until preInit clears
  // the flag.
  return fDelegated ? kControlPassedOn : kControlTaken;
}

std::int16_t Timtyp::compressionSpecs(TcompressionControl* control) {
  // 16-bit gray is not in the list, so its control keeps the type it came with.
  if (control != nullptr && (control->type == 6 || control->type == 7) &&
      (fOutputType == kTypeGray8 || fOutputType == kTypeGray10 || fOutputType == kTypeGray12)) {
    control->type = kTypeGray8Compressed;
  }
  return kControlPassedOn;
}

void Timtyp::savePhotoState(std::int32_t page, std::int32_t photo) {
  // Without a record to write to, nothing is saved. The values must follow the order of the fields
  // in ImTypeRegion.
  if (ImTypeRegion* record = fPages.Save(page, photo)) {
    *record = {fOutputType, fUIType, fPendingUIType, std::uint8_t(fTypePending ? 1 : 0),
               std::uint8_t(fTypeFromAuto ? 1 : 0)};
  }
}

void Timtyp::restorePhotoState(std::int32_t page, std::int32_t photo) {
  const ImTypeRegion* found = fPages.Find(page, photo);
  // A photo that was never saved gets the default record, so the current type does not carry over
  // to it.
  const ImTypeRegion record = found != nullptr ? *found : ImTypeRegion{};
  const bool changed = record.outputType != fOutputType || record.uiType != fUIType;
  fOutputType = record.outputType;
  fUIType = record.uiType;
  fPendingUIType = record.pendingUIType;
  fTypePending = record.pending != 0;
  fTypeFromAuto = record.pendingFromAuto != 0;
  // Posted last, so a listener that reads the type back sees the restored state. A difference in
  // the pending fields alone is not announced.
  if (changed) CoPostMessage(kIMimageType);
}

void Timtyp::deleteCurrentPhotoState() {
  fPages.Delete(CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
                CollabInt(CoGetValue(kIMcurrentPhoto)));
}

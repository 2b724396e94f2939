/*
 * Applies gets, puts, saves and restores of the sharpening settings to one set of fields. Puts of
 * the automatic flag go through calcAutoSharpen, which posts through the owner only when it
 * changes the level, while a restore always posts.
 */
#include "scanner/enhance/SharpControls.h"

#include "scanner/pipeline/CollabMessages.h"

bool SharpControls::GetSharpValue(COLLAB_MSG id, COLLAB_VALUE& value) const {
  if (id == kIMsharpenLevel) {
    value = fLevel;
  } else if (id == kIMautoSharpenEnabled) {
    value = fAuto;
  } else if (id == kIMsharpenMedia) {
    value = fMedia;
  } else {
    return false;
  }
  return true;
}

bool SharpControls::PutSharpValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const auto v = static_cast<std::int32_t>(CollabInt(value));
  if (id == kIMautoSharpenEnabled) {
    fAuto = static_cast<std::uint8_t>(v);
    calcAutoSharpen();
  } else if (id == kIMsharpenMedia) {
    fMedia = v;
  } else if (id == kIMsharpenLevel) {
    // With automatic on, the level returns to 2 before the comparison. A put of 2 therefore leaves
    // automatic on, while a put of 3 stores 3, keeps 2 as the previous level and clears the flag.
    if (fAuto != 0) calcAutoSharpen();
    if (v != fLevel) {
      fPrevLevel = fLevel;
      fLevel = v;
      fAuto = 0;
    }
  } else {
    return false;
  }
  return true;
}

void SharpControls::calcAutoSharpen() {
  if (fLevel == 2) return;
  fPrevLevel = fLevel;
  fLevel = 2;
  fOwner.CoPostMessage(kIMsharpenLevel);
}

void SharpControls::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fAuto, fMedia, fLevel});
}

void SharpControls::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const SharpRegion r = fRegions.Restore(page, photo);
  fAuto = r.autoSharpen;
  fMedia = r.media;
  fLevel = r.level;
  fPrevLevel = fLevel;
  fOwner.CoPostMessage(kIMsharpenLevel);
}

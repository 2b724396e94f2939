// The no-rescan cache's decision before a final pass: whether the final is
// served from the cache, the adapter's switches for a cached pass and the
// bed size.

#include "scanner/pipeline/model/TnoRescanCache.h"
#include "scanner/pipeline/model/TnoRescanCacheParts.h"

#include "platform/carbon/MacMemory.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/services/UtilsQRN.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using no_rescan_cache::Trunc;

// ---- Final-pass decision ---------------------------------------------------------

void TnoRescanCache::PrepareFinal() {
  if (Int(kIMhasPreview) != 0) {
    if (fRescanCapable == 0) {
      fMode = 4;
    } else if (fPreferCache == 0) {
      PassThrough(true);
    } else if (Int(kIMfinalResolution) * CoGetDouble(kIMpercentScale) / 100 > fResolutionLimit) {
      PassThrough(true);
      PutBedSize(CoGetDouble(kIMpercentScale));
    }
    return;
  }
  if (Int(kIMmultiPhotoEnabled) == 0) {
    if ((Int(kIMautoCropEnabled) != 0 || Int(kIMautoStraightenEnabled) != 0 ||
         Int(kIMautoDeskewEnabled) != 0) &&
        Int(kIMadfEnabled) == 0) {
      if (fMode == 5) fMode = 1;
      PassThrough(false);
    } else {
      PassThrough(true);
    }
    return;
  }
  // Multi-photo finals are filled once at a resolution the cache can hold
  // and cut photo by photo.
  if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) == 0 && fPhotoBudget == -1) fPhotoBudget = 1;
  const bool holds = fEmpty == 0;
  if (fMode == 5 ||
      (holds && Int(kIMadfEnabled) != 0 && Int(kIMadfReady) != 0 && fPhotoBudget == 0)) {
    CoPostMessage(kIMresetPageInfo);
    fMode = 1;
    OverrideAdapterSwitches();
    fSavedResolution = Int(kIMfinalResolution);
    fSavedScale = CoGetDouble(kIMpercentScale);
    const double eff = fSavedResolution * fSavedScale / 100;
    if (fRescanCapable != 0) {
      TrectBase r;
      CoGetValue(kIMscanRect, &r);
      const double area = double(r.Width()) * r.Height();
      const bool small =
          Int(kIMxpaScanEnabled) != 0 && !Overridden() && area <= 2250000 && eff <= 600;
      const int factor = small ? 3 : 1;
      const int maximum = small ? 600 : 200;
      if (eff <= maximum) {
        fResolutionLimit = Trunc(eff);
      } else {
        CoPutValue(kIMfinalResolution, 200);
        CoPutDouble(kIMpercentScale, factor * 100.0);
        fResolutionLimit = maximum;
        if (factor * 100.0 != fSavedScale) PutBedSize(factor * 100.0);
      }
    } else {
      fResolutionLimit = Trunc(fSavedScale * fSavedResolution / 100);
    }
    if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) == 0) fPhotoBudget = 1;
  }
  if (fMode == 1) {
    PassThrough(false);
  } else if ((fSavedResolution * fSavedScale / 100 > fResolutionLimit && fRescanCapable != 0) ||
             Overridden()) {
    if (Int(kIMtwainInfoQuery) != 0 && Overridden()) {
      // The adapter switches were turned for the cached pass: the photos
      // come from it rather than from a scan with them put back.
      PassThrough(false);
      fLineBytes = fInputMap.fBytesPerRow;
    } else {
      CoPutValue(kIMfinalResolution, fSavedResolution);
      CoPutDouble(kIMpercentScale, fSavedScale);
      PassThrough(true);
      PutBedSize(fSavedScale);
    }
  }
  if (fEmpty == 0 && fFinish != 0) {
    fMode = 4;
    fFinish = 0;
    --fPhotoBudget;
  }
}

// A TWAIN session scanning through the transparency adapter fills the
// multi-photo cache with the adapter's own switches set as the cached pass
// needs them; `term` puts them back.
void TnoRescanCache::OverrideAdapterSwitches() {
  fOverrideLamp = fOverrideDust = 0;
  fOverride = Int(kIMtwainInfoQuery) != 0 && Int(kIMxpaScanEnabled) != 0 ? 1 : 0;
  if (fOverride == 0) return;
  if (Int(kIMs3lTMAEnabled) != 0) {
    CoPutValue(kIMs3lTMAEnabled, 0);
    fOverrideLamp = 1;
  }
  if (Int(kIMhwDustAndScratchCapable) != 0 && Int(kIMhwDustAndScratchEnabled) == 0 &&
      Int(kIMdustAndScratchEnabled) != 0) {
    CoPutValue(kIMhwDustAndScratchEnabled, 1);
    fOverrideDust = 1;
  }
}

void TnoRescanCache::RestoreAdapterSwitches() {
  if (fOverride == 0) return;
  if (fOverrideLamp != 0) CoPutValue(kIMs3lTMAEnabled, 1);
  if (fOverrideDust != 0) CoPutValue(kIMhwDustAndScratchEnabled, 0);
}

// The bed size of the scan rectangle (300-dpi pixels) at `percent`.
void TnoRescanCache::PutBedSize(double percent) {
  TrectBase r;
  CoGetValue(kIMscanRect, &r);
  CoPutValue(kIMbedWidth, DoubleToFix(r.Width() / 300.0 * percent / 100));
  CoPutValue(kIMbedHeight, DoubleToFix(r.Height() / 300.0 * percent / 100));
}

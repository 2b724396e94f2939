// The no-rescan cache's crop and deskew: the selection cut from the cached
// page, turned by its skew, and the automatic selection.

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

using no_rescan_cache::At300;
using no_rescan_cache::Trunc;

// ---- Crop and deskew -----------------------------------------------------------

std::int16_t TnoRescanCache::ApplyCropDeskew() {
  // The work runs in a fixed order: choose the rectangle and skew, cut the rectangle from the
  // cache, turn the cut, trim the turned image, then swap the result in and publish the new
  // geometry. Until the swap the old cache stays owned, so each out-of-memory exit can fall back
  // to serving the uncropped image in mode 3.
  TrectBase sel;
  CoGetValue(kIMgeomRect, &sel);
  const std::int32_t xres = fInputMap.fXResolution;
  const std::int32_t yres = fInputMap.fYResolution;
  TrectBase rect;
  const bool autoCrop = Int(kIMautoCropEnabled) != 0;
  if (fZoomed != 0) {
    rect.bottom = fInputMap.fHeight;
    rect.right = fInputMap.fWidth;
    fSkew = 0.0;
    // A zoomed pass takes its whole image and normally no skew. Only a multi-photo one carries an
    // angle, taken from the board and with its sign reversed for a mirrored image.
    if (Int(kIMmultiPhotoEnabled) != 0) {
      fSkew = FixToDouble(Int(kIMsmallAngleRotation));
      if (Int(kIMmirror) != 0) fSkew = -fSkew;
    }
  } else {
    fSkew = FixToDouble(Int(kIManalysisSkew));
    CoGetValue(autoCrop ? kIManalysisCropRect : kIManalysisPageRect, &rect);
    // An empty selection puts no limit on the analysis rectangle; without this test the
    // intersection would empty it.
    if (sel.Width() > 0 && sel.Height() > 0) rect.IntersectRect(sel);
    if (Int(kIMadfEnabled) != 0 && xres > 0 && yres > 0) {
      // A feeder page ends where its lines ended.
      const std::int32_t h = At300(fInputMap.fHeight, yres);
      const std::int32_t w = At300(fInputMap.fWidth, xres);
      rect.IntersectRect(Trect(0, 0, h, w));
      CoPostMessage(kIMpreviewEndedEarly);
      TransformMap described = TransformMap::ReadStoredForm(fCache.get());
      described.width(w);
      described.height(h);
      described.WriteStoredForm(fCache.get());
    }
  }
  const bool straighten = Int(kIMautoStraightenEnabled) != 0 || Int(kIMautoDeskewEnabled) != 0;
  const bool empty = rect.Width() <= 0 || rect.Height() <= 0;
  // Nothing to cut and nothing to turn: the cache, its maps and fApplied stay as they are. With
  // automatic crop off, a skew of 0.004 degrees ends here, while 0.3 goes on if straightening or
  // deskew is enabled.
  if ((!autoCrop || empty) && (std::fabs(fSkew) < 0.005 || !straighten)) {
    if (Int(kIMhasPreview) != 0) {
      if (!empty && fZoomed == 0) DoNimboAutoSelect();
    } else {
      CoPostMessage(kIMcachedPageChanged);
    }
    return 0;
  }
  if (empty) rect = Trect(0, 0, fInputMap.fHeight, fInputMap.fWidth);
  // A zoomed rectangle was built from the pixel size and must not be scaled again. An analysis
  // edge at 301 becomes pixel 151 for a 150-dpi input (150.5 plus 0.5, truncated).
  if (fZoomed == 0) rect = InputPixels(rect, 0.5);
  // The near side is clamped first and then serves as the lower bound of the far side, so the size
  // cannot go negative. In an image 1000 wide, sides 1200 and 1500 both become 1000, giving width
  // 0.
  rect.left = std::clamp(rect.left, 0, fInputMap.fWidth);
  rect.right = std::clamp(rect.right, rect.left, fInputMap.fWidth);
  rect.top = std::clamp(rect.top, 0, fInputMap.fHeight);
  rect.bottom = std::clamp(rect.bottom, rect.top, fInputMap.fHeight);
  const std::int32_t w = rect.Width();
  const std::int32_t h = rect.Height();
  fCropMap = fInputMap;
  fCropMap.width(w);
  fCropMap.height(h);
  const std::int64_t cropBytes = std::int64_t(h) * fCropMap.fBytesPerRow + kHeader;
  if (!orv::carbon::MayAllocate(cropBytes)) {
    fOutputMap = fInputMap;
    fMode = 3;
    return kivra_error::kOutOfMemory;
  }
  std::unique_ptr<std::uint8_t[]> crop(new (std::nothrow) std::uint8_t[std::size_t(cropBytes)]);
  if (crop == nullptr) {
    fOutputMap = fInputMap;
    fMode = 3;
    return kivra_error::kOutOfMemory;
  }
  const std::uint8_t* source = fCache.get() + kHeader;
  TransformMap sourceMap = fInputMap;
  // The rows are packed into the narrower row size of the crop, so from here on the stride must
  // come from sourceMap, not from fLineBytes. A zoomed image without automatic crop is turned
  // straight from the cache instead.
  if (autoCrop || fZoomed == 0) {
    for (std::int32_t y = 0; y < h; ++y) {
      std::memcpy(crop.get() + kHeader + std::int64_t(y) * fCropMap.fBytesPerRow,
                  source + std::int64_t(rect.top + y) * fLineBytes +
                      std::int64_t(rect.left) * fInputMap.fBytesPerPixel,
                  std::size_t(fCropMap.fBytesPerRow));
    }
    source = crop.get() + kHeader;
    sourceMap = fCropMap;
  }
  // The resolution the final will really need: 600 dpi at 250 percent gives 1500, which is past
  // the 1200 limit below, so no rotation is done.
  const double eff = Int(kIMfinalResolution) * CoGetDouble(kIMpercentScale) / 100;
  fOutputMap = sourceMap;
  std::unique_ptr<std::uint8_t[]> result;
  std::int64_t resultBytes = 0;
  bool rotated = false;
  std::int32_t pageW = 0;
  std::int32_t pageH = 0;
  std::int32_t marginX = 0;
  std::int32_t marginY = 0;
  if (fSkew == 0.0 || eff > 1200 || xres > 1200 || yres > 1200) {
    fOffsetX = fOffsetY = 0;
    result = std::move(crop);
    resultBytes = cropBytes;
  } else {
    const double r = fSkew * 3.14159265359 / 180;
    // The second cosine is the sine of the angle, as cos(90° - r) = sin(r). Absolute values make
    // the box sizes below the same for either direction of turn.
    const double c = std::fabs(std::cos(r));
    const double s = std::fabs(std::cos(1.570796326795 - r));
    // The box that encloses the turned crop, its width made even. A crop of 2400 by 3000 at 2
    // degrees gives 2503, made 2502, by 3082, so the offsets become 102 and 82.
    std::int32_t rw = Trunc(h * s + w * c + 0.5);
    if (rw > 1 && rw % 2 != 0) --rw;
    const std::int32_t rh = Trunc(h * c + w * s + 0.5);
    fRotatedMap = sourceMap;
    fRotatedMap.width(rw);
    fRotatedMap.height(rh);
    fOffsetX = rw - w;
    fOffsetY = rh - h;
    const bool page300 = xres == 300 || Int(kIMmultiPhotoEnabled) != 0;
    pageW = page300 ? fInputMap.fWidth : Trunc(std::round(fInputMap.fWidth * 300.0 / xres));
    pageH = page300 ? fInputMap.fHeight : Trunc(std::round(fInputMap.fHeight * 300.0 / yres));
    // How far the box of the whole turned page outgrows the page, in the units of pageW and pageH.
    // A page of 2550 by 3300 at 2 degrees gets margins of 114 and 87.
    marginX = Trunc(s * pageH + c * pageW + 0.5) - pageW;
    marginY = Trunc(c * pageH + s * pageW + 0.5) - pageH;
    rotated = true;
    // Without automatic crop the trim follows the margins of the whole page, not those of the cut.
    // The divisor 30000 is 300 dpi times 100 percent: a margin of 114 becomes 57 pixels at 150 dpi
    // and full scale.
    if (!autoCrop && fZoomed == 0) {
      const std::int32_t mx = marginX;
      const std::int32_t my = marginY;
      fOffsetX = Trunc(mx * double(fOutputMap.fXResolution) * fOutputMap.fXScale / 30000 + 0.5);
      fOffsetY = Trunc(my * double(fOutputMap.fYResolution) * fOutputMap.fYScale / 30000 + 0.5);
    }
    // Rotate reads its pivot from these fields, so they must be set before the call. They are
    // pixels of the cut image, not of the page.
    fCentreX = w / 2;
    fCentreY = h / 2;
    // This scratch buffer has no header, unlike crop and result, so its first line is at offset 0.
    const std::int64_t rotatedBytes = std::int64_t(rh + 2) * fRotatedMap.fBytesPerRow;
    if (!orv::carbon::MayAllocate(rotatedBytes)) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    std::unique_ptr<std::uint8_t[]> rotated(new (std::nothrow)
                                                std::uint8_t[std::size_t(rotatedBytes)]);
    if (rotated == nullptr) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    Rotate(source, sourceMap, rotated.get(), fRotatedMap, fSkew);
    fOutputMap = sourceMap;
    // The offset comes off both sides, which removes roughly the white wedges left by the turn:
    // 2502 less twice 102 leaves 2298. Limiting it to half the box gives a width of 0 instead of a
    // negative one when the offset is larger. The copy below must start at the same limited
    // offset.
    fOutputMap.width(std::max(0, rw - 2 * std::min(fOffsetX, rw / 2)));
    fOutputMap.height(std::max(0, rh - 2 * std::min(fOffsetY, rh / 2)));
    resultBytes = std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
    result.reset(new (std::nothrow) std::uint8_t[std::size_t(resultBytes)]);
    if (result == nullptr) {
      fOutputMap = fInputMap;
      fMode = 3;
      return kivra_error::kOutOfMemory;
    }
    const std::int32_t ox = std::min(fOffsetX, rw / 2);
    const std::int32_t oy = std::min(fOffsetY, rh / 2);
    for (std::int32_t y = 0; y < fOutputMap.fHeight; ++y) {
      std::memcpy(result.get() + kHeader + std::int64_t(y) * fOutputMap.fBytesPerRow,
                  rotated.get() + std::int64_t(y + oy) * fRotatedMap.fBytesPerRow +
                      std::int64_t(ox) * fRotatedMap.fBytesPerPixel,
                  std::size_t(fOutputMap.fBytesPerRow));
    }
  }
  std::uint8_t header[kHeader];
  fOutputMap.WriteStoredForm(header);
  std::memcpy(result.get(), header, kHeader);
  const bool preview = Int(kIMhasPreview) != 0;
  if (preview) {
    Tpoint offset;
    Tpoint deskew;
    if (fRescanCapable != 0 && fPreferCache == 0) {
      const double xs = double(fOutputMap.fXResolution) * fOutputMap.fXScale;
      const double ys = double(fOutputMap.fYResolution) * fOutputMap.fYScale;
      if (xs > 0 && ys > 0) {
        // Output pixels go back to 300-dpi units at full scale, the reverse of the margin
        // conversion above: at 150 dpi and 100 percent, a left side of 200 is published as 400.
        offset = Tpoint(Trunc(rect.left * 30000 / xs + 0.5), Trunc(rect.top * 30000 / ys + 0.5));
        deskew = Tpoint(Trunc(fOffsetX * 30000 / xs + 0.5), Trunc(fOffsetY * 30000 / ys + 0.5));
      }
      // A later zoomed multi-photo pass takes its skew from this same board value, so it is
      // written only by a pass that is not zoomed.
      if (fZoomed == 0 && fSkew != 0.0) CoPutValue(kIMsmallAngleRotation, DoubleToFix(fSkew));
    }
    // The page size and margins are worked out only in the rotation branch, so they are published
    // only after it.
    if (rotated) {
      CoPutValue(kIMdeskewResolution, Tpoint(300, 300));
      CoPutValue(kIMdeskewSize, Tpoint(pageW, pageH));
      CoPutValue(kIMdeskewMargin, Tpoint(marginX, marginY));
    }
    CoPutValue(kIMscanOffset, offset);
    CoPutValue(kIMdeskewOffset, deskew);
  }
  // This frees the old image, to which source may still point, so nothing may read through source
  // from here on. The input map, line size and write position must change together with the
  // buffer, as they describe the lines now held in it.
  fCache = std::move(result);
  fReserved = fCommitted = resultBytes;
  fInputMap.width(fOutputMap.fWidth);
  fInputMap.height(fOutputMap.fHeight);
  fLineBytes = fOutputMap.fBytesPerRow;
  fWrite = resultBytes;
  if (!preview && fOutputMap.fXResolution > 0 && fOutputMap.fYResolution > 0) {
    // Pixels over dots per inch give inches: 1275 pixels at 150 dpi and 100 percent make a bed
    // width of 8.5.
    CoPutValue(kIMbedWidth, DoubleToFix(double(fOutputMap.fWidth) / fOutputMap.fXResolution *
                                        fOutputMap.fXScale / 100));
    CoPutValue(kIMbedHeight, DoubleToFix(double(fOutputMap.fHeight) / fOutputMap.fYResolution *
                                         fOutputMap.fYScale / 100));
    CoPostMessage(kIMcachedPageChanged);
  }
  if (fZoomed != 0) {
    for (COLLAB_MSG id : {kIMautoCropEnabled, kIMautoStraightenEnabled, kIMautoDeskewEnabled}) {
      if (Int(id) != 0) CoPostMessage(id);
    }
  } else if (rect.Width() > 0 && rect.Height() > 0 && preview) {
    // The selection that shows the straightened image whole in the
    // allowed part of the window.
    CoPostMessage(kIManalysisCropRect);
    TrectBase allowed;
    CoGetValue(kIMallowedRect, &allowed);
    double aw = allowed.Width();
    double ah = allowed.Height();
    rect.top -= fOffsetY / 2;
    rect.left -= fOffsetX / 2;
    rect.bottom -= fOffsetY;
    rect.right -= fOffsetX;
    // These hide the outer h and w and are taken from the adjusted rectangle, not from the cut.
    const double h = rect.Height();
    const double w = rect.Width();
    const double xr = fOutputMap.fXResolution;
    const double yr = fOutputMap.fYResolution;
    if (h > 0 && w > 0 && xr > 0 && yr > 0) {
      // Shrinks the allowed side that is too long, so that the proportions of the image are kept
      // even when the two resolutions differ. At equal resolutions, 600 by 600 allowed for an
      // image of 1000 by 2000 gives a width of 300.
      if (aw / w > (ah * yr / h) / xr) {
        aw = Trunc(ah * w * yr / h / xr + 0.5);
      } else {
        ah = Trunc(h * aw * xr / w / yr + 0.5);
      }
    }
    fAutoSelect[0] = fAutoSelect[1] = 0;
    fAutoSelect[2] = Trunc(ah);
    fAutoSelect[3] = Trunc(aw);
    CoPutValue(kIMpreviewWidth, fAutoSelect[3]);
    CoPutValue(kIMpreviewHeight, fAutoSelect[2]);
    if (autoCrop) CoPostMessage(kIMautoSelectRect);
  }
  // Reached only when the cached image was really replaced; the early returns leave both flags
  // unchanged.
  fApplied = 1;
  fDoneThisPass = 1;
  return 0;
}

// Works backwards: for each output pixel it finds the source position that lands there and blends
// the four pixels around it, so the output has no holes. Samples are read and written as 16-bit
// values, and the pivot comes from fCentreX and fCentreY.
std::int16_t TnoRescanCache::Rotate(const std::uint8_t* source, const TransformMap& from,
                                    std::uint8_t* out, const TransformMap& to, double degrees) {
  while (degrees >= 360) degrees -= 360;
  const double a = degrees * 0.0174532925;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const std::int32_t W = from.fWidth;
  const std::int32_t H = from.fHeight;
  const std::int32_t channels = from.fSamplesPerPixel;
  const double cx = fCentreX;
  const double cy = fCentreY;
  // Shifts output coordinates so that the larger image surrounds the source evenly: with 3082 rows
  // for 3000, output row 0 stands for source row -41.
  const std::int32_t rowStart = -((to.fHeight - H) / 2);
  const std::int32_t colStart = -((to.fWidth - W) / 2);
  const auto at = [&](std::int32_t x, std::int32_t y, std::int32_t ch) {
    std::uint16_t v;
    std::memcpy(
        &v, source + std::int64_t(y) * from.fBytesPerRow + (std::int64_t(x) * channels + ch) * 2,
        2);
    return double(v);
  };
  for (std::int32_t row = 0; row < to.fHeight; ++row) {
    auto* line = reinterpret_cast<std::uint16_t*>(out + std::int64_t(row) * to.fBytesPerRow);
    const std::int32_t i = rowStart + row;
    for (std::int32_t col = 0; col < to.fWidth; ++col) {
      const std::int32_t k = colStart + col;
      // A positive angle turns the picture clockwise. At 90 degrees the output pixel 10 below the
      // pivot reads the source pixel 10 to the right of it.
      const double x = c * (k - cx) + s * (i - cy) + cx;
      const double y = c * (i - cy) - s * (k - cx) + cy;
      const auto X = static_cast<std::int32_t>(x);
      const auto Y = static_cast<std::int32_t>(y);
      for (std::int32_t ch = 0; ch < channels; ++ch) {
        std::uint16_t value = 65535;
        // Positions outside the source stay white. The last column and row count as outside,
        // because blending also reads the neighbours at X + 1 and Y + 1. The sign is tested on x
        // and y themselves, since the cast would turn -0.3 into 0.
        if (!(x < 0 || y < 0 || X >= W - 1 || Y >= H - 1)) {
          const double fx = x - X;
          const double fy = y - Y;
          // Blends along the row first, then between the two rows: at x = 10.25, samples of 1000
          // and 2000 give 1250.
          const double top = at(X, Y, ch) * (1 - fx) + at(X + 1, Y, ch) * fx;
          const double bottom = at(X, Y + 1, ch) * (1 - fx) + at(X + 1, Y + 1, ch) * fx;
          value = static_cast<std::uint16_t>(
              std::clamp(static_cast<std::int64_t>(top * (1 - fy) + bottom * fy), std::int64_t{0},
                         std::int64_t{65535}));
        }
        line[std::int64_t(col) * channels + ch] = value;
      }
    }
  }
  return 0;
}

// Turns the analysis crop rectangle into a preview selection. A skewed page goes through the click
// selection and returns 0, as does a call with automatic crop on or no crop rectangle; otherwise
// the edges are scaled to the preview and the result is 1.
std::int16_t TnoRescanCache::DoNimboAutoSelect() {
  TrectBase sel;
  CoGetValue(kIMgeomRect, &sel);
  const std::int32_t xres = fInputMap.fXResolution;
  const std::int32_t yres = fInputMap.fYResolution;
  if (Int(kIMadfEnabled) != 0 && Int(kIMadfType) != 0 && xres > 0 && yres > 0) {
    sel.right = At300(fInputMap.fWidth, xres);
    sel.bottom = At300(fInputMap.fHeight, yres);
  }
  TrectBase crop;
  CoGetValue(kIManalysisCropRect, &crop);
  if (Int(kIMautoCropEnabled) != 0 || crop.Width() <= 0 || crop.Height() <= 0) return 0;
  std::int32_t pw = 0;
  std::int32_t ph = 0;
  if (Int(kIMhasPreview) == 0) {
    CoPostMessage(kIMcachedPageChanged);
  } else if (Int(kIMautoSelectEnabled) != 0) {
    crop = InputPixels(crop, 0.0);
    pw = Int(kIMpreviewWidth);
    ph = Int(kIMpreviewHeight);
  }
  const bool straighten = Int(kIMautoStraightenEnabled) != 0 || Int(kIMautoDeskewEnabled) != 0;
  if (fSkew != 0.0 && straighten) {
    const double r = fSkew * 3.14159265 / 180;
    const double mx = crop.left + (crop.right - crop.left) / 2 - fCentreX;
    const double my = crop.top + (crop.bottom - crop.top) / 2 - fCentreY;
    // The forward form of the turn in Rotate: it moves the centre of the crop to where it lies in
    // the straightened image.
    const Tpoint centre(Trunc(std::cos(r) * mx - std::sin(r) * my + fCentreX),
                        Trunc(std::sin(r) * mx + std::cos(r) * my + fCentreY));
    // The point must be on the board before the rectangle is asked for, as the answer depends on
    // it. If that is empty, the drawn rectangle is used and kIMselectionRect is set to 0.
    CoPutValue(kIMclickSelectPoint, centre);
    TrectBase found;
    CoGetValue(kIMclickSelectRect, &found);
    if (found.Width() <= 0 || found.Height() <= 0) {
      CoPutValue(kIMselectionRect, 0);
      found = TrectBase();
      CoGetValue(kIMdrawRect, &found);
    } else {
      CoPutValue(kIMselectionRect, 1);
    }
    CoPutValue(kIMwindowSelectionRect, found);
    CoPutValue(kIMselection, found);
    return 0;
  }
  const TrectBase selected = InputPixels(Trect(0, 0, sel.Height(), sel.Width()), 0.0);
  const std::int32_t sw = selected.Width();
  const std::int32_t sh = selected.Height();
  // A crop under 20 units in either direction is replaced by the whole image.
  if (crop.Width() < 20 || crop.Height() < 20)
    crop = Trect(0, 0, fInputMap.fHeight, fInputMap.fWidth);
  if (sw <= 0 || sh <= 0) return 1;
  // Edges are scaled by preview size over selection size, in the order top, left, bottom, right: a
  // top of 300 in a selection 1500 high, shown 500 high, becomes 100.
  fAutoSelect[0] = Trunc(double(crop.top) * ph / sh);
  fAutoSelect[1] = Trunc(double(crop.left) * pw / sw);
  fAutoSelect[2] = Trunc(double(crop.bottom) * ph / sh);
  fAutoSelect[3] = Trunc(double(crop.right) * pw / sw);
  if (Int(kIMautoSelectEnabled) != 0) CoPostMessage(kIMautoSelectRect);
  return 1;
}

// A rectangle in 300-dpi units in the input's pixels, `round` added to each
// side before it is truncated; as it is for a 300-dpi input.
TrectBase TnoRescanCache::InputPixels(TrectBase r, double round) const {
  const double xres = fInputMap.fXResolution;
  const double yres = fInputMap.fYResolution;
  // A resolution of zero or less also returns the rectangle unscaled, so an unset map does not
  // collapse it to nothing.
  if (xres == 300 || xres <= 0 || yres <= 0) return r;
  r.left = Trunc(r.left * xres / 300 + round);
  r.right = Trunc(r.right * xres / 300 + round);
  r.top = Trunc(r.top * yres / 300 + round);
  r.bottom = Trunc(r.bottom * yres / 300 + round);
  return r;
}

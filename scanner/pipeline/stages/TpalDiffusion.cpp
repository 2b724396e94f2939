/*
 * Chooses the palette that colour lines are reduced to and, on request, derives one from the image
 * itself. While a pass runs, getImage pulls 16-bit lines, postGetImage counts them into colour
 * cells and Diffuse writes the result. After a full pass postTerm merges the cells into at most
 * 240 colours and clears the counts. Board messages select the palette type, trigger rebuilding
 * and save or restore the settings per photo.
 */
#include "scanner/pipeline/stages/TpalDiffusion.h"

#include "scanner/pipeline/stages/PaletteOps.h"

#include <cstring>

namespace {

const COLLAB_MSG kPublished[] = {kIMcustomPalette,  kIMoptimizedPalette, kIMpaletteType,
                                 kIMrebuildPalette, kIMpaletteChanged,   kIMdoPalette};
const COLLAB_MSG kHeard[] = {kIMsavePhotoState, kIMrestorePhotoState, kIMresetPageInfo,
                             kIMdeletePhotoState, kIMwindowSelectionRect};

}  // namespace

// The 4096 cells are 16 levels for each of three samples. Both replaceable palettes start as the
// system palette, so choosing one before it has been supplied or computed still gives usable
// colours.
TpalDiffusion::TpalDiffusion(cCollabMap* board)
    : Tdiffusion(board), fCubelets(4096), fOrder(4096), fClusterTable(kClusters) {
  setSystemPalette(fOptimized);
  setSystemPalette(fCustom);
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
  fPassThrough = CollabInt(CoGetValue(kIMimageType)) != 4;
}

TpalDiffusion::~TpalDiffusion() {
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE TpalDiffusion::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMoptimizedPalette) return CollabAddress(&fOptimized);
  if (id == kIMpaletteType) return fPaletteType;
  return Tdiffusion::CoPublisherGetValue(id);
}

void TpalDiffusion::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMpaletteType:
      fPaletteType = CollabInt(value);
      // The image type must be 4 before the palette is built, because buildWindowsPalette reads it
      // from the board and looks at fPaletteType for that type only.
      if (CollabInt(CoGetValue(kIMimageType)) != 4) CoPutValue(kIMimageType, 4);
      buildWindowsPalette();
      CoPostMessage(kIMpaletteChanged);
      break;
    case kIMcustomPalette:
      // Only stored here; it becomes the working palette when buildWindowsPalette next runs with
      // palette type 4. A null record leaves the old one in place.
      if (const ThtPalette* palette = CollabRecord<ThtPalette>(value)) fCustom = *palette;
      break;
    case kIMdoPalette:
      fOptimize = true;
      break;
    default:
      Tdiffusion::CoPublisherPutValue(id, value);
      break;
  }
}

void TpalDiffusion::CoReceiveMessage(COLLAB_MSG id) {
  const std::int32_t page = CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
  const std::int32_t photo = CollabInt(CoGetValue(kIMcurrentPhoto));
  switch (id) {
    case kIMimageType:
      fPassThrough = CollabInt(CoGetValue(kIMimageType)) != 4;
      break;
    case kIMdoPalette:
      fOptimize = true;
      break;
    case kIMrebuildPalette:
      buildWindowsPalette();
      buildInvTable();
      CoPostMessage(kIMpaletteChanged);
      break;
    case kIMpaletteChanged:
      fRebuild = true;
      break;
    case kIMwindowSelectionRect:
      CoGetValue(kIMwindowSelectionRect, &fSelection);
      break;
    case kIMsavePhotoState:
      SaveState(page, photo);
      break;
    case kIMrestorePhotoState:
      RestoreState(page, photo);
      break;
    case kIMdeletePhotoState:
      DeleteCurrentPhoto();
      break;
    case kIMresetPageInfo:
      fRecords.Clear();
      break;
    default:
      break;
  }
}

void TpalDiffusion::buildWindowsPalette() {
  const std::int32_t type = CollabInt(CoGetValue(kIMimageType));
  const bool preview = CollabInt(CoGetValue(kIMisPreview)) != 0;
  if (type == 0 || type == 1) {
    setGrayPalette(fPalette, preview ? 16 : 2);
  } else if (type == 2) {
    setGrayPalette(fPalette, 256);
  } else if (type == 3) {
    // Without dithering fPalette keeps its contents, yet the output table is still rolled and a
    // rebuild requested below.
    if (displayMustDither()) {
      setSystemPalette(fPalette);
      fOutputType = kTypeIndexed8;
    }
  } else if (type == 4) {
    switch (fPaletteType) {
      case 1:
        setSystemPalette(fPalette);
        break;
      case 2:
        setWebPalette(fPalette);
        break;
      case 3:
        fPalette = fOptimized;
        break;
      case 4:
        fPalette = fCustom;
        break;
      default:
        // An unknown palette type leaves the palette, output type and rebuild flag untouched.
        return;
    }
    fOutputType = kTypeIndexed8;
  }
  rollOutputTable(fPalette);
  fRebuild = true;
}

void TpalDiffusion::ClearHistogram() {
  std::fill(fCubelets.begin(), fCubelets.end(), Cubelet{});
  std::fill(fClusterTable.begin(), fClusterTable.end(), Cubelet{});
  fColours = 0;
}

std::int16_t TpalDiffusion::postInit() {
  // Restarted each pass because doHistogram uses it as the image row and postTerm uses it to tell
  // whether the whole image was seen.
  fHistogramLines = 0;
  return Tdiffusion::postInit();
}

std::int16_t TpalDiffusion::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) return Tdiffusion::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (*count > 0 && !fLines->resize(*count)) return kivra_error::kOutOfMemory;
  std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fLines.get()) : 0;
  // Counting has to come before Diffuse, as the histogram needs the original 16-bit samples and
  // not the reduced ones.
  if (result == 0) result = postGetImage(count, fLines.get());
  if (result != 0) return result;
  Diffuse(*fLines, *out, *count);
  fLinesDelivered += *count;
  return 0;
}

void TpalDiffusion::doHistogram(const Tbuffer& lines, std::int32_t count) {
  const bool preview = CollabInt(CoGetValue(kIMisPreview)) != 0;
  const TrectBase& r = fSelection;
  // The row number advances for skipped rows too, so it stays in step with the image when a
  // preview counts only the selection. The right and bottom edges are excluded.
  for (std::int32_t y = 0; y < count; ++y, ++fHistogramLines) {
    if (preview && fRestricted && (fHistogramLines < r.top || fHistogramLines >= r.bottom))
      continue;
    const std::uint16_t* line = lines.buf16(0, y);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x) {
      if (preview && fRestricted && (x < r.left || x >= r.right)) continue;
      const std::uint16_t* p = line + 3 * std::int64_t(x);
      // The top four bits of each sample pick the cell: samples 0x1234, 0x5678 and 0x9ABC go to 9
      // * 256 + 5 * 16 + 1 = 2385. The sums take the top eight bits, here 18, 86 and 154, so means
      // lie between 0 and 255.
      Cubelet& c = fCubelets[std::size_t((p[2] >> 12) * 256 + (p[1] >> 12) * 16 + (p[0] >> 12))];
      ++c.population;
      for (int s = 0; s < 3; ++s) c.sum[s] += p[s] >> 8;
    }
  }
}

std::int16_t TpalDiffusion::postGetImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel == 3 && fOptimize) {
    doHistogram(*out, *count);
  } else {
    // Lines that are not counted into cells still move the row number on.
    fHistogramLines += *count;
  }
  return 0;
}

// Sorts fOrder by exchange, leaving the cells themselves in place. After each inner loop, position
// i names the fullest cell not yet placed.
std::int32_t TpalDiffusion::sortCubelet() {
  for (std::int32_t i = 0; i < 4096; ++i) fOrder[std::size_t(i)] = i;
  std::int32_t populated = 0;
  for (std::int32_t i = 0; i < 4095; ++i) {
    for (std::int32_t j = i + 1; j < 4096; ++j) {
      if (fCubelets[std::size_t(fOrder[std::size_t(j)])].population >
          fCubelets[std::size_t(fOrder[std::size_t(i)])].population) {
        std::swap(fOrder[std::size_t(i)], fOrder[std::size_t(j)]);
      }
    }
    Cubelet& c = fCubelets[std::size_t(fOrder[std::size_t(i)])];
    // Every later cell is empty as well, so sorting can stop: 10 populated cells take 11 outer
    // rounds. It also keeps the division below from meeting a zero.
    if (c.population == 0) break;
    c.inverse = 1.0 / c.population;
    for (int s = 0; s < 3; ++s) c.mean[s] = c.sum[s] * c.inverse;
    if (populated < kClusters) fClusterTable[std::size_t(populated)] = c;
    ++populated;
  }
  return populated;
}

std::int32_t TpalDiffusion::buildOptimizedPalette() {
  const std::int32_t populated = sortCubelet();
  // Runs only when all 240 clusters are filled. Each remaining cell, fullest first, is merged into
  // the cluster where it costs least.
  for (std::int32_t k = kClusters; k < populated; ++k) {
    const Cubelet& c = fCubelets[std::size_t(fOrder[std::size_t(k)])];
    double best = 1966080000000.0;
    std::int32_t chosen = 0;
    for (std::int32_t j = 0; j < kClusters; ++j) {
      const Cubelet& cluster = fClusterTable[std::size_t(j)];
      double d = 0;
      for (int s = 0; s < 3; ++s)
        d += (c.mean[s] - cluster.mean[s]) * (c.mean[s] - cluster.mean[s]);
      // The squared distance is weighted by both populations: at distance 100, two single pixels
      // cost 100 / (1 + 1) = 50, while a single pixel and a cluster of 4 cost 100 / 1.25 = 80.
      // Well-filled clusters thus resist being moved.
      const double cost = d / (c.inverse + cluster.inverse);
      if (cost < best) {
        best = cost;
        chosen = j;
      }
    }
    Cubelet& cluster = fClusterTable[std::size_t(chosen)];
    // The new mean is the plain midpoint, whatever the populations: 100 and 110 give 105. Doubling
    // the population then makes the next merge into this cluster dearer.
    for (int s = 0; s < 3; ++s) cluster.mean[s] = (cluster.mean[s] + c.mean[s]) / 2;
    cluster.population *= 2;
    cluster.inverse = cluster.population > 0 ? 1.0 / cluster.population : 0;
  }
  fColours = std::min(populated, kClusters);
  fOptimized = ThtPalette();
  for (std::int32_t j = 0; j < fColours; ++j) {
    const Cubelet& cluster = fClusterTable[std::size_t(j)];
    // Adding 0.5 rounds to the nearest level, so 99.7 becomes 100. As means do not exceed 255, the
    // remainder by 256 changes nothing.
    fOptimized.entries[j] =
        ThtPaletteEntry{std::uint16_t(j), std::uint16_t(std::int64_t(cluster.mean[0] + 0.5) % 256),
                        std::uint16_t(std::int64_t(cluster.mean[1] + 0.5) % 256),
                        std::uint16_t(std::int64_t(cluster.mean[2] + 0.5) % 256)};
  }
  fOptimized.count = static_cast<std::uint16_t>(fColours);
  if (fColours < kClusters) fillPalette(fOptimized);
  return fColours;
}

std::int16_t TpalDiffusion::postTerm() {
  // A palette is built only from a pass that reached the full image height. A shorter pass leaves
  // fOptimize set, so the request stays open.
  if (fHistogramLines >= fInputMap.fHeight && fOptimize && fInputMap.fFormat == kFormat16Bit &&
      fInputMap.fSamplesPerPixel == 3) {
    const std::int32_t colours = buildOptimizedPalette();
    if (fPaletteType == 3 && colours > 0) {
      fPalette = fOptimized;
      buildWindowsPalette();
      CoPostMessage(kIMpaletteChanged);
    }
    // The request is now served; another kIMdoPalette is needed before colours are counted again.
    ClearHistogram();
    fOptimize = false;
  }
  return Tdiffusion::postTerm();
}

void TpalDiffusion::SaveState(std::int32_t page, std::int32_t photo) {
  // When no record can be had, nothing is saved.
  if (PaletteRegion* record = fRecords.Save(page, photo)) {
    *record = PaletteRegion{fPaletteType, CollabInt(CoGetValue(kIMimageType)), fSelection};
  }
}

void TpalDiffusion::RestoreState(std::int32_t page, std::int32_t photo) {
  const PaletteRegion* record = fRecords.Find(page, photo);
  // A photo without a record falls back to an empty-initialised selection and the system palette
  // type.
  if (record == nullptr) {
    fSelection = TrectBase{};
    fPaletteType = 1;
    return;
  }
  fSelection = record->rect;
  fPaletteType = record->paletteType;
  // The palette type is restored first because the rebuild depends on it. For other image types
  // only the selection and palette type come back, with no rebuild or announcement.
  if (record->imageType == 4) {
    CoPutValue(kIMimageType, 4);
    CoPostMessage(kIMpaletteType);
    buildWindowsPalette();
    CoPostMessage(kIMpaletteChanged);
  }
}

void TpalDiffusion::DeleteCurrentPhoto() {
  fRecords.Delete(CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
                  CollabInt(CoGetValue(kIMcurrentPhoto)));
}

TdispDiffusion::TdispDiffusion(cCollabMap* board) : Tdiffusion(board) {
  fPassThrough = true;
  CoSubscribe(kIMpaletteChanged);
}

TdispDiffusion::~TdispDiffusion() { CoCancelSubscription(kIMpaletteChanged); }

void TdispDiffusion::CoReceiveMessage(COLLAB_MSG id) {
  // The base class is not called, so other messages are ignored here and fPassThrough keeps the
  // value set in the constructor. TpalDiffusion answers the posted message by rebuilding its
  // palette and announcing the change.
  if (id == kIMimageType) CoPostMessage(kIMrebuildPalette);
}

std::int16_t TdispDiffusion::postTerm() { return Tdiffusion::postTerm(); }

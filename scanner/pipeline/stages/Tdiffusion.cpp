/*
 * Turns 16-bit lines into palette indices by error diffusion. setPalette or postInit settles the
 * palette, the inverse table maps a level or colour cell to an index, and fByIndex maps that index
 * back to the colour actually shown, from which Diffuse takes the error. These three must agree,
 * so every table build also refreshes fByIndex. The error row, the carried error, the noise state
 * and the row number live in members, so a page may be drawn in several getImage calls; postInit
 * resets them for a new pass.
 */
#include "scanner/pipeline/stages/Tdiffusion.h"

#include "scanner/pipeline/stages/PaletteOps.h"

#include <algorithm>
#include <cstring>

namespace {

// The order in which the colour table's spheres grow: (dr, dg, db) triples.
const char kFillOrder[] =
    "000100010001110101011111200020002210120201211121021102112012220221202212122022300030003310"
    "130301311131031222103113013320230321231302312132032203213123023400040322232223004410330140"
    "401411331141041303313133033104114014420240421241402412332142042323233204214124024422242224"
    "500430340050431341403413333143";

const COLLAB_MSG kPublished[] = {kIMditherNoise,    kIMserpentine,        kIMdisplayPalette,
                                 kIMpaletteByIndex, kIMinverseColorTable, kIMdiffusionUnused};

}  // namespace

Tdiffusion::Tdiffusion(cCollabMap* board) : TransformSW(board) {
  fLines = std::make_unique<Tbuffer>(&fInputMap);
  setSystemPalette(fPalette);
  rollOutputTable(fPalette);
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribe(kIMimageType);
}

Tdiffusion::~Tdiffusion() {
  CoCancelSubscription(kIMimageType);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE Tdiffusion::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMditherNoise:
      return fNoiseMask;
    case kIMserpentine:
      return fSerpentine;
    case kIMdisplayPalette:
      return CollabAddress(&fPalette);
    case kIMpaletteByIndex:
      // setPalette only marks the tables stale, so they are rebuilt when somebody asks. A gray
      // build can also reorder and shorten the palette, which changes the indices handed out.
      if (fRebuild) buildInvTable();
      return CollabAddress(&fByIndex);
    case kIMinverseColorTable:
      if (fRebuild) buildInvTable();
      return CollabAddress(&fInverse);
    default:
      return 0;
  }
}

void Tdiffusion::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMditherNoise) fNoiseMask = static_cast<std::uint16_t>(value);
  if (id == kIMserpentine) fSerpentine = static_cast<std::uint8_t>(value);
}

void Tdiffusion::CoReceiveMessage(COLLAB_MSG) {}

void Tdiffusion::setPalette(const ThtPalette& palette, IMAGE_TYPE outputType) {
  fPalette = palette;
  fOutputType = outputType;
  rollOutputTable(fPalette);
  fRebuild = true;
}

void Tdiffusion::rollOutputTable(const ThtPalette& palette) {
  ::rollOutputTable(palette, fByIndex);
}

std::int16_t Tdiffusion::init() {
  fLinesDelivered = 0;
  const std::int16_t before = preInit();
  if (before != 0) return before;
  if (fUpstream != nullptr) {
    const std::int16_t result = fUpstream->init();
    if (result != 0) return result;
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  calcMap();
  return postInit();
}

std::int16_t Tdiffusion::calcMap() {
  if (fUpstream != nullptr) {
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  if (!fPassThrough) {
    fOutputMap.type(fOutputType);
    // The map points at this stage's own palette rather than at a copy, so a later gray build
    // shows through it, and the stage must outlive the use of the map.
    if (fOutputType == kTypeIndexed8) fOutputMap.fPalette = &fPalette;
  }
  return fDownstream != nullptr ? fDownstream->calcMap() : 0;
}

std::int16_t Tdiffusion::postInit() {
  if (fPassThrough) return 0;
  fRow = 0;
  // The noise restarts from the same value in each pass, so equal input and settings give equal
  // output.
  fNoise = 0x3042;
  // In previews half the mask is taken off to centre the noise: a mask of 15 gives an offset of 7
  // and noise from -7 to 8. In other passes the noise only raises levels.
  fNoiseOffset = CollabInt(CoGetValue(kIMisPreview)) != 0 ? fNoiseMask / 2 : 0;
  fDirections = fSerpentine != 0 ? 2 : 1;
  const std::int64_t width = fInputMap.fWidth;
  // Counts elements, not bytes, and leaves room to spare: the highest slot Diffuse touches is
  // width - 1 for gray and 3 * width - 1 for colour.
  const std::int64_t size = fInputMap.fSamplesPerPixel < 2 ? width * 2 + 4 : width * 6 + 12;
  try {
    fErrors.assign(std::size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return kivra_error::kOutOfMemory;
  }
  std::fill(std::begin(fCarried), std::end(fCarried), 0);
  return buildInvTable();
}

std::int16_t Tdiffusion::buildInvTable() {
  fRebuild = false;
  return fInputMap.fSamplesPerPixel <= 1 ? grayBuildInvTable() : sphereBuildInvTable();
}

std::int16_t Tdiffusion::grayBuildInvTable() {
  ThtPalette& p = fPalette;
  // A two-entry palette is a plain threshold and keeps its order. A threshold of 32768 becomes
  // 128, so levels 0 to 127 take the first entry and 128 to 255 the second.
  if (p.count == 2) {
    const std::int32_t t = CollabInt(CoGetValue(kIMblackWhiteThreshold)) >> 8;
    for (std::int32_t level = 0; level < 256; ++level) {
      fInverse.cells[level] =
          static_cast<std::uint8_t>(level < t ? p.entries[0].index : p.entries[1].index);
    }
    rollOutputTable(p);
    return 0;
  }
  // The gray entries to the front, in their order.
  std::int32_t grays = 0;
  // The entry is copied first because the move overwrites its slot. Others shift back by one and
  // both groups keep their order: red, black, blue, white becomes black, white, red, blue. The
  // count is then cut to the grays, here 2; a palette without grays keeps all its entries and is
  // ranked by green.
  for (std::int32_t i = 0; i < p.count; ++i) {
    const ThtPaletteEntry e = p.entries[i];
    if (e.red == e.green && e.green == e.blue) {
      std::memmove(&p.entries[grays + 1], &p.entries[grays], std::size_t(i - grays) * sizeof e);
      p.entries[grays++] = e;
    }
  }
  if (grays > 0) p.count = static_cast<std::uint16_t>(grays);
  for (std::int32_t i = 0; i < p.count; ++i) p.entries[i].index = static_cast<std::uint16_t>(i);
  for (std::int32_t i = 0; i < p.count; ++i) {
    std::int32_t smallest = i;
    for (std::int32_t j = i + 1; j < p.count; ++j) {
      if (p.entries[j].green < p.entries[smallest].green) smallest = j;
    }
    // Swapping the indices back leaves each index equal to its position while the colours move, so
    // the sorted position k below can be stored directly as the palette index.
    std::swap(p.entries[i], p.entries[smallest]);
    std::swap(p.entries[i].index, p.entries[smallest].index);
  }
  std::int32_t k = 0;
  const std::int32_t last = std::max<std::int32_t>(p.count - 1, 0);
  // Levels and entries both ascend, so k never has to step back. With entries at 0 and 255, level
  // 127 stays at the first (127 is less than 128) and level 128 moves to the second. On a tie the
  // later entry wins.
  for (std::int32_t level = 0; level < 256; ++level) {
    while (k != last) {
      const std::int32_t a = level - p.entries[k].green;
      const std::int32_t b = level - p.entries[k + 1].green;
      if (a * a < b * b) break;
      ++k;
    }
    fInverse.cells[level] = static_cast<std::uint8_t>(k);
  }
  // Diffuse looks up colours by the indices just written, so fByIndex has to follow the new
  // numbering.
  rollOutputTable(p);
  return 0;
}

std::int16_t Tdiffusion::sphereBuildInvTable() {
  rollOutputTable(fPalette);
  std::vector<bool> assigned(4096, false);
  std::int32_t left = 4096;
  const std::int32_t count = fByIndex.count;
  std::vector<std::int32_t> q(std::size_t(count) * 3);
  for (std::int32_t i = 0; i < count; ++i) {
    const ThtPaletteEntry& e = fByIndex.entries[i];
    // Rounds to the nearest of 16 steps: 200 gives 13, while 250 would give 16 and is held at 15.
    q[3 * i] = std::min(15, (e.red + 8) / 16);
    q[3 * i + 1] = std::min(15, (e.green + 8) / 16);
    q[3 * i + 2] = std::min(15, (e.blue + 8) / 16);
  }
  // Every entry tries one offset before the next offset is taken, so a cell goes to the entry that
  // reaches it first, and to the earlier entry within one offset. The - 1 leaves out the string's
  // closing zero.
  for (std::size_t o = 0; o + 2 < sizeof kFillOrder - 1 && left > 0; o += 3) {
    const int d[3] = {kFillOrder[o] - '0', kFillOrder[o + 1] - '0', kFillOrder[o + 2] - '0'};
    for (std::int32_t i = 0; i < count && left > 0; ++i) {
      // The signs mirror the offset into all eight directions. A zero component yields the same
      // cell twice, which the assigned test skips.
      for (int sr = -1; sr <= 1; sr += 2) {
        for (int sg = -1; sg <= 1; sg += 2) {
          for (int sb = -1; sb <= 1; sb += 2) {
            const int r = q[3 * i] + sr * d[0];
            const int g = q[3 * i + 1] + sg * d[1];
            const int b = q[3 * i + 2] + sb * d[2];
            if (r < 0 || r > 15 || g < 0 || g > 15 || b < 0 || b > 15) continue;
            const int cell = r * 256 + g * 16 + b;
            if (assigned[std::size_t(cell)]) continue;
            assigned[std::size_t(cell)] = true;
            fInverse.cells[cell] = static_cast<std::uint8_t>(fByIndex.entries[i].index);
            --left;
          }
        }
      }
    }
  }
  fInverse.zero = 0;
  fInverse.size = 4096;
  if (left > 0) bruteForce(assigned);
  return 0;
}

// Gives each cell the spheres did not reach to the entry with the smallest squared distance, the
// first one on a tie. A cell is measured from its lower corner: 3873 is steps 15, 2, 1 and so the
// colour 240, 32, 16.
void Tdiffusion::bruteForce(const std::vector<bool>& assigned) {
  for (int cell = 0; cell < 4096; ++cell) {
    if (assigned[std::size_t(cell)]) continue;
    const int r = 16 * (cell / 256), g = 16 * (cell / 16 % 16), b = 16 * (cell % 16);
    std::int64_t best = -1;
    for (std::int32_t i = 0; i < fByIndex.count; ++i) {
      const ThtPaletteEntry& e = fByIndex.entries[i];
      const std::int64_t d = std::int64_t(r - e.red) * (r - e.red) +
                             std::int64_t(g - e.green) * (g - e.green) +
                             std::int64_t(b - e.blue) * (b - e.blue);
      if (best < 0 || d < best) {
        best = d;
        fInverse.cells[cell] = static_cast<std::uint8_t>(e.index);
      }
    }
  }
}

void Tdiffusion::Diffuse(const Tbuffer& in, Tbuffer& out, std::int32_t rows) {
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t samples = fInputMap.fSamplesPerPixel < 2 ? 1 : 3;
  const std::int32_t step = fInputMap.fSamplesPerPixel < 2 ? 1 : fInputMap.fSamplesPerPixel;
  for (std::int32_t y = 0; y < rows; ++y, ++fRow) {
    const std::uint16_t* line = in.buf16(0, y);
    std::uint8_t* target = out.buf8(0, y);
    // fRow runs on across calls, so the alternation does not restart with each band of rows.
    const bool forward = fRow % fDirections == 0;
    for (std::int32_t n = 0; n < width; ++n) {
      const std::int32_t x = forward ? n : width - 1 - n;
      std::int32_t v[3] = {};
      std::int32_t qv[3] = {};
      for (std::int32_t s = 0; s < samples; ++s) {
        // What is left in fCarried at the end of a row goes into the first pixel of the next one.
        v[s] = std::clamp(line[std::int64_t(x) * step + s] / 256 + fCarried[s], -256, 511);
        // A shift register with feedback: the bit is tested before the shift. It advances for
        // every sample, even with a mask of 0.
        const std::uint16_t old = fNoise;
        fNoise = static_cast<std::uint16_t>(fNoise * 2);
        if ((old & 0x4000) != 0) fNoise ^= 0x457;
        qv[s] = std::clamp(v[s] + (fNoise & fNoiseMask) - fNoiseOffset, 0, 255);
      }
      // Joins the top four bits of each sample: 200, 100, 50 gives 192 * 16 + 96 + 3 = 3171.
      const std::uint8_t index =
          samples == 1 ? fInverse.cells[qv[0]]
                       : fInverse.cells[(qv[0] & 0xF0) * 16 + (qv[1] & 0xF0) + qv[2] / 16];
      target[x] = index;
      const ThtPaletteEntry& e = fByIndex.entries[index];
      const std::int32_t component[3] = {e.red, e.green, e.blue};
      for (std::int32_t s = 0; s < samples; ++s) {
        // The error is taken from the level before noise, so the noise itself is not diffused.
        // Halves always add up again: -5 splits into -3 for the next row and -2 for the next
        // pixel. The half stored here by the previous row must be read before it is overwritten.
        const std::int32_t error = v[s] - component[s];
        const std::size_t at = std::size_t(x) * samples + s;
        fCarried[s] = (error - (error >> 1)) + fErrors[at];
        fErrors[at] = static_cast<std::int16_t>(error >> 1);
      }
    }
  }
}

std::int16_t Tdiffusion::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (*count > 0 && !fLines->resize(*count)) return kivra_error::kOutOfMemory;
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fLines.get()) : 0;
  if (result != 0) return result;
  Diffuse(*fLines, *out, *count);
  fLinesDelivered += *count;
  return 0;
}

std::int16_t Tdiffusion::postTerm() {
  // Swapping with an empty vector gives the memory back, which clear() would not ensure.
  std::vector<std::int16_t>().swap(fErrors);
  fLines->resize(0);
  return 0;
}

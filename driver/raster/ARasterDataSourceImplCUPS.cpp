#include "driver/raster/ARasterDataSourceImplCUPS.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "driver/raster/formats/ExtractionAlgorithms.h"
#include "driver/raster/formats/RowScanning.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {
enum { kBlack = 0, kColor = 1 };
const PMResolution kIdentity{1.0, 1.0};
}  // namespace

ARasterDataSourceImplCUPS::ARasterDataSourceImplCUPS(IRasterBandProvider* provider)
    : fProvider(provider) {}

ARasterDataSourceImplCUPS::~ARasterDataSourceImplCUPS() = default;

IRasterFormat* ARasterDataSourceImplCUPS::GetInputFormat() const {
  return fSetup ? fSetup->GetInputRasterFormat() : nullptr;
}

IRasterFormat* ARasterDataSourceImplCUPS::GetOutputFormat() const {
  return fSetup ? fSetup->GetOutputRasterFormat() : nullptr;
}

bool ARasterDataSourceImplCUPS::AtEOF() const {
  return fPageDone || (fProvider.IsDone() && fCarriedSteps == 0 && fInputCarryRows == 0);
}

void ARasterDataSourceImplCUPS::ResetCarry() {
  fCarriedSteps = fCarriedFrom = 0;
  fInputCarryRows = 0;
  fInputCarry.clear();
}

void ARasterDataSourceImplCUPS::SetupInfo(Plane& plane, const PMResolution& scale,
                                          std::uint32_t bits) {
  plane.info.Compute(*fSetup, scale, bits);
}

bool ARasterDataSourceImplCUPS::BeginPage(IRasterDataSourceSetup* setup) {
  if (setup) fSetup = setup;
  if (!fSetup || !fSetup->BeginPage()) return false;
  IRasterFormat* output = fSetup->GetOutputRasterFormat();
  PMRect padding = fSetup->GetPaddingSizesInPixels(kIdentity);
  fCanSkipWhite = fSetup->CanSkipWhiteSpace();
  fPerformDallow = fSetup->ShouldPerformDallow() && output->HasColor();
  fBandHeightMax = fSetup->GetOutputBandHeightMax();
  fBandHeightMultiply = std::max<std::uint32_t>(fSetup->GetOutputBandHeightMultiply(), 1);
  fTopPaddingRows = SaturatingCeil(padding.top);

  Plane& color = fPlanes[kColor];
  Plane& black = fPlanes[kBlack];
  color.active = output->HasColor();
  black.active = output->HasK();
  fStep = 1;
  if (color.active) {
    SetupInfo(color, fSetup->GetRGBScaling(), output->GetColorBitsPerPixel());
    color.filler = output->GetWhiteFillerForColor();
    color.components = output->HasX() ? 4 : 3;
    fStep = std::lcm(fStep, std::max<std::uint32_t>(color.info.GetVSubsamplingLevel(), 1));
  }
  if (black.active) {
    SetupInfo(black, fSetup->GetKScaling(), output->GetKBitsPerPixel());
    black.filler = output->GetWhiteFillerForK();
    black.components = 1;
    fStep = std::lcm(fStep, std::max<std::uint32_t>(black.info.GetVSubsamplingLevel(), 1));
  }
  for (Plane& plane : fPlanes) {
    if (!plane.active) {
      plane.info = ARasterInfo();
      plane.vStep = 0;
      continue;
    }
    plane.info.SetVSubsamplingLevel(std::max<std::uint32_t>(plane.info.GetVSubsamplingLevel(), 1));
    plane.vStep = fStep / plane.info.GetVSubsamplingLevel();
    plane.info.SetVStep(static_cast<std::uint32_t>(plane.vStep));
    plane.info.SetVStepRowBytes(static_cast<std::uint32_t>(plane.vStep) * plane.info.GetRowBytes());
  }
  fTopPaddingRows = (fTopPaddingRows + fStep - 1) / fStep * fStep;
  fBandHeightMax = std::max(fBandHeightMax / fStep * fStep, fStep * fBandHeightMultiply);

  DecideWrittenPlanes();
  fCarryWhite = fCarryWhiteAllowed && fCanSkipWhite &&
                output->GetRasterDataFormat() != IRasterFormat::kRasterDataRGB24AltK8;
  fProvider.LeaveWhiteRowsUnwritten(fCarryWhite);
  for (Plane& plane : fPlanes) plane.dirty.clear();
  // The white the extractions write: colour bytes 0xFF, black bits 0, and
  // black bytes the input's white (the red byte of RGB, the grey of K).
  fPlanes[kColor].contentWhite = 0xFF;
  const IRasterFormat* input = GetInputFormat();
  fPlanes[kBlack].contentWhite =
      fPlanes[kBlack].info.GetPixelSizeInBits() == 8 && input ? InputWhite() : 0x00;
  DestroyDallowFilter();
  CreateDallowFilter();

  PMRect clip = fSetup->GetClippingRectInPixels(kIdentity);
  const std::uint32_t top = SaturatingFloor(clip.top), left = SaturatingFloor(clip.left);
  const std::uint32_t bottom = SaturatingCeil(clip.bottom), right = SaturatingCeil(clip.right);
  fProvider.BeginPage(top, left, bottom > top ? bottom - top : 0, right > left ? right - left : 0,
                      1);
  ResetCarry();
  fFirstBand = true;
  fPageDone = false;
  fOutput.bands.clear();
  return true;
}

void ARasterDataSourceImplCUPS::EndPage(bool abort) {
  DestroyDallowFilter();
  fOutput.bands.clear();
  ResetCarry();
  fPageDone = true;
  fProvider.EndPage(abort);
  if (fSetup) fSetup->EndPage();
}

void ARasterDataSourceImplCUPS::CreateDallowFilter() {
  const Plane& color = fPlanes[kColor];
  if (!fPerformDallow || !color.active || color.info.GetWidth() <= 4) return;
  const std::int32_t threshold = fSetup->GetDallowThreshold();
  fDallowThreshold = static_cast<unsigned>(std::max(threshold, 0));
  fDallow.reset(new TDallowFilter(static_cast<int>(color.info.GetWidth()),
                                  GetOutputFormat()->HasX() ? 4 : 3, fDallowThreshold));
}

void ARasterDataSourceImplCUPS::DestroyDallowFilter() {
  fDallow.reset();
  fDallowParts.clear();
}

MultiRasterBand* ARasterDataSourceImplCUPS::GetBandRef() {
  ConvertNextBand(fOutput);
  return &fOutput;
}

unsigned char ARasterDataSourceImplCUPS::InputWhite() const {
  IRasterFormat* input = GetInputFormat();
  return input && input->IsGray() ? 0x00 : 0xFF;
}

// Makes room for `steps` steps in both planes; the first fCarriedSteps
// steps are those carried from the previous band and keep their content.
void ARasterDataSourceImplCUPS::PrepareStorage(unsigned long steps) {
  for (Plane& plane : fPlanes) {
    if (!plane.active) continue;
    const unsigned long stepBytes = plane.vStep * plane.info.GetRowBytes();
    if (fCarriedSteps > 0 && fCarriedFrom > 0) {
      plane.storage.MakeUnique();
      std::memmove(plane.storage.data(), plane.storage.data() + fCarriedFrom * stepBytes,
                   fCarriedSteps * stepBytes);
      if (fCanSkipWhite) {
        plane.flags.MakeUnique();
        std::memmove(plane.flags.data(), plane.flags.data() + fCarriedFrom * plane.vStep,
                     fCarriedSteps * plane.vStep);
      }
      if (fCarryWhite)
        std::copy_n(plane.dirty.begin() + static_cast<long>(fCarriedFrom * plane.vStep),
                    fCarriedSteps * plane.vStep, plane.dirty.begin());
    }
    plane.storage.resize(steps * stepBytes, true);
    plane.storage.MakeUnique();
    if (fCanSkipWhite) {
      plane.flags.resize(steps * plane.vStep, true);
      plane.flags.MakeUnique();
    }
    if (fCarryWhite) {
      // Rows the storage gains read as zero: anything but white.
      plane.dirty.resize(steps * plane.vStep, RowExtent{0, plane.info.GetWidth()});
      plane.wrote.resize(steps * plane.vStep);
    }
  }
  fCarriedFrom = 0;
}

// Paints whole plane rows of the steps with the white filler, flags 0xFF.
void ARasterDataSourceImplCUPS::PaintPlaneSteps(Plane& plane, unsigned long first,
                                                unsigned long count) {
  if (count == 0 || !plane.active) return;
  const unsigned long rowBytes = plane.info.GetRowBytes();
  std::memset(plane.storage.data() + first * plane.vStep * rowBytes, plane.filler,
              count * plane.vStep * rowBytes);
  if (fCanSkipWhite)
    std::memset(plane.flags.data() + first * plane.vStep, 0xFF, count * plane.vStep);
  if (fCarryWhite)
    std::fill_n(plane.dirty.begin() + static_cast<long>(first * plane.vStep), count * plane.vStep,
                RowExtent{});
}

void ARasterDataSourceImplCUPS::PaintSteps(unsigned long first, unsigned long count) {
  for (Plane& plane : fPlanes) PaintPlaneSteps(plane, first, count);
}

// Which planes the conversion fills completely (every content row and
// pixel, white rows included), so that they need no white paint first: an
// extraction exists, handles the plane's subsampling and covers the plane's
// rows.  The alternate-K format drops one plane per band: always painted.
void ARasterDataSourceImplCUPS::DecideWrittenPlanes() {
  const IRasterFormat* input = GetInputFormat();
  const IRasterFormat* output = GetOutputFormat();
  for (Plane& plane : fPlanes) plane.written = false;
  if (!input || !output || output->GetRasterDataFormat() == IRasterFormat::kRasterDataRGB24AltK8)
    return;
  auto has = [&](bool black) {
    IExtractionAlgorithm* algorithm =
        AExtractionAlgorithmFactory::Instance().CreateExtractionAlgorithm(*input, *output, black);
    if (algorithm) algorithm->Release();
    return algorithm != nullptr;
  };
  Plane& color = fPlanes[kColor];
  Plane& black = fPlanes[kBlack];
  const std::uint32_t pixel = input->GetPixelFormat();
  if (color.active && color.info.GetWidth() > 0 && has(false)) {
    const std::uint32_t h = color.info.GetHSubsamplingLevel();
    color.written = h == 1 || (h == 2 && pixel != kPixelFormatRGB48);
  }
  if (black.active && black.info.GetWidth() > 0 && has(true)) {
    const std::uint32_t h = black.info.GetHSubsamplingLevel();
    const std::uint32_t v = black.info.GetVSubsamplingLevel();
    if (pixel == kPixelFormatGray8) {
      black.written = h == 1 || h == 2;
    } else if (pixel == kPixelFormatRGB24) {
      black.written = h == 1 && v == 1;
    } else if (pixel == kPixelFormatRGBX32SepGray8) {
      // The black extraction walks the colour plane's geometry.
      black.written = !color.active || (color.info.GetHSubsamplingLevel() == h &&
                                        color.info.GetVSubsamplingLevel() == v &&
                                        color.info.GetWidth() == black.info.GetWidth());
    }
  }
}

// The content window of plane `index` over `count` steps from step `first`:
// paddings painted, white flags attached when kept.  Empty for a plane
// without content.
ARasterBand ARasterDataSourceImplCUPS::PlaneWindow(int index, unsigned long first,
                                                   unsigned long count) {
  Plane& plane = fPlanes[index];
  if (!plane.active || count == 0) return ARasterBand();
  const ARasterInfo& info = plane.info;
  const unsigned long bits = info.GetPixelSizeInBits();
  ARasterBand window(info.GetFullWidth(), count * plane.vStep, plane.components,
                     bits / plane.components, info.GetRowBytes());
  const unsigned long row = first * plane.vStep;
  window.AttachStorage(plane.storage.data() + row * info.GetRowBytes(), plane.filler);
  if (fCanSkipWhite) window.AttachWhiteInfoStorage(plane.flags.data() + row);
  if (info.GetWidth() == 0) return ARasterBand();
  window.SkipLeftPixels(-static_cast<long>(info.GetLeftPadding()), plane.filler);
  window.LimitWidth(-static_cast<long>(info.GetWidth()), plane.filler);
  return window;
}

void ARasterDataSourceImplCUPS::ConvertSteps(const ARasterBand& input, unsigned long first,
                                             unsigned long count) {
  if (count == 0) return;
  // Planes the conversion does not fill completely start white.
  for (Plane& plane : fPlanes)
    if (!plane.written) PaintPlaneSteps(plane, first, count);
  std::vector<ARasterBand> windows(2), planes(2);
  for (int p = 0; p < 2; ++p) {
    windows[p] = PlaneWindow(p, first, count);
    planes[p] = windows[p];
  }
  std::vector<ARasterInfo> infos = {fPlanes[kBlack].info, fPlanes[kColor].info};
  if (!fCanSkipWhite || input.IsEmpty()) {
    GetOutputFormat()->ConvertRasterFromFormat(*GetInputFormat(), input, windows, planes, infos);
    return;
  }
  ARasterBand flagged = input;
  const unsigned long rows = input.GetHeight(), bytes = input.GetPixelBytes();
  const unsigned char white = InputWhite();
  if (fCarryWhite) {
    FindInputExtents(input);
    flagged.AttachExtents(fInputExtents.data());
    for (int p = 0; p < 2; ++p) {
      Plane& plane = fPlanes[p];
      if (windows[p].IsEmpty()) continue;
      // Rows the extraction leaves untouched keep this mark.
      const unsigned long row = first * plane.vStep;
      std::fill_n(plane.wrote.begin() + static_cast<long>(row), count * plane.vStep,
                  RowExtent{~0ul, 0});
      windows[p].AttachExtents(plane.wrote.data() + row);
      planes[p] = windows[p];
    }
  } else {
    // Input rows whose bytes are all white, found once for both planes'
    // extractions (each would otherwise scan them for its own part).
    fInputFlags.resize(rows);
    for (unsigned long r = 0; r < rows; ++r)
      fInputFlags[r] = find_if_not_uint8(input.GetBytesPtr(r), white, bytes) ? 0 : 0xFF;
  }
  flagged.AttachWhiteInfoStorage(fInputFlags.data());
  GetOutputFormat()->ConvertRasterFromFormat(*GetInputFormat(), flagged, windows, planes, infos);
  if (fCarryWhite)
    for (Plane& plane : fPlanes)
      if (plane.active) SettleWrittenRows(plane, first * plane.vStep, count * plane.vStep);
}

// The input rows' white flags and extents: a row the page reader flags
// white is white (its bytes unread), the others are scanned; a white row's
// extent is empty, any other's the whole row.  (Converting only the part
// between a row's first and last pixel that are not white saves the copy
// of its white margins, but the row layer reads whole rows: their margins,
// left cold, made its compression slower than the copy was, the H840's
// dense text page taking 13 % more CPU.)
void ARasterDataSourceImplCUPS::FindInputExtents(const ARasterBand& input) {
  const unsigned long rows = input.GetHeight(), bytes = input.GetPixelBytes();
  const unsigned char white = InputWhite();
  fInputFlags.resize(rows);
  fInputExtents.resize(rows);
  for (unsigned long r = 0; r < rows; ++r) {
    const bool flagged = input.IsFlaggedWhite(r);
    const bool isWhite = flagged || !find_if_not_uint8(input.GetBytesPtr(r), white, bytes);
    fInputFlags[r] = isWhite ? 0xFF : 0;
    fInputExtents[r] = isWhite ? RowExtent{} : RowExtent{0, input.GetWidth()};
  }
}

// Pixels from … to − 1 of plane row `row` made white.
void ARasterDataSourceImplCUPS::ClearPixels(Plane& plane, unsigned long row, unsigned long from,
                                            unsigned long to) {
  if (from >= to) return;
  const unsigned long rowBytes = plane.info.GetRowBytes();
  const unsigned long bits = plane.info.GetPixelSizeInBits();
  const unsigned long left = plane.info.GetLeftPadding();
  bytebit::FillBits(plane.storage.data() + row * rowBytes, (left + from) * bits, (left + to) * bits,
                    plane.contentWhite, rowBytes, 1);
}

// After an extraction: a row it wrote holds white outside the pixels it
// wrote once what the row held before outside them is cleared; a row it
// left (flagged white) keeps its old bytes until a band needs them white.
void ARasterDataSourceImplCUPS::SettleWrittenRows(Plane& plane, unsigned long first,
                                                  unsigned long rows) {
  for (unsigned long r = first; r < first + rows; ++r) {
    const RowExtent wrote = plane.wrote[r];
    if (wrote.from > wrote.to) continue;
    RowExtent& dirty = plane.dirty[r];
    if (wrote.IsEmpty()) {
      ClearPixels(plane, r, dirty.from, dirty.to);
    } else {
      ClearPixels(plane, r, dirty.from, std::min(dirty.to, wrote.from));
      ClearPixels(plane, r, std::max(dirty.from, wrote.to), dirty.to);
    }
    dirty = wrote;
  }
}

// After the Dallow filter: it changes pixels (white ones too, into a white
// that differs in blue's lowest bit) only inside its windows of 32 columns
// that hold other than white in a pair of rows, so within 32 columns of the
// extents of the rows of a group of four that it filtered.
void ARasterDataSourceImplCUPS::WidenFilteredRows(Plane& plane, unsigned long first,
                                                  unsigned long rows) {
  constexpr unsigned long kReach = 32;
  const unsigned long width = plane.info.GetWidth();
  for (unsigned long g = first; g < first + rows; g += 4) {
    const unsigned long n = std::min<unsigned long>(4, first + rows - g);
    if (!find_if_not_uint8(plane.flags.data() + g, 0xFF, n)) continue;  // not filtered
    RowExtent hull{width, 0};
    for (unsigned long r = g; r < g + n; ++r) {
      const RowExtent& dirty = plane.dirty[r];
      if (dirty.IsEmpty()) continue;
      hull.from = std::min(hull.from, dirty.from);
      hull.to = std::max(hull.to, dirty.to);
    }
    if (hull.IsEmpty()) continue;
    hull.from = hull.from > kReach ? hull.from - kReach : 0;
    hull.to = std::min(width, hull.to + kReach);
    for (unsigned long r = g; r < g + n; ++r) plane.dirty[r] = hull;
  }
}

// Rows flagged white that still hold what an earlier row left: cleared.
void ARasterDataSourceImplCUPS::MakeWhiteRowsHoldWhite(Plane& plane, unsigned long first,
                                                       unsigned long rows) {
  if (!fCarryWhite || !plane.active) return;
  for (unsigned long r = first; r < first + rows; ++r) {
    RowExtent& dirty = plane.dirty[r];
    if (plane.flags.data()[r] != 0xFF || dirty.IsEmpty()) continue;
    ClearPixels(plane, r, dirty.from, dirty.to);
    dirty = RowExtent{};
  }
}

// An input band over the carried rows (padded white to a whole step).
ARasterBand ARasterDataSourceImplCUPS::CarryBand(unsigned long rows) {
  fInputCarry.resize(fStep * fInputRowBytes, InputWhite());
  if (rows < fStep)
    std::memset(fInputCarry.data() + rows * fInputRowBytes, InputWhite(),
                (fStep - rows) * fInputRowBytes);
  ARasterBand band(fInputWidth, fStep, fInputComponents, fInputBitsPerComponent, fInputRowBytes);
  band.AttachStorage(fInputCarry.data(), 0xFF);
  return band;
}

// Input row `row` into `to`: a row the page reader left unwritten as white.
void ARasterDataSourceImplCUPS::CopyInputRow(unsigned char* to, const ARasterBand& input,
                                             unsigned long row) const {
  if (input.IsFlaggedWhite(row))
    std::memset(to, InputWhite(), fInputRowBytes);
  else
    std::memcpy(to, input.GetBytesPtr(row) + input.GetBitOffset() / 8, fInputRowBytes);
}

void ARasterDataSourceImplCUPS::ConvertNextBand(MultiRasterBand& out) {
  out.bands.clear();
  if (fPageDone) return;
  const bool hadCarry = fCarriedSteps > 0 || fInputCarryRows > 0;
  ARasterBand input;
  if (!fProvider.IsDone()) fProvider.FillNextBand(input);
  const bool empty = input.IsEmpty();
  const bool last = fProvider.IsDone();
  if (empty && !hadCarry) {
    if (last) fPageDone = true;
    return;
  }
  if (!empty) {
    fInputWidth = input.GetWidth();
    fInputComponents = input.GetComponents();
    fInputBitsPerComponent = input.GetBitsPerComponent();
    fInputRowBytes = input.GetPixelBytes();
  }
  const unsigned long inRows = empty ? 0 : input.GetHeight();

  // Rows that complete a step begun in the previous band.
  unsigned long used = 0, junction = 0;
  if (fInputCarryRows > 0) {
    const unsigned long need = fStep - fInputCarryRows;
    used = std::min(need, inRows);
    fInputCarry.resize((fInputCarryRows + used) * fInputRowBytes);
    for (unsigned long r = 0; r < used; ++r)
      CopyInputRow(fInputCarry.data() + (fInputCarryRows + r) * fInputRowBytes, input, r);
    fInputCarryRows += used;
    if (fInputCarryRows == fStep || last) junction = 1;
  }
  const unsigned long mainSteps = (inRows - used) / fStep;
  const unsigned long rest = inRows - used - mainSteps * fStep;
  const unsigned long tail = last && rest > 0 ? 1 : 0;
  const unsigned long topSteps = fFirstBand ? fTopPaddingRows / fStep : 0;
  const unsigned long reserve = last ? fBandHeightMultiply : 0;
  const unsigned long carried = fCarriedSteps;
  const unsigned long total = carried + topSteps + junction + mainSteps + tail;
  PrepareStorage(total + reserve);

  unsigned long s = carried;
  PaintSteps(s, topSteps);
  s += topSteps;
  const unsigned long firstNew = s;
  if (junction) {
    ConvertSteps(CarryBand(fInputCarryRows), s, 1);
    fInputCarryRows = 0;
    s += 1;
  }
  if (mainSteps > 0) {
    ARasterBand view = input;
    if (used > 0) view.SkipHeadLines(static_cast<long>(used), 0xFF);
    view.LimitHeight(static_cast<long>(mainSteps * fStep), 0xFF);
    ConvertSteps(view, s, mainSteps);
    s += mainSteps;
  }
  if (rest > 0) {
    fInputCarry.resize(rest * fInputRowBytes);
    const unsigned long from = used + mainSteps * fStep;
    for (unsigned long r = 0; r < rest; ++r)
      CopyInputRow(fInputCarry.data() + r * fInputRowBytes, input, from + r);
    fInputCarryRows = rest;
    if (tail) {
      ConvertSteps(CarryBand(rest), s, 1);
      fInputCarryRows = 0;
      s += 1;
    }
  }
  PaintSteps(s, reserve);
  if (fDallow) DallowProcess(firstNew, s - firstNew);
  fFirstBand = false;

  const unsigned long undelivered = SliceOutputBands(out, s, last);
  fCarriedSteps = undelivered;
  fCarriedFrom = s - undelivered;
  if (last) {
    fCarriedSteps = 0;
    fInputCarryRows = 0;
    fPageDone = true;
  }
}

void ARasterDataSourceImplCUPS::DallowProcess(unsigned long first, unsigned long count) {
  ARasterBand window = PlaneWindow(kColor, first, count);
  if (window.IsEmpty()) return;
  const bool hasX = GetOutputFormat()->HasX();
  const unsigned long rows = window.GetHeight();
  const bool flags = window.HasWhiteInfo();
  // Groups of four rows all flagged white go past the filter untouched.
  const unsigned long groups = (rows + 3) / 4;
  fDallowGroups.assign(groups, 1);
  if (flags)
    for (unsigned long g = 0; g < groups; ++g)
      fDallowGroups[g] =
          find_if_not_uint8(window.GetWhiteInfoPtr(4 * g), 0xFF, std::min(4ul, rows - 4 * g));
  const unsigned long planeRow = first * fPlanes[kColor].vStep;
  auto filterGroups = [&](TDallowFilter& filter, unsigned long from, unsigned long to) {
    for (unsigned long g = from; g < to; ++g) {
      if (!fDallowGroups[g]) continue;
      for (unsigned long r = 4 * g; r < std::min(rows, 4 * g + 4); ++r) {
        MakeWhiteRowsHoldWhite(fPlanes[kColor], planeRow + r, 1);
        filter.submitRowToFilter(window.GetMutableBytesPtr(r));
      }
    }
    filter.writeBufferedRows();
  };
  // The filter's work grows with the band's ink: a band that is mostly
  // white (a text page's) is filtered in less time than handing its groups
  // to other threads and back costs; it stays on this thread.
  const unsigned long parts =
      fWorkers && fWorkers->Threads() > 1 &&
              InkedEnoughToSplit(window.GetBytesPtr(0), window.GetRowBytes(), window.GetWidth(),
                                 hasX ? 4 : 3, hasX ? 1 : 0, rows,
                                 flags ? window.GetWhiteInfoPtr(0) : nullptr)
          ? std::min<unsigned long>(fWorkers->Threads(), groups)
          : 1;
  if (parts <= 1) {
    filterGroups(*fDallow, 0, groups);
  } else {
    // Ranges of groups, each on a filter of its own that starts where the
    // one filter would be at the range's first group: it moves on at each
    // complete group it filters.
    const unsigned long perPart = (groups + parts - 1) / parts;
    std::vector<int> starts(parts);
    int index = fDallow->GetOffsetIndex();
    for (unsigned long part = 0; part < parts; ++part) {
      starts[part] = index;
      for (unsigned long g = part * perPart; g < std::min(groups, (part + 1) * perPart); ++g)
        if (fDallowGroups[g] && 4 * g + 4 <= rows) index = (index + 1) % 8;
    }
    while (fDallowParts.size() < parts)
      fDallowParts.push_back(std::make_unique<TDallowFilter>(
          static_cast<int>(fPlanes[kColor].info.GetWidth()), hasX ? 4 : 3, fDallowThreshold));
    fWorkers->Run(parts, [&](std::size_t part) {
      TDallowFilter& filter = *fDallowParts[part];
      filter.SetOffsetIndex(starts[part]);
      filterGroups(filter, part * perPart, std::min(groups, (part + 1) * perPart));
    });
    fDallow->SetOffsetIndex(index);
  }
  if (fCarryWhite) WidenFilteredRows(fPlanes[kColor], first * fPlanes[kColor].vStep, rows);
  // A row flagged white stays so only while it still is white after the
  // filter has written it back; rows the filter never saw are as they were.
  // Groups the filter did not see still have all flags white: the test
  // above, once more, skips them (it clears no flag of another group).
  if (!flags) return;
  for (unsigned long r = 0; r < rows; ++r) {
    if (r % 4 == 0) {
      const unsigned long n = std::min<unsigned long>(4, rows - r);
      if (!find_if_not_uint8(window.GetWhiteInfoPtr(r), 0xFF, n)) {
        r += n - 1;
        continue;
      }
    }
    unsigned char* flag = window.GetMutableWhiteInfoPtr(r);
    if (*flag != 0xFF) continue;
    const unsigned char* row = window.GetBytesPtr(r);
    const bool white =
        hasX ? !find_if_not_uint32_by_mask_0xFFFFFF00(row, 0xFFFFFFFFu, window.GetWidth())
             : !find_if_not_uint8(row, 0xFF, window.GetPixelBytes());
    if (!white) *flag = 0;
  }
}

// Cuts the planes' first `steps` steps into printing bands; returns the
// steps left undelivered at the end (carried into the next band), 0 when
// `last`, where the final run is completed with the white steps reserved
// after `steps`.
unsigned long ARasterDataSourceImplCUPS::SliceOutputBands(MultiRasterBand& out, unsigned long steps,
                                                          bool last) {
  const int mainIndex = fPlanes[kColor].active ? kColor : kBlack;
  const bool hasOther = mainIndex == kColor && fPlanes[kBlack].active;
  Plane& main = fPlanes[mainIndex];
  Plane& other = fPlanes[kBlack];

  fStepFlags.assign(steps, 0);
  if (fCanSkipWhite) {
    for (unsigned long i = 0; i < steps; ++i) {
      bool white = !find_if_not_uint8(main.flags.data() + i * main.vStep, 0xFF, main.vStep);
      if (white && hasOther)
        white = !find_if_not_uint8(other.flags.data() + i * other.vStep, 0xFF, other.vStep);
      fStepFlags[i] = white ? 0xFF : 0;
    }
  }
  const unsigned long multiple = fBandHeightMultiply;
  const unsigned long maxSteps = std::max<unsigned long>(fBandHeightMax / fStep, multiple);
  out.bands.reserve(steps / multiple + 2);

  auto emit = [&](unsigned long start, unsigned long count, unsigned char flag) {
    // The rows of a band that is printed hold what they show.
    if (!fCanSkipWhite || flag != 0xFF) {
      MakeWhiteRowsHoldWhite(main, start * main.vStep, count * main.vStep);
      if (hasOther) MakeWhiteRowsHoldWhite(other, start * other.vStep, count * other.vStep);
    }
    RasterBand band;
    band.mainLines = static_cast<std::uint32_t>(count * main.vStep);
    band.mainWidth = main.info.GetFullWidth();
    band.mainRowBytes = main.info.GetRowBytes();
    band.mainBitsPerPixel = main.info.GetPixelSizeInBits();
    band.mainDataSize = band.mainLines * band.mainRowBytes;
    band.mainData = band.mainDataSize ? const_cast<unsigned char*>(main.storage.data()) +
                                            start * main.vStep * band.mainRowBytes
                                      : nullptr;
    band.mainLeftPadding = main.info.GetLeftPadding();
    band.mainRightPadding = main.info.GetRightPadding();
    if (hasOther) {
      band.blackLines = static_cast<std::uint32_t>(count * other.vStep);
      band.blackWidth = other.info.GetFullWidth();
      band.blackRowBytes = other.info.GetRowBytes();
      band.blackBitsPerPixel = other.info.GetPixelSizeInBits();
      band.blackDataSize = band.blackLines * band.blackRowBytes;
      band.blackData = band.blackDataSize ? const_cast<unsigned char*>(other.storage.data()) +
                                                start * other.vStep * band.blackRowBytes
                                          : nullptr;
      band.blackLeftPadding = other.info.GetLeftPadding();
      band.blackRightPadding = other.info.GetRightPadding();
    }
    band.isWhite = fCanSkipWhite ? flag : 0;
    out.bands.push_back(band);
  };

  unsigned long start = 0, h = 0;
  unsigned char runFlag = 0;
  for (unsigned long i = 0; i < steps; ++i) {
    const unsigned char f = fStepFlags[i];
    if (h > 0 && (f != runFlag || h >= maxSteps) && h >= multiple) {
      const unsigned long e = h - h % multiple;
      emit(start, e, runFlag);
      start += e;
      h -= e;
    }
    runFlag = h == 0 ? f : static_cast<unsigned char>(runFlag & f);
    ++h;
  }
  if (h >= multiple) {
    const unsigned long e = h - h % multiple;
    emit(start, e, runFlag);
    start += e;
    h -= e;
  }
  if (h == 0) return 0;
  if (!last) return h;
  // The reserved steps after the content are white.
  emit(start, multiple, runFlag);
  return 0;
}

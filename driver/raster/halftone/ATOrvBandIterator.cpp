/*
 * Drives a consumer through a halftoned band while two positions advance together: the framework's
 * plane cursor, which supplies the bytes, and the indices in ABandIterationState, which tell the
 * consumer where it is. ATOrvBandIterator creates the state in Initialize, rewinds both positions
 * and then loops over rasters, dyes and planes, updating the indices before each callback and
 * moving the cursor after it. The state answers from the framework's description of the current
 * raster. That description is fetched again when the raster index is updated, so the cursor must
 * already stand in the raster concerned.
 */
#include "driver/raster/halftone/ATOrvBandIterator.h"

#include <algorithm>

namespace util = com_orv_cups_tessel1_util_1_0;

ABandIterationState::ABandIterationState(__TOrvBand* band) : fBand(band) {
  fRastersCount = TOrvBandGetHeight(band);
  fRaster = TOrvBandDescribeCurrentRaster(band);
}

unsigned long ABandIterationState::GetRastersCount() const { return fRastersCount; }
unsigned long ABandIterationState::GetCurrentRasterIndex() const { return fRasterIndex; }

PMResolution ABandIterationState::GetMinResolutionInCurrentRaster() const {
  if (fRaster == nullptr) return PMResolution{0, 0};
  return PMResolution{double(fRaster->minHorizontalResolution),
                      double(fRaster->minVerticalResolution)};
}

unsigned long ABandIterationState::GetDyesCountInCurrentRaster() const {
  return fRaster != nullptr ? fRaster->numDyes : 0;
}
unsigned long ABandIterationState::GetCurrentDyeIndex() const { return fDyeIndex; }

const TOrvDyeFormat* ABandIterationState::GetCurrentDye() const {
  if (fRaster == nullptr || fDyeIndex >= fRaster->numDyes) return nullptr;
  return &fRaster->dyes[fDyeIndex];
}

PMResolution ABandIterationState::GetCurrentDyeResolution() const {
  const TOrvDyeFormat* d = GetCurrentDye();
  if (d == nullptr) return PMResolution{0, 0};
  return PMResolution{double(d->horizontalResolution), double(d->verticalResolution)};
}

// Gives -1 when no dye is current; IsCurrentPlaneEmpty relies on this value.
long ABandIterationState::GetCurrentDyeID() const {
  const TOrvDyeFormat* d = GetCurrentDye();
  return d != nullptr ? d->dyeCode : -1;
}

unsigned long ABandIterationState::GetPlanesCountInCurrentRaster() const {
  return fRaster != nullptr ? fRaster->numPlanes : 0;
}
unsigned long ABandIterationState::GetCurrentPlaneIndex() const { return fPlaneIndex; }

// Also true for a raster with no planes, since 0 + 1 >= 0.
bool ABandIterationState::IsCurrentPlaneLastInCurrentRaster() const {
  return fPlaneIndex + 1 >= GetPlanesCountInCurrentRaster();
}

// Computed once, from the first described raster that has dyes, and then kept for the life of the
// state, through raster changes and resets alike. 0 marks it as not yet known.
unsigned long ABandIterationState::GetBandMinVerticalResolution() const {
  if (fMinVerticalResolution == 0 && fRaster != nullptr && fRaster->numDyes != 0) {
    unsigned long lowest = fRaster->dyes[0].verticalResolution;
    for (unsigned i = 1; i < fRaster->numDyes; ++i)
      lowest = std::min<unsigned long>(lowest, fRaster->dyes[i].verticalResolution);
    fMinVerticalResolution = lowest;
  }
  return fMinVerticalResolution;
}

// A dye finer than the band's lowest vertical resolution has several rows per raster, hence more
// planes. If its levels need 2 planes and it runs at 1200 against a lowest of 600, the count is 2
// * 1200 / 600 = 4. Multiplying before dividing keeps ratios that are not whole from being cut too
// early. The result is cached until UpdateCurrentDyeIndex clears it; a new raster index alone does
// not, so set the raster first and the dye after it.
unsigned long ABandIterationState::GetPlanesCountInCurrentDye() const {
  if (fPlanesInDye == 0) {
    const TOrvDyeFormat* d = GetCurrentDye();
    unsigned long lowest = GetBandMinVerticalResolution();
    if (d != nullptr && lowest != 0)
      fPlanesInDye =
          static_cast<unsigned long>(LevelsToPlanes(d->levels)) * d->verticalResolution / lowest;
  }
  return fPlanesInDye;
}

unsigned long ABandIterationState::GetCurrentPlaneIndexInCurrentDye() const {
  return fPlaneIndexInDye;
}

// Judged by the dye, not by the bytes: a plane of size 0 that belongs to a dye with a valid code
// does not count as empty.
bool ABandIterationState::IsCurrentPlaneEmpty() const { return GetCurrentDyeID() == -1; }

// Looks the plane up by fPlaneIndex in the raster's description, independently of the framework's
// cursor. An index past the last plane gives an empty reference.
util::ABufferRef ABandIterationState::GetCurrentPlane() const {
  if (fRaster == nullptr || fPlaneIndex >= fRaster->numPlanes) return util::ABufferRef();
  const TOrvPlaneDescription& p = fRaster->planes[fPlaneIndex];
  return util::ABufferRef(p.data, p.size);
}

// Compares the planes of the current raster; other rasters are not visited.
unsigned long ABandIterationState::GetBandMinPlaneSize() const {
  if (fRaster == nullptr || fRaster->numPlanes == 0) return 0;
  unsigned long smallest = fRaster->planes[0].size;
  for (unsigned i = 1; i < fRaster->numPlanes; ++i)
    smallest = std::min<unsigned long>(smallest, fRaster->planes[i].size);
  return smallest;
}

bool ABandIterationState::DoesBandHaveData() const { return TOrvBandDoesBandHaveData(fBand) != 0; }

// The index is just recorded and does not seek. The description fetched is that of the raster
// where the framework's cursor stands, so the cursor has to be moved first.
void ABandIterationState::UpdateCurrentRasterIndex(unsigned long index) {
  fRasterIndex = index;
  fRaster = TOrvBandDescribeCurrentRaster(fBand);
}

void ABandIterationState::UpdateCurrentDyeIndex(unsigned long index) {
  fDyeIndex = index;
  fPlanesInDye = 0;
}

// The framework is rewound first, because the raster description fetched next depends on its
// cursor.
void ABandIterationState::ResetBand() {
  TOrvBandReset(fBand);
  UpdateCurrentRasterIndex(0);
  UpdateCurrentDyeIndex(0);
  fPlaneIndexInDye = 0;
  fPlaneIndex = 0;
}

// Rewinds the state's own indices; the framework's cursor stays where it is.
void ABandIterationState::ResetCurrentRaster() {
  UpdateCurrentDyeIndex(0);
  fPlaneIndexInDye = 0;
  fPlaneIndex = 0;
}

ATOrvBandIterator::~ATOrvBandIterator() { delete fState; }

void ATOrvBandIterator::Initialize(__TOrvBand* band) {
  fBand = band;
  delete fState;
  // Cleared before the allocation, so that if creating the new state throws, the destructor does
  // not delete the old one a second time.
  fState = nullptr;
  fState = new ABandIterationState(band);
  Reset();
}

void ATOrvBandIterator::Reset() {
  if (fState != nullptr) fState->ResetBand();
}

// Initialize must have run, as the state is used without a check. For each raster the consumer
// gets DidStartRow, its planes in dye order, then DidEndRow.
void ATOrvBandIterator::IterateThroughPlanes(IHalftonedBandConsumer* consumer) {
  Reset();
  if (consumer != nullptr) {
    if (IDyeConsumer* dyes = consumer->ShouldSubIterateThroughtDyes())
      IterateThroughDyesInCurrentRaster(dyes);
    consumer->WillStartBandIteration(*fState);
  }
  // Rewinds again after the dye pass and the consumer's start callback, so the plane walk begins
  // at the first plane wherever they left the state.
  Reset();
  const unsigned long rasters = fState->GetRastersCount();
  for (unsigned long r = 0; r < rasters; ++r) {
    fState->UpdateCurrentRasterIndex(r);
    if (consumer != nullptr) consumer->DidStartRow(*fState);
    // k numbers planes across the whole raster, while i below restarts with each dye. Two dyes
    // with 2 and 1 planes give (k, i) as (0, 0), (1, 1), (2, 0).
    unsigned long k = 0;
    const unsigned long dyes = fState->GetDyesCountInCurrentRaster();
    for (unsigned long j = 0; j < dyes; ++j) {
      fState->UpdateCurrentDyeIndex(j);
      const unsigned long n = fState->GetPlanesCountInCurrentDye();
      for (unsigned long i = 0; i < n; ++i) {
        fState->UpdateCurrentPlaneIndex(k);
        fState->UpdateCurrentPlaneIndexInCurrentDye(i);
        uint16_t size = TOrvBandGetCurrentPlaneSize(fBand);
        uint8_t* bytes = TOrvBandGetCurrentPlane(fBand);
        // A plane of size 0 is still delivered, with a null pointer, so the consumer sees each
        // plane position and can keep count.
        if (consumer != nullptr)
          consumer->ConsumePlane(util::ABufferRef(size ? bytes : nullptr, size), *fState);
        // Advances even without a consumer. After the raster's last plane this step is what brings
        // the cursor to the next raster, which UpdateCurrentRasterIndex then describes.
        TOrvBandGotoNextPlane(fBand);
        ++k;
      }
    }
    if (consumer != nullptr) consumer->DidEndRow(*fState);
  }
  if (consumer != nullptr) consumer->DidFinishBandIteration(*fState);
}

// Shows each dye once, with the plane index set to that dye's first plane: dyes with 2, 1 and 1
// planes start at 0, 2 and 3. The framework's cursor is not moved, and the dye and plane indices
// are put back at the end, so the caller's position survives.
void ATOrvBandIterator::IterateThroughDyesInCurrentRaster(IDyeConsumer* consumer) {
  const unsigned long savedDye = fState->GetCurrentDyeIndex();
  const unsigned long savedPlane = fState->GetCurrentPlaneIndex();
  if (consumer != nullptr) consumer->WillStartDyeIteration(*fState);
  unsigned long s = 0;
  const unsigned long dyes = fState->GetDyesCountInCurrentRaster();
  for (unsigned long j = 0; j < dyes; ++j) {
    fState->UpdateCurrentDyeIndex(j);
    fState->UpdateCurrentPlaneIndex(s);
    if (consumer != nullptr) consumer->ConsumeDye(*fState);
    s += fState->GetPlanesCountInCurrentDye();
  }
  if (consumer != nullptr) consumer->DidFinishDyeIteration(*fState);
  fState->UpdateCurrentDyeIndex(savedDye);
  fState->UpdateCurrentPlaneIndex(savedPlane);
}

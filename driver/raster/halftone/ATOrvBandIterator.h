/*
 * Splits the walk in two: ABandIterationState holds the position and answers questions about it,
 * and ATOrvBandIterator moves that position and calls the consumer. Consumers get the state
 * through the const IBandIterationState interface, so the Update and Reset methods stay on the
 * iterator's side. Initialize comes first, since it creates the state that both Iterate methods
 * work on.
 */
#pragma once
// Walks a halftoned band raster by raster, dye by dye and plane by plane,
// keeping the framework's plane cursor and its own indices in step.

#include "driver/raster/halftone/IHalftonedBandConsumer.h"

class ABandIterationState : public IBandIterationState {
 public:
  explicit ABandIterationState(__TOrvBand* band);

  unsigned long GetRastersCount() const override;
  unsigned long GetCurrentRasterIndex() const override;
  // With no raster described: 0 × 0.
  PMResolution GetMinResolutionInCurrentRaster() const override;
  unsigned long GetDyesCountInCurrentRaster() const override;
  unsigned long GetCurrentDyeIndex() const override;
  PMResolution GetCurrentDyeResolution() const override;
  long GetCurrentDyeID() const override;
  unsigned long GetPlanesCountInCurrentRaster() const override;
  unsigned long GetCurrentPlaneIndex() const override;
  bool IsCurrentPlaneLastInCurrentRaster() const override;
  unsigned long GetPlanesCountInCurrentDye() const override;
  unsigned long GetCurrentPlaneIndexInCurrentDye() const override;
  bool IsCurrentPlaneEmpty() const override;
  com_orv_cups_tessel1_util_1_0::ABufferRef GetCurrentPlane() const override;
  // With no planes: 0.
  unsigned long GetBandMinPlaneSize() const override;
  bool DoesBandHaveData() const override;

  const TOrvRasterDescription* GetCurrentRaster() const { return fRaster; }
  const TOrvDyeFormat* GetCurrentDye() const;
  unsigned long GetBandMinVerticalResolution() const;
  // The Update methods do not check their range; the getters treat a dye or plane index beyond the
  // raster's count as no dye or no plane.
  void UpdateCurrentRasterIndex(unsigned long index);
  void UpdateCurrentDyeIndex(unsigned long index);
  void UpdateCurrentPlaneIndex(unsigned long index) { fPlaneIndex = index; }
  void UpdateCurrentPlaneIndexInCurrentDye(unsigned long index) { fPlaneIndexInDye = index; }
  void ResetBand();
  void ResetCurrentRaster();

 private:
  // Borrowed: neither class releases the band, so it must outlive the state and the iterator's use
  // of it.
  __TOrvBand* fBand = nullptr;
  unsigned long fRastersCount = 0;
  unsigned long fRasterIndex = 0;
  // Points at the framework's description and is fetched again on each raster update; null makes
  // the getters answer with zeros, -1 or empty references.
  const TOrvRasterDescription* fRaster = nullptr;
  unsigned long fDyeIndex = 0;
  // These two are caches filled by const getters, with 0 meaning not yet computed. The first lasts
  // for the whole band, the second until the dye index is next updated.
  mutable unsigned long fMinVerticalResolution = 0;
  mutable unsigned long fPlanesInDye = 0;
  unsigned long fPlaneIndex = 0;
  unsigned long fPlaneIndexInDye = 0;
};

class ATOrvBandIterator {
 public:
  ATOrvBandIterator() = default;
  ATOrvBandIterator(const ATOrvBandIterator&) = delete;
  ATOrvBandIterator& operator=(const ATOrvBandIterator&) = delete;
  virtual ~ATOrvBandIterator();

  void Initialize(__TOrvBand* band);
  void Reset();
  // The consumer may be null: the walk runs and calls nothing.
  void IterateThroughPlanes(IHalftonedBandConsumer* consumer);
  void IterateThroughDyesInCurrentRaster(IDyeConsumer* consumer);
  // Null before Initialize. A later Initialize deletes the state, so a pointer kept across it no
  // longer holds.
  const ABandIterationState* GetState() const { return fState; }
  ABandIterationState* GetMutableState() { return fState; }

 private:
  __TOrvBand* fBand = nullptr;
  // Owned; replaced by Initialize and deleted by the destructor.
  ABandIterationState* fState = nullptr;
};

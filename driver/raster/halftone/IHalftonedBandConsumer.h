#pragma once
// What receives halftoned bands: the iteration state that a band walk shows
// its consumer, the consumer of planes and the optional consumer of dyes.
// The state lives only during one walk; a consumer must not keep it.

#include "platform/calvane/Calvane.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/pmticket/PMTicket.h"

class IBandIterationState {
 public:
  virtual ~IBandIterationState() = default;
  virtual unsigned long GetRastersCount() const = 0;
  virtual unsigned long GetCurrentRasterIndex() const = 0;
  virtual PMResolution GetMinResolutionInCurrentRaster() const = 0;
  virtual unsigned long GetDyesCountInCurrentRaster() const = 0;
  virtual unsigned long GetCurrentDyeIndex() const = 0;
  virtual PMResolution GetCurrentDyeResolution() const = 0;
  virtual long GetCurrentDyeID() const = 0;
  virtual unsigned long GetPlanesCountInCurrentRaster() const = 0;
  virtual unsigned long GetCurrentPlaneIndex() const = 0;
  virtual bool IsCurrentPlaneLastInCurrentRaster() const = 0;
  virtual unsigned long GetPlanesCountInCurrentDye() const = 0;
  virtual unsigned long GetCurrentPlaneIndexInCurrentDye() const = 0;
  virtual bool IsCurrentPlaneEmpty() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::ABufferRef GetCurrentPlane() const = 0;
  virtual unsigned long GetBandMinPlaneSize() const = 0;
  virtual bool DoesBandHaveData() const = 0;
};

class IDyeConsumer {
 public:
  virtual ~IDyeConsumer() = default;
  virtual void WillStartDyeIteration(const IBandIterationState& state) = 0;
  virtual void ConsumeDye(const IBandIterationState& state) = 0;
  virtual void DidFinishDyeIteration(const IBandIterationState& state) = 0;
};

class IHalftonedBandConsumer {
 public:
  virtual ~IHalftonedBandConsumer() = default;
  // Null: no pass over the dyes before the planes.
  virtual IDyeConsumer* ShouldSubIterateThroughtDyes() = 0;
  virtual void WillStartBandIteration(const IBandIterationState& state) = 0;
  virtual void DidStartRow(const IBandIterationState& state) = 0;
  virtual void ConsumePlane(const com_orv_cups_tessel1_util_1_0::ABufferRef& plane,
                            const IBandIterationState& state) = 0;
  virtual void DidEndRow(const IBandIterationState& state) = 0;
  virtual void DidFinishBandIteration(const IBandIterationState& state) = 0;
  // White rows skipped by the halftone engine (not by a band walk).
  virtual void SkipRows(unsigned long rows) = 0;
};

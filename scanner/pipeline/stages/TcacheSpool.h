#pragma once
// The preview cache: two recordings, the full preview and the zoomed one,
// so that switching between the views replays a recording instead of
// scanning again. Slots are NewPtr blocks laid out as the spool's
// recording (the stored map, then the lines).

#include "scanner/pipeline/stages/Tspool.h"

#include <cstdint>

class TcacheSpool : public Tspool {
 public:
  explicit TcacheSpool(cCollabMap* board);
  ~TcacheSpool() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  // 11 (and spooling off) when a slot cannot be had.
  std::int16_t init() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  std::int16_t getPixel(Tpixel& pixel) override;

  std::int32_t view() const { return fView; }
  std::int32_t slotState() const { return fSlotState; }
  std::int32_t flushLevel() const { return fFlushLevel; }
  bool hasFull() const { return fFull != nullptr; }
  bool hasZoomed() const { return fZoomed != nullptr; }

 private:
  void Flush();
  void ChooseView(std::int32_t view);
  void ViewSwitch(COLLAB_VALUE leaving);
  bool RecordingNow() const {
    return (fView == 1 && fSlotState == 0) || (fView == 2 && fSlotState == 2);
  }
  std::uint8_t*& Slot() { return fView == 1 ? fFull : fZoomed; }
  std::int64_t SlotBytes() const {
    return std::int64_t(fOutputMap.fHeight) * fOutputMap.fBytesPerRow + kHeader;
  }

  std::int32_t fView = 0;
  std::int32_t fSlotState = 1;
  std::int32_t fFlushLevel = 0;
  std::uint8_t* fFull = nullptr;
  std::uint8_t* fZoomed = nullptr;
  std::int64_t fFullBytes = 0;
  std::int64_t fZoomedBytes = 0;
  TransformMap fFullMap;
  TransformMap fZoomedMap;
  std::int64_t fSlotWrite = 0;
  std::int64_t fSlotRead = 0;
  std::uint8_t fLatched = 0;
  std::uint8_t fRunning = 0;
  std::uint8_t fNeedsRefill = 1;
};

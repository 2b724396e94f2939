#pragma once
// Records every line of a pass with the pass's map and replays them in
// later passes without pulling from upstream (the base of the preview
// cache). The recording is the 96-byte stored map followed by the lines.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>

class Tspool : public TransformSW {
 public:
  static constexpr std::int32_t kHeader = TransformMap::kStoredSize;

  explicit Tspool(cCollabMap* board);
  ~Tspool() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  // While spooling a replay initialises nothing upstream; 2 without room
  // for the recording.
  std::int16_t init() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  // 3 while spooling, else 2.
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t calcMap() override;
  // The pixel from the recording: 1, or 0 when there is none.
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t postTerm() override;

  bool recording() const { return fRecording != 0; }

 protected:
  void Reset();
  bool HasData() const { return fSpool != nullptr && fSpool->data() != nullptr; }

  std::uint8_t fSwitch = 0;
  std::uint8_t fRecording = 0;
  std::unique_ptr<Tbuffer> fSpool;
  std::int64_t fWriteOffset = 0;
  std::int64_t fReadOffset = 0;
  std::int64_t fCapacity = 0;
};

// The stored pixel at (x, y) of `lines` (rows of `map`): 1 with the probe
// filled, 0 for types the probe does not read.
std::int16_t ReadSpooledPixel(const std::uint8_t* lines, const TransformMap& map, Tpixel& pixel);

#pragma once
// The adaptive-lighting cache in the source pipes: at the end of a preview
// pass (or of a final one) it copies the page the no-rescan cache holds
// (20528, read in blocks of 20 lines no further than its committed end,
// 20530) into a mapped view, brings it to square pixels and pads it to
// multiples of 8 pixels both ways (the extra columns repeat a line's last
// pixel, the extra rows the last line) and publishes it (20229) with its
// resolution (20231) and paddings (20235, 20236) for the spool. A refused
// mapping or a block it cannot read leaves no cache: never a partial one.
// Lines pass unchanged.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/stages/TxyScaleListener.h"

#include <cstdint>
#include <memory>

class TretinexListener : public TxyScaleListener {
 public:
  static constexpr std::int32_t kBlockLines = 20;

  explicit TretinexListener(cCollabMap* board);
  ~TretinexListener() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  void flush();
  // Copies the no-rescan cache's page into the view: 0, 2 (no page, a
  // block it cannot read, no memory) or 11 (a mapping refused otherwise).
  std::int16_t allocateAndCopyCache();
  void recomputeFinalResolution();

  std::uint8_t fInvalid = 1;
  std::uint8_t fZoomed = 0;
  std::uint8_t fPreviewRequested = 0;
  std::int32_t fCacheResolution = 100;
  std::int32_t fFinalResolution = 100;
  std::int32_t fPadX = 0;
  std::int32_t fPadY = 0;
  void* fView = nullptr;
  TransformMap fViewMap;
  std::unique_ptr<Tbuffer> fViewLines;
  TransformMap fCacheMap;
  Tbuffer fCache{&fCacheMap};

 private:
  void Unmap();
};

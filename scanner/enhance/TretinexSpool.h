#pragma once
// The adaptive-lighting spool at the head of the control pipes: at the end
// of a pass with adaptive lighting on it copies the cache the source
// pipe's listener built (20229) and publishes it (20238, complete: 20240)
// for the adaptive-lighting stage and the matrix listeners. Any change of
// a colour or tone setting that alters the preview's look invalidates it
// (posting 20239 once), except while a final is being prepared (20467
// until 20083 or 20084). Lines pass unchanged.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>

class TretinexSpool : public TransformSW {
 public:
  explicit TretinexSpool(cCollabMap* board);
  ~TretinexSpool() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  void flush();
  bool complete() const;

  TransformMap fImageMap;
  Tbuffer fImage{&fImageMap};
  std::uint8_t fInvalid = 1;
  std::uint8_t fFinalPreparation = 0;
  std::int32_t fLineCounter = 0;
};

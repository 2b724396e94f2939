#pragma once
// The pipe's image type: turns colour into gray (NTSC weights or one
// channel), chooses the output type and bit depth from the user's type and
// the scanner's depth, and keeps the type per photo of each page.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/PhotoRecords.h"

#include <cstdint>
#include <memory>

struct ImTypeRegion {
  IMAGE_TYPE outputType = 0;
  std::int32_t uiType = 3;
  std::int32_t pendingUIType = 3;
  std::uint8_t pending = 0;
  std::uint8_t pendingFromAuto = 0;
};

class Timtyp : public TransformSW {
 public:
  explicit Timtyp(cCollabMap* board);
  ~Timtyp() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  std::int16_t postInit() override;
  // 2 when the work buffer cannot be had.
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t compressionSpecs(TcompressionControl* control) override;

  // Pages and photos count from 1.
  void savePhotoState(std::int32_t page, std::int32_t photo);
  void restorePhotoState(std::int32_t page, std::int32_t photo);
  void deleteCurrentPhotoState();

  IMAGE_TYPE outputType() const { return fOutputType; }
  std::int32_t uiType() const { return fUIType; }

 private:
  void SetUpType();

  IMAGE_TYPE fOutputType = 0;
  std::int32_t fPendingUIType = 3;
  std::int32_t fUIType = 3;
  bool fDeep = false;
  bool fTypePending = false;
  bool fTypeFromAuto = false;
  std::unique_ptr<Tbuffer> fWork;
  bool fDelegated = false;
  std::int32_t fLines = 0;
  PhotoRecords<ImTypeRegion> fPages;
};

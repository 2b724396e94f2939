#pragma once
// The memory destination: it gathers the pass's image in a pixel map and
// at the end of the pass makes the picture of it, a PNG file in a CFData
// (20012). Reading 20012 hands the picture over: the reader releases it,
// and a second read gives none until the next pass has made one.
//
// Results: 71 an output row wider than 16383 bytes; 2 no memory for twice
// the image, or the picture could not be made; 70 no memory for the pixels,
// or no pixels to make the picture of.

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "scanner/pipeline/stages/CPictSection.h"
#include "scanner/pipeline/stages/TPictDest.h"

class TPictHandle : public TPictDest {
 public:
  explicit TPictHandle(cCollabMap* board);
  // Releases a picture nobody took.
  ~TPictHandle() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;

  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  CPictBase* GetDib() override { return &fSection; }

 private:
  void ReleasePicture();

  CPictSection fSection;
  orv::cf::CFHolder<CFDataRef> fPicture;
  bool fCreated = false;
  bool fReady = false;
  bool fMade = false;
};

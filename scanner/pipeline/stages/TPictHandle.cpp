/*
 * Gathers a pass's lines in a pixel section and turns them into one PNG picture when the pass
 * ends. postInit checks the sizes and creates the section, the base class fills it, and postTerm
 * encodes it and deletes the pixels. The picture then waits in fPicture until a reader takes it or
 * the next postInit drops it.
 */
#include "scanner/pipeline/stages/TPictHandle.h"

#include "scanner/pipeline/stages/PixMapPNG.h"

#include <algorithm>

namespace {

// QuickDraw's limit on a pixel map's row.
constexpr std::int64_t kMaxRowBytes = 16383;

}  // namespace

TPictHandle::TPictHandle(cCollabMap* board) : TPictDest(board) { CoPublish(kIMpictHandle); }

TPictHandle::~TPictHandle() {
  CoUnPublish(kIMpictHandle);
  ReleasePicture();
}

void TPictHandle::ReleasePicture() { fPicture.reset(); }

COLLAB_VALUE TPictHandle::CoPublisherGetValue(COLLAB_MSG id) {
  if (id != kIMpictHandle) return 0;
  // The holder gives up ownership here, so it is empty afterwards and the destructor cannot free a
  // picture already handed out.
  return CollabAddress(fPicture.release());
}

std::int16_t TPictHandle::postInit() {
  if (fOutputMap.fBytesPerRow > kMaxRowBytes) return 71;
  // The picture is made beside the pixels: twice the image must be had.
  Ptr probe = NewPtr(Size(fOutputMap.fHeight) * fOutputMap.fBytesPerRow * 2);
  // The block is only a test and goes back at once, before the section is created.
  if (probe == nullptr) return kivra_error::kOutOfMemory;
  DisposePtr(probe);
  ReleasePicture();
  fCreated = fSection.Create(fOutputMap);
  fMade = false;
  fLineCounter = 0;
  if (!fCreated) return 70;
  fReady = true;
  return 0;
}

std::int16_t TPictHandle::postGetImage(std::int32_t* count, Tbuffer* out) {
  if (!fCreated) return 70;
  return TPictDest::postGetImage(count, out);
}

std::int16_t TPictHandle::postTerm() {
  // fMade stays set until the next postInit, so a second call makes no second picture.
  if (!fReady || fMade) return 0;
  if (fOutputMap.fType != kTypeXRGB8) fSection.SetPalette(fOutputMap, fOutputMap.fPalette);
  PixMapHandle pm = fSection.GetPixMapHandle();
  if (pm == nullptr || (*pm)->baseAddr == nullptr) {
    fSection.DeleteContents();
    fCreated = false;
    return 70;
  }
  // The lines that came through, never more than the pixels hold.
  const std::int32_t height = std::min(fOutputMap.fHeight, fSection.height());
  const Rect frame{0, 0, static_cast<SInt16>(height), static_cast<SInt16>(fOutputMap.fWidth)};
  fSection.LockBits();
  fPicture.reset(CreatePNGFromPixMap(**pm, frame));
  fSection.UnlockBits();
  fSection.DeleteContents();
  fCreated = false;
  if (!fPicture) return kivra_error::kOutOfMemory;
  fMade = true;
  return 0;
}

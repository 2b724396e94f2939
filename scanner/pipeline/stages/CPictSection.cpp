/*
 * Holds a pixel map together with the pixels it points to, so that a repeated Create or the
 * destructor gives back both through DeleteContents.
 */
#include "scanner/pipeline/stages/CPictSection.h"

CPictSection::~CPictSection() { DeleteContents(); }

bool CPictSection::Create(const TransformMap& map) {
  DeleteContents();
  fPixMap = NewPixMap();
  if (fPixMap == nullptr) return false;
  Record(map);
  return InitInfo(map, fPixMap, map.fPalette);
}

void CPictSection::DeleteContents() {
  if (fPixMap == nullptr) return;
  // The pixels go first, because their address is read from the pixel map.
  DisposePtr((*fPixMap)->baseAddr);
  DisposePixMap(fPixMap);
  fPixMap = nullptr;
}

std::uint8_t* CPictSection::GetBits() {
  return fPixMap != nullptr ? reinterpret_cast<std::uint8_t*>((*fPixMap)->baseAddr) : nullptr;
}

void CPictSection::LockBits() { HLock(reinterpret_cast<Handle>(fPixMap)); }

void CPictSection::UnlockBits() { HUnlock(reinterpret_cast<Handle>(fPixMap)); }

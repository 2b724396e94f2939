#pragma once
// A pixel map that owns its pixels: the picture destination's whole image.

#include "scanner/pipeline/stages/CPictBase.h"

class CPictSection : public CPictBase {
 public:
  CPictSection() = default;
  ~CPictSection() override;

  // A new pixel map with pixels for the map, the table from the map's
  // palette: true when the pixels were had.
  bool Create(const TransformMap& map);
  // Frees the pixels and the pixel map.
  void DeleteContents();

  std::uint8_t* GetBits() override;
  void LockBits() override;
  void UnlockBits() override;
};

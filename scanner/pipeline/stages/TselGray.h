#pragma once
// Selection shading in the display pipe: pixels outside the selection are
// lightened through a shading curve (16-bit samples) or, for palette
// images, replaced by the palette index of their lightened colour.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/Tlut.h"

#include <array>
#include <cstdint>
#include <memory>

class TselGray : public Tlut {
 public:
  explicit TselGray(cCollabMap* board);
  ~TselGray() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t getAnimTable(Tpalette** palette) override;
  std::int16_t putAnimTable(Tpalette* palette) override;
  // The shading curve lightens only what lies outside the selection: it
  // is no curve of the whole transfer, and the compression control's curve
  // stays as it is (3 without one, as the base answers).
  std::int16_t compressionSpecs(TcompressionControl* control) override;
  // 2 without the shading curves.
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  bool active() const { return fActive; }
  const std::array<std::uint16_t, 256>& curve8() const { return fCurve8; }

 private:
  void SetLevels();
  // The palette index of the shaded colour of `index`.
  std::uint8_t ShadeIndex(std::uint8_t index) const;

  TrectBase fSelection;
  bool fActive = false;
  std::int32_t fLevel16 = -1;
  std::int32_t fLevel8 = -1;
  std::array<std::uint16_t, 256> fCurve8{};
  std::unique_ptr<ThtPalette> fPalette;
  std::unique_ptr<ThtPalette> fByIndex;
  const std::uint8_t* fInverse = nullptr;
  std::int32_t fLines = 0;
};

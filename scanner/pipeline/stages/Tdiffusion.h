#pragma once
// Error diffusion of 16-bit lines into 8-bit palette indices against the
// working palette, through an inverse colour table (gray levels, or 4096
// cells of the top four bits of each colour sample). Half of each error
// goes to the next pixel of the row, half waits for the next row; rows
// alternate direction when serpentine, and a noise mask dithers the
// levels.

#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>
#include <vector>

// The inverse table: a header (0, then 4096 once a colour table was
// built) and the palette index of each cell (a gray table uses 256).
struct TinverseTable {
  std::uint16_t zero = 0;
  std::uint16_t size = 0;
  std::uint8_t cells[4096] = {};
};

class Tdiffusion : public TransformSW {
 public:
  explicit Tdiffusion(cCollabMap* board);
  ~Tdiffusion() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t init() override;
  std::int16_t calcMap() override;
  // 2 when the error row or the inverse table cannot be had.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  virtual void buildWindowsPalette() {}
  virtual bool displayMustDither() { return false; }
  virtual void rollOutputTable(const ThtPalette& palette);
  // The gray or the colour table by the input's samples.
  virtual std::int16_t buildInvTable();
  virtual std::int16_t grayBuildInvTable();
  virtual std::int16_t sphereBuildInvTable();
  virtual void bruteForce(const std::vector<bool>& assigned);

  void passThrough(bool on) { fPassThrough = on; }
  void setPalette(const ThtPalette& palette, IMAGE_TYPE outputType);
  const ThtPalette& palette() const { return fPalette; }
  const TinverseTable& inverseTable() const { return fInverse; }

 protected:
  void Diffuse(const Tbuffer& in, Tbuffer& out, std::int32_t rows);

  std::unique_ptr<Tbuffer> fLines;
  IMAGE_TYPE fOutputType = kTypeRGB16;
  std::int32_t fPaletteType = 1;
  ThtPalette fPalette;
  ThtPalette fByIndex;
  std::uint8_t fSerpentine = 1;
  std::int32_t fDirections = 2;
  std::uint16_t fNoiseMask = 0;
  std::uint16_t fNoise = 0x3042;
  std::int32_t fNoiseOffset = 0;
  std::vector<std::int16_t> fErrors;
  std::int32_t fCarried[3] = {};
  TinverseTable fInverse;
  bool fRebuild = false;
  bool fPassThrough = false;
  std::int32_t fRow = 0;
};

#pragma once
// The base of the software colour-matrix stages: a main 3 x 3 matrix applied
// to 16-bit RGB lines in 14-bit fixed point, optionally preceded by an
// inter-channel correction in the density domain (the off-diagonal terms of
// a second matrix), blended toward gray in the shadows through a pastel
// weight table (while the scanner's dark processing, 20241, is on), or
// faded in from the dark end (break point and range in 8-bit units). Before
// a scan the main matrix can go to the scanner's matrix control
// (TmatrixControl), after which the stage leaves the lines alone.
//
// Derived stages build the main matrix in buildMatrixTables. Board values:
// 20241 dark processing, 20245 and 20246 the pastel centre density and
// steepness (16.16), 20340 transparency-adapter scans (no hand-over).

#include "scanner/pipeline/Tmatrix.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/Tdensity.h"

#include <cstdint>
#include <memory>

class TmatrixMult : public TransformSW {
 public:
  explicit TmatrixMult(cCollabMap* board);
  ~TmatrixMult() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;

  virtual void buildMatrixTables() {}
  virtual bool isIdentityMatrix() const { return fMain.isIdentity(); }
  virtual void buildPastelMap();
  void buildPastelBlend();

  // The line loops over `*lines` lines of the buffer.
  void doLogMatrix(Tbuffer* buffer, std::int32_t* lines);
  void doMatrix(Tbuffer* buffer, std::int32_t* lines);

  static constexpr std::int32_t kPastelEntries = 196606;

  Tmatrix fMain;
  Tmatrix fDensityMatrix;
  std::uint8_t fDelegated = 0;
  std::uint8_t fSkip = 1;
  std::int32_t fFadeBreak = 0;  // 8-bit units
  std::int32_t fFadeRange = 0;  // 8-bit units
  std::uint8_t fPastel = 0;
  std::uint8_t fDensityOn = 0;
  std::uint8_t fPastelRebuild = 0;
  double fPastelAmplitude = 0.66667;
  double fPastelCentre = 1.2;
  double fPastelSteepness = 2.0;
  std::unique_ptr<double[]> fPastelTable;  // none when memory was refused
  // The table's two fixed-point weights per entry (own row low, other rows
  // high), built beside it; unused when refused or out of 16 bits.
  std::unique_ptr<std::uint32_t[]> fPastelBlend;
  bool fPastelBlendValid = false;
  std::int32_t fFixed[9] = {};
  std::unique_ptr<Tdensity> fDensity;
  std::int32_t fDensityTerms[6] = {};

 protected:
  std::int32_t fRow = 0;        // lines of this pass so far
  bool fDensityTables = false;  // the density tables are built for this pass
};

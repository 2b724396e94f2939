#pragma once
// The software colour-matrix stage: the main matrix from the user's
// saturation (20259) and output channel (20260), with per-photo copies of
// both. The negative control pipe uses it as it is; the print and slide
// matrix stages derive from it and put the scanner's colour correction
// before the saturation.
//
// 20259 and 20260 are published by the first such stage on the board, the
// others subscribe to them. 20261 resets the saturation; 20144 (enhanced
// colour) adds 0.15 to it while on; 20162 forgets the per-photo copies and
// resets the saturation.

#include "scanner/tone/RegionTable.h"
#include "scanner/tone/TmatrixMult.h"

#include <cstdint>

// The output channel choice (board id 20260).
enum MATRIX_CHANNEL : std::int32_t {
  kMatrixColor = 0,  // the stage's colour matrix with saturation
  kMatrixGray = 1,   // every row (0.3, 0.59, 0.11)
  kMatrixRed = 2,    // the red channel on all three outputs
  kMatrixGreen = 3,
  kMatrixBlue = 4,
  kMatrixIdentity = 5,
};

struct MatrSWRegion {
  MATRIX_CHANNEL channel = kMatrixColor;
  double saturation = 1.0;
  double pastelOffset = 0.0;
};

class TmatrixSW : public TmatrixMult {
 public:
  explicit TmatrixSW(cCollabMap* board);
  ~TmatrixSW() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void buildMatrixTables() override;

  // Clamped to 0 ... 1.5, snapped to 1.0 near it; the stored value.
  virtual double putSaturation(double s);
  virtual double getSaturation() const { return fSaturation; }
  virtual std::int16_t putChannel(MATRIX_CHANNEL channel);
  virtual void RestoreState(std::uint32_t page, std::uint32_t photo);
  virtual void SaveState(std::uint32_t page, std::uint32_t photo);
  virtual void DeletePageInfo();
  virtual void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  MATRIX_CHANNEL fChannel = kMatrixColor;
  double fSaturation = 1.0;
  double fPastelOffset = 0.0;
  orv::tone::RegionTable<MatrSWRegion> fRegions;

 protected:
  // The stored saturation after the clamp and the snap below `snapHigh`.
  double ClampSaturation(double s, double snapHigh);
  // The main matrix of channels 1 to 5 (gray from `gray`); false for
  // channel 0 or an unknown one.
  bool ChannelMatrix(const double gray[3]);

 private:
  bool fPublishedSaturation = false;
  bool fPublishedChannel = false;
};

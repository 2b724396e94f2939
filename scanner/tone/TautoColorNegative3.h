#pragma once
// The analysis of negatives rendered through the film's own response: the
// scanner's linear film data pass through a TnegFilmOECF fitted by the
// scanner's response coefficients (20288) and shifted by the film base
// (the brightest samples), and the analysis finds one exposure gain (18 %
// grey from the green mean, 1 ... 64; gain 8 is midtone 0) and two channel
// ratios. Its three 16384-entry curves are the response curves scaled by
// per-channel gains, divided by the rendering headroom 20668 (0, not
// published, counts as 1). Main thread only.

#include "scanner/tone/TautoAnalysis.h"
#include "scanner/tone/TnegFilmOECF.h"

#include <cstdint>
#include <memory>

// The film-response analysis's per-photo record.
struct AutoNeg3Region {
  double exposureGain = 8.0;
  double greenToRed = 1.0, greenToBlue = 1.0;
  std::int16_t midtone = 0;
  std::uint8_t blackAndWhiteFilm = 0;
  std::int32_t filmType = 2;
  double hueOffset[2] = {0, 0};
  double hueScale[3] = {1.5, 1.5, 1.5};
};

class TautoColorNegative3 : public TautoAnalysis {
 public:
  explicit TautoColorNegative3(cCollabMap* board);
  ~TautoColorNegative3() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t init() override;
  void analyze(ANALYSIS_TYPE type) override;
  void makeMaps() override;
  void RestoreState(std::uint32_t page, std::uint32_t photo) override;
  void SaveState(std::uint32_t page, std::uint32_t photo) override;
  void DeletePageInfo() override;
  void DeleteCurrentPhoto() override;
  virtual void highCorrectionAnalyze();
  virtual bool isColorNegative();
  virtual void exposeColor();
  virtual void exposeBlackAndWhite();
  virtual void autoColor();

  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    ++fRedCounts[r >> 4];
    ++fGreenCounts[g >> 4];
    ++fBlueCounts[b >> 4];
    if (fBrightest != nullptr) fBrightest->measure(r, g, b);
  }

  // The curves copied into `out` (resampled to its size).
  void rTonemap(Ttonemap& out) const { out = fCurve[0]; }
  void gTonemap(Ttonemap& out) const { out = fCurve[1]; }
  void bTonemap(Ttonemap& out) const { out = fCurve[2]; }
  const Ttonemap& curve(int c) const { return fCurve[c]; }

  // The midtone of `gain`; whether it lies within -100 ... 100.
  bool gainToMidtone(double gain);
  static double midtoneToGain(std::int16_t midtone);

  std::unique_ptr<TrgbMaxList> fBrightest;
  TnegFilmOECF fFilm{16383, 1};
  Ttonemap fCurve[3] = {Ttonemap(16384, kGammaFormulaPlain), Ttonemap(16384, kGammaFormulaPlain),
                        Ttonemap(16384, kGammaFormulaPlain)};
  std::unique_ptr<Thistogram> fMapped[3];
  double fExposureGain = 8.0;
  double fGreenToRed = 1.0, fGreenToBlue = 1.0;
  double fHueOffset[2] = {0, 0};
  double fHueScale[3] = {1.5, 1.5, 1.5};
  std::uint8_t fBlackAndWhiteFilm = 0;
  std::int32_t fFilmType = 2;
  orv::tone::RegionTable<AutoNeg3Region> fNeg3Regions;

 private:
  // The channel histograms through the film response.
  bool MapThroughFilm();

  std::int32_t* fRedCounts;
  std::int32_t* fGreenCounts;
  std::int32_t* fBlueCounts;
};

#pragma once
// The numeric steps of the infrared dust and scratch removal, on a whole
// film scan in memory: 16-bit samples, interleaved, the infrared sample last
// (red, green, blue, infrared; or grey, infrared).
//
// The steps: the ramp CLUT, the Gaussian kernel, the local activity, the
// decorrelation of the infrared channel from the visible density, the
// infrared confidence, the film edges, the erosion of the confidence, the
// confidence-weighted smoothing and the repair of the pixels left without
// confidence. The stage ThwDustnScratchnSmooth (at the end) runs them over
// its line rings.

#include "scanner/enhance/NoiseEst.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/RegionTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _HW_DUSTNSCRATCH_COEFFS;

namespace hwdust {

// The window and thresholds of one scan.
struct IrParameters {
  std::int32_t window = 5;  // odd, 3 to 15
  double t1 = -3.0;         // confidence 0 below, in noise units
  double t2 = -1.0;         // confidence 255 above
  double sigma = 1.0;       // the Gaussian kernel's spread
};

// trunc(x resolution x scale / 100 + 0.5).
std::int32_t EffectiveResolution(std::int32_t xResolution, std::int32_t scale);

// The scanner's record for the effective resolution (the last whose minimum
// is not above it, else the first; none: the defaults), moved by level 3
// (thresholds + 2.0, the window + 2 at 201 to 600 dpi, else + 4), then
// kept within bounds: a window above 15 becomes 15, one below 3 or even 3;
// thresholds within -5.0 to -0.5 and in order; a window above 5 spreads
// its kernel to 1.2.
IrParameters ChooseParameters(const _HW_DUSTNSCRATCH_COEFFS* records, std::int32_t count,
                              std::int32_t effectiveResolution, std::int32_t level);

// Called once before each row of a long step; true stops the step, which
// then returns 1 (the stage pumps the event queue there and reads the
// board's cancel).
using RowHook = std::function<bool()>;

// A whole scan: `samples` 16-bit samples a pixel, rows packed.
struct IrImage {
  std::uint16_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t samples = 4;

  std::uint16_t* Pixel(std::int32_t y, std::int32_t x) const {
    return pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(samples);
  }
  std::uint16_t& Ir(std::int32_t y, std::int32_t x) const { return Pixel(y, x)[samples - 1]; }
};

// bytes per line x height, false when either is negative or the product
// does not fit a size_t.
bool WholeImageBytes(std::int64_t bytesPerLine, std::int64_t height, std::size_t* bytes);

// A ramp over lower ... upper: 0 below, 1.0 above, (v - lower) / (upper -
// lower) between (a single entry 0.0 when the ends are equal).
class CLUT {
 public:
  void init(std::int32_t lower, std::int32_t upper);
  double operator()(std::int64_t v) const;

 private:
  std::int32_t fLower = 0;
  std::int32_t fUpper = 0;
  std::vector<double> fTable{0.0};
};

// A w x w kernel, row-major, offsets -(w/2) ... w/2: exp(-0.5 ((r/s)^2 +
// (c/s)^2)) rounded to single precision over the sum of the unrounded values.
void Make2DGaussian(double* kernel, std::int32_t w, double s);

// The confidence-weighted standard deviation of sample `sample` over the
// (2 half + 1) square window around (row, col) of `image`; the weights are
// the eroded confidences, row y's in ring slot slots[y] (width doubles each).
// 0 when no weight.
std::uint32_t localActivity(const std::uint16_t* image, const std::int32_t* slots,
                            const double* ring, std::int32_t half, std::int32_t row,
                            std::int32_t col, std::int32_t width, std::int32_t samples,
                            std::int32_t sample);

// The infrared statistics of one scan.
struct IrStatistics {
  double a = 1.0;  // predicted infrared density = a x visible density + b
  double b = 0.0;
  double background = 0.0;
  double noise = 0.0;
  std::int64_t taken = 0;
  std::int64_t rejected = 0;
  bool fitted = false;  // false: the scan was too small for the fit
};

// The inner margin the fit leaves on each side.
std::int32_t FitMargin(std::int32_t width, std::int32_t height);

// Removes from the infrared sample what the visible red (or grey) density
// explains, with a robust line fit over the inner area, and gives the
// scan's background and noise. A scan too small for the fit keeps its
// infrared; its background and noise then come from that infrared, over
// every pixel. 0, 1 when `atRow` stopped it, 2 without memory.
std::int16_t dnsDecorrelateImage(const IrImage& image, IrStatistics* statistics,
                                 const RowHook& atRow);

// Replaces each infrared sample by its confidence, 0 (blocked: dust) to 255
// (clear film), from its distance to the background in noise units over
// t1 ... t2 (x 100, truncated). A noise of 0 gives 255 everywhere.
std::int16_t dnsComputeIRConfidence(const IrImage& image, const IrStatistics& statistics, double t1,
                                    double t2, const RowHook& atRow);

struct FilmEdges {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

// The film's edges in a confidence image (a non-zero confidence is film),
// each a running mean of the rows' (columns') first film positions.
FilmEdges findImageEdge(const IrImage& image);

// Line y of the confidence image eroded with the 4-neighbour diamond, / 255,
// into `out` (width doubles); the outer rows and columns keep their own.
// A line outside the image writes nothing.
void dnsErodeSmDiamond(const IrImage& image, std::int32_t y, double* out);

enum : std::uint8_t { kNoConfidence = 17, kGood = 20 };

// What the smoothing of one line reads: the whole scan (its infrared now the
// confidence), the eroded confidences (row y's in ring slot slots[y]), the
// w x w Gaussian kernel, the activity ramp and the film's edges.
struct SmoothInput {
  IrImage image;
  const std::int32_t* slots = nullptr;
  const double* ring = nullptr;
  const double* kernel = nullptr;
  const CLUT* activity = nullptr;
  FilmEdges edges;
  std::int32_t w = 5;
  double thresholdFactor = 1.0;  // on the noise, for the range weights
};

// Line y smoothed with weights from the kernel, the eroded confidence and
// the similarity to the centre (the range threshold the noise line's value
// at the column), the infrared dropped: `out` takes width x (samples - 1)
// samples, `labels` width labels (kNoConfidence where nothing trustworthy
// was near). The border of (w - 1) / 2 and what lies outside the film are
// copied. 2 without a noise line.
std::int16_t dnsConfSmooth(const SmoothInput& input, std::int32_t y, const std::uint16_t* noise,
                           std::uint16_t* out, std::uint8_t* labels);

// The new samples of the window's centre (cy, cx): the directional rebuild
// over offsets -whalf ... whalf of a copied window `width` pixels wide, in
// which every pixel not labelled kNoConfidence counts; `graystep` scales
// the gradient weights (0 below 3 steps, 1 above 30).
std::array<std::uint16_t, 3> directionalLocalRecons(const std::uint16_t* samples,
                                                    const std::uint8_t* labels, std::int32_t spp,
                                                    std::int32_t graystep, std::int32_t whalf,
                                                    std::int32_t cy, std::int32_t cx,
                                                    std::int32_t width);

// The delivered lines around the one being repaired: output row y (spp
// samples a pixel) and its labels, through the rings' slots.
struct RepairLines {
  std::function<std::uint16_t*(std::int32_t)> output;
  std::function<std::uint8_t*(std::int32_t)> labels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t spp = 3;
};

// Rebuilds every kNoConfidence pixel of line y from its w x w window and
// labels it kGood; lines and columns within (w - 1) / 2 of the border or
// outside the film's edges stay as they are. 2 without memory.
std::int16_t dnsRepairNoConfPixels(const RepairLines& lines, const FilmEdges& edges, std::int32_t w,
                                   std::int32_t y);

}  // namespace hwdust

struct HWDustnscratchRegion {
  std::uint8_t enabled = 0;
  std::int32_t level = 2;
};

// Infrared dust and scratch removal with grain smoothing, in the final
// source pipe of film scans with infrared (image types 11 and 20): reads
// the whole scan on the first pull, turns the infrared channel into a
// confidence, then delivers one line a call, each eroded, smoothed and
// repaired over rings of 2w - 1 and w lines, the infrared dropped (types 9
// and 19). Bypassed while 20649 (infrared removal off) is set, outside
// the adapter, for Kodachrome and for any other input.
//
// A failed step returns its error and delivers no further line; the
// board's cancel (20538), read once a row of every long step and once a
// delivered line, ends the pass with 1.
class ThwDustnScratchnSmooth : public TransformSW {
 public:
  explicit ThwDustnScratchnSmooth(cCollabMap* board);
  ~ThwDustnScratchnSmooth() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  // The framework's source and destination dumps and the stage's own:
  // the eroded confidence ("IR"), the noise line ("Sigma") and the
  // activity ramp ("Med") of every smoothed line.
  std::int16_t DebugInit() override;
  std::int16_t DebugTerm() override;
  // Appended to ThwDustnScratchnSmooth.txt in the DNSDebug folder when
  // the registry's DNSDebug is not 0 (0600, a link never followed).
  void DebugPrint(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  void SaveState(std::uint32_t page, std::uint32_t photo);
  // The stored record, or off at level 2; 20648 and 20650 are posted (and
  // not read back by this stage: its record stands).
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  std::uint8_t fInfraredOff = 1;
  std::uint8_t fEnabled = 0;
  std::int32_t fLevel = 2;
  std::int32_t fCoefficientCount = 0;
  const _HW_DUSTNSCRATCH_COEFFS* fCoefficients = nullptr;
  hwdust::IrParameters fParameters;
  hwdust::IrStatistics fStatistics;
  hwdust::FilmEdges fEdges;
  std::int32_t fLineCount = 0;
  std::uint8_t fImageRead = 0;
  std::int64_t fRepaired = 0;  // pixels rebuilt this pass
  std::string fLogPath;        // empty: no log

 private:
  struct StageDump {
    Dump dump;
    const char* kind;
    const char* suffix;
  };

  bool Stopped();
  std::int16_t ReadWholeImage(std::int32_t n);
  std::int16_t Prepare();
  std::int16_t Erode(std::int32_t line);
  std::int16_t Smooth(std::int32_t line);
  std::int16_t Repair(std::int32_t line);
  void DumpSmoothed(std::int32_t line, const std::uint16_t* noise);
  void Release();
  hwdust::IrImage Image() const;
  std::uint16_t* OutputRow(std::int32_t line) const;
  std::uint8_t* LabelRow(std::int32_t line) const;

  std::int32_t Half() const { return (fParameters.window - 1) / 2; }

  NoiseEst fNoise;
  hwdust::CLUT fActivity;
  std::vector<double> fKernel;
  std::vector<std::int32_t> fErodedSlots;
  std::vector<std::int32_t> fOutputSlots;
  std::vector<double> fEroded;
  std::vector<std::uint8_t> fLabels;
  std::int32_t fErodedIndex = 0;
  std::int32_t fOutputIndex = 0;
  std::int16_t fFailed = 0;
  bool fRestoring = false;  // its own posts of 20648 and 20650 are not read back
  TransformMap fPlaneMap;   // the stage's own dumps: one 16-bit sample a pixel
  std::vector<std::uint16_t> fDumpLine;
  Tbuffer fWhole{&fInputMap};
  Tbuffer fInput{&fInputMap};
  Tbuffer fOutput{&fOutputMap};
  StageDump fIrDump{{}, "IR", "_IR"};
  StageDump fSigmaDump{{}, "Sigma", "_Sigma"};
  StageDump fMedDump{{}, "Med", "_Med"};
  orv::tone::RegionTable<HWDustnscratchRegion> fRegions;
};

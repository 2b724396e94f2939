#pragma once
// The base of the automatic exposure and colour analyses. Every photo
// stage owns one: it feeds it the pixels of its measurement area during a
// pass, has it analyse at the end of a complete pass and applies the three
// curves it builds. The analysis holds the user's controls (highlight,
// shadow, midtone in -100 ... 100 and three hue vectors), the automatic
// values the controls go back to on request, four 4096-level histograms
// (red, green, blue and the mean level) and a chromaticity map, and keeps
// the controls per page and photo.
//
// A board participant for the per-photo messages and the engine's settings;
// it publishes nothing (the photo stage answers the board from it). Main
// thread only. Refused memory leaves a histogram or the map missing;
// ready() is then false and the owner must not measure or analyse.

#include "scanner/pipeline/Collab.h"
#include "scanner/tone/RegionTable.h"
#include "scanner/tone/TchromaticityMap.h"
#include "scanner/tone/Thistogram.h"

#include <cmath>
#include <cstdint>
#include <memory>

// A hue vector: a point of the unit disc of a chromaticity plane.
struct ThueAuto {
  double x = 0.0;
  double y = 0.0;

  // Moves the point onto the disc when it lies outside.
  void clamp() {
    const double length = std::sqrt(x * x + y * y);
    if (length > 1) {
      x /= length;
      y /= length;
    }
  }
  void set(double newX, double newY) {
    x = newX;
    y = newY;
    clamp();
  }
  bool operator==(const ThueAuto&) const = default;
};

// What an analysis run may change.
enum ANALYSIS_TYPE : std::int32_t {
  kAnalyzeAll = 0,
  kAnalyzeExposure = 1,
  kAnalyzeColor = 2,
};

// The base's per-photo record.
struct AutoRegion {
  std::int16_t autoHighlight = 0, autoShadow = 0, autoMidtone = 0;
  std::int16_t highlight = 0, shadow = 0, midtone = 0;
  ThueAuto hue[3];
  ThueAuto autoHue[3];
  std::uint8_t changed = 1, blackAndWhite = 0, autoExposureValid = 0, autoHueValid = 0,
               highCorrection = 0;
  ANALYSIS_TYPE analysisType = kAnalyzeAll;
};

class TautoAnalysis : public cCollaborator {
 public:
  static constexpr std::int32_t kLevels = 4096;

  explicit TautoAnalysis(cCollabMap* board);
  ~TautoAnalysis() override;

  void CoReceiveMessage(COLLAB_MSG id) override;

  virtual std::int16_t init() = 0;
  virtual void defaultColor();
  virtual void defaultExposure();
  virtual void resetToAutoExposure();
  virtual void resetToAutoHue();
  virtual void analyze(ANALYSIS_TYPE type) = 0;
  virtual void makeMaps() = 0;
  // No analysis acts on an eyedropper's colour.
  virtual void highlightEyedropper(const Tpixel* colour);
  virtual void postAnalyze();
  virtual void RestoreState(std::uint32_t page, std::uint32_t photo);
  virtual void SaveState(std::uint32_t page, std::uint32_t photo);
  virtual void DeletePageInfo();
  virtual void DeleteCurrentPhoto();

  std::int16_t highlight() const { return fHighlight; }
  std::int16_t shadow() const { return fShadow; }
  std::int16_t midtone() const { return fMidtone; }
  // Each stores its argument clamped to -100 ... 100 and marks the controls changed.
  void highlight(std::int16_t value);
  void shadow(std::int16_t value);
  void midtone(std::int16_t value);
  // Vector 0 or 2, any other index vector 1.
  ThueAuto hue(std::int32_t index) const { return fHue[HueIndex(index)]; }
  // Stores `value` clamped to the disc (and writes the clamped value back).
  void hue(ThueAuto& value, std::int32_t index);
  std::uint8_t blackAndWhite(std::uint8_t flag);
  std::uint8_t highCorrection(std::uint8_t flag);

  // The optical density of a 16-bit linear value (values below 1 count as 1).
  static double density(std::int32_t v);
  // v from from0 ... from1 onto to0 ... to1, clamped, halves toward zero.
  static std::int32_t convRange(std::int32_t v, std::int32_t from0, std::int32_t from1,
                                std::int32_t to0, std::int32_t to1);

  // The histograms and the chromaticity map exist.
  bool ready() const;

  std::unique_ptr<Thistogram> fHistogram[4];  // red, green, blue, mean level
  std::unique_ptr<TchromaticityMap> fChromaticity;
  std::int16_t fHighlight = 0, fShadow = 0, fMidtone = 0;
  ThueAuto fHue[3];
  std::uint8_t fChanged = 1;
  std::uint8_t fBlackAndWhite = 0;
  std::uint8_t fHighCorrection = 0;
  std::uint8_t fAutoExposureValid = 0;
  std::uint8_t fAutoHueValid = 0;
  std::int16_t fAutoHighlight = 0, fAutoShadow = 0, fAutoMidtone = 0;
  ThueAuto fAutoHue[3];
  ANALYSIS_TYPE fAnalysisType = kAnalyzeAll;
  orv::tone::RegionTable<AutoRegion> fAutoRegions;

 protected:
  static std::int32_t HueIndex(std::int32_t index) { return index == 0 || index == 2 ? index : 1; }
  // The counts of histogram `channel`, or a sink when it is missing (its
  // owner does not measure then).
  std::int32_t* CountsOf(int channel);
  // The controls as an analysis run starts; after it, what its type puts
  // back (exposure only: the first `hues` hue vectors; colour only: the
  // highlight, midtone and shadow), then the curves are rebuilt.
  AutoRegion KeepControls() const;
  void FinishAnalysis(ANALYSIS_TYPE type, const AutoRegion& kept, int hues);
  // The negatives' run: highlight and shadow 0, `expose`, the midtone held
  // in -100 ... 100, `highCorrection` when that flag is set, postAnalyze,
  // then what the type puts back (hue vectors 0 and 1).
  template <class Expose, class High>
  void NegativeRun(ANALYSIS_TYPE type, Expose expose, High highCorrection) {
    fAnalysisType = type;
    const AutoRegion kept = KeepControls();
    expose();
    if (fHighCorrection != 0) highCorrection();
    postAnalyze();
    FinishAnalysis(type, kept, 2);
  }
  // Highlight and shadow 0, `expose`, the midtone held in -100 ... 100.
  template <class Expose>
  void ExposeFromNeutral(Expose expose) {
    highlight(0);
    shadow(0);
    expose();
    if (fMidtone < -100 || fMidtone > 100) midtone(fMidtone);
  }
  // Removes the current photo's record from `own` and from the base's
  // table when `own` holds it (a descendant's DeleteCurrentPhoto).
  template <class Record>
  void DeleteCurrentWith(orv::tone::RegionTable<Record>& own) {
    const orv::tone::PhotoIndex at = orv::tone::CurrentPhoto(*this);
    if (!own.Has(at.page, at.photo)) return;
    own.Delete(at.page, at.photo);
    fAutoRegions.Delete(at.page, at.photo);
  }
  // The eight exposure and colour ids, posted after a restore.
  void PostControls();
};

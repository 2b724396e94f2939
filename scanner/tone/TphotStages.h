#pragma once
// The four photo stages: reflective prints (TphotPrt), slides
// (TphotTransparency), colour negatives (TphotNeg) and colour negatives by
// the film model (TphotNeg2). Each owns its automatic analysis: while an
// automatic exposure or colour is requested, the pixels of the inner
// rectangle go to the analysis (a negative's border ring to its list of
// brightest samples); at the end of a complete pass that is not a preview
// the analysis runs and the stage posts the values that changed; every
// pass maps the lines through the analysis's curves.
//
// Published: 20504 highlight, 20505 shadow, 20506 midtone (with 20262 set,
// read and written as the negated shadow, highlight and midtone), 20062 and
// 20063 the midtone hue (16.16). Requests: 20044 and 20066 (automatic
// exposure and colour for the next pass), 20053, 20054, 20067, 20068
// (automatic or default exposure and colour), 20262 invert. While 20117
// says palette animation is possible, 20115 starts it (the stage keeps the
// current table) and 20116 ends it; every accepted write while animating
// hands the table through the rebuilt curves to `putAnimTable`.
// Faded colour: 20145 switches the correction, 20570 (a new selection)
// acts as 20145, 20146 marks it run; the geometry ids (20084, 20300,
// 20302 to 20313, 20347, 20466) mark the geometry changed.

#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/Tphoto.h"
#include "scanner/tone/RegionTable.h"
#include "scanner/tone/TautoAnalysis.h"
#include "scanner/tone/TautoColorNegative.h"
#include "scanner/tone/TautoColorNegative3.h"
#include "scanner/tone/TautoColorPrint.h"
#include "scanner/tone/TautoColorTransparency.h"
#include "scanner/tone/TtransparencySurround.h"

#include <cstdint>
#include <memory>

// The per-photo record of the slide and negative stages.
struct PhotTransRegion {
  std::uint8_t exposePending = 0, colorPending = 0, colorRestored = 0;
};
using PhotNegRegion = PhotTransRegion;
using PhotNeg2Region = PhotTransRegion;

// The print stage's per-photo record.
struct PhotPrtRegion {
  std::uint8_t lead = 0;
  std::uint8_t exposePending = 0, colorPending = 0, colorRestored = 0;
  TrectBase kept[2];
  std::uint8_t blackAndWhite = 0, invert = 0, fadedPending = 0;
};

class TphotCommon : public Tphoto {
 public:
  ~TphotCommon() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t preInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  // The analysis's curves into the stage's; false when one is missing.
  virtual bool makeMaps() = 0;

  TautoAnalysis* analysis() const { return fAnalysis.get(); }

  // Per photo (20159, 20161, 20162, 20173): a restore of the slide and
  // negative stages posts nothing; a forget posts 20068 and 20054, which
  // return the stage to the default colour and exposure.
  virtual void SaveState(std::uint32_t page, std::uint32_t photo);
  virtual void RestoreState(std::uint32_t page, std::uint32_t photo);
  virtual void DeletePageInfo();
  virtual void DeleteCurrentPhoto();

  // The faded-colour correction of the analysis; switching it on asks for
  // a faded-colour run at the end of the next complete pass.
  virtual void highCorrection(std::uint8_t on);
  std::uint8_t highCorrection() const { return fAnalysis->fHighCorrection; }

  std::int32_t fLinesDone = 0;
  std::int32_t fRow = 0;
  std::uint8_t fExposePending = 0;
  std::uint8_t fColorPending = 0;
  std::uint8_t fInvert = 0;
  std::uint8_t fBlackAndWhite = 0;
  std::uint8_t fAnimating = 0;
  std::uint8_t fColorRestored = 0;
  std::uint8_t fFadedPending = 0;
  // Set by a change of the scan's geometry (zoom, rotation, mirror,
  // descreen): a faded-colour run then waits for the next request.
  std::uint8_t fGeometryChanged = 0;
  Tpalette fPalette;
  orv::tone::RegionTable<PhotTransRegion> fRegions;

 protected:
  TphotCommon(cCollabMap* board, std::unique_ptr<TautoAnalysis> analysis, std::int32_t hue);
  // The analysis made ready for a pass, before its curves are taken.
  virtual void prepareAnalysis() { fAnalysis->init(); }
  // The band's pixels to the analysis.
  virtual void measure(std::int32_t lines, Tbuffer* buffer) = 0;
  // The band before measuring (a black-and-white negative turns grey).
  virtual void prepare(std::int32_t, Tbuffer*) {}
  // The band after its curves.
  virtual void finish(std::int32_t, Tbuffer*) {}
  // Whether a preview pass leaves the band untouched.
  virtual bool previewUntouched() const { return true; }
  // The analysis after a complete pass, posting what changed.
  virtual void analyzePass();
  bool Pending() const { return fExposePending != 0 || fColorPending != 0 || fFadedPending != 0; }
  // 20145 switched: the correction on (a faded-colour run pending) or off
  // (the automatic requests the faded run replaced come back from the
  // engine's preferences 20134 and 20137, unless 20151 or 20152 lock them).
  void FadedColor();
  // The flag of `id` on the board.
  bool On(COLLAB_MSG id) { return CollabInt(CoGetValue(id)) != 0; }
  // 20504, 20505 and 20506, after an analysis that set the exposure.
  virtual void PostExposure();
  void PostHue();
  // Clears the requests after a pass and posts what they changed (with
  // `allHues`, the highlight and shadow hues around the midtone's), the
  // faded one marking the photo's colour restored; clears the geometry
  // and no-analysis flags.
  void ClearRequests(bool expose, bool color, bool faded, bool allHues);
  // After an accepted write: the animated table through the new curves.
  void Animate();
  // Each 16-bit RGB pixel of the inner rectangle of `lines` lines, from
  // the stage's row counter, to `take`.
  template <class Take>
  void InnerPixels(std::int32_t lines, Tbuffer* buffer, Take take);
  // Takes the three curves of `source` into the LUT base.
  bool TakeCurves(const Ttonemap& red, const Ttonemap& green, const Ttonemap& blue);

  std::unique_ptr<TautoAnalysis> fAnalysis;
  std::unique_ptr<Tpalette> fAnimTable;
  std::int32_t fHueSelector;
  // The positive stages return to the automatic hue before a colour run.
  bool fAutoHueFirst = false;
};

class TphotPrt : public TphotCommon {
 public:
  explicit TphotPrt(cCollabMap* board);
  std::int32_t getType() override { return kReflective; }
  ~TphotPrt() override;
  std::int16_t postInit() override;
  bool makeMaps() override;
  // 20025, 20027 and 20029 answer as 20504, 20505 and 20506.
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  // The print's own request rules: 20133 reading 0 clears the exposure
  // request; 20066 sets the colour request only when none is pending;
  // 20067 gives the default colour as 20068 does, never the automatic one;
  // 20053, 20054 (which also clear the faded-colour request) and 20262 post
  // 20025, 20029, 20027, 20504, 20506 and 20505 in this order.
  void CoReceiveMessage(COLLAB_MSG id) override;
  // Every restore posts 20504, 20025, 20505, 20027, 20506, 20029 and 20033
  // and rebuilds the curves; one of an unsaved photo also clears both
  // rectangles.
  void SaveState(std::uint32_t page, std::uint32_t photo) override;
  void RestoreState(std::uint32_t page, std::uint32_t photo) override;
  void DeletePageInfo() override;
  void DeleteCurrentPhoto() override;

  orv::tone::RegionTable<PhotPrtRegion> fPrtRegions;

 protected:
  void prepareAnalysis() override;
  void measure(std::int32_t lines, Tbuffer* buffer) override;
  bool previewUntouched() const override { return false; }
  // 20025, 20027 and 20029 first.
  void PostExposure() override;

 private:
  void PostReset();
};

// After its curves a slide is lifted against the light box's bright
// surround: while neither the faded colour nor an automatic exposure is
// pending, every pixel goes through the surround correction from the
// analysis's white point with the surround map.
class TphotTransparency : public TphotCommon {
 public:
  explicit TphotTransparency(cCollabMap* board);
  std::int32_t getType() override { return kSlide; }
  // The curves apply to three 16-bit channels only; other lines pass.
  // Then the surround map from the midtone m: below 0 the identity scaled
  // by 1 / (m / 200 + 1); else the identity scaled by 1 / (m / 100 + 1)
  // and raised, code by code, to the density of six times the code's
  // radiance. 2 when the map cannot be made.
  std::int16_t postInit() override;
  bool makeMaps() override;
  // The curves' result, then the surround correction.
  std::int16_t getPixel(Tpixel& pixel) override;

  std::unique_ptr<TtransparencySurround> fSurround;
  std::unique_ptr<Ttonemap> fSurroundMap;

 protected:
  void prepareAnalysis() override;
  void measure(std::int32_t lines, Tbuffer* buffer) override;
  void finish(std::int32_t lines, Tbuffer* buffer) override;

 private:
  // The surround ready for this band or pixel; false when it is not used.
  bool Surround();
};

// The two negative stages: the border ring feeds the brightest samples.
template <class Analysis>
class TphotNegative : public TphotCommon {
 public:
  // Answers 2 untouched for a black-and-white negative, whose curves stay
  // in software.
  std::int16_t delegateToHW(TscanControl* control) override;
  // Every pixel grey: (red + 2 green + blue) / 4.
  void blendChannels(std::int32_t lines, Tbuffer* buffer);
  // Green and blue of every pixel take its red.
  void copyRedChannel(std::int32_t lines, Tbuffer* buffer);
  // The curves rebuilt, then the entries of the master curve (none while
  // the stage has no master curve).
  const std::uint16_t* getCurve();

 protected:
  TphotNegative(cCollabMap* board, std::unique_ptr<Analysis> analysis);
  Analysis& negative() const { return static_cast<Analysis&>(*fAnalysis); }
  void prepareAnalysis() override;
  void measure(std::int32_t lines, Tbuffer* buffer) override;
  void prepare(std::int32_t lines, Tbuffer* buffer) override;
  // Every pixel of three 16-bit channels: all three become `set`'s value.
  template <class Set>
  void EachPixel(std::int32_t lines, Tbuffer* buffer, Set set);
  // The negatives' own rules for the faded colour, the geometry ids (only
  // once a preview exists, 20155) and 20053 and 20054.
  void CoReceiveMessage(COLLAB_MSG id) override;
  void highCorrection(std::uint8_t on) override;
  // Neither negative analyses while the geometry changed or the image
  // model asked for none; the film-model stage's colour posts the
  // highlight, midtone and shadow hues (20060 to 20065).
  void analyzePass() override;

 public:
  // Set by `highCorrection`, cleared by 20053 and 20054.
  std::uint8_t fFadedRequested = 0;
};

// Also publishes the analysis's exposure target and red, green and blue
// targets (20281 to 20284, 16.16; a write takes effect at the next curves).
class TphotNeg : public TphotNegative<TautoColorNegative> {
 public:
  explicit TphotNeg(cCollabMap* board);
  ~TphotNeg() override;
  std::int32_t getType() override { return kNegative; }
  bool makeMaps() override;
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
};

class TphotNeg2 : public TphotNegative<TautoColorNegative3> {
 public:
  explicit TphotNeg2(cCollabMap* board);
  std::int32_t getType() override { return kNegativeSecondMethod; }
  bool makeMaps() override;
};

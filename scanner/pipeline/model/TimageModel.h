#pragma once
// The image model: it owns the stages of the scan pipes and runs them. It
// builds the preview pipe (scanner source, source-side corrections,
// geometry and scaling, the control stages, the display branch), pulls it
// a time slice at a time on the engine's idle ticks, runs the automatic
// analysis and palette passes over the preview, keeps the preview geometry
// of every page and photo, and provides the final-pass machinery (final
// source pipe, final geometry, foreground loop) that the memory, print and
// file branches use. It meets everything else on the board: it serves its
// settings and state under their identifiers, subscribes to the ones that
// concern it and takes the engine's commands as posted messages.
//
// Abstract: the concrete model (cImageModel) makes the scanner source and
// the control stages and combines the branches, each of which derives
// virtually from this class.
//
// Pass states (kIMscanMode in brackets): 0 idle (0), 2 preview refresh
// (4), 3 analysis or palette pass (16), 4 preview scan (1), 5 final pass
// (2). kIMisBusy reads 1 in states 1 to 5.
//
// Everything runs on the main thread, inside the engine's idle tick or a
// call that posts a board message. An Idle started by kIMidle is not
// started again by kIMidle while it runs (a guard of each model).

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/CollabAnswers.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/TransformMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class TgeomMap;
class TconvFor2400;
class Tcrop;
class TscaleX;
class TscaleY;
class TcacheSpool;
class TinpBuf;
class TunCompress;
class Tsource;

namespace orv::model {

// The saved preview state of one photo.
struct BaseRegion {
  std::int32_t previewWidth = 85;
  std::int32_t previewHeight = 110;
  double bedWidth = 8.5;
  double bedHeight = 11.0;
  std::uint8_t fadedColor = 0;
  std::uint8_t enhancedColor = 0;
  std::uint8_t multiPhoto = 0;
  std::uint8_t kodachrome = 0;
  std::uint8_t autoExposeLocked = 0;
  std::uint8_t autoColorLocked = 0;
  std::uint8_t autoThresholdLocked = 0;
  std::int32_t finalResolution = 200;
};

class TimageModel {
 public:
  // The pass states (m_state; the value kIMscanMode answers in brackets).
  // kIMisBusy reads 1 in every state but idle.
  enum PassState : std::int32_t {
    kPassIdle = 0,
    kPassRefresh = 2,   // (4) the preview pipe re-renders the current preview
    kPassAnalysis = 3,  // (16) an analysis or palette pass over the preview
    kPassPreview = 4,   // (1) a preview scan from the device
    kPassFinal = 5,     // (2) a final pass: memory, print, file or destination map
  };
  // The pending analysis requests, in their order.
  enum Request {
    kAutoExposure,
    kAutoColor,
    kFadedColor,
    kAutoType,
    kAutoThreshold,
    kPalette,
    kAutoCrop,
    kAutoStraighten,
    kRequestCount
  };

  explicit TimageModel(cCollabMap* board);
  TimageModel(const TimageModel&) = delete;
  TimageModel& operator=(const TimageModel&) = delete;
  virtual ~TimageModel();

  virtual std::int16_t startUp();
  virtual std::int16_t shutDown();
  virtual std::int16_t prePreview() { return 0; }
  virtual std::int16_t postPreview() { return 0; }
  virtual std::int16_t preSaveToFile(std::int32_t) { return 0; }
  virtual std::int16_t postSaveToFile(std::int32_t) { return 0; }
  virtual std::int16_t initSaveToFile(std::int32_t) { return 0; }
  virtual std::int16_t initAutoAnalysis();
  virtual std::int16_t initAutoPalette();
  virtual void coordinateImageType();
  virtual void registerEventsThatCausePreviewUpdates() {}
  // The scanner source stage, or none.
  virtual Tsource* createSource() = 0;
  virtual Transform* buildPreviewSourcePipe();
  virtual Transform* buildFinalSourcePipe();
  virtual Transform* buildControlsPipe(Transform* input) = 0;
  virtual Transform* buildDisplayPipe(Transform* input) { return input; }
  virtual Transform* buildSaveToFilePipe(Transform* input) { return input; }
  virtual Transform* buildIPEPipe(Transform* input) { return input; }
  virtual std::int16_t getPixel(Tpixel& pixel);
  virtual void RestoreState(std::int32_t page, std::int32_t photo);
  virtual void SaveState(std::int32_t page, std::int32_t photo);
  // The state of that page's photo was kept.
  bool HasState(std::int32_t page, std::int32_t photo) const;
  virtual void DeletePageInfo() { m_pages.clear(); }
  virtual void DeleteCurrentPhoto();
  virtual void TIMreceiveMessage(COLLAB_MSG id);
  virtual COLLAB_VALUE TIMgetValue(COLLAB_MSG id);
  virtual void TIMputValue(COLLAB_MSG id, COLLAB_VALUE value);

  // One idle tick's work; 0, or the pass result (1 for an abort).
  std::int16_t Idle();
  std::int16_t doUnitOfWork();
  std::int16_t initPreview();
  std::int16_t term(bool keepState);
  std::int16_t checkSource();
  bool stillWorking() const { return m_state != kPassIdle && m_state <= kPassFinal; }
  std::int32_t percentComplete();
  std::int32_t checkFinalResolution(std::int32_t resolution);
  void setupFinal();
  // A whole final pass through the sink; `budget` bytes per band (the
  // default when not positive).
  std::int16_t doForeground(bool progress, std::int64_t budget);

  // For the branches and tests.
  std::int32_t state() const { return m_state; }
  void setState(std::int32_t state) { m_state = state; }
  Transform* sink() const { return m_sink; }
  void setSink(Transform* sink) { m_sink = sink; }
  TgeomMap* geometry() const { return m_geom.get(); }
  Tsource* source() const { return m_source.get(); }
  const TransformMap& passMap() const { return m_map; }
  Tbuffer* lines() const { return m_lines.get(); }
  std::int32_t previewWidth() const { return m_previewWidth; }
  std::int32_t previewHeight() const { return m_previewHeight; }
  std::int32_t finalResolution() const { return m_finalResolution; }
  bool request(Request which) const { return m_request[which] != 0; }
  std::int32_t linesDone() const { return m_linesDone; }
  std::int32_t linesTotal() const { return m_linesTotal; }
  std::size_t pageCount() const { return m_pages.size(); }
  const std::vector<std::vector<BaseRegion>>& pages() const { return m_pages; }

 protected:
  // The board member's participant (for the branches' reads and puts).
  NeuronBase* neuron() const { return m_neuron.get(); }
  COLLAB_VALUE Get(COLLAB_MSG id) const { return m_neuron->CoGetValue(id); }
  std::int32_t GetInt(COLLAB_MSG id) const { return CollabInt(m_neuron->CoGetValue(id)); }
  void Put(COLLAB_MSG id, COLLAB_VALUE value) { m_neuron->CoPutValue(id, value); }
  void Post(COLLAB_MSG id) { m_neuron->CoPostMessage(id); }
  // The common start of a final pass (state 5); false when no source can
  // be had (the state is back at 0).
  bool startFinalPass();
  // Puts a non-zero result under kIMerrorCode; the result.
  std::int16_t PutError(std::int16_t result);

  // The preview pipe: the display branch over the controls over the
  // preview source pipe.
  Transform* buildPreviewPipe();
  // The geometry's size as the preview size, posting the changes.
  void copyPreviewSize();
  void resizePreview(std::int32_t width, std::int32_t height);
  void clearRequests();

  cCollabMap* m_board;

  std::int32_t m_previewWidth = 85;
  std::int32_t m_previewHeight = 110;
  double m_bedWidth = 8.5;
  double m_bedHeight = 11.0;
  std::int32_t m_finalResolution = 200;
  std::unique_ptr<TgeomMap> m_geom;
  std::unique_ptr<Transform> m_deEcho;
  std::unique_ptr<TconvFor2400> m_convFor2400;
  std::unique_ptr<Tcrop> m_crop;
  std::unique_ptr<Transform> m_dustScratch;
  std::unique_ptr<Transform> m_irDustScratch;
  std::unique_ptr<Transform> m_descreen;
  std::unique_ptr<Transform> m_linearizePrint;
  std::unique_ptr<Transform> m_linearizeNegative;
  std::unique_ptr<Transform> m_linearizeSlide;
  std::unique_ptr<TscaleX> m_scaleX;
  std::unique_ptr<TscaleY> m_scaleY;
  std::unique_ptr<Transform> m_retinexListener;
  std::unique_ptr<Transform> m_noRescanCache;
  Tpoint m_scanOffset;
  Transform* m_sink = nullptr;
  std::uint8_t m_pixelValid = 0;
  Tpixel m_pixel;
  std::int32_t m_state = 0;
  std::int32_t m_linesDone = 0;
  std::int32_t m_linesTotal = 1;
  std::int32_t m_progressLines = 0;
  std::int32_t m_progressTotal = 1;
  std::unique_ptr<Tsource> m_source;
  std::uint8_t m_progressTotalSet = 0;
  std::unique_ptr<TcacheSpool> m_cacheSpool;
  std::unique_ptr<Transform> m_pageAnalysis;
  std::unique_ptr<TinpBuf> m_inputBuffer;
  std::unique_ptr<TunCompress> m_unCompress;
  TransformMap m_map;
  std::unique_ptr<Tbuffer> m_lines;
  std::int32_t m_defaultBinaryRes = 300;
  std::int32_t m_defaultContoneRes = 200;
  std::int32_t m_defaultXpaRes = 200;
  std::int32_t m_defaultProfileRes = 200;
  std::int32_t m_timeSlice = 24;
  std::uint8_t m_refreshRequested = 0;
  std::uint8_t m_previewScanRequested = 0;
  std::uint8_t m_request[kRequestCount] = {};
  std::uint8_t m_autoExposure = 0;
  std::uint8_t m_autoColor = 0;
  std::uint8_t m_fadedColor = 0;
  std::uint8_t m_autoType = 0;
  std::uint8_t m_autoThreshold = 0;
  std::uint8_t m_paletteTracking = 0;
  std::uint8_t m_enhancedColor = 0;
  std::uint8_t m_skipAnalysis = 0;
  std::uint8_t m_autoCrop = 0;
  std::uint8_t m_autoStraighten = 0;
  std::uint8_t m_autoDeskew = 0;
  std::uint8_t m_autoSelect = 1;
  std::uint8_t m_multiPhoto = 0;
  std::uint8_t m_kodachrome = 0;
  std::uint8_t m_s3lReflective = 0;
  std::uint8_t m_s3lTma = 0;
  std::uint8_t m_hasPreview = 0;
  std::uint8_t m_previewEverRequested = 0;
  std::int32_t m_previewMode = 20183;
  std::uint8_t m_autoExposeLocked = 0;
  std::uint8_t m_autoColorLocked = 0;
  std::uint8_t m_autoThresholdLocked = 0;
  std::int32_t m_thermometerStatus = 0;
  std::int32_t m_devicePercent = 0;
  std::int32_t m_uiImageType = 3;
  std::vector<std::vector<BaseRegion>> m_pages;
  std::unique_ptr<Neuron<TimageModel>> m_neuron;

 private:
  // One published id and its answer (none: the id answers 0).
  using Answer = CollabAnswer<TimageModel>;
  static const std::vector<Answer>& Answers();
  void registerCollab();
  void putDefaultResolution(std::int32_t& slot, COLLAB_VALUE value);
  void putFinalResolution(std::int32_t value);
  void analysisPosts();
  void cachedPageChanged();
  void finishPass();
  void resolutionNotice(std::int32_t& slot, COLLAB_MSG id, COLLAB_MSG post);
  // Ends a pass running in state 2 (a new request replaces the refresh).
  void endRefresh();
  Transform* linearizeStage();
  // Initialises the sink: a pass is open until its term.
  std::int16_t initSink();
  // Calls copy(stored, live) for each field a photo's state keeps.
  template <class Copy>
  void eachPhotoField(BaseRegion& r, Copy copy);

  bool m_inIdle = false;
  // A pass start closes only a pass that was opened (a pipe never
  // initialised is not terminated).
  bool m_passOpen = false;
};

}  // namespace orv::model

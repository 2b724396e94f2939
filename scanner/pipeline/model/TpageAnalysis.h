#pragma once
// The page analysis of the source pipes: during a preview it passes every
// line through unchanged and feeds it to the image-finding engine; at the
// pass end (kIMpassIdle, or earlier when the crop rectangle or the skew is
// read) the engine finds the photos, documents or frames, and the stage
// publishes a crop rectangle, a page rectangle (300-dpi pixels) and a skew.
// In multi-photo mode it hands every photo found to the selection map. It
// keeps the rectangles per page of a multi-page preview.
//
// Every text handed to the engine (the profile's finding configuration,
// the model names) is the stage's own copy and lives until the next set-up.
// Without an engine (none made) no region is found. With no region the
// crop rectangle and the skew are 0.

#include "scanner/finding/Vardeen.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Transform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TpageAnalysis : public TransformSW {
 public:
  // One page's rectangles, skews and suggested types.
  struct AnalPage {
    std::vector<Trect> rects;
    std::vector<double> skews;
    std::vector<std::int32_t> types;
  };

  explicit TpageAnalysis(cCollabMap* board);
  ~TpageAnalysis() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override { return 0; }
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  // The analysis of the lines fed so far (once per pass).
  void DoCropAndDeskew();
  Trect ConvertCropRect(Trect rect, double skew);
  void trimPhoto(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom);
  void SendAnalysisRects();
  void SaveState(std::int32_t page);
  void RestoreState(std::int32_t page);
  void DeleteCurrentPhoto();

  std::int32_t state() const { return fState; }
  bool passThrough() const { return fBypass != 0; }
  const Trect& cropRect() const { return fCropRect; }
  const Trect& pageRect() const { return fPageRect; }
  double skew() const { return fSkew; }
  const std::vector<Trect>& rects() const { return fRects; }
  const std::vector<AnalPage>& pages() const { return fPages; }
  std::size_t gapCount() const { return fGaps.size(); }

 private:
  bool Idle() const { return fAutoCropOff != 0 && fDeskewOff != 0 && fAutoSelect == 0; }
  void DecidePassThrough();
  const std::uint16_t* GetInterFrameGapValues();
  std::int32_t Int(COLLAB_MSG id) { return CollabInt(CoGetValue(id)); }
  void Set(std::int32_t number, std::intptr_t value);
  static void Narrow(COLLAB_VALUE wide, char* out, std::size_t size);

  std::unique_ptr<orv::finding::Vardeen> fEngine;
  std::uint8_t fAutoCropOff = 0;
  std::uint8_t fDeskewOff = 0;
  std::uint8_t fAutoSelect = 0;
  std::uint8_t fArmed = 0;
  std::uint8_t fSendRects = 1;
  std::int32_t fState = 6;
  std::int32_t fPageWidth = 0;
  std::int32_t fPageHeight = 0;
  std::int32_t fAutoCropScanType = 0;
  std::int32_t fAnalysisMode = 1;
  std::int32_t fDone = -1;
  std::int32_t fLines = 0;
  Trect fPageRect;
  Trect fCropRect;
  double fSkew = 0.0;
  std::uint8_t fAdfPresent = 0;
  std::uint8_t fAdfPhotoMode = 0;
  std::int32_t fLidColor = 245;
  char fModelName[128] = {};
  char fXpaModelName[128] = {};
  std::vector<char> fRcfText;
  std::vector<orv::finding::InterframeGap> fGaps;
  std::array<std::uint16_t, 4> fGapReply = {};
  std::int32_t fMaxResolution = 150;
  // The last analysis.
  std::vector<Trect> fRects;
  std::vector<double> fSkews;
  std::vector<std::int32_t> fTypes;
  std::uint32_t fTotalRects = 0;
  std::vector<AnalPage> fPages;
};

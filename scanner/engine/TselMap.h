#pragma once
// The selection map: the whole geometry of a scan for the engine. Where the
// preview lies in the window, which part of the bed it shows, the user's
// selection (window pixels, bed units and the view's orientation), the
// output size in the user's units, the scale and the final image's bytes;
// zoom and unzoom, the final rectangle on the physical bed, the view's
// rotation and mirror, and the state of each photo of a page. One board
// participant; everything else meets it through the board. Made by the
// pipeline's geometry stage through the engine's hook.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/CollabAnswers.h"
#include "scanner/pipeline/Geometry.h"

#include <cstdint>
#include <vector>

// The state of one photo of one page.
struct SelRegion {
  std::uint8_t autoExposePending = 1;
  std::uint8_t autoThresholdPending = 1;
  std::uint8_t autoTypePending = 1;
  std::uint8_t fromAnalysis = 0;
  std::uint8_t hasSelection = 0;
  TrectBase scanArea;
  TrectBase scanRect;
  TrectBase drawRect;
  TrectBase windowSelection;
  std::int32_t rotation = 0;
  std::int32_t photoMode = 0;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  double xScale = 1.0;
  double yScale = 1.0;
  double keepX = 1.0;
  double keepY = 1.0;
  TrectBase pageScanRect;
  TrectBase preZoomSelection;
  TrectBase limitedLayout[2];
  TrectBase cropBase;
  TrectBase cropSelection;
  TrectBase cropRect;
  std::int32_t scanOffset[3] = {0, 0, 0};
  std::int32_t frameOffset[2] = {0, 0};
  std::int32_t zoomState = 0;
  std::uint8_t laidOut = 0;
  std::uint8_t pixelLimitExceeded = 0;
  std::uint8_t cropScalesTaken = 0;
  double selWidth = 0;
  double selHeight = 0;
  double scale = 1.0;
  double imageBytes = 0;
  double outWidth = 0;
  double outHeight = 0;
  double skewAngle = 0;
  std::int32_t cropMargins[3] = {0, 0, 0};
  std::int32_t cropMarginsSaved[3] = {0, 0, 0};
  std::uint8_t mirror = 0;
  std::uint8_t lockWidth = 0;
  std::uint8_t lockHeight = 0;
  std::uint8_t aspectLock = 0;
  std::int32_t aspectLockMode = 0;
  std::int32_t straightenSource[3] = {0, 0, 0};
  std::int32_t straightenCropLead[3] = {0, 0, 0};
  std::int32_t straightenCropTrail[3] = {0, 0, 0};
  std::int32_t imageType = 3;
};

class TselMap : public cCollaborator {
 public:
  explicit TselMap(cCollabMap* board);
  ~TselMap() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  // Rectangles in place.
  void windowToBed(TrectBase& r) const;
  void bedToWindow(TrectBase& r) const;
  TrectBase rotateToView(const TrectBase& r) const;
  TrectBase rotateFromView(const TrectBase& r) const;
  TrectBase previewRectToScanbed(const TrectBase& r);
  double unitsToInches(double x);
  double inchesToUnits(double x);

  void preview(bool newPage);
  void zoom();
  void unzoom();
  void final();
  void simulateFinal();
  void SaveState(std::int32_t page, std::int32_t photo);
  void RestoreState(std::int32_t page, std::int32_t photo);
  void DeletePhoto(std::int32_t page, std::int32_t photo);
  std::int32_t totalPhotos();

  // For tests: the state as it stands.
  const TrectBase& bedSelection() const { return m_bedSelection; }
  const TrectBase& drawRect() const { return m_drawRect; }
  const TrectBase& scanArea() const { return m_scanArea; }
  double scale() const { return m_scale; }
  double xScale() const { return m_xScale; }
  double yScale() const { return m_yScale; }
  double selWidth() const { return m_selWidth; }
  double selHeight() const { return m_selHeight; }
  double outWidth() const { return m_outWidth; }
  std::int32_t currentPhoto() const { return m_currentPhoto; }

 private:
  // One published id and its answer (none: the id answers 0).
  using Answer = CollabAnswer<TselMap>;
  static const std::vector<Answer>& Answers();
  // The view turned by a quarter (90 or 270 degrees): its width is the
  // bed's height.
  bool quarterTurned() const { return m_rotation == 90 || m_rotation == 270; }
  // The output's pixels across (`viewWidth`) or down the view.
  std::int32_t selectionPixels(bool viewWidth);

  struct Axis;
  static const Axis kAcross;
  static const Axis kDown;
  void updateLength(const Axis& a);
  void putLength(const Axis& a, double x);
  void checkLength(const Axis& a, TrectBase& r);
  void putFinalLength(const Axis& a, const Axis& other, double x);
  void putPreviewLength(const Axis& a, std::int32_t n);
  void updateWidth();
  void updateHeight();
  void updateSize();
  void putScale(double s, const TrectBase* moves = nullptr);
  void putWidth(double x);
  void putHeight(double x);
  void putFinalWidth(double x);
  void putFinalHeight(double x);
  void putSelectionRect(const TrectBase* r);
  void keepBedSelection(const TrectBase& bed);
  void updateAllowedRect();
  void calcPreviewDrawRect(bool newPage);
  void putPreviewWidth(std::int32_t w);
  void putPreviewHeight(std::int32_t h);
  void xExtentChanged();
  void yExtentChanged();
  void putAspectLock(std::uint8_t b);
  void updateKeep();
  COLLAB_VALUE lengthInUnits(double bedUnits, bool width);
  double lengthFromUnits(COLLAB_VALUE value, bool width);
  std::int32_t bedWidth();
  std::int32_t bedHeight();
  bool autoCrop();
  bool previewExists();
  bool cachedRescan();
  TrectBase fitted(const TrectBase& r) const;
  std::int32_t currentPage();
  SelRegion* record(std::int32_t page, std::int32_t photo);
  void resetPageDefaults();
  void putBedSize();
  void putPreviewSize();
  void announceLayout();
  void CachedPage(bool cropped);

  std::int32_t m_units = 1;
  double m_xScale = 1.0;
  double m_yScale = 1.0;
  std::int32_t m_originX = 0;
  std::int32_t m_originY = 0;
  std::uint8_t m_allowedApplied = 0;
  std::uint8_t m_hasSelection = 0;
  std::uint8_t m_unrotatedInput = 0;
  std::uint8_t m_laidOut = 0;
  std::uint8_t m_pixelLimitExceeded = 0;
  std::uint8_t m_cropScalesTaken = 0;
  std::int32_t m_zoomState = 0;
  TrectBase m_bedSelection;
  TrectBase m_bedTracking;
  TrectBase m_windowSelection;
  TrectBase m_windowTracking;
  TrectBase m_drawRect;
  TrectBase m_allowedRect;
  TrectBase m_finalRect;
  TrectBase m_scanArea = Trect(0, 0, 3508, 2550);
  TrectBase m_cropRect;
  TrectBase m_cropBase;
  TrectBase m_cropSelection;
  std::int32_t m_scanOffset[3] = {0, 0, 0};
  // The image model's offset point (bed units) that bedSelection counts
  // from: (0, 0) for a photo found on the whole bed, the cached page's
  // origin once the page was cropped to the content rectangle.
  std::int32_t m_frameOffset[2] = {0, 0};
  double m_unzoomXScale = 1.0;
  double m_unzoomYScale = 1.0;
  double m_keepX = 1.0;
  double m_keepY = 1.0;
  TrectBase m_answer;
  std::uint8_t m_zoomed = 0;
  std::uint8_t m_zoomLimited = 0;
  TrectBase m_scanRect;
  TrectBase m_pageScanRect;
  TrectBase m_preZoomSelection;
  TrectBase m_limitedLayout[2];
  TrectBase m_speedModeRect;
  std::int32_t m_clickPoint[3] = {0, 0, 0};
  double m_selWidth = 0;
  double m_selHeight = 0;
  double m_scale = 1.0;
  double m_defaultScale = 1.0;
  double m_imageBytes = 0;
  double m_outWidth = 0;
  double m_outHeight = 0;
  std::int32_t m_cropMarginsSaved[3] = {0, 0, 0};
  std::int32_t m_cropMargins[3] = {0, 0, 0};
  std::int32_t m_currentPhoto = 1;
  std::int32_t m_queryPhoto = 1;
  std::uint8_t m_newPage = 0;
  std::vector<std::vector<SelRegion>> m_photos;
  double m_skewAngle = 0;
  std::int32_t m_rotation = 0;
  std::int32_t m_photoMode = 0;
  std::int32_t m_photoImageType = 0;
  std::uint8_t m_mirror = 0;
  std::uint8_t m_addingFoundPhotos = 0;
  std::uint8_t m_autoExposurePending = 0;
  std::uint8_t m_autoColorPending = 0;
  std::uint8_t m_autoThresholdPending = 0;
  std::uint8_t m_userAddedPhoto = 0;
  std::uint8_t m_lockWidth = 0;
  std::uint8_t m_lockHeight = 0;
  std::uint8_t m_aspectLock = 0;
  std::int32_t m_aspectLockMode = 0;
  std::int32_t m_straightenSource[3] = {0, 0, 0};
  std::int32_t m_straightenCropLead[3] = {0, 0, 0};
  std::int32_t m_straightenCropTrail[3] = {0, 0, 0};
  TrectBase m_emptyRect;
  TrectBase m_photoAnswer;
};

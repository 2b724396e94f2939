// The selection map on the board: its making, what it publishes and
// subscribes to, and its answers. The rest of its body lies in the
// TselMap*.cpp files beside this one, one concern each.

#include "scanner/engine/TselMap.h"

#include "scanner/engine/SelMapHook.h"
#include "scanner/engine/TselMapParts.h"

#include <memory>

using selmap::kEmptyRectId;

namespace {

// The messages the map reacts to besides the allowed rectangle. Those it
// publishes itself (the unzoom request, the deletion of the current photo)
// reach it as their publisher and are not subscribed again.
const COLLAB_MSG kSubscribed[] = {
    kIMpreviewStart,
    kIMzoom,
    kIMadfEnabled,
    20468,
    20469,
    20470,
    kIMprepareFinal,
    kIMpreviewWidth,
    kIMpreviewHeight,
    kIMpreviewEndedEarly,
    kIMcachedPageChanged,
    kIMfinalResolution,
    kIMimageType,
    kIMautoStraightenEnabled,
    kIMautoDeskewEnabled,
    kIMsavePhotoState,
    kIMrestorePhotoState,
    kIMresetPageInfo,
    kIMdeleteAllPhotos,
    kIMaddPhoto,
    kIMphotosAdded,
    kIManalysisCropRect,
    kIMsmallAngleRotation,
    kIMrotateTo90,
    kIMrotateClockwise,
    kIMrotateCounterClockwise,
    kIMrotateSetDefault,
    kIMrotateSet90,
    kIMrotateSet180,
    kIMrotateSet270,
    kIMresetOrientation,
    kIMmirrorToggle,
    kIMmirrorEffective,
    kIMxExtent,
    kIMyExtent,
    kIMfullPreviewShown,
    kIMzoomPreviewCached,
    kIMbedWidth,
    kIMbedHeight,
    kIMsmallAngleStep,
    kIMrotateStoredValue,
};

// Ownership of the new map passes to the caller as a cCollaborator.
std::unique_ptr<cCollaborator> MakeTselMap(cCollabMap* board) {
  return std::make_unique<TselMap>(board);
}

// The comma expression exists for its side effect: initialising this constant installs the maker
// during static initialisation. A geometry stage that asks for a map earlier gets none.
const bool kRegistered = (orv::engine::SetSelMapMaker(&MakeTselMap), true);

}  // namespace

TselMap::TselMap(cCollabMap* board) : cCollaborator(board) {
  (void)kRegistered;
  // Publications first: the map hears some of its own ids (the unzoom
  // request, the photo deletion), and publishing an id it already listens
  // to would run its reaction on a map not yet laid out.
  CoPublish(kIMunzoom);
  // Publishing runs through the answer table, so a new entry there is both announced and
  // answerable without another change here.
  for (const Answer& answer : Answers()) CoPublish(answer.id);
  for (COLLAB_MSG id : kSubscribed) CoSubscribe(id);
  // The allowed rectangle is delivered once now.
  CoSubscribeAndUpdate(kIMallowedRect);
}

TselMap::~TselMap() = default;

// The published ids in the order the map publishes them (after the unzoom
// request), each with its answer; an id without a getter is published for
// its messages and answers 0.
const std::vector<TselMap::Answer>& TselMap::Answers() {
  using Self = TselMap;
  // One table serves all maps, so the getters hold no state and reach their map through `s`.
  // Rectangles are answered as addresses of members, not as copies. Three getters share m_answer:
  // after asking for the draw rectangle and then the selection, the first address shows the
  // selection, so a reader must copy before asking again.
  static const std::vector<Answer> answers = {
      {kIMoutputUnits, [](Self& s) -> COLLAB_VALUE { return s.m_units; }},
      {kIMdrawRect,
       [](Self& s) -> COLLAB_VALUE {
         // m_drawRect itself stays unrotated, which the clipping in the selection getter relies
         // on.
         s.m_answer = s.rotateToView(s.m_drawRect);
         return CollabAddress(&s.m_answer);
       }},
      {kIMselection,
       [](Self& s) -> COLLAB_VALUE {
         // Reading the selection also refreshes m_windowSelection from the bed selection. The
         // shifting and clipping below work on the copy `r`, so the stored window selection keeps
         // its true position.
         s.m_windowSelection = s.m_bedSelection;
         s.bedToWindow(s.m_windowSelection);
         TrectBase r = s.m_windowSelection;
         // With a small-angle rotation the selection may start above or left of the window. It is
         // pushed back inside rather than cut at zero, which keeps its size where there is room:
         // top -5 and bottom 95 become 0 and 100, then 0 and 98 if the draw rectangle ends at 98.
         if (s.CoGetDouble(kIMsmallAngleRotation) != 0) {
           if (r.top < 0) {
             r.OffsetRect(0, -r.top);
             r.IntersectRect(s.m_drawRect);
           }
           if (r.left < 0) {
             r.OffsetRect(-r.left, 0);
             r.IntersectRect(s.m_drawRect);
           }
         }
         // Rotation comes last because the clipping above compares with m_drawRect, which is held
         // in unrotated coordinates.
         s.m_answer = s.rotateToView(r);
         return CollabAddress(&s.m_answer);
       }},
      {kIMwindowSelectionRect,
       [](Self& s) -> COLLAB_VALUE {
         // bedToWindow converts in place, so the tracking rectangle is copied first to keep the
         // bed coordinates intact.
         TrectBase r = s.m_bedTracking;
         s.bedToWindow(r);
         s.m_answer = s.rotateToView(r);
         return CollabAddress(&s.m_answer);
       }},
      {kIMbedSelectionRect,
       [](Self& s) -> COLLAB_VALUE { return CollabAddress(&s.m_bedSelection); }},
      {kIMwindowTrackingRect,
       [](Self& s) -> COLLAB_VALUE { return CollabAddress(&s.m_windowTracking); }},
      {kIMscanAreaRect, [](Self& s) -> COLLAB_VALUE { return CollabAddress(&s.m_scanArea); }},
      {kIMselectionRect, [](Self& s) -> COLLAB_VALUE { return s.m_unrotatedInput; }},
      {kIMphotoStateRestored, nullptr},
      {kIMfinalScanRect,
       [](Self& s) -> COLLAB_VALUE {
         // The simulation runs on each read, before the address is taken, so this answer is more
         // than a plain field read.
         s.simulateFinal();
         return CollabAddress(&s.m_finalRect);
       }},
      {kIMselectionWidth,
       [](Self& s) -> COLLAB_VALUE {
         // After a quarter turn the width on screen is the height on the bed. The flag follows the
         // bed axis, not the view: with a stored width of 4 and height of 6, a turned view gets 6
         // with `false`.
         return s.quarterTurned() ? s.lengthInUnits(s.m_selHeight, false)
                                  : s.lengthInUnits(s.m_selWidth, true);
       }},
      {kIMselectionHeight,
       [](Self& s) -> COLLAB_VALUE {
         return s.quarterTurned() ? s.lengthInUnits(s.m_selWidth, true)
                                  : s.lengthInUnits(s.m_selHeight, false);
       }},
      {kIMimageSizeGB,
       [](Self& s) -> COLLAB_VALUE {
         // The divisor is 1000 times the one for MB. With both keep factors at 1, 2,048,000,000
         // bytes answer 2.0 here and 2000.0 there.
         return DoubleToFix(s.m_imageBytes * s.m_keepX * s.m_keepY / 1024000000.0);
       }},
      {kIMimageSizeMB,
       [](Self& s) -> COLLAB_VALUE {
         // The keep factors scale the byte count per axis: 3,072,000 bytes with factors 0.5 and 1
         // answer 1.5.
         return DoubleToFix(s.m_imageBytes * s.m_keepX * s.m_keepY / 1024000.0);
       }},
      {kIMimageSizeLimit, [](Self&) -> COLLAB_VALUE { return DoubleToFix(32767.0); }},
      {kIMoutputWidth,
       [](Self& s) -> COLLAB_VALUE {
         // The same exchange of axes as for the selection size, applied to the output lengths.
         return s.quarterTurned() ? s.lengthInUnits(s.m_outHeight, false)
                                  : s.lengthInUnits(s.m_outWidth, true);
       }},
      {kIMoutputHeight,
       [](Self& s) -> COLLAB_VALUE {
         return s.quarterTurned() ? s.lengthInUnits(s.m_outWidth, true)
                                  : s.lengthInUnits(s.m_outHeight, false);
       }},
      {kIMpercentScale, [](Self& s) -> COLLAB_VALUE { return DoubleToFix(100.0 * s.m_scale); }},
      {kIMlockOutputWidth, [](Self& s) -> COLLAB_VALUE { return s.m_lockWidth; }},
      {kIMlockOutputHeight, [](Self& s) -> COLLAB_VALUE { return s.m_lockHeight; }},
      {kIMaspectLock, [](Self& s) -> COLLAB_VALUE { return s.m_aspectLock; }},
      {kIMselectionAspectLock, [](Self& s) -> COLLAB_VALUE { return s.m_aspectLockMode; }},
      {kIMzoomed, [](Self& s) -> COLLAB_VALUE { return s.m_zoomed; }},
      {kIMzoomLimited, [](Self& s) -> COLLAB_VALUE { return s.m_zoomLimited; }},
      {kIMpixelLimitExceeded, [](Self& s) -> COLLAB_VALUE { return s.m_pixelLimitExceeded; }},
      {kIMselectionPixelWidth, [](Self& s) -> COLLAB_VALUE { return s.selectionPixels(true); }},
      {kIMselectionPixelHeight, [](Self& s) -> COLLAB_VALUE { return s.selectionPixels(false); }},
      {kIMclickSelectPoint, [](Self& s) -> COLLAB_VALUE { return CollabAddress(s.m_clickPoint); }},
      {kIMdeskewOffset,
       [](Self& s) -> COLLAB_VALUE { return CollabAddress(s.m_cropMarginsSaved); }},
      {kEmptyRectId,
       [](Self& s) -> COLLAB_VALUE {
         // Cleared on each read, so a reader that wrote through the address cannot change what the
         // next one sees.
         s.m_emptyRect = TrectBase();
         return CollabAddress(&s.m_emptyRect);
       }},
      {kIMdeskewResolution, nullptr},
      {kIMdeskewSize, nullptr},
      {kIMdeskewMargin, nullptr},
      {kIMspeedModeRect, [](Self& s) -> COLLAB_VALUE { return CollabAddress(&s.m_speedModeRect); }},
      {kIMpercentScaleDefault,
       [](Self& s) -> COLLAB_VALUE { return DoubleToFix(100.0 * s.m_defaultScale); }},
      {kIMcurrentPhoto, [](Self& s) -> COLLAB_VALUE { return s.m_currentPhoto; }},
      {kIMnumberOfPhotos, [](Self& s) -> COLLAB_VALUE { return s.totalPhotos(); }},
      {kIMaddPhotoRect, nullptr},
      {kIMdeleteCurrentPhoto, nullptr},
      {kIMdeletePhotoState, nullptr},
      {kIMphotoIndexRect,
       [](Self& s) -> COLLAB_VALUE {
         // The photo is the one m_queryPhoto names on the current page. Without a record the
         // answer is 0 instead of an address, so readers must test it before use. The separate
         // m_photoAnswer keeps this query from overwriting m_answer.
         SelRegion* r = s.record(s.currentPage(), s.m_queryPhoto);
         if (r == nullptr) return 0;
         s.m_photoAnswer = s.rotateToView(r->windowSelection);
         return CollabAddress(&s.m_photoAnswer);
       }},
      {kIMaddAnalysisRect, nullptr},
      {kIMaddAnalysisSkew, nullptr},
      {kIMaddAnalysisType, nullptr},
      {kIMphotoIndex, [](Self& s) -> COLLAB_VALUE { return s.m_queryPhoto; }},
  };
  return answers;
}

COLLAB_VALUE TselMap::CoPublisherGetValue(COLLAB_MSG id) {
  // Looks the id up in the same table the constructor publishes from, so the published ids and
  // their answers stay in step.
  return CollabAnswerOf(Answers(), id, *this);
}

std::int32_t TselMap::selectionPixels(bool viewWidth) {
  const std::int32_t units = m_units;
  // The unit is switched to 4 only for the conversion below and put back before returning. An
  // early return added in between would leave the map answering all lengths in the wrong unit.
  m_units = 4;
  // True when the bed's width is wanted: a view width unturned, or a view height after a quarter
  // turn. The other two combinations take the bed's height.
  const bool width = viewWidth != quarterTurned();
  // Lengths are held in 300ths of an inch, so 1500 with a keep factor of 1 is 5 inches before
  // conversion. The final cast drops any fraction rather than rounding.
  const double length = width ? m_outWidth * m_keepX : m_outHeight * m_keepY;
  const double pixels = inchesToUnits(length / 300.0);
  m_units = units;
  return static_cast<std::int32_t>(pixels);
}

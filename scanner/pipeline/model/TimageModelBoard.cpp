// The image model on the board: its published answers, the values put to
// it and the messages it hears.

#include "scanner/pipeline/model/TimageModel.h"
#include "scanner/pipeline/model/TimageModelParts.h"

#include "platform/carbon/Timer.h"
#include "scanner/device/Tsource.h"
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/model/TnoRescanCache.h"
#include "scanner/pipeline/model/TpageAnalysis.h"
#include "scanner/pipeline/stages/TcacheSpool.h"
#include "scanner/pipeline/stages/TconvFor2400.h"
#include "scanner/pipeline/stages/Tcrop.h"
#include "scanner/pipeline/stages/TgeomMap.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "scanner/pipeline/stages/TunCompress.h"
#include "scanner/services/KivraErrors.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace orv::model {

using namespace image_model;

// ---- The board -------------------------------------------------------------

// The published ids in the order they are published, each with its answer
// (none: the id answers 0).
const std::vector<TimageModel::Answer>& TimageModel::Answers() {
  // Built once, on the first call. Entries with nullptr are mostly ids used as messages, but
  // kIMprogressLines also takes puts and still reads back 0.
  static const std::vector<Answer> answers = {
      {kIMtimeSlice, [](TimageModel& s) -> COLLAB_VALUE { return s.m_timeSlice; }},
      {kIMscanMode,
       [](TimageModel& s) -> COLLAB_VALUE {
         // These numbers are not the PassState values: state 3 reads as 16 and state 5 as 2. Code
         // that tests kIMscanMode must use the numbers given here.
         switch (s.m_state) {
           case kPassRefresh:
             return 4;
           case kPassAnalysis:
             return 16;
           case kPassPreview:
             return 1;
           case kPassFinal:
             return 2;
           default:
             return 0;
         }
       }},
      {kIMhasPreview, [](TimageModel& s) -> COLLAB_VALUE { return s.m_hasPreview; }},
      {kIMpreviewMode, [](TimageModel& s) -> COLLAB_VALUE { return s.m_previewMode; }},
      {kIMprogressTotal, [](TimageModel& s) -> COLLAB_VALUE { return s.m_progressTotal; }},
      {kIMlinesDone, [](TimageModel& s) -> COLLAB_VALUE { return s.m_linesDone; }},
      {kIMprogressLines, nullptr},
      {kIMautoExpose, nullptr},
      {kIMautoExposureEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoExposure; }},
      {kIMautoColor, nullptr},
      {kIMautoColorEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoColor; }},
      {kIMautoType, nullptr},
      {kIMautoTypeEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoType; }},
      {kIMautoThreshold, nullptr},
      {kIMautoThresholdEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoThreshold; }},
      {kIMpaletteNeeded, nullptr},
      {kIMenhancedColorEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_enhancedColor; }},
      {kIMautoFadedColorEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_fadedColor; }},
      {kIMkodachromeEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_kodachrome; }},
      {kIMs3lReflectiveEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_s3lReflective; }},
      {kIMs3lTMAEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_s3lTma; }},
      {kIMskipAnalysis, [](TimageModel& s) -> COLLAB_VALUE { return s.m_skipAnalysis; }},
      {kIMpreviewWidth, [](TimageModel& s) -> COLLAB_VALUE { return s.m_previewWidth; }},
      {kIMpreviewHeight, [](TimageModel& s) -> COLLAB_VALUE { return s.m_previewHeight; }},
      {kIMpreviewEndedEarly, nullptr},
      {kIMpixelValue,
       [](TimageModel& s) -> COLLAB_VALUE {
         // Hands out the address of the model's own pixel, so a later put or read changes what the
         // holder sees. It is 0 until a kIMreadPixel has succeeded.
         return s.m_pixelValid != 0 ? CollabAddress(&s.m_pixel) : 0;
       }},
      {kIMreadPixel,
       [](TimageModel& s) -> COLLAB_VALUE {
         // Reading this id does the work. A caller puts the pixel record under kIMpixelValue,
         // reads kIMreadPixel to sample it, and then reads kIMpixelValue for the result.
         s.m_pixelValid = s.getPixel(s.m_pixel) != 0 ? 1 : 0;
         return s.m_pixelValid;
       }},
      {kIMbedHeight, [](TimageModel& s) -> COLLAB_VALUE { return DoubleToFix(s.m_bedHeight); }},
      {kIMbedWidth, [](TimageModel& s) -> COLLAB_VALUE { return DoubleToFix(s.m_bedWidth); }},
      {kIMfinalResolution, [](TimageModel& s) -> COLLAB_VALUE { return s.m_finalResolution; }},
      {kIMpercentDone, [](TimageModel& s) -> COLLAB_VALUE { return s.percentComplete(); }},
      {kIMisBusy, [](TimageModel& s) -> COLLAB_VALUE { return s.stillWorking() ? 1 : 0; }},
      {kIMscanRect,
       [](TimageModel& s) -> COLLAB_VALUE {
         return s.m_geom != nullptr ? CollabAddress(s.m_geom->getSelectionRect()) : 0;
       }},
      {kIMscanOffset,
       [](TimageModel& s) -> COLLAB_VALUE {
         // Refreshed from the geometry at each read. Without geometry the address still comes
         // back, with whatever offset was stored last, unlike kIMscanRect, which then answers 0.
         if (s.m_geom != nullptr) s.m_geom->getOffsetXY(s.m_scanOffset);
         return CollabAddress(&s.m_scanOffset);
       }},
      {kIMpassAborted, nullptr},
      {kIMdefaultFinalBinaryRes,
       [](TimageModel& s) -> COLLAB_VALUE { return s.m_defaultBinaryRes; }},
      {kIMdefaultFinalContoneRes,
       [](TimageModel& s) -> COLLAB_VALUE { return s.m_defaultContoneRes; }},
      {kIMdefaultFinalXPAResolution,
       [](TimageModel& s) -> COLLAB_VALUE { return s.m_defaultXpaRes; }},
      {kIMdefaultProfileResolution,
       [](TimageModel& s) -> COLLAB_VALUE { return s.m_defaultProfileRes; }},
      {kIMautoCropEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoCrop; }},
      {kIMautoStraightenEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoStraighten; }},
      {kIMautoDeskewEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoDeskew; }},
      {kIMautoSelectEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoSelect; }},
      {kIMmultiPhotoEnabled, [](TimageModel& s) -> COLLAB_VALUE { return s.m_multiPhoto; }},
      {kIMdevicePercent, [](TimageModel& s) -> COLLAB_VALUE { return s.m_devicePercent; }},
      {kIMthermometerStatus, [](TimageModel& s) -> COLLAB_VALUE { return s.m_thermometerStatus; }},
      {kIMautoExposeLocked, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoExposeLocked; }},
      {kIMautoColorLocked, [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoColorLocked; }},
      {kIMautoThresholdLocked,
       [](TimageModel& s) -> COLLAB_VALUE { return s.m_autoThresholdLocked; }},
  };
  return answers;
}

COLLAB_VALUE TimageModel::TIMgetValue(COLLAB_MSG id) {
  return CollabAnswerOf(Answers(), id, *this);
}

// Stores without posting. resolutionNotice writes three of the same slots and does post.
void TimageModel::putDefaultResolution(std::int32_t& slot, COLLAB_VALUE value) {
  slot = Clamp(value);
}

// Takes a value put under one of the model's ids. Most cases store a setting; a few also raise or
// drop requests, correct the value or post to others. Ids without a case, such as kIMscanMode,
// change nothing in the model.
void TimageModel::TIMputValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const std::int32_t v = CollabInt(value);
  // Keeps the low eight bits of v, so flag settings are expected to be small numbers such as 0 and
  // 1.
  const auto flag = static_cast<std::uint8_t>(v);
  switch (id) {
    case kIMtimeSlice:
      m_timeSlice = v;
      // With a slice of 0 the test elapsed() < m_timeSlice in Idle would fail at once, and a
      // refresh or analysis would never move. The value becomes 1, and the post lets holders of
      // the setting read the corrected one.
      if (v <= 0) {
        m_timeSlice = 1;
        Post(kIMtimeSlice);
      }
      break;
    case kIMscanRect:
      // The value is the address of a record that must be alive during the call; 0 is ignored.
      if (m_geom != nullptr && value != 0)
        m_geom->putSelectionRect(*CollabRecord<TrectBase>(value));
      break;
    case kIMscanOffset:
      if (m_geom != nullptr && value != 0) m_geom->putOffsetXY(*CollabRecord<Tpoint>(value));
      break;
    case kIMpreviewWidth:
      // A size of 0 or less is ignored. This sets the model's number only and does not resize the
      // geometry.
      if (v > 0) m_previewWidth = v;
      break;
    case kIMpreviewHeight:
      if (v > 0) m_previewHeight = v;
      break;
    case kIMbedWidth:
      m_bedWidth = FixToDouble(v);
      break;
    case kIMbedHeight:
      m_bedHeight = FixToDouble(v);
      // Mode 2 is a final pass, whose setup is worked out again for the new bed. A width put does
      // not do this, so when both change during a final pass the width has to come first.
      if (GetInt(kIMscanMode) == 2) setupFinal();
      break;
    case kIMdefaultFinalContoneRes:
      putDefaultResolution(m_defaultContoneRes, value);
      break;
    case kIMdefaultFinalBinaryRes:
      putDefaultResolution(m_defaultBinaryRes, value);
      break;
    case kIMdefaultFinalXPAResolution:
      putDefaultResolution(m_defaultXpaRes, value);
      break;
    case kIMdefaultProfileResolution:
      putDefaultResolution(m_defaultProfileRes, value);
      break;
    case kIMfinalResolution:
      putFinalResolution(v);
      break;
    case kIMpercentDone:
      // Only 0 has an effect: it starts the progress counters again. Other values are ignored.
      if (v == 0) m_progressLines = m_devicePercent = m_thermometerStatus = 0;
      break;
    case kIMpixelValue:
      // Gives the pixel to be sampled by the next kIMreadPixel. Whether the pixel counts as valid
      // does not change until that read.
      if (value != 0) m_pixel = *CollabRecord<Tpixel>(value);
      break;
    case kIMautoCropEnabled:
      m_autoCrop = flag;
      // The setting and its request move together: switching crop on asks for a pass over the
      // preview, and switching it off withdraws one still waiting.
      m_request[kAutoCrop] = v != 0;
      break;
    case kIMprogressTotal:
      // Marks the total as given by a caller. A put of 0 lines below takes the mark away but
      // leaves the total, so a new count puts the lines first and the total after.
      m_progressTotalSet = 1;
      m_progressTotal = v;
      break;
    case kIMprogressLines:
      m_progressLines = v;
      if (v == 0) m_progressTotalSet = 0;
      break;
    case kIMthermometerStatus:
      m_thermometerStatus = v;
      break;
    case kIMdevicePercent:
      m_devicePercent = v;
      break;
    case kIMautoStraightenEnabled:
      m_autoStraighten = flag;
      m_request[kAutoStraighten] = v != 0;
      break;
    case kIMautoDeskewEnabled:
      m_autoDeskew = flag;
      // Deskew and straighten share one request, so the last put of either decides whether it
      // stands.
      m_request[kAutoStraighten] = v != 0;
      break;
    case kIMautoSelectEnabled:
      m_autoSelect = flag;
      break;
    case kIMautoExposureEnabled:
      m_autoExposure = flag;
      // Switching exposure off withdraws its request, but switching it on raises none; that takes
      // a kIMautoExpose message.
      if (v == 0) m_request[kAutoExposure] = 0;
      break;
    case kIMautoColorEnabled:
      m_autoColor = flag;
      break;
    case kIMautoTypeEnabled:
      m_autoType = flag;
      break;
    case kIMautoThresholdEnabled:
      m_autoThreshold = flag;
      break;
    case kIMenhancedColorEnabled:
      m_enhancedColor = flag;
      break;
    case kIMkodachromeEnabled:
      m_kodachrome = flag;
      break;
    case kIMs3lReflectiveEnabled:
      m_s3lReflective = flag;
      break;
    case kIMs3lTMAEnabled:
      m_s3lTma = flag;
      break;
    case kIMmultiPhotoEnabled:
      m_multiPhoto = flag;
      break;
    case kIMautoFadedColorEnabled:
      // Acts on a change only, so putting the same value twice does not reset the colours again.
      // The new flag is stored before the posts, and the resets come before the new exposure
      // request.
      if (flag != m_fadedColor) {
        m_fadedColor = flag;
        Post(kIMresetColorMatrix);
        Post(kIMresetColor);
        Post(kIMresetExposure);
        if (m_autoExposure != 0) Post(kIMautoExpose);
      }
      break;
    case kIMskipAnalysis:
      m_skipAnalysis = flag;
      // Drops what is waiting now. Faded colour, crop and straighten requests stay, and this case
      // does not stop a pass already running.
      if (v != 0) {
        for (Request r : {kAutoExposure, kAutoColor, kAutoType, kAutoThreshold, kPalette}) {
          m_request[r] = 0;
        }
      }
      break;
    case kIMautoExposeLocked:
      m_autoExposeLocked = flag;
      break;
    case kIMautoColorLocked:
      m_autoColorLocked = flag;
      break;
    case kIMautoThresholdLocked:
      m_autoThresholdLocked = flag;
      break;
    case kIMpreviewMode:
      m_previewMode = v;
      break;
    default:
      break;
  }
}

// Touches no other pass. A request that arrives during a preview scan or an analysis leaves it
// running and waits for Idle to find the model idle.
void TimageModel::endRefresh() {
  if (m_state == kPassRefresh) term(false);
}

// Posts the messages and does not set the flags itself, so the requests pass the lock tests in
// TIMreceiveMessage: with m_autoColorLocked at 1 the colour post raises no request here.
void TimageModel::analysisPosts() {
  if (m_autoColor != 0) Post(kIMautoColor);
  if (m_autoExposure != 0) Post(kIMautoExpose);
  if (m_autoThreshold != 0) Post(kIMautoThreshold);
}

// Takes over a default resolution announced on the board. With the slot at 200, a notice of 300
// stores 300 and posts; a second 300, or a 0, does nothing. The slot is written before the post,
// so listeners read the new value.
void TimageModel::resolutionNotice(std::int32_t& slot, COLLAB_MSG id, COLLAB_MSG post) {
  const std::int32_t v = GetInt(id);
  if (v != 0 && v != slot) {
    slot = v;
    Post(post);
  }
}

// Fits the geometry to a page taken from the cache, whose size is counted at 300 lines per inch.
// With a final resolution of 200 and a scale of 100 percent, a width of 2550 becomes 2550 * 200 /
// 300 = 1700; at 50 percent it becomes 850.
void TimageModel::cachedPageChanged() {
  double w = GetInt(kIMcachedPageWidth);
  double h = GetInt(kIMcachedPageHeight);
  // The scale is a fixed-point percentage: 50 gives s = 0.5.
  const double s = FixToDouble(GetInt(kIMpercentScale)) / 100;
  const std::int32_t r = m_finalResolution;
  if (!(r == 300 && s == 1.0)) {
    w = Trunc(w * r / 300 * s);
    h = Trunc(h * r / 300 * s);
  }
  if (m_geom != nullptr) m_geom->putWidthHeight(Trunc(w), Trunc(h));
  // When a preview exists, the size just given to the geometry stands.
  if (m_hasPreview != 0) return;
  if (GetInt(kIMautoCropEnabled) != 0 ||
      ((GetInt(kIMautoStraightenEnabled) != 0 || GetInt(kIMautoDeskewEnabled) != 0) &&
       GetInt(kIManalysisSkew) != 0)) {
    w = Trunc(w * s + 0.5);
    h = Trunc(h * s + 0.5);
  }
  if (m_geom != nullptr) m_geom->putWidthHeight(Trunc(w), Trunc(h));
}

// Works only while kIMsuppressProgress is set. It then calls Idle in a loop, so the message does
// not return until the running pass has ended.
void TimageModel::finishPass() {
  if (GetInt(kIMsuppressProgress) == 0) return;
  while (m_state != kPassIdle) Idle();
  // The requests are set from the settings, so one whose setting is off is dropped. They are
  // written directly, without the lock tests that the messages go through.
  m_request[kAutoColor] = m_autoColor;
  m_request[kFadedColor] = m_fadedColor;
  if (m_autoColor != 0) Post(kIMautoColor);
  if (m_fadedColor != 0) Post(kIMdoFadedColor);
  if (m_autoExposure != 0) {
    m_request[kAutoExposure] = 1;
    Post(kIMautoExpose);
  }
  // Cleared after the posts, so a request of these three kinds that a listener raised in answer is
  // dropped as well.
  m_request[kAutoType] = m_request[kAutoThreshold] = m_request[kPalette] = 0;
  while (m_state != kPassIdle) Idle();
}

// Turns board messages into flags, for the most part. The passes themselves are opened by Idle on
// a later tick, which is why most cases end a running refresh and then only mark a request.
void TimageModel::TIMreceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMstartUp:
      startUp();
      return;
    case kIMshutDown:
      shutDown();
      return;
    case kIMidle:
      if (m_inIdle) return;
      m_inIdle = true;
      Idle();
      m_inIdle = false;
      return;
    case kIMpreviewScan:
    case kIMzoomScan:
      endRefresh();
      m_previewScanRequested = 1;
      return;
    case kIMrefreshPreview:
      endRefresh();
      // Refreshes count only after kIMpreviewRequested has been heard. The refresh that was
      // running is ended in any case, and the new one starts from the top.
      if (m_previewEverRequested != 0) m_refreshRequested = 1;
      return;
    case kIMpreviewRequested:
      m_previewEverRequested = 1;
      return;
    case kIMautoExpose:
      endRefresh();
      // A lock holds back the request, but the running refresh has already been ended by then.
      if (m_autoExposeLocked == 0) m_request[kAutoExposure] = 1;
      return;
    case kIMautoColor:
      endRefresh();
      if (m_autoColorLocked == 0) m_request[kAutoColor] = 1;
      return;
    case kIMautoType:
      // Tested before endRefresh, so with the setting off a running refresh goes on undisturbed.
      if (GetInt(kIMautoTypeEnabled) == 0) return;
      endRefresh();
      m_request[kAutoType] = 1;
      return;
    case kIMautoThreshold:
      endRefresh();
      if (m_autoThresholdLocked == 0) m_request[kAutoThreshold] = 1;
      return;
    case kIMpaletteNeeded:
      endRefresh();
      m_request[kPalette] = 1;
      return;
    case kIMautoCropEnabled:
      endRefresh();
      m_request[kAutoCrop] = 1;
      return;
    case kIMautoStraightenEnabled:
    case kIMautoDeskewEnabled:
      endRefresh();
      m_request[kAutoStraighten] = 1;
      return;
    case kIMimageType:
      // A preview scan under the earlier type is closed before coordinateImageType runs. The
      // analysis posts come after it and need a preview to work on.
      if (m_state == kPassPreview) term(false);
      coordinateImageType();
      if (m_hasPreview != 0) analysisPosts();
      // While this is set, a new selection or a tone control change asks for a new palette as
      // well.
      m_paletteTracking = GetInt(kIMimageType) == 4 && GetInt(kIMpaletteType) == 3;
      if (m_paletteTracking != 0) Post(kIMpaletteNeeded);
      return;
    case kIMwindowSelectionRect:
      if (m_hasPreview == 0) return;
      analysisPosts();
      if (m_paletteTracking != 0) Post(kIMpaletteNeeded);
      return;
    case kIMxpaScanEnabled:
      // Palette passes now have to wait for a new preview. Analysis can still start if
      // kIMcacheValid is set.
      m_hasPreview = 0;
      return;
    case kIMwindowErase:
      m_hasPreview = 0;
      Post(kIMdropCachedPreview);
      return;
    case kIMpassAborted:
      // Idle posts this message after failures too, when the pass may already be closed, so term
      // is called only if one is still open.
      if (m_state != kPassIdle) term(false);
      return;
    case kIMerrorCode:
      // Setting the code back to 0 ends nothing. Any other code closes the pass and drops a
      // waiting scan or refresh; the analysis requests are cleared at the end of Idle.
      if (GetInt(kIMerrorCode) == 0) return;
      term(false);
      if (GetInt(kIMadfEnabled) != 0) Post(kIMadfAbortStack);
      m_refreshRequested = m_previewScanRequested = 0;
      return;
    case kIMdefaultContoneResolution:
      resolutionNotice(m_defaultContoneRes, id, kIMdefaultFinalContoneRes);
      return;
    case kIMspfTmaResolution:
      resolutionNotice(m_defaultXpaRes, id, kIMdefaultFinalXPAResolution);
      return;
    case kIMdefaultADFResolution:
      resolutionNotice(m_defaultProfileRes, id, kIMdefaultProfileResolution);
      return;
    case kIMpercentScale: {
      // A new scale can change which final resolution is allowed. The result is stored directly
      // and posted only when it differs.
      const std::int32_t r = checkFinalResolution(m_finalResolution);
      if (r != m_finalResolution) {
        m_finalResolution = r;
        Post(kIMfinalResolution);
      }
      return;
    }
    case kIMcachedPageChanged:
      cachedPageChanged();
      return;
    case kIMsavePhotoState:
      SaveState(GetInt(kIMcurrentPageADFMultiPagePreview), GetInt(kIMcurrentPhoto));
      return;
    case kIMrestorePhotoState: {
      const std::int32_t page = GetInt(kIMcurrentPageADFMultiPagePreview);
      const std::int32_t photo = GetInt(kIMcurrentPhoto);
      // A page loaded from the cache with its state kept was previewed, even
      // when a later pass (the feeder found empty after the last sheet)
      // erased the window.
      if (m_hasPreview == 0 && GetInt(kIMpageFromCache) != 0 && HasState(page, photo)) {
        m_hasPreview = 1;
      }
      RestoreState(page, photo);
      return;
    }
    case kIMresetPageInfo:
      // In multi-photo mode the waiting requests stay as they are. Otherwise they are rebuilt from
      // the settings, so a new page gets the same automatic passes; the palette follows
      // m_paletteTracking. The kept photo states are deleted in both cases.
      if (m_multiPhoto == 0) {
        m_request[kAutoExposure] = m_autoExposure;
        m_request[kAutoColor] = m_autoColor;
        m_request[kFadedColor] = m_fadedColor;
        m_request[kAutoType] = m_autoType;
        m_request[kAutoThreshold] = m_autoThreshold;
        m_request[kPalette] = m_paletteTracking;
        m_request[kAutoCrop] = m_autoCrop;
        m_request[kAutoStraighten] = m_autoStraighten != 0 || m_autoDeskew != 0;
      }
      DeletePageInfo();
      return;
    case kIMdeletePhotoState:
      DeleteCurrentPhoto();
      return;
    case kIMfinishPass:
      finishPass();
      return;
    case kIMcancelAutoRequests:
      // Faded colour and palette requests are not withdrawn by this message.
      for (Request r :
           {kAutoExposure, kAutoColor, kAutoType, kAutoThreshold, kAutoCrop, kAutoStraighten}) {
        m_request[r] = 0;
      }
      return;
    default:
      if (ToneControl(id) && m_paletteTracking != 0) Post(kIMpaletteNeeded);
      // These settings close a preview scan that is under way, while other passes go on. For
      // example, 20308 closes it, but 20302 and 20312 lie outside the tested numbers and do not.
      if (m_state == kPassPreview && (id == kIMphotoNegativeEnabled || id == 20301 ||
                                      (id >= 20303 && id <= 20311) || id == 20313)) {
        term(false);
      }
      return;
  }
}

}  // namespace orv::model

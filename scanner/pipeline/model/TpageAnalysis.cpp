/*
 * Runs image finding over scanned lines and keeps the results for each page. Board messages drive
 * it: kIMpreviewStart arms a pass, kIMpassBegin decides whether to bypass it, postInit sets up the
 * engine and getImage feeds it. kIMpassIdle, or an earlier read of the result, then starts
 * DoCropAndDeskew. fState gates these steps: 0 is armed, 1 begun, 2 lines delivered, 3 analysing
 * or aborted, 6 finished. Results gather in the parallel vectors fRects, fSkews and fTypes, which
 * SaveState and RestoreState copy to and from the page records.
 */
#include "scanner/pipeline/model/TpageAnalysis.h"

#include "scanner/pipeline/Tbuffer.h"

#include <cstring>
#include <cwchar>

namespace {

using orv::finding::InterframeGap;
using orv::finding::RegionTypedef;
using orv::finding::Vardeen;

const COLLAB_MSG kPublished[] = {kIMsendAnalysisRects, kIMautoCropScanType, kIManalysisMode,
                                 kIManalysisCropRect,  kIManalysisPageRect, kIManalysisSkew,
                                 kIManalysisLidColor,  kIManalysisDone,     kIMinterframeGapColor};
const COLLAB_MSG kHeard[] = {
    kIMpreviewStart,      kIMpassBegin,      kIMprepareFinal,      kIMpassIdle,
    kIMpassAborted,       kIMzoom,           kIMautoCropEnabled,   kIMautoStraightenEnabled,
    kIMautoDeskewEnabled, kIMsavePhotoState, kIMrestorePhotoState, kIMresetPageInfo,
    kIMdeletePhotoState};
const COLLAB_MSG kUpdated[] = {kIMautoSelectEnabled, kIMxpaScanEnabled, kIMlidColor};

bool OneBit(IMAGE_TYPE type) { return type == 24 || type == 26; }

std::int32_t Scale(std::int32_t v, double factor) { return static_cast<std::int32_t>(v * factor); }

}  // namespace

TpageAnalysis::TpageAnalysis(cCollabMap* board)
    : TransformSW(board), fEngine(orv::finding::MakeVardeen()) {
  Set(Vardeen::kClientMode, 1);
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
  for (COLLAB_MSG id : kUpdated) CoSubscribeAndUpdate(id);
}

TpageAnalysis::~TpageAnalysis() {
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

void TpageAnalysis::Set(std::int32_t number, std::intptr_t value) {
  if (fEngine != nullptr) fEngine->SetParameter(number, value);
}

void TpageAnalysis::Narrow(COLLAB_VALUE wide, char* out, std::size_t size) {
  const auto* text = reinterpret_cast<const wchar_t*>(wide);
  if (text == nullptr) {
    std::strncpy(out, "Unknown", size - 1);
    out[size - 1] = 0;
    return;
  }
  std::size_t i = 0;
  // The loop leaves room for the terminator, so a 128-byte buffer takes at most 127 characters.
  // Anything outside 1 to 127 becomes a question mark, which keeps the output plain ASCII.
  for (; i + 1 < size && text[i] != 0; ++i) {
    out[i] = text[i] > 0 && text[i] < 128 ? static_cast<char>(text[i]) : '?';
  }
  out[i] = 0;
}

// Bypass and armed are set as opposites here. The stage works if cropping, deskewing or automatic
// selection is wanted, and steps aside when all three are off.
void TpageAnalysis::DecidePassThrough() {
  fBypass = Idle() ? 1 : 0;
  fArmed = fBypass == 0 ? 1 : 0;
}

// ---- The pass ---------------------------------------------------------------

std::int16_t TpageAnalysis::postInit() {
  // One-bit input is bypassed whatever the settings, since getImage hands its strips to the engine
  // as 16-bit samples.
  if (fBypass != 0 || OneBit(fInputMap.fType)) {
    fBypass = 1;
    return 0;
  }
  if (fArmed == 0) return 0;
  fOutputMap = fInputMap;
  fLines = 0;
  fBypass = 0;
  fAdfPresent = static_cast<std::uint8_t>(Int(kIMadfAvailable));
  fAdfPhotoMode = 0;
  if (fAdfPresent != 0) {
    fAdfPhotoMode = static_cast<std::uint8_t>(Int(kIMadfPhotoMode));
    // With a feeder in photo mode the lid colour is fixed at 240. Without a feeder fLidColor keeps
    // the value last received from the board.
    fLidColor = fAdfPhotoMode != 0 ? 240 : Int(kIMlidColor);
  }
  fDone = -1;
  fPageWidth = fInputMap.fWidth;
  fPageHeight = fInputMap.fHeight;
  std::int32_t depth = 0;
  // Types not listed leave the depth at 0. The engine is given half of it, so type 9 passes 24.
  if (fInputMap.fType == 19) depth = 16;
  if (fInputMap.fType == 9) depth = 48;
  if (fInputMap.fType == 12) depth = 8;
  fMaxResolution = Int(kIMxpaScanEnabled) != 0 ? 150 : 100;
  if (!Idle()) {
    Set(2, fInputMap.fWidth);
    Set(3, fInputMap.fHeight);
    Set(4, depth / 2);
    Set(5, fInputMap.fXResolution);
    Set(7, fAdfPhotoMode != 0 ? 1 : 0);
    Set(8, fAnalysisMode);
    Set(1, fAutoCropScanType);
    Set(61, Int(kIMadfEnabled));
    Set(62, Int(kIMuseADFDuplex));
    Set(63, Int(kIMxpaScanEnabled));
    Set(65, Int(kIMphotoNegativeEnabled));
    Set(66, Int(kIMlidColor));
    Set(67, Int(kIMmultiPhotoEnabled));
    Set(70, Int(kIMadfType));
    Set(71, Int(kIMhwADFYExtentPixel));
    Set(72, Int(kIMadfPhotoMode));
    Set(75, Int(kIMadfAvailable));
    Set(76, Int(kIMxpaReady));
    Set(73, Int(kIMexclusionAreaCount));
    Set(74, CoGetValue(kIMexclusionAreas));
    // The profile's configuration text, copied whole with a terminator;
    // none sets null (the engine's parameters outlive this stage, and an
    // earlier run's text is gone with its stage).
    const std::int32_t n = Int(kIMrcfDataSize);
    const auto* rcf = reinterpret_cast<const char*>(CoGetValue(kIMrcfData));
    if (n > 0 && rcf != nullptr) {
      fRcfText.assign(rcf, rcf + n);
      fRcfText.push_back(0);
      Set(77, reinterpret_cast<std::intptr_t>(fRcfText.data()));
    } else {
      Set(77, 0);
    }
    Narrow(CoGetValue(kIMhwModelString), fModelName, sizeof fModelName);
    Narrow(CoGetValue(kIMxpaModelString), fXpaModelName, sizeof fXpaModelName);
    Set(68, reinterpret_cast<std::intptr_t>(fModelName));
    Set(69, reinterpret_cast<std::intptr_t>(fXpaModelName));
    // Init follows the parameters, so the engine starts with this pass's size, resolution and
    // texts already set.
    if (fEngine != nullptr) fEngine->Init();
  }
  // DoCropAndDeskew only appends to these vectors, so without clearing them the last pass's
  // regions would be counted among the new ones.
  fRects.clear();
  fSkews.clear();
  fTypes.clear();
  fTotalRects = 0;
  return 0;
}

std::int16_t TpageAnalysis::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0 || OneBit(fInputMap.fType)) return TransformSW::getImage(count, out);
  // The base class fills the buffer first, because both the line count and the data given to the
  // engine are its results.
  const std::int16_t result = TransformSW::getImage(count, out);
  const std::int32_t lines = count != nullptr ? *count : 0;
  fLines += lines;
  if (fEngine != nullptr && out != nullptr) {
    fEngine->ImageStrip16(reinterpret_cast<const std::uint16_t*>(out->data()), lines);
  }
  // Only state 2 lets kIMpassIdle or a read of the crop rectangle or skew start the analysis. A
  // pass in which no strip was asked for stays in state 1 and is not analysed.
  fState = 2;
  return result;
}

std::int16_t TpageAnalysis::postTerm() {
  if (fEngine != nullptr) fEngine->Term();
  return 0;
}

// ---- Analysis ---------------------------------------------------------------

void TpageAnalysis::DoCropAndDeskew() {
  // Leaving state 2 before anything is posted matters: a listener that reads the crop rectangle
  // during kIManalysisDone would otherwise start the analysis again from inside itself.
  fState = 3;
  // ConvertCropRect replaces the -1 in fDone with a width, so a second call in the same pass stops
  // here. If no region was found fDone stays -1, and state 6 alone holds back the later reads.
  if (Idle() || fDone != -1) {
    fState = 6;
    return;
  }
  if (fEngine != nullptr) fEngine->DoAnalysis();
  CoPostMessage(kIManalysisDone);
  fTotalRects = 0;
  if (fEngine != nullptr) {
    const std::intptr_t found = fEngine->GetParameter(Vardeen::kRegionCount);
    // A negative count would turn into a huge unsigned number, so anything not above zero becomes
    // 0. Without an engine the count also stays 0, which is why the loop below can use fEngine
    // without a test.
    fTotalRects = found > 0 ? static_cast<std::uint32_t>(found) : 0;
  }
  for (std::uint32_t i = 0; i < fTotalRects; ++i) {
    RegionTypedef region;
    fEngine->GetRegion(static_cast<std::int32_t>(i), &region);
    fRects.push_back(
        ConvertCropRect(Trect(region.top, region.left, region.bottom, region.right), region.skew));
    fSkews.push_back(region.skew);
    fTypes.push_back(region.uiImageType);
  }
  // No region: nothing to crop to and nothing to straighten.
  fCropRect = fRects.empty() ? Trect() : fRects.front();
  // In multi-photo mode the skews travel with the individual photos through SendAnalysisRects, so
  // the single published skew is 0.
  fSkew = Int(kIMmultiPhotoEnabled) != 0 || fSkews.empty() ? 0.0 : fSkews.front();
  if (fSendRects != 0 && Int(kIMmultiPhotoEnabled) != 0) SendAnalysisRects();
  const auto* gaps =
      fEngine != nullptr
          ? reinterpret_cast<const InterframeGap*>(fEngine->GetParameter(Vardeen::kGaps))
          : nullptr;
  if (gaps != nullptr) {
    // The engine's gaps span prescan pixels; the saved photos they are
    // matched with count in 1/300 inch, as ConvertCropRect made them.
    const std::int32_t xres = fInputMap.fXResolution;
    for (int i = 0; i < 5; ++i) {
      // A slot whose edges are equal has no width and is skipped. At 100 dpi a gap from 50 to 60
      // is stored as 150 to 180. Gaps add up over passes until kIMresetPageInfo clears them.
      if (gaps[i].left == gaps[i].right) continue;
      InterframeGap gap = gaps[i];
      if (xres != 300 && xres > 0) {
        gap.left = Scale(gap.left, 300.0 / xres);
        gap.right = Scale(gap.right, 300.0 / xres);
      }
      fGaps.push_back(gap);
    }
  }
  fState = 6;
}

// Snaps a nearly full-page region to the page, converts it to 300 dpi and trims it if needed. At
// 100 dpi the margin is 2 pixels (2.5 cut off), so on a page 850 wide and 1100 high a region from
// 2 to 848 across, and as close to the edges down, becomes the whole page, then 2550 by 3300. The
// snap comes first because fPageWidth and fPageHeight are in scan pixels.
Trect TpageAnalysis::ConvertCropRect(Trect r, double) {
  std::int32_t w = fPageWidth;
  std::int32_t h = fPageHeight;
  const std::int32_t xres = fInputMap.fXResolution;
  const std::int32_t yres = fInputMap.fYResolution;
  const auto mx = static_cast<std::int32_t>(xres * 0.025);
  const auto my = static_cast<std::int32_t>(yres * 0.025);
  if (r.left <= mx && r.right >= w - mx && r.top <= my && r.bottom >= h - my) {
    r = Trect(0, 0, h, w);
  }
  if (xres != 300 && xres > 0) {
    const double f = 300.0 / xres;
    r.left = Scale(r.left, f);
    r.right = Scale(r.right, f);
    w = Scale(w, f);
  }
  if (yres != 300 && yres > 0) {
    const double f = 300.0 / yres;
    r.top = Scale(r.top, f);
    r.bottom = Scale(r.bottom, f);
    h = Scale(h, f);
  }
  if (fAutoCropScanType == 0 &&
      ((Int(kIMxpaScanEnabled) == 0 && Int(kIMxpaReady) != 0) || Int(kIMadfType) == 0)) {
    trimPhoto(r.left, r.top, r.right, r.bottom);
  }
  fPageRect = Trect(0, 0, h, w);
  // Besides holding a width, this marks the pass as analysed for the test at the start of
  // DoCropAndDeskew.
  fDone = r.right - r.left;
  return r;
}

// Adjusts the edges in place and must be called after the conversion to 300 dpi, because its
// constants count in that unit: 1260 is 4.2 inches and 15 is 0.05 inch. Without a feeder, or with
// a nonzero kIMadfType, it changes nothing.
void TpageAnalysis::trimPhoto(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                              std::int32_t& bottom) {
  if (fAdfPresent == 0) return;
  const bool feederType = Int(kIMadfType) != 0;
  if (fAdfPhotoMode == 0) {
    if (!feederType) {
      right -= 15;
      bottom -= 15;
    }
    return;
  }
  if (feederType) return;
  const auto inches = [](std::int32_t v) { return v / 300.0; };
  top = 30;
  if (inches(right) > 4.2) right = 1260;
  bottom -= 12;
  const double tall = inches(bottom - top);
  // For heights of about five inches only the left edge moves. Right 1260 with left 200 gives left
  // 240. Right 1200 with left 100 is 3.67 inches wide, so left becomes 159 and the width 1041.
  // Narrower ones just lose 9 pixels.
  if (tall > 4.7 && tall < 5.3) {
    if (right > 1230 && left <= 223) {
      left = 240;
    } else if (inches(right - left) > 3.48) {
      left = right - 1041;
    } else {
      left += 9;
    }
  }
  // Only for a page of at most 5.7 inches.
  const double page =
      fInputMap.fYResolution > 0 ? double(fPageHeight) / fInputMap.fYResolution : 0.0;
  if (page <= 5.7 && inches(bottom) > 5.1) bottom = 1530;
  // Measured again because bottom may just have been set to 1530. That leaves exactly 5 inches
  // below top 30, so a photo clamped above does not enter this second range.
  const double tall2 = inches(bottom - top);
  if (tall2 > 5.7 && tall2 < 6.3) {
    left += 9;
    right -= 9;
    if (inches(bottom) > 6.1) bottom = 1830;
  }
}

void TpageAnalysis::SendAnalysisRects() {
  CoPostMessage(kIMdeleteAllPhotos);
  CoPutValue(kIMselectionRect, 1);
  const bool autoType = Int(kIMautoTypeEnabled) != 0;
  for (std::uint32_t i = 0; i < fTotalRects && i < fRects.size(); ++i) {
    // The rectangle, skew and optional type are put on the board before kIMaddPhoto, so that they
    // are in place when the photo is announced. The three vectors must therefore share one index.
    CoPutValue(kIMaddAnalysisRect, static_cast<const TrectBase&>(fRects[i]));
    CoPutValue(kIMaddAnalysisSkew, DoubleToFix(fSkews[i]));
    if (autoType) CoPutValue(kIMaddAnalysisType, fTypes[i]);
    CoPostMessage(kIMaddPhoto);
  }
  CoPostMessage(kIMphotosAdded);
}

// Finds the gap that lies across the horizontal centre of the current photo, taken from the saved
// page record, so SaveState must have run for that page. A photo from 300 to 600 has its centre at
// 450 and matches a gap from 400 to 500, but not one starting at 450. The pointer refers to
// fGapReply, which the next match overwrites.
const std::uint16_t* TpageAnalysis::GetInterFrameGapValues() {
  if (fGaps.empty()) return nullptr;
  const std::int32_t page = Int(kIMcurrentPageADFMultiPagePreview);
  const std::int32_t photo = Int(kIMcurrentPhoto);
  if (page <= 0 || photo <= 0 || std::size_t(page) > fPages.size()) return nullptr;
  const AnalPage& record = fPages[std::size_t(page) - 1];
  if (std::size_t(photo) > record.rects.size()) return nullptr;
  const Trect& rect = record.rects[std::size_t(photo) - 1];
  const std::int32_t mid = (rect.left + rect.right) / 2;
  for (const InterframeGap& gap : fGaps) {
    if (gap.left < mid && mid < gap.right) {
      fGapReply = {0, static_cast<std::uint16_t>(gap.red), static_cast<std::uint16_t>(gap.green),
                   static_cast<std::uint16_t>(gap.blue)};
      return fGapReply.data();
    }
  }
  return nullptr;
}

// ---- Per-page records ---------------------------------------------------------

void TpageAnalysis::SaveState(std::int32_t page) {
  if (page <= 0) return;
  // Pages may be saved out of order: saving page 4 first creates empty records for pages 1 to 3.
  if (fPages.size() < std::size_t(page)) fPages.resize(std::size_t(page));
  fPages[std::size_t(page) - 1] = AnalPage{fRects, fSkews, fTypes};
}

void TpageAnalysis::RestoreState(std::int32_t page) {
  // Clearing comes before the range check, so a page without a record shows no rectangles rather
  // than those of the page before.
  fRects.clear();
  fSkews.clear();
  fTypes.clear();
  if (page <= 0 || std::size_t(page) > fPages.size()) return;
  const AnalPage& record = fPages[std::size_t(page) - 1];
  fRects = record.rects;
  fSkews = record.skews;
  fTypes = record.types;
}

// Edits the saved record alone; fRects keeps the photo until RestoreState is called. The board
// counts pages and photos from 1. Each vector is checked by itself before erasing, and all drop
// the same index to stay aligned.
void TpageAnalysis::DeleteCurrentPhoto() {
  const std::int32_t page = Int(kIMcurrentPageADFMultiPagePreview) - 1;
  const std::int32_t photo = Int(kIMcurrentPhoto) - 1;
  if (page < 0 || photo < 0 || std::size_t(page) >= fPages.size()) return;
  AnalPage& record = fPages[std::size_t(page)];
  if (std::size_t(photo) >= record.rects.size()) return;
  record.rects.erase(record.rects.begin() + photo);
  if (std::size_t(photo) < record.skews.size()) record.skews.erase(record.skews.begin() + photo);
  if (std::size_t(photo) < record.types.size()) record.types.erase(record.types.begin() + photo);
}

// ---- The board ----------------------------------------------------------------

COLLAB_VALUE TpageAnalysis::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMsendAnalysisRects:
      return fSendRects;
    case kIMautoCropScanType:
      return fAutoCropScanType;
    case kIManalysisMode:
      return fAnalysisMode;
    case kIManalysisCropRect:
      if (fBypass == 0 && fState == 2) DoCropAndDeskew();
      return CollabAddress(static_cast<const TrectBase*>(&fCropRect));
    case kIManalysisPageRect:
      return CollabAddress(static_cast<const TrectBase*>(&fPageRect));
    case kIManalysisSkew:
      // With straightening and deskewing both off, reading the skew does not start an analysis,
      // though reading the crop rectangle still can.
      if (fDeskewOff == 0 && fBypass == 0 && fState == 2) DoCropAndDeskew();
      return DoubleToFix(fSkew);
    case kIManalysisLidColor:
      return fLidColor;
    case kIManalysisDone:
      return fEngine != nullptr ? fEngine->GetParameter(Vardeen::kTemplateFormat) : 0;
    case kIMinterframeGapColor:
      return CollabAddress(GetInterFrameGapValues());
    default:
      return 0;
  }
}

void TpageAnalysis::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMsendAnalysisRects:
      fSendRects = static_cast<std::uint8_t>(value & 0xFF);
      break;
    case kIMautoCropScanType:
      fAutoCropScanType = CollabInt(value);
      break;
    case kIManalysisMode:
      fAnalysisMode = CollabInt(value);
      break;
    default:
      break;
  }
}

void TpageAnalysis::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMpreviewStart:
      fArmed = 1;
      fState = 0;
      fPageRect = fCropRect = Trect();
      break;
    case kIMpassBegin:
      // Only the first pass after kIMpreviewStart gets through. Later ones find another state and
      // leave the results alone.
      if (fState != 0) break;
      fState = 1;
      fDone = -1;
      fLines = 0;
      fPageRect = fCropRect = Trect();
      DecidePassThrough();
      break;
    case kIMprepareFinal:
      // A final pass is analysed only when there was no preview and no crop rectangle is known
      // yet; otherwise the lines just pass through.
      if (Int(kIMhasPreview) != 0 || (fCropRect.Height() > 0 && fCropRect.Width() > 0)) {
        fBypass = 1;
        fArmed = 0;
      } else {
        DecidePassThrough();
        fState = 1;
        fDone = -1;
      }
      break;
    case kIMpassIdle:
      if (fBypass != 0) break;
      // Set before the analysis, so that reads made while it runs cannot start another one. It
      // also makes a repeated kIMpassIdle harmless to the results.
      fBypass = 1;
      fArmed = 0;
      if (Int(kIMerrorCode) == 0 && fState == 2 && Int(kIMskipAnalysis) == 0) DoCropAndDeskew();
      break;
    case kIMpassAborted:
      fBypass = 1;
      fArmed = 0;
      // In state 3 neither kIMpassBegin nor a read does any analysis. kIMpreviewStart or
      // kIMprepareFinal has to open a new round first.
      fState = 3;
      break;
    case kIMzoom:
      fArmed = 0;
      fBypass = 1;
      fPageRect = fCropRect = Trect();
      break;
    case kIMautoCropEnabled:
      fAutoCropOff = Int(kIMautoCropEnabled) == 0 ? 1 : 0;
      break;
    case kIMautoStraightenEnabled:
      // Straightening and deskewing share one flag, which is set only when both are off. Turning
      // off one while the other is on keeps the skew.
      if (Int(kIMautoStraightenEnabled) == 0 && Int(kIMautoDeskewEnabled) == 0) {
        fDeskewOff = 1;
        fSkew = 0.0;
      } else {
        fDeskewOff = 0;
      }
      break;
    case kIMautoDeskewEnabled:
      fDeskewOff = Int(kIMautoDeskewEnabled) == 0 && Int(kIMautoStraightenEnabled) == 0 ? 1 : 0;
      break;
    case kIMautoSelectEnabled:
      fAutoSelect = static_cast<std::uint8_t>(CoGetValue(kIMautoSelectEnabled) & 0xFF);
      break;
    case kIMxpaScanEnabled:
      fBypass = Idle() ? 1 : 0;
      break;
    case kIMlidColor:
      fLidColor = Int(kIMlidColor);
      Set(66, fLidColor);
      break;
    case kIMsavePhotoState:
      SaveState(Int(kIMcurrentPageADFMultiPagePreview));
      break;
    case kIMrestorePhotoState:
      RestoreState(Int(kIMcurrentPageADFMultiPagePreview));
      break;
    case kIMresetPageInfo:
      fCropRect = Trect();
      fPages.clear();
      fGaps.clear();
      break;
    case kIMdeletePhotoState:
      DeleteCurrentPhoto();
      break;
    default:
      break;
  }
}

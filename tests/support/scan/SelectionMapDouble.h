#pragma once
// The engine's selection map as the image model meets it, made by the
// geometry stage through the engine's hook while a SelectionMapMaker
// lives. On kIMpreviewStart it erases the window, puts the whole bed as
// the scan rectangle (300-dpi units), the preview drawing size and (when
// the device cannot rescan or the no-rescan cache is active) the bed size,
// then posts kIMwindowSelectionRect and kIMpreviewScan. It answers the
// selection's size in pixels at the final resolution (kIMselectionPixel-
// Width and -Height).

#include "scanner/engine/SelMapHook.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace orv_test {

struct SelectionMapSettings {
  double bedWidth = 8.5;  // inches
  double bedHeight = 11.7;
  std::int32_t previewWidth = 85;  // the preview drawing size, pixels
  std::int32_t previewHeight = 117;
};

class SelectionMapDouble : public cCollaborator {
 public:
  SelectionMapDouble(cCollabMap* board, const SelectionMapSettings& settings)
      : cCollaborator(board), fSettings(settings) {
    CoSubscribe(kIMpreviewStart);
    CoPublish(kIMselectionPixelWidth);
    CoPublish(kIMselectionPixelHeight);
    CoPublish(kIMwindowSelectionRect);
  }

  SelectionMapSettings fSettings;
  TrectBase fWindowSelection;  // preview-window pixels
  int fPreviewStarts = 0;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    const double resolution = CollabInt(CoGetValue(kIMfinalResolution));
    switch (id) {
      case kIMselectionPixelWidth:
        return std::lround(fSettings.bedWidth * resolution);
      case kIMselectionPixelHeight:
        return std::lround(fSettings.bedHeight * resolution);
      case kIMwindowSelectionRect:
        return CollabAddress(&fWindowSelection);
      default:
        return 0;
    }
  }

  void CoReceiveMessage(COLLAB_MSG id) override {
    if (id != kIMpreviewStart) return;
    ++fPreviewStarts;
    CoPostMessage(kIMwindowErase);
    TrectBase bed;
    bed.right = static_cast<std::int32_t>(std::lround(fSettings.bedWidth * 300));
    bed.bottom = static_cast<std::int32_t>(std::lround(fSettings.bedHeight * 300));
    if (bed.right == 0 || bed.bottom == 0) {
      bed.right = 2550;
      bed.bottom = 3510;
    }
    CoPutValue(kIMscanRect, bed);
    CoPutValue(kIMpreviewWidth, fSettings.previewWidth);
    CoPutValue(kIMpreviewHeight, fSettings.previewHeight);
    if (CollabInt(CoGetValue(kIMrescanCapable)) == 0 ||
        CollabInt(CoGetValue(kIMnoRescanActive)) != 0) {
      CoPutValue(kIMbedWidth, DoubleToFix(fSettings.bedWidth));
      CoPutValue(kIMbedHeight, DoubleToFix(fSettings.bedHeight));
    }
    fWindowSelection = TrectBase();
    fWindowSelection.right = fSettings.previewWidth;
    fWindowSelection.bottom = fSettings.previewHeight;
    CoPostMessage(kIMwindowSelectionRect);
    CoPostMessage(kIMpreviewScan);
  }
};

// The geometry stages made while it lives get a SelectionMapDouble with
// these settings; the last one made is `Last()`.
class SelectionMapMaker {
 public:
  explicit SelectionMapMaker(const SelectionMapSettings& settings = {}) {
    Settings() = settings;
    LastSlot() = nullptr;
    fPrevious = orv::engine::SetSelMapMaker(&Make);
  }
  SelectionMapMaker(const SelectionMapMaker&) = delete;
  SelectionMapMaker& operator=(const SelectionMapMaker&) = delete;
  ~SelectionMapMaker() {
    orv::engine::SetSelMapMaker(fPrevious);
    LastSlot() = nullptr;
  }

  static SelectionMapDouble* Last() { return LastSlot(); }

 private:
  static std::unique_ptr<cCollaborator> Make(cCollabMap* board) {
    auto made = std::make_unique<SelectionMapDouble>(board, Settings());
    LastSlot() = made.get();
    return made;
  }
  static SelectionMapSettings& Settings() {
    static SelectionMapSettings settings;
    return settings;
  }
  static SelectionMapDouble*& LastSlot() {
    static SelectionMapDouble* last = nullptr;
    return last;
  }

  orv::engine::SelMapMaker fPrevious = nullptr;
};

}  // namespace orv_test

#pragma once
// A segmented control: segments side by side, each with an image or a
// label and a width in points, and a tracking mode. A click on a segment
// (the user's, on Qt a tool button of the widget, or ClickSegment) selects
// it and sends the action; in select-one tracking the segment stays
// selected, in momentary tracking it is selected only while the action
// runs (SelectedSegment answers it there) and none is after. Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSImage;

enum NSSegmentSwitchTracking : int {
  NSSegmentSwitchTrackingSelectOne = 0,
  NSSegmentSwitchTrackingMomentary = 2,
};

class NSSegmentedControl : public NSControl {
 public:
  using NSControl::NSControl;
  std::string ClassName() const override { return "NSSegmentedControl"; }

  // New segments have no image, no label and width 0 (the widget sizes
  // them); fewer drop the last ones.
  void SetSegmentCount(int count);
  int SegmentCount() const { return int(fSegments.size()); }
  void SetImage(std::shared_ptr<NSImage> image, int segment);
  std::shared_ptr<NSImage> ImageForSegment(int segment) const;
  void SetLabel(const std::string& label, int segment);
  std::string LabelForSegment(int segment) const;
  void SetWidth(double width, int segment);
  double WidthForSegment(int segment) const;
  NSSegmentSwitchTracking TrackingMode() const { return fTracking; }
  void SetTrackingMode(NSSegmentSwitchTracking mode);

  // -1 when none.
  int SelectedSegment() const { return fSelected; }
  void SetSelectedSegment(int segment);
  bool IsSelectedForSegment(int segment) const { return segment >= 0 && segment == fSelected; }
  // The user's click on the segment: nothing while disabled or out of range.
  void ClickSegment(int segment);

 private:
  struct Segment {
    std::shared_ptr<NSImage> image;
    std::string label;
    double width = 0;
  };
  bool Has(int segment) const { return segment >= 0 && segment < SegmentCount(); }

  std::vector<Segment> fSegments;
  NSSegmentSwitchTracking fTracking = NSSegmentSwitchTrackingSelectOne;
  int fSelected = -1;
};

/*
 * Keeps the segments and the index of the selected one, -1 for none. Setters given a segment that
 * does not exist change nothing, and getters answer null, an empty label or 0; changes made are
 * announced through Changed().
 */
#include "platform/appkit/NSSegmentedControl.h"

#include "platform/appkit/NSImage.h"

void NSSegmentedControl::SetSegmentCount(int count) {
  // A negative count is taken as 0 before the cast, which would turn it into a huge size.
  fSegments.resize(std::size_t(std::max(count, 0)));
  // With segment 2 selected, going from three segments to two leaves none selected.
  if (!Has(fSelected)) fSelected = -1;
  Changed();
}

void NSSegmentedControl::SetImage(std::shared_ptr<NSImage> image, int segment) {
  if (!Has(segment)) return;
  fSegments[std::size_t(segment)].image = std::move(image);
  Changed();
}

std::shared_ptr<NSImage> NSSegmentedControl::ImageForSegment(int segment) const {
  return Has(segment) ? fSegments[std::size_t(segment)].image : nullptr;
}

void NSSegmentedControl::SetLabel(const std::string& label, int segment) {
  if (!Has(segment)) return;
  fSegments[std::size_t(segment)].label = label;
  Changed();
}

std::string NSSegmentedControl::LabelForSegment(int segment) const {
  return Has(segment) ? fSegments[std::size_t(segment)].label : std::string();
}

void NSSegmentedControl::SetWidth(double width, int segment) {
  if (!Has(segment)) return;
  fSegments[std::size_t(segment)].width = std::max(width, 0.0);
  Changed();
}

double NSSegmentedControl::WidthForSegment(int segment) const {
  return Has(segment) ? fSegments[std::size_t(segment)].width : 0;
}

void NSSegmentedControl::SetTrackingMode(NSSegmentSwitchTracking mode) {
  fTracking = mode;
  if (mode == NSSegmentSwitchTrackingMomentary) fSelected = -1;
  Changed();
}

void NSSegmentedControl::SetSelectedSegment(int segment) {
  fSelected = Has(segment) ? segment : -1;
  Changed();
}

// Selecting comes before the action so that its receiver can read the segment clicked. A click on
// the segment already selected sends the action again.
void NSSegmentedControl::ClickSegment(int segment) {
  if (!IsEnabled() || !Has(segment)) return;
  SetSelectedSegment(segment);
  SendAction();
  if (fTracking == NSSegmentSwitchTrackingMomentary) SetSelectedSegment(-1);
}

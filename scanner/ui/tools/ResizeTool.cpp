// The resize tool: the selection's and the output's sizes, the scale and
// the aspect lock.
#include <cmath>
#include <cstdlib>

#include "platform/appkit/NSWindow.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"

namespace {

// The platform's not-found index.
constexpr std::int32_t kNotFound = 0x7FFFFFFF;
// The value LockButton writes for a locked aspect; UpdateUIControls takes any value other than 0
// as locked.
constexpr std::int8_t kLocked = 2;

}  // namespace

ResizeTool::ResizeTool() : NibToolPanel("ResizeTool", "ResizeDialogRect") {}

void ResizeTool::AwakeFromNib() {
  // The percentages offered in the combo box, in the order that the index lookups below rely on.
  m_scaleValues = {50, 100, 150, 200, 300, 400};
  m_pScanControl = nullptr;
  mSelEditWidth = Outlet<NSTextField>("mSelEditWidth");
  mSelEditHeight = Outlet<NSTextField>("mSelEditHeight");
  mSelArrowWidth = Outlet<NSStepper>("mSelArrowWidth");
  mSelArrowHeight = Outlet<NSStepper>("mSelArrowHeight");
  mOutEditWidth = Outlet<NSTextField>("mOutEditWidth");
  mOutEditHeight = Outlet<NSTextField>("mOutEditHeight");
  mOutArrowWidth = Outlet<NSStepper>("mOutArrowWidth");
  mOutArrowHeight = Outlet<NSStepper>("mOutArrowHeight");
  mScaleComboBox = Outlet<NSComboBox>("mScaleComboBox");
  mUnitsMenu = Outlet<NSPopUpButton>("mUnitsMenu");
  mLockButton = Outlet<NSButton>("mLockButton");
  // Disabled until the state of the engine is known: UpdateUIControls and SelectionRectChanged
  // enable them by selection and lock. This has to follow the outlet lookups, since null entries
  // are skipped.
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mSelEditWidth, mSelEditHeight, mSelArrowWidth, mSelArrowHeight, mOutEditWidth,
           mOutEditHeight, mOutArrowWidth, mOutArrowHeight, mScaleComboBox}) {
    if (c) c->SetEnabled(false);
  }
  // As in the other panels, the handlers hold a bare this and are attached only to controls that
  // were found.
  Wire(mUnitsMenu, "UnitsButton:", [this] { SetUnits(); });
  Wire(mScaleComboBox, "ScaleComboBox:", [this] { ScaleComboBox(); });
  Wire(mSelEditWidth, "SelectionEditWidth:", [this] { SelectionEditWidth(); });
  Wire(mSelEditHeight, "SelectionEditHeight:", [this] { SelectionEditHeight(); });
  Wire(mOutEditWidth, "OutputEditWidth:", [this] { OutputEditWidth(); });
  Wire(mOutEditHeight, "OutputEditHeight:", [this] { OutputEditHeight(); });
  Wire(mSelArrowWidth, "SelectionArrowWidth:", [this] { SelectionArrowWidth(); });
  Wire(mSelArrowHeight, "SelectionArrowHeight:", [this] { SelectionArrowHeight(); });
  Wire(mOutArrowWidth, "OutputArrowWidth:", [this] { OutputArrowWidth(); });
  Wire(mOutArrowHeight, "OutputArrowHeight:", [this] { OutputArrowHeight(); });
  Wire(mLockButton, "LockButton:", [this] { LockButton(); });
  Wire(Outlet<NSButton>("mHelpButton"),
       "HelpButton:", [] { AppleHelpUtil::LaunchHelp("c_resize_scan.html"); });
  // A changed selection, a general refresh and changed dimensions arrive separately; the first two
  // handlers end by calling the third, so the size fields are refreshed in each case.
  Observe("SelectionRectChangedNotification", &ResizeTool::SelectionRectChanged);
  Observe("UpdateUIControlsNotification", &ResizeTool::UpdateUIControls);
  Observe("DimensionsChangedNotification", &ResizeTool::DimensionsChanged);
}

void ResizeTool::InitValues() {
  GetUnits();
  UpdateUIControls({});
}

void ResizeTool::GetUnits() {
  UNITS units = UNITS_INCHES;
  if (m_pScanControl) m_pScanControl->get_OutputUnits(&units);
  // Units 2, 3 and 4 are rows 1, 2 and 3 of the menu; any other unit selects row 0. SetUnits holds
  // the reverse mapping, and the two have to change together.
  const int index = units == 2 ? 1 : units == 3 ? 2 : units == 4 ? 3 : 0;
  if (mUnitsMenu) mUnitsMenu->SelectItemAtIndex(index);
}

void ResizeTool::SetUnits() {
  if (!m_pScanControl || !mUnitsMenu) return;
  const int index = mUnitsMenu->IndexOfSelectedItem();
  // Row 2 gives UNITS(3). Row 0 and an index of -1, AppKit's answer when nothing is selected, both
  // give inches.
  m_pScanControl->put_OutputUnits(index >= 1 && index <= 3 ? UNITS(index + 1) : UNITS_INCHES);
}

void ResizeTool::ScaleComboBox() {
  if (m_pScanControl && mScaleComboBox) {
    // Fractions survive on this way, while UpdateUIControls shows the scale as a whole number.
    m_pScanControl->put_PercentScale(mScaleComboBox->DoubleValue());
  }
}

void ResizeTool::SelectionEditWidth() {
  if (m_pScanControl && mSelEditWidth) {
    m_pScanControl->put_SelectionWidth(mSelEditWidth->DoubleValue());
  }
}

void ResizeTool::SelectionEditHeight() {
  if (m_pScanControl && mSelEditHeight) {
    m_pScanControl->put_SelectionHeight(mSelEditHeight->DoubleValue());
  }
}

void ResizeTool::OutputEditWidth() {
  if (m_pScanControl && mOutEditWidth) {
    m_pScanControl->put_OutputWidth(mOutEditWidth->DoubleValue());
  }
}

void ResizeTool::OutputEditHeight() {
  if (m_pScanControl && mOutEditHeight) {
    m_pScanControl->put_OutputHeight(mOutEditHeight->DoubleValue());
  }
}

// Shared by the four arrow handlers: it reads the dimension from the engine, adds the step times
// the increment of the current unit and writes it back. A width of 4.0 inches with a step of 2
// becomes 4.2; 800 pixels with a step of -1 become 799.
void ResizeTool::Step(const std::shared_ptr<NSStepper>& stepper, Dimension dimension) {
  // Taken before the check for a control, so that the stepper is reset in any case and no old
  // click is added later.
  const std::int32_t d = TakeStep(stepper.get());
  if (!m_pScanControl) return;
  ScanControl& engine = *m_pScanControl;
  // Remains 0 if a getter writes nothing, so the step then counts from 0.
  double value = 0;
  switch (dimension) {
    case Dimension::kSelectionWidth:
      engine.get_SelectionWidth(&value);
      engine.put_SelectionWidth(value + d * GetDimIncrement());
      break;
    case Dimension::kSelectionHeight:
      engine.get_SelectionHeight(&value);
      engine.put_SelectionHeight(value + d * GetDimIncrement());
      break;
    case Dimension::kOutputWidth:
      engine.get_OutputWidth(&value);
      engine.put_OutputWidth(value + d * GetDimIncrement());
      break;
    case Dimension::kOutputHeight:
      engine.get_OutputHeight(&value);
      engine.put_OutputHeight(value + d * GetDimIncrement());
      break;
  }
}

void ResizeTool::SelectionArrowWidth() { Step(mSelArrowWidth, Dimension::kSelectionWidth); }
void ResizeTool::SelectionArrowHeight() { Step(mSelArrowHeight, Dimension::kSelectionHeight); }
void ResizeTool::OutputArrowWidth() { Step(mOutArrowWidth, Dimension::kOutputWidth); }
void ResizeTool::OutputArrowHeight() { Step(mOutArrowHeight, Dimension::kOutputHeight); }

double ResizeTool::GetDimIncrement() const {
  // Also the answer when there is no control, which makes the increment 0.1.
  UNITS units = UNITS_INCHES;
  if (m_pScanControl) m_pScanControl->get_OutputUnits(&units);
  // Inches and centimetres step by a tenth; points, pixels (and any other
  // unit the engine might name) by one.
  return units == UNITS_INCHES || units == UNITS_CENTIMETERS ? 0.1 : 1.0;
}

// Sends the new lock to the engine and then rereads it, so the enabled fields follow what the
// engine holds and not the click. Without a control the refresh sees no lock and switches the
// button off again.
void ResizeTool::LockButton() {
  if (m_pScanControl && mLockButton) {
    m_pScanControl->put_SelectionAspectLock(mLockButton->State() ? kLocked : 0);
  }
  UpdateUIControls({});
}

// Without a control the answer is false, which keeps the selection fields disabled.
bool ResizeTool::HasSelection() const {
  std::int8_t made = 0;
  if (m_pScanControl) m_pScanControl->get_SelectionMade(&made);
  return made != 0;
}

void ResizeTool::ReloadScaleList() {
  if (!mScaleComboBox) return;
  // The text is kept over the refill because it may be a scale that is not in the list, such as
  // 175.
  const std::string shown = mScaleComboBox->StringValue();
  mScaleComboBox->RemoveAllItems();
  for (std::int32_t i = 0; i < NumberOfItemsInComboBox(); ++i) {
    mScaleComboBox->AddItemWithObjectValue(ComboBoxObjectValueForItemAtIndex(i));
  }
  mScaleComboBox->SetStringValue(shown);
}

// Brings the whole panel in line with the engine. The lock governs the output fields and the
// scale, the selection governs the selection fields, and the numbers come last through
// DimensionsChanged.
void ResizeTool::UpdateUIControls(const NSNotification&) {
  GetUnits();
  double scale = 100.0;
  if (m_pScanControl) m_pScanControl->get_PercentScale(&scale);
  // Rounds to the nearest percent: 66.6 becomes 67. It is set before ReloadScaleList, which saves
  // this text and puts it back.
  if (mScaleComboBox) mScaleComboBox->SetIntValue(std::int32_t(scale + 0.5));
  ReloadScaleList();
  std::int8_t lock = 0;
  if (m_pScanControl) m_pScanControl->get_SelectionAspectLock(&lock);
  const bool locked = lock != 0;
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mOutEditWidth, mOutEditHeight, mOutArrowWidth, mOutArrowHeight, mScaleComboBox}) {
    if (c) c->SetEnabled(!locked);
  }
  // Touched only if button and engine disagree about being locked.
  if (mLockButton && (mLockButton->State() != 0) != locked) mLockButton->SetState(locked ? 1 : 0);
  const bool selection = HasSelection();
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mSelEditWidth, mSelEditHeight, mSelArrowWidth, mSelArrowHeight}) {
    if (c) c->SetEnabled(selection);
  }
  DimensionsChanged({});
}

// A lighter refresh than UpdateUIControls: units, scale and output fields keep their state. Here
// the lock button also follows the selection, since it is enabled only while there is one.
void ResizeTool::SelectionRectChanged(const NSNotification&) {
  const bool selection = HasSelection();
  for (const std::shared_ptr<NSControl>& c : std::initializer_list<std::shared_ptr<NSControl>>{
           mSelEditWidth, mSelEditHeight, mSelArrowWidth, mSelArrowHeight, mLockButton}) {
    if (c) c->SetEnabled(selection);
  }
  DimensionsChanged({});
}

// Copies the four sizes from the engine into their fields. Without a control the fields keep their
// text.
void ResizeTool::DimensionsChanged(const NSNotification&) {
  if (!m_pScanControl) return;
  UNITS units = UNITS_INCHES;
  m_pScanControl->get_OutputUnits(&units);
  ScanControl& engine = *m_pScanControl;
  const auto show = [](const std::shared_ptr<NSTextField>& field, double value) {
    if (field) field->SetDoubleValue(value);
  };
  double value = 0;
  engine.get_SelectionWidth(&value);
  show(mSelEditWidth, value);
  // Reset before each getter, so a size that is not written shows as 0 and not as the one before
  // it.
  value = 0;
  engine.get_SelectionHeight(&value);
  show(mSelEditHeight, value);
  value = 0;
  engine.get_OutputWidth(&value);
  show(mOutEditWidth, value);
  value = 0;
  engine.get_OutputHeight(&value);
  show(mOutEditHeight, value);
}

std::int32_t ResizeTool::NumberOfItemsInComboBox() const {
  return std::int32_t(m_scaleValues.size());
}

// An index outside the list yields an empty string instead of reading past the end.
std::string ResizeTool::ComboBoxObjectValueForItemAtIndex(std::int32_t index) const {
  if (index < 0 || index >= NumberOfItemsInComboBox()) return {};
  return std::to_string(m_scaleValues[std::size_t(index)]);
}

// Finds the row for typed text. strtol reads the leading digits only, so "150%" gives 150 and row
// 2, while text without a number gives 0, which is not in the list, and so kNotFound.
std::int32_t ResizeTool::ComboBoxIndexOfItemWithStringValue(const std::string& value) const {
  const std::int32_t typed = std::int32_t(std::strtol(value.c_str(), nullptr, 10));
  std::int32_t found = kNotFound;
  for (std::size_t i = 0; i < m_scaleValues.size(); ++i) {
    if (m_scaleValues[i] == typed) found = std::int32_t(i);
  }
  return found;
}

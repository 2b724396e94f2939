#pragma once
// The four tool windows and their views: exposure (with its luminance
// histogram), colour (with the hue wheel), black-and-white threshold (with
// the line-art histogram) and resize. Each panel takes its frame and
// controls from its nib (NAME.nib.plist of the application's resources),
// writes every change straight into the engine through the facade and
// rereads the engine on "UpdateUIControlsNotification". The classes
// register themselves by name at static initialisation (`MakeToolPanel`).
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/ToolPanel.h"

namespace orv_tools {

// The engine's histograms have this many bins; a histogram view shows at
// most kColumns of them, one column per point.
inline constexpr std::int32_t kBins = 4096;
inline constexpr std::int32_t kColumns = 256;

// Bins per column for a view `width` points wide: the width is clamped to
// 1 .. 256 first, so a view of no width never divides by 0.
std::int32_t BinsPerColumn(double width);

// The sums of bins c × step .. (c + 1) × step − 1 (the end capped at the
// last bin) of each histogram in `histograms`, for columns 0 .. count − 1.
std::array<std::int32_t, kColumns> ColumnSums(const std::vector<const std::int32_t*>& histograms,
                                              std::int32_t count, std::int32_t step);

// The frame as the preference rectangle `key` ("XPADialogRect" …): top = y,
// left = x, bottom = y + height, right = x + width, each truncated to 16
// bits; the panel's visibility key ("XPADialogVisible" …) holds `visible`.
// The domain is read and written back whole.
void SavePanelFrame(const NSRect& frame, const char* key, bool visible);

}  // namespace orv_tools

// What every tool window shares: its nib, its action target, its facade,
// the quit flag and the frame saved on close.
class NibToolPanel : public ToolPanel {
 public:
  NibToolPanel(const char* nib, const char* rectKey);
  ~NibToolPanel() override;
  // The nib gave the panel.
  bool Loaded() const { return m_bLoaded; }
  // Outlets taken, actions wired and notifications registered once the
  // panel is made (the class's factory calls it).
  virtual void AwakeFromNib() {}
  void Shutdown() override { m_bShutdown = true; }
  bool IsShuttingDown() const { return m_bShutdown; }
  ScanControl* Facade() const { return m_pScanControl; }
  // Stores the frame as the panel's preference rectangle.
  void SaveLocation();
  // -close: what the panel undoes in the engine (unless quitting), the
  // frame saved, the panel hidden.
  virtual void Close();

 protected:
  template <class T>
  std::shared_ptr<T> Outlet(const char* name) const {
    return ContentView() ? std::dynamic_pointer_cast<T>(ContentView()->FindView(name)) : nullptr;
  }
  // Makes `control` send `selector`, which runs `action`.
  void Wire(const std::shared_ptr<NSControl>& control, const std::string& selector,
            std::function<void()> action);
  // Observes `name` with `selector` of this panel.
  template <class T>
  void Observe(const char* name, void (T::*selector)(const NSNotification&)) {
    NSNotificationCenter::DefaultCenter().AddObserver(
        std::static_pointer_cast<T>(shared_from_this()), selector, std::string(name));
  }
  // What closing undoes in the engine while the application runs.
  virtual void Restore() {}

  ScanControl* m_pScanControl = nullptr;
  bool m_bShutdown = false;

 private:
  const char* fRectKey;
  bool m_bLoaded = false;
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
};

// The stepper's signed step: its value, the stepper set back to 0 (0
// without a stepper).
std::int32_t TakeStep(NSStepper* stepper);

// ---- exposure

class ExHistogramView : public NSImageView {
 public:
  using NSImageView::NSImageView;
  ~ExHistogramView() override;
  std::string ClassName() const override { return "ExHistogramView"; }
  bool IsFlipped() const override { return false; }
  // The two notifications registered, the arrays cleared, the markers −1.
  void AwakeFromNib();
  void SetScanControl(ScanControl* control) { m_pScanControl = control; }
  void UpdateUIControls(const NSNotification&) {}
  void HistogramChanged(const NSNotification&);
  void CheckSwatchColor(const NSNotification&);
  void BuildHistogram();
  void DrawRect(const NSRect& dirty) override;
  // The column of a 16-bit colour's intensity (inverted when the engine
  // inverts colours).
  std::int32_t GetIntensity(std::int32_t red, std::int32_t green, std::int32_t blue) const;

  const std::array<std::int32_t, orv_tools::kColumns>& Built() const { return m_histoBuild; }
  const std::array<std::int32_t, orv_tools::kColumns>& Displayed() const { return m_histoDisplay; }
  std::int32_t Increment() const { return m_increment; }
  std::int32_t Indicator() const { return m_indicator; }
  bool IndicatorValid() const { return m_indicatorValid; }

 private:
  void DrawHistogram();
  void DrawHistoLine(std::int32_t i);
  void DrawPixelLine();

  ScanControl* m_pScanControl = nullptr;
  std::array<std::int32_t, orv_tools::kColumns> m_histoDisplay{};
  std::array<std::int32_t, orv_tools::kColumns> m_histoBuild{};
  std::int32_t m_increment = orv_tools::kBins / orv_tools::kColumns;
  std::int32_t m_indicator = 0;
  bool m_indicatorValid = false;
  std::int32_t m_pixHighlight = -1, m_pixShadow = -1;
  std::int32_t m_lastPixHighlight = -1, m_lastPixShadow = -1;
};

class ExposureTool : public NibToolPanel {
 public:
  ExposureTool();
  std::string ClassName() const override { return "ExposureTool"; }
  void AwakeFromNib() override;
  void SetScanControl(ScanControl* control) override;
  void InitValues() override;

  void AutoButton();
  void GammaEdit();
  void GammaSlider();
  void GammaArrow();
  void HighlightsEdit();
  void HighlightsSlider();
  void HighlightsArrow();
  void MidtonesEdit();
  void MidtonesSlider();
  void MidtonesArrow();
  void ShadowsEdit();
  void ShadowsSlider();
  void ShadowsArrow();
  void HighlightsAlarmButton();
  void ShadowsAlarmButton();
  void UpdateUIControls(const NSNotification&);
  void CheckSwatchColor(const NSNotification&);
  const std::shared_ptr<ExHistogramView>& HistogramView() const { return mHistogramView; }

 protected:
  void Restore() override;

 private:
  std::shared_ptr<NSTextField> mGammaEdit, mHighlightsEdit, mMidtonesEdit, mShadowsEdit;
  std::shared_ptr<NSSlider> mGammaSlider, mHighlightsSlider, mMidtonesSlider, mShadowsSlider;
  std::shared_ptr<NSStepper> mGammaArrow, mHighlightsArrow, mMidtonesArrow, mShadowsArrow;
  std::shared_ptr<NSButton> mHighlightsAlarmButton, mShadowsAlarmButton, mAutoButton;
  std::shared_ptr<NSTextField> mRedText, mGreenText, mBlueText;
  std::shared_ptr<NSView> mRGBView;
  std::shared_ptr<ExHistogramView> mHistogramView;
};

// ---- colour

class ColorWheelView : public NSImageView {
 public:
  using NSImageView::NSImageView;
  ~ColorWheelView() override;
  std::string ClassName() const override { return "ColorWheelView"; }
  // The refresh registered, the marker hidden.
  void AwakeFromNib();
  // A tracking rectangle over the bounds, the facade, a refresh.
  void SetScanControl(ScanControl* control);
  void UpdateUIControls(const NSNotification&);
  void MouseDown(const NSEvent& event) override;
  void MouseDragged(const NSEvent& event) override;
  void MouseMoved(const NSEvent& event) override;
  void MouseEntered(const NSEvent& event) override;
  void MouseExited(const NSEvent& event) override;
  void DrawRect(const NSRect& dirty) override;
  bool IsEnabled() const { return m_enabled; }
  NSPoint Marker() const { return {m_pt[0], m_pt[1]}; }

 private:
  void Refresh();
  void SetHue(const NSEvent& event);
  bool IsColour() const;

  ScanControl* m_pScanControl = nullptr;
  float m_pt[2] = {-1.0f, -1.0f};
  bool m_enabled = false;
  int m_tracking = 0;
};

class ColorTool : public NibToolPanel {
 public:
  ColorTool();
  std::string ClassName() const override { return "ColorTool"; }
  void AwakeFromNib() override;
  void SetScanControl(ScanControl* control) override;
  void InitValues() override;

  void AutoButton();
  void ColorEdit();
  void ColorSlider();
  void ColorArrow();
  void EnhancedColorButton();
  void XEdit();
  void XArrow();
  void YEdit();
  void YArrow();
  // The six nudges: hue X by dx, then hue Y by dy, from the engine's values.
  void Nudge(double dx, double dy);
  void UpdateUIControls(const NSNotification&);
  const std::shared_ptr<ColorWheelView>& WheelView() const { return mColorWheelView; }

 protected:
  void Restore() override;

 private:
  void PutHueX(double shown);
  void PutHueY(double shown);

  std::shared_ptr<NSTextField> mColorEdit, mXEdit, mYEdit;
  std::shared_ptr<NSSlider> mColorSlider;
  std::shared_ptr<NSStepper> mColorArrow, mXArrow, mYArrow;
  std::shared_ptr<NSButton> mEnhancedButton, mAutoButton;
  std::shared_ptr<NSButton> mRedArrowButton, mYellowArrowButton, mGreenArrowButton,
      mCyanArrowButton, mBlueArrowButton, mMagentaArrowButton;
  std::shared_ptr<ColorWheelView> mColorWheelView;
};

// ---- black and white

class BWHistorgramView : public NSImageView {
 public:
  using NSImageView::NSImageView;
  ~BWHistorgramView() override;
  std::string ClassName() const override { return "BWHistorgramView"; }
  bool IsFlipped() const override { return false; }
  void AwakeFromNib();
  void SetScanControl(ScanControl* control) { m_pScanControl = control; }
  void HistogramChanged(const NSNotification&);
  void BuildHistogram();
  void DrawRect(const NSRect& dirty) override;

  const std::array<std::int32_t, orv_tools::kColumns>& Built() const { return m_histoBuild; }
  std::int32_t Width() const { return m_width; }
  std::int32_t HistMax() const { return m_histMax; }

 private:
  void DrawHistogram();
  void DrawHistoLine(std::int32_t i);
  bool IsLineArt() const;
  std::int32_t PixelCount() const;

  ScanControl* m_pScanControl = nullptr;
  std::int32_t m_width = orv_tools::kColumns;
  std::int32_t m_increment = orv_tools::kBins / orv_tools::kColumns;
  std::int32_t m_colors = 256;
  std::int32_t m_histMax = 0;
  std::array<std::int32_t, orv_tools::kColumns> m_histoDisplay{};
  std::array<std::int32_t, orv_tools::kColumns> m_histoBuild{};
};

class ThresholdTool : public NibToolPanel {
 public:
  ThresholdTool();
  std::string ClassName() const override { return "ThresholdTool"; }
  void AwakeFromNib() override;
  void SetScanControl(ScanControl* control) override;
  void InitValues() override;

  void AutoButton();
  void ChannelMenu();
  void ThresholdEdit();
  void ThresholdSlider();
  void ThresholdArrow();
  void UpdateUIControls(const NSNotification&);
  const std::shared_ptr<BWHistorgramView>& HistogramView() const { return mHistogramView; }

 protected:
  void Restore() override;

 private:
  std::shared_ptr<NSTextField> mThresholdEdit;
  std::shared_ptr<NSSlider> mThresholdSlider;
  std::shared_ptr<NSStepper> mThresholdArrow;
  std::shared_ptr<NSPopUpButton> mChannelMenu;
  std::shared_ptr<NSButton> mAutoButton;
  std::shared_ptr<BWHistorgramView> mHistogramView;
  std::int8_t m_doAutoThresholdSave = 0;
};

// ---- resize

class ResizeTool : public NibToolPanel {
 public:
  ResizeTool();
  std::string ClassName() const override { return "ResizeTool"; }
  void AwakeFromNib() override;
  void SetScanControl(ScanControl* control) override { m_pScanControl = control; }
  void InitValues() override;

  void GetUnits();
  void SetUnits();
  void ScaleComboBox();
  void SelectionEditWidth();
  void SelectionEditHeight();
  void OutputEditWidth();
  void OutputEditHeight();
  void SelectionArrowWidth();
  void SelectionArrowHeight();
  void OutputArrowWidth();
  void OutputArrowHeight();
  double GetDimIncrement() const;
  void LockButton();
  void UpdateUIControls(const NSNotification&);
  void SelectionRectChanged(const NSNotification&);
  void DimensionsChanged(const NSNotification&);
  // The scale list as a combo box's data source.
  std::int32_t NumberOfItemsInComboBox() const;
  std::string ComboBoxObjectValueForItemAtIndex(std::int32_t index) const;
  std::int32_t ComboBoxIndexOfItemWithStringValue(const std::string& value) const;

 private:
  void ReloadScaleList();
  // The dimensions a stepper moves.
  enum class Dimension { kSelectionWidth, kSelectionHeight, kOutputWidth, kOutputHeight };
  void Step(const std::shared_ptr<NSStepper>& stepper, Dimension dimension);
  bool HasSelection() const;

  std::shared_ptr<NSTextField> mSelEditWidth, mSelEditHeight, mOutEditWidth, mOutEditHeight;
  std::shared_ptr<NSStepper> mSelArrowWidth, mSelArrowHeight, mOutArrowWidth, mOutArrowHeight;
  std::shared_ptr<NSComboBox> mScaleComboBox;
  std::shared_ptr<NSPopUpButton> mUnitsMenu;
  std::shared_ptr<NSButton> mLockButton;
  std::vector<std::int32_t> m_scaleValues;
};

// The tool windows' and their views' classes, registered with the class
// registry (done at static initialisation; callable again).
void RegisterToolPanelClasses();

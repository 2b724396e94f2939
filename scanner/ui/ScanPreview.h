#pragma once
// The preview view: the preview image as it arrives from the engine, the
// current selection as marching ants, the other photos found as still
// dashed rectangles; the user draws a new selection, moves or stretches it,
// or picks another photo by clicking it. It talks to the engine through
// the facade and hears from it through the facade's notifications. The
// view is flipped; one unit is one unit of the engine's draw rectangle.
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/ui/ScanControl.h"

// Hit zones of a point (MouseLocationRectNum).
enum : std::int32_t {
  kZoneTopLeft = 0,
  kZoneTop = 1,
  kZoneTopRight = 2,
  kZoneRight = 3,
  kZoneBottomRight = 4,
  kZoneBottom = 5,
  kZoneBottomLeft = 6,
  kZoneLeft = 7,
  kZoneOutside = 8,
  kZoneInside = 9,
  kZoneOtherPhoto = 10,
};

// The part of `image`, drawn into `into`, that lies under `dirty`: the
// buffer's rows there (`rows`, the same image with its data and height cut
// to them; the buffer's first row is drawn at the bottom) and the part of
// `into` they fill. False when no row lies under it.
bool ImageRowsUnder(const PreviewImage& image, const NSRect& into, const NSRect& dirty,
                    PreviewImage* rows, NSRect* part);

class ScanPreview : public NSView {
 public:
  explicit ScanPreview(NSRect frame = {});
  ~ScanPreview() override;
  std::string ClassName() const override { return "ScanPreview"; }
  // -initWithFrame:'s observers (the class registry's maker calls it).
  void Init();
  bool IsFlipped() const override { return true; }

  void InitView(const std::shared_ptr<ScanControl>& control);
  void SetPreviewing(bool previewing);
  void Zoomed();
  void viewDidEndLiveResize();
  void SizeAllowedRectToClient();

  void PreviewStart(const NSNotification& n);
  void ReceiveUpdate(const NSNotification& n);
  void SelectionRectChanged(const NSNotification& n);
  void DrawRectChanged(const NSNotification& n);
  void RefreshSelectionRect(NSTimer& timer);

  void MouseDown(const NSEvent& event) override;
  void MouseDragged(const NSEvent& event) override;
  void MouseUp(const NSEvent& event) override;
  void MouseMoved(const NSEvent& event) override;
  void MouseEntered(const NSEvent& event) override;
  void MouseExited(const NSEvent& event) override;
  void KeyDown(const NSEvent& event) override;
  void DrawRect(const NSRect& dirty) override;

  NSPoint getAdjustedPoint(NSPoint windowPoint) const;
  std::int32_t MouseLocationRectNum(NSPoint point, std::int32_t* photo);
  bool InNonSelectedRectRectNum(NSPoint point, std::int32_t* photo);
  NSRect MakeViewRectFromPoint1Point2(NSPoint a, NSPoint b) const;
  void StretchSelectionRect(NSPoint point);
  void MoveSelectionRect(NSPoint point);
  void UpdateCursorWithLocation(std::int32_t zone);
  void SaveCurrentSelectionState();

  // Tests: the state the flows set.
  const NSRect& Selection() const { return m_SelRect; }
  void SetSelection(const NSRect& r) { m_SelRect = r; }
  bool HasImage() const { return m_imageRef != nullptr; }
  bool PreviewData() const { return m_bPreviewData != 0; }
  bool Previewing() const { return m_bPreviewing != 0; }
  // The dash phase all previews share.
  static double DashPhase();
  static void SetDashPhase(double phase);

 private:
  void SetBoundsToDrawRect();

  std::weak_ptr<NSWindow> mWindow;
  std::weak_ptr<NSScrollView> mScrollView;
  std::shared_ptr<const PreviewImage> m_imageRef;
  NSPoint m_SelStart{}, m_OrigStart{};
  NSRect m_SelRect{};
  NSRect m_sourceRect{};
  std::shared_ptr<NSTimer> m_pTimer;
  std::int32_t m_MouseDownLocation = kZoneOutside;
  std::shared_ptr<ScanControl> m_pScanControl;
  bool m_bCreatingNewSelection = false;
  std::uint8_t m_bPreviewing = 0, m_bPreviewingInit = 0, m_bPreviewData = 0, m_bMouseDown = 0,
               m_bMouseInArea = 0;
  NSPoint m_offset{};
  std::int32_t m_trackingTag = 0;
};

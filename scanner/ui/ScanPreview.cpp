// The preview view: drawing, the selection's editing by the pointer, the
// engine's notifications and the refresh tick.
#include "scanner/ui/ScanPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/carbon/MacMemory.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/StateValues.h"

namespace {

// The dash phase of the current selection, shared by every preview.
double gDashPhase = 1.0;

// Distances in view units, compared with a strict less-than: a pointer exactly 6 from a corner or
// 3 from an edge does not count as on it.
constexpr double kCornerTolerance = 6;
constexpr double kEdgeTolerance = 3;
constexpr double kMinimumSide = 10;
// Room for the scroll bars.
constexpr double kScrollBarRoom = 17;

void Post(const char* name) {
  NSNotificationCenter::DefaultCenter().PostNotificationName(name, nullptr);
}

// A solid white line under black dashes keeps the outline visible on dark and light pictures
// alike. The pattern repeats every 8 units (5 drawn, 3 skipped), so raising the phase by 1 shifts
// the dashes one unit and by 8 brings back the same look.
void StrokeDashed(const NSRect& rect, double phase) {
  NSColor::WhiteColor().Set();
  NSBezierPath path = NSBezierPath::BezierPathWithRect(rect);
  path.SetLineWidth(1);
  path.Stroke();
  NSColor::BlackColor().Set();
  const double dash[] = {5, 3};
  path.SetLineDash(dash, 2, phase);
  path.Stroke();
}

}  // namespace

double ScanPreview::DashPhase() { return gDashPhase; }
void ScanPreview::SetDashPhase(double phase) { gDashPhase = phase; }

ScanPreview::ScanPreview(NSRect frame) : NSView(frame) {}

ScanPreview::~ScanPreview() {
  // The timer's callback uses a bare this, so it has to be stopped before the view's memory goes.
  if (m_pTimer) m_pTimer->Invalidate();
  NSNotificationCenter::DefaultCenter().RemoveObserver(this);
}

// Kept apart from the constructor because shared_from_this works only once a shared_ptr owns the
// view. Call it after the view has been made and handed to its shared_ptr.
void ScanPreview::Init() {
  auto self = std::static_pointer_cast<ScanPreview>(shared_from_this());
  NSNotificationCenter& centre = NSNotificationCenter::DefaultCenter();
  centre.AddObserver(self, &ScanPreview::PreviewStart, std::string("PreviewStartNotification"));
  centre.AddObserver(self, &ScanPreview::ReceiveUpdate, std::string("PreviewUpdateNotification"));
  centre.AddObserver(self, &ScanPreview::SelectionRectChanged,
                     std::string("SelectionRectChangedNotification"));
  centre.AddObserver(self, &ScanPreview::DrawRectChanged,
                     std::string("DrawRectChangedNotification"));
}

// --- set-up and state ---

void ScanPreview::InitView(const std::shared_ptr<ScanControl>& control) {
  m_pScanControl = control;
  // Climbs to the nearest enclosing scroll view, whose frame and visible part the pointer
  // conversion and the allowed rectangle depend on. If there is none, SizeAllowedRectToClient does
  // nothing.
  for (auto v = Superview(); v; v = v->Superview()) {
    if (auto scroll = std::dynamic_pointer_cast<NSScrollView>(v)) {
      mScrollView = scroll;
      break;
    }
  }
  if (NSWindow* w = Window()) {
    // Window() gives a plain pointer; the application's list is searched for the shared one, so
    // that the window can be held without owning it.
    for (const auto& window : NSApp.Windows()) {
      if (window.get() == w) mWindow = window;
    }
  }
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  if (auto scroll = mScrollView.lock(); scroll && scroll->DocumentView() != self) {
    scroll->SetDocumentView(self);
  }
  // A repeated call must not leave two timers running, which would redraw the selection twice as
  // often.
  if (m_pTimer) m_pTimer->Invalidate();
  m_pTimer = NSTimer::ScheduledTimerWithTimeInterval(
      0.1, [this](NSTimer& t) { RefreshSelectionRect(t); }, PlistValue(), true);
  m_trackingTag = AddTrackingRect(Bounds());
}

void ScanPreview::SetPreviewing(bool previewing) {
  m_bPreviewing = previewing;
  // Ending a preview only lowers the flag and keeps the picture and selection. Starting one
  // forgets both, and with no preview data DrawRect paints the view white until lines arrive.
  if (!previewing) return;
  m_bPreviewData = 0;
  m_SelRect = NSRect{};
  SizeAllowedRectToClient();
  m_imageRef.reset();
  SetNeedsDisplay(true);
}

void ScanPreview::Zoomed() {
  // The engine is given the available room before its draw rectangle is read back in
  // DrawRectChanged, which ignores its argument and so can be called with an empty notification.
  SizeAllowedRectToClient();
  DrawRectChanged(NSNotification{});
}

void ScanPreview::viewDidEndLiveResize() {
  SizeAllowedRectToClient();
  DrawRectChanged(NSNotification{});
}

void ScanPreview::SizeAllowedRectToClient() {
  auto scroll = mScrollView.lock();
  if (!scroll || !m_pScanControl) return;
  // Room for the scroll bars is taken off on both axes: a scroll view of 617 by 517 offers the
  // engine 600 by 500.
  const NSSize s = scroll->Bounds().size;
  m_pScanControl->put_AllowedRect(
      NSMakeRect(0, 0, s.width - kScrollBarRoom, s.height - kScrollBarRoom));
}

void ScanPreview::SetBoundsToDrawRect() {
  if (!m_pScanControl) return;
  // Starts as all zeros, so the frame becomes 0 by 0 if no engine fills it in. Only the size is
  // taken from it; its left and top do not move the view.
  tagRECT draw{};
  m_pScanControl->get_DrawRect(&draw);
  SetFrameSize(NSSize{double(draw.right - draw.left), double(draw.bottom - draw.top)});
}

// --- the engine's notifications ---

void ScanPreview::PreviewStart(const NSNotification&) {
  m_bPreviewing = 1;
  // Set until the first lines arrive. Meanwhile DrawRect leaves the image and outlines undrawn,
  // since the new buffer holds only white.
  m_bPreviewingInit = 1;
}

void ScanPreview::ReceiveUpdate(const NSNotification& n) {
  auto info = std::dynamic_pointer_cast<ScanHeaderInfo>(n.object);
  if (!info) return;
  // Everything needed is copied out now, because the facade overwrites this same object at the
  // next update.
  m_imageRef = info->GetImageRef();
  m_sourceRect = info->GetSourceRect();
  m_bPreviewingInit = 0;
  m_bPreviewData = 1;
  const NSRect b = Bounds();
  SetNeedsDisplayInRect(NSMakeRect(b.origin.x, info->GetLineStart(), b.size.width,
                                   info->GetLineEnd() - info->GetLineStart()));
}

void ScanPreview::SelectionRectChanged(const NSNotification& n) {
  // While the user is drawing a new selection, the engine's rectangle must not replace the one
  // under the pointer. Before any preview data there is nothing to select on.
  if (m_bCreatingNewSelection || !m_bPreviewData) return;
  SetBoundsToDrawRect();
  auto info = std::dynamic_pointer_cast<RectInfo>(n.object);
  m_SelRect = info ? info->GetRect() : NSRect{};
  if (!NSIsEmptyRect(m_SelRect)) SaveCurrentSelectionState();
  SetNeedsDisplay(true);
}

void ScanPreview::DrawRectChanged(const NSNotification&) {
  SetBoundsToDrawRect();
  // Bounds must be read after the frame has its new size. The picture is then stretched over the
  // whole view until the next update brings its own source rectangle.
  m_sourceRect = Bounds();
  // A tracking rectangle keeps the size it was added with, so the old one is replaced whenever the
  // view changes size; tag 0 means there is none.
  if (m_trackingTag != 0) RemoveTrackingRect(m_trackingTag);
  m_trackingTag = AddTrackingRect(Bounds());
  SetNeedsDisplayInRect(m_sourceRect);
}

void ScanPreview::RefreshSelectionRect(NSTimer&) {
  if (!m_pScanControl) return;
  std::int32_t photos = 0;
  m_pScanControl->get_NumberOfPhotos(&photos);
  // While the button is down the user's rectangle counts, so the engine's is not fetched. Without
  // an engine IsZoomed answers true, but photos stays 0 and the branch is still skipped.
  if (!m_bMouseDown && m_pScanControl->IsZoomed() && photos >= 1) {
    NSRect engine{};
    m_pScanControl->get_SelectionRect(&engine);
    if (!NSEqualRects(engine, m_SelRect)) m_SelRect = engine;
  }
  // Redrawing on each tick makes the dashes crawl, as DrawRect advances the phase every time it
  // strokes the selection.
  if (!NSIsEmptyRect(m_SelRect) && !m_bPreviewing) SetNeedsDisplay(true);
}

// --- geometry ---

NSPoint ScanPreview::getAdjustedPoint(NSPoint p) const {
  auto scroll = mScrollView.lock();
  const NSRect f = scroll ? scroll->Frame() : NSRect{};
  // Window coordinates run upwards and the view's run downwards, so y is flipped within the scroll
  // view's frame and the scroll offset added. With a frame at (20, 30) of height 300 and an offset
  // of (0, 50), the window point (120, 230) becomes (99, 149).
  return NSPoint{p.x - f.origin.x - 1 + m_offset.x,
                 f.size.height - (p.y - f.origin.y) - 1 + m_offset.y};
}

std::int32_t ScanPreview::MouseLocationRectNum(NSPoint point, std::int32_t* photo) {
  const NSRect& s = m_SelRect;
  const double left = s.origin.x, top = s.origin.y;
  const double right = left + s.size.width, bottom = top + s.size.height;
  const double px = point.x, py = point.y;
  const bool empty = NSIsEmptyRect(s);
  // Later tests override earlier ones: inside or outside, then corners, then top and bottom, then
  // left and right, and last another photo. For a selection from 100 to 200 on both axes, (104,
  // 104) is the top left corner, but (104, 102) is the top edge, because it lies less than 3 from
  // it.
  std::int32_t zone = !empty && NSPointInRect(point, s) ? kZoneInside : kZoneOutside;
  if (!empty) {
    const auto near = [](double a, double b) { return std::fabs(a - b) < kCornerTolerance; };
    if (near(py, top) && near(px, left)) {
      zone = kZoneTopLeft;
    } else if (near(py, top) && near(px, right)) {
      zone = kZoneTopRight;
    } else if (near(py, bottom) && near(px, left)) {
      zone = kZoneBottomLeft;
    } else if (near(py, bottom) && near(px, right)) {
      zone = kZoneBottomRight;
    }
  }
  if (left < px && px < right) {
    if (std::fabs(py - top) < kEdgeTolerance) {
      zone = kZoneTop;
    } else if (std::fabs(py - bottom) < kEdgeTolerance) {
      zone = kZoneBottom;
    }
  }
  if (top < py && py < bottom) {
    if (std::fabs(px - left) < kEdgeTolerance) {
      zone = kZoneLeft;
    } else if (std::fabs(px - right) < kEdgeTolerance) {
      zone = kZoneRight;
    }
  }
  if (InNonSelectedRectRectNum(point, photo)) zone = kZoneOtherPhoto;
  return zone;
}

bool ScanPreview::InNonSelectedRectRectNum(NSPoint point, std::int32_t* photo) {
  *photo = 0;
  // Without an engine IsZoomed is true, so this also covers that case and the list is never asked
  // for.
  if (!m_pScanControl || m_pScanControl->IsZoomed()) return false;
  std::int32_t count = 0;
  tagRECT* rects = nullptr;
  if (m_pScanControl->GetAllPhotosRects(&count, &rects) < 0) return false;
  std::int32_t current = 0;
  m_pScanControl->get_CurrentPhoto(&current);
  bool found = false;
  for (std::int32_t i = 0; rects != nullptr && i < count; ++i) {
    if (i == current) continue;
    const tagRECT& r = rects[i];
    if (NSPointInRect(point, NSMakeRect(r.left, r.top, r.right - r.left, r.bottom - r.top))) {
      *photo = i;
      found = true;
    }
  }
  if (rects != nullptr) DisposePtr(reinterpret_cast<Ptr>(rects));
  return found;
}

NSRect ScanPreview::MakeViewRectFromPoint1Point2(NSPoint a, NSPoint b) const {
  const NSRect bounds = Bounds();
  // Taking the smaller and larger coordinate lets the drag run in any direction, and the view's
  // bounds cut off what lies beyond. From (150, 80) to (50, 200) the result is x 50, y 80, width
  // 100, height 120.
  const double x = std::max(std::min(a.x, b.x), bounds.origin.x);
  const double y = std::max(std::min(a.y, b.y), bounds.origin.y);
  const double xEnd = std::min(std::max(a.x, b.x), bounds.size.width);
  const double yEnd = std::min(std::max(a.y, b.y), bounds.size.height);
  return NSMakeRect(x, y, xEnd - x, yEnd - y);
}

void ScanPreview::StretchSelectionRect(NSPoint point) {
  if (point.x == m_SelStart.x && point.y == m_SelStart.y) return;
  // The step is measured from the previous pointer position, which is why m_SelStart is moved on
  // at the end.
  const double dx = point.x - m_SelStart.x, dy = point.y - m_SelStart.y;
  NSRect& r = m_SelRect;
  const bool left = m_MouseDownLocation == kZoneTopLeft || m_MouseDownLocation == kZoneBottomLeft ||
                    m_MouseDownLocation == kZoneLeft;
  const bool right = m_MouseDownLocation == kZoneTopRight ||
                     m_MouseDownLocation == kZoneBottomRight || m_MouseDownLocation == kZoneRight;
  const bool top = m_MouseDownLocation == kZoneTopLeft || m_MouseDownLocation == kZoneTop ||
                   m_MouseDownLocation == kZoneTopRight;
  const bool bottom = m_MouseDownLocation == kZoneBottomLeft ||
                      m_MouseDownLocation == kZoneBottom || m_MouseDownLocation == kZoneBottomRight;
  // Moving a left or top edge changes origin and size by opposite amounts, so the far edge stays
  // put: with width 100 and dx 5, x grows by 5 and the width drops to 95. A corner sets two of the
  // four flags and so moves both of its edges.
  if (left) {
    r.origin.x += dx;
    r.size.width -= dx;
  }
  if (right) r.size.width += dx;
  if (top) {
    r.origin.y += dy;
    r.size.height -= dy;
  }
  if (bottom) r.size.height += dy;
  // The minimum applies before the clipping, so a selection at the view's border can still end up
  // smaller: x 395 with width 10 in a view 400 wide is cut to 5.
  if (r.size.width < kMinimumSide) r.size.width = kMinimumSide;
  if (r.size.height < kMinimumSide) r.size.height = kMinimumSide;
  // Clipped to the bounds.
  const NSRect b = Bounds();
  const double x0 = std::max(r.origin.x, b.origin.x), y0 = std::max(r.origin.y, b.origin.y);
  const double x1 = std::min(r.origin.x + r.size.width, b.origin.x + b.size.width);
  const double y1 = std::min(r.origin.y + r.size.height, b.origin.y + b.size.height);
  r = x1 > x0 && y1 > y0 ? NSMakeRect(x0, y0, x1 - x0, y1 - y0) : NSRect{};
  m_SelStart = point;
}

void ScanPreview::MoveSelectionRect(NSPoint point) {
  if (point.x == m_SelStart.x && point.y == m_SelStart.y) return;
  const double dx = point.x - m_SelStart.x, dy = point.y - m_SelStart.y;
  const NSRect b = Bounds();
  NSRect& r = m_SelRect;
  // Each axis is judged alone, so a selection against one border can still slide along it. A step
  // that would cross a border is dropped whole, not shortened: at x 3 a step of -5 leaves x at 3.
  if (r.origin.x + dx >= b.origin.x && r.origin.x + r.size.width + dx <= b.size.width)
    r.origin.x += dx;
  if (r.origin.y + dy >= b.origin.y && r.origin.y + r.size.height + dy <= b.size.height)
    r.origin.y += dy;
  m_SelStart = point;
}

void ScanPreview::UpdateCursorWithLocation(std::int32_t zone) {
  switch (zone) {
    case kZoneTopLeft:
    case kZoneTopRight:
    case kZoneBottomRight:
    case kZoneBottomLeft:
      NSCursor::CrosshairCursor().Set();
      break;
    case kZoneTop:
    case kZoneBottom:
      NSCursor::ResizeUpDownCursor().Set();
      break;
    case kZoneLeft:
    case kZoneRight:
      NSCursor::ResizeLeftRightCursor().Set();
      break;
    case kZoneInside:
      NSCursor::OpenHandCursor().Set();
      break;
    case kZoneOtherPhoto:
      NSCursor::PointingHandCursor().Set();
      break;
    default:
      NSCursor::ArrowCursor().Set();
      break;
  }
}

void ScanPreview::SaveCurrentSelectionState() {
  // The rectangle passed is empty, not m_SelRect; a newly drawn selection's own rectangle is sent
  // from MouseUp.
  if (m_pScanControl) m_pScanControl->AddPhoto(NSRect{});
}

// --- events ---

void ScanPreview::MouseDown(const NSEvent& event) {
  if (!m_imageRef || !m_pScanControl) return;
  m_bMouseDown = 1;
  const NSPoint p = getAdjustedPoint(event.LocationInWindow());
  // m_SelStart follows the pointer during a move or stretch, while m_OrigStart stays at the press
  // so that MouseUp can tell a click from a drag.
  m_SelStart = m_OrigStart = p;
  std::int32_t photo = 0;
  m_MouseDownLocation = MouseLocationRectNum(p, &photo);
  if (m_MouseDownLocation == kZoneOutside) {
    std::int8_t locked = 0;
    if (m_pScanControl->IsZoomed()) return;
    m_pScanControl->get_SelectionAspectLock(&locked);
    if (locked) return;
    std::int32_t photos = 0;
    m_pScanControl->get_NumberOfPhotos(&photos);
    if (photos >= 1) SaveCurrentSelectionState();
  } else if (m_MouseDownLocation == kZoneOtherPhoto) {
    std::int8_t busy = 0;
    m_pScanControl->get_IsBusy(&busy);
    // A busy engine keeps its current photo. Otherwise the save comes before the switch, while the
    // old photo is still the current one.
    if (busy) return;
    SaveCurrentSelectionState();
    m_pScanControl->put_CurrentPhoto(photo);
  }
}

void ScanPreview::MouseDragged(const NSEvent& event) {
  if (!m_imageRef || !m_pScanControl) return;
  const NSPoint p = getAdjustedPoint(event.LocationInWindow());
  // The zone found at the press decides for the whole drag, even when the pointer crosses into
  // another zone. Here m_SelStart stays fixed as the new selection's first corner.
  if (m_MouseDownLocation == kZoneOutside) {
    if (m_pScanControl->IsZoomed()) return;
    m_SelRect = MakeViewRectFromPoint1Point2(m_SelStart, p);
    m_bCreatingNewSelection = true;
  } else if (m_MouseDownLocation == kZoneInside) {
    const NSRect b = Bounds();
    // A selection as large as the view has no room to move, so the closed hand is not shown for
    // it.
    if (m_SelRect.size.width != b.size.width || m_SelRect.size.height != b.size.height)
      NSCursor::ClosedHandCursor().Set();
    MoveSelectionRect(p);
  } else {
    std::int8_t locked = 0;
    m_pScanControl->get_SelectionAspectLock(&locked);
    // Pulling one edge would change the proportions, so with the aspect locked a drag on an edge
    // or corner moves the selection instead.
    if (locked) {
      MoveSelectionRect(p);
    } else {
      StretchSelectionRect(p);
    }
  }
  SetNeedsDisplay(true);
}

void ScanPreview::MouseUp(const NSEvent& event) {
  m_bMouseDown = 0;
  const NSPoint p = getAdjustedPoint(event.LocationInWindow());
  std::int32_t photo = 0;
  UpdateCursorWithLocation(MouseLocationRectNum(p, &photo));
  // A plain click or an empty selection sends the engine nothing.
  if ((p.x == m_OrigStart.x && p.y == m_OrigStart.y) || NSIsEmptyRect(m_SelRect)) return;
  if (!m_pScanControl) return;
  if (m_bCreatingNewSelection) {
    m_bCreatingNewSelection = false;
    // The new photo is added before the automatic steps and before its rectangle is put as the
    // selection below.
    m_pScanControl->AddPhoto(m_SelRect);
    std::int32_t autoType = 0;
    if (CChassisPrefs::GetIntValue("AutoType", &autoType) && autoType) m_pScanControl->AutoType();
    std::int8_t on = 0;
    m_pScanControl->get_AutoExposureEnabled(&on);
    if (on) m_pScanControl->AutoExpose();
    // Cleared so that, if the next query writes nothing, the exposure setting is not taken for the
    // colour setting.
    on = 0;
    m_pScanControl->get_AutoColorEnabled(&on);
    if (on) m_pScanControl->AutoColor();
  }
  m_pScanControl->put_SelectionRect(m_SelRect);
}

void ScanPreview::MouseMoved(const NSEvent& event) {
  if (!m_bMouseInArea || !m_imageRef || !m_pScanControl) return;
  const NSPoint p = getAdjustedPoint(event.LocationInWindow());
  std::int32_t photo = 0;
  UpdateCursorWithLocation(MouseLocationRectNum(p, &photo));
  // Starts at -1 so that an unanswered query does not pass for type 0, the only type whose pixels
  // are read here.
  std::int32_t type = -1;
  m_pScanControl->get_ImageType(&type);
  if (type != 0) return;
  KV_COLOR_VAL colour{};
  m_pScanControl->getPixelColorColor(tagPOINT{std::int32_t(p.x), std::int32_t(p.y)}, &colour);
  // The colour is stored before the post, because the notification carries no object and is
  // delivered at once.
  StateValues::Instance().PutColorValue(colour);
  Post("SwatchUpdateNotification");
}

void ScanPreview::MouseEntered(const NSEvent&) {
  // getAdjustedPoint adds this offset to later pointer positions, so it has to be taken before any
  // of them is converted.
  if (auto scroll = mScrollView.lock()) m_offset = scroll->DocumentVisibleRect().origin;
  m_bMouseInArea = 1;
  if (auto window = mWindow.lock()) {
    window->SetAcceptsMouseMovedEvents(true);
    // As first responder the view receives the key presses that KeyDown turns into notifications.
    window->MakeFirstResponder(std::static_pointer_cast<NSView>(shared_from_this()));
  }
}

void ScanPreview::MouseExited(const NSEvent&) {
  m_bMouseInArea = 0;
  if (auto window = mWindow.lock()) window->SetAcceptsMouseMovedEvents(false);
  NSCursor::ArrowCursor().Set();
  // A zeroed colour replaces the last pixel's, so the swatch does not keep showing a point the
  // pointer has left.
  StateValues::Instance().PutColorValue(KV_COLOR_VAL{});
  Post("SwatchUpdateNotification");
}

void ScanPreview::KeyDown(const NSEvent& event) {
  const char32_t c = event.FirstCharacter();
  if (c == NSLeftArrowFunctionKey) {
    Post("LeftArrowNotification");
  } else if (c == NSRightArrowFunctionKey) {
    Post("LeftRightNotification");
  } else {
    NSView::KeyDown(event);
  }
}

// --- drawing ---

bool ImageRowsUnder(const PreviewImage& image, const NSRect& into, const NSRect& dirty,
                    PreviewImage* rows, NSRect* part) {
  *rows = image;
  *part = into;
  // Without a usable height no scale can be worked out, so the whole image and rectangle stand as
  // copied above.
  if (into.size.height <= 0 || image.height <= 0) return true;
  const double scale = double(image.height) / into.size.height;
  const double top = std::max(dirty.origin.y, into.origin.y) - into.origin.y;
  const double bottom =
      std::min(dirty.origin.y + dirty.size.height, into.origin.y + into.size.height) -
      into.origin.y;
  // Rounding outwards keeps rows that are only partly dirty. With 200 rows drawn 100 high the
  // scale is 2, so a dirty band from y 10 to 15 needs drawn rows 20 to 30; being stored bottom
  // first, they begin at buffer row 170.
  const int drawnTop = std::clamp(int(std::floor(top * scale)), 0, image.height);
  const int drawnEnd = std::clamp(int(std::ceil(bottom * scale)), 0, image.height);
  if (drawnEnd <= drawnTop) return false;
  // Drawn row r, from the top, is buffer row height - 1 - r.
  rows->data = image.data + std::size_t(image.height - drawnEnd) * image.bytesPerRow;
  rows->height = drawnEnd - drawnTop;
  // The target is worked out again from whole rows, so the strip keeps the full picture's scale
  // and may be larger than the dirty area: with 100 rows drawn 300 high, dirty y 10 to 11 needs
  // row 3 alone, drawn at y 9 with height 3.
  part->origin.y = into.origin.y + drawnTop / scale;
  part->size.height = (drawnEnd - drawnTop) / scale;
  return true;
}

void ScanPreview::DrawRect(const NSRect& dirty) {
  if (!m_imageRef || m_bPreviewingInit) {
    if (!m_bPreviewData) {
      NSColor::WhiteColor().Set();
      NSRectFill(Bounds());
    }
    return;
  }
  if (orv::appkit::GraphicsContext* context = orv::appkit::CurrentContext()) {
    PreviewImage rows;
    NSRect part{};
    if (ImageRowsUnder(*m_imageRef, m_sourceRect, dirty, &rows, &part)) context->Draw(rows, part);
  }
  if (!NSIsEmptyRect(m_SelRect)) {
    // The inset of 1 keeps the line inside the selection. The phase is shared by every preview, so
    // each drawing of a selection moves the dashes on.
    StrokeDashed(NSInsetRect(m_SelRect, 1, 1), gDashPhase);
    gDashPhase += 1;
  }
  if (!m_pScanControl || m_pScanControl->IsZoomed() || !m_bPreviewData) return;
  std::int32_t count = 0;
  tagRECT* rects = nullptr;
  if (m_pScanControl->GetAllPhotosRects(&count, &rects) < 0) return;
  std::int32_t current = 0;
  m_pScanControl->get_CurrentPhoto(&current);
  for (std::int32_t i = 0; rects != nullptr && i < count; ++i) {
    const tagRECT& r = rects[i];
    // The current photo is skipped because its outline was drawn above from m_SelRect. The others
    // use phase 0, so their dashes stand still.
    if (i == current || r.right - r.left <= 0 || r.bottom - r.top <= 0) continue;
    StrokeDashed(NSInsetRect(NSMakeRect(r.left, r.top, r.right - r.left, r.bottom - r.top), 1, 1),
                 0);
  }
  if (rects != nullptr) DisposePtr(reinterpret_cast<Ptr>(rects));
}

// The product's backend: Qt 6 Widgets. Widgets mirror the objects' state
// (made when an object first shows, kept as its peer); what the user does
// to a widget comes back as the object's new state and its action. The
// main thread's Core Foundation run loop is served from Qt's loop: its
// wait descriptor for the current mode under a QSocketNotifier, and a
// single-shot precise timer at its next timer date, re-armed each time Qt
// is about to wait.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTabBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/QtGraphics.h"
#include "platform/carbon/Clock.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"
#include "platform/launch/Processes.h"

namespace orv::appkit {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A slider's track in Qt's integer positions: its range, whatever its
// bounds, spread over these many steps (a 0-1 slider keeps 0.75).
constexpr int kSliderSteps = 1000;

// A view's widget, as long as the view shows it: when the view goes (or
// stops showing, its peer dropped) the widget forgets it, its signals are
// cut from the view (the guard is the context of every connection) and it
// is hidden and deleted once Qt is back in its loop.
struct WidgetPeer final : Peer {
  QPointer<QWidget> widget;
  std::string kind;
  std::unique_ptr<QObject> guard = std::make_unique<QObject>();
  ~WidgetPeer() override;
};

// The window: a QMainWindow whose central widget is the content view's.
class WindowWidget final : public QMainWindow {
 public:
  explicit WindowWidget(NSWindow* window) : fWindow(window) {}
  void Forget() { fWindow = nullptr; }
  bool syncing = false;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    if (syncing || fWindow == nullptr || centralWidget() == nullptr) return;
    const QSize s = centralWidget()->size();
    NSRect f = fWindow->Frame();
    // The frame holds the toolbar above the content.
    const double bar = fWindow->Toolbar() ? fWindow->Toolbar()->Height() : 0;
    const int height = s.height() + int(bar);
    if (s.width() == int(f.size.width) && height == int(f.size.height)) return;
    // The top edge stays where it is (y up).
    f.origin.y += f.size.height - height;
    f.size = NSSize{double(s.width()), double(height)};
    fWindow->SetFrame(f);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (fWindow) fWindow->PerformClose();
  }

 private:
  NSWindow* fWindow;
};

// A rectangle of the view in its widget's coordinates (y down), covering
// every pixel it touches, and back.
QRect WidgetRect(const NSView& view, const NSRect& r) {
  const double top =
      view.IsFlipped() ? r.origin.y : view.Bounds().size.height - r.origin.y - r.size.height;
  const int x0 = int(std::floor(r.origin.x)), y0 = int(std::floor(top));
  const int x1 = int(std::ceil(r.origin.x + r.size.width)),
            y1 = int(std::ceil(top + r.size.height));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

NSRect ViewRect(const NSView& view, const QRect& r) {
  const double y =
      view.IsFlipped() ? r.y() : view.Bounds().size.height - double(r.y()) - double(r.height());
  return NSMakeRect(r.x(), y, r.width(), r.height());
}

// A point of the widget in its window's coordinates (y up from the
// bottom of the content).
NSPoint WindowPoint(QWidget* w, NSView& view, const QPointF& at) {
  NSWindow* window = view.Window();
  QWidget* content = window ? WidgetOf(*window->ContentView()) : nullptr;
  if (content == nullptr) return NSPoint{at.x(), at.y()};
  // The content view's frame in the window: the toolbar lies above it (and
  // the menu bar above both in Qt's window), so the content's top edge, not
  // the window's, is where its widget's rows start.
  // (A view of the toolbar is no descendant of the content: both are mapped
  // through their window.)
  const QPointF c = content->mapFrom(content->window(), w->mapTo(w->window(), at));
  const NSRect frame = window->ContentView()->Frame();
  return NSPoint{frame.origin.x + std::floor(c.x()),
                 frame.origin.y + frame.size.height - std::floor(c.y())};
}

// The edit that turns `original` into `proposed`: the range of `original`
// replaced (UTF-8 bytes) and the text put there.
std::pair<NSRange, std::string> EditBetween(const std::string& original,
                                            const std::string& proposed) {
  std::size_t prefix = 0;
  while (prefix < original.size() && prefix < proposed.size() &&
         original[prefix] == proposed[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < original.size() - prefix && suffix < proposed.size() - prefix &&
         original[original.size() - 1 - suffix] == proposed[proposed.size() - 1 - suffix]) {
    ++suffix;
  }
  return {NSRange{prefix, original.size() - prefix - suffix},
          proposed.substr(prefix, proposed.size() - prefix - suffix)};
}

// An editable field's keystrokes offered to its formatter before Qt takes
// them.
class FormatterValidator final : public QValidator {
 public:
  FormatterValidator(NSTextField* field, QObject* parent) : QValidator(parent), fField(field) {}
  State validate(QString& input, int& pos) const override {
    const std::shared_ptr<NSFormatter>& formatter = fField->Formatter();
    if (!formatter) return Acceptable;
    const std::string proposed = input.toStdString();
    const std::string& original = fField->StringValue();
    const auto [range, text] = EditBetween(original, proposed);
    (void)text;
    const NSRange after{std::size_t(input.left(pos).toUtf8().size()), 0};
    std::string error;
    return formatter->IsPartialStringValid(proposed, after, original, range, &error) ? Acceptable
                                                                                     : Invalid;
  }

 private:
  NSTextField* fField;
};

// A view: Qt's paint is the view's -drawRect:, Qt's mouse and keys its
// events.
class ViewWidget final : public QWidget {
 public:
  ViewWidget(NSView* view, QWidget* parent) : QWidget(parent), fView(view) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
  }
  void Forget() { fView = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (fView == nullptr) return;
    QPainter painter(this);
    painter.setClipRegion(e->region());
    PaintView(*fView, painter, ViewRect(*fView, e->rect()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (fView == nullptr || e->button() != Qt::LeftButton) return;
    fView->MouseDown(Event(NSLeftMouseDown, e->position()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (fView == nullptr) return;
    if (e->buttons() & Qt::LeftButton) {
      fView->MouseDragged(Event(NSLeftMouseDragged, e->position()));
    } else if (NSWindow* window = fView->Window(); window && window->AcceptsMouseMovedEvents()) {
      fView->MouseMoved(Event(NSMouseMoved, e->position()));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (fView == nullptr || e->button() != Qt::LeftButton) return;
    fView->MouseUp(Event(NSLeftMouseUp, e->position()));
  }
  void enterEvent(QEnterEvent* e) override {
    if (fView == nullptr || fView->TrackingRects().empty()) return;
    NSEvent event = Event(NSMouseEntered, e->position());
    event.SetTrackingNumber(fView->TrackingRects().begin()->first);
    fView->MouseEntered(event);
  }
  void leaveEvent(QEvent*) override {
    if (fView == nullptr) return;
    // A control drawing its own face hears the pointer leave it, as a
    // button tracking itself does.
    if (fView->TrackingRects().empty()) {
      if (fView->DrawsItsOwnFace()) fView->MouseExited(Event(NSMouseExited, QPointF(-1, -1)));
      return;
    }
    NSEvent event = Event(NSMouseExited, mapFromGlobal(QCursor::pos()));
    event.SetTrackingNumber(fView->TrackingRects().begin()->first);
    fView->MouseExited(event);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (fView == nullptr) return;
    std::string characters;
    if (e->key() == Qt::Key_Left) {
      characters = NSCharacterString(NSLeftArrowFunctionKey);
    } else if (e->key() == Qt::Key_Right) {
      characters = NSCharacterString(NSRightArrowFunctionKey);
    } else {
      characters = e->text().toStdString();
    }
    NSWindow* window = fView->Window();
    std::shared_ptr<NSView> first = window ? window->FirstResponder() : nullptr;
    const NSEvent event(NSKeyDown, NSPoint{}, characters);
    if (first) {
      first->KeyDown(event);
    } else {
      fView->KeyDown(event);
    }
  }

 private:
  NSEvent Event(NSEventType type, const QPointF& at) {
    return NSEvent(type, WindowPoint(this, *fView, at));
  }
  NSView* fView;  // null once the view has let go of the widget
};

WidgetPeer::~WidgetPeer() {
  guard.reset();
  if (!widget || QCoreApplication::closingDown()) return;
  if (auto* v = dynamic_cast<ViewWidget*>(widget.data())) v->Forget();
  // The field's formatter check reads the field: Qt may still ask it (a
  // focus change as a window hides) until the widget is deleted.
  if (auto* e = qobject_cast<QLineEdit*>(widget.data())) e->setValidator(nullptr);
  widget->hide();
  widget->deleteLater();
}

struct WindowPeer final : Peer {
  QPointer<WindowWidget> window;
  ~WindowPeer() override {
    if (window) {
      window->Forget();
      window->deleteLater();
    }
  }
};

CFStringRef ModeString(const std::string& mode) {
  return CFStringCreateWithCString(nullptr, mode.c_str(), kCFStringEncodingUTF8);
}

// The top-level widget an event's receiver belongs to: a widget's window,
// a window's widget, else its parent's (a shortcut's window); null for an
// object of no window.
QWidget* TopLevelOf(QObject* receiver) {
  for (QObject* o = receiver; o != nullptr; o = o->parent()) {
    if (o->isWidgetType()) return static_cast<QWidget*>(o)->window();
    if (o->isWindowType()) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == o) return w;
      }
      return nullptr;
    }
  }
  return nullptr;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Close:  // the user closing a window
      return true;
    default:
      return false;
  }
}

// The filter of a modal session step: input passes to the panel's window
// only, the rest is dropped; the other windows' paints are held (a window's
// update request, a widget's paint) and asked for again after the step.
class StepFilter final : public QObject {
 public:
  explicit StepFilter(QWidget* panel) : fPanel(panel) {}
  void Replay() {
    for (const QPointer<QWidget>& w : fUpdates) {
      // Qt asks a window's paint once until its request is served.
      if (w) {
        QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
      }
    }
    for (const auto& [w, region] : fPaints) {
      if (!w) continue;
      if (region.isEmpty()) {
        w->update();
      } else {
        w->update(region);
      }
    }
    fUpdates.clear();
    fPaints.clear();
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    const QEvent::Type type = e->type();
    const bool paint = type == QEvent::Paint || type == QEvent::UpdateRequest;
    if (!paint && !IsInput(type)) return false;
    QWidget* top = TopLevelOf(receiver);
    if (top != nullptr && top == fPanel) return false;
    if (!paint) return true;
    if (!receiver->isWidgetType()) {
      // A window's own request: its widget is painted whole after.
      if (top != nullptr) fPaints.emplace_back(top, QRegion());
      return true;
    }
    auto* w = static_cast<QWidget*>(receiver);
    if (type == QEvent::UpdateRequest) {
      fUpdates.emplace_back(w);
    } else {
      fPaints.emplace_back(w, static_cast<QPaintEvent*>(e)->region());
    }
    return true;
  }

 private:
  QPointer<QWidget> fPanel;
  std::vector<QPointer<QWidget>> fUpdates;
  std::vector<std::pair<QPointer<QWidget>, QRegion>> fPaints;
};

double AbsoluteNow() {
  return double(orv::carbon::CurrentClock().WallMicroseconds()) / 1e6 -
         kCFAbsoluteTimeIntervalSince1970;
}

}  // namespace

// --- the loop bridge ---

LoopBridge::LoopBridge() {
  fTimer = new QTimer;
  fTimer->setSingleShot(true);
  fTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(fTimer, &QTimer::timeout, [this] { Serve(); });
  // The timer is the connection's context: it goes with the bridge.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   fTimer, [this] { Rearm(); });
  SetMode("kCFRunLoopDefaultMode");
}

LoopBridge::~LoopBridge() {
  for (auto& [mode, n] : fNotifiers) delete n;
  delete fTimer;
}

void LoopBridge::SetMode(const std::string& mode) {
  for (auto& [m, n] : fNotifiers) n->setEnabled(false);
  fMode = mode;
  QSocketNotifier*& n = fNotifiers[mode];
  if (n == nullptr) {
    orv::cf::CFHolder<CFStringRef> name(ModeString(mode));
    const int fd = orv::cf::RunLoopWaitDescriptor(CFRunLoopGetMain(), name.get());
    n = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(n, &QSocketNotifier::activated, [this] { Serve(); });
  }
  n->setEnabled(true);
  // What the new mode holds may be due already: served before Qt next
  // waits, whatever the mode's timers say.
  fDue = true;
  fTimer->start(0);
}

void LoopBridge::Serve() {
  fDue = false;
  ++fRuns;
  orv::cf::CFHolder<CFStringRef> name(ModeString(fMode));
  CFRunLoopRunInMode(name.get(), 0, false);
}

void LoopBridge::Rearm() {
  if (fDue) return;
  orv::cf::CFHolder<CFStringRef> name(ModeString(fMode));
  const CFAbsoluteTime date = orv::cf::RunLoopNextTimerDate(CFRunLoopGetMain(), name.get());
  if (date == HUGE_VAL) {
    fTimer->stop();
    return;
  }
  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  double seconds = date - AbsoluteNow();
  if (&clock != &orv::carbon::SystemClock()) {
    // Another clock decides how long a wait lasts (a fake one: none).
    if (seconds > 0) {
      clock.SleepUntil(clock.MonotonicMicroseconds() + std::int64_t(std::ceil(seconds * 1e6)));
    }
    seconds = 0;
  }
  const int ms = seconds <= 0 ? 0 : int(std::min(std::ceil(seconds * 1000), 2e9));
  if (fTimer->isActive() && fTimer->remainingTime() == ms) return;
  fTimer->start(ms);
}

// --- the backend ---

namespace {

class QtBackend final : public Backend {
 public:
  QtBackend() {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "Scanwise";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    fBridge = std::make_unique<LoopBridge>();
    SetBridge(fBridge.get());
  }
  ~QtBackend() override {
    SetBridge(nullptr);
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  }

  std::string Name() const override { return "qt"; }

  void ViewChanged(NSView& view) override { Sync(view); }
  void WindowChanged(NSWindow& window) override { SyncWindow(window); }
  void MenuChanged(NSMenu& menu) override;
  void Redisplay(NSView& view, const NSRect* rect) override {
    QWidget* w = WidgetOf(view);
    if (w == nullptr) return;
    const QRect area = rect == nullptr ? w->rect() : WidgetRect(view, *rect);
    w->update(area);
    // Kept for DisplayIfNeeded, merged with what the widget owes already
    // (a region of many pieces kept as its bounds); gone widgets dropped.
    fDirty.erase(
        std::remove_if(fDirty.begin(), fDirty.end(), [](const auto& d) { return !d.first; }),
        fDirty.end());
    for (auto& [widget, region] : fDirty) {
      if (widget == w) {
        region += area;
        if (region.rectCount() > 64) region = region.boundingRect();
        return;
      }
    }
    fDirty.emplace_back(w, QRegion(area));
  }
  bool IsOnScreen(NSWindow& window) override {
    QWidget* top = WidgetOf(window);
    return top != nullptr && top->isVisible() && top->windowHandle() != nullptr &&
           top->windowHandle()->isExposed();
  }
  // What each widget of the window owes painted now: Qt's repaint paints
  // the window's dirty region at once and flushes it, as its loop would.
  void DisplayIfNeeded(NSWindow& window) override {
    QWidget* top = WidgetOf(window);
    if (top == nullptr) return;
    std::vector<std::pair<QPointer<QWidget>, QRegion>> owed;
    for (auto it = fDirty.begin(); it != fDirty.end();) {
      if (!it->first) {
        it = fDirty.erase(it);
      } else if (it->first->window() == top) {
        owed.push_back(std::move(*it));
        it = fDirty.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [widget, region] : owed) {
      if (widget && widget->isVisible()) widget->repaint(region);
    }
  }
  void Beep() override { QApplication::beep(); }
  bool Drag(NSView& view, NSPoint from, NSPoint to) override {
    if (!Press(view, from, true)) return false;
    // The pointer passes through points on the way, as a hand moves it.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
      const NSPoint p{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps};
      SendMouse(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    return Press(view, to, false);
  }
  bool Press(NSView& view, NSPoint at, bool down) override {
    return down ? SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton)
                : SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // A pointer event at a point of the view (its coordinates) sent to its
  // widget; false when the view is not shown.
  static bool SendMouse(NSView& view, QEvent::Type type, NSPoint p, Qt::MouseButton button,
                        Qt::MouseButtons held) {
    QWidget* w = WidgetOf(view);
    if (w == nullptr || !w->isVisible()) return false;
    const QPointF at(p.x, view.IsFlipped() ? p.y : view.Bounds().size.height - p.y);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return true;
  }
  // A context menu: a popup QMenu at the point, run by Qt until an item is
  // triggered or the menu closes.
  NSMenuItem* PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) override {
    NSWindow* window = view.Window();
    QWidget* content = window ? WidgetOf(*window->ContentView()) : nullptr;
    if (content == nullptr || !content->isVisible()) return nullptr;
    QMenu popup;
    std::map<const NSMenuItem*, QAction*> actions;
    NSMenuItem* chosen = nullptr;
    std::function<void(NSMenu&, QMenu*)> fill = [&](NSMenu& m, QMenu* q) {
      for (const auto& item : m.Items()) {
        if (item->IsSeparator()) {
          q->addSeparator();
        } else if (item->Submenu()) {
          fill(*item->Submenu(), q->addMenu(Q(item->Title())));
        } else {
          QAction* action = q->addAction(Q(item->Title()));
          SyncItem(*item, action);
          NSMenuItem* raw = item.get();
          QObject::connect(action, &QAction::triggered, [&chosen, raw] { chosen = raw; });
          actions[raw] = action;
        }
      }
    };
    fill(menu, &popup);
    // The point in the content's widget (y down from its top edge, which
    // lies below the toolbar: a point of the bar is above it).
    const NSRect frame = window->ContentView()->Frame();
    const QPoint local(int(std::floor(at.x - frame.origin.x)),
                       int(std::floor(frame.origin.y + frame.size.height - at.y)));
    fPopup = Popup{&popup, &menu, &actions};
    popup.exec(content->mapToGlobal(local));
    fPopup = Popup{};
    return chosen;
  }
  bool AnswerMenu(const std::optional<std::string>& title) override {
    if (fPopup.popup == nullptr) return false;
    std::shared_ptr<NSMenuItem> item = title ? fPopup.menu->ItemWithTitle(*title) : nullptr;
    if (item && item->IsEnabled()) {
      auto it = fPopup.actions->find(item.get());
      if (it != fPopup.actions->end()) it->second->trigger();
    }
    fPopup.popup->close();
    return true;
  }
  double StringWidth(const std::string& text, NSView& field) override {
    QWidget* w = WidgetOf(field);
    return QFontMetricsF(w ? w->font() : QApplication::font()).horizontalAdvance(Q(text));
  }
  void SetClipboard(const std::map<std::string, NSData>& data) override {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : data) {
      mime->setData(Q(type), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                        qsizetype(bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  std::map<std::string, NSData> ClipboardData() const override {
    std::map<std::string, NSData> data;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr) return data;
    for (const QString& type : mime->formats()) {
      const QByteArray bytes = mime->data(type);
      data[type.toStdString()] = NSData(bytes.begin(), bytes.end());
    }
    return data;
  }
  // QTextLayout in the widget's font (the application's before it has
  // one), broken at word boundaries or anywhere, paragraph by paragraph.
  std::vector<std::string> LayOutLines(const std::string& text, double width,
                                       NSView& view) override {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    QWidget* w = WidgetOf(view);
    const QFont font = w ? w->font() : QApplication::font();
    for (const QString& paragraph : Q(text).split(QLatin1Char('\n'))) {
      QTextLayout layout(paragraph, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      bool any = false;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 0.0));
        lines.push_back(paragraph.mid(line.textStart(), line.textLength()).toStdString());
        any = true;
      }
      layout.endLayout();
      if (!any) lines.emplace_back();
    }
    return lines;
  }
  void CursorChanged(const NSCursor& cursor) override {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (&cursor == &NSCursor::CrosshairCursor()) shape = Qt::CrossCursor;
    if (&cursor == &NSCursor::ResizeUpDownCursor()) shape = Qt::SizeVerCursor;
    if (&cursor == &NSCursor::ResizeLeftRightCursor()) shape = Qt::SizeHorCursor;
    if (&cursor == &NSCursor::OpenHandCursor()) shape = Qt::OpenHandCursor;
    if (&cursor == &NSCursor::ClosedHandCursor()) shape = Qt::ClosedHandCursor;
    if (&cursor == &NSCursor::PointingHandCursor()) shape = Qt::PointingHandCursor;
    if (QApplication::overrideCursor() == nullptr) {
      QApplication::setOverrideCursor(QCursor(shape));
    } else {
      QApplication::changeOverrideCursor(QCursor(shape));
    }
  }
  // xdg-open with the URL as its one argument, never through a shell.
  void OpenURL(const std::string& url) override { orv::launch::OpenWithDefaultProgram(url); }
  bool Reveal(const std::string& path) override {
    return orv::launch::RevealInFileManager(path) == noErr;
  }
  // A sheet is a dialog of its parent's window, modal to that window only:
  // the other windows still take input.
  void SheetBegun(NSWindow& sheet, NSWindow& parent) override {
    WindowWidget* w = SyncWindow(sheet);
    WindowWidget* p = SyncWindow(parent);
    if (!w || !p) return;
    w->setParent(p, (w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    w->setWindowModality(Qt::WindowModal);
    SyncWindow(sheet);  // a new parent hides it
  }
  void SheetEnded(NSWindow& sheet) override {
    WindowWidget* w = SyncWindow(sheet);
    if (!w || w->windowModality() != Qt::WindowModal) return;
    w->hide();
    w->setWindowModality(Qt::NonModal);
    w->setParent(nullptr, (w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    SyncWindow(sheet);
  }

  void Run() override { QApplication::exec(); }
  void Stop() override {
    for (QEventLoop* loop : fModalLoops) loop->quit();
    // Not quit(): Qt would first ask the windows to close, and the main
    // window's close asks the application to end.
    QApplication::exit(0);
  }
  void RunModal(NSWindow& window, const bool& stopped) override {
    WindowWidget* w = SyncWindow(window);
    // A sheet stays modal to its window alone.
    const bool sheet = w && w->windowModality() == Qt::WindowModal;
    if (w && !sheet) w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    fModalLoops.push_back(&loop);
    if (!stopped) loop.exec();
    fModalLoops.pop_back();
    if (w && !sheet) w->setWindowModality(Qt::NonModal);
  }
  void ModalStopped() override {
    if (!fModalLoops.empty()) fModalLoops.back()->quit();
  }
  void ModeChanged() override { fBridge->SetMode(NSApp.CurrentMode()); }
  void SessionStep(NSWindow& panel) override {
    StepFilter filter(WidgetOf(panel));
    qApp->installEventFilter(&filter);
    struct Remove {
      StepFilter& filter;
      ~Remove() { qApp->removeEventFilter(&filter); }
    } remove{filter};
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    fBridge->Serve();
    filter.Replay();
  }

  NSRect Screen() const override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return NSMakeRect(0, 0, 1280, 1024);
    const QRect r = s->geometry();
    return NSMakeRect(0, 0, r.width(), r.height());
  }
  NSRect VisibleScreen() const override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return Screen();
    const QRect g = s->geometry(), a = s->availableGeometry();
    return NSMakeRect(a.x() - g.x(), (g.y() + g.height()) - (a.y() + a.height()), a.width(),
                      a.height());
  }
  Pixels Grab(NSView& view) override {
    QWidget* w = WidgetOf(view);
    return w ? PixelsOf(w->grab().toImage()) : Pixels{};
  }
  Pixels Grab(NSWindow& window) override {
    WindowWidget* w = SyncWindow(window);
    return w ? PixelsOf(w->grab().toImage()) : Pixels{};
  }
  // The whole screen as the server has it, then the window's rectangle of
  // it in the screen's device pixels.
  Pixels GrabScreenRegion(NSWindow& window) override {
    QWidget* w = WidgetOf(window);
    if (w == nullptr || !w->isVisible()) return {};
    QScreen* s = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return {};
    const QImage root = s->grabWindow(0).toImage();
    const qreal ratio = root.devicePixelRatio();
    const QRect logical(w->mapToGlobal(QPoint(0, 0)) - s->geometry().topLeft(), w->size());
    const QRect region(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                       QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    const QRect shown = region.intersected(root.rect());
    if (shown.isEmpty()) return {};
    return PixelsOf(root.copy(shown));
  }
  bool HasScreenToGrab() const override {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
  }

 private:
  static Pixels PixelsOf(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    Pixels p{rgba.width(), rgba.height(), {}};
    p.rgba.resize(std::size_t(p.width) * std::size_t(p.height) * 4);
    for (int y = 0; y < p.height; ++y) {
      std::memcpy(p.rgba.data() + std::size_t(y) * std::size_t(p.width) * 4, rgba.constScanLine(y),
                  std::size_t(p.width) * 4);
    }
    return p;
  }

  WindowWidget* SyncWindow(NSWindow& window);
  void SyncToolbar(NSWindow& window, WindowWidget* w);
  QWidget* Sync(NSView& view);
  // The widget of the view; its signals reach the view while `guard` lives.
  QWidget* Make(NSView& view, QWidget* parent, std::string& kind, QObject* guard);
  void Fill(NSView& view, QWidget* w);
  // A segmented control's tool buttons, one a segment, at their widths.
  void FillSegments(NSSegmentedControl& control, QWidget* w);
  void BuildMenuBar(WindowWidget* w);
  void SyncItem(NSMenuItem& item, QAction* action);

  struct Popup {
    QMenu* popup = nullptr;
    NSMenu* menu = nullptr;
    std::map<const NSMenuItem*, QAction*>* actions = nullptr;
  };

  std::unique_ptr<LoopBridge> fBridge;
  // The widgets asked to redisplay and their regions, for DisplayIfNeeded.
  std::vector<std::pair<QPointer<QWidget>, QRegion>> fDirty;
  std::vector<QEventLoop*> fModalLoops;
  Popup fPopup;
  std::map<const NSMenuItem*, QPointer<QAction>> fActions;
  QPointer<WindowWidget> fMenuWindow;
  bool fMenuDirty = false;
  bool fSyncing = false;
};

WindowWidget* QtBackend::SyncWindow(NSWindow& window) {
  auto* peer = dynamic_cast<WindowPeer*>(window.GetPeer());
  if (peer == nullptr) {
    if (!window.IsVisible()) return nullptr;  // made when first shown
    auto made = std::make_unique<WindowPeer>();
    made->window = new WindowWidget(&window);
    peer = made.get();
    window.SetPeer(std::move(made));
  }
  WindowWidget* w = peer->window;
  if (!w) return nullptr;
  w->syncing = true;
  w->setWindowTitle(Q(window.Title()));
  if (window.IsPanel()) w->setWindowFlag(Qt::Tool, true);
  QWidget* central = Sync(*window.ContentView());
  if (central && w->centralWidget() != central) w->setCentralWidget(central);
  if (!window.IsPanel() && NSApp.MainMenu() && !fMenuWindow) {
    fMenuWindow = w;
    BuildMenuBar(w);
  }
  const NSColor& c = window.BackgroundColor();
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window,
               QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
  w->setPalette(pal);
  const NSRect f = window.Frame();
  const NSRect screen = Screen();
  const int menu = w->menuWidget() && w == fMenuWindow ? w->menuWidget()->sizeHint().height() : 0;
  const int height = int(f.size.height) + menu;
  w->setGeometry(int(f.origin.x), int(screen.size.height - f.origin.y - f.size.height) - menu,
                 int(f.size.width), height);
  if (central) {
    const NSSize content = window.ContentView()->Frame().size;
    central->resize(int(content.width), int(content.height));
  }
  SyncToolbar(window, w);
  if (window.IsVisible() != w->isVisible()) w->setVisible(window.IsVisible());
  w->syncing = false;
  return w;
}

// The window's toolbar: its view in a fixed QToolBar at the top.
void QtBackend::SyncToolbar(NSWindow& window, WindowWidget* w) {
  auto* bar = w->findChild<QToolBar*>("toolbar", Qt::FindDirectChildrenOnly);
  const std::shared_ptr<NSToolbar>& toolbar = window.Toolbar();
  if (!toolbar) {
    if (bar) bar->hide();
    return;
  }
  if (bar == nullptr) {
    bar = new QToolBar(w);
    bar->setObjectName("toolbar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);
    bar->setStyleSheet("QToolBar { border: 0px; padding: 0px; spacing: 0px; }");
    w->addToolBar(Qt::TopToolBarArea, bar);
  }
  const NSRect frame = toolbar->View()->Frame();
  QWidget* view = Sync(*toolbar->View());
  if (view && view->parentWidget() != bar) bar->addWidget(view);
  if (view) view->setFixedSize(int(frame.size.width), int(frame.size.height));
  bar->setFixedHeight(int(toolbar->Height()));
  bar->setVisible(toolbar->IsVisible());
}

QWidget* QtBackend::Make(NSView& view, QWidget* parent, std::string& kind, QObject* guard) {
  if (view.DrawsItsOwnFace()) {
    kind = "view";
    return new ViewWidget(&view, parent);
  }
  if (auto* b = dynamic_cast<NSButton*>(&view)) {
    if (b->ButtonType() == NSSwitchButton) {
      kind = "check";
      auto* w = new QCheckBox(parent);
      QObject::connect(w, &QCheckBox::clicked, guard, [b](bool on) {
        b->SetState(on ? NSOnState : NSOffState);
        b->SendAction();
      });
      return w;
    }
    if (b->ButtonType() == NSRadioButton) {
      kind = "radio";
      auto* w = new QRadioButton(parent);
      QObject::connect(w, &QRadioButton::clicked, guard, [b] {
        b->SetState(NSOnState);
        b->SendAction();
      });
      return w;
    }
    kind = "push";
    auto* w = new QPushButton(parent);
    QObject::connect(w, &QPushButton::clicked, guard, [b] { b->SendAction(); });
    return w;
  }
  if (auto* p = dynamic_cast<NSPopUpButton*>(&view)) {
    kind = "popup";
    auto* w = new QComboBox(parent);
    QObject::connect(w, &QComboBox::activated, guard, [p](int index) {
      p->SelectItemAtIndex(index);
      p->SendAction();
    });
    return w;
  }
  if (auto* c = dynamic_cast<NSComboBox*>(&view)) {
    kind = "combo";
    auto* w = new QComboBox(parent);
    w->setEditable(true);
    QObject::connect(w, &QComboBox::textActivated, guard, [c](const QString& text) {
      c->SetStringValue(text.toStdString());
      c->SendAction();
    });
    return w;
  }
  if (auto* st = dynamic_cast<NSStepper*>(&view)) {
    kind = "stepper";
    auto* w = new QSpinBox(parent);
    QObject::connect(w, &QSpinBox::valueChanged, guard, [this, st](int v) {
      if (fSyncing) return;
      st->SetDoubleValue(v);
      st->SendAction();
    });
    return w;
  }
  if (auto* s = dynamic_cast<NSSlider*>(&view)) {
    kind = "slider";
    auto* w = new QSlider(Qt::Horizontal, parent);
    w->setRange(0, kSliderSteps);
    QObject::connect(w, &QSlider::valueChanged, guard, [this, s](int v) {
      if (fSyncing) return;
      s->SetDoubleValue(s->MinValue() + (s->MaxValue() - s->MinValue()) * v / kSliderSteps);
      s->SendAction();
    });
    return w;
  }
  if (auto* t = dynamic_cast<NSTextField*>(&view)) {
    if (t->IsEditable()) {
      kind = "edit";
      auto* w = new QLineEdit(parent);
      w->setValidator(new FormatterValidator(t, w));
      // Each keystroke the validator let through is the field's edit.
      QObject::connect(w, &QLineEdit::textEdited, guard, [t, w](const QString& now) {
        const auto [range, text] = EditBetween(t->StringValue(), now.toStdString());
        if (!t->ReplaceCharacters(range, text, false)) w->setText(Q(t->StringValue()));
      });
      QObject::connect(w, &QLineEdit::editingFinished, guard, [t, w] {
        t->SetStringValue(w->text().toStdString());
        t->SendAction();
      });
      return w;
    }
    kind = "label";
    return new QLabel(parent);
  }
  if (dynamic_cast<NSProgressIndicator*>(&view)) {
    kind = "progress";
    return new QProgressBar(parent);
  }
  if (dynamic_cast<NSScrollView*>(&view)) {
    kind = "scroll";
    auto* w = new QScrollArea(parent);
    w->setWidgetResizable(false);
    // A one-pixel border around the document, as the window's scroll
    // views have.
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    w->setLineWidth(1);
    auto* sv = static_cast<NSScrollView*>(&view);
    const auto scrolled = [this, sv, w] {
      if (fSyncing) return;
      sv->ScrollToPoint(NSPoint{double(w->horizontalScrollBar()->value()),
                                double(w->verticalScrollBar()->value())});
    };
    QObject::connect(w->horizontalScrollBar(), &QScrollBar::valueChanged, guard, scrolled);
    QObject::connect(w->verticalScrollBar(), &QScrollBar::valueChanged, guard, scrolled);
    return w;
  }
  if (dynamic_cast<NSBox*>(&view)) {
    kind = "box";
    return new QGroupBox(parent);
  }
  if (auto* sc = dynamic_cast<NSSegmentedControl*>(&view)) {
    (void)sc;
    kind = "segments";
    return new QWidget(parent);  // its buttons made in Fill
  }
  if (auto* tv = dynamic_cast<NSTableView*>(&view)) {
    kind = "table";
    auto* w = new QListWidget(parent);
    QObject::connect(w, &QListWidget::currentRowChanged, guard, [this, tv](int row) {
      if (!fSyncing) tv->ClickRow(row);
    });
    return w;
  }
  kind = "view";
  auto* w = new ViewWidget(&view, parent);
  if (auto* tabs = dynamic_cast<NSTabView*>(&view)) {
    kind = "tabs";
    auto* bar = new QTabBar(w);
    QObject::connect(bar, &QTabBar::currentChanged, guard, [this, tabs](int index) {
      if (!fSyncing) tabs->SelectTabViewItemAtIndex(index);
    });
  }
  return w;
}

void QtBackend::FillSegments(NSSegmentedControl& control, QWidget* w) {
  QList<QToolButton*> buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  if (buttons.size() != control.SegmentCount()) {
    for (QToolButton* b : buttons) delete b;
    buttons.clear();
    auto* peer = static_cast<WidgetPeer*>(control.GetPeer());
    for (int i = 0; i < control.SegmentCount(); ++i) {
      auto* b = new QToolButton(w);
      QObject::connect(b, &QToolButton::clicked, peer->guard.get(),
                       [&control, i] { control.ClickSegment(i); });
      buttons.push_back(b);
    }
  }
  // Segments of width 0 share what the others leave.
  const int total = int(control.Frame().size.width);
  int fixed = 0, open = 0;
  for (int i = 0; i < control.SegmentCount(); ++i) {
    const int width = int(std::lround(control.WidthForSegment(i)));
    fixed += width;
    open += width == 0 ? 1 : 0;
  }
  const int share = open > 0 ? std::max(total - fixed, 0) / open : 0;
  int x = 0;
  for (int i = 0; i < control.SegmentCount(); ++i) {
    QToolButton* b = buttons[i];
    const int width = int(std::lround(control.WidthForSegment(i)));
    b->setGeometry(x, 0, width == 0 ? share : width, int(control.Frame().size.height));
    x += b->width();
    b->setText(Q(control.LabelForSegment(i)));
    if (std::shared_ptr<NSImage> image = control.ImageForSegment(i)) {
      const Pixels& p = image->Rgba();
      const QImage q(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
      b->setIcon(QIcon(QPixmap::fromImage(q)));
      b->setIconSize(QSize(int(image->Size().width), int(image->Size().height)));
    } else {
      b->setIcon(QIcon());
    }
    b->setCheckable(control.TrackingMode() == NSSegmentSwitchTrackingSelectOne);
    b->setChecked(control.IsSelectedForSegment(i));
    b->setEnabled(control.IsEnabled());
    b->show();
  }
}

void QtBackend::Fill(NSView& view, QWidget* w) {
  fSyncing = true;
  if (auto* c = dynamic_cast<NSControl*>(&view)) w->setEnabled(c->IsEnabled());
  if (w->toolTip().toStdString() != view.ToolTip()) w->setToolTip(Q(view.ToolTip()));
  if (view.DrawsItsOwnFace()) {
    w->update();  // the face follows the control's state
  } else if (auto* b = dynamic_cast<NSButton*>(&view)) {
    auto* ab = static_cast<QAbstractButton*>(w);
    ab->setText(Q(b->Title()));
    ab->setCheckable(b->ButtonType() == NSSwitchButton || b->ButtonType() == NSRadioButton);
    ab->setChecked(b->State() == NSOnState);
    if (auto* push = dynamic_cast<QPushButton*>(w)) push->setDefault(b->KeyEquivalent() == "\r");
  } else if (auto* p = dynamic_cast<NSPopUpButton*>(&view)) {
    auto* box = static_cast<QComboBox*>(w);
    box->clear();
    for (int i = 0; i < p->NumberOfItems(); ++i) box->addItem(Q(p->ItemTitleAtIndex(i)));
    box->setCurrentIndex(p->IndexOfSelectedItem());
  } else if (auto* c = dynamic_cast<NSComboBox*>(&view)) {
    auto* box = static_cast<QComboBox*>(w);
    box->clear();
    for (const std::string& s : c->Items()) box->addItem(Q(s));
    box->setEditText(Q(c->StringValue()));
  } else if (auto* st = dynamic_cast<NSStepper*>(&view)) {
    auto* spin = static_cast<QSpinBox*>(w);
    spin->setRange(int(st->MinValue()), int(st->MaxValue()));
    spin->setValue(st->IntValue());
  } else if (auto* s = dynamic_cast<NSSlider*>(&view)) {
    auto* slider = static_cast<QSlider*>(w);
    const double span = s->MaxValue() - s->MinValue();
    const double at = span > 0 ? (s->DoubleValue() - s->MinValue()) / span : 0;
    slider->setValue(int(std::lround(std::clamp(at, 0.0, 1.0) * kSliderSteps)));
  } else if (auto* t = dynamic_cast<NSTextField*>(&view)) {
    if (auto* e = dynamic_cast<QLineEdit*>(w)) {
      if (e->text().toStdString() != t->StringValue()) e->setText(Q(t->StringValue()));
    } else if (auto* l = dynamic_cast<QLabel*>(w)) {
      l->setText(Q(t->StringValue().empty() ? t->Title() : t->StringValue()));
      l->setWordWrap(LabelWraps(QFontMetricsF(l->font()).height(), view.Frame().size.height));
    }
  } else if (auto* pi = dynamic_cast<NSProgressIndicator*>(&view)) {
    auto* bar = static_cast<QProgressBar*>(w);
    if (pi->IsIndeterminate()) {
      bar->setRange(0, pi->IsAnimating() ? 0 : 1);
      bar->setTextVisible(false);
    } else {
      bar->setRange(0, 100);
      bar->setValue(int(pi->DoubleValue()));
    }
  } else if (auto* box = dynamic_cast<NSBox*>(&view)) {
    static_cast<QGroupBox*>(w)->setTitle(Q(box->Title()));
  } else if (auto* sc = dynamic_cast<NSSegmentedControl*>(&view)) {
    FillSegments(*sc, w);
  } else if (auto* tv = dynamic_cast<NSTableView*>(&view)) {
    auto* list = static_cast<QListWidget*>(w);
    QStringList rows;
    for (const std::string& r : tv->Rows()) rows << Q(r);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    if (rows != shown) {
      list->clear();
      list->addItems(rows);
    }
    list->setCurrentRow(tv->SelectedRow());
  } else if (auto* tabs = dynamic_cast<NSTabView*>(&view)) {
    auto* bar = w->findChild<QTabBar*>();
    while (bar->count() > tabs->NumberOfTabViewItems()) bar->removeTab(bar->count() - 1);
    while (bar->count() < tabs->NumberOfTabViewItems()) bar->addTab(QString());
    for (int i = 0; i < bar->count(); ++i) bar->setTabText(i, Q(tabs->LabelAtIndex(i)));
    bar->setCurrentIndex(tabs->IndexOfSelectedTabViewItem());
    bar->setGeometry(0, 0, int(view.Frame().size.width), bar->sizeHint().height());
    bar->raise();
  } else if (auto* sv = dynamic_cast<NSScrollView*>(&view)) {
    auto* area = static_cast<QScrollArea*>(w);
    const NSRect visible = sv->DocumentVisibleRect();
    area->horizontalScrollBar()->setValue(int(visible.origin.x));
    area->verticalScrollBar()->setValue(int(visible.origin.y));
  }
  // The window's first responder takes the keys.
  if (NSWindow* window = view.Window(); window && window->FirstResponder().get() == &view) {
    w->setFocus(Qt::OtherFocusReason);
  }
  fSyncing = false;
}

QWidget* QtBackend::Sync(NSView& view) {
  NSWindow* window = view.Window();
  std::shared_ptr<NSView> super = view.Superview();
  if (window == nullptr) return nullptr;
  QWidget* parent = nullptr;
  if (!super && window->Toolbar() && window->Toolbar()->View().get() == &view) {
    // The toolbar's view lives in the window's QToolBar (SyncToolbar).
    QWidget* top = WidgetOf(*window);
    if (top == nullptr) return nullptr;
    parent = top->findChild<QToolBar*>("toolbar", Qt::FindDirectChildrenOnly);
    if (parent == nullptr) return nullptr;
  }
  if (super) {
    parent = WidgetOf(*super);
    if (parent == nullptr) parent = Sync(*super);
    if (parent == nullptr) return nullptr;
    if (auto* scroll = dynamic_cast<QScrollArea*>(parent)) parent = scroll->viewport();
  }
  QWidget* w = WidgetOf(view);
  if (w == nullptr) {
    auto peer = std::make_unique<WidgetPeer>();
    peer->widget = Make(view, parent, peer->kind, peer->guard.get());
    w = peer->widget;
    view.SetPeer(std::move(peer));
    if (super) {
      if (auto* scroll = dynamic_cast<QScrollArea*>(WidgetOf(*super))) scroll->setWidget(w);
    }
    // The subviews made before this widget.
    for (const auto& sub : view.Subviews()) Sync(*sub);
  }
  Fill(view, w);
  const NSRect f = view.Frame();
  auto* area = super ? dynamic_cast<QScrollArea*>(WidgetOf(*super)) : nullptr;
  if (area != nullptr && area->widget() == w) {
    // A scroll view's document lies where the scroll area puts it: its top
    // left corner at the visible part's, whatever room is left below it.
    w->resize(int(std::lround(f.size.width)), int(std::lround(f.size.height)));
  } else if (super) {
    const double h = super->Frame().size.height;
    const double y = super->IsFlipped() ? f.origin.y : h - f.origin.y - f.size.height;
    w->setGeometry(int(std::lround(f.origin.x)), int(std::lround(y)),
                   int(std::lround(f.size.width)), int(std::lround(f.size.height)));
  } else {
    w->resize(int(f.size.width), int(f.size.height));
  }
  w->setVisible(!view.IsHidden());
  return w;
}

void QtBackend::SyncItem(NSMenuItem& item, QAction* action) {
  QString title = Q(item.Title());
  if (!item.KeyEquivalent().empty()) title += "\tCtrl+" + Q(item.KeyEquivalent()).toUpper();
  action->setText(title);
  action->setEnabled(item.IsEnabled());
  action->setCheckable(item.State() != 0);
  action->setChecked(item.State() == NSOnState);
  if (const std::shared_ptr<NSImage>& image = item.Image()) {
    const Pixels& p = image->Rgba();
    const QImage q(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
    const QSize size(int(image->Size().width), int(image->Size().height));
    action->setIcon(
        QIcon(QPixmap::fromImage(q.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
  } else {
    action->setIcon(QIcon());
  }
}

void QtBackend::BuildMenuBar(WindowWidget* w) {
  std::shared_ptr<NSMenu> main = NSApp.MainMenu();
  QMenuBar* bar = new QMenuBar;
  fActions.clear();
  std::function<void(NSMenu&, QMenu*)> fill = [&](NSMenu& menu, QMenu* qmenu) {
    NSMenu* m = &menu;
    QObject::connect(qmenu, &QMenu::aboutToShow, [this, m] {
      m->Update();
      for (const auto& item : m->Items()) {
        auto it = fActions.find(item.get());
        if (it != fActions.end() && it->second) SyncItem(*item, it->second);
      }
    });
    for (const auto& item : menu.Items()) {
      if (item->IsSeparator()) {
        qmenu->addSeparator();
        continue;
      }
      if (item->Submenu()) {
        QMenu* sub = qmenu->addMenu(Q(item->Title()));
        fill(*item->Submenu(), sub);
        continue;
      }
      QAction* action = qmenu->addAction(Q(item->Title()));
      NSMenuItem* raw = item.get();
      QObject::connect(action, &QAction::triggered, [raw] { raw->Choose(); });
      fActions[raw] = action;
      SyncItem(*item, action);
    }
  };
  for (const auto& top : main->Items()) {
    if (!top->Submenu()) continue;
    fill(*top->Submenu(), bar->addMenu(Q(top->Title())));
  }
  // Key equivalents: Ctrl with the key, validated before the item runs.
  std::function<void(NSMenu&)> keys = [&](NSMenu& menu) {
    for (const auto& item : menu.Items()) {
      if (item->Submenu()) keys(*item->Submenu());
      if (item->KeyEquivalent().empty()) continue;
      auto* shortcut = new QShortcut(QKeySequence("Ctrl+" + Q(item->KeyEquivalent())), w);
      std::string key = item->KeyEquivalent();
      QObject::connect(shortcut, &QShortcut::activated,
                       [key] { NSApp.MainMenu()->PerformKeyEquivalent(key); });
    }
  };
  keys(*main);
  w->setMenuBar(bar);
}

void QtBackend::MenuChanged(NSMenu& menu) {
  bool known = true;
  for (const auto& item : menu.Items()) {
    auto it = fActions.find(item.get());
    if (it != fActions.end() && it->second) {
      SyncItem(*item, it->second);
    } else if (!item->IsSeparator() && !item->Submenu()) {
      known = false;
    }
  }
  if (known || fMenuDirty || !fMenuWindow) return;
  // Items came or went: the bar is built again once the change is done.
  fMenuDirty = true;
  QTimer::singleShot(0, [this] {
    fMenuDirty = false;
    if (fMenuWindow) BuildMenuBar(fMenuWindow);
  });
}

}  // namespace

std::unique_ptr<Backend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

}  // namespace orv::appkit

namespace orv::appkit {

namespace {
LoopBridge* gBridge = nullptr;

bool Save(const Pixels& p, const std::string& path) {
  if (p.width == 0 || p.height == 0) return false;
  QImage image(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
  return image.save(Q(path), "PNG");
}
}  // namespace

LoopBridge* CurrentBridge() { return gBridge; }

QWidget* WidgetOf(NSView& view) {
  auto* peer = dynamic_cast<WidgetPeer*>(view.GetPeer());
  return peer ? peer->widget.data() : nullptr;
}

QWidget* WidgetOf(NSWindow& window) {
  auto* peer = dynamic_cast<WindowPeer*>(window.GetPeer());
  return peer ? peer->window.data() : nullptr;
}
void SetBridge(LoopBridge* bridge) { gBridge = bridge; }

bool GrabToPNG(NSWindow& window, const std::string& path) { return Save(GrabPixels(window), path); }
bool GrabToPNG(NSView& view, const std::string& path) { return Save(GrabPixels(view), path); }
bool WritePNG(const Pixels& pixels, const std::string& path) { return Save(pixels, path); }

}  // namespace orv::appkit

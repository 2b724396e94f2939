// Drawing on a QPainter: the preview's calls, and images read in place.
#include "platform/appkit/QtGraphics.h"

#include "platform/appkit/NSImage.h"

#include <QImage>
#include <QPen>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace orv::appkit {

namespace {

GraphicsContext* gCurrent = nullptr;

QColor QColorOf(const NSColor& c) {
  return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// The rows of a 4-bit grey image that the rectangle [top, bottom) of its
// drawn rows needs, widened to 8 bits (its other rows left white).
QImage WidenedGrey4(const BufferImage& image, int firstRow, int endRow) {
  QImage wide(image.width, image.height, QImage::Format_Grayscale8);
  wide.fill(255);
  for (int row = firstRow; row < endRow; ++row) {
    const std::uint8_t* in = image.data + std::size_t(row) * image.bytesPerRow;
    std::uint8_t* out = wide.scanLine(row);
    for (int x = 0; x < image.width; ++x) {
      const int nibble = (x & 1) ? in[x / 2] & 0x0F : in[x / 2] >> 4;
      out[x] = std::uint8_t(nibble * 17);
    }
  }
  return wide;
}

}  // namespace

bool IsDrawable(const BufferImage& image) {
  if (image.data == nullptr || image.width <= 0 || image.height <= 0) return false;
  const int depth = image.bitsPerPixel;
  if (depth != 24 && depth != 8 && depth != 4 && depth != 1) return false;
  const std::uint64_t row = (std::uint64_t(image.width) * std::uint64_t(depth) + 7) / 8;
  return image.bytesPerRow >= row;
}

GraphicsContext* CurrentContext() { return gCurrent; }

PainterContext::PainterContext(QPainter& painter, bool flipped, double height)
    : fPainter(painter), fFlipped(flipped), fPrevious(gCurrent) {
  fPainter.save();
  fPainter.setRenderHint(QPainter::Antialiasing, false);
  fPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (!flipped) {
    fPainter.translate(0, height);
    fPainter.scale(1, -1);
  }
  gCurrent = this;
}

PainterContext::~PainterContext() {
  gCurrent = fPrevious;
  fPainter.restore();
}

void PainterContext::Fill(const NSRect& rect, const NSColor& colour) {
  fPainter.fillRect(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                    QColorOf(colour));
}

void PainterContext::Stroke(const NSRect& rect, const NSColor& colour, double width,
                            const std::vector<double>& dash, double phase) {
  QPen pen(QColorOf(colour));
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  if (!dash.empty() && width > 0) {
    // Qt measures dashes in line widths.
    QVector<qreal> pattern;
    for (double d : dash) pattern.push_back(d / width);
    if (pattern.size() % 2 != 0) pattern += pattern;
    pen.setDashPattern(pattern);
    pen.setDashOffset(phase / width);
  }
  fPainter.setPen(pen);
  fPainter.setBrush(Qt::NoBrush);
  // The outline's pixels: a rectangle of width w covers columns x to
  // x + w - 1; the line runs through their centres.
  if (rect.size.width < 1 || rect.size.height < 1) return;
  const double x = rect.origin.x + 0.5, y = rect.origin.y + 0.5;
  const double right = x + rect.size.width - 1, bottom = y + rect.size.height - 1;
  const QPointF corners[5] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}, {x, y}};
  fPainter.drawPolyline(corners, 5);
}

void PainterContext::Draw(const BufferImage& image, const NSRect& into) {
  if (!IsDrawable(image)) return;
  const auto bpl = qsizetype(image.bytesPerRow);
  QImage source;
  if (image.bitsPerPixel == 24) {
    source = QImage(image.data, image.width, image.height, bpl, QImage::Format_RGB888);
  } else if (image.bitsPerPixel == 8) {
    source = QImage(image.data, image.width, image.height, bpl, QImage::Format_Grayscale8);
  } else if (image.bitsPerPixel == 1) {
    source = QImage(image.data, image.width, image.height, bpl, QImage::Format_Mono);
    source.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  } else {
    // Only the buffer rows that land in the painter's clip are widened.
    int first = 0, end = image.height;
    if (fPainter.hasClipping() && into.size.height > 0) {
      const QRectF clip = fPainter.clipBoundingRect();
      const double scale = double(image.height) / into.size.height;
      // Drawn row r (0 on top) is buffer row height - 1 - r.
      double top = (clip.top() - into.origin.y) * scale,
             bottom = (clip.bottom() - into.origin.y) * scale;
      if (!fFlipped) {
        top = (into.origin.y + into.size.height - clip.bottom()) * scale;
        bottom = (into.origin.y + into.size.height - clip.top()) * scale;
      }
      const int drawnTop = std::clamp(int(std::floor(top)), 0, image.height);
      const int drawnEnd = std::clamp(int(std::ceil(bottom)), 0, image.height);
      first = image.height - drawnEnd;
      end = image.height - drawnTop;
    }
    source = WidenedGrey4(image, first, end);
  }
  // The buffer's last row on top, whatever the view's direction.
  fPainter.save();
  if (fFlipped) {
    fPainter.translate(into.origin.x, into.origin.y + into.size.height);
    fPainter.scale(1, -1);
  } else {
    fPainter.translate(into.origin.x, into.origin.y);
  }
  fPainter.drawImage(QRectF(0, 0, into.size.width, into.size.height), source);
  fPainter.restore();
}

void PainterContext::Draw(const NSImage& image, const NSRect& into) {
  const Pixels& p = image.Rgba();
  if (p.width <= 0 || p.height <= 0) return;
  const QImage source(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
  fPainter.save();
  fPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (fFlipped) {
    fPainter.translate(into.origin.x, into.origin.y);
  } else {
    fPainter.translate(into.origin.x, into.origin.y + into.size.height);
    fPainter.scale(1, -1);
  }
  fPainter.drawImage(QRectF(0, 0, into.size.width, into.size.height), source);
  fPainter.restore();
}

void PaintView(NSView& view, QPainter& painter, const NSRect& dirty) {
  PainterContext context(painter, view.IsFlipped(), view.Bounds().size.height);
  view.DrawRect(dirty);
}

Pixels DrawView(NSView& view) {
  const NSRect bounds = view.Bounds();
  const int width = int(std::ceil(bounds.size.width)), height = int(std::ceil(bounds.size.height));
  if (width <= 0 || height <= 0) return {};
  QImage canvas(width, height, QImage::Format_RGBA8888);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    PaintView(view, painter, bounds);
  }
  Pixels p{width, height, {}};
  p.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    std::copy_n(canvas.constScanLine(y), std::size_t(width) * 4,
                p.rgba.data() + std::size_t(y) * std::size_t(width) * 4);
  }
  return p;
}

}  // namespace orv::appkit

void NSColor::Set() const {
  if (orv::appkit::GraphicsContext* c = orv::appkit::CurrentContext()) c->colour = *this;
}

void NSRectFill(const NSRect& rect) {
  if (orv::appkit::GraphicsContext* c = orv::appkit::CurrentContext()) c->Fill(rect, c->colour);
}

NSBezierPath NSBezierPath::BezierPathWithRect(const NSRect& rect) {
  NSBezierPath path;
  path.fRect = rect;
  return path;
}

void NSBezierPath::SetLineDash(const double* pattern, int count, double phase) {
  fDash.assign(pattern, pattern + std::max(count, 0));
  fPhase = phase;
}

void NSBezierPath::Stroke() const {
  if (orv::appkit::GraphicsContext* c = orv::appkit::CurrentContext())
    c->Stroke(fRect, c->colour, fWidth, fDash, fPhase);
}

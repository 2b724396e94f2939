// Drawing on a QPainter: the preview's calls, and images read in place.
#include "platform/appkit/QtGraphics.h"

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSImage.h"

#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <QRegion>
#include <QVector>
#include <algorithm>
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif
#include <cmath>
#include <cstring>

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

void RGB24ToRGB32Plain(const std::uint8_t* p, std::uint32_t* out, int count) {
  for (int x = 0; x < count; ++x, p += 3) {
    out[x] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
}

#if defined(__x86_64__)
// Four pixels a shuffle; a load reads 16 bytes for the 12 it takes, so the
// last pixels of the row are left to the plain loop.
__attribute__((target("ssse3"))) void RGB24ToRGB32Ssse3(const std::uint8_t* p, std::uint32_t* out,
                                                        int count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 6 <= count; x += 4, p += 12) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_shuffle_epi8(in, order), alpha));
  }
  RGB24ToRGB32Plain(p, out + x, count - x);
}
#endif

// `count` pixels of red, green, blue bytes as opaque 0xAARRGGBB words.
void RGB24ToRGB32(const std::uint8_t* p, std::uint32_t* out, int count) {
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    RGB24ToRGB32Ssse3(p, out, count);
    return;
  }
#endif
  RGB24ToRGB32Plain(p, out, count);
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

// A buffer image of 24 or 8 bits drawn at its own size with a painter that
// only moves: the rows under the clip copied the right way up (the columns
// under it only) into a scratch image of the buffer's own format, then
// drawn in one unscaled, untransformed drawImage, Qt's converting blit; so
// a band of a picture costs its own pixels, never the picture's. False when
// it does not apply.
bool PainterContext::DrawUnscaled(const BufferImage& image, const NSRect& into) {
  if (image.bitsPerPixel != 24 && image.bitsPerPixel != 8) return false;
  if (into.size.width != image.width || into.size.height != image.height) return false;
  if (into.origin.x != std::floor(into.origin.x) || into.origin.y != std::floor(into.origin.y)) {
    return false;
  }
  if (fPainter.transform().type() > QTransform::TxTranslate) return false;
  // The drawn part in the view's coordinates (y down: the view is flipped).
  QRect part(int(into.origin.x), int(into.origin.y), image.width, image.height);
  if (fPainter.hasClipping()) part &= fPainter.clipBoundingRect().toAlignedRect();
  if (part.isEmpty()) return true;
  const QImage::Format format =
      image.bitsPerPixel == 24 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
  static QImage* scratch = new QImage;
  if (scratch->format() != format || scratch->width() < part.width() ||
      scratch->height() < part.height()) {
    *scratch = QImage(std::max(scratch->format() == format ? scratch->width() : 0, part.width()),
                      std::max(scratch->format() == format ? scratch->height() : 0, part.height()),
                      format);
  }
  const std::size_t bytes = std::size_t(image.bitsPerPixel / 8);
  const std::size_t left = std::size_t(part.x() - int(into.origin.x)) * bytes;
  for (int r = 0; r < part.height(); ++r) {
    // Drawn row d (0 on top) is buffer row height - 1 - d.
    const int drawn = part.y() - int(into.origin.y) + r;
    std::memcpy(scratch->scanLine(r),
                image.data + std::size_t(image.height - 1 - drawn) * image.bytesPerRow + left,
                std::size_t(part.width()) * bytes);
  }
  fPainter.drawImage(part.topLeft(), *scratch, QRect(0, 0, part.width(), part.height()));
  return true;
}

// A 24- or 8-bit buffer image drawn at its own size, straight into the
// image the painter paints on (a window's backing store, an offscreen
// image) when that is 32-bit and the painter only moves: each pixel of the
// painter's clip (and the system's, the widget's area being repainted)
// read from its buffer row, turned the right way up and written once. So a
// band repaints its own pixels in one pass, no copy, no conversion of the
// picture. False when it does not apply.
bool PainterContext::DrawDirect(const BufferImage& image, const NSRect& into) {
  if (image.bitsPerPixel != 24 && image.bitsPerPixel != 8) return false;
  if (into.size.width != image.width || into.size.height != image.height) return false;
  if (into.origin.x != std::floor(into.origin.x) || into.origin.y != std::floor(into.origin.y)) {
    return false;
  }
  QPaintEngine* engine = fPainter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* target = static_cast<QImage*>(device);
  const QImage::Format format = target->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  if (!target->isDetached() || target->devicePixelRatio() != 1) return false;
  const QTransform t = fPainter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy())) {
    return false;
  }
  const int dx = int(t.dx()), dy = int(t.dy());
  const int x0 = int(into.origin.x), y0 = int(into.origin.y);
  QRegion region(x0, y0, image.width, image.height);
  if (fPainter.hasClipping()) region &= fPainter.clipRegion();
  region.translate(dx, dy);
  if (const QRegion system = engine->systemClip(); !system.isEmpty()) region &= system;
  region &= target->rect();
  // Written through the image's own pixels (no detach: they are its alone).
  auto* bits = const_cast<uchar*>(static_cast<const QImage*>(target)->constBits());
  const qsizetype stride = target->bytesPerLine();
  for (const QRect& r : region) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      // Drawn row d (0 on top) is buffer row height - 1 - d.
      const int drawn = y - dy - y0;
      const std::uint8_t* in =
          image.data + std::size_t(image.height - 1 - drawn) * image.bytesPerRow;
      auto* out = reinterpret_cast<std::uint32_t*>(bits + qsizetype(y) * stride) + r.left();
      const int first = r.left() - dx - x0, count = r.width();
      if (image.bitsPerPixel == 24) {
        RGB24ToRGB32(in + std::size_t(first) * 3, out, count);
      } else {
        const std::uint8_t* p = in + first;
        for (int x = 0; x < count; ++x) out[x] = 0xFF000000u | std::uint32_t(p[x]) * 0x010101u;
      }
    }
  }
  return true;
}

void PainterContext::Draw(const BufferImage& image, const NSRect& into) {
  if (!IsDrawable(image)) return;
  if (fFlipped && (DrawDirect(image, into) || DrawUnscaled(image, into))) return;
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

void PainterContext::Draw(const NSImage& image, const NSRect& into, double opacity) {
  const Pixels& p = image.Rgba();
  if (p.width <= 0 || p.height <= 0) return;
  const QImage source(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
  fPainter.save();
  fPainter.setOpacity(std::clamp(opacity, 0.0, 1.0));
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

void DisplayIfNeeded(NSWindow& window) { CurrentBackend().DisplayIfNeeded(window); }

bool IsOnScreen(NSWindow& window) { return CurrentBackend().IsOnScreen(window); }

struct OffscreenImage::Image {
  QImage canvas;
};

OffscreenImage::OffscreenImage(int width, int height)
    : fImage(std::make_unique<Image>(
          Image{QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32)})) {
  fImage->canvas.fill(Qt::white);
}

OffscreenImage::~OffscreenImage() = default;

int OffscreenImage::Width() const { return fImage->canvas.width(); }

int OffscreenImage::Height() const { return fImage->canvas.height(); }

void OffscreenImage::DrawRGBRows(const std::uint8_t* rows, int width, int height,
                                 std::size_t bytesPerRow, int x, int y) {
  if (rows == nullptr || width <= 0 || height <= 0) return;
  const QImage source(rows, width, height, qsizetype(bytesPerRow), QImage::Format_RGB888);
  QPainter painter(&fImage->canvas);
  painter.drawImage(QPoint(x, y), source);
}

void OffscreenImage::Display(NSView& view, const NSRect& dirty) {
  QPainter painter(&fImage->canvas);
  const double height = view.Bounds().size.height;
  // The dirty rectangle in the image's coordinates (y down).
  const double top =
      view.IsFlipped() ? dirty.origin.y : height - dirty.origin.y - dirty.size.height;
  const QRect clip =
      QRectF(dirty.origin.x, top, dirty.size.width, dirty.size.height).toAlignedRect();
  painter.setClipRect(clip);
  PaintView(view, painter, dirty);
}

Pixels OffscreenImage::ToPixels() const {
  const QImage rgba = fImage->canvas.convertToFormat(QImage::Format_RGBA8888);
  Pixels p{rgba.width(), rgba.height(), {}};
  p.rgba.resize(std::size_t(p.width) * std::size_t(p.height) * 4);
  for (int y = 0; y < p.height; ++y) {
    std::copy_n(rgba.constScanLine(y), std::size_t(p.width) * 4,
                p.rgba.data() + std::size_t(y) * std::size_t(p.width) * 4);
  }
  return p;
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

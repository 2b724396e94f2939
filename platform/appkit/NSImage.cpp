/*
 * Decodes pictures with QImage into tightly packed RGBA rows, encodes them back to PNG, and draws
 * one centred in a view. The factories all end in the same emptiness check, so a source that
 * cannot be decoded comes out as null rather than as an empty image. Resizing changes only the
 * point size; the stored pixels keep theirs until a PNG is written or the view draws.
 */
#include "platform/appkit/NSImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstring>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/Nib.h"

namespace {

orv::appkit::Pixels PixelsOf(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  orv::appkit::Pixels p{rgba.width(), rgba.height(), {}};
  const std::size_t row = std::size_t(p.width) * 4;
  p.rgba.resize(row * std::size_t(p.height));
  // Row by row, so the copy depends on where each scan line starts and not on QImage's stride.
  for (int y = 0; y < p.height; ++y) {
    std::memcpy(p.rgba.data() + std::size_t(y) * row, rgba.constScanLine(y), row);
  }
  return p;
}

std::shared_ptr<NSImage> Made(orv::appkit::Pixels pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  return std::make_shared<NSImage>(std::move(pixels));
}

}  // namespace

NSImage::NSImage(orv::appkit::Pixels pixels)
    : fPixels(std::move(pixels)), fSize{double(fPixels.width), double(fPixels.height)} {}

std::shared_ptr<NSImage> NSImage::ImageWithContentsOfFile(const std::string& path) {
  return Made(PixelsOf(QImage(QString::fromStdString(path))));
}

std::shared_ptr<NSImage> NSImage::ImageWithData(const NSData& bytes) {
  QImage image;
  image.loadFromData(bytes.data(), int(bytes.size()));
  return Made(PixelsOf(image));
}

std::shared_ptr<NSImage> NSImage::ImageWithPixels(orv::appkit::Pixels pixels) {
  // A 2 by 3 image must bring exactly 24 bytes. Negative sides count as 0 here, so they pass with
  // an empty buffer and are refused by Made.
  if (pixels.rgba.size() !=
      std::size_t(std::max(pixels.width, 0)) * std::size_t(std::max(pixels.height, 0)) * 4) {
    return nullptr;
  }
  return Made(std::move(pixels));
}

std::shared_ptr<NSImage> NSImage::ImageNamed(const std::string& name) {
  return ImageWithContentsOfFile(orv::appkit::MainBundleResources() + "/" + name + ".png");
}

NSData NSImage::PNGRepresentation() const {
  // This QImage borrows the memory of fPixels without copying it; scaling below makes an image of
  // its own.
  QImage image(fPixels.rgba.data(), fPixels.width, fPixels.height, fPixels.width * 4,
               QImage::Format_RGBA8888);
  const int w = int(fSize.width), h = int(fSize.height);
  if (w > 0 && h > 0 && (w != fPixels.width || h != fPixels.height)) {
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return NSData(bytes.begin(), bytes.end());
}

void NSImageView::SetImage(std::shared_ptr<NSImage> image) {
  fImage = std::move(image);
  SetNeedsDisplay();
}

void NSImageView::DrawRect(const NSRect&) {
  orv::appkit::GraphicsContext* c = orv::appkit::CurrentContext();
  if (c == nullptr || !fImage) return;
  const NSRect b = Bounds();
  const NSSize s = fImage->Size();
  if (s.width <= 0 || s.height <= 0) return;
  // The 1.0 keeps small images from being enlarged. A 200 by 100 image in 100 by 100 bounds gets
  // scale 0.5 and is drawn 100 by 50, at y 25.
  const double scale = std::min({1.0, b.size.width / s.width, b.size.height / s.height});
  const double w = s.width * scale, h = s.height * scale;
  c->Draw(*fImage,
          NSMakeRect(std::floor((b.size.width - w) / 2), std::floor((b.size.height - h) / 2), w, h),
          1.0);
}

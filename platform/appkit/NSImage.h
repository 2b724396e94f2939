#pragma once
// Images and the view that shows one. An image holds its pixels (RGBA rows,
// top to bottom) and the size it is drawn at, in points (its pixel size
// until SetSize scales it). Images are read with Qt's readers, so any
// backend may make them. Main thread only.

#include <memory>
#include <string>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/PlistValue.h"

class NSImage : public NSObject {
 public:
  // Null when the file or the bytes hold no image Qt reads, or the pixels
  // are empty.
  static std::shared_ptr<NSImage> ImageWithContentsOfFile(const std::string& path);
  static std::shared_ptr<NSImage> ImageWithData(const NSData& bytes);
  static std::shared_ptr<NSImage> ImageWithPixels(orv::appkit::Pixels pixels);
  // The main bundle's resource `name`.png; null when there is none.
  static std::shared_ptr<NSImage> ImageNamed(const std::string& name);

  std::string ClassName() const override { return "NSImage"; }
  const orv::appkit::Pixels& Rgba() const { return fPixels; }
  // The size it is drawn at (setSize: with scaling on resize).
  NSSize Size() const { return fSize; }
  void SetSize(const NSSize& size) { fSize = size; }
  // The pixels at the drawn size, as a PNG file's bytes.
  NSData PNGRepresentation() const;

  explicit NSImage(orv::appkit::Pixels pixels);

 private:
  orv::appkit::Pixels fPixels;
  NSSize fSize;
};

// A view showing an image: drawn centred, scaled down in proportion when
// it is larger than the bounds. A subclass that draws itself overrides
// DrawRect.
class NSImageView : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSImageView"; }
  const std::shared_ptr<NSImage>& Image() const { return fImage; }
  // Shown again.
  void SetImage(std::shared_ptr<NSImage> image);
  void DrawRect(const NSRect& dirty) override;

 private:
  std::shared_ptr<NSImage> fImage;
};

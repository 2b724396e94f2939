#pragma once
// One run of Scanwise on the simulated scanner, offscreen, with the real
// engine: the simulator's script made from a product, its bed and its
// adapter; the window's controls driven by a script (set, click, choose);
// the found photo accepted and saved as TIFF. The final comes back with
// where it lies on the bed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scanner/pipeline/model/StageRegistry.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/scanui/ScanwiseRun.h"

namespace scanwise_stages {

// The stage class `name` is linked (registered under its own name, or
// made by the stage `maker` registers), else the row is skipped naming it.
#define ORV_NEEDS_STAGE_OF(name, maker)                                        \
  if (orv::model::StageRegistry::Instance().Find(maker) == nullptr) {          \
    GTEST_SKIP() << name << " is not registered: the row waits for its stage"; \
  }
#define ORV_NEEDS_STAGE(name) ORV_NEEDS_STAGE_OF(name, name)

// A rectangle on the bed in 1/300 inch (the `selection` step's), or in the
// preview's pixels (the `photos` step's).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The simulated device (and the one preference a row changes): the product and the model its device
// reports (the model names the profile), the flatbed's image and the adapter's entry.
struct Device {
  int product = 1169;
  std::string model = "ScanSimFilm";
  std::string image;          // the product's "image" dictionary; "" the ramp
  std::string adapter;        // the adapter entry's keys; "" the built-in adapter
  bool autoExposure = false;  // the window's preference "AutoExpose"
};

// A bed picture as the simulator's "file" image.
inline std::string FileImage(const std::string& path) {
  return "<dict><key>kind</key><string>file</string><key>path</key><string>" + path +
         "</string></dict>";
}

// A solid of the 16-bit colour as a simulator image.
inline std::string SolidImage(int r, int g, int b) {
  return "<dict><key>kind</key><string>solid</string><key>color</key><array><integer>" +
         std::to_string(r) + "</integer><integer>" + std::to_string(g) + "</integer><integer>" +
         std::to_string(b) + "</integer></array></dict>";
}

inline std::string SimulatorScript(const Device& d) {
  const std::string id = std::to_string(d.product);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>connected</key><array><integer>" +
         id + "</integer></array><key>products</key><dict><key>" + id +
         "</key><dict><key>device-info</key><dict><key>model</key><string>" + d.model +
         "</string></dict><key>entries</key><dict><key>convolution</key><dict/>"
         "<key>dither</key><dict/><key>adapter</key><dict>" +
         d.adapter + "</dict></dict>" + (d.image.empty() ? "" : "<key>image</key>" + d.image) +
         "</dict></dict></dict></plist>\n";
}

// What a run gave: its outputs, the final and where the final lies.
struct Scan {
  orv_test::ScanwiseResult result;
  converter_test::Decoded final;
  Rect bed;     // the final's selection on the bed, 1/300 inch
  int dpi = 0;  // the final's resolution, as its file says

  // Final pixels a 1/300 inch of the bed (a transparency's final may be
  // scaled up beyond its resolution).
  double XScale() const { return final.width / double(std::max(1, bed.right - bed.left)); }
  double YScale() const { return final.height / double(std::max(1, bed.bottom - bed.top)); }
  // The final's pixel column (row) at a bed point (1/300 inch from the
  // bed's origin), and the bed point at the centre of a final pixel.
  double X(double units) const { return (units - bed.left) * XScale(); }
  double Y(double units) const { return (units - bed.top) * YScale(); }
  double BedX(std::uint32_t x) const { return bed.left + (x + 0.5) / XScale(); }
  double BedY(std::uint32_t y) const { return bed.top + (y + 0.5) / YScale(); }
  std::uint32_t At(std::uint32_t x, std::uint32_t y, std::uint32_t c) const {
    return final.samples[(std::size_t(y) * final.width + x) * final.channels + c];
  }
  // The mean of channel c (-1: all channels) over the final pixels of a
  // bed rectangle (1/300 inch), cut to the final.
  double Mean(double left, double top, double right, double bottom, int c = -1) const;
};

// The numbers of "L,T,R,B" after `label` in `text` (false: no such label).
inline bool RectAfter(const std::string& text, const std::string& label, Rect* r) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return false;
  return std::sscanf(text.c_str() + at + label.size(), "%d,%d,%d,%d", &r->left, &r->top, &r->right,
                     &r->bottom) == 4;
}

// Runs `steps` (which preview and set the controls), then, the resolution
// field set to `dpi`, the found photo accepted and saved as TIFF.
Scan ScanWith(const Device& device, const std::string& steps, int dpi);

// Runs `steps` alone (then quit): the outputs.
orv_test::ScanwiseResult RunSteps(orv_test::ScanwiseRun& run, const Device& device,
                                  const std::string& steps);

}  // namespace scanwise_stages

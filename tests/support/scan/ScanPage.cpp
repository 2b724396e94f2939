// A Letter document page composed with cairo and pango (kind "page").
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images::detail {

namespace {

constexpr double kPageWidth = 2550.0;  // 1/300 inch
constexpr double kPageHeight = 3300.0;
// Every stroke (the rule, the table's rules, the drawing's lines) is a
// fiftieth of an inch (1.44 pt): a firmly ruled form's weight, a pixel and
// a half at the 75 dpi a document is zoned at, so a rule stays one dark
// line through the finder's halving from 150 dpi on a turned page too.
constexpr double kStroke = 6.0;

struct Box {
  double x0, y0, x1, y1;
};

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

void FreeObject(PangoLayout* l) { g_object_unref(l); }
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, FreeObject>>;

const char* const kWords[] = {
    "scanner", "light",  "page",  "image", "colour", "the",   "a",      "of",     "and",   "lid",
    "glass",   "photo",  "film",  "frame", "strip",  "slide", "to",     "in",     "each",  "line",
    "pixel",   "level",  "with",  "edge",  "tone",   "curve", "sensor", "lamp",   "motor", "paper",
    "ink",     "column", "table", "rule",  "margin", "title", "zone",   "shadow", "gamma", "is"};

std::string Words(std::uint64_t seed, std::uint64_t stream, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const auto k =
        static_cast<std::size_t>(Uniform(seed, 10, stream, static_cast<std::uint64_t>(i)) *
                                 (sizeof(kWords) / sizeof(kWords[0])));
    if (i > 0) text += ' ';
    text += kWords[k];
  }
  return text;
}

// Lays out `text` at (x, y), `size` 1/300 inch high, `width` wide (0: one
// line); returns its ink extents.
Box DrawText(cairo_t* cr, const std::string& text, const char* family, bool bold, double size,
             double x, double y, double width) {
  Layout layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string(family);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  if (width > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  }
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  PangoRectangle ink;
  pango_layout_get_extents(layout.get(), &ink, nullptr);
  return {x + static_cast<double>(ink.x) / PANGO_SCALE,
          y + static_cast<double>(ink.y) / PANGO_SCALE,
          x + static_cast<double>(ink.x + ink.width) / PANGO_SCALE,
          y + static_cast<double>(ink.y + ink.height) / PANGO_SCALE};
}

// Strokes the current path; returns its extents in page units before the
// page's turn. cairo's own extents on `cr` are the device box mapped back
// through the turn, which inflates a turned stroke's box by its length.
Box StrokeBox(cairo_t* cr) {
  Surface probe(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Context flat(cairo_create(probe.get()));
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_append_path(flat.get(), path);
  cairo_path_destroy(path);
  cairo_set_line_width(flat.get(), cairo_get_line_width(cr));
  cairo_set_line_cap(flat.get(), cairo_get_line_cap(cr));
  cairo_set_line_join(flat.get(), cairo_get_line_join(cr));
  Box b;
  cairo_stroke_extents(flat.get(), &b.x0, &b.y0, &b.x1, &b.y1);
  cairo_stroke(cr);
  return b;
}

// The photo: a noisy gradient with a disc, at the page's resolution.
Box DrawPhoto(cairo_t* cr, const Box& at, double dpi, std::uint64_t seed) {
  const int w = PixelsFor(at.x1 - at.x0, dpi), h = PixelsFor(at.y1 - at.y0, dpi);
  Surface photo(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_surface_flush(photo.get());
  unsigned char* data = cairo_image_surface_get_data(photo.get());
  const int stride = cairo_image_surface_get_stride(photo.get());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      double rgb[3] = {60 + 150 * u, 90 + 100 * v, 170 - 110 * u};
      if ((u - 0.55) * (u - 0.55) + (v - 0.5) * (v - 0.5) < 0.09)
        rgb[0] = 210, rgb[1] = 60, rgb[2] = 40;
      const double n =
          5.0 * Gaussian(seed, 11, static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
      std::uint32_t px = 0;
      for (double c : rgb) {
        px = (px << 8) | static_cast<std::uint32_t>(std::clamp(std::lround(c + n), 0L, 255L));
      }
      row[x] = px;
    }
  }
  cairo_surface_mark_dirty(photo.get());
  cairo_save(cr);
  cairo_translate(cr, at.x0, at.y0);
  cairo_scale(cr, 300.0 / dpi, 300.0 / dpi);
  cairo_set_source_surface(cr, photo.get(), 0, 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  return {at.x0, at.y0, at.x0 + w * 300.0 / dpi, at.y0 + h * 300.0 / dpi};
}

}  // namespace

Bed MakePage(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, kPageWidth / 300.0, kPageHeight / 300.0, 3);
  const bool textOnly = o.Has("text-only");
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height));
  Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // Page units (1/300 inch), turned about the page's centre.
  cairo_scale(cr.get(), p.resolution / 300.0, p.resolution / 300.0);
  const Point centre{p.width * 150.0 / p.resolution, p.height * 150.0 / p.resolution};
  cairo_translate(cr.get(), centre.x, centre.y);
  cairo_rotate(cr.get(), -o.skew * 3.14159265358979323846 / 180.0);
  cairo_translate(cr.get(), -centre.x, -centre.y);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);

  std::vector<std::pair<std::string, Box>> zones;
  zones.emplace_back("text", DrawText(cr.get(), "Scanner test page " + std::to_string(o.seed),
                                      "DejaVu Sans", true, 20 * 300.0 / 72, 300, 240, 0));
  const double column = 900.0;
  for (int i = 0; i < 2; ++i) {
    zones.emplace_back("text", DrawText(cr.get(), Words(o.seed, static_cast<std::uint64_t>(i), 150),
                                        "DejaVu Serif", false, 10 * 300.0 / 72,
                                        300 + i * (column + 150), 450, column));
  }
  if (!textOnly) {
    cairo_set_line_width(cr.get(), kStroke);
    cairo_move_to(cr.get(), 300, 1620);
    cairo_line_to(cr.get(), 2250, 1620);
    zones.emplace_back("rule", StrokeBox(cr.get()));

    zones.emplace_back("photo", DrawPhoto(cr.get(), {300, 1700, 1200, 2300}, p.resolution, o.seed));

    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_set_line_width(cr.get(), kStroke);
    const double tx = 1350, ty = 1700, cw = 225, ch = 100;
    for (int r = 0; r <= 6; ++r) {
      cairo_move_to(cr.get(), tx, ty + r * ch);
      cairo_line_to(cr.get(), tx + 4 * cw, ty + r * ch);
    }
    for (int c = 0; c <= 4; ++c) {
      cairo_move_to(cr.get(), tx + c * cw, ty);
      cairo_line_to(cr.get(), tx + c * cw, ty + 6 * ch);
    }
    Box table = StrokeBox(cr.get());
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 4; ++c) {
        DrawText(cr.get(), Words(o.seed, 100 + static_cast<std::uint64_t>(r * 4 + c), 1),
                 "DejaVu Sans", false, 9 * 300.0 / 72, tx + c * cw + 20, ty + r * ch + 25, 0);
      }
    }
    zones.emplace_back("table", table);

    cairo_set_line_width(cr.get(), kStroke);
    cairo_rectangle(cr.get(), 300, 2450, 900, 600);
    cairo_new_sub_path(cr.get());
    cairo_arc(cr.get(), 750, 2750, 220, 0, 2 * 3.14159265358979323846);
    cairo_move_to(cr.get(), 350, 2500);
    cairo_line_to(cr.get(), 1150, 3000);
    cairo_move_to(cr.get(), 350, 3000);
    cairo_line_to(cr.get(), 1150, 2500);
    zones.emplace_back("drawing", StrokeBox(cr.get()));

    for (int k = 0; k < 3; ++k) {
      const double x = 1400 + 800 * Uniform(o.seed, 12, static_cast<std::uint64_t>(k), 0);
      const double y = 2500 + 500 * Uniform(o.seed, 12, static_cast<std::uint64_t>(k), 1);
      // A speck of dust or toner 0.033 to 0.035 inch across: once
      // thresholded at 75 or 150 dpi, larger than the least region the
      // zoning keeps and under the size its junk stage takes as tiny.
      const double r = 5 + 0.2 * Uniform(o.seed, 12, static_cast<std::uint64_t>(k), 2);
      cairo_arc(cr.get(), x, y, r, 0, 2 * 3.14159265358979323846);
      cairo_fill(cr.get());
      zones.emplace_back("speck", Box{x - r, y - r, x + r, y + r});
    }
  }
  cairo_surface_flush(surface.get());

  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < p.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = Level(p, (row[x] >> (16 - 8 * c)) & 0xFF);
    }
  }

  bed.truth = BaseTruth("page", p, o);
  bed.truth.Set("skew", Truth::Number(o.skew));
  Truth& list = bed.truth.Set("zones", Truth::Array());
  for (const auto& [kind, b] : zones) {
    const Point mid{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    // The box turned about the page's centre: its centre moves, the box turns.
    const double a = o.skew * 3.14159265358979323846 / 180.0;
    const double dx = mid.x - centre.x, dy = mid.y - centre.y;
    const Point turned{centre.x + dx * std::cos(a) + dy * std::sin(a),
                       centre.y - dx * std::sin(a) + dy * std::cos(a)};
    Truth& z = list.Add(Truth::Dict());
    z.Set("kind", Truth::Text(kind));
    z.Set("corners", Truth::Corners(TurnedRect(turned, b.x1 - b.x0, b.y1 - b.y0, o.skew)));
  }
  return bed;
}

}  // namespace orv_scan_images::detail

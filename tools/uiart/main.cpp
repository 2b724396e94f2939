// orv-uiart: draws the scan application's artwork at build time into a
// folder (the bundle's Resources): the toolbar's and menus' pictures
// (PNG, cairo) and the colour wheel (JPEG, libjpeg), hues round the
// circle, white at its centre.
//
//   orv-uiart FOLDER
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE before it.
#include <jpeglib.h>

namespace {

// A PNG of w x h points drawn by `draw` on a clear background.
template <typename Draw>
bool Png(const std::string& path, int w, int h, Draw draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  // The size is passed as doubles so that fractions such as w * 3 / 14 in the drawing functions
  // are not cut to whole numbers.
  draw(cr, double(w), double(h));
  // The result is kept until the context and the surface are released, so a failed write frees
  // them too. A surface that could not be created also ends here, as cairo reports its error
  // status from the write.
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return ok;
}

// Sets the colour for what is drawn next; it stays in force until another source is set.
void Grey(cairo_t* cr, double level) { cairo_set_source_rgb(cr, level, level, level); }

// The menu button's downward arrow; pressed, on a darker square.
void MenuArrow(cairo_t* cr, double w, double h, bool pressed) {
  if (pressed) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_fill(cr);
  }
  Grey(cr, pressed ? 0.05 : 0.25);
  // The corners lie on a grid of 14: at 14 x 14 they are (3, 5), (11, 5) and (7, 10). The small 10
  // x 10 button uses the same fractions.
  cairo_move_to(cr, w * 3 / 14, h * 5 / 14);
  cairo_line_to(cr, w * 11 / 14, h * 5 / 14);
  cairo_line_to(cr, w / 2, h * 10 / 14);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A magnifier over a frame; over a filled selection for the close-up.
void Zoom(cairo_t* cr, double w, double h, bool selection) {
  cairo_set_line_width(cr, 1);
  Grey(cr, 0.35);
  // The half points put the line of width 1 on pixel centres, so it covers whole pixels and is not
  // smeared over two.
  cairo_rectangle(cr, 2.5, 2.5, w - 5, h - 5);
  cairo_stroke(cr);
  // Drawn before the lens, so that the ring and the handle lie over the selection.
  if (selection) {
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.5);
    cairo_rectangle(cr, w * 0.3, h * 0.3, w * 0.4, h * 0.4);
    cairo_fill(cr);
  }
  Grey(cr, 0.1);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, w * 0.45, h * 0.45, h * 0.25, 0, 2 * M_PI);
  cairo_stroke(cr);
  // The handle begins 0.18 h right of and below the centre, about 0.255 h along the diagonal, just
  // where the ring of radius 0.25 h runs.
  cairo_move_to(cr, w * 0.45 + h * 0.18, h * 0.45 + h * 0.18);
  cairo_line_to(cr, w - 3, h - 3);
  cairo_stroke(cr);
}

// A triangle pointing left or right.
void Arrow(cairo_t* cr, double w, double h, bool right) {
  Grey(cr, 0.2);
  // The two directions mirror each other: at width 16 the right arrow runs from 4 to 13 and the
  // left one from 12 to 3.
  const double tip = right ? w - 3 : 3, base = right ? 4 : w - 4;
  cairo_move_to(cr, base, 3);
  cairo_line_to(cr, tip, h / 2);
  cairo_line_to(cr, base, h - 3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Three sliders with their knobs.
void Sliders(cairo_t* cr, double w, double h) {
  cairo_set_line_width(cr, 1);
  const double knobs[3] = {0.3, 0.7, 0.5};
  for (int i = 0; i < 3; ++i) {
    // The rows stand at quarters of the height: 4.5, 9 and 13.5 for h = 18. A knob's place is a
    // fraction of the track between the margins of 3, so 0.3 at w = 24 gives x = 8.4.
    const double y = h * (i + 1) / 4;
    Grey(cr, 0.4);
    cairo_move_to(cr, 3, y + 0.5);
    cairo_line_to(cr, w - 3, y + 0.5);
    cairo_stroke(cr);
    Grey(cr, 0.1);
    cairo_arc(cr, 3 + (w - 6) * knobs[i], y + 0.5, 2.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// The source pictures of the New Scan menu.
void Photo(cairo_t* cr, double w, double h) {
  cairo_set_source_rgb(cr, 0.55, 0.75, 0.95);
  cairo_rectangle(cr, 1, 3, w - 2, h - 6);
  cairo_fill(cr);
  // The green hill goes over the lower part of the sky, so it has to be painted second.
  cairo_set_source_rgb(cr, 0.2, 0.55, 0.2);
  cairo_move_to(cr, 1, h - 3);
  cairo_line_to(cr, w * 0.4, h * 0.45);
  cairo_line_to(cr, w - 1, h - 3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void Document(cairo_t* cr, double w, double h) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 3.5, 1.5, w - 7, h - 3);
  // Keeps the path after filling, so the stroke below outlines the same rectangle.
  cairo_fill_preserve(cr);
  Grey(cr, 0.3);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // At h = 16 the text lines stand at 4.5, 6.5, 8.5, 10.5 and 12.5. They gather in one path, which
  // a single stroke draws in the outline's grey and width.
  for (double y = 4.5; y < h - 3; y += 2) {
    cairo_move_to(cr, 5, y);
    cairo_line_to(cr, w - 5, y);
  }
  cairo_stroke(cr);
}

// A mounted slide, or an orange film strip with its sprocket holes.
void Film(cairo_t* cr, double w, double h, bool negative) {
  if (negative) {
    cairo_set_source_rgb(cr, 0.75, 0.4, 0.1);
    cairo_rectangle(cr, 0, 3, w, h - 6);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // At w = 16 the holes start at x = 1, 4, 7, 10 and 13 along both edges; one fill paints them
    // together.
    for (double x = 1; x < w; x += 3) {
      cairo_rectangle(cr, x, 4, 1.5, 1.5);
      cairo_rectangle(cr, x, h - 5.5, 1.5, 1.5);
    }
    cairo_fill(cr);
    return;
  }
  Grey(cr, 0.9);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.3, 0.5, 0.85);
  cairo_rectangle(cr, 4, 5, w - 8, h - 10);
  cairo_fill(cr);
}

bool Pictures(const std::string& folder) {
  using Draw = std::function<void(cairo_t*, double, double)>;
  // The flag is captured by value because the returned closure outlives this call. Draw is a
  // std::function, so such closures and plain functions like Photo fit in the same table.
  auto menu = [](bool pressed) -> Draw {
    return [pressed](cairo_t* cr, double w, double h) { MenuArrow(cr, w, h, pressed); };
  };
  auto zoom = [](bool selection) -> Draw {
    return [selection](cairo_t* cr, double w, double h) { Zoom(cr, w, h, selection); };
  };
  auto arrow = [](bool right) -> Draw {
    return [right](cairo_t* cr, double w, double h) { Arrow(cr, w, h, right); };
  };
  auto film = [](bool negative) -> Draw {
    return [negative](cairo_t* cr, double w, double h) { Film(cr, w, h, negative); };
  };
  const struct {
    const char* name;
    int width, height;
    Draw draw;
  } pictures[] = {
      {"MenuBtn", 14, 14, menu(false)},       {"MenuBtnPressed", 14, 14, menu(true)},
      {"MenuBtn_Small", 10, 10, menu(false)}, {"MenuBtnPressed_Small", 10, 10, menu(true)},
      {"zoomScan", 24, 18, zoom(false)},      {"zoomSelection", 24, 18, zoom(true)},
      {"TBPrev", 16, 16, arrow(false)},       {"TBNext", 16, 16, arrow(true)},
      {"TBAdjust", 24, 18, Sliders},          {"photos", 16, 16, Photo},
      {"documents", 16, 16, Document},        {"slides", 16, 16, film(false)},
      {"negatives", 16, 16, film(true)},
  };
  for (const auto& p : pictures) {
    // Stops at the first picture that fails; those written before it stay in the folder.
    if (!Png(folder + "/" + p.name + ".png", p.width, p.height, p.draw)) return false;
  }
  return true;
}

// A hue in 0..1 at full saturation, mixed with white by `white` (1 at the
// centre).
void Hue(double h, double white, unsigned char* rgb) {
  // The offsets shift one curve for red, green and blue. For h = 0, n is 5, 3 and 1 and c is 1, 0
  // and 0, which is red; h = 1/3 gives green, and h = 1 is red again, so the circle closes.
  const double k[3] = {5, 3, 1};
  for (int i = 0; i < 3; ++i) {
    const double n = std::fmod(k[i] + h * 6, 6);
    const double c = 1 - std::max(0.0, std::min({n, 4 - n, 1.0}));
    // Mixes towards 255: red with white = 0.5 becomes 255, 128, 128, and white = 1 gives 255 in
    // the three channels whatever the hue.
    rgb[i] = static_cast<unsigned char>(std::lround(255 * (c * (1 - white) + white)));
  }
}

bool ColourWheel(const std::string& path, int size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it. The standard one ends the process on a fatal error, so false is returned only for
  // a failed fopen or fclose.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(size);
  c.image_height = JDIMENSION(size);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before, and the quality after, as the
  // defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(size) * 3);
  const double r = size / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Distances are taken from pixel centres, with y turned upwards. For size 110, dx runs
      // evenly from -54.5 to 54.5.
      const double dx = x + 0.5 - r, dy = r - (y + 0.5);
      const double d = std::hypot(dx, dy) / r;
      unsigned char* p = row.data() + std::size_t(x) * 3;
      // The corners outside the circle become white, since JPEG has no transparency. The test also
      // keeps 1 - d, the share of white, from going below 0.
      if (d > 1) {
        p[0] = p[1] = p[2] = 255;
      } else {
        // Brings the angle from -pi..pi to 0..1. The left edge is red (h = 1) and the right edge
        // cyan (h = 0.5).
        const double h = (std::atan2(dy, dx) + M_PI) / (2 * M_PI);
        Hue(h, 1 - d, p);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Needs exactly image_height rows written before it, which the loop over y supplies one at a
  // time from the reused buffer.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Closing can still report a failed write, so its result decides the outcome.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-uiart FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The wheel is drawn only when the pictures have succeeded. Neither step creates the folder, so
  // it must exist beforehand; a failure gives status 1, wrong usage 2.
  if (!Pictures(folder) || !ColourWheel(folder + "/colorwheel.jpg", 110)) {
    std::fprintf(stderr, "orv-uiart: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

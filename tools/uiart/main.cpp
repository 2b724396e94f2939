// orv-uiart: draws the scan application's artwork at build time into a
// folder (the bundle's Resources): the menu button's arrow (PNG, cairo)
// and the colour wheel (JPEG, libjpeg), hues round the circle, white at
// its centre.
//
//   orv-uiart FOLDER
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE before it.
#include <jpeglib.h>

namespace {

bool MenuButton(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 14, 14);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  cairo_move_to(cr, 3, 5);
  cairo_line_to(cr, 11, 5);
  cairo_line_to(cr, 7, 10);
  cairo_close_path(cr);
  cairo_fill(cr);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return ok;
}

// A hue in 0..1 at full saturation, mixed with white by `white` (1 at the
// centre).
void Hue(double h, double white, unsigned char* rgb) {
  const double k[3] = {5, 3, 1};
  for (int i = 0; i < 3; ++i) {
    const double n = std::fmod(k[i] + h * 6, 6);
    const double c = 1 - std::max(0.0, std::min({n, 4 - n, 1.0}));
    rgb[i] = static_cast<unsigned char>(std::lround(255 * (c * (1 - white) + white)));
  }
}

bool ColourWheel(const std::string& path, int size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(size);
  c.image_height = JDIMENSION(size);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(size) * 3);
  const double r = size / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - r, dy = r - (y + 0.5);
      const double d = std::hypot(dx, dy) / r;
      unsigned char* p = row.data() + std::size_t(x) * 3;
      if (d > 1) {
        p[0] = p[1] = p[2] = 255;
      } else {
        const double h = (std::atan2(dy, dx) + M_PI) / (2 * M_PI);
        Hue(h, 1 - d, p);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-uiart FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!MenuButton(folder + "/MenuBtn.png") || !ColourWheel(folder + "/colorwheel.jpg", 110)) {
    std::fprintf(stderr, "orv-uiart: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

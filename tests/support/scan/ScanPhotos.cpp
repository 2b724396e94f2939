// The lid and the photos on it (kinds "photos" and "blank").
#include <algorithm>
#include <cmath>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images::detail {

namespace {

// Noise streams, so that no two parts of a bed share their noise.
enum Stream : std::uint64_t { kLidNoise = 1, kPhotoNoise = 2, kSpecks = 3 };

// Levels run 0 to 255 whatever the picture's depth. shading is how many levels darker the corners
// are than the middle; noise is the standard deviation of the grain.
struct Lid {
  double colour[3] = {240, 240, 240};
  double shading = 3.0;
  double noise = 1.5;
  bool texture = false;
};

// A single level fills all three channels, so 200 gives 200, 200, 200; two numbers are refused.
Lid LidOf(const BedOptions& o) {
  Lid lid;
  if (o.Has("lid")) {
    const std::vector<double> v = Numbers(o.Value("lid"), "lid");
    if (v.size() != 1 && v.size() != 3) throw BedError("--lid: one level or R,G,B");
    for (int c = 0; c < 3; ++c) {
      lid.colour[c] = v[v.size() == 3 ? c : 0];
      if (lid.colour[c] < 0 || lid.colour[c] > 255) throw BedError("--lid: levels 0 to 255");
    }
  }
  lid.shading = o.Number("lid-shading", lid.shading);
  lid.noise = o.Number("lid-noise", lid.noise);
  lid.texture = o.Has("lid-texture");
  return lid;
}

// r2 grows from about 0 in the middle to about 1 at the corners, so a 240 lid with shading 3 ends
// near 237. Noise depends on seed, pixel and channel alone, so the same options redraw the same
// lid.
void DrawLid(Picture& p, const Lid& lid, std::uint64_t seed) {
  const double cx = p.width / 2.0, cy = p.height / 2.0;
  const double far = cx * cx + cy * cy;
  const double period = p.resolution / 25.0;  // the weave: 25 threads an inch
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const double r2 = ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / far;
      double base = -lid.shading * r2;
      if (lid.texture) {
        const double u = std::sin(2 * 3.14159265358979 * x / period);
        const double v = std::sin(2 * 3.14159265358979 * y / period);
        // Square tiles alternate like a chessboard between a wave along x and one along y. At 300
        // dpi a tile is 12 pixels, so pixel (13, 5) lies in tile 1 + 0, odd, and takes the wave
        // along y. The max keeps the integer divisor from reaching zero below 25 dpi.
        base += 8.0 * (((x / static_cast<int>(std::max(period, 1.0)) +
                         y / static_cast<int>(std::max(period, 1.0))) %
                            2 ==
                        0)
                           ? u
                           : v);
      }
      for (int c = 0; c < 3; ++c) {
        // Multiplying y by 4 leaves room for the channel number, so no two rows share a key.
        const double n = lid.noise * Gaussian(seed, kLidNoise, static_cast<std::uint64_t>(x),
                                              static_cast<std::uint64_t>(y) * 4 + c);
        p.at(x, y, c) = Level(p, lid.colour[c] + base + n);
      }
    }
  }
}

Truth LidTruth(const Lid& lid) {
  Truth t;
  t.Set("colour", Truth::Triple(lid.colour[0], lid.colour[1], lid.colour[2]));
  t.Set("shading", Truth::Number(lid.shading));
  t.Set("noise", Truth::Number(lid.noise));
  t.Set("texture", Truth::Flag(lid.texture));
  return t;
}

struct Photo {
  double w, h, cx, cy, angle;  // inches, degrees
  std::string kind;            // colour, grey, light, dark
};

bool Bordered(const Photo& ph) { return ph.kind == "light" || ph.kind == "dark"; }

std::vector<Photo> PhotosOf(const BedOptions& o) {
  std::vector<Photo> photos;
  for (const std::string& text : o.All("photo")) {
    std::string numbers = text, kind = "colour";
    std::size_t comma = std::string::npos;
    // Looks for the fifth comma, which parts the numbers from the kind. 6,4,3,2,0 has only four,
    // so comma ends as npos and the kind stays colour; with ,grey added the text splits there.
    for (int i = 0, at = 0; i < 5; ++i, at = static_cast<int>(comma) + 1) {
      comma = text.find(',', static_cast<std::size_t>(at));
      if (comma == std::string::npos) break;
    }
    if (comma != std::string::npos) {
      numbers = text.substr(0, comma);
      kind = text.substr(comma + 1);
    }
    const std::vector<double> v = Numbers(numbers, "photo");
    if (v.size() != 5 || v[0] <= 0 || v[1] <= 0) throw BedError("--photo: W,H,CX,CY,ANGLE[,KIND]");
    if (kind != "colour" && kind != "grey" && kind != "light" && kind != "dark") {
      throw BedError("--photo: the kind is colour, grey, light or dark: \"" + kind + "\"");
    }
    photos.push_back({v[0], v[1], v[2], v[3], v[4], kind});
  }
  // The third default has its centre half its size from the bed's far edges, so it touches both
  // and shows no lid beyond them.
  if (photos.empty()) {
    const double w3 = 100.0 / 25.4, h3 = 150.0 / 25.4;
    photos = {{6.0, 4.0, 3.35, 2.4, 3.0, "colour"},
              {3.5, 5.0, 2.3, 7.6, -7.0, "colour"},
              {w3, h3, kBedWidth / 300.0 - w3 / 2, kBedHeight / 300.0 - h3 / 2, 0.0, "colour"}};
  }
  return photos;
}

}  // namespace

// pu and pv run 0 to 1 across and down the picture. Later steps paint over earlier ones, so the
// patches come last to keep their exact greys.
void PhotoColour(double pu, double pv, double out[3]) {
  out[0] = 40 + 170 * pu;
  out[1] = 60 + 140 * pv;
  out[2] = 190 - 130 * pu;
  // The radius is 0.2 of each side, so on an oblong photo the disc becomes an ellipse.
  if ((pu - 0.7) * (pu - 0.7) + (pv - 0.4) * (pv - 0.4) < 0.2 * 0.2) {
    out[0] = 230, out[1] = 200, out[2] = 60;
  }
  if (pv > 0.75 && pu < 0.5) {
    for (int c = 0; c < 3; ++c) out[c] -= 35;
  }
  static const double kPatches[3] = {50, 128, 200};
  if (const int i = PatchAt(pu, pv); i >= 0) out[0] = out[1] = out[2] = kPatches[i];
}

Bed MakeBlank(const BedOptions& o) {
  Bed bed;
  bed.picture = BlankPicture(o, kBedWidth / 300.0, kBedHeight / 300.0, 3);
  const Lid lid = LidOf(o);
  DrawLid(bed.picture, lid, o.seed);
  bed.truth = BaseTruth("blank", bed.picture, o);
  bed.truth.Set("lid", LidTruth(lid));
  return bed;
}

// Paints the lid, then the photos in option order, then the specks, noting each in the truth.
// Where photos overlap, the later one hides the earlier, yet the truth lists both with full
// corners.
Bed MakePhotos(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, kBedWidth / 300.0, kBedHeight / 300.0, 3);
  const Lid lid = LidOf(o);
  DrawLid(p, lid, o.seed);
  // Must be taken before the first photo, since p is painted over in place from here on.
  bed.lidOnly = p;
  bed.truth = BaseTruth("photos", p, o);
  bed.truth.Set("lid", LidTruth(lid));

  const double border = o.Number("border", 0.25) * 300.0;
  const std::vector<Photo> photos = PhotosOf(o);
  Truth& list = bed.truth.Set("photos", Truth::Array());
  std::vector<Quad> pictures;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const Photo& ph = photos[i];
    const Point centre{ph.cx * 300.0, ph.cy * 300.0};
    const double w = ph.w * 300.0, h = ph.h * 300.0;
    const Quad outer = TurnedRect(centre, w, h, ph.angle);
    const double b = Bordered(ph) ? border : 0.0;
    // Keeps the inner picture's sides above zero, which the division for PhotoColour relies on.
    // The default border is 75 units, so a light photo half an inch wide, 150 units, is refused.
    if (2 * b >= std::min(w, h)) throw BedError("--border: wider than half the photo");
    const Quad inner = TurnedRect(centre, w - 2 * b, h - 2 * b, ph.angle);
    pictures.push_back(inner);
    Truth& t = list.Add(Truth::Dict());
    t.Set("kind", Truth::Text(ph.kind));
    t.Set("corners", Truth::Corners(outer));
    t.Set("angle", Truth::Number(ph.angle));
    if (Bordered(ph)) t.Set("picture", Truth::Corners(inner));

    double borderColour[3];
    for (int c = 0; c < 3; ++c) {
      // The light border follows the lid, only 6 levels brighter: 240 gives 246, and 252 stops at
      // 255.
      borderColour[c] = ph.kind == "light" ? std::min(lid.colour[c] + 6.0, 255.0) : 25.0;
    }
    const double a = ph.angle * 3.14159265358979323846 / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& q : outer) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
      y1 = std::max(y1, q.y);
    }
    // The turned photo's bounding box in pixels, widened against rounding and clipped to the
    // picture; the test on u and v then decides which pixels belong.
    const int px0 = std::max(0, static_cast<int>(x0 * p.resolution / 300.0) - 1);
    const int py0 = std::max(0, static_cast<int>(y0 * p.resolution / 300.0) - 1);
    const int px1 = std::min(p.width, static_cast<int>(x1 * p.resolution / 300.0) + 2);
    const int py1 = std::min(p.height, static_cast<int>(y1 * p.resolution / 300.0) + 2);
    for (int y = py0; y < py1; ++y) {
      for (int x = px0; x < px1; ++x) {
        // Into the photo's own frame: u across, v down, from its centre.
        const double dx = p.centreX(x) - centre.x, dy = p.centreY(y) - centre.y;
        // Undoes the photo's turn: with y running down, a positive angle is anticlockwise.
        const double u = dx * ca - dy * sa, v = dx * sa + dy * ca;
        if (std::abs(u) > w / 2 || std::abs(v) > h / 2) continue;
        double colour[3];
        if (std::abs(u) > w / 2 - b || std::abs(v) > h / 2 - b) {
          std::copy(borderColour, borderColour + 3, colour);
        } else {
          // Stretches the area inside the border to 0 to 1: with w 1800 and b 75, u = -825 gives 0
          // and u = 825 gives 1.
          PhotoColour((u + w / 2 - b) / (w - 2 * b), (v + h / 2 - b) / (h - 2 * b), colour);
          if (ph.kind != "colour") {
            const double grey = 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2];
            colour[0] = colour[1] = colour[2] = grey;
          }
        }
        // One draw serves all three channels, unlike the lid's, so grey photos stay grey.
        const double n = 3.0 * Gaussian(o.seed, kPhotoNoise, static_cast<std::uint64_t>(x),
                                        static_cast<std::uint64_t>(y));
        for (int c = 0; c < 3; ++c) p.at(x, y, c) = Level(p, colour[c] + n);
      }
    }
  }

  const double specks = o.Number("specks", 0);
  if (specks < 0 || specks > 10000) throw BedError("--specks: 0 to 10000");
  if (specks > 0) {
    // Holds the photos without specks, so it has to be copied before the loop.
    bed.clean = p;
    Truth& st = bed.truth.Set("specks", Truth::Array());
    const double pixel = 300.0 / p.resolution;
    for (int k = 0; k < static_cast<int>(specks); ++k) {
      // Specks go to the photos in turn, centred inside any border. PhotosOf returns at least one
      // photo, so the divisor is not zero.
      const Quad& q = pictures[k % pictures.size()];
      const auto key = static_cast<std::uint64_t>(k);
      const double s = 0.05 + 0.9 * Uniform(o.seed, kSpecks, key, 0);
      const double t = 0.05 + 0.9 * Uniform(o.seed, kSpecks, key, 1);
      // One to four pixels at any resolution, held in 1/300 inch: at 600 dpi a pixel is 0.5, so
      // the radius is 0.5 to 2.
      const double radius = (1.0 + 3.0 * Uniform(o.seed, kSpecks, key, 2)) * pixel;
      // Bilinear in the picture quadrilateral.
      const Point top{q[0].x + s * (q[1].x - q[0].x), q[0].y + s * (q[1].y - q[0].y)};
      // The corners run round the quadrilateral, so the bottom edge is read from q[3] to q[2] to
      // go the same way as the top.
      const Point bottom{q[3].x + s * (q[2].x - q[3].x), q[3].y + s * (q[2].y - q[3].y)};
      const Point c{top.x + t * (bottom.x - top.x), top.y + t * (bottom.y - top.y)};
      Truth& one = st.Add(Truth::Dict());
      one.Set("centre", Truth::Pair(c.x, c.y));
      one.Set("radius", Truth::Number(radius));
      const int x0 = std::max(0, static_cast<int>((c.x - radius) / pixel) - 1);
      const int x1 = std::min(p.width, static_cast<int>((c.x + radius) / pixel) + 2);
      const int y0 = std::max(0, static_cast<int>((c.y - radius) / pixel) - 1);
      const int y1 = std::min(p.height, static_cast<int>((c.y + radius) / pixel) + 2);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          if (std::hypot(p.centreX(x) - c.x, p.centreY(y) - c.y) > radius) continue;
          for (int ch = 0; ch < 3; ++ch) p.at(x, y, ch) = static_cast<std::uint16_t>(p.maxValue());
        }
      }
    }
  }
  return bed;
}

}  // namespace orv_scan_images::detail

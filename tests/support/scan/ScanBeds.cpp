/*
 * Turns a kind name and a set of text options into a synthetic scanner bed, and writes it out with
 * a record of what was drawn. One static table describes the kinds, their options and the function
 * that draws each. MakeBed looks the kind up there, checks the options against its row and calls
 * that function. WriteBed then saves the resulting picture, its truth and the extras the bed
 * carries. The helpers in detail are for the drawing functions: picture size, number lists, patch
 * positions and the common truth entries. Bad input or a failed write is reported by throwing
 * BedError.
 */
#include "tests/support/scan/ScanBeds.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orv_scan_images {

// When an option is given more than once the last entry wins; All returns the whole run for
// options that may repeat.
std::string BedOptions::Value(const std::string& key, const std::string& fallback) const {
  auto range = values.equal_range(key);
  if (range.first == range.second) return fallback;
  return std::prev(range.second)->second;
}

// The fallback serves only an absent option. One that is present but malformed throws, so a typing
// error can't quietly turn into the default.
double BedOptions::Number(const std::string& key, double fallback) const {
  if (!Has(key)) return fallback;
  const std::string text = Value(key);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text: "3x" stops at the x and is refused. Empty text needs its
  // own test, because there the end pointer already stands on the terminator and the value would
  // pass as 0. The isfinite test refuses "nan", "inf" and overflowing numbers such as 1e999.
  if (text.empty() || *end != '\0' || !std::isfinite(v)) {
    throw BedError("--" + key + ": not a number: \"" + text + "\"");
  }
  return v;
}

std::vector<std::string> BedOptions::All(const std::string& key) const {
  std::vector<std::string> out;
  auto range = values.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

namespace {

// The lid's options, for every kind drawn on the lid.
std::vector<KindOption> OnLid(std::vector<KindOption> own) {
  // The kind's own options stay in front and the shared ones follow.
  own.insert(own.end(),
             {{"lid", "L | R,G,B", "the lid's 8-bit level or colour (default 240)"},
              {"lid-shading", "LEVELS", "how much darker the lid's corners are (default 3)"},
              {"lid-noise", "SIGMA", "the lid's noise in 8-bit levels (default 1.5)"},
              {"lid-texture", "", "a woven texture on the lid"}});
  return own;
}

// The dust options of the adapter's film.
std::vector<KindOption> OnFilm(std::vector<KindOption> own) {
  own.insert(own.end(), {{"specks", "N", "N specks of dust (radius 2 to 6 pixels) on the frames"},
                         {"scratches", "N", "N scratches (1 to 2 pixels wide) on the frames"}});
  return own;
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers into it stay valid. The
// option names in a row are also the list MakeBed accepts: an option that a drawing function reads
// from the values must be named here, or MakeBed refuses it before the function runs.
const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {"photos",
       "photos on a lid (default: 6 x 4 in at 3 deg, 3.5 x 5 in at -7 deg, 100 x 150 mm at 0 deg, "
       "lid 240)",
       OnLid(
           {{"photo", "W,H,CX,CY,ANGLE[,KIND]",
             "a photo (inches, centre from the origin, degrees; KIND colour, grey, light or dark: "
             "light and dark have a border); repeatable, replaces the defaults"},
            {"border", "IN", "the border's width (default 0.25)"},
            {"specks", "N",
             "N bright specks in the photos; also writes OUT.clean.png without them"},
            {"lid-bmp", "FILE", "also writes the lid alone as its 75 dpi scan, a lid bitmap"},
            {"lid-curve", "FILE", "256 levels the lid bitmap's samples pass through first"}}),
       detail::MakePhotos},
      {"page",
       "a Letter document page: title, two text columns, a photo, a table, a drawing, a rule, "
       "specks, turned by --skew",
       {{"text-only", "", "the title and the columns alone"}},
       detail::MakePage},
      {"target",
       "one test field filling the image (levels in 16-bit units)",
       {{"field", "edge|noise|halves|checker|echo", "the field (default edge)"},
        {"levels", "A,B", "the two levels (default 16384,49152); noise uses A"},
        {"sigma", "S", "noise: the Gaussian noise's sigma (default 1000)"},
        {"channel-noise", "", "noise: each channel its own noise (default the same in all three)"},
        {"column", "X", "edge, echo: the first column of level B (default the middle)"},
        {"strength", "K", "echo: the copy's strength (default 0.3)"},
        {"offset", "N", "echo: how many pixels right of the edge the copy lies (default 8)"}},
       detail::MakeTarget},
      {"exposure",
       "a photo (6 x 4 in) at a chosen exposure under a linear colour cast (levels in 16-bit "
       "units)",
       {{"level", "L", "the level of the brightest 0.5 % of the samples (default 60000)"},
        {"cast", "R,G,B", "the gains of the cast (default 1,1,1)"}},
       detail::MakeExposure},
      {"slide",
       "the exposure's photo as a 36 x 24 mm slide on a bright surround (2 x 2 in)",
       {{"level", "L", "as for exposure"},
        {"cast", "R,G,B", "as for exposure"},
        {"surround", "S", "the surround's 16-bit level (default 64000)"}},
       detail::MakeSlide},
      {"slides",
       "slides in a mounted-slide template on the lid (some slots empty: they show the lid)",
       OnLid({{"template", "NAME", "slides4 (default) or slides12"},
              {"empty", "I,J,...", "the empty slots, from 0 (default the last; \"\" none)"}}),
       detail::MakeSlides},
      {"negatives",
       "colour negative strips running down the bed side by side, on light",
       {{"frame", "ALONG,ACROSS", "the frame in mm (default 36,24)"},
        {"pitch", "MM", "frame to frame along the strip (default 38)"},
        {"strips", "N", "how many strips (default 3)"},
        {"frames", "N", "frames a strip (default 6)"}},
       detail::MakeNegatives},
      {"wedge",
       "a colour negative of a grey step wedge in a clear film ring, on light (2 x 1.5 in)",
       {{"steps", "N", "how many steps (default 11)"},
        {"step", "D", "the density from step to step (default 0.2)"}},
       detail::MakeWedge},
      {"adapter-slides",
       "the transparency adapter's image (2 x 5 in): two slides in its template, the dust on "
       "them in the truth (the simulator's adapter \"dust\")",
       OnFilm({}), detail::MakeAdapterSlides},
      {"adapter-negatives",
       "the transparency adapter's image (2 x 5 in): a colour negative strip of three frames "
       "in its holder, the dust on them in the truth",
       OnFilm({}), detail::MakeAdapterNegatives},
      {"xpa",
       "a transparency template (5.5 x 7 in) with its identification marks and film, or film "
       "lying free on the adapter (the records: TransparencyRecords)",
       {{"template", "T",
         "1 slides (six slots, two empty, one turned), 2 strips (three of four frames), 3 large "
         "film, 4 slides on light, 5 strips on grey media, 0 free film (default 1)"},
        {"positive", "",
         "template 2: positive strips, the second's second frame split by a "
         "dark band (default negatives)"},
        {"negative", "", "template 0: two free negative strips (default three free slides)"}},
       detail::MakeXpa},
      {"blank", "a blank bed: the lid alone", OnLid({}), detail::MakeBlank},
  };
  return kinds;
}

// Returns a pointer into the static table, which the caller must not free, or null for an unknown
// name. The match is exact, including case.
const KindInfo* FindKind(const std::string& name) {
  for (const KindInfo& k : Kinds()) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

Bed MakeBed(const std::string& kind, const BedOptions& options) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr) throw BedError("unknown kind \"" + kind + "\"");
  if (options.depth != 8 && options.depth != 16) throw BedError("--depth: 8 or 16");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(options.resolution >= 10.0 && options.resolution <= 2400.0)) {
    throw BedError("--resolution: 10 to 2400 dpi");
  }
  // Only the names are checked here; the values are parsed when something asks for them.
  for (const auto& [key, value] : options.values) {
    bool known = false;
    for (const KindOption& o : info->options) known = known || key == o.name;
    if (!known) throw BedError("--" + key + ": not an option of " + kind);
  }
  return info->make(options);
}

// Reads exactly 256 whitespace-separated whole numbers, one output level for each 8-bit input
// level.
std::vector<std::uint8_t> ReadCurve(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw BedError("--lid-curve: cannot read " + path);
  std::vector<std::uint8_t> curve;
  long v = 0;
  while (in >> v) {
    // The size test comes before the push, so a 257th number throws instead of growing the curve.
    if (v < 0 || v > 255 || curve.size() == 256) {
      throw BedError("--lid-curve: " + path + ": 256 levels of 0 to 255");
    }
    curve.push_back(static_cast<std::uint8_t>(v));
  }
  // The loop also ends on text that is no number, and then the stream is not at its end. Testing
  // eof tells that case from a file that simply ran out.
  if (!in.eof() || curve.size() != 256) {
    throw BedError("--lid-curve: " + path + ": 256 levels of 0 to 255");
  }
  return curve;
}

// The files are written one after another, and a failure leaves the earlier ones in place.
void WriteBed(const Bed& bed, const std::string& out, const BedOptions& options) {
  if (!WritePng(out, bed.picture)) throw BedError("cannot write " + out);
  if (!WriteTruth(out + ".truth.plist", bed.truth)) {
    throw BedError("cannot write " + out + ".truth.plist");
  }
  if (bed.clean) {
    // The suffix goes before the extension: scan.png gives scan.clean.png, while a name without
    // .png just gets it appended. The truth file keeps the full name, scan.png.truth.plist.
    std::string clean = out;
    if (clean.size() > 4 && clean.ends_with(".png")) clean.resize(clean.size() - 4);
    clean += ".clean.png";
    if (!WritePng(clean, *bed.clean)) throw BedError("cannot write " + clean);
  }
  // The curve file is read only when a lid bitmap is asked for and the bed has a lid picture;
  // without one the curve stays empty.
  if (options.Has("lid-bmp") && bed.lidOnly) {
    std::vector<std::uint8_t> curve;
    if (options.Has("lid-curve")) curve = ReadCurve(options.Value("lid-curve"));
    const std::vector<std::uint8_t> bmp = LidBitmap(ScanView(*bed.lidOnly, 75.0), curve);
    const std::string path = options.Value("lid-bmp");
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers both.
    if (!file.flush()) throw BedError("--lid-bmp: cannot write " + path);
  }
}

namespace detail {

// Sizes are in inches, and a width or height that is not positive takes the kind's default.
// PixelsFor gets them in units of 1/300 inch, so 6 inches goes in as 1800.
Picture BlankPicture(const BedOptions& o, double defaultWidth, double defaultHeight, int channels) {
  const double w = o.width > 0 ? o.width : defaultWidth;
  const double h = o.height > 0 ? o.height : defaultHeight;
  if (w > 60.0 || h > 60.0) throw BedError("--size: at most 60 inches a side");
  return Picture(PixelsFor(w * 300.0, o.resolution), PixelsFor(h * 300.0, o.resolution), channels,
                 o.depth, o.resolution);
}

// Empty text gives an empty list and a trailing comma adds nothing, but "1,,2" throws for its
// empty item. The number of items is not checked, so the caller must do that before indexing.
std::vector<double> Numbers(const std::string& text, const std::string& option) {
  std::vector<double> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0' || !std::isfinite(v)) {
      throw BedError("--" + option + ": not a number: \"" + item + "\"");
    }
    out.push_back(v);
  }
  return out;
}

// Gives left, top, right and bottom as fractions. Patches are 0.12 wide with gaps of 0.04: patch 0
// spans 0.08 to 0.20, patch 1 spans 0.24 to 0.36.
std::array<double, 4> Patch(int i) {
  const double u0 = 0.08 + 0.16 * i;
  return {u0, 0.1, u0 + 0.12, 0.3};
}

// Left and top edges belong to a patch, right and bottom edges do not. At pv 0.2, pu 0.25 gives 1
// and pu 0.22, in a gap, gives -1.
int PatchAt(double pu, double pv) {
  for (int i = 0; i < 3; ++i) {
    const auto b = Patch(i);
    if (pu >= b[0] && pu < b[2] && pv >= b[1] && pv < b[3]) return i;
  }
  return -1;
}

Truth BaseTruth(const std::string& kind, const Picture& p, const BedOptions& o) {
  Truth t;
  t.Set("kind", Truth::Text(kind));
  t.Set("seed", Truth::Number(static_cast<double>(o.seed)));
  t.Set("resolution", Truth::Number(p.resolution));
  t.Set("depth", Truth::Number(p.depth));
  // Worked back from the whole pixel counts, so it is the size actually drawn, in 1/300 inch: 900
  // pixels at 150 dpi give 1800.
  t.Set("size", Truth::Pair(p.width * 300.0 / p.resolution, p.height * 300.0 / p.resolution));
  return t;
}

}  // namespace detail

}  // namespace orv_scan_images

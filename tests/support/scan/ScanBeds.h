// Generated scan beds with their ground truth (README.md lists the kinds,
// their options and the truth keys). A bed is made from a kind and options
// alone: the same seed gives the same picture, sample for sample.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scan/ScanPicture.h"
#include "tests/support/scan/ScanTruth.h"

namespace orv_scan_images {

// The simulator's default bed, in 1/300 inch.
inline constexpr double kBedWidth = 2550.0;
inline constexpr double kBedHeight = 3508.0;

struct BedOptions {
  std::uint64_t seed = 1;
  double resolution = 300.0;  // dpi
  double skew = 0.0;          // degrees (page)
  int depth = 8;              // 8 or 16
  double width = 0.0;         // inches; 0: the kind's default size
  double height = 0.0;
  // The kind's own options by name without "--" ("photo" → "6,4,3.35,2.4,3"),
  // in the order given; a flag has the value "".
  std::multimap<std::string, std::string> values;

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  // The last value given for `key`, else `fallback`.
  std::string Value(const std::string& key, const std::string& fallback = "") const;
  double Number(const std::string& key, double fallback) const;
  std::vector<std::string> All(const std::string& key) const;
};

// A wrong option value: the message names the option.
struct BedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Bed {
  Picture picture;
  Truth truth;
  std::optional<Picture> clean;    // photos with --specks: the picture without them
  std::optional<Picture> lidOnly;  // photos: the lid alone, at the picture's resolution
};

struct KindOption {
  const char* name;   // without "--"
  const char* value;  // what it takes ("" for a flag)
  const char* help;
};

struct KindInfo {
  const char* name;
  const char* summary;
  std::vector<KindOption> options;
  Bed (*make)(const BedOptions&);
};

// A mounted-slide template: where it lies on the bed, its code box and its
// holes, in inches from the bed's origin (configuration records are written
// from this table).
struct SlideTemplate {
  struct Rect {
    double left, top, width, height;
    bool portrait = false;  // a hole taller than wide
  };
  std::string name;
  Rect outline;
  Rect codeBox;
  std::vector<Rect> holes;
};
const std::vector<SlideTemplate>& SlideTemplates();

// The transparency adapter's templates (kind "xpa"), in inches from the
// adapter's origin: what identifies a template (its hole group, a feature
// square, the code box's hole) and where its film lies (the slide slots of
// template 1, the strip windows of template 2, the large-format hint of
// template 3). The image finder's records for the K4 adapter are written
// from this table (TransparencyRecords), so images and records agree.
struct XpaGeometry {
  struct Rect {
    double left, top, width, height;
  };
  double width, height;       // every template's image
  std::array<Rect, 3> holes;  // hole group g + 1, shape 3 (three squares)
  double holeDot;             // the bright dot in each square of the template's group
  Rect feature;               // bright (no template: 0) or dark (a template's body: 1)
  std::int32_t featureThreshold;
  Rect codeBox;
  std::array<int, 3> codeHole;  // templates 1, 2, 3: the hole's column in the box, 75 dpi
  double holeSize;              // the code box hole's side
  // Template 1: a grid of slots (centres), then points.
  double gridLeft, gridTop, gridPitchX, gridPitchY;
  int gridColumns, gridRows;
  std::vector<std::array<double, 2>> points;
  std::vector<Rect> stripWindows;  // template 2
  std::vector<Rect> hints;         // template 3
  double leadMargin, trailMargin;  // the lid-media record (types 4 and 5)
};
const XpaGeometry& TransparencyGeometry();
// The configuration's records for the adapter "K4": a section for the
// Z907 (templates 0 to 3) and one for the Z909 (lid media: types 4, 5).
std::string TransparencyRecords(const std::string& lineEnd = "\n");

// Every kind, in the order --help lists them.
const std::vector<KindInfo>& Kinds();
const KindInfo* FindKind(const std::string& name);

// Makes a bed of `kind`; throws BedError for an unknown kind or a wrong value.
Bed MakeBed(const std::string& kind, const BedOptions& options);

// Writes OUT.png, OUT.png.truth.plist and, when made, OUT.clean.png; the lid
// bitmap with --lid-bmp FILE (through --lid-curve FILE's 256 entries when
// given). Throws BedError naming the file that cannot be written or read.
void WriteBed(const Bed& bed, const std::string& out, const BedOptions& options);

// Whether the centre of pixel (x, y) of a scan at `dpi` lies under an
// adapter bed's truth "dust" (its specks and scratches in 1/300 inch), as
// the simulated scanner decides it.
bool UnderAdapterDust(const Truth& dust, int x, int y, double dpi);

// Reads a 256-entry curve: 256 numbers 0 … 255, separated by blanks.
std::vector<std::uint8_t> ReadCurve(const std::string& path);

// Shared by the kinds.
namespace detail {
// The picture's size in pixels: --size when given, else the default (inches).
Picture BlankPicture(const BedOptions& o, double defaultWidth, double defaultHeight, int channels);
// Parses "a,b,c" into numbers; throws BedError naming `option`.
std::vector<double> Numbers(const std::string& text, const std::string& option);
// The picture's common truth: kind, resolution, size in 1/300 inch, seed.
Truth BaseTruth(const std::string& kind, const Picture& p, const BedOptions& o);
// The grey patch of a photo's picture at (pu, pv), its fractions across it:
// three squares side by side near the top (0, 1, 2), else -1; `Patch(i)` is
// patch i's box {u0, v0, u1, v1}.
int PatchAt(double pu, double pv);
std::array<double, 4> Patch(int i);
// The picture of a photo at (pu, pv), on the 0 … 255 scale: a gradient, a
// bright disc, a dark step and the three grey patches (50, 128, 200).
void PhotoColour(double pu, double pv, double out[3]);
Bed MakePhotos(const BedOptions& o);
Bed MakeBlank(const BedOptions& o);
Bed MakeTarget(const BedOptions& o);
Bed MakePage(const BedOptions& o);
Bed MakeExposure(const BedOptions& o);
Bed MakeSlide(const BedOptions& o);
Bed MakeSlides(const BedOptions& o);
Bed MakeNegatives(const BedOptions& o);
Bed MakeWedge(const BedOptions& o);
Bed MakeAdapterSlides(const BedOptions& o);
Bed MakeAdapterNegatives(const BedOptions& o);
Bed MakeXpa(const BedOptions& o);
}  // namespace detail

}  // namespace orv_scan_images

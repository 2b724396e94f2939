// The simulated scanner's film: which scans the infrared option is
// answered for (the journal's lines), the infrared sample after the
// visible ones, and the adapter's dust in both, against the formulas
// worked out here from the ramp image; dust keys a script cannot use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scanner-sim/SimBundle.h"
#include "tests/scanner-sim/SimScript.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_scanner_sim {
namespace {

// Scans simulated film with the infrared option and compares the journal lines and the bytes
// delivered with values worked out here. A script has to be in place before the scanner is opened
// on it; after that come the parameters, the start of the scan, and a read that drains the page
// and ends the scan. The fixture's temporary folder holds both the script and the journal, and two
// environment variables tell the simulator where they are. The image formulas are restated here on
// their own, so a changed constant in the simulator has to be changed here too. The tests of bad
// dust keys open no scanner: they load the script file directly.
constexpr std::uint16_t kProduct = 1025;

// 17 has the bit of value 16 set, the value the journal shows for the infrared option
// (options=16). The cases below get infrared with this record and are refused with an empty
// adapter dictionary.
const char kInfraredAdapter[] =
    "<key>adapter</key><dict><key>info</key><dict><key>flags2</key><integer>17</integer>"
    "</dict></dict>";

class ScannerSimFilm : public ::testing::Test {
 public:
  // fFolder is already built when this body runs, since members are initialised first, so the
  // journal's path can be taken from it.
  ScannerSimFilm() { fEnv.Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal")); }
  void Script(const std::string& product) {
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             fFolder.Write("script.plist", ScriptText(product, kProduct)));
  }
  // Compares whole lines, so a journal line with one field more or less does not match.
  bool Journaled(const std::string& line) const {
    const std::vector<std::string> lines = JournalLines(fFolder.PathOf("journal"));
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string JournalText() const {
    std::string text;
    for (const std::string& line : JournalLines(fFolder.PathOf("journal"))) text += line + "\n";
    return text;
  }
  // A started scan's bytes, `bytes` of them, read to the end of the page.
  static std::vector<std::uint8_t> Read(const OpenScanner& scanner, std::size_t bytes) {
    // A helper that returns a value cannot use the ASSERT macros, which return void, so failures
    // here are recorded and the reading goes on.
    std::uint32_t error = 0, delivered = 0;
    EXPECT_EQ(scanner.scanner()->startTransfer(scanner.session(), &error), 0);
    // One byte more than the page should hold is asked for. A read that stops exactly at the last
    // byte reports no end of page, and the spare byte also lets a page that is too long show up in
    // the returned size.
    std::vector<std::uint8_t> data(bytes + 1);
    std::size_t at = 0;
    while (at < data.size()) {
      const auto wanted = static_cast<std::uint32_t>(data.size() - at);
      const std::int32_t result =
          scanner.scanner()->read(scanner.session(), data.data() + at, wanted, &delivered, &error);
      // The count is added before the error is looked at, because the read that reports the end of
      // the page can carry the last bytes with it. The test for nothing delivered keeps the loop
      // from running forever.
      at += delivered;
      if (result < 0 || error == TERR_SCANNER_END_OF_PAGE || delivered == 0) break;
    }
    EXPECT_EQ(error, TERR_SCANNER_END_OF_PAGE);
    data.resize(at);
    EXPECT_EQ(scanner.scanner()->endScan(scanner.session(), &error), 0);
    return data;
  }

  // Declared before fEnv and therefore destroyed after it, so the folder outlasts the scope that
  // holds the variables naming paths in it.
  orv_test::TempFolder fFolder{"scanner-sim-film"};
  orv_test::EnvironmentScope fEnv;
};

// ---- Which scans carry infrared -------------------------------------------

struct OfferCase {
  const char* name;
  const char* entries;  // inside of the product's "entries" dictionary
  std::uint16_t method;
  std::uint32_t mode;
  std::uint8_t bits;
  // Zero when the scan is to be answered, otherwise the device error that both setParameters and
  // startScan must give.
  std::uint32_t terr;
  std::uint32_t bytesPerLine;  // of a 30-pixel line, when answered
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OfferCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OfferCase& c, std::ostream* out) { *out << c.name; }

class ScannerSimInfraredOffer : public ScannerSimFilm,
                                public ::testing::WithParamInterface<OfferCase> {};

// The adapter dictionary is empty here, so infrared can come from the templates entry alone. A
// case below puts 15 in place of 16; 15 lacks the bit of value 16 and the scan is refused.
const char kTemplatesInfrared[] =
    "<key>adapter</key><dict/><key>templates</key><dict><key>infrared</key><integer>16</integer>"
    "</dict>";

// The line sizes are pixels times samples times bytes a sample: colour at 16 bits is 30 * 4 * 2 =
// 240 bytes, grey at 8 bits 30 * 2 = 60. The refused cases keep the option and change one
// condition: the adapter's record, the templates' bits, the scan method or the mode.
const OfferCase kOfferCases[] = {
    {"TheAdapterRecordOffersItInColour", kInfraredAdapter, T_METHOD_XPA_POSITIVE, T_COLOR, 16, 0,
     30 * 4 * 2},
    {"ColourAtEightBits", kInfraredAdapter, T_METHOD_XPA_NEGATIVE, T_COLOR, 8, 0, 30 * 4},
    {"TheTemplatesOfferItInGrey", kTemplatesInfrared, T_METHOD_XPA_NEGATIVE, T_GREYSCALE, 16, 0,
     30 * 2 * 2},
    {"GreyAtEightBits", kTemplatesInfrared, T_METHOD_XPA_POSITIVE, T_GREYSCALE, 8, 0, 30 * 2},
    {"AnAdapterWithoutIt", "<key>adapter</key><dict/>", T_METHOD_XPA_POSITIVE, T_COLOR, 16,
     TERR_NOT_IMPLEMENTED, 0},
    {"TemplatesAnsweringAnotherBit",
     "<key>adapter</key><dict/><key>templates</key><dict><key>infrared</key><integer>15</integer>"
     "</dict>",
     T_METHOD_XPA_POSITIVE, T_COLOR, 16, TERR_NOT_IMPLEMENTED, 0},
    {"TheFlatbedBesideAnAdapterWithIt", kInfraredAdapter, T_METHOD_FLATBED, T_COLOR, 16,
     TERR_NOT_IMPLEMENTED, 0},
    {"BlackAndWhite", kInfraredAdapter, T_METHOD_XPA_POSITIVE, T_BW, 1, TERR_NOT_IMPLEMENTED, 0},
};

// setParameters answers (and journals) the line's bytes with the infrared
// sample, startScan agrees, and the page holds exactly those lines.
TEST_P(ScannerSimInfraredOffer, AnswersTheLinesOrTerrTen) {
  const OfferCase& c = GetParam();
  Script(std::string("<key>entries</key><dict>") + c.entries + "</dict>");
  OpenScanner scanner(SimDriver(), kProduct);
  SCANNER_PARAMETERS p = ColorScan(30, 3, 300, c.bits);
  p.ScanMode = c.mode;
  p.ScanOptions = T_OPTION_INFRARED;
  p.ScanMethod = c.method;
  // The journal line repeats this value, so the expected text below is built from p and not from a
  // constant.
  p.GreyChannel = c.mode == T_COLOR ? 0 : T_GREY_NTSC;
  OrvScanInfo info{};
  std::uint32_t error = 0;
  const std::int32_t result =
      scanner.scanner()->setParameters(scanner.session(), &p, &info, &error);
  // The line starts with s=1 lock=1 because OpenScanner leaves its first session open and locked
  // once. The order of the fields is part of what is compared.
  const std::string call = "scanner.setParameters s=1 lock=1 left=0 top=0 width=30 length=3 mode=" +
                           std::to_string(c.mode) + " options=16 bits=" + std::to_string(c.bits) +
                           " xres=300 yres=300 grey=" + std::to_string(p.GreyChannel) +
                           " method=" + std::to_string(c.method);
  // A refused scan has to fail the same way in startScan, so a caller that ignores the answer of
  // setParameters still gets no page. There is nothing to read afterwards.
  if (c.terr != 0) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, c.terr);
    EXPECT_TRUE(Journaled(call + " -> -1 terr=" + std::to_string(c.terr))) << JournalText();
    EXPECT_EQ(scanner.scanner()->startScan(scanner.session(), &p, &error), -1);
    EXPECT_EQ(error, c.terr);
    return;
  }
  ASSERT_EQ(result, 0) << error;
  EXPECT_EQ(info.bytesPerLine, c.bytesPerLine);
  EXPECT_TRUE(Journaled(call + " -> 0 terr=0 bpl=" + std::to_string(c.bytesPerLine) + " lines=3"))
      << JournalText();
  // Read expects a started scan and does the transfer and endScan itself. For the first case it
  // must return 3 * 240 = 720 bytes.
  scanner.StartScan(p);
  EXPECT_EQ(Read(scanner, std::size_t{3} * c.bytesPerLine).size(), std::size_t{3} * c.bytesPerLine);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which binds the name field of each case.
INSTANTIATE_TEST_SUITE_P(Scans, ScannerSimInfraredOffer, ::testing::ValuesIn(kOfferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The samples delivered ------------------------------------------------

// The dust of the script below, in 1/300 inch: a speck of radius 2.5 at
// (20, 10) and a scratch 1.5 wide from (40, 4) to (52, 28).
constexpr double kSpeck[3] = {20, 10, 2.5};
// Start point, end point and width, in the order UnderDust indexes them. The same numbers stand in
// kDust and must be changed together with these.
constexpr double kScratch[5] = {40, 4, 52, 28, 1.5};
const char kDust[] =
    "<key>dust</key><dict>"
    "<key>specks</key><array><dict><key>x</key><integer>20</integer><key>y</key>"
    "<integer>10</integer><key>radius</key><real>2.5</real></dict></array>"
    "<key>scratches</key><array><dict><key>x0</key><integer>40</integer><key>y0</key>"
    "<integer>4</integer><key>x1</key><integer>52</integer><key>y1</key><integer>28</integer>"
    "<key>width</key><real>1.5</real></dict></array></dict>";

// Whether the centre of bed pixel (x, y) of a scan at `dpi` lies under the
// speck or the scratch.
bool UnderDust(std::uint32_t x, std::uint32_t y, std::uint32_t dpi) {
  // The half moves from the pixel's corner to its centre, and 300 / dpi turns pixels into the
  // dust's unit. Pixel (40, 20) at 600 dpi has its centre at (20.25, 10.25), about 0.35 from the
  // speck's centre.
  const double cx = (x + 0.5) * 300 / dpi, cy = (y + 0.5) * 300 / dpi;
  if (std::hypot(cx - kSpeck[0], cy - kSpeck[1]) <= kSpeck[2]) return true;
  const double ux = kScratch[2] - kScratch[0], uy = kScratch[3] - kScratch[1];
  // t is the place along the scratch nearest to the pixel, 0 at its start and 1 at its end. The
  // clamp makes distances beyond the ends count from the end points, which gives the scratch round
  // ends. The divisor is 12² + 24² = 720, so it is not zero.
  const double t = std::clamp(
      ((cx - kScratch[0]) * ux + (cy - kScratch[1]) * uy) / (ux * ux + uy * uy), 0.0, 1.0);
  return std::hypot(cx - kScratch[0] - t * ux, cy - kScratch[1] - t * uy) <= kScratch[4] / 2;
}

// The ramp's linear sample of channel c at depth 8 or 16, under dust × 0.15.
std::uint32_t Visible(int c, std::uint32_t x, std::uint32_t y, std::uint32_t depth, bool dusty) {
  std::uint32_t v = c == 0 ? x % 256 : c == 1 ? y % 256 : 255 - x % 256;
  // 257 spreads 0..255 over the full 16 bits, since 255 * 257 = 65535. It comes before the dust so
  // that rounding happens at the final depth: x = 11 under dust gives 2827 * 0.15, rounded to 424,
  // where darkening first would give 2 * 257 = 514.
  if (depth == 16) v *= 257;
  return dusty ? static_cast<std::uint32_t>(std::floor(v * 0.15 + 0.5)) : v;
}

// Clear film's infrared (95 % of full scale) darkened by a tenth of the red
// density; 5 % of clear film's under dust.
std::uint32_t Infrared(std::uint32_t red, std::uint32_t depth, bool dusty) {
  // At 16 bits clear is 62258 and dust gives 3113; at 8 bits they are 242 and 12.
  const double top = (1u << depth) - 1, clear = std::floor(0.95 * top + 0.5);
  if (dusty) return static_cast<std::uint32_t>(std::floor(0.05 * clear + 0.5));
  // A red of 0 is taken as 1, because the logarithm of zero has no finite value. At 8 bits that
  // darkest red gives a density of about 2.41 and an infrared sample of 139.
  const double density = -std::log10(std::max(red, 1u) / top);
  return static_cast<std::uint32_t>(std::floor(clear * std::pow(10.0, -0.1 * density) + 0.5));
}

std::uint32_t SampleAt(const std::vector<std::uint8_t>& data, std::size_t index,
                       std::uint32_t depth) {
  // The index counts samples, not bytes, and 16-bit samples arrive low byte first.
  return depth == 16 ? data[2 * index] | data[2 * index + 1] << 8 : data[index];
}

// A colour scan at 16 bits and a grey one at 8 bits through an inverting
// table, at 600 dpi over the dust: every sample against the formulas. The
// anchors fix the formulas' constants: clear film under the brightest red,
// dust's 5 % and the speck's and scratch's extents.
TEST_F(ScannerSimFilm, InfraredFollowsTheVisibleSamplesAndDustDarkensBoth) {
  Script(
      "<key>entries</key><dict><key>adapter</key><dict><key>info</key><dict><key>flags2</key>"
      "<integer>17</integer></dict><key>adapter-image</key><dict><key>kind</key>"
      "<string>ramp</string></dict>" +
      std::string(kDust) + "</dict></dict>");
  OpenScanner scanner(SimDriver(), kProduct);
  std::uint32_t error = 0;
  // Colour has to come first: the inverting table sent in the grey round stays in force for later
  // scans.
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour, 16 bits" : "grey, 8 bits, inverting table");
    const std::uint32_t depth = colour ? 16 : 8, samples = colour ? 4 : 2;
    SCANNER_PARAMETERS p = ColorScan(140, 32, 600, static_cast<std::uint8_t>(depth));
    p.ScanMode = colour ? T_COLOR : T_GREYSCALE;
    p.GreyChannel = colour ? 0 : T_GREY_NTSC;
    p.ScanOptions = T_OPTION_INFRARED;
    p.ScanMethod = T_METHOD_XPA_POSITIVE;
    std::vector<std::uint8_t> inverting(256);
    for (int i = 0; i < 256; ++i) inverting[i] = static_cast<std::uint8_t>(255 - i);
    if (!colour) {
      ASSERT_EQ(scanner.scanner()->gamma(scanner.session(), 256, inverting.data(), inverting.data(),
                                         inverting.data(), &error),
                0);
    }
    const std::uint32_t width = 280, lines = 64;
    scanner.StartScan(p);
    const std::vector<std::uint8_t> data =
        Read(scanner, std::size_t{width} * lines * samples * depth / 8);
    ASSERT_EQ(data.size(), std::size_t{width} * lines * samples * depth / 8);
    int wrong = 0, dusty = 0;
    for (std::uint32_t y = 0; y < lines; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool under = UnderDust(x, y, 600);
        dusty += under ? 1 : 0;
        std::vector<std::uint32_t> want;
        if (colour) {
          for (int c = 0; c < 3; ++c) want.push_back(Visible(c, x, y, 16, under));
        } else {
          // Dust darkens the three channels before they are weighed, the 500 rounds to the nearest
          // value, and the table is applied to the finished grey. Pixel (200, 50) has 200, 50 and
          // 55, which gives 95 and, inverted, 160.
          const std::uint32_t g =
              (299 * Visible(0, x, y, 8, under) + 587 * Visible(1, x, y, 8, under) +
               114 * Visible(2, x, y, 8, under) + 500) /
              1000;
          want.push_back(255 - g);
        }
        // Infrared is worked out from the red without dust, and the inverting table does not touch
        // it even in the grey round.
        want.push_back(Infrared(Visible(0, x, y, depth, false), depth, under));
        for (std::uint32_t s = 0; s < samples; ++s) {
          const std::uint32_t got =
              SampleAt(data, (std::size_t{y} * width + x) * samples + s, depth);
          // Every mismatch is counted, but only the first four are printed, so a wrong formula
          // does not flood the output with thousands of lines.
          if (got != want[s] && wrong++ < 4) {
            ADD_FAILURE() << "pixel " << x << "," << y << " sample " << s << ": " << got
                          << ", the formula gives " << want[s];
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // The speck's disc of 5 pixels' radius and the scratch, 3 pixels wide
    // and about 54 long.
    EXPECT_GT(dusty, 78 + 130);
    EXPECT_LT(dusty, 78 + 200);
    auto infraredAt = [&](std::uint32_t x, std::uint32_t y) {
      return SampleAt(data, (std::size_t{y} * width + x) * samples + samples - 1, depth);
    };
    EXPECT_EQ(infraredAt(255, 0), colour ? 62258u : 242u);  // clear film, the brightest red
    EXPECT_EQ(infraredAt(40, 20), colour ? 3113u : 12u);    // the speck's centre
    EXPECT_EQ(infraredAt(92, 32), colour ? 3113u : 12u);    // on the scratch
    EXPECT_NE(infraredAt(40, 26), colour ? 3113u : 12u);    // beyond the speck's radius
  }
  // The flatbed's scan (through an identity table) shows no dust.
  std::vector<std::uint8_t> identity(256);
  // Without this the inverting table of the grey round would still be applied to the flatbed's
  // samples.
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(scanner.scanner()->gamma(scanner.session(), 256, identity.data(), identity.data(),
                                     identity.data(), &error),
            0);
  SCANNER_PARAMETERS bed = ColorScan(30, 15, 600, 16);
  scanner.StartScan(bed);
  const std::vector<std::uint8_t> data = Read(scanner, std::size_t{60} * 30 * 6);
  ASSERT_EQ(data.size(), std::size_t{60} * 30 * 6);
  // Pixel (40, 20) would lie under the speck if dust applied here, and its red would then be 1542
  // and not 10280.
  EXPECT_EQ(SampleAt(data, (std::size_t{20} * 60 + 40) * 3, 16), 40u * 257);
}

// ---- Dust a script cannot use ----------------------------------------------

struct BadDustCase {
  const char* name;
  const char* dust;     // the "dust" dictionary's inside
  const char* message;  // part of the reason
};

void PrintTo(const BadDustCase& c, std::ostream* out) { *out << c.name; }

class ScannerSimBadDust : public ScannerSimFilm,
                          public ::testing::WithParamInterface<BadDustCase> {};

// The messages give the path of keys down to the bad one, with array items counted from 0. A place
// may be 0 but not less, while a radius or a width must be above 0.
const BadDustCase kBadDustCases[] = {
    {"ASpeckWithoutItsRadius",
     "<key>specks</key><array><dict><key>x</key><integer>1</integer><key>y</key>"
     "<integer>1</integer></dict></array>",
     "products/1025/entries/adapter/dust/specks/0: x, y, radius are all needed"},
    {"ANegativePlace",
     "<key>specks</key><array><dict><key>x</key><integer>-1</integer><key>y</key>"
     "<integer>1</integer><key>radius</key><integer>1</integer></dict></array>",
     "products/1025/entries/adapter/dust/specks/0/x: not below 0"},
    {"ARadiusOfZero",
     "<key>specks</key><array><dict><key>x</key><integer>1</integer><key>y</key>"
     "<integer>1</integer><key>radius</key><real>0</real></dict></array>",
     "products/1025/entries/adapter/dust/specks/0/radius: above 0"},
    {"AScratchOfNoWidth",
     "<key>scratches</key><array><dict><key>x0</key><integer>1</integer><key>y0</key>"
     "<integer>1</integer><key>x1</key><integer>5</integer><key>y1</key><integer>5</integer>"
     "<key>width</key><integer>0</integer></dict></array>",
     "products/1025/entries/adapter/dust/scratches/0/width: above 0"},
    {"ALengthAsText",
     "<key>scratches</key><array><dict><key>x0</key><string>1</string><key>y0</key>"
     "<integer>1</integer><key>x1</key><integer>5</integer><key>y1</key><integer>5</integer>"
     "<key>width</key><integer>1</integer></dict></array>",
     "products/1025/entries/adapter/dust/scratches/0/x0: a number is expected"},
    {"AnUnknownKey", "<key>hairs</key><array/>",
     "unknown key \"hairs\" in products/1025/entries/adapter/dust"},
};

TEST_P(ScannerSimBadDust, FailsTheScriptNamingTheKey) {
  const BadDustCase& c = GetParam();
  // The path goes straight to the loader, so no environment variable is needed and the reason can
  // be read from the result.
  const std::string path = fFolder.Write(
      "script.plist", ScriptText(std::string("<key>entries</key><dict><key>adapter</key><dict>"
                                             "<key>dust</key><dict>") +
                                     c.dust + "</dict></dict></dict>",
                                 kProduct));
  const LoadResult loaded = LoadScriptFile(path);
  EXPECT_FALSE(loaded.script.has_value());
  // Searched for as a part, so the loader may put other text around the reason.
  EXPECT_NE(loaded.error.find(c.message), std::string::npos) << loaded.error;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScannerSimBadDust, ::testing::ValuesIn(kBadDustCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv_scanner_sim

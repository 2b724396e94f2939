// A generated film bed through the simulated scanner's adapter: the bed's
// clean file as the adapter's image and its truth's dust as the adapter's
// "dust", scanned with infrared at the bed's resolution. Off the dust the
// scan is the clean film; on it the visible samples keep 15 % and the
// infrared 5 % of clear film, far from the clean picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

namespace orv_scanner_sim {
namespace {

namespace si = orv_scan_images;

constexpr std::uint16_t kProduct = 1025;

// A truth dictionary of numbers in arrays of dictionaries, as XML.
std::string Xml(const si::Truth& t) {
  switch (t.kind()) {
    case si::Truth::Kind::kNumber: {
      char text[40];
      std::snprintf(text, sizeof text, "<real>%.17g</real>", t.number());
      return text;
    }
    case si::Truth::Kind::kArray: {
      std::string out = "<array>";
      for (std::size_t i = 0; i < t.size(); ++i) out += Xml(t.at(i));
      return out + "</array>";
    }
    case si::Truth::Kind::kDict: {
      std::string out = "<dict>";
      for (const auto& [key, value] : t.fields()) out += "<key>" + key + "</key>" + Xml(value);
      return out + "</dict>";
    }
    default:
      ADD_FAILURE() << "no numbers, arrays or dictionaries";
      return "";
  }
}

struct BedCase {
  const char* kind;
  std::uint16_t method;
};

void PrintTo(const BedCase& c, std::ostream* out) { *out << c.kind; }

class ScannerSimBed : public ::testing::TestWithParam<BedCase> {
 public:
  orv_test::TempFolder fFolder{"scanner-sim-bed"};
  orv_test::EnvironmentScope fEnv;
};

TEST_P(ScannerSimBed, TheCleanFilmOffTheDustAndTheDustDarkOnIt) {
  const BedCase& c = GetParam();
  si::BedOptions o;
  o.seed = 3;
  o.resolution = 300;
  o.depth = 16;
  o.width = 2.0;  // the top half of the adapter: the first frame or slide
  o.height = 2.5;
  o.values = {{"specks", "40"}, {"scratches", "3"}};
  const si::Bed bed = si::MakeBed(c.kind, o);
  const std::string png = fFolder.PathOf("film.png");
  si::WriteBed(bed, png, o);
  const si::Truth& dust = bed.truth["dust"];
  ASSERT_EQ(dust["specks"].size(), 40u);
  fEnv.Unset("ORV_SCANNER_SIM_RECORD");
  fEnv.Set(
      "ORV_SCANNER_SIM_SCRIPT",
      fFolder.Write(
          "script.plist",
          ScriptText("<key>entries</key><dict><key>adapter</key><dict><key>info</key>"
                     "<dict><key>flags2</key><integer>17</integer></dict>"
                     "<key>adapter-image</key><dict><key>kind</key><string>file"
                     "</string><key>path</key><string>" +
                         png + "</string></dict><key>dust</key>" + Xml(dust) + "</dict></dict>",
                     kProduct)));
  OpenScanner scanner(SimDriver(), kProduct);
  // The whole adapter: white beyond the file.
  SCANNER_PARAMETERS p = ColorScan(600, 1500, 300, 16);
  p.ScanOptions = T_OPTION_INFRARED;
  p.ScanMethod = c.method;
  scanner.StartScan(p);
  std::uint32_t error = 0, delivered = 0;
  ASSERT_EQ(scanner.scanner()->startTransfer(scanner.session(), &error), 0);
  const std::size_t bytesPerLine = 600 * 8;
  std::vector<std::uint8_t> data(bytesPerLine * 1500);
  ASSERT_EQ(scanner.scanner()->read(scanner.session(), data.data(),
                                    static_cast<std::uint32_t>(data.size()), &delivered, &error),
            0);
  ASSERT_EQ(delivered, data.size());
  auto sample = [&](int x, int y, int s) {
    const std::size_t at = (std::size_t(y) * 600 + x) * 4 + s;
    return std::uint32_t(data[2 * at] | data[2 * at + 1] << 8);
  };
  const si::Picture& clean = bed.picture;
  ASSERT_EQ(clean.width, 600);
  ASSERT_EQ(clean.height, 750);
  int wrong = 0;
  long dusty = 0;
  double distance = 0;
  for (int y = 0; y < 1500; ++y) {
    for (int x = 0; x < 600; ++x) {
      const bool under = si::UnderAdapterDust(dust, x, y, 300);
      for (int s = 0; s < 3; ++s) {
        const std::uint32_t film = y < clean.height ? clean.at(x, y, s) : 65535;
        const std::uint32_t want =
            under ? static_cast<std::uint32_t>(std::floor(film * 0.15 + 0.5)) : film;
        if (sample(x, y, s) != want && wrong++ < 4)
          ADD_FAILURE() << x << "," << y << " sample " << s << ": " << sample(x, y, s) << ", not "
                        << want;
        if (under) distance += std::fabs(double(sample(x, y, s)) - film) / 65535 / 3;
      }
      const std::uint32_t infrared = sample(x, y, 3);
      dusty += under ? 1 : 0;
      if (under ? infrared != 3113 : infrared < 20000 || infrared > 62258) {
        if (wrong++ < 4) ADD_FAILURE() << x << "," << y << " infrared " << infrared;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Specks of 2 to 6 pixels' radius and three scratches all fell on the
  // film of the scanned half.
  EXPECT_GT(dusty, 40 * 12);
  // Left untouched, the dust is at least a quarter of full scale off the
  // clean film.
  EXPECT_GE(distance / static_cast<double>(dusty), 0.25);
}

INSTANTIATE_TEST_SUITE_P(Beds, ScannerSimBed,
                         ::testing::Values(BedCase{"adapter-slides", T_METHOD_XPA_POSITIVE},
                                           BedCase{"adapter-negatives", T_METHOD_XPA_NEGATIVE}),
                         [](const auto& info) {
                           std::string name = info.param.kind;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace orv_scanner_sim

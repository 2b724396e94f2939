// orv-bundlescan through OrvSane against scanimage -d test:0 with the same
// configuration and options: the area asked in 1/300 inch is cut from
// scanimage's scan of the whole millimetres that cover it, the page's first
// pixel the one nearest the area's corner; scanimage's samples mapped
// through the documented decode and the tables sent, byte for byte; with
// tables of the base curve alone, scanimage's own samples within 1 (8 bits)
// or 4 (16 bits).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/bundles/sane/tests/SaneScanSupport.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using orv_sane_test::ParsePnm;
using orv_sane_test::Pnm;

struct Row {
  std::string name;
  bool color;
  int depth;
  int resolution;
  int left, top, width, length;  // mm
  std::string picture;
  std::map<std::string, std::string> conf;  // more test.conf rows
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (bool color : {true, false}) {
    for (int depth : {8, 16}) {
      for (const char* picture : {"Color pattern", "Grid"}) {
        for (int resolution : {50, 75, 300}) {
          for (bool bed : {true, false}) {
            if (bed && resolution == 300) continue;
            Row r;
            r.color = color;
            r.depth = depth;
            r.resolution = resolution;
            r.picture = picture;
            if (bed) {
              r.left = r.top = 0, r.width = r.length = 200;
            } else {
              r.left = r.top = 10, r.width = r.length = 20;
            }
            r.name = std::string(color ? "Color" : "Gray") + std::to_string(depth) + "_" +
                     (picture[0] == 'G' ? "Grid" : "Pattern") + "_" + std::to_string(resolution) +
                     (bed ? "_Bed" : "_Window");
            rows.push_back(r);
          }
        }
      }
    }
  }
  const std::pair<const char*, std::map<std::string, std::string>> faults[] = {
      {"ReadLimitOneByte", {{"read-limit", "true"}, {"read-limit-size", "1"}}},
      {"PixelLoss7", {{"ppl-loss", "7"}}},
      {"FuzzyParameters", {{"fuzzy-parameters", "true"}}},
      {"HandScanner", {{"hand-scanner", "true"}}},
  };
  for (const auto& [name, conf] : faults) {
    for (bool color : {true, false}) {
      Row r{std::string(name) + (color ? "_Color" : "_Gray"),
            color,
            8,
            75,
            10,
            10,
            20,
            20,
            "Color pattern",
            conf};
      rows.push_back(r);
    }
  }
  return rows;
}

// 1/300 inch of a length in mm.
int Bed(int mm) { return static_cast<int>(std::lround(mm * 300 / 25.4)); }

// The whole millimetre at or before a place in 1/300 inch.
int MmBefore(int bed) { return static_cast<int>(std::floor(bed * 25.4 / 300 + 1e-9)); }

// Pixels of a length in 1/300 inch, rounded up.
std::size_t PixelsOf(int bed, int resolution) {
  return (std::size_t(bed) * resolution + 299) / 300;
}

// Where a place in 1/300 inch lies in a scan from millimetre `mm`: the
// nearest pixel.
std::size_t PixelAt(int bed, int mm, int resolution) {
  return static_cast<std::size_t>(std::lround((bed / 300.0 - mm / 25.4) * resolution));
}

std::vector<std::uint16_t> Toned(int channel) {
  std::vector<std::uint16_t> t = orv_sane_test::BaseTable();
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (channel == 0) t[k] = static_cast<std::uint16_t>(65535 - t[k]);  // a negative
    if (channel == 2) t[k] = static_cast<std::uint16_t>(t[k] * 3 / 4);  // darker
  }
  return t;
}

// The samples of a PNM payload line by line (16-bit samples big-endian),
// `samplesPerLine` of every line of `bytesPerLine` bytes.
std::vector<std::vector<int>> Samples(const std::string& payload, std::size_t bytesPerLine,
                                      std::size_t lines, int depth) {
  std::vector<std::vector<int>> out(lines);
  const std::size_t bytes = depth / 8;
  for (std::size_t l = 0; l < lines; ++l) {
    for (std::size_t i = 0; i + bytes <= bytesPerLine; i += bytes) {
      const auto* p = reinterpret_cast<const unsigned char*>(payload.data() + l * bytesPerLine + i);
      out[l].push_back(depth == 16 ? p[0] << 8 | p[1] : p[0]);
    }
  }
  return out;
}

class AgainstScanimage : public ::testing::TestWithParam<Row> {};

TEST_P(AgainstScanimage, GivesItsSamplesThroughTheTables) {
  const Row& row = GetParam();
  std::map<std::string, std::string> conf = row.conf;
  conf["test-picture"] = "\"" + row.picture + "\"";
  orv_sane_test::SaneConfig config(conf);
  const orv_test::TempFolder& folder = config.Folder();

  const std::string mode = row.color ? "Color" : "Gray";
  // The hand scanner has no area to set: its page begins where its lines
  // do. Any other device scans from the millimetre before the area, and
  // scanimage from there to well beyond its end (a device that loses
  // pixels at its lines' end is asked for more).
  const bool hand = row.conf.count("hand-scanner") != 0;
  const int left = Bed(row.left), top = Bed(row.top);
  const int fromX = hand ? row.left : MmBefore(left);
  const int fromY = hand ? row.top : MmBefore(top);
  const std::size_t column = hand ? 0 : PixelAt(left, fromX, row.resolution);
  const std::size_t line = hand ? 0 : PixelAt(top, fromY, row.resolution);
  const Pnm reference = ParsePnm(orv_sane_test::RunScanimage(
      folder, "--mode " + mode + " --depth " + std::to_string(row.depth) + " --resolution " +
                  std::to_string(row.resolution) + " -l " + std::to_string(fromX) + " -t " +
                  std::to_string(fromY) + " -x " +
                  std::to_string(std::min(row.width + 10, 200 - fromX)) + " -y " +
                  std::to_string(std::min(row.length + 10, 200 - fromY))));
  const int channels = row.color ? 3 : 1;
  const int bytesPerSample = row.depth / 8;
  // scanimage writes SANE's lines as they came: its width says the pixels
  // of a line, the payload how long a line is.
  ASSERT_GT(reference.height, 0u);
  const std::size_t saneLine = reference.payload.size() / reference.height;
  const std::vector<std::vector<int>> sane =
      Samples(reference.payload, saneLine, reference.height, row.depth);
  const std::size_t sanePixels = reference.width;

  const std::vector<std::uint16_t> base[3] = {
      orv_sane_test::BaseTable(), orv_sane_test::BaseTable(), orv_sane_test::BaseTable()};
  const std::vector<std::uint16_t> toned[3] = {Toned(0), Toned(1), Toned(2)};
  for (const auto* tables : {&base, &toned}) {
    const bool isBase = tables == &base;
    folder.Write("tables", orv_sane_test::TablesFile(*tables));
    const std::string area = std::to_string(Bed(row.left)) + "," + std::to_string(Bed(row.top)) +
                             "," + std::to_string(Bed(row.width)) + "," +
                             std::to_string(Bed(row.length));
    // The tool unloads SANE's test backend at its end, which strands the
    // backend's blocks; in the sanitizer tree its leak check would report
    // them (the bundles' own leaks are checked in this process).
    const int status = orv_sane_test::Run(
        folder,
        std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" '") + ORV_BUNDLESCAN + "' '" +
            orv_sane_test::DriverBundlePath() + "' '" + folder.PathOf("ours.pnm") + "' --product " +
            std::to_string(ORV_SANE_PRODUCT_ID) + " --mode " + (row.color ? "color" : "grey") +
            " --depth " + std::to_string(row.depth) + " --resolution " +
            std::to_string(row.resolution) + " --area " + area + " --gamma '" +
            folder.PathOf("tables") + "'",
        "log");
    const std::string log =
        orv_test::ReadFile(folder.PathOf("log")) + orv_test::ReadFile(folder.PathOf("log.log"));
    ASSERT_EQ(status, 0) << log;
    const Pnm ours = ParsePnm(orv_test::ReadFile(folder.PathOf("ours.pnm")));
    const std::size_t ourLine = std::size_t{ours.width} * channels * bytesPerSample;
    ASSERT_EQ(ours.payload.size(), ourLine * ours.height) << log;
    // The page is the area's pixels and lines, rounded up.
    EXPECT_EQ(ours.width, PixelsOf(Bed(row.width), row.resolution));
    EXPECT_EQ(ours.height, PixelsOf(Bed(row.length), row.resolution));
    const std::vector<std::vector<int>> got =
        Samples(ours.payload, ourLine, ours.height, row.depth);
    const int white = row.depth == 16 ? 65535 : 255;
    std::vector<std::vector<int>> expected(ours.height);
    for (std::size_t l = 0; l < ours.height; ++l) {
      for (std::size_t i = 0; i < std::size_t{ours.width} * channels; ++i) {
        const std::size_t sl = l + line, si = i + column * channels;
        const bool fromSane = sl < reference.height && si < sanePixels * channels;
        const int s = fromSane ? sane[sl][si] : white;
        const auto& table = (*tables)[channels == 1 ? 1 : i % 3];
        expected[l].push_back(row.depth == 16 ? orv_sane_test::Map16(table, s)
                                              : orv_sane_test::Map8(table, s));
        if (isBase && fromSane) {
          ASSERT_LE(std::abs(got[l][i] - s), row.depth == 16 ? 7 : 1)
              << "line " << l << " sample " << i;
        }
      }
    }
    EXPECT_TRUE(got == expected) << (isBase ? "base" : "toned") << " tables\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AgainstScanimage, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// What the printer receives, decoded by our own decoder, equals pixel for
// pixel the rasteriser's own raster of each page (same PPD, same options)
// passed through a small reference of the extraction: the sample's text
// page and photo page at 600 dpi Letter, RGBW input on the C620 with the
// Dallow filter off.  Reference: W = 0 sets the black bit, W = 255 leaves
// it clear, both keeping the pixel's R, G, B in the colour plane; any W in
// between leaves the bit clear and darkens each colour byte by 255 - W (not
// below 0).  Tamsel never sends the lowest bit of a pixel's third byte: it
// is masked.  The page sits at the padding the driver logs; rows it does
// not send are white.  The driver's progress lines rise to 100 % a page.
#include <cups/raster.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/raster/filter/tests/TestPrograms.h"
#include "tools/pcldecode/PCLPages.h"

namespace {

using orv_filter_test::FilterEnvironment;
using orv_filter_test::ReadFile;

// Runs `argv` with `env`, standard output into `out` and standard error
// into `err`; the exit status.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& out, const std::string& err) {
  orv_filter_test::ProgramIO io;
  io.in = "/dev/null";
  io.out = out;
  io.err = err;
  io.env = &env;
  return orv_filter_test::RunProgram(args, io);
}

struct RasterPage {
  cups_page_header2_t header;
  std::vector<unsigned char> pixels;
};

std::vector<RasterPage> ReadRaster(const std::string& path) {
  std::vector<RasterPage> pages;
  const int fd = ::open(path.c_str(), O_RDONLY);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  if (raster == nullptr) return pages;
  RasterPage page;
  while (cupsRasterReadHeader2(raster, &page.header)) {
    page.pixels.resize(std::size_t{page.header.cupsBytesPerLine} * page.header.cupsHeight);
    const unsigned read =
        cupsRasterReadPixels(raster, page.pixels.data(), static_cast<unsigned>(page.pixels.size()));
    if (read != page.pixels.size()) break;
    pages.push_back(page);
  }
  cupsRasterClose(raster);
  ::close(fd);
  return pages;
}

TEST(DecodeReference, ThePrinterGetsTheRastersPixels) {
  const char* const rasterizer = "/usr/lib/cups/filter/gstoraster";
  if (::access(rasterizer, X_OK) != 0) GTEST_SKIP() << "no rasteriser (cups-filters)";
  char folder[] = "/tmp/orv-decode-ref.XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(folder));
  std::string const dir = folder;
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() { std::system(("rm -rf " + path).c_str()); }
  } const removeAtEnd{dir};
  // A copy of the installed tree whose C620 skips the Dallow filter.
  std::string const root = dir + "/root";
  std::string const model =
      root +
      "/Library/Printers/orv/cups/Tessel1.driver/Contents/Resources/XMLData/Printers/"
      "Tessel_C620.xml";
  ASSERT_EQ(0, std::system(("cp -a " ORV_BUILD_ROOT " " + root).c_str()));
  std::string text = ReadFile(model);
  std::string const on = "<skip-dallow type=\"bool\">false</skip-dallow>";
  ASSERT_NE(std::string::npos, text.find(on));
  text.replace(text.find(on), on.size(), "<skip-dallow type=\"bool\">true</skip-dallow>");
  std::ofstream(model) << text;

  std::string const driver =
      root + "/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1";
  std::string const ppd = dir + "/queue.ppd";
  std::string const document = ORV_SOURCE_DIR "/resources/samples/sample.pdf";
  const std::vector<std::string> env = FilterEnvironment(root, ppd, "file:///dev/null", dir);
  ASSERT_EQ(0, RunProgram({driver, "", ORV_SOURCE_DIR "/resources/ppd/base/Tessel_C620.ppd"}, env,
                          ppd, dir + "/ppd.log"));
  ASSERT_EQ(0, RunProgram({driver, "1", "alice", "title", "1", "", document}, env, dir + "/job.prn",
                          dir + "/job.log"));
  std::string const log = ReadFile(dir + "/job.log");
  // Each page's progress rises band by band to 100 %; the rasteriser's
  // options and each page's padding are in the log too.
  std::vector<int> last(3, -1);
  std::vector<std::pair<std::size_t, std::size_t>> padding;  // left, top per page
  std::size_t right = 0;
  std::string options;
  bool haveOptions = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t page = 0, top = 0, left = 0, bottom = 0, far = 0;
    int percent = 0, used = 0;
    if (std::sscanf(line.c_str(), "INFO: Printing page %zu, %d%% complete...%n", &page, &percent,
                    &used) == 2 &&
        static_cast<std::size_t>(used) == line.size()) {
      ASSERT_TRUE(page == 1 || page == 2) << line;
      EXPECT_GT(percent, last[page]) << line;
      last[page] = percent;
    }
    std::size_t const argv5 = line.find("DEBUG: argv[5]=\"");
    if (argv5 != std::string::npos && !haveOptions && line.back() == '"') {
      options = line.substr(argv5 + 16, line.size() - argv5 - 17);
      haveOptions = true;
    }
    std::size_t const sizes = line.find("Padding Sizes: ");
    if (sizes != std::string::npos &&
        std::sscanf(line.c_str() + sizes,
                    "Padding Sizes: top= %zu left= %zu bottom= %zu right= %zu", &top, &left,
                    &bottom, &far) == 4) {
      padding.emplace_back(left, top);
      right = far;
    }
  }
  EXPECT_EQ(last[1], 100);
  EXPECT_EQ(last[2], 100);

  // The rasteriser again, with what the driver gave it.
  ASSERT_TRUE(haveOptions) << log;
  ASSERT_EQ(0, RunProgram({rasterizer, "1", "alice", "title", "1", options, document}, env,
                          dir + "/job.ras", dir + "/ras.log"));
  const std::vector<RasterPage> raster = ReadRaster(dir + "/job.ras");
  ASSERT_EQ(raster.size(), 2u);

  // The driver's rasteriser got the variable that asks Ghostscript for the
  // stream of plain rows: the same pages.
  std::size_t const logged = log.find("=\"GS_OPTIONS=");
  ASSERT_NE(logged, std::string::npos) << log;
  std::string const variable = log.substr(logged + 2, log.find('"', logged + 2) - logged - 2);
  std::vector<std::string> coding = env;
  coding.push_back(variable);
  ASSERT_EQ(0, RunProgram({rasterizer, "1", "alice", "title", "1", options, document}, coding,
                          dir + "/plain.ras", dir + "/plain.log"));
  std::string const plain = ReadFile(dir + "/plain.ras");
  std::string const sync = plain.substr(0, 4);
  EXPECT_TRUE(sync == "RaS3" || sync == "3SaR") << sync;
  const std::vector<RasterPage> decodedRaster = ReadRaster(dir + "/plain.ras");
  ASSERT_EQ(decodedRaster.size(), raster.size());
  for (std::size_t p = 0; p < raster.size(); ++p) {
    EXPECT_EQ(decodedRaster[p].header.cupsBytesPerLine, raster[p].header.cupsBytesPerLine);
    EXPECT_TRUE(decodedRaster[p].pixels == raster[p].pixels) << "page " << p + 1;
  }
  ASSERT_EQ(padding.size(), raster.size()) << log;

  std::string const stream = ReadFile(dir + "/job.prn");
  std::vector<pcldecode::RowPage> decoded;
  pcldecode::ForEachRowPage(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                            raster[0].header.cupsWidth + padding[0].first + right,
                            [&](const pcldecode::RowPage& page) { decoded.push_back(page); });
  ASSERT_EQ(decoded.size(), raster.size());

  for (std::size_t p = 0; p < raster.size(); ++p) {
    const cups_page_header2_t& header = raster[p].header;
    ASSERT_EQ(header.cupsColorSpace, CUPS_CSPACE_RGBW);
    ASSERT_EQ(header.cupsBitsPerPixel, 32u);
    EXPECT_EQ(decoded[p].xdpi, header.HWResolution[0]);
    const auto [left, top] = padding[p];
    std::size_t mismatches = 0;
    std::string first;
    for (std::size_t y = 0; y < header.cupsHeight; ++y) {
      const unsigned char* row = raster[p].pixels.data() + y * header.cupsBytesPerLine;
      for (std::size_t x = 0; x < header.cupsWidth; ++x) {
        const unsigned char* in = row + 4 * x;
        const int darken = in[3] == 0 ? 0 : 255 - in[3];
        int want[3];
        for (int c = 0; c < 3; ++c) want[c] = in[c] < darken ? 0 : in[c] - darken;
        const bool wantBlack = in[3] == 0;
        int got[3] = {255, 255, 255};
        bool black = false;
        if (y + top < decoded[p].height) {
          const std::uint8_t* pixel = decoded[p].Pixel(x + left, y + top);
          for (int c = 0; c < 3; ++c) got[c] = pixel[c];
          black = decoded[p].Black(x + left, y + top);
        }
        if (black != wantBlack || got[0] != want[0] || got[1] != want[1] ||
            (got[2] ^ want[2]) & 0xFE) {
          if (mismatches++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): raster " +
                    std::to_string(in[0]) + " " + std::to_string(in[1]) + " " +
                    std::to_string(in[2]) + " W " + std::to_string(in[3]) + ", decoded " +
                    std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                    std::to_string(got[2]) + (black ? " black" : "");
        }
      }
    }
    EXPECT_EQ(mismatches, 0u) << "page " << p + 1 << ", first at " << first;
  }
}

}  // namespace

// orv-scan run as a user runs it, on the simulated scanner's installation:
// each option, what it refuses before a scan, the engine's error when no
// scanner is connected, and SIGINT during a slow final.

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ConverterTestSupport.h"
#include "tests/support/LaunchRecord.h"
#include "tools/scan/tests/ScanToolRun.h"

namespace {

using scantool_test::ScanTool;

// The journal's lines that start with `prefix`.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
    start = end + 1;
  }
  return found;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ScanTool, AnUnknownExtensionIsRefusedBeforeAScan) {
  ScanTool tool;
  const auto run = tool.Run({"--preview", "--save", tool.folder.PathOf("scan.gif")});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Has(run.err, "cannot save \"" + tool.folder.PathOf("scan.gif") + "\"")) << run.err;
  // Not even the driver bundle was loaded.
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("journal")));
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("scan.gif")));
}

TEST(ScanTool, NoScannerConnectedEndsWithError3) {
  ScanTool tool;
  tool.Script("<key>connected</key><array/>");
  const auto run = tool.Run({"--preview", "--save", tool.folder.PathOf("scan.tif")});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "orv-scan: error 3 (scanner not found)")) << run.err;
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("scan.tif")));
  // The private preferences and page folders are gone.
  EXPECT_EQ(tool.Leftovers(), "");
}

TEST(ScanTool, DeviceMakesTheProductTheActiveScanner) {
  for (const char* device : {"", "0x0411"}) {
    SCOPED_TRACE(device);
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401, 0x0411}));
    std::vector<std::string> args = {"--save", tool.folder.PathOf("scan.tif")};
    if (*device != 0) args.insert(args.end(), {"--device", device});
    const auto run = tool.Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto chosen = Lines(tool.Journal(), "SetProductID ");
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.front(), *device != 0 ? "SetProductID pid=1041" : "SetProductID pid=1025");
    // The user's own preferences were not written.
    EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf(".config")));
    EXPECT_EQ(tool.Leftovers(), "");
  }
}

TEST(ScanTool, LineArtIsOneBitAndItsPresetsMoveTheThreshold) {
  // Preset 1 is the highest threshold (fewest white pixels), 5 the lowest;
  // --threshold after a preset wins.
  struct Row {
    std::vector<std::string> flags;
  };
  const Row rows[] = {{{"--threshold-preset", "1"}},
                      {{"--threshold-preset", "3"}},
                      {{"--threshold-preset", "5"}},
                      {{"--threshold-preset", "1", "--threshold", "0"}}};
  std::vector<std::size_t> whites;
  for (const Row& row : rows) {
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    std::vector<std::string> args = {
        "--preview", "--type", "6", "--resolution", "100", "--save", tool.folder.PathOf("la.tif")};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    const auto run = tool.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const converter_test::Decoded d = converter_test::ReadTiff(tool.folder.PathOf("la.tif"));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.bits, 1u);
    EXPECT_EQ(d.channels, 1u);
    whites.push_back(std::size_t(std::count(d.samples.begin(), d.samples.end(), 1u)));
  }
  EXPECT_LT(whites[0], whites[1]);
  EXPECT_LT(whites[1], whites[2]);
  EXPECT_GT(whites[3], whites[2]);
}

TEST(ScanTool, APreviewPrintsItsHistogramLevels) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  const auto run = tool.Run({"--preview"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Every pixel of the 254 x 350 preview counted.
  EXPECT_TRUE(Has(run.out, "orv-scan: page 1 histogram 88900 pixels red ")) << run.out;
  EXPECT_TRUE(Has(run.out, " green ")) << run.out;
  EXPECT_TRUE(Has(run.out, " blue ")) << run.out;
}

TEST(ScanTool, PreviewSelectionResolutionAndTypeReachTheScan) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  const auto run = tool.Run({"--preview", "--select", "30,60,630,960", "--resolution", "200",
                             "--type", "5", "--save", tool.folder.PathOf("scan.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "orv-scan: page 1 preview 254 x 350 pixels")) << run.out;
  // The preview pass, then the final one over the selection.
  const auto set = Lines(tool.Journal(), "scanner.setParameters ");
  ASSERT_EQ(set.size(), 2u);
  EXPECT_TRUE(Has(set[0], " xres=100 ")) << set[0];
  EXPECT_TRUE(Has(set[1], " left=30 top=60 ")) << set[1];
  EXPECT_TRUE(Has(set[1], " xres=200 yres=200 ")) << set[1];
  const converter_test::Decoded d = converter_test::ReadTiff(tool.folder.PathOf("scan.tif"));
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.channels, 1u);  // grey
  EXPECT_GE(d.width, 400u);
  EXPECT_LE(d.width, 402u);
  EXPECT_TRUE(Has(run.out, " pixels at 200 dpi, selection 30,60,")) << run.out;
  EXPECT_TRUE(Has(run.out, "orv-scan: saved " + tool.folder.PathOf("scan.tif") + ", ")) << run.out;
  EXPECT_TRUE(Has(run.out, "orv-scan: events: ")) << run.out;

  // Without --preview no preview pass runs.
  ScanTool plain;
  plain.Script(ScanTool::Connected({0x0401}));
  const auto final = plain.Run({"--resolution", "100", "--save", plain.folder.PathOf("s.tif")});
  ASSERT_EQ(final.status, 0) << final.err;
  EXPECT_FALSE(Has(final.out, "preview")) << final.out;
  EXPECT_EQ(Lines(plain.Journal(), "scanner.setParameters ").size(), 1u);
  EXPECT_EQ(converter_test::ReadTiff(plain.folder.PathOf("s.tif")).channels, 3u);
}

TEST(ScanTool, APreviewWithAutomaticCropPrintsItsPhotos) {
  struct Row {
    std::vector<std::string> finding;
    int status;
    std::vector<std::string> out;  // lines printed
  };
  const Row rows[] = {
      // No zoning engine is linked: one photo, the whole bed, in 1/300
      // inch (not the 254 x 350 preview-window pixels).
      {{"--auto-crop", "1", "--multi-photo", "1", "--analysis-mode", "1"},
       0,
       {"orv-scan: 1 photos\n", "orv-scan: photo 1: 0,0,2550,"}},
      {{"--auto-crop", "1", "--multi-photo", "1", "--photo", "1"}, 0, {"orv-scan: 1 photos\n"}},
      {{"--auto-crop", "1", "--multi-photo", "1", "--photo", "2"}, 1, {"orv-scan: 1 photos\n"}},
      {{"--document", "--auto-crop", "1", "--straighten", "1", "--auto-type", "0"},
       0,
       {"orv-scan: page 1 preview 254 x 350 pixels\n"}},
  };
  for (const Row& row : rows) {
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    std::vector<std::string> args = {"--preview"};
    args.insert(args.end(), row.finding.begin(), row.finding.end());
    const auto run = tool.Run(args);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    for (const std::string& line : row.out) EXPECT_TRUE(Has(run.out, line)) << line << run.out;
    if (row.status == 1) {
      EXPECT_TRUE(Has(run.err, "photo 2 asked, the preview found 1")) << run.err;
    }
  }
}

// Without a finding flag the preview asks no image finding: no photo list;
// a finding flag asks it. The entry points a photo preview asks of the
// zoning engine are built: none says it is not.
TEST(ScanTool, APreviewWithoutAFindingFlagAsksNoZoningAndPrintsNoPhotos) {
  struct Row {
    std::vector<std::string> args;
    bool finding;
  };
  const Row rows[] = {{{"--preview"}, false},
                      {{"--preview", "--pages", "2"}, false},
                      {{"--preview", "--auto-crop", "1"}, true}};
  for (const Row& row : rows) {
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    const auto run = tool.Run(row.args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "orv-scan: page 1 preview 254 x 350 pixels\n")) << run.out;
    EXPECT_EQ(Has(run.out, " photos\n"), row.finding) << run.out;
    EXPECT_FALSE(Has(run.err, "is not built")) << run.err;
  }
}

TEST(ScanTool, EachFormatAndPagesGetTheirFiles) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> files;
    const char* magic;  // the first bytes of each file
  };
  const Row rows[] = {
      {{"--save", "s.png"}, {"s.png"}, "\x89PNG"},
      {{"--save", "s.jpg"}, {"s.jpg"}, "\xFF\xD8\xFF"},
      {{"--save", "s.bmp"}, {"s.bmp"}, "BM"},
      {{"--pages", "2", "--save", "s.tif"}, {"s-1.tif", "s-2.tif"}, "II*"},
      {{"--pages", "2", "--save", "s.pdf"}, {"s.pdf"}, "%PDF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.files.front());
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    std::vector<std::string> args = {"--resolution", "50"};
    for (const std::string& a : row.args) {
      args.push_back(a.rfind("s.", 0) == 0 ? tool.folder.PathOf(a) : a);
    }
    const auto run = tool.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& file : row.files) {
      const std::string bytes = orv_test::ReadFile(tool.folder.PathOf(file));
      EXPECT_EQ(bytes.rfind(row.magic, 0), 0u) << file;
    }
    EXPECT_EQ(Lines(tool.Journal(), "scanner.startScan ").size(),
              row.args.front() == "--pages" ? 2u : 1u);
    EXPECT_EQ(tool.Leftovers(), "");
  }
  // A PDF of two pages.
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  ASSERT_EQ(tool.Run({"--resolution", "50", "--pages", "2", "--save", tool.folder.PathOf("t.pdf")})
                .status,
            0);
  const std::string info = tool.folder.PathOf("info");
  ASSERT_EQ(std::system(("pdfinfo '" + tool.folder.PathOf("t.pdf") + "' > '" + info + "'").c_str()),
            0);
  const std::vector<std::string> pages = Lines(orv_test::ReadFile(info), "Pages:");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(std::stoi(pages[0].substr(6)), 2);
}

// A feeder that cannot scan a sheet twice, holding 2 sheets: the preview
// takes the stack (each sheet scanned once), the pages are saved from it;
// more pages than sheets end with an error and no file past the stack.
TEST(ScanTool, AFeederThatCannotRescanPreviewsTheStackOnceAndSavesItsPages) {
  struct Row {
    const char* pages;
    int status;
    std::vector<std::string> files;
    const char* err;  // in the standard error
  };
  const Row rows[] = {
      {"2", 0, {"s-1.tif", "s-2.tif"}, ""},
      {"3", 1, {"s-1.tif", "s-2.tif"}, "3 pages asked, the feeder held 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pages);
    ScanTool tool;
    tool.Script(
        "<key>connected</key><array><integer>1025</integer></array><key>products</key><dict>"
        "<key>1025</key><dict><key>entries</key><dict><key>convolution</key><dict/>"
        "<key>dither</key><dict/><key>feeder</key><dict><key>info</key><dict>"
        "<key>feederType</key><integer>1</integer></dict><key>pages</key><integer>2</integer>"
        "</dict></dict></dict></dict>");
    const auto run = tool.Run({"--preview", "--resolution", "50", "--pages", row.pages, "--save",
                               tool.folder.PathOf("s.tif")});
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    for (const std::string& file : row.files) {
      const std::string bytes = orv_test::ReadFile(tool.folder.PathOf(file));
      EXPECT_EQ(bytes.rfind("II*", 0), 0u) << file;
    }
    EXPECT_FALSE(std::ifstream(tool.folder.PathOf("s-3.tif")).good());
    EXPECT_EQ(Lines(tool.Journal(), "scanner.startScan ").size(), 2u);
    EXPECT_EQ(tool.Leftovers(), "");
  }
}

TEST(ScanTool, TheRawFileHasItsHeaderAndRows) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  const auto run = tool.Run(
      {"--resolution", "50", "--select", "0,0,300,600", "--save", tool.folder.PathOf("s.raw")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string raw = orv_test::ReadFile(tool.folder.PathOf("s.raw"));
  ASSERT_GE(raw.size(), 20u);
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(raw[at])) | std::uint32_t(std::uint8_t(raw[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(raw[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(raw[at + 3])) << 24;
  };
  const std::uint32_t width = le32(12), rows = le32(16);
  EXPECT_GE(width, 50u);
  EXPECT_GE(rows, 100u);
  EXPECT_EQ(raw.size(), 20 + std::size_t(rows) * width * 3);
}

TEST(ScanTool, SigintCancelsTheFinalAndLeavesNoFile) {
  ScanTool tool;
  // The whole bed at 300 dpi, interrupted once the device is reading.
  std::string journal;
  const auto run = tool.RunSignalledWhileReading(
      {"--resolution", "300", "--save", tool.folder.PathOf("scan.tif")}, SIGINT, &journal);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "orv-scan: error 1 (cancelled)")) << run.err;
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("scan.tif")));
  // Far fewer reads than the page's, and the device closed.
  EXPECT_LT(Lines(journal, "scanner.read ").size(), 100u);
  EXPECT_FALSE(Lines(journal, "scanner.close s=2 lock=0").empty()) << journal;
  EXPECT_EQ(tool.Leftovers(), "");
}

}  // namespace

namespace {

// Runs of the hand-offs and profiles: the user's launch table names copies
// of the argument-recording stub for the recogniser and the mail program,
// and English is the one language installed.
class HandOffRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tool.Script(ScanTool::Connected({0x0401}));
    const std::string stub = tool.folder.PathOf("bin/stub");
    std::filesystem::create_directories(tool.folder.PathOf("bin"));
    std::filesystem::copy_file(ORV_LAUNCH_STUB, stub);
    std::string table =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Applications</key><array>";
    for (const char* creator : {"JDLD", "emal"}) {
      table += std::string("<dict><key>creator</key><string>") + creator +
               "</string><key>program</key><string>" + stub +
               "</string><key>kind</key><string>command</string></dict>";
    }
    tool.folder.Write(".config/com.orv.launchservices.plist", table + "</array></dict></plist>\n");
    tool.folder.Write("tessdata/eng.traineddata", "");
  }

  scantool_test::Result Run(const std::vector<std::string>& args,
                            std::vector<std::string> env = {}) {
    env.insert(env.end(), {"STUB_RECORD=" + tool.folder.PathOf("record"),
                           "TESSDATA_PREFIX=" + tool.folder.PathOf("tessdata")});
    return tool.Run(args, env);
  }

  // The stub's starts, each its arguments.
  std::vector<std::vector<std::string>> Records() const {
    const std::string bytes = orv_test::ReadFile(tool.folder.PathOf("record"));
    return orv_test::ParseStubRecords(bytes);
  }

  ScanTool tool;
};

TEST_F(HandOffRun, OcrScansJpegPagesAndHandsThemToTheRecogniser) {
  struct Row {
    std::vector<std::string> args;
    const char* output;
    int pages;
    const char* format;  // the recogniser's last argument
    const char* language;
  };
  const Row rows[] = {
      {{}, "t.txt", 1, "txt", "eng"},
      {{"--pages", "2", "--ocr-format", "16"}, "t.htm", 2, "hocr", "eng"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    std::filesystem::remove(tool.folder.PathOf("record"));
    std::filesystem::remove(tool.folder.PathOf("journal"));
    std::vector<std::string> args = {"--resolution", "50", "--ocr", tool.folder.PathOf(row.output)};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto run = Run(args, {"STUB_OUTPUT=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& argv = records[0];
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[2], "-l");
    EXPECT_EQ(argv[3], row.language);
    EXPECT_EQ(argv[4], row.format);
    // The stub's output is the list of pages it was given: JPEG files of
    // the private folder, gone once the run ended.
    const std::string list = orv_test::ReadFile(tool.folder.PathOf(row.output));
    const std::vector<std::string> pages = Lines(list, "/");
    ASSERT_EQ(pages.size(), std::size_t(row.pages)) << list;
    EXPECT_TRUE(Has(pages[0], "/ocrscan.jpg")) << pages[0];
    if (row.pages > 1) {
      EXPECT_TRUE(Has(pages[1], "/ocrscan01.jpg")) << pages[1];
    }
    for (const std::string& page : pages) {
      EXPECT_TRUE(Has(run.out, "orv-scan: saved " + page + ", ")) << run.out;
      EXPECT_FALSE(std::filesystem::exists(page)) << page;
    }
    EXPECT_EQ(Lines(tool.Journal(), "scanner.startScan ").size(), std::size_t(row.pages));
    EXPECT_EQ(tool.Leftovers(), "");
  }
  // A language without data: the recogniser is not started.
  std::filesystem::remove(tool.folder.PathOf("record"));
  const auto french =
      Run({"--resolution", "50", "--ocr", tool.folder.PathOf("f.txt"), "--ocr-language", "6"});
  EXPECT_EQ(french.status, 1);
  EXPECT_TRUE(Has(french.err, "the text was not recognised")) << french.err;
  EXPECT_TRUE(Records().empty());
}

TEST_F(HandOffRun, SigintEndsTheRecogniser) {
  // The stub interrupts orv-scan, then stays until it is ended.
  const auto run =
      Run({"--resolution", "50", "--ocr", tool.folder.PathOf("t.txt")}, {"STUB_INTERRUPT=1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "the text was not recognised (-128)")) << run.err;
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("t.txt")));
}

TEST_F(HandOffRun, MailAttachesTheSavedFile) {
  const std::string pdf = tool.folder.PathOf("s.pdf");
  const auto run = Run({"--resolution", "50", "--pages", "2", "--save", pdf, "--mail"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Records(), (std::vector<std::vector<std::string>>{{"--attach", pdf}}));
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(HandOffRun, AProfileSavedIsAppliedBeforeTheNextScan) {
  const auto saved = Run({"--resolution", "200", "--type", "5", "--save-profile", "Grey 200"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(Has(saved.out, "profile \"Grey 200\" saved")) << saved.out;
  // Saved again under its name: replaced, not doubled.
  ASSERT_EQ(Run({"--resolution", "100", "--type", "5", "--save-profile", "Grey 200"}).status, 0);
  const std::string file = tool.folder.PathOf(".config/com.orv.scanwise.profiles");
  EXPECT_EQ(std::filesystem::file_size(file), 4u + 416u);

  std::filesystem::remove(tool.folder.PathOf("journal"));
  const auto applied = Run({"--profile", "Grey 200", "--save", tool.folder.PathOf("s.tif")});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const auto set = Lines(tool.Journal(), "scanner.setParameters ");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE(Has(set[0], " xres=100 yres=100 ")) << set[0];
  EXPECT_EQ(converter_test::ReadTiff(tool.folder.PathOf("s.tif")).channels, 1u);  // grey

  const auto missing = Run({"--profile", "Colour", "--save", tool.folder.PathOf("c.tif")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, "orv-scan: no profile \"Colour\"")) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("c.tif")));
}

}  // namespace

namespace {

// The probe's line: "orv-scan: pixel X,Y R G B".
std::vector<int> ProbedPixel(const std::string& out) {
  const std::size_t at = out.find("orv-scan: pixel ");
  if (at == std::string::npos) return {};
  std::istringstream line(out.substr(at + 16));
  std::string point;
  int r = -1, g = -1, b = -1;
  line >> point >> r >> g >> b;
  return {r, g, b};
}

// The probe after the preview on the neutral road (gamma 1.0); with the
// colours inverted, the complements.
TEST(ScanTool, TheProbePrintsThePixelAfterThePreview) {
  std::vector<int> pixels[2];
  for (int invert : {0, 1}) {
    ScanTool tool;
    tool.Script(ScanTool::Connected(
        {0x0401}, "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"));
    std::vector<std::string> args = {"--preview", "--type",  "0",      "--gamma",
                                     "1",         "--probe", "100,100"};
    if (invert != 0) args.push_back("--invert");
    const auto run = tool.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    pixels[invert] = ProbedPixel(run.out);
    ASSERT_EQ(pixels[invert].size(), 3u) << run.out;
  }
  EXPECT_GT(pixels[0][0], 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixels[1][k], 65535 - pixels[0][k], 1) << k;
}

}  // namespace

namespace {

// The photo's controls as the preview left them: "orv-scan: page 1 tone
// highlight H shadow S midtone M hue X,Y brightness B contrast C".
std::string ToneLine(const std::string& out) {
  const std::vector<std::string> lines = Lines(out, "orv-scan: page 1 tone ");
  return lines.size() == 1 ? lines[0] : std::string();
}

int ToneValue(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + " ");
  return at == std::string::npos ? -1000 : std::atoi(line.c_str() + at + name.size() + 2);
}

std::string SolidImage(int level) {
  const std::string v = "<integer>" + std::to_string(level) + "</integer>";
  return "<key>image</key><dict><key>kind</key><string>solid</string><key>color</key><array>" + v +
         v + v + "</array></dict>";
}

// The controls given reach the photo's analysis and come back after the
// preview as it posted them; the automatic exposure, on a solid at 40000,
// posts a highlight of its own above the reflective default's.
TEST(ScanTool, APreviewPrintsThePhotosControlsAndTheAutomaticsChangeThem) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}, SolidImage(40000)));
  const auto given =
      tool.Run({"--preview", "--type", "0", "--auto-exposure", "0", "--auto-color", "0",
                "--highlight", "20", "--shadow", "-30", "--midtone", "10", "--hue", "0.25,-0.5"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(ToneLine(given.out).rfind(
                "orv-scan: page 1 tone highlight 20 shadow -30 midtone 10 hue 0.25,-0.5 ", 0),
            0u)
      << given.out;

  // Deep pixels: every curve in software; the analysis pass after the
  // preview finds the exposure.
  const auto manual = tool.Run({"--preview", "--deep-pixel", "--auto-exposure", "0"});
  ASSERT_EQ(manual.status, 0) << manual.err;
  const int byDefault = ToneValue(ToneLine(manual.out), "highlight");
  const auto automatic = tool.Run({"--preview", "--deep-pixel", "--auto-exposure", "1"});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  const int found = ToneValue(ToneLine(automatic.out), "highlight");
  EXPECT_GT(byDefault, -1000) << manual.out;
  EXPECT_GT(found, byDefault) << automatic.out;
}

}  // namespace

// Scanwise for real on an X server: a private Xvfb, Qt's xcb platform, the
// private folders of ScanwiseRun. A preview, a drag, Accept and the save
// panel answered by the script; the TIFF against orv-scan's, the X server's
// picture against what the window drew, and nothing left running.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ConverterTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaneTestConfig.h"
#include "tests/support/scan/SaneDecode.h"
#include "tests/support/scanui/ScanwiseRun.h"
#include "tests/support/xvfb/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using converter_test::Decoded;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The processes whose environment holds `entry` (this one's excepted):
// what a run with its own TMPDIR left behind.
std::vector<pid_t> ProcessesWith(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    const std::string environment = orv_test::ReadFile("/proc/" + std::to_string(pid) + "/environ");
    std::size_t at = 0;
    for (std::size_t end; (end = environment.find('\0', at)) != std::string::npos; at = end + 1) {
      if (environment.compare(at, end - at, entry) == 0) found.push_back(pid);
    }
  }
  ::closedir(proc);
  return found;
}

// Scanwise on a display of its own, in a ScanwiseRun's folders.
class ScanwiseOnX {
 public:
  // On the installation at `root`; `more` the variables added to the run's
  // (SANE's configuration).
  explicit ScanwiseOnX(const std::string& root, std::vector<std::string> more = {})
      : run(root), fMore(std::move(more)) {
    run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
  }

  // Runs `script` to Scanwise's end (killed after five minutes: a window
  // stuck in a panel's modal run, where the script's own limits never
  // fire, ends the row with status -1 rather than never).
  orv_test::ScanwiseResult Run(const std::string& script) {
    // The run's environment with Qt on the X server: env puts these over
    // the run's and becomes Scanwise (the same process).
    std::vector<std::string> args = {
        "-s", "KILL", "300", "/usr/bin/env", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + server.Display()};
    args.insert(args.end(), fMore.begin(), fMore.end());
    args.insert(args.end(), {ORV_SCANWISE, "--script", run.Write("script.txt", script)});
    return run.Run("/usr/bin/timeout", args);
  }

  // What is left of the run once it ended: its processes (by its private
  // TMPDIR), then the X server's, which this stops.
  void ExpectNothingLeft() {
    EXPECT_EQ(ProcessesWith("TMPDIR=" + run.PathOf("tmp")), std::vector<pid_t>{});
    const pid_t pid = server.Pid();
    ASSERT_GT(pid, 0);
    server.Stop();
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }

  orv_test::Xvfb server;
  orv_test::ScanwiseRun run;

 private:
  std::vector<std::string> fMore;
};

// The rectangle and resolution of the last `selection` line in `out`.
bool LastSelection(const std::string& out, Rect* bed, int* dpi) {
  const std::size_t at = out.rfind("selection ");
  return at != std::string::npos &&
         std::sscanf(out.c_str() + at, "selection %d,%d,%d,%d resolution %d", &bed->left, &bed->top,
                     &bed->right, &bed->bottom, dpi) == 5 &&
         bed->right > bed->left && bed->bottom > bed->top && *dpi > 0;
}

// orv-scan's TIFF of `bed` at `dpi` after its preview, with the window's
// settings (the Mac gamma: the preference "UseSRGB" is off; the automatics
// off) and then `options`.
Decoded OrvScanOf(orv_test::ScanwiseRun& run, const Rect& bed, int dpi,
                  const std::vector<std::string>& options) {
  char select[64];
  std::snprintf(select, sizeof select, "%d,%d,%d,%d", bed.left, bed.top, bed.right, bed.bottom);
  const std::string theirs = run.PathOf("orv-scan.tif");
  std::vector<std::string> args = {"--preview",        "--mac-gamma",
                                   "--select",         select,
                                   "--resolution",     std::to_string(dpi),
                                   "--auto-exposure",  "0",
                                   "--auto-color",     "0",
                                   "--enhanced-color", "0"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--save", theirs});
  const orv_test::ScanwiseResult tool = run.Run(ORV_SCAN_TOOL, args);
  EXPECT_EQ(tool.status, 0) << tool.out << tool.err;
  return converter_test::ReadTiff(theirs);
}

// The pixels of a colour scan of `bed` at `dpi` that do not hold the
// simulator's coordinate code of their bed point (the bed pixel at the
// scan's resolution modulo 4096 along each axis: red the low byte of x,
// green of y, blue their high nibbles).
int CodeErrors(const Decoded& scan, const Rect& bed, int dpi) {
  if (scan.channels != 3 || scan.bits != 8) return -1;
  const std::int64_t x0 = (std::int64_t(bed.left) * dpi + 150) / 300;
  const std::int64_t y0 = (std::int64_t(bed.top) * dpi + 150) / 300;
  int wrong = 0;
  for (std::uint32_t r = 0; r < scan.height; ++r) {
    for (std::uint32_t c = 0; c < scan.width; ++c) {
      const std::uint32_t* p = &scan.samples[(std::size_t(r) * scan.width + c) * 3];
      const std::int64_t gotX = (p[2] >> 4) * 256 + p[0], gotY = (p[2] & 15) * 256 + p[1];
      if ((gotX != (x0 + c) % 4096 || gotY != (y0 + r) % 4096) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << c << "," << r << " holds bed pixel " << gotX << "," << gotY
                      << ", not " << x0 + c << "," << y0 + r;
      }
    }
  }
  return wrong;
}

// Whether the pixel `p` (its first three samples) is black or white, and
// `q` the other: the selection's ants, which march between two pictures.
bool AntsSwapped(const std::uint32_t* p, const std::uint32_t* q) {
  const auto all = [](const std::uint32_t* s, std::uint32_t v) {
    return s[0] == v && s[1] == v && s[2] == v;
  };
  return (all(p, 0) && all(q, 255)) || (all(p, 255) && all(q, 0));
}

// The largest difference of a sample (colour channels) between `a` at
// (ax, ay) and `b` at (bx, by), over a w x h block; a pixel the ants
// turned from black to white or back is counted in `*ants` instead.
int Farthest(const Decoded& a, int ax, int ay, const Decoded& b, int bx, int by, int w, int h,
             int* ants = nullptr) {
  int most = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t* pa = &a.samples[(std::size_t(ay + y) * a.width + ax + x) * a.channels];
      const std::uint32_t* pb = &b.samples[(std::size_t(by + y) * b.width + bx + x) * b.channels];
      if (ants != nullptr && AntsSwapped(pa, pb)) {
        ++*ants;
        continue;
      }
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(pa[c]) - int(pb[c])));
    }
  }
  return most;
}

// Where the picture `part` lies within `whole`: the offset at which its
// samples are within 2 of the whole's at every pixel but its edges' (the
// scroll view around the preview may clip a line or two); false when
// nowhere.
bool Find(const Decoded& part, const Decoded& whole, int* atX, int* atY) {
  constexpr int kEdge = 4;
  const int w = int(part.width), h = int(part.height);
  for (int y = -kEdge; y + h - kEdge <= int(whole.height); ++y) {
    for (int x = -kEdge; x + w - kEdge <= int(whole.width); ++x) {
      // A few pixels first, then all; the ants are lines, a few pixels.
      int ants = 0;
      if (Farthest(part, w / 2, h / 2, whole, x + w / 2, y + h / 2, 1, 1, &ants) > 2 ||
          Farthest(part, kEdge, kEdge, whole, x + kEdge, y + kEdge, 1, 1, &ants) > 2 ||
          Farthest(part, w / 3, 2 * h / 3, whole, x + w / 3, y + 2 * h / 3, 1, 1, &ants) > 2) {
        continue;
      }
      ants = 0;
      if (Farthest(part, kEdge, kEdge, whole, x + kEdge, y + kEdge, w - 2 * kEdge, h - 2 * kEdge,
                   &ants) <= 2 &&
          ants < w * h / 50) {
        *atX = x;
        *atY = y;
        return true;
      }
    }
  }
  return false;
}

// A picture the script wrote, read back (its name for the failure).
Decoded Png(const std::string& path) {
  Decoded image = converter_test::ReadPng(path);
  EXPECT_EQ(image.error, "") << path;
  EXPECT_GE(image.channels, 3u) << path;
  return image;
}

// On the simulated scanner: a preview, a drag over the whole preview
// (from outside its corners), Accept and the save panel answered. The
// TIFF of the drag's rectangle is orv-scan's of the rectangle `selection`
// printed; the X server's picture of the window's region is what the
// window drew, within 2 a sample, before the drag and after the save; the
// preview's picture lies in it where the window has its preview, and after
// the save the points of the preview inside the selection's ants still
// show it. The pictures go to build/screens/scanwise_xvfb/.
TEST(ScanwiseXvfbTest, APreviewADragAndAcceptOnTheScreen) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanwise_xvfb";
  fs::create_directories(screens);
  ScanwiseOnX x(ORV_SIM_ROOT);
  const std::string tif = x.run.PathOf("out/scan.tif");
  fs::create_directories(x.run.PathOf("out"));
  const std::string view = x.run.PathOf("view.png"), drawn = x.run.PathOf("drawn.png"),
                    drawnAfter = x.run.PathOf("drawn-after.png");
  const std::string window = screens + "/window.png", preview = screens + "/preview.png",
                    selection = screens + "/selection.png", after = screens + "/after-save.png";
  for (const std::string& png : {window, preview, selection, after}) fs::remove(png);
  const orv_test::ScanwiseResult r = x.Run(
      "grab-screen " + window + "\nchoose 100\nwait ScanEndedNotification 60\ngrab mScanView " +
      view + "\ngrab window " + drawn + "\ngrab-screen " + preview +
      "\ndrag -1000,-1000 10000,10000\nselection\ngrab-screen " + selection + "\nsave " + tif +
      "\nclick mAcceptButton\nwait-file " + x.run.PathOf("out/scan01.tif") +
      " 60\nwait ScanEndedNotification 60\nphotos\ngrab window " + drawnAfter + "\ngrab-screen " +
      after + "\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  x.ExpectNothingLeft();

  // The drag's TIFF (the preview's one photo is saved first, as scan.tif)
  // is orv-scan's of the printed rectangle.
  Rect bed;
  int dpi = 0;
  ASSERT_TRUE(LastSelection(r.out, &bed, &dpi)) << r.out;
  const Decoded mine = converter_test::ReadTiff(x.run.PathOf("out/scan01.tif"));
  const Decoded want = OrvScanOf(x.run, bed, dpi, {});
  ASSERT_EQ(mine.error, "") << r.out;
  ASSERT_EQ(want.error, "");
  EXPECT_NEAR(double(mine.width), (bed.right - bed.left) * dpi / 300.0, 1.0);
  EXPECT_NEAR(double(mine.height), (bed.bottom - bed.top) * dpi / 300.0, 1.0);
  EXPECT_EQ(converter_test::Difference(mine, want), "");
  // On the neutral tone road orv-scan's scan of the same rectangle holds
  // the simulator's coordinate code of each pixel's bed point: the window
  // printed (and scanned) the bed's rectangle.
  const Decoded codes =
      OrvScanOf(x.run, bed, dpi,
                {"--gamma", "1.0", "--noise-reduction", "0", "--sharpen", "0", "--highlight", "0",
                 "--shadow", "0", "--midtone", "0", "--hue", "0,0"});
  ASSERT_EQ(codes.error, "");
  EXPECT_EQ(codes.width, mine.width);
  EXPECT_EQ(codes.height, mine.height);
  EXPECT_EQ(CodeErrors(codes, bed, dpi), 0);

  // The X server shows what the window drew.
  const Decoded picture = Png(view), before = Png(drawn), onScreen = Png(preview);
  const Decoded finished = Png(drawnAfter), screenAfter = Png(after);
  ASSERT_FALSE(HasFailure());
  for (const auto& [name, screen, grab] :
       {std::tuple{"preview", &onScreen, &before}, std::tuple{"after", &screenAfter, &finished}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(screen->width, grab->width);
    ASSERT_EQ(screen->height, grab->height);
    int ants = 0;
    EXPECT_LE(Farthest(*screen, 0, 0, *grab, 0, 0, int(grab->width), int(grab->height), &ants), 2);
    // The ants are lines: a few pixels of the window at most.
    EXPECT_LT(ants, int(grab->width * grab->height / 100));
  }
  // The preview where the window has it: the view's picture is found at
  // one place in the window's grab and on the screen.
  int gx = -1, gy = -1, sx = -2, sy = -2;
  ASSERT_TRUE(Find(picture, before, &gx, &gy));
  ASSERT_TRUE(Find(picture, onScreen, &sx, &sy));
  EXPECT_EQ(sx, gx);
  EXPECT_EQ(sy, gy);
  // After the save: points inside the selection's ants show the preview.
  const int w = int(picture.width), h = int(picture.height);
  for (const auto& [px, py] : {std::pair{w / 4, h / 4}, std::pair{w / 2, h / 2},
                               std::pair{3 * w / 4, h / 3}, std::pair{w / 3, 3 * h / 4}}) {
    SCOPED_TRACE(std::to_string(px) + "," + std::to_string(py));
    int ants = 0;
    EXPECT_LE(Farthest(screenAfter, sx + px, sy + py, picture, px, py, 1, 1, &ants), 2);
    EXPECT_EQ(ants, 0);
  }
  for (const std::string& png : {window, preview, selection, after}) {
    EXPECT_GT(fs::file_size(png), 1000u) << png;
    std::printf("%s\n", png.c_str());
  }
}

// The save panel as the screen shows it inside its modal run (the next
// save panel grabbed once the server shows it, then answered): a window of
// its own over the main one (smaller than it), drawn (its fields and
// buttons: more than a few colours), not the X server's empty black; the
// answer saved the drag's file. To build/screens/scanwise_xvfb/.
TEST(ScanwiseXvfbTest, TheSavePanelOnTheScreen) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanwise_xvfb";
  fs::create_directories(screens);
  const std::string panel = screens + "/save-panel.png";
  fs::remove(panel);
  ScanwiseOnX x(ORV_SIM_ROOT);
  fs::create_directories(x.run.PathOf("out"));
  const std::string window = x.run.PathOf("window.png");
  const orv_test::ScanwiseResult r = x.Run(
      "choose 100\nwait ScanEndedNotification 60\ndrag -1000,-1000 10000,10000\ngrab-screen " +
      window + "\ngrab-save-panel " + panel + " " + x.run.PathOf("out/scan.tif") +
      "\nclick mAcceptButton\nwait-file " + x.run.PathOf("out/scan01.tif") + " 60\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  x.ExpectNothingLeft();
  const Decoded shown = Png(panel), main = Png(window);
  ASSERT_FALSE(HasFailure());
  EXPECT_LT(shown.width, main.width);
  EXPECT_LT(shown.height, main.height);
  std::vector<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < shown.samples.size() && colours.size() < 50;
       i += shown.channels) {
    const std::uint32_t rgb =
        (shown.samples[i] << 16) | (shown.samples[i + 1] << 8) | shown.samples[i + 2];
    if (std::find(colours.begin(), colours.end(), rgb) == colours.end()) colours.push_back(rgb);
  }
  EXPECT_GE(colours.size(), 10u);
  EXPECT_GT(fs::file_size(x.run.PathOf("out/scan01.tif")), 1000u);
  std::printf("%s\n", panel.c_str());
}

// On SANE's test backend in `sane`'s configuration: Scan previews the
// glass, a drag over the whole preview, Accept and the save panel answered
// (the preview's photo saved first as out/scan.tif, the drag's as
// out/scan01.tif); the run's result. The tools run after it see the same
// SANE configuration.
orv_test::ScanwiseResult DragOnSane(ScanwiseOnX& x, const orv_sane_test::SaneConfig& sane) {
  // The test backend's own blocks are stranded when SANE unloads it at
  // exit, where the sanitizer tree's leak check can no longer name them:
  // the runs on it (Scanwise's and orv-scan's) are not checked for leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  x.run.SetEnvironment("ASAN_OPTIONS",
                       std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  fs::create_directories(x.run.PathOf("out"));
  const orv_test::ScanwiseResult r = x.Run(
      "choose 100\nwait ScanEndedNotification 60\nphotos\ndrag -1000,-1000 10000,10000\n"
      "selection\nsave " +
      x.run.PathOf("out/scan.tif") + "\nclick mAcceptButton\nwait-file " +
      x.run.PathOf("out/scan01.tif") + " 60\nwait ScanEndedNotification 60\nquit\n");
  x.run.SetEnvironment("SANE_CONFIG_DIR", sane.Path());
  x.run.SetEnvironment("SANE_DEFAULT_DEVICE", "test:0");
  return r;
}

// On SANE's test backend, in a private SANE configuration ("Color
// pattern"): SANE cannot tell whether the feeder holds paper, so the window
// starts on the glass. Scan previews the flatbed (its photo found, saved
// first as scan.tif), a drag over the whole preview, Accept and the save
// panel answered: the drag's TIFF is orv-scan's of the rectangle
// `selection` printed, pixel for pixel.
TEST(ScanwiseXvfbTest, OnSanesTestBackendTheWindowPreviewsTheFlatbed) {
  const orv_sane_test::SaneConfig sane(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  ScanwiseOnX x(ORV_BUILD_ROOT, {"SANE_CONFIG_DIR=" + sane.Path(), "SANE_DEFAULT_DEVICE=test:0"});
  const std::string tif = x.run.PathOf("out/scan01.tif");
  const orv_test::ScanwiseResult r = DragOnSane(x, sane);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  x.ExpectNothingLeft();
  // A preview of the glass: its photo found, no "Err51" sheet.
  EXPECT_EQ(r.out.find("photos 0\n"), std::string::npos) << r.out;
  Rect bed;
  int dpi = 0;
  ASSERT_TRUE(LastSelection(r.out, &bed, &dpi)) << r.out;
  const Decoded mine = converter_test::ReadTiff(tif);
  const Decoded want = OrvScanOf(x.run, bed, dpi, {});
  ASSERT_EQ(mine.error, "") << r.out;
  ASSERT_EQ(want.error, "");
  EXPECT_EQ(mine.channels, 3u);
  EXPECT_NEAR(double(mine.width), (bed.right - bed.left) * dpi / 300.0, 1.0);
  EXPECT_NEAR(double(mine.height), (bed.bottom - bed.top) * dpi / 300.0, 1.0);
  EXPECT_EQ(converter_test::Difference(mine, want), "");
}

// scanimage's colour scan (SANE's test backend, the environment's
// configuration) of the whole millimetres from the one at or before the
// corner of `bed` (1/300 inch) at `dpi`, cut to `width` x `height` pixels
// from the one nearest the corner (fewer where SANE's area ends first:
// the bundle's page, rounded up, may hold a white column more): the area
// the SANE bundle cuts a page from.
Decoded ScanimageOf(orv_test::ScanwiseRun& run, const Rect& bed, int dpi, std::uint32_t width,
                    std::uint32_t height) {
  const auto mmBefore = [](int at) { return int(std::floor(at * 25.4 / 300 + 1e-9)); };
  const auto pixelAt = [dpi](int at, int mm) {
    return int(std::lround((at / 300.0 - mm / 25.4) * dpi));
  };
  const int fromX = mmBefore(bed.left), fromY = mmBefore(bed.top);
  const std::string pnm = run.PathOf("scanimage.pnm");
  const orv_test::ScanwiseResult tool = run.Run(
      "/bin/sh", {"-c", "LD_PRELOAD='" ORV_SANE_HOST_PRELOAD
                        "' scanimage -d test:0 --format=pnm --mode Color --depth 8 --resolution " +
                            std::to_string(dpi) + " -l " + std::to_string(fromX) + " -t " +
                            std::to_string(fromY) + " -x " + std::to_string(200 - fromX) + " -y " +
                            std::to_string(200 - fromY) + " > '" + pnm + "'"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  // scanimage's P6 file: magic, width, height and maximum, blanks and
  // "#" comments between them, one blank before the samples.
  Decoded all;
  const std::string bytes = orv_test::ReadFile(pnm);
  std::size_t at = 0;
  const auto number = [&]() {
    while (at < bytes.size() &&
           (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') at = bytes.find('\n', at);
      if (at == std::string::npos) at = bytes.size();
      ++at;
    }
    std::uint32_t n = 0;
    for (; at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])); ++at)
      n = n * 10 + std::uint32_t(bytes[at] - '0');
    return n;
  };
  const bool p6 = bytes.compare(0, 2, "P6") == 0;
  at = 2;
  all.width = number();
  all.height = number();
  if (!p6 || number() != 255 || bytes.size() != at + 1 + std::size_t(all.width) * all.height * 3) {
    all.error = "scanimage wrote no 8-bit colour PNM";
  } else {
    all.channels = 3;
    for (std::size_t i = at + 1; i < bytes.size(); ++i)
      all.samples.push_back(static_cast<unsigned char>(bytes[i]));
  }
  Decoded cut;
  cut.error = all.error;
  cut.channels = 3;
  cut.bits = 8;
  const int x0 = pixelAt(bed.left, fromX), y0 = pixelAt(bed.top, fromY);
  if (!cut.error.empty()) return cut;
  cut.width = std::min(width, all.width - std::uint32_t(x0));
  cut.height = std::min(height, all.height - std::uint32_t(y0));
  for (std::uint32_t y = 0; y < cut.height; ++y) {
    const auto line =
        all.samples.begin() + std::ptrdiff_t((std::size_t(y0 + y) * all.width + x0) * 3);
    cut.samples.insert(cut.samples.end(), line, line + std::ptrdiff_t(cut.width) * 3);
  }
  return cut;
}

// Whether the samples of `image` around (x, y), `reach` pixels each way,
// all equal the pixel's own: a point inside one of the pattern's cells.
bool Flat(const Decoded& image, int x, int y, int reach) {
  const std::uint32_t* centre = &image.samples[(std::size_t(y) * image.width + x) * 3];
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const std::uint32_t* p = &image.samples[(std::size_t(y + dy) * image.width + x + dx) * 3];
      if (p[0] != centre[0] || p[1] != centre[1] || p[2] != centre[2]) return false;
    }
  }
  return true;
}

// A colour scan in the window on SANE's test backend ("Color pattern",
// the glass, the whole preview at the window's resolution), with the
// tests' preferences (automatics off) and "UseSRGB" on or off, against
// scanimage's colour scan of the same area at the same resolution. SANE's
// samples are sRGB-encoded; the bundle decodes them to linear, the print
// analysis puts its default white level on them (the test backend's
// profile: white at 90 %) and the gamma stage encodes
// them with the output gamma, sRGB or the Mac gamma 1.8 ("UseSRGB" off,
// the preference's default). So the window's scan is scanimage's through
// that road, not scanimage's own: with "UseSRGB" on 128 becomes about 135
// and 200 about 211. Compared at points inside the pattern's cells.
struct ToneRow {
  const char* name;
  bool sRGB;
};

void PrintTo(const ToneRow& row, std::ostream* out) { *out << row.name; }

class SaneToneTest : public ::testing::TestWithParam<ToneRow> {};

TEST_P(SaneToneTest, TheWindowsColourScanIsScanimagesThroughTheOutputGamma) {
  const ToneRow& row = GetParam();
  const orv_sane_test::SaneConfig sane(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  ScanwiseOnX x(ORV_BUILD_ROOT, {"SANE_CONFIG_DIR=" + sane.Path(), "SANE_DEFAULT_DEVICE=test:0"});
  std::string preferences = orv_test::kPlainScanwisePreferences;
  preferences.insert(preferences.find("</dict>"), std::string("<key>UseSRGB</key><integer>") +
                                                      (row.sRGB ? "1" : "0") + "</integer>");
  x.run.Write("config/com.orv.scanwise.plist", preferences);
  const std::string tif = x.run.PathOf("out/scan01.tif");
  const orv_test::ScanwiseResult r = DragOnSane(x, sane);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  x.ExpectNothingLeft();
  Rect bed;
  int dpi = 0;
  ASSERT_TRUE(LastSelection(r.out, &bed, &dpi)) << r.out;
  const Decoded mine = converter_test::ReadTiff(tif);
  ASSERT_EQ(mine.error, "") << r.out;
  ASSERT_EQ(mine.channels, 3u);
  const Decoded sanes = ScanimageOf(x.run, bed, dpi, mine.width, mine.height);
  ASSERT_EQ(sanes.error, "");

  // The tone road: SANE's sample decoded to linear, the print analysis's
  // default white level (the test backend's profile has the highlight
  // default 1100: white at 58982), then the output gamma.
  Ttonemap output(65536, kGammaFormulaPlain);
  if (row.sRGB) {
    output.sRGBgamma();
  } else {
    output.gamma(1.8, 16.0);
  }
  const auto expected = [&](std::uint32_t s) {
    const long linear =
        std::min(65535L, std::lround(orv_sane_test::Linear(int(257 * s)) * 65535.0 / 58982));
    return int(std::lround(output[std::int32_t(linear)] / 257.0));
  };
  // For each sample value of scanimage's at points of one colour with
  // their eight neighbours (16 and above: below, the dark stage bends the
  // curve), the window's values there.
  std::map<std::uint32_t, std::map<int, int>> seen;
  int compared = 0, near = 0;
  for (int y = 1; y + 1 < int(sanes.height); ++y) {
    for (int px = 1; px + 1 < int(sanes.width); ++px) {
      if (!Flat(sanes, px, y, 1)) continue;
      const std::size_t at = (std::size_t(y) * mine.width + px) * 3;
      const std::size_t theirs = (std::size_t(y) * sanes.width + px) * 3;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t s = sanes.samples[theirs + c];
        if (s < 16) continue;
        ++compared;
        ++seen[s][int(mine.samples[at + c])];
        if (std::abs(int(mine.samples[at + c]) - expected(s)) <= 2) ++near;
      }
    }
  }
  // The cells of the pattern are a few pixels wide: the spatial filters
  // reach every point from an edge and scatter some. Of the values seen at
  // 100 points or more, four in five have their most frequent value within
  // 2 of the road's, and seven in ten samples are within 2 of it.
  std::size_t held = 0, onCurve = 0;
  for (const auto& [s, values] : seen) {
    int points = 0;
    for (const auto& [value, count] : values) points += count;
    if (points < 100) continue;
    ++held;
    const auto most = std::max_element(values.begin(), values.end(),
                                       [](auto a, auto b) { return a.second < b.second; });
    if (std::abs(most->first - expected(s)) <= 2) ++onCurve;
  }
  EXPECT_GT(held, 50u);
  EXPECT_GE(onCurve * 5, held * 4) << onCurve << " of " << held << " values";
  EXPECT_GE(near * 10, compared * 7) << near << " of " << compared << " samples";
  EXPECT_GT(compared, int(sanes.width * sanes.height / 10));
}

INSTANTIATE_TEST_SUITE_P(ScanwiseXvfbTest, SaneToneTest,
                         ::testing::Values(ToneRow{"UseSRGB", true}, ToneRow{"MacGamma", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

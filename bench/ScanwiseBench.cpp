// Scanwise as a person runs it on the simulated scanner (offscreen, its
// own temporary, home and preferences folders): the advice turned off
// (600 dpi colour is above the resolution it advises), the resolution
// field set to 600 dpi (colour, the window's output type), Scan, Clear All
// (the photo the preview found), a drag over the whole preview, Accept,
// the save panel answered with a TIFF; beside
// orv-scan --preview --select (the rectangle and resolution the window's
// `selection` step prints) --save in the same run. Both whole processes:
// wall time and peak resident memory (counters scanwise_wall_s,
// scanwise_rss_MiB, orvscan_wall_s, orvscan_rss_MiB), and Scanwise's own
// seconds from Scan to the written file (scanwise_scan_s: from the line
// of the step before Scan to the line Accept prints once its files are
// written). The benchmark fails unless both files exist with the same
// pixel size.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/scanui/ScanwiseRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// One Scanwise run as its child process reports it to the benchmark.
struct WindowRun {
  int ok = 0;
  double wall = 0;    // seconds, the whole process
  double scan = 0;    // seconds from Scan to the written file
  double rssMiB = 0;  // peak resident
  int left = 0, top = 0, right = 0, bottom = 0, resolution = 0;
};

// Writes all of `size` bytes at `data` to `fd` (as far as it takes them).
void Send(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  for (ssize_t n; size > 0 && (n = ::write(fd, at, size)) > 0; at += n, size -= std::size_t(n)) {
  }
}

// Scanwise with `script` in `run`'s folders, from a child of this process
// (its peak memory is then the child's one reaped child's): what it
// measured. `error` says why a run failed.
WindowRun RunWindow(orv_test::ScanwiseRun& run, const std::string& script, std::string* error) {
  int report[2];
  WindowRun result;
  if (::pipe(report) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    WindowRun r;
    const auto start = Clock::now();
    if (run.Start(ORV_SCANWISE, {"--script", script})) {
      const bool begun = run.WaitForOutput(" resolution ");
      const auto scanFrom = Clock::now();
      const bool accepted = begun && run.WaitForOutput("click mAcceptButton\n");
      const auto written = Clock::now();
      const orv_test::ScanwiseResult ended = run.Finish();
      r.wall = std::chrono::duration<double>(Clock::now() - start).count();
      r.scan = std::chrono::duration<double>(written - scanFrom).count();
      struct rusage used {};
      ::getrusage(RUSAGE_CHILDREN, &used);
      r.rssMiB = double(used.ru_maxrss) / 1024.0;
      // The selection after the drag: the last one printed.
      const std::size_t at = ended.out.rfind("selection ");
      r.ok = accepted && ended.status == 0 && at != std::string::npos &&
             std::sscanf(ended.out.c_str() + at, "selection %d,%d,%d,%d resolution %d", &r.left,
                         &r.top, &r.right, &r.bottom, &r.resolution) == 5;
      if (!r.ok) {
        const std::string why = ended.out + ended.err;
        Send(report[1], why.data(), std::min<std::size_t>(why.size(), 4000));
      }
    }
    // The figures after the reason (read from the end).
    Send(report[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(report[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (got.size() < sizeof result) return result;
  std::copy_n(got.data() + got.size() - sizeof result, sizeof result,
              reinterpret_cast<char*>(&result));
  *error = got.substr(0, got.size() - sizeof result);
  return result;
}

struct ToolRun {
  bool ok = false;
  double wall = 0;
  double rssMiB = 0;
};

// orv-scan with `args` in `run`'s environment, its output to `log`.
ToolRun RunTool(const orv_test::ScanwiseRun& run, std::vector<std::string> args,
                const std::string& log) {
  args.insert(args.begin(), ORV_SCAN_TOOL);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = run.Environment();
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ToolRun result;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage used {};
  if (spawned != 0 || ::wait4(pid, &status, 0, &used) != pid) return result;
  result.wall = std::chrono::duration<double>(Clock::now() - start).count();
  result.rssMiB = double(used.ru_maxrss) / 1024.0;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// A TIFF's pixel size (0 x 0 when it cannot be read).
std::pair<std::uint32_t, std::uint32_t> PixelSize(const std::string& path) {
  std::uint32_t width = 0, height = 0;
  TIFFSetWarningHandler(nullptr);
  if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFClose(tif);
  }
  return {width, height};
}

void ScanwiseBesideOrvScan(benchmark::State& state) {
  const orv_test::TempFolder out("orv-scanwise-bench");
  double wall = 0, scan = 0, rss = 0, toolWall = 0, toolRss = 0;
  int resolution = 0;
  for (auto _ : state) {
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
    // Each photo is saved, the preview's found ones first (scan.tif, then
    // scan01.tif ...), the drag's rectangle last: Clear All removes the
    // found ones first, so the drag's is the one file, as orv-scan's.
    for (const auto& e : std::filesystem::directory_iterator(out.Path()))
      std::filesystem::remove(e.path());
    const std::string script =
        run.Write("script.txt",
                  "choose 503\nset mResolutionMenu 600\nselection\nchoose 100\n"
                  "wait ScanEndedNotification 60\nphotos\nchoose 307\n"
                  "drag -1000,-1000 10000,10000\nselection\nsave " +
                      out.PathOf("scan.tif") + "\nclick mAcceptButton\nquit\n");
    std::string error;
    const WindowRun window = RunWindow(run, script, &error);
    if (!window.ok) {
      // Its last line (a failed step's names it), on one line without
      // commas for the CSV report.
      while (!error.empty() && error.back() == '\n') error.pop_back();
      error = error.substr(error.rfind('\n') + 1);
      std::replace(error.begin(), error.end(), ',', ' ');
      state.SkipWithError(("Scanwise failed: " + error).c_str());
      break;
    }
    char select[64];
    std::snprintf(select, sizeof select, "%d,%d,%d,%d", window.left, window.top, window.right,
                  window.bottom);
    const std::string theirs = out.PathOf("orv-scan.tif");
    std::filesystem::remove(theirs);
    const ToolRun tool =
        RunTool(run,
                {"--preview", "--mac-gamma", "--resolution", std::to_string(window.resolution),
                 "--select", select, "--auto-exposure", "0", "--auto-color", "0",
                 "--enhanced-color", "0", "--save", theirs},
                out.PathOf("orv-scan.log"));
    if (!tool.ok) {
      state.SkipWithError("orv-scan failed");
      break;
    }
    // The drag's file: the last of Scanwise's names.
    int saved = 0;
    for (const auto& e : std::filesystem::directory_iterator(out.Path()))
      saved += e.path().filename().string().rfind("scan", 0) == 0 ? 1 : 0;
    char name[32] = "scan.tif";
    if (saved > 1) std::snprintf(name, sizeof name, "scan%02d.tif", saved - 1);
    const auto mine = PixelSize(out.PathOf(name)), want = PixelSize(theirs);
    if (mine.first == 0 || want.first == 0 || mine != want) {
      state.SkipWithError(mine.first == 0   ? "no TIFF of the drag's rectangle from Scanwise"
                          : want.first == 0 ? "no TIFF from orv-scan"
                                            : "the two files differ in pixel size");
      break;
    }
    state.SetIterationTime(window.wall);
    wall += window.wall;
    scan += window.scan;
    toolWall += tool.wall;
    rss = std::max(rss, window.rssMiB);
    toolRss = std::max(toolRss, tool.rssMiB);
    resolution = window.resolution;
  }
  const double n = double(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["scanwise_wall_s"] = wall / n;
  state.counters["scanwise_scan_s"] = scan / n;
  state.counters["scanwise_rss_MiB"] = rss;
  state.counters["orvscan_wall_s"] = toolWall / n;
  state.counters["orvscan_rss_MiB"] = toolRss;
  state.SetLabel("at " + std::to_string(resolution) + " dpi: goal ratio 2 or less");
}
BENCHMARK(ScanwiseBesideOrvScan)
    ->Name("scanwise_tiff")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

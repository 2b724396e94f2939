// orv-scan's final scan of SANE's test backend (Color pattern) at 600 dpi
// in colour over the whole 200 x 200 mm bed (4724 x 4724 pixels, 67 MB) to
// TIFF, beside scanimage -d test:0 --format=tiff of the same scan in the
// same run; both whole processes: wall time and peak resident memory
// (counters orv_scan_wall_s, orv_scan_rss_MiB, scanimage_wall_s,
// scanimage_rss_MiB).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SaneTestConfig.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

struct Usage {
  bool ok = false;
  double wall = 0;    // seconds
  double rssMiB = 0;  // peak resident
};

// Runs `args` with our environment, its standard output to `out`.
Usage Run(std::vector<std::string> args, const std::string& out) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Usage usage;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return usage;
  int status = 0;
  struct rusage used {};
  if (wait4(pid, &status, 0, &used) != pid) return usage;
  usage.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  usage.rssMiB = double(used.ru_maxrss) / 1024.0;
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return usage;
}

void ScanToTiff(benchmark::State& state) {
  const orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  const orv_test::TempFolder folder("orv-scan-bench");
  orv_test::EnvironmentScope environment("ORV_ROOT", ORV_BUILD_ROOT);
  double scan = 0, scanRss = 0, reference = 0, referenceRss = 0;
  for (auto _ : state) {
    const Usage ours = Run({ORV_SCAN_TOOL, "--resolution", "600", "--type", "0", "--select",
                            "0,0,2362,2362", "--save", folder.PathOf("scan.tif")},
                           folder.PathOf("orv-scan.log"));
    const Usage theirs =
        Run({"/usr/bin/scanimage", "-d", "test:0", "--mode", "Color", "--resolution", "600", "-l",
             "0", "-t", "0", "-x", "200", "-y", "200", "--format=tiff"},
            folder.PathOf("scanimage.tif"));
    if (!ours.ok || !theirs.ok) {
      state.SkipWithError(!ours.ok ? "orv-scan failed" : "scanimage failed");
      break;
    }
    state.SetIterationTime(ours.wall);
    scan += ours.wall;
    reference += theirs.wall;
    scanRss = std::max(scanRss, ours.rssMiB);
    referenceRss = std::max(referenceRss, theirs.rssMiB);
  }
  const double n = double(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["orv_scan_wall_s"] = scan / n;
  state.counters["orv_scan_rss_MiB"] = scanRss;
  state.counters["scanimage_wall_s"] = reference / n;
  state.counters["scanimage_rss_MiB"] = referenceRss;
}
BENCHMARK(ScanToTiff)
    ->Name("orv_scan_600dpi_tiff")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// A photo workflow beside the plain stitch, whole programs in children of
// one run: six 1600 x 1200 JPEG tiles from orv-stitchtiles, stitched by
// `orv-stitch --workflow` running the sample workflow (the stitch and save
// actions' bundles, their sheets on an offscreen window, the save sheet
// cancelled, so the notice step does not run) and by `orv-stitch --out`. CPU time and peak RSS of
// each child from wait4. Counters: workflow_cpu_s, out_cpu_s, workflow_rss_MiB, out_rss_MiB and
// cpu_ratio (goal 1.3 or less).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Child {
  int status = -1;
  double cpuSeconds = 0;
  double rssMiB = 0;
};

// Runs argv with `env` added, its output into `log`; waits for it.
Child Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& log) {
  std::vector<std::string> environment(env);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&io, 1, 2);
  pid_t pid = -1;
  Child child;
  if (::posix_spawn(&pid, args[0], &io, nullptr, args.data(), envp.data()) == 0) {
    struct rusage usage {};
    int status = 0;
    if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      child.status = WEXITSTATUS(status);
      child.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      child.rssMiB = double(usage.ru_maxrss) / 1024.0;
    }
  }
  posix_spawn_file_actions_destroy(&io);
  return child;
}

bool Says(const std::string& log, const std::string& text) {
  std::ifstream in(log);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.find(text) != std::string::npos;
}

void WorkflowBesideStitch(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("orv-workflow-bench-" + std::to_string(::getpid())))
                              .string();
  std::filesystem::create_directories(dir + "/tmp");
  const std::vector<std::string> env = {"ORV_ROOT=" ORV_BUILD_ROOT, "TMPDIR=" + dir + "/tmp",
                                        "ORV_PREFS_ROOT=" + dir + "/prefs",
                                        "QT_QPA_PLATFORM=offscreen"};
  const Child tiles = Run({ORV_STITCHTILES, "--cols", "6", "--width", "1600", "--height", "1200",
                           "--seed", "2027", "--out", dir},
                          {}, dir + "/tiles.log");
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/tile_%02d.jpg", i);
    files.push_back(dir + name);
  }
  Child workflow, plain;
  for (auto _ : state) {
    if (tiles.status != 0) {
      state.SkipWithError("orv-stitchtiles failed");
      break;
    }
    std::vector<std::string> run = {ORV_STITCH, "--workflow", ORV_SAMPLE_WORKFLOW, "--cancel-save"};
    run.insert(run.end(), files.begin(), files.end());
    workflow = Run(run, env, dir + "/workflow.log");
    std::vector<std::string> out = {ORV_STITCH, "--out", dir + "/pano.jpg"};
    out.insert(out.end(), files.begin(), files.end());
    plain = Run(out, env, dir + "/out.log");
    if (!Says(dir + "/workflow.log", "orv-stitch: actionDidEnd StitchAction") ||
        Says(dir + "/workflow.log", "actionDidFailWithError") || plain.status != 0) {
      state.SkipWithError("a stitch failed");
      break;
    }
  }
  state.counters["workflow_cpu_s"] = workflow.cpuSeconds;
  state.counters["out_cpu_s"] = plain.cpuSeconds;
  state.counters["workflow_rss_MiB"] = workflow.rssMiB;
  state.counters["out_rss_MiB"] = plain.rssMiB;
  state.counters["cpu_ratio"] = plain.cpuSeconds > 0 ? workflow.cpuSeconds / plain.cpuSeconds : 0;
  std::filesystem::remove_all(dir);
}

BENCHMARK(WorkflowBesideStitch)
    ->Name("workflow_stitch_1x6_1600x1200")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

// Panoramas from files, whole programs beside each other, one thread each:
// JPEG tiles from orv-stitchtiles (overlap 0.3, jitter, gains 0.95 ..
// 1.05): a row of six 4000 x 3000 tiles and a grid of 2 x 3 tiles of
// 1280 x 960, stitched by orv-stitch in a child process, beside a child
// doing cv::imread, cv::Stitcher (SCANS) and cv::imwrite (quality 90) on
// the same files. Each child's CPU time and peak RSS come from wait4; each
// decoded panorama is compared with the scene at its best integer shift
// (PSNR), OpenCV's cropped to its filled area first as ours is (its
// uncropped figure beside it). Counters: ours_cpu_s, opencv_cpu_s,
// ours_wall_s, opencv_wall_s, ours_psnr_db, opencv_psnr_db,
// opencv_uncropped_psnr_db, ours_rss_MiB, opencv_rss_MiB, mosaic_MiB (the
// uncropped mosaic's bytes, from orv-stitch's report).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/stitching.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"

extern char** environ;

namespace {

namespace io = orv::imageio;

struct Usage {
  bool ok = false;
  double cpu = 0;
  double wall = 0;
  double rssMiB = 0;
};

Usage Reap(pid_t pid, std::chrono::steady_clock::time_point start) {
  Usage u;
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) != pid) return u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  u.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.rssMiB = double(ru.ru_maxrss) / 1024.0;
  return u;
}

Usage Spawn(const std::vector<std::string>& argv, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? Reap(pid, start) : Usage{};
}

// OpenCV in a child of its own: read, stitch (SCANS), write at quality 90.
Usage OpenCV(const std::vector<std::string>& files, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    cv::setNumThreads(1);
    std::vector<cv::Mat> images;
    for (const std::string& f : files) images.push_back(cv::imread(f));
    cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
    cv::Mat pano;
    if (stitcher->stitch(images, pano) != cv::Stitcher::OK) ::_exit(1);
    ::_exit(cv::imwrite(out, pano, {cv::IMWRITE_JPEG_QUALITY, 90}) ? 0 : 1);
  }
  return pid > 0 ? Reap(pid, start) : Usage{};
}

// Box-averaged to 1 / f of each side.
io::RGBImage Shrink(const io::RGBImage& img, int f) {
  io::RGBImage out{img.width / f, img.height / f, {}};
  out.pixels.resize(std::size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (int j = 0; j < f; ++j)
          for (int i = 0; i < f; ++i)
            sum += img.pixels[(std::size_t(y * f + j) * img.width + x * f + i) * 3 + c];
        out.pixels[(std::size_t(y) * out.width + x) * 3 + c] = std::uint8_t(sum / unsigned(f * f));
      }
  return out;
}

// Mean squared error of `img` placed at (sx, sy) in `scene`, over their
// common part, every step-th pixel; max() when they share under half the
// image.
double Mse(const io::RGBImage& img, const io::RGBImage& scene, int sx, int sy, int step) {
  const int x0 = std::max(0, -sx), y0 = std::max(0, -sy);
  const int x1 = std::min(img.width, scene.width - sx),
            y1 = std::min(img.height, scene.height - sy);
  if (x1 <= x0 || y1 <= y0 || double(x1 - x0) * (y1 - y0) < 0.5 * img.width * img.height)
    return std::numeric_limits<double>::max();
  double sum = 0;
  long n = 0;
  for (int y = y0; y < y1; y += step)
    for (int x = x0; x < x1; x += step)
      for (int c = 0; c < 3; ++c) {
        const double d = double(img.pixels[(std::size_t(y) * img.width + x) * 3 + c]) -
                         scene.pixels[(std::size_t(y + sy) * scene.width + x + sx) * 3 + c];
        sum += d * d;
        ++n;
      }
  return sum / double(n);
}

// The PSNR at the best integer shift: a search at 1/16 scale, refined at
// 1/4 and at full scale.
double BestShiftPsnr(const io::RGBImage& img, const io::RGBImage& scene) {
  int bx = 0, by = 0;
  const int scales[] = {16, 4, 1};
  for (int k = 0; k < 3; ++k) {
    const int f = scales[k];
    const io::RGBImage a = f == 1 ? io::RGBImage{} : Shrink(img, f);
    const io::RGBImage b = f == 1 ? io::RGBImage{} : Shrink(scene, f);
    const io::RGBImage& ia = f == 1 ? img : a;
    const io::RGBImage& sb = f == 1 ? scene : b;
    const int reach = k == 0 ? 48 : 5;
    const int cx = k == 0 ? 0 : bx * scales[k - 1] / f, cy = k == 0 ? 0 : by * scales[k - 1] / f;
    double best = std::numeric_limits<double>::max();
    for (int sy = cy - reach; sy <= cy + reach; ++sy)
      for (int sx = cx - reach; sx <= cx + reach; ++sx) {
        const double e = Mse(ia, sb, sx, sy, f == 1 ? 4 : 1);
        if (e < best) {
          best = e;
          bx = sx;
          by = sy;
        }
      }
  }
  const double mse = Mse(img, scene, bx, by, 1);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The largest part of OpenCV's panorama that its warped images fill:
// sides are cut, the emptiest first, while a side has more than 0.2 % of
// empty pixels (all samples 8 or less: black after JPEG ringing).
io::RGBImage FilledPart(const io::RGBImage& img) {
  auto empty = [&img](int x, int y) {
    const std::uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * 3];
    return p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
  };
  int x0 = 0, y0 = 0, x1 = img.width, y1 = img.height;  // [x0, x1) x [y0, y1)
  while (x1 - x0 > 1 && y1 - y0 > 1) {
    auto rowShare = [&](int y) {
      int n = 0;
      for (int x = x0; x < x1; ++x) n += empty(x, y);
      return double(n) / (x1 - x0);
    };
    auto columnShare = [&](int x) {
      int n = 0;
      for (int y = y0; y < y1; ++y) n += empty(x, y);
      return double(n) / (y1 - y0);
    };
    const double share[4] = {rowShare(y0), rowShare(y1 - 1), columnShare(x0), columnShare(x1 - 1)};
    const int worst = int(std::max_element(share, share + 4) - share);
    if (share[worst] <= 0.002) break;
    if (worst == 0) ++y0;
    if (worst == 1) --y1;
    if (worst == 2) ++x0;
    if (worst == 3) --x1;
  }
  io::RGBImage out{x1 - x0, y1 - y0, {}};
  for (int y = y0; y < y1; ++y) {
    const auto* row = &img.pixels[(std::size_t(y) * img.width + x0) * 3];
    out.pixels.insert(out.pixels.end(), row, row + std::size_t(out.width) * 3);
  }
  return out;
}

io::RGBImage Decode(const std::string& path) {
  io::RGBImage img;
  if (auto s = io::ImageSource::CreateWithFile(path)) s->CreateImage(img);
  return img;
}

// `measure` run in a child of its own. A child's peak RSS starts from
// this process's own peak (posix_spawn shares its memory until the exec),
// so this process never decodes the large panoramas itself.
template <typename Measure>
double InChild(Measure measure) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const double value = measure();
    ::_exit(::write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);
  }
  ::close(fds[1]);
  double value = 0;
  if (pid < 0 || ::read(fds[0], &value, sizeof value) != sizeof value) value = 0;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return value;
}

struct TileSet {
  int rows, columns, width, height, jitterX, jitterY;
};

void Files(benchmark::State& state, const TileSet& set) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("orv-stitch-bench-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  const auto n = [](int v) { return std::to_string(v); };
  const std::vector<std::string> make = {ORV_STITCHTILES, "--rows",       n(set.rows),
                                         "--cols",        n(set.columns), "--width",
                                         n(set.width),    "--height",     n(set.height),
                                         "--jitter-x",    n(set.jitterX), "--jitter-y",
                                         n(set.jitterY),  "--gain-low",   "0.95",
                                         "--gain-high",   "1.05",         "--seed",
                                         "2027",          "--out",        dir};
  Usage tiles = Spawn(make, dir + "/tiles.log");
  std::vector<std::string> files;
  for (int i = 0; i < set.rows * set.columns; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/tile_%02d.jpg", i);
    files.push_back(dir + name);
  }
  Usage ours, theirs;
  for (auto _ : state) {
    if (!tiles.ok) {
      state.SkipWithError("orv-stitchtiles failed");
      break;
    }
    std::vector<std::string> argv = {ORV_STITCH, "--rows", std::to_string(set.rows), "--out",
                                     dir + "/ours.jpg"};
    argv.insert(argv.end(), files.begin(), files.end());
    ours = Spawn(argv, dir + "/ours.log");
    theirs = OpenCV(files, dir + "/opencv.jpg");
    if (!ours.ok || !theirs.ok) {
      state.SkipWithError(!ours.ok ? "orv-stitch failed" : "OpenCV's stitcher failed");
      break;
    }
  }
  int mw = 0, mh = 0;
  std::ifstream log(dir + "/ours.log");
  for (std::string line; std::getline(log, line);)
    if (std::sscanf(line.c_str(), "orv-stitch: mosaic %d x %d", &mw, &mh) == 2) break;
  state.counters["ours_cpu_s"] = ours.cpu;
  state.counters["opencv_cpu_s"] = theirs.cpu;
  state.counters["ours_wall_s"] = ours.wall;
  state.counters["opencv_wall_s"] = theirs.wall;
  state.counters["ours_rss_MiB"] = ours.rssMiB;
  state.counters["opencv_rss_MiB"] = theirs.rssMiB;
  state.counters["mosaic_MiB"] = double(mw) * mh * 3 / (1024.0 * 1024.0);
  const std::string scene = dir + "/scene.png";
  if (ours.ok)
    state.counters["ours_psnr_db"] =
        InChild([&] { return BestShiftPsnr(Decode(dir + "/ours.jpg"), Decode(scene)); });
  if (theirs.ok) {
    const std::string pano = dir + "/opencv.jpg";
    state.counters["opencv_psnr_db"] =
        InChild([&] { return BestShiftPsnr(FilledPart(Decode(pano)), Decode(scene)); });
    state.counters["opencv_uncropped_psnr_db"] =
        InChild([&] { return BestShiftPsnr(Decode(pano), Decode(scene)); });
  }
  std::filesystem::remove_all(dir);
}

// The row (the CPU goal) and the grid (shown).
const bool kRegistered = [] {
  const struct {
    const char* name;
    TileSet set;
  } sets[] = {{"stitch_files_1x6_4000x3000", {1, 6, 4000, 3000, 0, 60}},
              {"stitch_files_2x3_1280x960", {2, 3, 1280, 960, 19, 19}}};
  for (const auto& s : sets)
    benchmark::RegisterBenchmark(s.name, Files, s.set)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  return true;
}();

}  // namespace

// The print pipeline as cupsd runs it, without a scheduler: pdftopdf |
// Tessel1, the driver running its rasteriser as its sub-filter, at 600 dpi
// on Letter, into a sink that keeps up.  Each process gets the variables
// cupsd sets (docs/cups-filter-contract.md).  Every row runs on two roads:
// "file", a file: device (/dev/null), where no printer answers; and "link",
// the road a user's USB or network queue takes: the driver behind the
// simulated printer's stand-in back end (tests/printer-sim), its output on
// a pipe the printer reads and its back and side channels answered, so the
// H840 reads its printer's status and halftones.
//
// The documents: the project's light sample five times over (a text page,
// then a photo page; the C620, contone), and, for both models (the C620 and
// the halftoning H840), the pages bench/make-pages.sh makes when the
// benchmark is built: a dense text page, a noisy full-page photo and a
// ten-page mix of both.
//
// FilterPipeline<row> is the whole job's wall time; its _reference the
// rasteriser alone (pdftopdf | rasteriser, with the options the driver gave
// it and the variables cupsd sets) on the same pages.  Both report the
// raster bytes per second, so their ratio is the rasteriser's wall time over
// the job's.  The counters give, from the usage blocks the driver logs, the
// driver's own CPU time per page and peak RSS beside its rasteriser's, the
// job's best wall time, and the best wall time of the rasteriser whose
// raster a plain reader takes through a pipe (the cost of moving the raster,
// without the driver's work): as it runs alone, and with the environment
// the driver gives it, which asks Ghostscript for the run-length coded
// stream.
//
// Beside the driver, Gutenprint's rastertogutenprint (an HP DeskJet 930C
// queue at 600 dpi) prints the same raster: the rasteriser's output with the
// options the driver gave it (RGB where the driver asks for RGBW, which
// Gutenprint does not read), whose header only names Gutenprint's index of
// its 600 dpi resolution (the field its queue's PPD sets); its CPU time per
// page is the counter gutenprint_cpu_s_per_page (-1 without Gutenprint).
//
// FilterPipelineSlowPrinter<row> runs the same job into a sink that takes
// about 4 MB/s (a printer slower than the driver) and, in the same
// iteration, into the fast sink: the driver's CPU time and peak RSS behind
// each, and the ratios of the slow to the fast.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs of each pipeline; the best is kept.  A shared machine's load moves
// single runs by a fifth or more.
constexpr int kRuns = 4;

// ORV_BENCH_SMALL (the test command's single run): every row prints the
// light sample once (two pages), one run each.
bool Small() {
  const char* small = std::getenv("ORV_BENCH_SMALL");
  return small != nullptr && *small != '\0';
}
constexpr char kDriver[] = ORV_DRIVER_BUNDLE "/Contents/MacOS/Tessel1";
constexpr char kPDFToPDF[] = "/usr/lib/cups/filter/pdftopdf";
constexpr char kGutenprint[] = "/usr/lib/cups/filter/rastertogutenprint.5.3";
constexpr char kGutenprintDrivers[] = "/usr/lib/cups/driver/gutenprint.5.3";
constexpr char kGutenprintModel[] = "gutenprint.5.3://hp-dj_930c/expert";
// The 600 dpi resolution's index in that queue's PPD (its cupsCompression).
constexpr std::uint32_t kGutenprint600dpi = 4;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RasterizerPath() {
  const char* path = std::getenv("ORV_RASTERIZER");
  return path != nullptr && *path != '\0' ? path : "/usr/lib/cups/filter/gstoraster";
}

// A stage of a pipeline: a program, or (no path) `copy` run in a child of
// this process from its standard input to its standard output.
struct Process {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> env;
  void (*copy)() = nullptr;
};

bool ReadAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies an uncompressed CUPS raster (version 3, little-endian) from
// standard input to standard output, each page header's cupsCompression
// set to Gutenprint's 600 dpi index; the pixels are untouched.  Exits 1 on
// any other stream.
[[noreturn]] void RasterForGutenprint() {
  constexpr std::size_t kHeader = 1796, kHeight = 256 + 30 * 4, kBytesPerLine = 256 + 34 * 4,
                        kCompression = 256 + 37 * 4;
  char sync[4];
  if (!ReadAll(0, sync, 4) || std::memcmp(sync, "3SaR", 4) != 0 || !WriteAll(1, sync, 4))
    ::_exit(1);
  std::vector<char> header(kHeader), rows(1 << 20);
  for (;;) {
    const ssize_t first = ::read(0, header.data(), 1);
    if (first == 0) ::_exit(0);
    if (first < 0 || !ReadAll(0, header.data() + 1, kHeader - 1)) ::_exit(1);
    std::uint32_t height = 0, bytesPerLine = 0;
    std::memcpy(&height, header.data() + kHeight, 4);
    std::memcpy(&bytesPerLine, header.data() + kBytesPerLine, 4);
    std::memcpy(header.data() + kCompression, &kGutenprint600dpi, 4);
    if (!WriteAll(1, header.data(), kHeader)) ::_exit(1);
    for (std::uint64_t left = std::uint64_t{height} * bytesPerLine; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, rows.size()));
      if (!ReadAll(0, rows.data(), n) || !WriteAll(1, rows.data(), n)) ::_exit(1);
      left -= n;
    }
  }
}

// Reads `input` to its end at about `bytesPerSecond`.
[[noreturn]] void PacedReader(int input, double bytesPerSecond) {
  std::vector<char> chunk(64 * 1024);
  const auto start = std::chrono::steady_clock::now();
  double taken = 0;
  for (;;) {
    const ssize_t n = ::read(input, chunk.data(), chunk.size());
    if (n <= 0) ::_exit(n == 0 ? 0 : 1);
    taken += static_cast<double>(n);
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::duration<double>(taken / bytesPerSecond)));
  }
}

// Runs the processes as a pipeline from `in` into /dev/null (or, with
// `sinkBytesPerSecond`, into a reader that takes that many bytes a second),
// each one's stderr into its own file; the wall time in seconds.  With
// `lastCPU`, the CPU seconds of the last stage.
double RunPipeline(const std::vector<Process>& stages, const std::string& in,
                   const std::vector<std::string>& logs, double sinkBytesPerSecond = 0,
                   double* lastCPU = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  int input = ::open(in.c_str(), O_RDONLY);
  std::vector<pid_t> children;
  int sink = -1;
  if (sinkBytesPerSecond > 0) {
    int paced[2] = {-1, -1};
    if (::pipe(paced) != 0) throw std::runtime_error("pipe");
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::close(paced[1]);
      PacedReader(paced[0], sinkBytesPerSecond);
    }
    ::close(paced[0]);
    sink = paced[1];
    children.push_back(reader);
  }
  for (std::size_t i = 0; i < stages.size(); ++i) {
    int next[2] = {-1, -1};
    const bool last = i + 1 == stages.size();
    if (!last && ::pipe(next) != 0) throw std::runtime_error("pipe");
    const int output = last ? (sink >= 0 ? sink : ::open("/dev/null", O_WRONLY)) : next[1];
    const pid_t child = ::fork();
    if (child == 0) {
      const int log = ::open(logs[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(126);
      ::close_range(3, ~0U, 0);
      if (stages[i].copy != nullptr) stages[i].copy();
      std::vector<const char*> argv{stages[i].path.c_str()};
      for (const std::string& arg : stages[i].args) argv.push_back(arg.c_str());
      argv.push_back(nullptr);
      std::vector<const char*> envp;
      for (const std::string& e : stages[i].env) envp.push_back(e.c_str());
      envp.push_back(nullptr);
      ::execve(argv[0], const_cast<char* const*>(argv.data()),
               const_cast<char* const*>(envp.data()));
      ::_exit(127);
    }
    children.push_back(child);
    ::close(input);
    ::close(output);
    input = next[0];
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    const pid_t child = children[i];
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // The paced reader comes first when there is one.
      const std::size_t stage = sinkBytesPerSecond > 0 ? i - 1 : i;
      throw std::runtime_error("a stage of the pipeline failed: " +
                               (i == 0 && sinkBytesPerSecond > 0
                                    ? std::string("the paced reader")
                                    : stages[stage].path + " (log " + logs[stage] + ")") +
                               ", status " + std::to_string(status));
    }
    if (lastCPU != nullptr && child == children.back()) {
      *lastCPU = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder of its own, removed at the end.
struct Folder {
  Folder() {
    char folder[] = "/tmp/orv-pipeline-bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
    path = folder;
  }
  ~Folder() { std::system(("rm -rf " + path).c_str()); }
  std::string path;
};

// What a row prints: the model (its base PPD) and the document, and the
// road the job takes.
struct Row {
  const char* model;  // "Tessel_C620" or "Tessel_H840"
  const char* page;   // "sample" (the light sample five times), "text", "photo" or "mix"
  int pages;
  double targetCPU;  // the driver's own CPU per page it aims at
  bool link;         // behind the simulated printer (a two-way link), else a file: device
};

// The document, the queue's PPD, and what cupsd gives each filter.
struct Job {
  explicit Job(const Row& row) : pages(Small() ? 2 : row.pages), targetCPU(row.targetCPU) {
    dir = folder.path;
    const std::string page = row.page;
    if (page == "sample" || Small()) {
      // Five copies of the sample (a text page, then a photo page) as one
      // document.
      document = dir + "/document.pdf";
      std::string command = "gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o " + document;
      for (int i = 0; i < pages / 2; ++i)
        command += " " ORV_SOURCE_DIR "/resources/samples/sample.pdf";
      if (std::system(command.c_str()) != 0)
        throw std::runtime_error("gs could not join the pages");
    } else {
      document = std::string(ORV_BENCH_PAGES "/") + (page == "text"    ? "dense-text.pdf"
                                                     : page == "photo" ? "noisy-photo.pdf"
                                                                       : "mix.pdf");
    }
    ppd = dir + "/queue.ppd";
    std::string const generate = std::string("ORV_ROOT=") + ORV_BUILD_ROOT + " " + kDriver +
                                 " '' " ORV_SOURCE_DIR "/resources/ppd/base/" + row.model +
                                 ".ppd > " + ppd + " 2>/dev/null";
    if (std::system(generate.c_str()) != 0) throw std::runtime_error("no PPD");
    // Gutenprint's queue, when Gutenprint is installed.
    if (::access(kGutenprint, X_OK) == 0 && ::access(kGutenprintDrivers, X_OK) == 0) {
      gutenprintPPD = dir + "/gutenprint.ppd";
      if (std::system((std::string(kGutenprintDrivers) + " cat " + kGutenprintModel + " > " +
                       gutenprintPPD + " 2>/dev/null")
                          .c_str()) != 0) {
        gutenprintPPD.clear();
      }
    }
    WriteScript();
  }

  // The simulated printer's script: no event, the printer ready.
  void WriteScript() const {
    std::ofstream(dir + "/printer.plist") << "<plist version=\"1.0\"><array/></plist>\n";
  }

  std::vector<std::string> Environment(const char* contentType) const {
    return {"PATH=/usr/bin:/bin", "ORV_ROOT=" ORV_BUILD_ROOT, "PPD=" + ppd,
            "DEVICE_URI=file:///dev/null", std::string("CONTENT_TYPE=") + contentType,
            "FINAL_CONTENT_TYPE=application/vnd.cups-orv", "PRINTER=orvbench", "CHARSET=utf-8",
            "LANG=en_US.UTF-8", "TMPDIR=" + dir, "CUPS_SERVERROOT=/etc/cups",
            "CUPS_DATADIR=/usr/share/cups", "CUPS_SERVER=/run/cups/cups.sock", "IPP_PORT=631",
            "ORV_RASTERIZER=" + RasterizerPath(),
            // The driver's threads as the run asks (else its own choice).
            std::string("ORV_THREADS=") +
                (std::getenv("ORV_THREADS") != nullptr ? std::getenv("ORV_THREADS") : "")};
  }
  Process PDFToPDF() const {
    return {kPDFToPDF, {"1", "bench", "bench", "1", "", document}, Environment("application/pdf")};
  }
  // The driver as the queue runs it: on a file: device, or behind the
  // simulated printer's back end (the job's bytes to the printer, which
  // records nothing; its answers on the back and side channels).
  Process Driver(bool link) const {
    std::vector<std::string> env = Environment("application/vnd.cups-pdf");
    if (!link) return {kDriver, {"1", "bench", "bench", "1", ""}, env};
    for (std::string& variable : env) {
      if (variable.rfind("DEVICE_URI=", 0) == 0)
        variable = "DEVICE_URI=socket://127.0.0.1:9100/?snmp=false";
    }
    return {ORV_PRINTER_SIM,
            {"backend", "--script", dir + "/printer.plist", "--record", "/dev/null", "--", kDriver,
             "1", "bench", "bench", "1", ""},
            env};
  }

  Folder folder;
  std::string dir, document, ppd, gutenprintPPD;
  int pages;
  double targetCPU;
  // What the driver gave its rasteriser: the options and the environment.
  std::string rasterizerOptions;
  std::vector<std::string> rasterizerEnvironment;
};

Job& TheJob(const Row& row) {
  static std::map<std::string, std::unique_ptr<Job>> jobs;
  std::unique_ptr<Job>& job =
      jobs[std::string(row.model) + "/" + row.page + (row.link ? "/link" : "/file")];
  if (job == nullptr) job = std::make_unique<Job>(row);
  return *job;
}

double Seconds(const std::string& text, const char* what) {
  std::smatch match;
  std::regex const line(std::string(what) + " time    used: (\\d+)\" (\\d+)'");
  if (!std::regex_search(text, match, line)) return -1;
  return std::stod(match[1]) + std::stod(match[2]) / 1e6;
}

long Kilobytes(const std::string& text) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("max  resident  size: (\\d+)"))) return -1;
  return std::stol(match[1]);
}

// The environment the driver logged for its rasteriser: the first run of
// "DEBUG: envp[i]=..." lines (the rasteriser logs its own Ghostscript's
// after them).
std::vector<std::string> LoggedEnvironment(const std::string& log) {
  std::vector<std::string> environment;
  std::regex const line("DEBUG: envp\\[(\\d+)\\]=\"(.*)\"\n");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    if (std::stoul((*it)[1]) != environment.size()) break;
    environment.push_back((*it)[2]);
  }
  return environment;
}

constexpr double kRasterBytesPerPage = 5100.0 * 6600 * 3;  // Letter, 600 dpi, RGB

void FilterPipeline(benchmark::State& state, const Row& row) {
  Job& job = TheJob(row);
  const std::vector<std::string> logs = {job.dir + "/pdftopdf.log", job.dir + "/driver.log"};
  // The machine is shared: other work only adds to a run's CPU time, so the
  // least of the runs is the driver's own figure; the most is shown beside
  // it, and the peak RSS is the largest of all runs.
  double leastCPU = 0, mostCPU = 0, rasterizerCPU = 0;
  long mostKilobytes = 0, rasterizerKilobytes = 0;
  double best = 0;
  double piped = 0, codedPiped = 0, gutenprintCPU = -1;
  for (auto _ : state) {
    const double wall = RunPipeline({job.PDFToPDF(), job.Driver(row.link)}, job.document, logs);
    state.SetIterationTime(wall);
    best = best == 0 ? wall : std::min(best, wall);
    std::string const driverLog = ReadFile(logs[1]);
    std::smatch match;
    if (std::regex_search(driverLog, match, std::regex("DEBUG: argv\\[5\\]=\"(.*)\"\n")))
      job.rasterizerOptions = match[1];
    job.rasterizerEnvironment = LoggedEnvironment(driverLog);
    // The driver's private temporary folder is gone with its job.
    for (std::string& variable : job.rasterizerEnvironment) {
      if (variable.rfind("TMPDIR=", 0) == 0) variable = "TMPDIR=" + job.dir;
    }
    if (job.rasterizerEnvironment.empty()) {
      state.SkipWithError("the driver logged no environment for its rasteriser");
      return;
    }
    // The driver's own block, and its rasteriser's (the child it reaped).
    std::size_t const own = driverLog.find("used, without its children:");
    std::size_t const child = driverLog.find(RasterizerPath() + ")  exited with no errors.");
    if (own == std::string::npos || child == std::string::npos) {
      state.SkipWithError("the driver logged no usage blocks");
      return;
    }
    std::string const ownBlock = driverLog.substr(own);
    std::string const childBlock =
        driverLog.substr(child, own > child ? own - child : std::string::npos);
    const double driverCPU = Seconds(ownBlock, "user  ") + Seconds(ownBlock, "system");
    if (leastCPU == 0 || driverCPU < leastCPU) {
      leastCPU = driverCPU;
      rasterizerCPU = Seconds(childBlock, "user  ") + Seconds(childBlock, "system");
      rasterizerKilobytes = Kilobytes(childBlock);
    }
    mostCPU = std::max(mostCPU, driverCPU);
    mostKilobytes = std::max(mostKilobytes, Kilobytes(ownBlock));
    // The rasteriser's raster taken by a reader that only reads it: what
    // moving the raster through a pipe costs without the driver.  Run
    // between the jobs, so both see the machine's load alike; once with the
    // variables cupsd sets, as the rasteriser runs alone, once as the driver
    // runs it (asking for the run-length coded stream).
    const auto intoPipe = [&](const std::vector<std::string>& environment) {
      return RunPipeline(
          {job.PDFToPDF(),
           {RasterizerPath(), {"1", "bench", "bench", "1", job.rasterizerOptions}, environment},
           {"/bin/cat", {}, job.Environment("application/vnd.cups-raster")}},
          job.document, {logs[0], job.dir + "/rasterizer.log", job.dir + "/cat.log"});
    };
    const double into = intoPipe(job.Environment("application/vnd.cups-pdf"));
    piped = piped == 0 ? into : std::min(piped, into);
    const double coded = intoPipe(job.rasterizerEnvironment);
    codedPiped = codedPiped == 0 ? coded : std::min(codedPiped, coded);
    // Gutenprint on the same raster (the least of the runs).
    if (!job.gutenprintPPD.empty()) {
      std::vector<std::string> gutenprintEnvironment =
          job.Environment("application/vnd.cups-raster");
      for (std::string& variable : gutenprintEnvironment) {
        if (variable.rfind("PPD=", 0) == 0) variable = "PPD=" + job.gutenprintPPD;
      }
      // Gutenprint reads no RGBW raster (the C620's): its pages are
      // rasterised in RGB, otherwise alike.
      std::string options = job.rasterizerOptions;
      const std::string rgbw = "ColorModel=\"RGBW\"";
      if (std::size_t const at = options.find(rgbw); at != std::string::npos)
        options.replace(at, rgbw.size(), "ColorModel=\"RGB\"");
      double cpu = 0;
      RunPipeline({job.PDFToPDF(),
                   {RasterizerPath(),
                    {"1", "bench", "bench", "1", options},
                    job.Environment("application/vnd.cups-pdf")},
                   {"", {}, {}, RasterForGutenprint},
                   {kGutenprint, {"1", "bench", "bench", "1", ""}, gutenprintEnvironment}},
                  job.document,
                  {logs[0], job.dir + "/rasterizer.log", job.dir + "/copy.log",
                   job.dir + "/gutenprint.log"},
                  0, &cpu);
      gutenprintCPU = gutenprintCPU < 0 ? cpu : std::min(gutenprintCPU, cpu);
    }
  }
  state.counters["driver_cpu_s_per_page"] = leastCPU / job.pages;
  state.counters["driver_cpu_most_s_per_page"] = mostCPU / job.pages;
  state.counters["driver_rss_MiB"] = static_cast<double>(mostKilobytes) / 1024;
  state.counters["rasterizer_cpu_s_per_page"] = rasterizerCPU / job.pages;
  state.counters["rasterizer_rss_MiB"] = static_cast<double>(rasterizerKilobytes) / 1024;
  state.counters["driver_cpu_target_s_per_page"] = job.targetCPU;
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * job.pages * kRasterBytesPerPage));
  state.counters["job_s"] = best;
  state.counters["rasterizer_into_pipe_s"] = piped;
  state.counters["rasterizer_coded_into_pipe_s"] = codedPiped;
  state.counters["gutenprint_cpu_s_per_page"] = gutenprintCPU < 0 ? -1 : gutenprintCPU / job.pages;
}

// The driver's CPU seconds and peak RSS (KiB) from its own usage block.
struct DriverUsage {
  double cpu = -1;
  long kilobytes = -1;
};

DriverUsage RunDriverJob(Job& job, bool link, double sinkBytesPerSecond) {
  const std::vector<std::string> logs = {job.dir + "/pdftopdf.log", job.dir + "/driver.log"};
  RunPipeline({job.PDFToPDF(), job.Driver(link)}, job.document, logs, sinkBytesPerSecond);
  std::string const driverLog = ReadFile(logs[1]);
  std::size_t const own = driverLog.find("used, without its children:");
  if (own == std::string::npos) return {};
  std::string const ownBlock = driverLog.substr(own);
  return {Seconds(ownBlock, "user  ") + Seconds(ownBlock, "system"), Kilobytes(ownBlock)};
}

void FilterPipelineSlowPrinter(benchmark::State& state, const Row& row) {
  Job& job = TheJob(row);
  constexpr double kPrinterBytesPerSecond = 4e6;
  // The least CPU of the runs (other work only adds to it), the largest RSS.
  DriverUsage slow, fast;
  const auto keep = [](DriverUsage& kept, const DriverUsage& run) {
    if (kept.cpu < 0 || run.cpu < kept.cpu) kept.cpu = run.cpu;
    kept.kilobytes = std::max(kept.kilobytes, run.kilobytes);
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const DriverUsage slowRun = RunDriverJob(job, row.link, kPrinterBytesPerSecond);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const DriverUsage fastRun = RunDriverJob(job, row.link, 0);
    if (slowRun.cpu < 0 || fastRun.cpu < 0) {
      state.SkipWithError("the driver logged no usage block");
      return;
    }
    keep(slow, slowRun);
    keep(fast, fastRun);
  }
  state.counters["slow_driver_cpu_s"] = slow.cpu;
  state.counters["fast_driver_cpu_s"] = fast.cpu;
  state.counters["slow_driver_rss_MiB"] = static_cast<double>(slow.kilobytes) / 1024;
  state.counters["fast_driver_rss_MiB"] = static_cast<double>(fast.kilobytes) / 1024;
}

void FilterPipeline_reference(benchmark::State& state, const Row& row) {
  Job& job = TheJob(row);
  const std::vector<std::string> logs = {job.dir + "/pdftopdf.log", job.dir + "/rasterizer.log"};
  for (auto _ : state) {
    state.SetIterationTime(RunPipeline({job.PDFToPDF(),
                                        {RasterizerPath(),
                                         {"1", "bench", "bench", "1", job.rasterizerOptions},
                                         job.Environment("application/vnd.cups-pdf")}},
                                       job.document, logs));
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * job.pages * kRasterBytesPerPage));
}

// The light sample (the figures of earlier runs; a file: device), then both
// models on the dense pages, each on both roads.  Behind the slow printer:
// the sample, and the single dense pages (the mix would take minutes at
// 4 MB/s).
const Row kSample = {"Tessel_C620", "sample", 10, 0.1, false};
const Row kRows[] = {
    {"Tessel_C620", "text", 1, 0.1, true},  {"Tessel_C620", "text", 1, 0.1, false},
    {"Tessel_C620", "photo", 1, 0.1, true}, {"Tessel_C620", "photo", 1, 0.1, false},
    {"Tessel_C620", "mix", 10, 0.1, true},  {"Tessel_C620", "mix", 10, 0.1, false},
    {"Tessel_H840", "text", 1, 0.2, true},  {"Tessel_H840", "text", 1, 0.2, false},
    {"Tessel_H840", "photo", 1, 0.2, true}, {"Tessel_H840", "photo", 1, 0.2, false},
    {"Tessel_H840", "mix", 10, 0.2, true},  {"Tessel_H840", "mix", 10, 0.2, false},
};

const bool kRegistered = [] {
  const auto add = [](const std::string& name, void (*run)(benchmark::State&, const Row&),
                      const Row& row, int runs) {
    benchmark::RegisterBenchmark(name.c_str(), run, row)
        ->UseManualTime()
        ->Iterations(Small() ? 1 : runs)
        ->Unit(benchmark::kSecond);
  };
  add("FilterPipeline", FilterPipeline, kSample, kRuns);
  add("FilterPipeline_reference", FilterPipeline_reference, kSample, kRuns);
  add("FilterPipelineSlowPrinter", FilterPipelineSlowPrinter, kSample, 2);
  for (const Row& row : kRows) {
    std::string const suffix =
        std::string(row.model + 7) + "_" + row.page + (row.link ? "_link" : "_file");
    add("FilterPipeline_" + suffix, FilterPipeline, row, kRuns);
    add("FilterPipeline_" + suffix + "_reference", FilterPipeline_reference, row, kRuns);
    if (row.pages == 1) {
      add("FilterPipelineSlowPrinter_" + suffix, FilterPipelineSlowPrinter, row, 2);
    }
  }
  return true;
}();

}  // namespace

// orv-stitch: stitches image files into a panorama through the stitch
// worker, with a console controller (with --workflow: runs a workflow on
// them as the automation host, Workflow.cpp). Progress goes to standard output, one
// line per callback; SIGINT is recorded by its handler and answered -10 at
// the next callback. At the end: frames, mosaic size, crop, bytes, seconds
// and peak RSS. Exit 0 (stitched), 1 (failed), 2 (a wrong command line) or
// 3 (cancelled).
//
// With ORV_STITCH_STEP set (tests), each progress line is followed by a
// wait for one byte on standard input, so a test can act between two
// callbacks.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "stitch/action/PanoStitch.h"
#include "stitch/action/PanoStitchController.h"
#include "tools/common/Arguments.h"
#include "tools/stitch/Workflow.h"

namespace {

// The command line picks one of two paths: with --workflow everything goes to RunWorkflow(), whose
// answer is the exit status; otherwise main() checks the arguments and drives the stitch worker
// itself. There the interrupt handler and the notification observer stand before Stitch() starts,
// because the call reports back while it runs, through ConsoleController and through
// notifications. Stitch()'s result tells success from the rest, and the name kept in Outcome then
// tells cancelled from failed.
constexpr orv::tools::Usage kUsage = {
    "orv-stitch",
    "usage: orv-stitch [--rows R] --out FILE FILES...\n"
    "       orv-stitch --workflow ID|DOCUMENT [--out FILE | --cancel-save] [--cancel-stitch]\n"
    "                  [--save-sheet-png PNG] [--go-on-after-failure] FILES...\n"
    "Stitches FILES (R rows of photographs, row by row; default 1) into the JPEG FILE;\n"
    "or runs the workflow on FILES as its automation host, the save panel answered\n"
    "with FILE or Cancel, the stitch's Cancel pressed as its panel comes up, the save\n"
    "sheet's picture written to PNG, an action's failure answered with go on (else stop).\n"};

// A signal handler may write little more than this type; so it sets the flag and Progress() does
// the printing, which is not allowed inside a handler.
volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) { gInterrupted = 1; }

// No size limit; the JPEG is written once at factor 0.95. (The photo
// actions' controller answers a limit, which writes at 0.9: textured
// tiles lose about 35 dB there, against 39.6 dB at 0.95.)
constexpr float kJpegFactor = 0.95f;
constexpr float kCompressionFactor = 0.75f;

// The setters for the preview path and the compression factor drop what they are given, so the two
// getters answer the constants above whatever was set before.
class ConsoleController : public orv::stitch::PanoStitchController {
 public:
  // The flag is tested first: once SIGINT has come, a callback prints no progress and does not
  // wait for a byte, but returns -10 at once. 0 lets the stitch go on.
  int Progress(int a, int b, int c, int d) override {
    if (gInterrupted != 0) {
      std::cout << "orv-stitch: interrupted: cancelling" << std::endl;
      return -10;
    }
    // std::endl matters here: on a pipe the output is buffered in blocks, and a parent waiting for
    // this line would wait forever while the read below blocks.
    std::cout << "orv-stitch: progress " << a << " " << b << " " << c << " " << d << std::endl;
    if (step_) {
      // Interrupted or not, the next callback answers.
      char byte = 0;
      (void)::read(STDIN_FILENO, &byte, 1);
    }
    return 0;
  }
  bool ValidateAndCreatePath(const std::string& folder) override {
    std::error_code error;
    // create_directories() returns false for a folder that already exists, so success is read from
    // the error code instead.
    std::filesystem::create_directories(folder, error);
    return !error;
  }
  void setImageRepresentation(const orv::stitch::PanoBitmap& bitmap) override { bitmap_ = bitmap; }
  void setPreviewImageFilePath(const std::string&) override {}
  void setCompressionFactor(float) override {}
  float compressionFactor() const override { return kCompressionFactor; }
  std::optional<float> GetCompressionFactor() override { return kJpegFactor; }

  const orv::stitch::PanoBitmap& bitmap() const { return bitmap_; }

 private:
  // Only the variable's presence counts: an empty value switches stepping on too.
  const bool step_ = std::getenv("ORV_STITCH_STEP") != nullptr;
  orv::stitch::PanoBitmap bitmap_;
};

// Keeps the name of the last notification received; empty until one arrives.
struct Outcome {
  std::string name;
  void On(const NSNotification& n) { name = n.name; }
};

// The returned function writes through the reference, so the int must outlive Parse(). An empty
// string accepts the value, any other is the message, and a refused value leaves the int alone.
orv::tools::Arguments::Take Rows(int& out) {
  return [&out](const std::string& v) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // "3x" stops at the x and is refused. A number too big for long comes back as LONG_MAX and
    // fails the upper bound, so the cast below cannot overflow.
    if (v.empty() || *end != '\0' || n < 1 || n > 64) return "not a row count from 1 to 64: " + v;
    out = static_cast<int>(n);
    return std::string();
  };
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 1;
  std::string out;
  std::vector<std::string> files;
  std::string workflow;
  bool cancelSave = false;
  bool cancelStitch = false;
  bool goOn = false;
  std::string saveSheetPicture;
  orv::tools::Arguments args;
  args.Value("--rows", Rows(rows))
      .Once()
      .Text("--out", out)
      .Once()
      .Text("--workflow", workflow)
      .Once()
      .Flag("--cancel-save", cancelSave)
      .Flag("--cancel-stitch", cancelStitch)
      .Flag("--go-on-after-failure", goOn)
      .Text("--save-sheet-png", saveSheetPicture)
      .Once()
      .Words(files);
  if (const orv::tools::Fault fault = args.Parse({argv + 1, argv + argc}))
    return kUsage.Refuse(std::cerr, fault.message);
  if (!workflow.empty()) {
    if (cancelSave && !out.empty()) return kUsage.Refuse(std::cerr, "--out or --cancel-save");
    // The braces follow the member order of WorkflowRun. --cancel-save gives answerSave true with
    // no path, --out gives true with the path set below, and neither leaves the panel unanswered.
    orv::stitchtool::WorkflowRun run{
        workflow, cancelSave || !out.empty(), std::nullopt, files, cancelStitch, saveSheetPicture};
    if (!out.empty()) run.save = out;
    run.goOn = goOn;
    return orv::stitchtool::RunWorkflow(run);
  }
  // From here on it is a plain stitch; options that mean something only to a workflow are refused
  // rather than silently ignored.
  if (cancelSave) return kUsage.Refuse(std::cerr, "--cancel-save is for --workflow");
  if (cancelStitch) return kUsage.Refuse(std::cerr, "--cancel-stitch is for --workflow");
  if (goOn) return kUsage.Refuse(std::cerr, "--go-on-after-failure is for --workflow");
  if (!saveSheetPicture.empty())
    return kUsage.Refuse(std::cerr, "--save-sheet-png is for --workflow");
  if (out.empty()) return kUsage.Refuse(std::cerr, "--out is needed");
  if (files.empty()) return kUsage.Refuse(std::cerr, "no files to stitch");
  // Rows() admits nothing below 1, so the remainder is defined. Five files in 2 rows leave 1 and
  // are refused; six make 3 columns.
  if (files.size() % static_cast<std::size_t>(rows) != 0)
    return kUsage.Refuse(std::cerr, std::to_string(files.size()) + " files do not fill " +
                                        std::to_string(rows) + " rows");

  // The flags stay zero, without SA_RESTART, so a SIGINT also ends a blocked read() in Progress()
  // instead of resuming it.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);

  const auto start = std::chrono::steady_clock::now();
  auto controller = std::make_shared<ConsoleController>();
  auto outcome = std::make_shared<Outcome>();
  // One observer takes all three names, registered before the stitch so that none is posted
  // unheard.
  for (const char* name :
       {orv::stitch::kStitchDoneNotification, orv::stitch::kStitchFailedNotification,
        orv::stitch::kStitchCancelledNotification})
    NSNotificationCenter::DefaultCenter().AddObserver(outcome, &Outcome::On,
                                                      std::optional<std::string>(name));
  auto worker = std::make_shared<orv::stitch::PanoStitch>();
  const int columns = static_cast<int>(files.size()) / rows;
  if (!worker->InitStitchParams(columns, rows, static_cast<int>(files.size()), files, out))
    std::cerr << "orv-stitch: a path is too long (259 bytes at most)" << std::endl;
  const int result = worker->Stitch(*controller);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  if (result != 0) {
    // A cancelled and a failed stitch both give a nonzero result; only the notification's name
    // tells them apart.
    const bool cancelled = outcome->name == orv::stitch::kStitchCancelledNotification;
    std::cout << "orv-stitch: " << (cancelled ? "cancelled" : "failed") << " (" << outcome->name
              << ") after " << seconds << " s" << std::endl;
    return cancelled ? 3 : 1;
  }
  // Zeroed first, so a failed stat() reports 0 bytes and not garbage.
  struct stat st {};
  ::stat(out.c_str(), &st);
  // Linux gives ru_maxrss in KiB: 524288 / 1024 prints as 512 MiB.
  std::cout << "orv-stitch: frames " << files.size() << " (" << rows << " x " << columns << ")\n"
            << "orv-stitch: mosaic " << worker->mosaicWidth() << " x " << worker->mosaicHeight()
            << "\n"
            << "orv-stitch: crop " << worker->croppedWidth() << " x " << worker->croppedHeight()
            << "\n"
            << "orv-stitch: wrote " << out << ", " << st.st_size << " bytes\n"
            << "orv-stitch: " << seconds << " s, peak RSS " << usage.ru_maxrss / 1024.0 << " MiB"
            << std::endl;
  return 0;
}

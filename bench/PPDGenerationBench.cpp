// PPD generation of every shipped model from a base PPD (construction, which
// loads the model files, and the run), beside what a PPD reader does with
// the same output in the same run: ppdOpenFile, ppdMarkDefaults and
// ppdConflicts.  Each line gives the generation time, the reference time
// and their ratio.
#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/ppd/generator/APPDGenerator.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

const std::string kExecutable = std::string(ORV_DRIVER_BUNDLE) + "/Contents/MacOS/Tessel1";

std::string TempFile(const char* tag, const std::string& text) {
  const std::string path =
      std::string("/tmp/ppdgen-bench-") + tag + "-" + std::to_string(::getpid());
  std::ofstream(path) << text;
  return path;
}

std::string Generate(const std::string& base) {
  AStringTable table;
  AStreamWarningsProxy sink(true);
  sink.SetQuiet(true);
  APPDGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(), AOrvString(base.c_str()),
                          table, sink);
  std::ostringstream out;
  if (generator.Run(out) != 0) return std::string();
  return out.str();
}

void Generation(benchmark::State& state, const char* model, const char* body) {
  ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  const std::string base = TempFile(
      "base", std::string("*PPD-Adobe: \"4.3\"\n*OrvProductName: \"") + model + "\"\n" + body);
  const std::string first = Generate(base);
  if (first.empty()) {
    state.SkipWithError("generation failed");
    return;
  }
  const std::string output = TempFile("out", first);
  double generation = 0, reference = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Generate(base));
    auto middle = std::chrono::steady_clock::now();
    ppd_file_t* ppd = ppdOpenFile(output.c_str());
    ppdMarkDefaults(ppd);
    benchmark::DoNotOptimize(ppdConflicts(ppd));
    ppdClose(ppd);
    auto end = std::chrono::steady_clock::now();
    generation += std::chrono::duration<double>(middle - start).count();
    reference += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["generation_ms"] = 1000 * generation / n;
  state.counters["reference_ms"] = 1000 * reference / n;
  state.counters["ratio"] = reference > 0 ? generation / reference : 0;
  ::unlink(base.c_str());
  ::unlink(output.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(Generation, C620_12_languages, "Tessel_C620",
                  "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, C620_12, "Tessel_C620", "*cupsVersion: 1.2\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, C620_11, "Tessel_C620", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, H840_12_languages, "Tessel_H840",
                  "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, H840_12, "Tessel_H840", "*cupsVersion: 1.2\n")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, H840_11, "Tessel_H840", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

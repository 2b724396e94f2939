// PPD generation (construction, which loads the model files, and the run)
// of every shipped model and base PPD, and of a synthetic model of 300
// sizes, 40 media types, 12 sources and 8 qualities.  Each case
// "PPDGeneration/<case>" is paired with "PPDGeneration/<case>_reference":
// what a PPD reader does with the same output in the same run,
// ppdOpenFile, ppdMarkDefaults and ppdConflicts.
#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/ppd/generator/APPDGenerator.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using com_orv_cups_tessel1_util_1_0::AOrvString;
namespace fs = std::filesystem;

namespace {

const std::string kBundle = ORV_DRIVER_BUNDLE;
const std::string kExecutable = kBundle + "/Contents/MacOS/Tessel1";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/ppdgen-bench-XXXXXX";
    return std::string(::mkdtemp(pattern.data()));
  }();
  return folder;
}

std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = Folder() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// ---------------------------------------------------------------------------
// The synthetic model: Tessel_C620 with clones of its Letter size, its Plain
// type (every clone a plain paper of the same renderer tables), its Tray1
// source and its normal quality.

// The end of the element `tag` that starts at `at`.
std::size_t BlockEnd(const std::string& text, std::size_t at, const std::string& tag) {
  const std::size_t end = text.find("</" + tag + ">", at);
  return end == std::string::npos ? end : end + tag.size() + 3;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The element renamed (its own tags only: the blocks cloned hold no
// element of the same name).
std::string Renamed(std::string block, const std::string& from, const std::string& to) {
  block = ReplaceAll(block, "<" + from + ">", "<" + to + ">");
  block = ReplaceAll(block, "<" + from + " ", "<" + to + " ");
  return ReplaceAll(block, "</" + from + ">", "</" + to + ">");
}

// Adds clones of the first block `tag` inside the section, right after it.
void CloneInSection(std::string& text, const std::string& section, const std::string& tag,
                    const std::vector<std::string>& names,
                    const std::function<std::string(std::string, std::size_t)>& edit) {
  const std::size_t from = text.find("<" + section + ">");
  const std::size_t at = text.find("<" + tag + ">", from);
  const std::size_t end = BlockEnd(text, at, tag);
  const std::string block = text.substr(at, end - at);
  std::string clones;
  for (std::size_t i = 0; i < names.size(); ++i)
    clones += "\n        " + edit(Renamed(block, tag, names[i]), i);
  text.insert(end, clones);
}

std::vector<std::string> Names(const char* prefix, std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i + 1));
  return names;
}

// The normal quality (4) gets four siblings; every element named "normal"
// gets its clones beside it, and the quality's own number follows.
const char* const kExtraQualities[] = {"bench-q5", "bench-q6", "bench-q7", "bench-q9"};
const char* const kExtraQualityNumbers[] = {"5", "6", "7", "9"};

std::string WithExtraQualities(const std::string& text) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find("<normal"); at != std::string::npos;
       at = text.find("<normal", done)) {
    const char next = text[at + 7];
    if (next != '>' && next != ' ') {
      out += text.substr(done, at + 7 - done);
      done = at + 7;
      continue;
    }
    const std::size_t end = BlockEnd(text, at, "normal");
    const std::string element = text.substr(at, end - at);
    out += text.substr(done, end - done);
    for (std::size_t q = 0; q < 4; ++q) {
      std::string clone = Renamed(element, "normal", kExtraQualities[q]);
      clone = ReplaceAll(clone, ">4<", std::string(">") + kExtraQualityNumbers[q] + "<");
      out += "\n" + clone;
    }
    done = end;
  }
  return out + text.substr(done);
}

// Writes a bundle whose model folder holds the synthetic model "Tessel_BX";
// gives its executable (a link to the built one).
std::string SyntheticBundle() {
  const std::string contents = Folder() + "/Bench.driver/Contents";
  fs::create_directories(contents + "/MacOS");
  fs::create_directories(contents + "/Resources/XMLData/Printers");
  fs::create_symlink(kExecutable, contents + "/MacOS/Tessel1");
  fs::create_symlink(kBundle + "/Contents/Info.plist", contents + "/Info.plist");
  for (const char* lproj : {"English.lproj", "fr.lproj", "de.lproj"})
    fs::create_symlink(kBundle + "/Contents/Resources/" + lproj, contents + "/Resources/" + lproj);
  std::string text = ReadFile(kBundle + "/Contents/Resources/XMLData/Printers/Tessel_C620.xml");
  text = ReplaceAll(text, "Tessel_C620", "Tessel_BX");
  text = ReplaceAll(text, "Tessel C620", "Tessel BX");
  text = WithExtraQualities(text);
  // 11 + 289 sizes of distinct dimensions.
  CloneInSection(
      text, "media-sizes", "Letter", Names("BenchSize", 289), [](std::string block, std::size_t i) {
        block = ReplaceAll(
            block, "<ppd-name>Letter<",
            std::string("<ppd-name>BenchSize").append(std::to_string(i + 1)).append("<"));
        block = ReplaceAll(block, ">20400<",
                           std::string(">").append(std::to_string(7200 + 40 * i)).append("<"));
        return ReplaceAll(block, ">26400<",
                          std::string(">").append(std::to_string(12000 + 60 * i)).append("<"));
      });
  // 5 + 35 types, 3 + 9 sources.
  CloneInSection(text, "media-types", "Plain", Names("BenchType", 35),
                 [](std::string block, std::size_t) { return block; });
  CloneInSection(text, "media-sources", "Tray1", Names("BenchSource", 9),
                 [](std::string block, std::size_t) { return block; });
  std::ofstream(contents + "/Resources/XMLData/Printers/Tessel_BX.xml") << text;
  return contents + "/MacOS/Tessel1";
}

// ---------------------------------------------------------------------------

std::string Generate(const std::string& executable, const std::string& base) {
  AStringTable table;
  AStreamWarningsProxy sink(true);
  sink.SetQuiet(true);
  APPDGenerator generator(AOrvString(executable.c_str()), AOrvString(), AOrvString(base.c_str()),
                          table, sink);
  std::ostringstream out;
  if (generator.Run(out) != 0) return std::string();
  return out.str();
}

struct Case {
  std::string name, model, body, executable;
  bool gzip;
  std::string base, output;  // written at the first use
  bool tried = false;
};

// Writes the case's base PPD and generates it once: its output is the
// reference's input.  False when the generation failed.
bool Prepare(Case& c) {
  if (!c.tried) {
    c.tried = true;
    if (c.executable.empty()) {
      static const std::string synthetic = SyntheticBundle();
      c.executable = synthetic;
    }
    const std::string base = "*PPD-Adobe: \"4.3\"\n*OrvProductName: \"" + c.model + "\"\n" + c.body;
    if (c.gzip) {
      c.base = Folder() + "/" + c.name + ".base.ppd.gz";
      gzFile gz = gzopen(c.base.c_str(), "wb");
      gzwrite(gz, base.data(), static_cast<unsigned>(base.size()));
      gzclose(gz);
    } else {
      c.base = TempFile(c.name + ".base.ppd", base);
    }
    try {
      const std::string text = Generate(c.executable, c.base);
      if (!text.empty()) c.output = TempFile(c.name + ".ppd", text);
    } catch (const std::exception&) {
    }
  }
  return !c.output.empty();
}

void Generation(benchmark::State& state, Case* c) {
  if (!Prepare(*c)) {
    state.SkipWithError("generation failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Generate(c->executable, c->base));
}

// The number of choices of each option that the synthetic model grows
// (checked, so that the figure is of the model it names).
const char* const kGrownOptions[] = {"PageSize", "MediaType", "OrvPaperSource", "OutputMode"};
const int kSyntheticChoices[] = {300, 40, 12, 8};

void Reference(benchmark::State& state, Case* c) {
  if (!Prepare(*c)) {
    state.SkipWithError("generation failed");
    return;
  }
  ppd_file_t* file = ppdOpenFile(c->output.c_str());
  if (file == nullptr) {
    state.SkipWithError("the output does not open");
    return;
  }
  bool asGrown = true;
  for (std::size_t i = 0; i < std::size(kGrownOptions); ++i) {
    const ppd_option_t* option = ppdFindOption(file, kGrownOptions[i]);
    const int choices = option != nullptr ? option->num_choices : 0;
    asGrown = asGrown && choices == kSyntheticChoices[i];
  }
  ppdClose(file);
  if (c->model == "Tessel_BX" && !asGrown) {
    state.SkipWithError("the synthetic model lost choices");
    return;
  }
  for (auto _ : state) {
    ppd_file_t* ppd = ppdOpenFile(c->output.c_str());
    ppdMarkDefaults(ppd);
    benchmark::DoNotOptimize(ppdConflicts(ppd));
    ppdClose(ppd);
  }
}

struct BaseCase {
  const char* label;
  const char* body;
  bool gzip;
};
const BaseCase kBaseCases[] = {
    {"12_languages", "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n", false},
    {"12", "*cupsVersion: 1.2\n", false},
    {"11", "", false},
    {"12_languages_gzip", "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n", true},
    {"12_reasons", "*cupsVersion: 1.2\n*cupsIPPReason com.orv-x/Text: \"help\"\n", false},
    {"12_system_profile", "*cupsVersion: 1.2\n*OrvICCProfileId 1: \"\"\n", false},
};

// Registers each case's pair.
const bool kRegistered = [] {
  ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  struct Model {
    const char* label;
    const char* name;
    std::string executable;  // "": the synthetic bundle
  };
  const Model models[] = {{"C620", "Tessel_C620", kExecutable},
                          {"H840", "Tessel_H840", kExecutable},
                          {"Synthetic_300x40x12x8", "Tessel_BX", ""}};
  for (const Model& model : models) {
    for (const BaseCase& b : kBaseCases) {
      const std::string name = std::string(model.label) + "_" + b.label;
      auto* c = new Case{name, model.name, b.body, model.executable, b.gzip, "", "", false};
      benchmark::RegisterBenchmark(("PPDGeneration/" + name).c_str(), Generation, c)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("PPDGeneration/" + name + "_reference").c_str(), Reference, c)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // The folder is made before the handler is set, so it outlives it.
  Folder();
  std::atexit([] { fs::remove_all(Folder()); });
  return true;
}();

}  // namespace

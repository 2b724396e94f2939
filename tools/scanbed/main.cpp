// orv-scanbed: writes a generated scan bed and its ground truth (README.md).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/scan/ScanBeds.h"
#include "tools/common/Arguments.h"

namespace {

namespace si = orv_scan_images;

// The usage text: the common options, then every kind with its own.
std::string HelpText() {
  std::string text =
      "usage: orv-scanbed KIND OUT.png [--seed N] [--resolution DPI] [--skew DEG]\n"
      "         [--depth 8|16] [--size W,H] [kind options]\n"
      "Writes OUT.png and OUT.png.truth.plist (lengths in 1/300 inch).\n"
      "  --seed N          the noise's seed (default 1)\n"
      "  --resolution DPI  the picture's resolution (default 300)\n"
      "  --skew DEG        the page's turn, counter-clockwise (page)\n"
      "  --depth 8|16      bits per sample (default 8)\n"
      "  --size W,H        the picture's size in inches (default the bed, a page Letter)\n"
      "kinds:\n";
  for (const si::KindInfo& k : si::Kinds()) {
    text += std::string("  ") + k.name + ": " + k.summary + "\n";
    for (const si::KindOption& o : k.options) {
      // An option whose value text is empty is a flag, so no space is printed for a value.
      text += std::string("    --") + o.name + (*o.value != '\0' ? " " : "") + o.value + "  " +
              o.help + "\n";
    }
  }
  return text;
}

// The number `text` into `out`; empty, else "`what` is a number".
std::string Number(const std::string& text, const char* what, double& out) {
  char* end = nullptr;
  // strtod sets errno only on failure, so an older value must be cleared first.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "3x" leaves end at the x and is refused, and "1e999" is
  // refused through errno as out of range. On refusal out is left untouched.
  if (text.empty() || *end != '\0' || errno != 0) return std::string(what) + " is a number";
  out = v;
  return {};
}

// The options after KIND and OUT into `options`: the common ones, then the
// kind's own (a flag, or a value kept as given; the first one given of a
// kind's option counts).
orv::tools::Fault ParseOptions(const si::KindInfo& kind, const std::vector<std::string>& words,
                               si::BedOptions& options) {
  orv::tools::Arguments arguments;
  // NAME N: a number handed to `store`.
  const auto number = [&arguments](const char* name, auto store) {
    // The inner function takes name and store by copy, because Parse calls it after this call to
    // number has returned.
    arguments.Value(name, [name, store](const std::string& value) {
      double v = 0;
      std::string fault = Number(value, name, v);
      if (fault.empty()) store(v);
      return fault;
    });
  };
  // The cast drops a fraction, so --seed 2.7 gives seed 2.
  number("--seed", [&options](double v) { options.seed = static_cast<std::uint64_t>(v); });
  number("--resolution", [&options](double v) { options.resolution = v; });
  number("--skew", [&options](double v) { options.skew = v; });
  number("--depth", [&options](double v) { options.depth = static_cast<int>(v); });
  arguments.Value("--size", [&options](const std::string& value) -> std::string {
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) return "--size is W,H in inches";
    // The split is at the first comma: "8.5,11" gives width 8.5 and height 11, while "1,2,3" is
    // refused because "2,3" is no number. A width may already be stored when the height is
    // refused, but main then makes no bed from the options.
    std::string fault = Number(value.substr(0, comma), "--size", options.width);
    return fault.empty() ? Number(value.substr(comma + 1), "--size", options.height) : fault;
  });
  // Flag is handed a reference to the last element, and a deque keeps such references valid as
  // more are pushed. A vector<bool> has no bool to refer to.
  std::deque<bool> flags;  // the kind's flags, in the order of its options
  for (const si::KindOption& o : kind.options) {
    const std::string name = std::string("--") + o.name;
    if (*o.value == '\0') {
      flags.push_back(false);
      arguments.Flag(name.c_str(), flags.back());
    } else {
      arguments.Value(name.c_str(), [&options, &o](const std::string& value) {
        options.values.emplace(o.name, value);
        return std::string();
      });
    }
  }
  const orv::tools::Fault fault = arguments.Parse(words);
  std::size_t flag = 0;
  for (const si::KindOption& o : kind.options) {
    // Here flag counts only the flag options, since && skips flags[flag++] for the others, so it
    // stays in step with the pushes above. This must follow Parse, which sets the flags.
    if (*o.value == '\0' && flags[flag++]) options.values.emplace(o.name, "");
  }
  return fault;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string help = HelpText();
  // usage is given a pointer into help, so help must outlive it.
  const orv::tools::Usage usage{"orv-scanbed", help.c_str()};
  const std::vector<std::string> words(argv + 1, argv + argc);
  // All the words are searched before any check, so --help works alone and after a wrong kind.
  for (const std::string& word : words) {
    if (word == "--help") {
      std::cout << help;
      return 0;
    }
  }
  if (words.size() < 2) return usage.Refuse(std::cerr, "a kind and an output file are needed");
  const std::string& kind = words[0];
  const std::string& out = words[1];
  const si::KindInfo* info = si::FindKind(kind);
  if (info == nullptr) return usage.Refuse(std::cerr, "unknown kind \"" + kind + "\"");
  si::BedOptions options;
  const std::vector<std::string> rest(words.begin() + 2, words.end());
  if (const orv::tools::Fault fault = ParseOptions(*info, rest, options))
    return usage.Refuse(std::cerr, fault.message);
  try {
    // A value that ParseOptions let through may still be refused here: "target OUT.png --field
    // waves" parses, then ends with status 1, whereas a refused command line gives 2.
    const si::Bed bed = si::MakeBed(kind, options);
    si::WriteBed(bed, out, options);
  } catch (const si::BedError& e) {
    std::fprintf(stderr, "orv-scanbed: %s\n", e.what());
    return 1;
  }
  return 0;
}

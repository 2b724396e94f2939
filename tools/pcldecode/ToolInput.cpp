/*
 * Turns a mode's command line into the bytes of its input. ModeInput runs the steps: ParseMode
 * collects the FILE and the options, Refuse reports a bad line, and ReadInput loads the file or
 * standard input. Between the steps an empty message means success.
 */
#include "tools/pcldecode/ToolInput.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace pcldecode {

// The function returned keeps the `name` pointer and a reference to `out`, so both must last until
// parsing is done. `out` changes only for a valid count and otherwise keeps its default.
orv::tools::Arguments::Take Count(const char* name, std::size_t& out) {
  return [name, &out](const std::string& text) -> std::string {
    char* end = nullptr;
    unsigned long long const value = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0' || value == 0 || value > (1u << 24)) {
      return std::string(name) + " is a whole number from 1 to " + std::to_string(1u << 24);
    }
    out = static_cast<std::size_t>(value);
    return {};
  };
}

// Needs `first` to be no greater than argc, which modes with a DIR ensure by checking argc
// beforehand. The word handler refers to `path`, which must exist while Parse runs.
std::string ParseMode(orv::tools::Arguments& arguments, int argc, char** argv, int first,
                      std::optional<std::string>& path) {
  arguments.Words([&path](const std::string& word) -> std::string {
    if (path) return "one FILE at most: " + word + " after " + *path;
    path = word;
    return {};
  });
  return arguments.Parse(std::vector<std::string>(argv + first, argv + argc)).message;
}

int Refuse(const char* usage, const std::string& message) {
  return orv::tools::Usage{"orv-pcldecode", usage}.Refuse(std::cerr, message);
}

std::optional<std::string> ModeInput(orv::tools::Arguments& arguments, int argc, char** argv,
                                     int first, const char* usage, int& status) {
  std::optional<std::string> path;
  const std::string wrong = ParseMode(arguments, argc, argv, first, path);
  if (!wrong.empty()) {
    status = Refuse(usage, wrong);
    return std::nullopt;
  }
  // Set ahead of the read, for a file that cannot be opened; the caller looks at `status` only
  // when nothing is returned.
  status = 1;
  return ReadInput(path);
}

std::optional<std::string> ReadInput(const std::optional<std::string>& path) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path) {
    file.open(*path, std::ios::binary);
    if (!file) {
      Fail("cannot open " + *path);
      return std::nullopt;
    }
    in = &file;
  }
  // Empty input gives an empty string, which callers can tell from the nullopt of a failed open.
  return std::string((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
}

int Fail(const std::string& what) {
  std::cerr << "orv-pcldecode: " << what << "\n";
  return 1;
}

// Flushing first brings out write errors still hidden by buffering, so a full disk does not end as
// success.
int Finish(int status) {
  std::cout.flush();
  return std::cout ? status : 1;
}

}  // namespace pcldecode

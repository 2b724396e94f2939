#pragma once
// The command line of orv-pcldecode's modes and what they share: after the
// mode word (and the DIR of a mode that takes one) come the mode's options
// and at most one FILE, the input, standard input without it.  Each mode
// names the options it takes; anything else is a usage error.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pcldecode {

class ToolArguments {
 public:
  // `NAME COUNT`: a whole number from 1 to 2^24 into `out`.
  ToolArguments& Count(const char* name, std::size_t& out);
  // `NAME TEXT` into `out` (the last one given counts).
  ToolArguments& Text(const char* name, std::string& out);
  // `NAME TEXT`, as often as given: each one added to `out`.
  ToolArguments& Texts(const char* name, std::vector<std::string>& out);
  // `NAME` alone sets `out`.
  ToolArguments& Flag(const char* name, bool& out);

  // Reads argv[first] to argv[argc - 1]: the options named above and at most
  // one FILE (a word not starting with "--").  False on anything else, an
  // option without its value or a bad COUNT.
  bool Parse(int argc, char** argv, int first);
  // The FILE given, or null.
  const char* Path() const { return fPath; }

 private:
  struct AOption {
    std::string name;
    // Takes the value (a flag: null); false when it is bad.
    std::function<bool(const char*)> take;
    bool valued;
  };
  std::vector<AOption> fOptions;
  const char* fPath = nullptr;
};

// The whole of the file at `path`, or of standard input when `path` is null;
// nothing when the file cannot be opened (said on standard error).
std::optional<std::string> ReadInput(const char* path);

// Says "orv-pcldecode: `what`" on standard error; gives the exit status 1.
int Fail(const std::string& what);

// Flushes standard output: `status`, or 1 when the output could not be
// written.
int Finish(int status);

}  // namespace pcldecode

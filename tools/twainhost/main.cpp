// orv-twainhost --source PATH [--mech native|memory|file] [--out FILE]
#include "tools/twainhost/TwainHost.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orv::twainhost::HostOptions options;
  const std::string wrong = orv::twainhost::ParseHostOptions(arguments, options);
  if (!wrong.empty()) {
    std::fprintf(stderr,
                 "orv-twainhost: %s\n"
                 "usage: orv-twainhost --source PATH [--mech native|memory|file] [--out FILE]\n",
                 wrong.c_str());
    return 2;
  }
  // A line at a time: whoever reads the output follows the session.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int status = orv::twainhost::RunHost(options, stdout);
  std::fflush(stdout);
  return status;
}

// orv-twainhost --source PATH [--mech native|memory|file] [--out FILE]
#include "tools/common/Arguments.h"
#include "tools/twainhost/TwainHost.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr orv::tools::Usage kUsage{
    "orv-twainhost",
    "usage: orv-twainhost --source PATH [--mech native|memory|file] [--out FILE]\n"};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orv::twainhost::HostOptions options;
  const std::string wrong = orv::twainhost::ParseHostOptions(arguments, options);
  if (!wrong.empty()) return kUsage.Refuse(std::cerr, wrong);
  // A line at a time: whoever reads the output follows the session.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int status = orv::twainhost::RunHost(options, stdout);
  std::fflush(stdout);
  return status;
}

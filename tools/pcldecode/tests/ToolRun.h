#pragma once
// The orv-pcldecode executable run as a user runs it, in a private folder
// that goes with the test: the input written to a file that ends the
// command line, the standard output read back, the exit status returned.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempFolder.h"

namespace pcldecode_test {

class ToolRun : public testing::Test {
 protected:
  // Runs the tool with `arguments` (words for the shell) on `input`; its
  // standard output is in `output`.
  int Run(const std::string& input, const std::string& arguments, std::string& output) {
    return RunOn(arguments + " '" + fFolder.Write("in", input) + "'", output);
  }
  // Runs the tool with `arguments` alone.
  int RunOn(const std::string& arguments, std::string& output) {
    std::string const out = fFolder.PathOf("out");
    std::string const command = std::string(ORV_BINARY_DIR "/tools/pcldecode/orv-pcldecode ") +
                                arguments + " > '" + out + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream result(out, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  orv_test::TempFolder fFolder{"orv-pcldecode"};
  std::string const fDir = fFolder.Path();
};

}  // namespace pcldecode_test

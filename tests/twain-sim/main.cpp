// orv-twain-sim SCRIPT: plays the TWAIN data source's side of a script
// against the scanning application of this user (README.md).
#include "tests/twain-sim/TwainSim.h"

#include <cstdio>

// Reads the script, plays it and prints one line for each step with its failed expectations
// beneath, then the port messages. The exit status is 0 when all expectations held, 1 when one
// failed, and 2 when the command line or the script cannot be used.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-twain-sim SCRIPT\n");
    return 2;
  }
  std::string error;
  const auto script = orv::twainsim::ReadScript(argv[1], error);
  if (!script) {
    std::fprintf(stderr, "orv-twain-sim: %s\n", error.c_str());
    return 2;
  }
  const auto outcomes = orv::twainsim::Play(*script);
  bool held = true;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto& step = script->steps[i];
    const auto& outcome = outcomes[i];
    std::printf("%zu DG 0x%x DAT 0x%x MSG 0x%x -> result %u, data size %u, image %u bytes\n", i + 1,
                static_cast<unsigned>(step.dg), step.dat, step.msg, outcome.record.Result,
                static_cast<unsigned>(outcome.record.sizeofpData),
                static_cast<unsigned>(outcome.image.size()));
    for (const auto& failure : outcome.failures) std::printf("  FAILED: %s\n", failure.c_str());
    held = held && outcome.failures.empty();
  }
  // Each outcome lists the messages received so far, so the last one's list covers the whole run.
  if (!outcomes.empty()) {
    std::printf("port messages:");
    for (auto id : outcomes.back().portMessages) std::printf(" %d", static_cast<int>(id));
    std::printf("\n");
  }
  return held ? 0 : 1;
}

#pragma once
// Scanwise's developer script (docs/scanwise-script.md): steps run one
// after another on the main loop once the application has launched, a line
// printed for each; a failed step prints its line and reason and ends the
// application with status 1.

#include <cstdint>
#include <string>

// Reads the script and schedules its first step; false (with a message)
// when it cannot be read or a line is no step.
bool StartScanwiseScript(const std::string& path);
// The status the script asks the process to end with (0 without a script).
int ScanwiseScriptStatus();

// `wait-file`'s question at each look: whether the file is there with the
// size it had at the previous look (one still being written grows between
// two looks). The first look that finds it only notes its size.
class FileSettling {
 public:
  explicit FileSettling(std::string path) : fPath(std::move(path)) {}
  bool Look();

 private:
  std::string fPath;
  std::intmax_t fLastSize = -1;
};

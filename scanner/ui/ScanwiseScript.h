#pragma once
// Scanwise's developer script (docs/scanwise-script.md): steps run one
// after another on the main loop once the application has launched, a line
// printed for each; a failed step prints its line and reason and ends the
// application with status 1.

#include <string>

// Reads the script and schedules its first step; false (with a message)
// when it cannot be read or a line is no step.
bool StartScanwiseScript(const std::string& path);
// The status the script asks the process to end with (0 without a script).
int ScanwiseScriptStatus();

#pragma once
// One line for CUPS on stderr, with its message prefix ("ERROR: ",
// "WARNING: ", "DEBUG: "), written in one piece.
//
// The lines go to a sink, stderr by default.  Tests and fuzz targets may
// set another (SetOptionLogSink); the sink is process-wide, set before any
// thread logs.

#include <string>

// Receives one line: its prefix and its text, without the line end.
using OptionLogSink = void (*)(const char* prefix, const std::string& text);

// Sends the lines to `sink` (null: stderr again) and returns the sink set before.
OptionLogSink SetOptionLogSink(OptionLogSink sink) noexcept;

void WriteOptionLogLine(const char* prefix, const std::string& text);

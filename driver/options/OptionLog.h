#pragma once
// One line for CUPS on stderr, with its message prefix ("ERROR: ",
// "WARNING: ", "DEBUG: "), written in one piece.

#include <string>

void WriteOptionLogLine(char const* prefix, std::string const& text);

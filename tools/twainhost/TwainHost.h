#pragma once
// orv-twainhost's session (README.md): a TWAIN application that opens a data
// source, asks for an 8-bit grey image, waits for MSG_XFERREADY, transfers
// it by the chosen mechanism, ends the transfer and closes the source,
// printing each triplet and its answer.

#include "platform/twain/Twain.h"

#include <cstdio>
#include <string>
#include <vector>

namespace orv::twainhost {

struct HostOptions {
  std::string source;  // the data source's executable
  TW_UINT16 mechanism = TWSX_NATIVE;
  std::string out;  // the image's file; empty: not kept
};

// The options of `arguments` (the program's name not among them); the
// text of what is wrong, empty when they are right.
std::string ParseHostOptions(const std::vector<std::string>& arguments, HostOptions& options);

// The session's parameters.
inline constexpr TW_UINT32 kResolution = 100;  // dots per inch
inline constexpr TW_UINT32 kStripRows = 64;    // rows a memory strip asks for

// The longest a wait for the source's callback lasts: ORV_TWAINHOST_WAIT_MS
// milliseconds when set (the tests' setting), else 600 s.
double CallbackWaitSeconds();

// Runs the session, printing to `out`; 0 when the image came and the
// source closed, 1 otherwise.
int RunHost(const HostOptions& options, std::FILE* out);

}  // namespace orv::twainhost

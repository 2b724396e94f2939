/*
 * Joins prefix, text and line end into one string before writing, and keeps the current sink in an
 * atomic pointer.
 */
#include "driver/options/OptionLog.h"

#include <unistd.h>

#include <atomic>

namespace {

void WriteToStderr(const char* prefix, const std::string& text) {
  std::string line = prefix + text + "\n";
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) {
      return;
    }
    // write may accept part of the line; the loop continues behind the bytes already taken.
    data += written;
    left -= static_cast<size_t>(written);
  }
}

std::atomic<OptionLogSink> gSink{WriteToStderr};

}  // namespace

OptionLogSink SetOptionLogSink(OptionLogSink sink) noexcept {
  return gSink.exchange(sink != nullptr ? sink : WriteToStderr);
}

void WriteOptionLogLine(const char* prefix, const std::string& text) { gSink.load()(prefix, text); }

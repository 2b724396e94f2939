#pragma once
// Helpers of the PPD model tests: a sink over a string stream with the
// standard error captured, a private folder, string-table roots and the
// German and French locales.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "driver/ppd/model/AStreamWarningsProxy.h"

namespace ppd_test {

using com_orv_cups_tessel1_util_1_0::AOrvString;

// A sink writing into a string; standard error is captured from
// construction to Stderr().
class SinkCapture {
 public:
  explicit SinkCapture(bool quiet = false, bool warningsPrefix = true);
  ~SinkCapture();
  AStreamWarningsProxy& sink() { return fSink; }
  std::string Out() const { return fOut.str(); }
  // The captured standard error so far; capturing goes on.
  std::string Stderr();

 private:
  std::ostringstream fOut;
  AStreamWarningsProxy fSink;
  bool fCapturing = false;
  std::string fErr;
};

// A private folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return fPath; }
  // Writes a file below the folder (folders created).
  std::string Write(const std::string& relative, const std::string& content) const;

 private:
  std::string fPath;
};

// An old-style strings file of the pairs.
std::string StringsFile(const std::map<std::string, std::string>& pairs);

// Makes the locale usable (built with localedef below `dir` when the
// system lacks it) and sets LOCPATH accordingly; false when impossible.
bool PrepareLocale(const TempDir& dir, const std::string& name);

}  // namespace ppd_test

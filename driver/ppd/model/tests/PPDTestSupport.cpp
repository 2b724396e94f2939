/*
 * Captures what a sink writes, keeps test files in a temporary folder and makes a locale loadable.
 * SinkCapture holds the process-wide capture of standard error from construction to destruction,
 * so two of them must not overlap. PrepareLocale() builds a missing locale inside a TempDir, which
 * has to outlive its use.
 */
#include "driver/ppd/model/tests/PPDTestSupport.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ppd_test {

SinkCapture::SinkCapture(bool quiet, bool warningsPrefix) : fSink(warningsPrefix) {
  fSink.SetWriteStream(fOut);
  fSink.SetQuiet(quiet);
  testing::internal::CaptureStderr();
  fCapturing = true;
}

SinkCapture::~SinkCapture() {
  if (fCapturing) {
    testing::internal::GetCapturedStderr();
  }
}

std::string SinkCapture::Stderr() {
  std::fflush(stderr);
  fErr += testing::internal::GetCapturedStderr();
  // Reading ends the capture, so it is started again at once for the next call and the destructor.
  testing::internal::CaptureStderr();
  std::string all = fErr;
  fErr.clear();
  return all;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/orv-ppd-XXXXXX";
  if (mkdtemp(pattern) != nullptr) {
    fPath = pattern;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The path is empty when mkdtemp failed; then nothing is removed.
  if (!fPath.empty()) {
    std::filesystem::remove_all(fPath, ignored);
  }
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
  std::filesystem::path path = std::filesystem::path(fPath) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

std::string StringsFile(const std::map<std::string, std::string>& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    text += "\"" + key + "\" = \"" + value + "\";\n";
  }
  return text;
}

bool PrepareLocale(const TempDir& dir, const std::string& name) {
  if (std::setlocale(LC_ALL, name.c_str()) != nullptr) {
    std::setlocale(LC_ALL, "C");
    return true;
  }
  // For "de_DE.UTF-8" the base is "de_DE".
  std::string base = name.substr(0, name.find('.'));
  std::string command =
      "localedef -i " + base + " -f UTF-8 '" + dir.path() + "/" + name + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return false;
  }
  // Must precede the second setlocale, which looks for the new locale there.
  setenv("LOCPATH", dir.path().c_str(), 1);
  bool loaded = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  std::setlocale(LC_ALL, "C");
  return loaded;
}

}  // namespace ppd_test

#pragma once
// For the tests of programs started by the launching layer (platform/launch):
// copies of the stub program (LaunchStub.cpp, target orv_launch_stub) under
// names a test chooses, and what one start of a stub recorded.
//
//   orv_test::TempFolder folder;
//   std::string viewer = orv_test::InstallStub(ORV_LAUNCH_STUB, folder, "Stub Viewer");
//   orv_test::LaunchRecord record(folder, "viewer");   // STUB_RECORD set
//   ... start the viewer with documents ...
//   std::vector<std::string> args = record.Arguments();  // waits for the stub
//
// A stub writes its arguments into the FIFO of the record when it starts;
// Arguments() waits for that (at most 30 s) and never sleeps for a fixed
// time. A test ends the stubs that stay (STUB_STAY)
// by their process ids; the launching layer reaps them.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_test {

// A copy of the stub (an executable file of its own, so a process running it
// has the copy as its executable); returns its path.
inline std::string InstallStub(const std::string& stub, const TempFolder& folder,
                               const std::string& name) {
  const std::string path = folder.PathOf("programs/" + name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(stub, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// A shell script `name` in folder/bin that records its arguments as the stub
// does (NUL after each) into $STUB_RECORD; returns its path. Put
// folder/bin first on PATH to stand in for a program found there.
inline std::string InstallRecordingScript(const TempFolder& folder, const std::string& name,
                                          const std::string& output = "") {
  std::string script = "#!/bin/sh\n";
  if (!output.empty()) script += "printf '%s\\n' '" + output + "'\n";
  script += "[ -n \"$STUB_RECORD\" ] && printf '%s\\0' \"$#\" \"$@\" > \"$STUB_RECORD\"\nexit 0\n";
  const std::string path = folder.Write("bin/" + name, script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The records in a stub's record file (STUB_RECORD a plain file: the stubs
// append), each the arguments of one start.
inline std::vector<std::vector<std::string>> ParseStubRecords(const std::string& bytes) {
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  auto field = [&] {
    const std::size_t end = bytes.find('\0', at);
    std::string f = bytes.substr(at, end - at);
    at = end == std::string::npos ? bytes.size() : end + 1;
    return f;
  };
  while (at < bytes.size()) {
    const int count = std::stoi(field());
    std::vector<std::string> args;
    for (int i = 0; i < count && at < bytes.size(); ++i) args.push_back(field());
    records.push_back(std::move(args));
  }
  return records;
}

// The records of the stubs started while it lives (with STUB_RECORD set to
// its FIFO): each writes its argument count and arguments, NUL after each,
// in one write. The FIFO is held open for writing too, so it never reports
// an end between two stubs.
class LaunchRecord {
 public:
  LaunchRecord(const TempFolder& folder, const std::string& name)
      : fPath(folder.PathOf("record-" + name)) {
    ::mkfifo(fPath.c_str(), 0600);
    fFd = ::open(fPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    fKeep = ::open(fPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    fEnvironment.Set("STUB_RECORD", fPath);
  }
  LaunchRecord(const LaunchRecord&) = delete;
  LaunchRecord& operator=(const LaunchRecord&) = delete;
  ~LaunchRecord() {
    if (fKeep >= 0) ::close(fKeep);
    if (fFd >= 0) ::close(fFd);
  }

  // The arguments (argv[1] on) of the next stub's record; `ok` false when
  // none came within 30 s.
  std::vector<std::string> Arguments(bool* ok = nullptr) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> arguments;
    while (!Parse(arguments)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          limit - std::chrono::steady_clock::now());
      if (fFd < 0 || left.count() <= 0) {
        if (ok != nullptr) *ok = false;
        return {};
      }
      pollfd p{fFd, POLLIN, 0};
      if (::poll(&p, 1, int(left.count()) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fFd, buffer, sizeof buffer);
      if (n > 0) fData.append(buffer, std::size_t(n));
    }
    if (ok != nullptr) *ok = true;
    return arguments;
  }

  const std::string& Path() const { return fPath; }

 private:
  // One whole record off the front of the data.
  bool Parse(std::vector<std::string>& arguments) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
      const std::string::size_type nul = fData.find('\0', start);
      if (nul == std::string::npos) return false;
      fields.push_back(fData.substr(start, nul - start));
      start = nul + 1;
      if (fields.size() == std::stoul("0" + fields.front()) + 1) break;
    }
    fData.erase(0, start);
    arguments.assign(fields.begin() + 1, fields.end());
    return true;
  }

  std::string fPath;
  int fFd = -1;
  int fKeep = -1;
  std::string fData;
  EnvironmentScope fEnvironment;
};

}  // namespace orv_test

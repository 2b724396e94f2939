/*
 * Runs the driver's executables as child processes and prepares the files they work on.
 * ServerProcess talks to one server over two pipes: Write feeds its input, Fill collects output in
 * fBuffer, and ReadReply cuts whole replies from that buffer, so bytes beyond one reply wait for
 * the next. Close ends the input and collects the exit code, so nothing can be sent after it; the
 * destructor kills a server that was not closed. RunOnce is the counterpart for commands that run
 * to their end.
 */
#include "ServerHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace servertest {

namespace {

// The limit holds for each single wait for output, not for a whole reply, so a slow reply that
// keeps arriving does not run into it.
constexpr int kTimeoutMs = 20000;

pid_t Spawn(const std::string& executable, const std::vector<std::string>& args, int in, int out,
            int err, const std::string& workDir) {
  std::vector<std::string> all = {executable};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so that vector must not change from here until execv. The
  // list must end with a null pointer.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  // The copies made by dup2 stay open across execv, while the pipe ends opened with O_CLOEXEC
  // close there. Without that flag the child would hold the write end of its own input and never
  // see its end.
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The working folder changes before execv, so a relative executable path is resolved against
    // workDir. Exit code 126 means the folder could not be entered, 127 that the program could not
    // be started.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execv(executable.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads until end of file or an error. The end comes only when every write end is closed, so
// callers must first close their own copy.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& executable, const std::vector<std::string>& args,
                             const std::string& workDir) {
  int in[2], out[2];
  EXPECT_EQ(0, ::pipe2(in, O_CLOEXEC));
  EXPECT_EQ(0, ::pipe2(out, O_CLOEXEC));
  std::vector<std::string> all = {"server"};
  all.insert(all.end(), args.begin(), args.end());
  // Standard error leads nowhere: status lines reach the reply pipe only
  // because the server points its standard error there.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  fPid = Spawn(executable, all, in[0], out[1], null, workDir);
  ::close(null);
  ::close(in[0]);
  ::close(out[1]);
  // Only the parent's ends are kept. The child's ends are closed above, so the end of the server's
  // output can be noticed.
  fIn = in[1];
  fOut = out[0];
}

ServerProcess::~ServerProcess() {
  if (fIn >= 0) ::close(fIn);
  if (fOut >= 0) ::close(fOut);
  // After Close fPid is -1 and nothing is left to do. Otherwise the kill comes first, so that the
  // wait cannot last as long as the server would run.
  if (fPid > 0) {
    ::kill(fPid, SIGKILL);
    Wait(fPid);
  }
}

void ServerProcess::Write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write to a pipe may take only part of the text, so the loop goes on from the first byte
    // not yet taken.
    const ssize_t n = ::write(fIn, text.data() + done, text.size() - done);
    if (n <= 0) {
      ADD_FAILURE() << "the server's input is closed";
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Returns false both on a timeout, which fails the test, and at the end of output, which does not,
// since a server may rightly have ended.
bool ServerProcess::Fill() {
  pollfd p{fOut, POLLIN, 0};
  if (::poll(&p, 1, kTimeoutMs) <= 0) {
    ADD_FAILURE() << "no reply from the server in time; read so far: " << fBuffer;
    return false;
  }
  char buffer[65536];
  const ssize_t n = ::read(fOut, buffer, sizeof buffer);
  if (n <= 0) return false;
  fBuffer.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Splits at the first line that starts with "FIN " or "ERR ". From "a\nFIN ok\nb" it returns
// payload "a\n" and status "FIN ok", and leaves "b" in the buffer.
Reply ServerProcess::ReadReply() {
  Reply reply;
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t newline = fBuffer.find('\n', lineStart);
    if (newline == std::string::npos) {
      // With no more output coming, all that was read becomes the payload and no status is set.
      if (!Fill()) {
        reply.payload = fBuffer;
        fBuffer.clear();
        return reply;
      }
      continue;
    }
    const std::string line = fBuffer.substr(lineStart, newline - lineStart);
    if (line.rfind("FIN ", 0) == 0 || line.rfind("ERR ", 0) == 0) {
      reply.payload = fBuffer.substr(0, lineStart);
      reply.status = line;
      fBuffer.erase(0, newline + 1);
      return reply;
    }
    // Keeping the start of the current line across calls of Fill means that finished lines are not
    // searched again.
    lineStart = newline + 1;
  }
}

Reply ServerProcess::Send(const std::string& line) {
  Write(line + "\n");
  return ReadReply();
}

int ServerProcess::Close(std::string* rest) {
  ::close(fIn);
  fIn = -1;
  // The output is read to its end before the wait; a server blocked on a full pipe would otherwise
  // never exit.
  std::string tail = fBuffer + ReadAll(fOut);
  fBuffer.clear();
  if (rest) *rest = tail;
  const int code = Wait(fPid);
  // Once waited for, the process id may be reused by the system, so the destructor must not send a
  // signal to it.
  fPid = -1;
  return code;
}

RunResult RunOnce(const std::string& executable, const std::vector<std::string>& args,
                  const std::string& input) {
  int in[2], out[2], err[2];
  EXPECT_EQ(0, ::pipe2(in, O_CLOEXEC));
  EXPECT_EQ(0, ::pipe2(out, O_CLOEXEC));
  EXPECT_EQ(0, ::pipe2(err, O_CLOEXEC));
  const pid_t pid = Spawn(executable, args, in[0], out[1], err[1], "");
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Without input nothing is written, and the close that follows gives the child an immediate end
  // of file.
  if (!input.empty()) {
    EXPECT_EQ(static_cast<ssize_t>(input.size()), ::write(in[1], input.data(), input.size()));
  }
  ::close(in[1]);
  RunResult result;
  result.out = ReadAll(out[0]);
  result.err = ReadAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  result.exitCode = Wait(pid);
  return result;
}

std::string Driver() { return ORV_DRIVER_EXECUTABLE; }
std::string Probe() { return ORV_SERVER_PROBE; }
std::string SampleBundle() { return ORV_DRIVER_BUNDLE_DIR; }
std::string SampleRoot() { return SampleBundle() + "/Contents/Resources/XMLData"; }
std::string Fixture(const std::string& name) {
  return std::string(ORV_SERVER_FIXTURES) + "/" + name;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-server-XXXXXX").string();
  EXPECT_NE(nullptr, ::mkdtemp(pattern.data()));
  fPath = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not report failures by throwing, which would end the
  // program if it escaped a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

std::string MakeBundleCopy(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path bundle = fs::path(dir) / "Tessel1.driver";
  // This also creates the bundle and its Contents folder, which the copies below need as their
  // parent.
  fs::create_directories(bundle / "Contents/MacOS");
  fs::copy(fs::path(SampleBundle()) / "Contents/Resources", bundle / "Contents/Resources",
           fs::copy_options::recursive);
  fs::copy_file(fs::path(SampleBundle()) / "Contents/Info.plist", bundle / "Contents/Info.plist");
  const fs::path probe = bundle / "Contents/MacOS/Tessel1";
  // The probe takes the place of the bundle's executable under the name Tessel1, and its path is
  // what callers run.
  fs::copy_file(Probe(), probe);
  return probe.string();
}

// A file that cannot be opened reads as empty text; use FileExists where the difference matters.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// True for whatever stat can reach, including folders and FIFOs.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A closing newline adds no empty line: "a\n" and "a" both give one line, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace servertest

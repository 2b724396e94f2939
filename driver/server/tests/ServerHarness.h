#pragma once
// The pipe harness of the server tests: the real Tessel1 (or the probe,
// whose sample printer-information class is registered) started as
// "server ... ROOT" on a pipe pair; one line written, the reply read up to
// its "FIN <word>" or "ERR " line, with a time-out.

#include <string>
#include <vector>

namespace servertest {

struct Reply {
  std::string payload;  // everything before the status line
  std::string status;   // "FIN LIST", "ERR ..." (no newline); empty on time-out or end
};

class ServerProcess {
 public:
  // Standard output is the reply pipe; standard error goes to /dev/null.
  ServerProcess(const std::string& executable, const std::vector<std::string>& args,
                const std::string& workDir = "");
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  // Writes `line` and a newline, then reads the reply.
  Reply Send(const std::string& line);
  void Write(const std::string& text);
  Reply ReadReply();
  // Closes the server's input, reads what is left and gives the exit code.
  int Close(std::string* rest = nullptr);

 private:
  bool Fill();
  int fPid = -1;
  int fIn = -1;
  int fOut = -1;
  std::string fBuffer;
};

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};
// Runs once with `input` on standard input.
RunResult RunOnce(const std::string& executable, const std::vector<std::string>& args,
                  const std::string& input = "");

std::string Driver();
std::string Probe();
std::string SampleBundle();
std::string SampleRoot();  // the sample bundle's XMLData folder
std::string Fixture(const std::string& name);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return fPath; }
  std::string operator/(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

// A copy of the sample bundle below `dir` with the probe as its executable;
// returns the probe's path inside it.
std::string MakeBundleCopy(const std::string& dir);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

}  // namespace servertest

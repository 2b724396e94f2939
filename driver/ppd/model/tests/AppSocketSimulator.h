#pragma once
// The AppSocket printer of tests/printer-sim for one test, in a private
// folder, with a script of steps given as the plist's array contents;
// stopped and removed at the end.  PRINTER_SIM names the simulator.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace ppd_test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class AppSocketSimulator {
 public:
  explicit AppSocketSimulator(const std::string& steps) {
    char pattern[] = "/tmp/ppd-sim-XXXXXX";
    fDir = ::mkdtemp(pattern);
    std::ofstream(fDir + "/script.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" << steps
        << "</array></plist>";
    fPid = ::fork();
    if (fPid == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      std::string script = fDir + "/script.plist", record = fDir + "/record", port = fDir + "/port";
      ::execl(PRINTER_SIM, PRINTER_SIM, "appsocket", "--script", script.c_str(), "--record",
              record.c_str(), "--port-file", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 5000 && !std::filesystem::exists(fDir + "/port"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fPort = std::stoi(ReadWholeFile(fDir + "/port"));
  }
  AppSocketSimulator(const AppSocketSimulator&) = delete;
  AppSocketSimulator& operator=(const AppSocketSimulator&) = delete;
  ~AppSocketSimulator() {
    ::kill(fPid, SIGTERM);
    ::waitpid(fPid, nullptr, 0);
    std::filesystem::remove_all(fDir);
  }
  std::string URI() const { return "socket://127.0.0.1:" + std::to_string(fPort) + "/?snmp=false"; }
  std::string Record() const { return ReadWholeFile(fDir + "/record"); }

 private:
  std::string fDir;
  pid_t fPid = -1;
  int fPort = 0;
};

// A step answering the status keys `keys` (plist key/value pairs) from the start.
inline std::string StatusStep(const std::string& keys) {
  return "<dict><key>after-ms</key><integer>0</integer><key>status</key><dict>" + keys +
         "</dict></dict>";
}
inline std::string Key(const char* key, const char* value) {
  return std::string("<key>") + key + "</key><string>" + value + "</string>";
}

}  // namespace ppd_test

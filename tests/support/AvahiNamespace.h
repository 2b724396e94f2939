#pragma once
// A test executable in a private user, network and mount namespace with
// its own D-Bus system bus and Avahi daemon on the loopback interface, so
// its tests publish, browse and resolve DNS-SD services without root and
// without touching the machine's own daemons or configuration.
//
// main calls EnterAvahiNamespace first: outside the namespace it runs the
// executable again inside one (through unshare) and does not return, or
// returns why it cannot.  Inside, AvahiDaemons starts the two daemons,
// each waited for until it says it is ready.

#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ReadyProcess.h"

namespace servicesinterface_test {

inline constexpr const char* kUnshare = "/usr/bin/unshare";
inline constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
inline constexpr const char* kAvahiDaemon = "/usr/sbin/avahi-daemon";
inline constexpr const char* kAvahiPublish = "/usr/bin/avahi-publish-service";
inline constexpr const char* kInsideVariable = "ORV_IN_AVAHI_NAMESPACE";

inline std::vector<std::string> UnshareArguments() {
  return {kUnshare, "--user", "--map-root-user", "--net", "--mount"};
}

// Runs `args` to its end; its exit status, or -1 when it did not start.
inline int RunToEnd(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Empty inside the namespace; else why the executable cannot run in one
// (after a successful re-run inside one it does not return).
inline std::string EnterAvahiNamespace(char** argv) {
  if (std::getenv(kInsideVariable) != nullptr) return {};
  for (const char* program : {kUnshare, kDbusDaemon, kAvahiDaemon, kAvahiPublish}) {
    if (!std::filesystem::exists(program)) {
      return std::string(program) + " is not installed (scripts/setup.sh installs it)";
    }
  }
  std::vector<std::string> probe = UnshareArguments();
  probe.push_back("/bin/true");
  if (RunToEnd(probe) != 0) {
    return "this machine cannot make a private user, network and mount namespace "
           "(unshare --user --map-root-user --net --mount failed)";
  }
  std::vector<std::string> args = UnshareArguments();
  args.push_back(std::filesystem::read_symlink("/proc/self/exe"));
  for (char** arg = argv + 1; *arg != nullptr; ++arg) args.emplace_back(*arg);
  std::vector<char*> again;
  for (std::string& a : args) again.push_back(a.data());
  again.push_back(nullptr);
  setenv(kInsideVariable, "1", 1);
  execv(kUnshare, again.data());
  return std::string("unshare did not run: ") + std::strerror(errno);
}

// The two daemons of the namespace, stopped when it goes.
class AvahiDaemons {
 public:
  AvahiDaemons() = default;
  AvahiDaemons(const AvahiDaemons&) = delete;
  AvahiDaemons& operator=(const AvahiDaemons&) = delete;
  ~AvahiDaemons() {
    Stop(fAvahi, fAvahiOutput);
    Stop(fDbus, fDbusOutput);
    std::error_code ignored;
    if (!fWork.empty()) std::filesystem::remove_all(fWork, ignored);
  }

  // Empty once both are ready; else what went wrong.
  std::string Start() {
    std::string problem = PrivateFolders();
    if (problem.empty()) problem = LoopbackUp();
    if (!problem.empty()) return problem;
    Write("dbus.conf",
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig><type>system</type>\n"
          "<listen>unix:path=/run/dbus/system_bus_socket</listen><auth>EXTERNAL</auth>\n"
          "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>\n"
          "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/>\n"
          "<allow send_type=\"method_return\"/><allow send_type=\"error\"/>\n"
          "<allow receive_type=\"method_call\"/><allow receive_type=\"signal\"/>\n"
          "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/>\n"
          "</policy></busconfig>\n");
    problem = SpawnUntilSaid({kDbusDaemon, "--config-file=" + fWork + "/dbus.conf", "--nofork",
                              "--nopidfile", "--print-address=1"},
                             {}, 1, "unix:path=", &fDbus, &fDbusOutput);
    if (!problem.empty()) return problem;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/dbus/system_bus_socket", 1);
    Write("avahi.conf",
          "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
          "[publish]\npublish-workstation=no\npublish-hinfo=no\n"
          "[wide-area]\nenable-wide-area=no\n");
    return SpawnUntilSaid({kAvahiDaemon, "--no-drop-root", "--no-chroot", "--no-rlimits", "-f",
                           fWork + "/avahi.conf"},
                          {}, 2, "Server startup complete", &fAvahi, &fAvahiOutput);
  }

 private:
  // A private /run for the daemons' sockets and pid file, and an "avahi"
  // user that is the namespace's root (the only user it has), as the
  // daemon checks who owns its folder.
  std::string PrivateFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-avahi-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return "no private folder";
    fWork = pattern;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
      return std::string("cannot mount a private /run: ") + std::strerror(errno);
    }
    std::filesystem::create_directories("/run/dbus");
    std::filesystem::create_directories("/run/avahi-daemon");
    Write("passwd",
          "root:x:0:0:root:/root:/bin/sh\navahi:x:0:0:avahi:/run/avahi-daemon:/bin/false\n");
    Write("group", "root:x:0:\navahi:x:0:\n");
    for (const char* file : {"passwd", "group"}) {
      const std::string source = fWork + "/" + file;
      const std::string target = std::string("/etc/") + file;
      if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return "cannot mount a private " + target + ": " + std::strerror(errno);
      }
    }
    return {};
  }

  // The loopback interface up and taking multicast, which mDNS needs.
  static std::string LoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_MULTICAST);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) close(fd);
    return up ? std::string() : std::string("cannot bring up lo: ") + std::strerror(errno);
  }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(fWork + "/" + name) << text;
  }

  static void Stop(pid_t pid, int output) {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }

  std::string fWork;
  pid_t fDbus = 0;
  int fDbusOutput = -1;
  pid_t fAvahi = 0;
  int fAvahiOutput = -1;
};

}  // namespace servicesinterface_test

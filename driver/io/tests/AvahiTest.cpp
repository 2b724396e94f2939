// DNS-SD printers: the simulated printer published by avahi-publish-service
// in a private network namespace with its own D-Bus and Avahi daemons
// (tests/printer-sim/avahi-namespace.sh).  Needs root.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "driver/io/AZMFService.h"
#include "platform/devaccess/AvahiResolver.h"
#include "platform/orvutils/AOrvException.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

// Starts a program found through PATH and returns its process id, which the caller hands to Stop.
pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execvp needs the closing null pointer. It returns only on failure, and _exit then ends the
    // child without running the test process's exit handlers.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waiting after the signal reaps the child and makes sure it has ended before the caller goes on.
void Stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(AvahiTest, APublishedPrinterIsFoundByItsServiceName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
  // The variable tells the two runs apart: without it the test starts itself again inside the
  // namespace, with it the body below runs.
  if (std::getenv("ORV_IN_AVAHI_NAMESPACE") == nullptr) {
    if (std::system("unshare --net --mount true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "this machine cannot make a private network and mount namespace "
                      "(unshare --net --mount true failed)";
    }
    // Run this test again inside the namespace.
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string command = "ORV_IN_AVAHI_NAMESPACE=1 unshare --net --mount " AVAHI_NAMESPACE " " +
                          self + " --gtest_filter=AvahiTest.*";
    // A failure inside the namespace comes back as a non-zero exit status and fails this outer run
    // too.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/io-avahi-test-XXXXXX";
  std::string dir = ::mkdtemp(pattern);
  // The temporary stream closes at the end of the statement, so the script is complete before the
  // simulator starts.
  std::ofstream(dir + "/script.plist")
      << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>after-ms</key>"
         "<integer>0</integer><key>device-id</key><string>Tessel H840</string></dict>"
         "</array></plist>";
  pid_t printer = Spawn({PRINTER_SIM, "appsocket", "--script", dir + "/script.plist", "--record",
                         dir + "/record", "--port-file", dir + "/port"});
  // Waits in 1 ms steps, 5000 at most, until the simulator has written its port file.
  for (int i = 0; i < 5000 && !std::filesystem::exists(dir + "/port"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Going through a number drops a trailing newline, which leaves bare digits for the command line
  // and for the comparison below.
  std::string port = std::to_string(std::stoi(ReadFile(dir + "/port")));
  pid_t publisher =
      Spawn({"avahi-publish-service", "-s", "Tessel Sim", "_pdl-datastream._tcp", port});

  // Published once the daemon answers for it.
  devaccess::ServiceInstance service{"Tessel Sim", "_pdl-datastream._tcp", "local"};
  std::string host;
  int resolved = 0;
  for (int i = 0; i < 50 && !devaccess::ResolveService(service, 200, host, resolved); ++i) {
  }
  EXPECT_EQ(std::to_string(resolved), port);

  // Both spellings name the published service: one with trailing dot, slash and query, one
  // without. %20 is the space in "Tessel Sim".
  for (const char* uri : {"dnssd://Tessel%20Sim._pdl-datastream._tcp.local./?uuid=1",
                          "mdns://Tessel%20Sim._pdl-datastream._tcp.local"}) {
    SCOPED_TRACE(uri);
    ADeviceIDService ids(AOrvString(uri), ABundle(), AOrvString("MFG:Orv;MDL:%@;"));
    AOrvString id;
    EXPECT_NO_THROW(ids.GetStatus(id));
    // The %@ of the template is replaced by the model name the simulator answers, "Tessel H840".
    EXPECT_EQ(std::string(id.GetCString()), "MFG:Orv;MDL:Tessel H840;");
  }
  // Nobody publishes this name, so the query has to fail with an exception.
  ADeviceIDService missing(AOrvString("dnssd://Nobody._pdl-datastream._tcp.local./"), ABundle());
  AOrvString id;
  EXPECT_THROW(missing.GetStatus(id), AOrvException);

  // Both children end before the directory is removed, because the printer's record and port files
  // are in it.
  Stop(publisher);
  Stop(printer);
  std::filesystem::remove_all(dir);
}

}  // namespace

// The simulated printer of the I/O tests (README.md).

#include <arpa/inet.h>
#include <cups/sidechannel.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/cf/CFArray.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

namespace {

using Clock = std::chrono::steady_clock;

// Used for set-up errors: a bad option, an unreadable script or a channel that cannot be made ends
// the process with status 2. As it never returns, the code after a failed check may take the
// checked value for granted.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "printer-sim: %s\n", message.c_str());
  std::exit(2);
}

// The buffer includes the terminating NUL, so a string of up to 4095 UTF-8 bytes passes and a
// longer one ends the program instead of being cut.
std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) Fail("a string is expected");
  char buffer[4096];
  if (!CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer,
                          kCFStringEncodingUTF8)) {
    Fail("a string is too long");
  }
  return buffer;
}

long long Number(CFTypeRef value) {
  long long number = 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number)) {
    Fail("an integer is expected");
  }
  return number;
}

// One entry of the script: a trigger and what it changes. The -1 in stopReading and delayMs means
// that the step leaves that setting alone, because 0 has its own meaning in both: "stop-reading" 0
// stops for good, and "delay-ms" 0 ends a delay set by an earlier step.
struct Step {
  bool byBytes = false;
  bool sincePrevious = false;  // "after-step-ms"
  // Bytes received if byBytes is set, otherwise milliseconds, counted from the last fired step if
  // sincePrevious is set and from the printer's start if not.
  long long at = 0;
  bool fired = false;
  bool hasDeviceID = false;
  std::string deviceID;
  long long stopReading = -1;
  std::string drop;
  long long delayMs = -1;
  bool holdUntilSeen = false;
  bool hasStatus = false;
  bool garbled = false;
  bool unterminated = false;
  std::vector<std::pair<std::string, std::string>> status;
};

// Reads the property list strictly: a wrong type or an unknown key ends the program, so a misspelt
// step cannot pass unnoticed. The steps come back in array order, which Fire relies on.
std::vector<Step> LoadScript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail("cannot read the script " + path);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const orv::cf::CFHolder<CFDataRef> data(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  const orv::cf::CFHolder<CFPropertyListRef> list(
      CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
  if (!list || CFGetTypeID(list.get()) != CFArrayGetTypeID()) Fail("the script is no array");
  std::vector<Step> steps;
  // The array, its dictionaries and their values are borrowed from `list`. Text and Number copy
  // what a step needs, so no step refers to the list after it is released.
  auto array = static_cast<CFArrayRef>(list.get());
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    if (CFGetTypeID(item) != CFDictionaryGetTypeID()) Fail("a step is no dictionary");
    auto dict = static_cast<CFDictionaryRef>(item);
    CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(count), values(count);
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    Step step;
    int triggers = 0;
    for (CFIndex k = 0; k < count; ++k) {
      std::string key = Text(keys[k]);
      CFTypeRef value = values[k];
      if (key == "after-bytes" || key == "after-ms" || key == "after-step-ms") {
        step.byBytes = key == "after-bytes";
        step.sincePrevious = key == "after-step-ms";
        step.at = Number(value);
        ++triggers;
      } else if (key == "device-id") {
        step.hasDeviceID = true;
        step.deviceID = Text(value);
      } else if (key == "stop-reading") {
        step.stopReading = Number(value);
      } else if (key == "drop") {
        step.drop = Text(value);
        if (step.drop != "fin" && step.drop != "rst") Fail("drop is fin or rst");
      } else if (key == "delay-ms") {
        step.delayMs = Number(value);
      } else if (key == "hold-until-seen") {
        if (value == nullptr || CFGetTypeID(value) != CFBooleanGetTypeID()) {
          Fail("hold-until-seen is a boolean");
        }
        step.holdUntilSeen = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
      } else if (key == "status" && CFGetTypeID(value) == CFStringGetTypeID()) {
        const std::string kind = Text(value);
        if (kind != "garbled" && kind != "unterminated")
          Fail("status is a dictionary, \"garbled\" or \"unterminated\"");
        // Both special kinds leave step.status empty. When the step fires, that empty list also
        // replaces the lines an earlier step had set.
        step.hasStatus = true;
        step.garbled = kind == "garbled";
        step.unterminated = kind == "unterminated";
      } else if (key == "status") {
        if (CFGetTypeID(value) != CFDictionaryGetTypeID()) Fail("status is a dictionary");
        auto status = static_cast<CFDictionaryRef>(value);
        CFIndex n = CFDictionaryGetCount(status);
        std::vector<const void*> sk(n), sv(n);
        CFDictionaryGetKeysAndValues(status, sk.data(), sv.data());
        step.hasStatus = true;
        for (CFIndex s = 0; s < n; ++s) step.status.emplace_back(Text(sk[s]), Text(sv[s]));
      } else {
        Fail("unknown key " + key);
      }
    }
    // Each of the three trigger keys writes the same fields, and a dictionary gives its keys in no
    // set order. With two triggers the outcome would depend on that order; with none, the step
    // would fire at 0 ms.
    if (triggers != 1) Fail("a step has one trigger");
    steps.push_back(step);
  }
  return steps;
}

// What the script has set so far.
struct Printer {
  std::vector<Step> steps;
  Clock::time_point start = Clock::now();
  // Starts equal to `start`, so an "after-step-ms" in the first step counts from the printer's
  // start.
  Clock::time_point lastFired = start;
  long long received = 0;
  std::string deviceID = "MFG:Orv;MDL:Tessel Sim;CMD:PCL,PJL;CLS:PRINTER;";
  // The earliest time point, so reading is allowed until a step sets a pause.
  Clock::time_point readAgainAt = Clock::time_point::min();
  bool stoppedForGood = false;
  std::string drop;
  long long delayMs = 0;
  std::vector<std::pair<std::string, std::string>> status;
  bool garbled = false;       // the status answer does not parse
  bool unterminated = false;  // the status answer never brings its form feed
  bool statusChanged = false;
  // No job bytes are taken until the job has seen the status: in the back
  // end, until it has read the back channel empty; over AppSocket, until
  // the file `seenIn` holds the text `seen` (the job's log).
  bool holding = false;
  std::string seenIn;
  std::string seen;
  long long seenOffset = 0;
  std::string seenTail;
  FILE* record = nullptr;
  std::string tail;  // the stream's tail, for requests split across reads

  // Steps fire in array order: a step waits for the one before it.
  void Fire() {
    // Taken once per call, so steps that fire together share one lastFired. With the steps
    // "after-bytes" 100, "after-step-ms" 0 and "after-step-ms" 50, the first two fire in the call
    // that finds 100 bytes received; the third then sees 0 ms passed and waits for a call at least
    // 50 ms later.
    Clock::time_point now = Clock::now();
    auto since = [&](Clock::time_point from) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count();
    };
    for (Step& step : steps) {
      if (step.fired) continue;
      bool reached = step.byBytes         ? received >= step.at
                     : step.sincePrevious ? since(lastFired) >= step.at
                                          : since(start) >= step.at;
      // Leaving the loop, not skipping the step, is what keeps the order. If "after-bytes" 1000
      // stands before "after-ms" 10, the second step waits for the 1000 bytes however much time
      // has passed.
      if (!reached) break;
      step.fired = true;
      lastFired = now;
      if (step.hasDeviceID) deviceID = step.deviceID;
      // Nothing sets this back, so a later "stop-reading" with a positive time does not make the
      // printer read again.
      if (step.stopReading == 0) stoppedForGood = true;
      if (step.stopReading > 0) {
        readAgainAt = Clock::now() + std::chrono::milliseconds(step.stopReading);
      }
      if (!step.drop.empty()) drop = step.drop;
      if (step.delayMs >= 0) delayMs = step.delayMs;
      if (step.holdUntilSeen) holding = true;
      if (step.hasStatus) {
        status = step.status;
        garbled = step.garbled;
        unterminated = step.unterminated;
        statusChanged = true;
      }
    }
  }
  bool Reading() const { return !stoppedForGood && !holding && Clock::now() >= readAgainAt; }
  // Over AppSocket: ends the hold once the job's log holds the text.  Only
  // what was appended since the last look is read.
  void LookForSeen() {
    if (!holding) return;
    std::ifstream file(seenIn, std::ios::binary);
    if (!file) return;
    // The offset starts at 0 and moves only during a hold, so the first hold also finds text the
    // job logged before it began.
    file.seekg(seenOffset);
    std::string more((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    seenOffset += static_cast<long long>(more.size());
    seenTail += more;
    if (seenTail.find(seen) != std::string::npos) holding = false;
    // Keeps as many bytes as `seen` has, enough to find a text split between two looks. If `seen`
    // is "abcdef" and one look ends with "abc", the next look appends "def" and finds it.
    if (seenTail.size() > seen.size()) seenTail.erase(0, seenTail.size() - seen.size());
  }
  // Flushes after each read, so the record can be followed while the simulator runs. The count
  // raised here is what "after-bytes" steps are compared with on the next Fire, and the tail is
  // where TakeRequest searches.
  void Record(const char* bytes, size_t n) {
    std::fwrite(bytes, 1, n, record);
    std::fflush(record);
    received += static_cast<long long>(n);
    tail.append(bytes, n);
  }
  // Takes the next complete request of `name` ("@PJL INFO ID") out of the
  // stream seen so far.
  bool TakeRequest(const char* name) {
    std::size_t at = tail.find(name);
    if (at == std::string::npos) return false;
    // Removing the name keeps a request from being answered again after the next read, and lets a
    // caller loop to take several from one read.
    tail.erase(at, std::strlen(name));
    return true;
  }
  // After the requests of one read are taken: only a tail that may begin a
  // request split across reads is kept.
  void KeepTail() {
    // The longest name searched for, "@PJL USTATUS DEVICE=ON", has 22 bytes, so 64 hold any
    // unfinished one. Call this only after the TakeRequest calls: a read brings up to 4096 bytes,
    // and a request further back would be cut off unseen.
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  }
  std::string StatusLines() const {
    if (garbled) return "printer-state kIdleState\r\n";  // a line without "="
    std::string lines;
    for (const auto& [key, value] : status) lines += key + "=" + value + "\r\n";
    return lines;
  }
};

// The one state of the process. It outlives a connection: fired steps stay fired and `received`
// goes on counting when the next job connects. It needs no lock because connections are served one
// after another on a single thread.
Printer gPrinter;

void SleepMs(long long ms) {
  if (ms > 0) ::usleep(static_cast<useconds_t>(ms * 1000));
}

// --- AppSocket ---------------------------------------------------------

struct PendingReply {
  Clock::time_point due;
  std::string text;
};

// Serves one job until it disconnects or a step drops it, and closes `fd` on each way out. Each
// turn fires steps, sends what is due, then waits up to 10 ms for data; replies to a read are
// queued and leave on a later turn. Replies still queued when the connection ends are discarded.
void ServeConnection(int fd) {
  std::vector<PendingReply> pending;
  char buffer[4096];
  bool reportStatus = false;  // the job asked for unsolicited status
  for (;;) {
    gPrinter.Fire();
    gPrinter.LookForSeen();
    if (reportStatus && gPrinter.statusChanged) {
      std::string block = "@PJL USTATUS DEVICE\r\n" + gPrinter.StatusLines() + "\f";
      ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
      gPrinter.statusChanged = false;
    }
    if (!gPrinter.drop.empty()) {
      if (gPrinter.drop == "rst") {
        // With lingering on and a time of 0, close discards unsent data and resets the connection.
        // The other branch shuts it down in the ordinary way.
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      } else {
        ::shutdown(fd, SHUT_RDWR);
      }
      // Cleared so that the next connection is not dropped by the same step.
      gPrinter.drop.clear();
      ::close(fd);
      return;
    }
    // Replies that are not yet due are passed over, so a device ID delayed by 3 seconds does not
    // hold up a status answer queued behind it.
    for (auto it = pending.begin(); it != pending.end();) {
      if (Clock::now() < it->due) {
        ++it;
        continue;
      }
      ::send(fd, it->text.data(), it->text.size(), MSG_NOSIGNAL);
      it = pending.erase(it);
    }
    // While the printer is not reading, no input is asked for and the job's bytes stay in the
    // socket until its buffers fill and the job blocks. poll reports hang-ups and errors even when
    // no events are requested, so a broken connection is still noticed.
    pollfd p{fd, static_cast<short>(gPrinter.Reading() ? POLLIN : 0), 0};
    if (::poll(&p, 1, 10) < 0) continue;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // The whole loop sleeps before each read, so steps and queued replies are put off as well.
    SleepMs(gPrinter.delayMs);
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    gPrinter.Record(buffer, static_cast<size_t>(n));
    while (gPrinter.TakeRequest("@PJL INFO ID")) {
      const std::string& id = gPrinter.deviceID;
      // The device IDs "never" and "late" are script words, not IDs to send: the first takes the
      // request without an answer, the second sends a fixed ID 3 seconds later.
      if (id == "never") continue;
      PendingReply reply{Clock::now(), "@PJL INFO ID\r\n\"" + id + "\"\r\n\f"};
      if (id == "late") {
        reply.due += std::chrono::seconds(3);
        reply.text = "@PJL INFO ID\r\n\"Tessel Late\"\r\n\f";
      }
      pending.push_back(reply);
    }
    if (gPrinter.TakeRequest("@PJL INFO STATUS")) {
      if (gPrinter.unterminated) {
        // The answer stops before its form feed and the printer sends no
        // more on this connection.
        std::string const text = "@PJL INFO STATUS\r\n" + gPrinter.StatusLines();
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
      } else {
        pending.push_back({Clock::now(), "@PJL INFO STATUS\r\n" + gPrinter.StatusLines() + "\f"});
      }
    }
    if (gPrinter.TakeRequest("@PJL USTATUS DEVICE=ON")) {
      reportStatus = true;
      // Marks the status as changed so that the job gets the current one on the next turn, without
      // waiting for a step to change it.
      gPrinter.statusChanged = true;
    }
    gPrinter.KeepTail();
  }
}

int RunAppSocket(const std::string& portFile) {
  int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int small = 8192;  // a printer that stops reading fills up soon
  ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // The port stays 0, so the system picks a free one; getsockname then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(server, 4) != 0) {
    Fail("cannot listen on 127.0.0.1");
  }
  socklen_t size = sizeof address;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
  std::string port = std::to_string(ntohs(address.sin_port)) + "\n";
  if (portFile.empty()) {
    std::fputs(port.c_str(), stdout);
    std::fflush(stdout);
  } else {
    // Written under another name and then renamed, so whoever waits for the port file never finds
    // it empty or half written. The unnamed stream is closed at the end of its statement, before
    // the rename.
    std::string temporary = portFile + ".part";
    std::ofstream(temporary) << port;
    std::rename(temporary.c_str(), portFile.c_str());
  }
  for (;;) {
    int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ServeConnection(fd);
  }
}

// --- Stand-in back end ---------------------------------------------------

int RunBackend(char** command) {
  // `data` carries the job's standard output to the printer, `back` the printer's answers to the
  // job's descriptor 3, and `side` joins descriptor 4 of both processes.
  int data[2], back[2], side[2];
  if (::pipe(data) != 0 || ::pipe(back) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, side) != 0) {
    Fail("cannot make the back end's channels");
  }
  // Above the numbers the channels take (1, 3 and 4), so that no dup2 below
  // closes another channel's end.
  for (int* fd : {&data[0], &data[1], &back[0], &back[1], &side[0], &side[1]}) {
    int high = ::fcntl(*fd, F_DUPFD, 10);
    if (high < 0) Fail("cannot move the back end's channels");
    ::close(*fd);
    *fd = high;
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(data[1], 1);
    ::dup2(back[0], 3);
    ::dup2(side[1], 4);
    // Each process must close the ends it does not use. A copy of data[1] left open in the parent
    // would keep the data pipe from ever reporting its end, and a copy of back[1] in the job would
    // do the same to the back channel.
    for (int fd : {data[0], data[1], back[0], back[1], side[0], side[1]}) ::close(fd);
    ::execvp(command[0], command);
    std::perror("printer-sim: exec");
    ::_exit(127);
  }
  ::close(data[1]);
  ::close(back[0]);
  ::close(side[1]);
  ::dup2(side[0], CUPS_SC_FD);  // the side-channel calls use fd 4
  ::close(side[0]);
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<Clock::time_point> lateAnswers;
  bool dataOpen = true, reportStatus = false;
  char buffer[4096];
  while (dataOpen) {
    gPrinter.Fire();
    // "fin" and "rst" act alike here: both pipes are closed, the loop ends, and the job's exit is
    // awaited below.
    if (!gPrinter.drop.empty()) {
      ::close(data[0]);
      ::close(back[1]);
      dataOpen = false;
      break;
    }
    for (auto it = lateAnswers.begin(); it != lateAnswers.end();) {
      if (Clock::now() < *it) {
        ++it;
        continue;
      }
      const char late[] = "MFG:Orv;MDL:Tessel Late;";
      cupsSideChannelWrite(CUPS_SC_CMD_GET_DEVICE_ID, CUPS_SC_STATUS_OK, late, sizeof late - 1,
                           1.0);
      it = lateAnswers.erase(it);
    }
    if (reportStatus && gPrinter.statusChanged) {
      std::string block = "@PJL USTATUS DEVICE\r\n" + gPrinter.StatusLines() + "\f";
      // SIGPIPE is ignored in this process, so writing to a back channel the job has closed
      // returns an error, which ends the reports. It is set after the fork because an ignored
      // signal would stay ignored in the executed command.
      if (::write(back[1], block.data(), block.size()) < 0) reportStatus = false;
      gPrinter.statusChanged = false;
    }
    // The job has seen the status once its status session has read the
    // back channel empty (at once when it never asked for status).
    if (gPrinter.holding && !gPrinter.statusChanged) {
      // FIONREAD gives the bytes still unread in the pipe. A block written just above is counted,
      // so the hold lasts until the job has read it. If the write or this call fails, the hold
      // ends too.
      int unread = 0;
      if (!reportStatus || ::ioctl(back[1], FIONREAD, &unread) != 0 || unread == 0) {
        gPrinter.holding = false;
      }
    }
    // The side channel is watched even while the printer takes no data, so a stalled job still
    // gets its device ID.
    pollfd fds[2] = {{data[0], static_cast<short>(gPrinter.Reading() ? POLLIN : 0), 0},
                     {CUPS_SC_FD, POLLIN, 0}};
    if (::poll(fds, 2, 10) < 0) continue;
    if (fds[1].revents & POLLIN) {
      cups_sc_command_t request;
      cups_sc_status_t status;
      char ignored[1024];
      int length = sizeof ignored;
      if (cupsSideChannelRead(&request, &status, ignored, &length, 1.0) == 0) {
        const std::string& id = gPrinter.deviceID;
        // Other commands are refused at once, so the job need not wait for a time-out. Here the
        // device ID is asked for on the side channel; the data stream is searched only for the
        // status request.
        if (request != CUPS_SC_CMD_GET_DEVICE_ID) {
          cupsSideChannelWrite(request, CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr, 0, 1.0);
        } else if (id == "late") {
          lateAnswers.push_back(Clock::now() + std::chrono::seconds(3));
        } else if (id != "never") {
          cupsSideChannelWrite(request, CUPS_SC_STATUS_OK, id.data(), static_cast<int>(id.size()),
                               1.0);
        }
      }
    }
    // A hang-up is reported even while the printer is not reading. Once the job has closed its
    // output, what is left in the pipe is read until read returns 0 and ends the loop.
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      SleepMs(gPrinter.delayMs);
      ssize_t n = ::read(data[0], buffer, sizeof buffer);
      if (n <= 0) {
        dataOpen = false;
        break;
      }
      gPrinter.Record(buffer, static_cast<size_t>(n));
      if (gPrinter.TakeRequest("@PJL USTATUS DEVICE=ON")) {
        reportStatus = true;
        gPrinter.statusChanged = true;
      }
      gPrinter.KeepTail();
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The command's exit code becomes the simulator's own; a command ended by signal 11 gives 128 +
  // 11 = 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: printer-sim appsocket|backend --script FILE --record FILE ...");
  std::string mode = argv[1], script, record, portFile, seenIn, seen;
  char** command = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // The rest belongs to the back end's command. argv ends with a null pointer, so this tail can
    // go to execvp as it is, and a "--" with nothing after it is caught below by the test of
    // *command.
    if (arg == "--") {
      command = argv + i + 1;
      break;
    }
    if (i + 1 >= argc) Fail("option without a value: " + arg);
    if (arg == "--script") {
      script = argv[++i];
    } else if (arg == "--record") {
      record = argv[++i];
    } else if (arg == "--port-file") {
      portFile = argv[++i];
    } else if (arg == "--seen-in") {
      seenIn = argv[++i];
    } else if (arg == "--seen") {
      seen = argv[++i];
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (record.empty()) Fail("--record is required");
  // Without a script no step ever fires: the printer reads without pause and answers with its
  // default device ID.
  if (!script.empty()) gPrinter.steps = LoadScript(script);
  if (seenIn.empty() != seen.empty()) Fail("--seen-in and --seen go together");
  gPrinter.seenIn = seenIn;
  gPrinter.seen = seen;
  // Over AppSocket the printer learns what the job saw only from its log:
  // without one, nothing is held.
  if (mode == "appsocket" && seen.empty()) {
    for (Step& step : gPrinter.steps) step.holdUntilSeen = false;
  }
  // Above the numbers the back end's channels take (1, 3 and 4), and not
  // inherited by the job.
  int recordFd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // open returns the lowest free number, which may be 3 or 4, and a dup2 in RunBackend onto that
  // number would close the record.
  int highFd = recordFd < 0 ? -1 : ::fcntl(recordFd, F_DUPFD_CLOEXEC, 10);
  if (recordFd >= 0) ::close(recordFd);
  gPrinter.record = highFd < 0 ? nullptr : ::fdopen(highFd, "ab");
  if (gPrinter.record == nullptr) Fail("cannot write " + record);
  if (mode == "appsocket") return RunAppSocket(portFile);
  if (mode == "backend") {
    if (command == nullptr || *command == nullptr) Fail("backend needs a command after --");
    return RunBackend(command);
  }
  Fail("unknown mode " + mode);
}

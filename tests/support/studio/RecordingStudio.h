#pragma once
// A recording photo studio for the tests of the studio notice: the event
// server of 'OVSd' in this process's private folder (that of its $TMPDIR,
// which the programs a test starts share), served on a thread of its own,
// recording the 'fRam' events it gets ('fNew', 'addF', 'shoF').
//
//   orv_test::RecordingStudio studio;   // serving while it lives
//   ... run what sends the notices ...
//   EXPECT_EQ(studio.EventsBeforeTheMark(), (std::vector<std::string>{
//                 "fNew [/pictures, /pictures/pano.jpg]", "addF /pictures"}));
//
// EventsBeforeTheMark sends an event of its own and waits for it: the
// server serves its connections in the order they came, so what a sender
// had written before is recorded by then.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/appleevents/AppleEvents.h"
#include "platform/appleevents/EventServer.h"

namespace orv_test {

class RecordingStudio {
 public:
  static constexpr OSType kSignature = 0x4F565364;      // 'OVSd'
  static constexpr AEEventClass kClass = 0x6652616D;    // 'fRam'
  static constexpr AEEventID kNewFiles = 0x664E6577;    // 'fNew'
  static constexpr AEEventID kAddFolder = 0x61646446;   // 'addF'
  static constexpr AEEventID kShowFolder = 0x73686F46;  // 'shoF'
  static constexpr AEEventID kMark = 0x6D61726B;        // 'mark', the studio's own

  RecordingStudio() {
    if (::pipe2(fStop, O_CLOEXEC) != 0) return;
    std::future<bool> isOpen = fOpened.get_future();
    fThread = std::thread([this] { Serve(); });
    fOpen = isOpen.get();
  }
  RecordingStudio(const RecordingStudio&) = delete;
  RecordingStudio& operator=(const RecordingStudio&) = delete;
  ~RecordingStudio() {
    if (fThread.joinable()) {
      (void)!::write(fStop[1], "x", 1);
      fThread.join();
    }
    ::close(fStop[0]);
    ::close(fStop[1]);
  }

  bool IsOpen() const { return fOpen; }

  // The events recorded before a mark sent now (at most 30 s waited for),
  // each as Describe gives it; they are forgotten.
  std::vector<std::string> EventsBeforeTheMark() {
    const OSType signature = kSignature;
    AEAddressDesc target;
    AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
    AppleEvent mark;
    AECreateAppleEvent(kClass, kMark, &target, kAutoGenerateReturnID, kAnyTransactionID, &mark);
    const OSErr sent =
        AESend(&mark, nullptr, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
    AEDisposeDesc(&mark);
    AEDisposeDesc(&target);
    std::unique_lock<std::mutex> hold(fMutex);
    const auto marked = [this] {
      return std::find(fEvents.begin(), fEvents.end(), "mark") != fEvents.end();
    };
    if (sent != 0 || !fChanged.wait_for(hold, std::chrono::seconds(30), marked)) return {"no mark"};
    std::vector<std::string> before(fEvents.begin(),
                                    std::find(fEvents.begin(), fEvents.end(), "mark"));
    fEvents.clear();
    return before;
  }

  // "fNew [FOLDER, FILE]" for a direct object that is a list of file
  // references, "addF FOLDER" (or "shoF FOLDER") for one that is a
  // reference itself.
  static std::string Describe(AEEventID id, const AppleEvent& event) {
    std::string text = id == kNewFiles     ? "fNew"
                       : id == kAddFolder  ? "addF"
                       : id == kShowFolder ? "shoF"
                                           : "mark";
    AEDesc direct{typeNull, nullptr};
    if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &direct) != 0) return text;
    FSRef ref;
    long count = 0;
    if (direct.descriptorType == typeAEList && AECountItems(&direct, &count) == 0) {
      text += " [";
      for (long i = 1; i <= count; ++i) {
        if (i > 1) text += ", ";
        text += orv::ae::GetNthFSRef(&direct, i, &ref) == 0 ? ref.path : "?";
      }
      text += "]";
    } else {
      text += " ";
      text += orv::ae::GetFSRef(&direct, &ref) == 0 ? ref.path : "?";
    }
    AEDisposeDesc(&direct);
    return text;
  }

 private:
  // The server's thread: it opens, serves while woken and closes.
  void Serve() {
    orv::ae::EventServer server;
    for (AEEventID id : {kNewFiles, kAddFolder, kShowFolder, kMark}) {
      server.InstallHandler(kClass, id, [this, id](const AppleEvent& event, AppleEvent&) {
        std::lock_guard<std::mutex> hold(fMutex);
        fEvents.push_back(id == kMark ? "mark" : Describe(id, event));
        fChanged.notify_all();
        return OSErr(0);
      });
    }
    const bool open = server.Open(kSignature) == 0;
    fOpened.set_value(open);
    while (open) {
      pollfd watch[2] = {{server.WaitDescriptor(), POLLIN, 0}, {fStop[0], POLLIN, 0}};
      if (::poll(watch, 2, -1) < 0) continue;
      if (watch[1].revents != 0) break;
      server.Poll(0);
    }
    server.Close();
  }

  int fStop[2] = {-1, -1};
  std::promise<bool> fOpened;
  bool fOpen = false;
  std::thread fThread;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<std::string> fEvents;
};

}  // namespace orv_test

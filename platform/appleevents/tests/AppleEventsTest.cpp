// Apple events between processes: clients run in forked children, the
// server is polled here until the event the case waits for.
#include "platform/appleevents/AEInternal.h"
#include "platform/appleevents/AppleEvents.h"
#include "platform/appleevents/EventServer.h"
#include "platform/appleevents/HandOver.h"
#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"
#include "platform/cf/LocalSocket.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orv::ae {
namespace {

constexpr OSType kSignature = 0x74736967;  // 'tsig'
constexpr AEEventClass kClass = 0x4F565445;
constexpr AEEventID kID = 0x4F565449;
constexpr DescType kItemType = 0x54574149;

class AppleEventsTest : public testing::Test {
 protected:
  void TearDown() override { fServer.Close(); }

  // Installs the echo handler: the reply holds the event's items in
  // reverse order, and the handler answers `error`.
  void InstallEcho(OSErr error = 0) {
    fServer.InstallHandler(kClass, kID, [this, error](const AppleEvent& event, AppleEvent& reply) {
      ++fHandled;
      AEDescList items, answer;
      if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &items) != 0) return OSErr(-1);
      AECreateList(nullptr, 0, false, &answer);
      long count = 0;
      AECountItems(&items, &count);
      for (long i = count; i >= 1; --i) {
        char data[4096];
        DescType type = 0;
        Size size = 0;
        AEGetNthPtr(&items, i, typeWildCard, nullptr, &type, data, sizeof data, &size);
        AEPutPtr(&answer, 0, type, data, size);
      }
      AEPutParamDesc(&reply, keyDirectObject, &answer);
      AEDisposeDesc(&items);
      AEDisposeDesc(&answer);
      return error;
    });
  }

  // Runs `client` in a child and `serve` here until the child has finished
  // (`serve` gets the read end of a pipe that turns readable then); answers
  // what the client answered (its exit status).
  static int RunChild(const std::function<int()>& client, const std::function<void(int)>& serve) {
    int done[2];
    EXPECT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(done[0]);
      const int result = client();
      (void)!write(done[1], "x", 1);
      _exit(result);
    }
    close(done[1]);
    serve(done[0]);
    close(done[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs `client` in a child, polling the server until it has finished.
  int RunClient(const std::function<int()>& client) {
    return RunChild(client, [this](int done) {
      pollfd finished{done, POLLIN, 0};
      while (poll(&finished, 1, 0) == 0) {
        fServer.Poll(100);
      }
    });
  }

  orv_test::TempFolder fFolder{"aetest"};
  const std::string fTemp = fFolder.Path();
  orv_test::EnvironmentScope fEnv{"TMPDIR", fTemp};
  EventServer fServer;
  int fHandled = 0;
};

AppleEvent NewEvent(OSType signature, const std::vector<std::string>& items) {
  AEAddressDesc target;
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AppleEvent event;
  AECreateAppleEvent(kClass, kID, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  for (const auto& item : items)
    AEPutPtr(&list, 0, kItemType, item.data(), static_cast<Size>(item.size()));
  AEPutParamDesc(&event, keyDirectObject, &list);
  AEDisposeDesc(&list);
  return event;
}

// Sends two items and checks the echo: 0 when all is as expected, else the
// step that failed.
int SendAndCheck(OSErr expected) {
  AppleEvent event = NewEvent(kSignature, {"first", std::string(1000, 'p')});
  AppleEvent reply{typeNull, nullptr};
  const OSErr sent = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 600, nullptr, nullptr);
  AEDisposeDesc(&event);
  if (sent != expected) return 10;
  AEDescList items;
  if (AEGetParamDesc(&reply, keyDirectObject, typeAEList, &items) != 0) return 11;
  long count = 0;
  AECountItems(&items, &count);
  char data[2000];
  Size size = 0;
  DescType type = 0;
  if (count != 2) return 12;
  if (AEGetNthPtr(&items, 2, kItemType, nullptr, &type, data, sizeof data, &size) != 0) return 13;
  if (std::string(data, static_cast<std::size_t>(size)) != "first") return 14;
  if (AEGetNthPtr(&items, 1, 0x6E6F6E65, nullptr, nullptr, data, 0, nullptr) != errAECoercionFail)
    return 15;
  AEDisposeDesc(&items);
  AEDisposeDesc(&reply);
  return 0;
}

TEST_F(AppleEventsTest, EventsAndTheirRepliesCrossProcesses) {
  ASSERT_EQ(fServer.Open(kSignature), 0);
  struct stat info;
  ASSERT_EQ(lstat(SocketPathForSignature(kSignature).c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((fTemp + "/orv-" + std::to_string(geteuid())).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (OSErr error : {OSErr(0), OSErr(-1708), OSErr(42)}) {
    InstallEcho(error);
    EXPECT_EQ(RunClient([error] { return SendAndCheck(error); }), 0) << error;
  }
  EXPECT_EQ(fHandled, 3);
  EXPECT_EQ(fServer.DroppedConnections(), 0);
}

// A loop that waits on the wait descriptor alone, polling with 0 only when
// it is readable, serves a client's requests; idle, before the first client
// and after the last has gone, it is not readable (no loop spins on it).
TEST_F(AppleEventsTest, TheWaitDescriptorWakesALoopForEverythingToServe) {
  EXPECT_EQ(fServer.WaitDescriptor(), -1);
  ASSERT_EQ(fServer.Open(kSignature), 0);
  ASSERT_GE(fServer.WaitDescriptor(), 0);
  InstallEcho();
  const auto readable = [this](int timeoutMs) {
    pollfd wait{fServer.WaitDescriptor(), POLLIN, 0};
    return poll(&wait, 1, timeoutMs) == 1;
  };
  EXPECT_FALSE(readable(0));
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(done[0]);
    int result = SendAndCheck(0);
    if (result == 0) result = SendAndCheck(0);
    (void)!write(done[1], "x", 1);
    _exit(result);
  }
  close(done[1]);
  bool stuck = false;
  for (;;) {
    pollfd watch[2] = {{fServer.WaitDescriptor(), POLLIN, 0}, {done[0], POLLIN, 0}};
    // A request the descriptor does not show leaves the client waiting.
    if (poll(watch, 2, 20000) == 0) {
      stuck = true;
      break;
    }
    if (watch[1].revents != 0) break;
    fServer.Poll(0);
  }
  close(done[0]);
  if (stuck) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(stuck) << "a request was not shown by the wait descriptor";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fHandled, 2);
  // The client's end is shown too; once served, nothing is left to wake for.
  while (fServer.Connections() > 0 && readable(20000)) fServer.Poll(0);
  EXPECT_EQ(fServer.Connections(), 0u);
  EXPECT_FALSE(readable(0));
  fServer.Close();
  EXPECT_EQ(fServer.WaitDescriptor(), -1);
}

// A sender keeps its connection: requests follow one another on it, a
// request that timed out leaves it closed (its late reply reaches nobody),
// and a server that closed it is reached again on a new one. A kept
// connection shows its server there, in its own private folder only.
TEST_F(AppleEventsTest, AKeptConnectionCarriesRequestAfterRequest) {
  ASSERT_EQ(fServer.Open(kSignature), 0);
  InstallEcho();
  std::atomic<bool> serving{false};
  std::thread server;
  const auto serve = [&] {
    serving = true;
    server = std::thread([&] {
      while (serving) fServer.Poll(20);
    });
  };
  const auto stop = [&] {
    serving = false;
    server.join();
  };
  // One item sent with a time-out of 0.1 s: AESend's result.
  const auto sendOne = [] {
    AppleEvent event = NewEvent(kSignature, {"x"});
    AppleEvent reply{typeNull, nullptr};
    const OSErr sent = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 6, nullptr, nullptr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return sent;
  };
  EXPECT_FALSE(KeepsConnectionTo(kSignature));
  serve();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendAndCheck(0), 0) << i;
  stop();
  EXPECT_EQ(fServer.Connections(), 1u);
  EXPECT_EQ(fHandled, 3);
  EXPECT_TRUE(KeepsConnectionTo(kSignature));
  {
    // Another private folder's 'tsig' is another peer: nobody serves there.
    orv_test::TempFolder other{"aetest-other"};
    orv_test::EnvironmentScope elsewhere{"TMPDIR", other.Path()};
    EXPECT_FALSE(KeepsConnectionTo(kSignature));
    EXPECT_EQ(sendOne(), procNotFound);
  }
  EXPECT_TRUE(KeepsConnectionTo(kSignature));

  EXPECT_EQ(sendOne(), errAETimeout);
  EXPECT_FALSE(KeepsConnectionTo(kSignature));
  serve();
  EXPECT_EQ(SendAndCheck(0), 0);
  stop();
  EXPECT_EQ(fHandled, 5);  // the late one too, answered to nobody
  EXPECT_EQ(fServer.Connections(), 1u);

  EXPECT_TRUE(KeepsConnectionTo(kSignature));
  fServer.Close();
  EXPECT_FALSE(KeepsConnectionTo(kSignature));  // it saw the server close it
  ASSERT_EQ(fServer.Open(kSignature), 0);
  serve();
  EXPECT_EQ(SendAndCheck(0), 0);
  stop();
  EXPECT_EQ(fHandled, 6);
  EXPECT_EQ(fServer.DroppedConnections(), 0);
}

// The private folder is checked once for each $TMPDIR and user; one that
// could not be had is looked for again.
TEST_F(AppleEventsTest, ThePrivateFolderIsCheckedOncePerTmpdir) {
  const std::string user = "/orv-" + std::to_string(geteuid());
  EXPECT_EQ(CheckedPrivateFolder(), fTemp + user);
  {
    orv_test::TempFolder other{"aetest-other"};
    orv_test::EnvironmentScope elsewhere{"TMPDIR", other.Path() + "/later"};
    EXPECT_EQ(CheckedPrivateFolder(), "");  // its $TMPDIR is missing
    ASSERT_EQ(mkdir((other.Path() + "/later").c_str(), 0700), 0);
    EXPECT_EQ(CheckedPrivateFolder(), other.Path() + "/later" + user);
  }
  EXPECT_EQ(CheckedPrivateFolder(), fTemp + user);
}

// The frames of docs/twain-bridge.md ("```frame NAME" blocks, hex).
std::vector<std::uint8_t> DocumentFrame(const std::string& name) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/twain-bridge.md");
  std::vector<std::uint8_t> bytes;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "```frame " + name) {
      inside = true;
    } else if (inside && line == "```") {
      break;
    } else if (inside) {
      std::istringstream words(line);
      std::string word;
      while (words >> word)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

TEST(AppleEventsWireTest, FramesOfTheDocument) {
  WireMessage request;
  request.kind = kRequestKind;
  request.eventClass = kClass;
  request.eventID = kID;
  request.returnID = 1;
  request.items.push_back({0x5457494D, std::vector<std::uint8_t>(4)});
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(EncodeMessage(request, frame));
  EXPECT_EQ(frame, DocumentFrame("AppleEventRequest"));
  WireMessage reply;
  reply.kind = kReplyKind;
  reply.eventClass = typeAppleEvent;
  reply.eventID = kReplyEventID;
  reply.returnID = 1;
  frame.clear();
  ASSERT_TRUE(EncodeMessage(reply, frame));
  EXPECT_EQ(frame, DocumentFrame("AppleEventReply"));
  // A frame decodes back to its message.
  const std::vector<std::uint8_t> body(frame.begin() + 4, frame.end());
  WireMessage decoded;
  ASSERT_TRUE(DecodeMessage(body, decoded));
  EXPECT_EQ(decoded.kind, kReplyKind);
  EXPECT_EQ(decoded.eventID, kReplyEventID);
  EXPECT_EQ(decoded.returnID, 1u);
  // A request that waits for no reply, its direct object one file reference.
  WireMessage notice;
  notice.kind = kNoReplyKind;
  notice.eventClass = 0x6652616D;  // 'fRam'
  notice.eventID = 0x61646446;     // 'addF'
  notice.returnID = 2;
  notice.plainDirect = true;
  notice.items.push_back({typeFSRef, {'/', 't', 'm', 'p'}});
  frame.clear();
  ASSERT_TRUE(EncodeMessage(notice, frame));
  EXPECT_EQ(frame, DocumentFrame("AppleEventNoReplyRequest"));
  ASSERT_TRUE(DecodeMessage(std::vector<std::uint8_t>(frame.begin() + 4, frame.end()), decoded));
  EXPECT_TRUE(decoded.plainDirect);
  ASSERT_EQ(decoded.items.size(), 1u);
  EXPECT_EQ(decoded.items[0].type, typeFSRef);
  // A plain direct object is one descriptor, never more.
  notice.items.push_back(notice.items[0]);
  EXPECT_FALSE(EncodeMessage(notice, frame));
}

TEST_F(AppleEventsTest, ASecondServerOfOneSignatureIsRefused) {
  ASSERT_EQ(fServer.Open(kSignature), 0);
  EventServer second;
  EXPECT_EQ(second.Open(kSignature), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  // A socket left behind by a server that died is taken over.
  const std::string path = SocketPathForSignature(kSignature);
  const int stale = orv::cf::ListenLocal(path + "x");
  ASSERT_GE(stale, 0);
  close(stale);  // the file stays, nobody answers
  const int taken = orv::cf::ListenLocal(path + "x");
  EXPECT_GE(taken, 0);
  orv::cf::CloseListener(taken, path + "x");
}

std::vector<std::uint8_t> Frame(std::uint32_t kind, AEEventClass eventClass, std::uint32_t items,
                                std::size_t extra) {
  std::vector<std::uint8_t> body;
  for (std::uint32_t word : {kind, eventClass, kID, 1u, 0u, items})
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  body.insert(body.end(), extra, 0);
  std::vector<std::uint8_t> frame;
  orv::cf::AppendFrame(frame, body.data(), body.size());
  return frame;
}

// A request with one item of `size` bytes of which `present` are there.
std::vector<std::uint8_t> ItemFrame(std::uint32_t kind, std::uint32_t size, std::size_t present) {
  std::vector<std::uint8_t> body;
  for (std::uint32_t word : {kind, kClass, kID, 1u, 0u, 1u, kItemType, size})
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  body.insert(body.end(), present, 'i');
  std::vector<std::uint8_t> frame;
  orv::cf::AppendFrame(frame, body.data(), body.size());
  return frame;
}

// Each broken message closes its own connection; the server goes on.
TEST_F(AppleEventsTest, BrokenMessagesCloseTheirConnection) {
  ASSERT_EQ(fServer.Open(kSignature), 0);
  InstallEcho();
  const std::uint32_t request = 0x61657674;
  const std::vector<std::uint8_t> whole = Frame(request, kClass, 0, 0);
  const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + 20);
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool endWriting;
  };
  const std::vector<Row> rows = {
      {"a message cut short", truncated, true},
      {"a length above the bound", {0x01, 0x10, 0x00, 0x00, 0x61}, false},
      {"a length of 0", {0, 0, 0, 0}, false},
      {"an unknown kind", Frame(0x78787878, kClass, 0, 0), false},
      {"an event without a handler", Frame(request, 0x6E6F6E65, 0, 0), false},
      {"items that do not add up", Frame(request, kClass, 1, 4), false},
      {"bytes beyond the items", Frame(request, kClass, 0, 2), false},
      {"an item longer than the message", ItemFrame(request, 20, 5), false},
  };
  int dropped = 0;
  for (const auto& row : rows) {
    const int fd = orv::cf::ConnectLocal(SocketPathForSignature(kSignature));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(orv::cf::WriteAll(fd, row.bytes)) << row.what;
    if (row.endWriting) shutdown(fd, SHUT_WR);
    // Served until the server closes this connection.
    char byte;
    pollfd closed{fd, POLLIN, 0};
    for (int round = 0; round < 100 && poll(&closed, 1, 0) == 0; ++round) fServer.Poll(100);
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << row.what;
    close(fd);
    EXPECT_EQ(fServer.DroppedConnections(), ++dropped) << row.what;
  }
  EXPECT_EQ(RunClient([] { return SendAndCheck(0); }), 0);
  EXPECT_EQ(fHandled, 1);
}

TEST_F(AppleEventsTest, SendingEndsAtTheTimeOutOrWhenThePeerCloses) {
  AppleEvent event = NewEvent(kSignature, {"x"});
  AppleEvent reply{typeNull, nullptr};
  // Nobody serves the signature.
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 60, nullptr, nullptr),
            procNotFound);
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 0, nullptr, nullptr), paramErr);
  AppleEvent tooBig = NewEvent(kSignature, {std::string(kMaxMessageSize, 'b')});
  EXPECT_EQ(AESend(&tooBig, &reply, kAEWaitReply, kAENormalPriority, 60, nullptr, nullptr),
            paramErr);
  AEDisposeDesc(&tooBig);

  // A server that is never polled: the time-out (6 ticks) ends the wait.
  ASSERT_EQ(fServer.Open(kSignature), 0);
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 6, nullptr, nullptr),
            errAETimeout);
  fServer.Close();

  // A peer that closes at once, long before the time-out.
  const std::string path = SocketPathForSignature(kSignature);
  const int listener = orv::cf::ListenLocal(path);
  ASSERT_GE(listener, 0);
  const pid_t child = fork();
  if (child == 0) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 10000) <= 0) _exit(1);
    close(accept(listener, nullptr, nullptr));
    _exit(0);
  }
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 60 * 60, nullptr, nullptr),
            connectionInvalid);
  waitpid(child, nullptr, 0);

  // A peer that answers with the reply of another event.
  const pid_t answering = fork();
  if (answering == 0) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 10000) <= 0) _exit(1);
    const int fd = accept(listener, nullptr, nullptr);
    char request[64];
    if (read(fd, request, sizeof request) <= 0) _exit(1);
    (void)orv::cf::WriteAll(fd, ItemFrame(0x61657270, 0, 0));  // return id 1
    pollfd end{fd, POLLIN, 0};
    poll(&end, 1, 10000);
    _exit(0);
  }
  AppleEvent other = NewEvent(kSignature, {});
  other.dataHandle->returnID = 2;
  EXPECT_EQ(AESend(&other, &reply, kAEWaitReply, kAENormalPriority, 60 * 60, nullptr, nullptr),
            connectionInvalid);
  AEDisposeDesc(&other);
  waitpid(answering, nullptr, 0);
  orv::cf::CloseListener(listener, path);
  AEDisposeDesc(&event);
}

// What AESend answers for its mode and time-out, with nobody serving: the
// sends that are allowed look for the server, the others are refused first.
TEST_F(AppleEventsTest, TheModeAndTimeOutOfASend) {
  struct Row {
    AESendMode mode;
    long ticks;
    OSErr expected;
  };
  const Row rows[] = {
      {kAENoReply, kNoTimeOut, procNotFound},
      {kAENoReply, 60, procNotFound},
      {kAENoReply, 0, paramErr},
      {kAENoReply, -1, paramErr},
      {kAEWaitReply, kNoTimeOut, paramErr},
      {kAEWaitReply, 60, procNotFound},
      {0x00000007, 60, paramErr},
  };
  AppleEvent event = NewEvent(kSignature, {"x"});
  for (const Row& row : rows) {
    AppleEvent reply{typeNull, nullptr};
    EXPECT_EQ(AESend(&event, &reply, row.mode, kAENormalPriority, row.ticks, nullptr, nullptr),
              row.expected)
        << row.mode << " " << row.ticks;
    AEDisposeDesc(&reply);
  }
  AEDisposeDesc(&event);
}

AppleEvent NewFileEvent(AEEventID id, const AEDesc& directObject) {
  const OSType signature = kSignature;
  AEAddressDesc target;
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AppleEvent event;
  AECreateAppleEvent(kClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  AEPutParamDesc(&event, keyDirectObject, &directObject);
  return event;
}

// kAENoReply returns once the event is written, before any handler ran;
// the server answers nothing to it, so the same connection then carries a
// request that waits for its reply. A direct object that is one file
// reference arrives as one, a list of them as a list.
TEST_F(AppleEventsTest, ANoReplySendReturnsBeforeTheHandlerRuns) {
  ASSERT_EQ(fServer.Open(kSignature), 0);
  InstallEcho();
  constexpr AEEventID kList = 0x664E6577, kOne = 0x61646446;  // 'fNew', 'addF'
  std::vector<std::string> seen;
  for (AEEventID id : {kList, kOne}) {
    fServer.InstallHandler(kClass, id, [&seen, id](const AppleEvent& event, AppleEvent&) {
      AEDesc direct{typeNull, nullptr};
      std::string record = id == kList ? "list" : "one";
      if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &direct) != 0) return OSErr(-1);
      long count = 0;
      FSRef ref;
      if (direct.descriptorType == typeAEList && AECountItems(&direct, &count) == 0) {
        for (long i = 1; i <= count; ++i)
          if (GetNthFSRef(&direct, i, &ref) == 0) record.append(" ").append(ref.path);
      } else if (GetFSRef(&direct, &ref) == 0) {
        record.append(" ref ").append(ref.path);
      }
      AEDisposeDesc(&direct);
      seen.push_back(record);
      return OSErr(0);
    });
  }
  const std::string folder = fTemp + "/pan orama";
  const std::string file = folder + "/Stitched é.jpg";
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  ASSERT_EQ(PutFSRef(&list, 1, FSRef{folder}), 0);
  ASSERT_EQ(PutFSRef(&list, 2, FSRef{file}), 0);
  AEDesc one{typeNull, nullptr};
  ASSERT_EQ(CreateFSRefDesc(FSRef{folder}, &one), 0);
  AppleEvent first = NewFileEvent(kList, list);
  AppleEvent second = NewFileEvent(kOne, one);
  AEDisposeDesc(&list);
  AEDisposeDesc(&one);
  // The server has not been polled: nothing was handled when they return.
  for (AppleEvent* event : {&first, &second}) {
    AppleEvent reply{typeAEList, nullptr};
    EXPECT_EQ(AESend(event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr),
              0);
    EXPECT_EQ(reply.descriptorType, typeNull);
    EXPECT_EQ(AESend(event, nullptr, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr),
              0);
    AEDisposeDesc(event);
  }
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(KeepsConnectionTo(kSignature));
  while (seen.size() < 4) fServer.Poll(-1);
  EXPECT_EQ(seen, (std::vector<std::string>{std::string("list ") + folder + " " + file,
                                            std::string("list ") + folder + " " + file,
                                            std::string("one ref ") + folder,
                                            std::string("one ref ") + folder}));
  // No reply was written for them: a waiting request on the same
  // connection gets its own.
  std::atomic<bool> serving{true};
  std::thread server([&] {
    while (serving) fServer.Poll(20);
  });
  EXPECT_EQ(SendAndCheck(0), 0);
  serving = false;
  server.join();
  EXPECT_EQ(fServer.Connections(), 1u);
  EXPECT_EQ(fServer.DroppedConnections(), 0);
}

// File references: the path round-trips as the item's bytes; a path that is
// not absolute cannot be one; a direct object that is one descriptor is
// given as itself, as a list of one, and refused as another type.
TEST(AppleEventsFileReferenceTest, PathsAndDirectObjects) {
  struct Row {
    std::string path;
    OSErr made;
  };
  const Row rows[] = {
      {"/", 0},
      {"/tmp/a b/ü.jpg", 0},
      {std::string("/").append(300, 'p'), 0},
      {"relative/x.jpg", paramErr},
      {"", paramErr},
      {std::string("/a\0b", 4), paramErr},
  };
  for (const Row& row : rows) {
    AEDesc desc{typeNull, nullptr};
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    ASSERT_EQ(CreateFSRefDesc(FSRef{row.path}, &desc), row.made) << row.path;
    ASSERT_EQ(PutFSRef(&list, 0, FSRef{row.path}), row.made) << row.path;
    if (row.made == 0) {
      FSRef back, item;
      EXPECT_EQ(desc.descriptorType, typeFSRef);
      EXPECT_EQ(AEGetDescDataSize(&desc), static_cast<Size>(row.path.size()));
      EXPECT_EQ(GetFSRef(&desc, &back), 0);
      EXPECT_EQ(back.path, row.path);
      EXPECT_EQ(GetNthFSRef(&list, 1, &item), 0);
      EXPECT_EQ(item.path, row.path);
    }
    AEDisposeDesc(&desc);
    AEDisposeDesc(&list);
  }
  // Data that is not a reference's.
  AEDesc text, relative;
  AECreateDesc(kItemType, "/x", 2, &text);
  AECreateDesc(typeFSRef, "x", 1, &relative);
  FSRef ref;
  EXPECT_EQ(GetFSRef(&text, &ref), errAECoercionFail);
  EXPECT_EQ(GetFSRef(&relative, &ref), errAECoercionFail);
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  AEPutPtr(&list, 0, kItemType, "/x", 2);
  EXPECT_EQ(GetNthFSRef(&list, 1, &ref), errAECoercionFail);
  EXPECT_EQ(GetNthFSRef(&list, 2, &ref), errAEIllegalIndex);
  EXPECT_EQ(GetNthFSRef(&text, 1, &ref), errAEWrongDataType);

  // One descriptor as the direct object, through the wire and back.
  AEDesc folder;
  ASSERT_EQ(CreateFSRefDesc(FSRef{"/pictures"}, &folder), 0);
  AppleEvent event = NewFileEvent(kID, folder);
  AppleEvent received{typeNull, nullptr};
  const WireMessage message = MessageFromEvent(event, kNoReplyKind);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(EncodeMessage(message, frame));
  WireMessage decoded;
  ASSERT_TRUE(DecodeMessage(std::vector<std::uint8_t>(frame.begin() + 4, frame.end()), decoded));
  EventFromMessage(decoded, &received);
  AEDesc direct{typeNull, nullptr}, asList{typeNull, nullptr};
  ASSERT_EQ(AEGetParamDesc(&received, keyDirectObject, typeFSRef, &direct), 0);
  EXPECT_EQ(GetFSRef(&direct, &ref), 0);
  EXPECT_EQ(ref.path, "/pictures");
  ASSERT_EQ(AEGetParamDesc(&received, keyDirectObject, typeAEList, &asList), 0);
  EXPECT_EQ(GetNthFSRef(&asList, 1, &ref), 0);
  EXPECT_EQ(AEGetParamDesc(&received, keyDirectObject, kItemType, &direct), errAECoercionFail);
  // A list asked for as a reference is not one.
  AppleEvent listed = NewFileEvent(kID, list);
  EXPECT_EQ(AEGetParamDesc(&listed, keyDirectObject, typeFSRef, &direct), errAECoercionFail);
  // Nothing that is not plain data is a direct object.
  AEDesc none{typeNull, nullptr};
  EXPECT_EQ(AEPutParamDesc(&listed, keyDirectObject, &none), errAEWrongDataType);
  EXPECT_EQ(AEPutParamDesc(&listed, keyDirectObject, &event), errAEWrongDataType);
  for (AEDesc* desc :
       {&text, &relative, &list, &folder, &event, &received, &direct, &asList, &listed})
    AEDisposeDesc(desc);
}

// A server of another user refuses this one: the child drops to nobody and
// serves; the root parent's event is refused.
TEST_F(AppleEventsTest, PeersOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop a child to nobody";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chmod(fTemp.c_str(), 01777), 0);
  int ready[2], report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
    EventServer server;
    server.InstallHandler(kClass, kID, [](const AppleEvent&, AppleEvent&) { return OSErr(0); });
    if (server.Open(kSignature) != 0) _exit(3);
    (void)!write(ready[1], "r", 1);
    // Served until the parent's event was refused (or, were it not,
    // handled).
    for (int handled = 0; server.RefusedPeers() == 0 && handled == 0;) handled += server.Poll(-1);
    const char refused = static_cast<char>(server.RefusedPeers());
    (void)!write(report[1], &refused, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const std::string path = fTemp + "/orv-" + std::to_string(nobody->pw_uid) + "/ae-tsig";
  AppleEvent event = NewEvent(kSignature, {"x"});
  AppleEvent reply{typeNull, nullptr};
  EXPECT_EQ(SendToSocket(path, &event, &reply, 600), connectionInvalid);
  AEDisposeDesc(&event);
  ASSERT_EQ(read(report[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The server served by this thread's run loop in its default mode, never
// polled: the loop runs one source at a time until what a case waits for
// has happened.
class RunLoopServerTest : public AppleEventsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(fServer.Open(kSignature), 0);
    InstallEcho();
    fServer.Schedule(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  }

  // Stops early when a minute passes with nothing served (a server that
  // no longer hears its descriptors) or the loop has nothing left.
  void RunUntil(const std::function<bool()>& done) {
    while (!done() &&
           CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, true) == kCFRunLoopRunHandledSource) {
    }
  }

  // Runs `client` in a child, the loop serving until the child has ended
  // (the pipe's end turns readable, which a source of the loop hears).
  int RunClient(const std::function<int()>& client) {
    return RunChild(client, [this](int done) {
      bool ended = false;
      CFFileDescriptorContext context{0, &ended, nullptr, nullptr, nullptr};
      CFFileDescriptorRef watch = CFFileDescriptorCreate(
          nullptr, done, false,
          [](CFFileDescriptorRef, CFOptionFlags, void* info) { *static_cast<bool*>(info) = true; },
          &context);
      CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(nullptr, watch, 0);
      CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
      CFRelease(source);
      CFFileDescriptorEnableCallBacks(watch, kCFFileDescriptorReadCallBack);
      RunUntil([&] { return ended; });
      CFFileDescriptorInvalidate(watch);
      CFRelease(watch);
    });
  }

  // A connection of this process, and its reply once the loop has served it.
  static int Connect() { return orv::cf::ConnectLocal(SocketPathForSignature(kSignature)); }
  static bool Readable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
  }
  static bool EchoedReply(int fd) {
    std::vector<std::uint8_t> in(4096), body;
    const ssize_t n = recv(fd, in.data(), in.size(), MSG_DONTWAIT);
    if (n <= 0) return false;
    in.resize(static_cast<std::size_t>(n));
    WireMessage reply;
    return orv::cf::TakeFrame(in, kMaxMessageSize, body) == orv::cf::FrameResult::kFrame &&
           DecodeMessage(body, reply) && reply.kind == kReplyKind && reply.returnID == 1 &&
           reply.items.size() == 1 &&
           reply.items[0].data == std::vector<std::uint8_t>{'i', 'i', 'i'};
  }
};

// One connection stops inside its request while a second client's event is
// served; then the first one's rest arrives and it is answered too.
TEST_F(RunLoopServerTest, TwoClientsAreServedAtOnce) {
  const std::vector<std::uint8_t> whole = ItemFrame(kRequestKind, 3, 3);
  const int first = Connect();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(orv::cf::WriteAll(first, {whole.begin(), whole.begin() + 10}));
  RunUntil([&] { return fServer.Connections() == 1; });
  EXPECT_EQ(RunClient([] { return SendAndCheck(0); }), 0);
  EXPECT_EQ(fHandled, 1);
  ASSERT_TRUE(orv::cf::WriteAll(first, {whole.begin() + 10, whole.end()}));
  RunUntil([&] { return Readable(first); });
  EXPECT_TRUE(EchoedReply(first));
  EXPECT_EQ(fHandled, 2);
  close(first);
  RunUntil([&] { return fServer.Connections() == 0; });
  EXPECT_EQ(fServer.Connections(), 0u);
  EXPECT_EQ(fServer.DroppedConnections(), 0);
}

// Each broken connection is closed alone: a connection kept open beside
// them is answered after them, and so is a new client.
TEST_F(RunLoopServerTest, BrokenConnectionsCloseAloneAndTheServerGoesOn) {
  const std::vector<std::uint8_t> whole = ItemFrame(kRequestKind, 3, 3);
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool closeAfter;
  };
  const std::vector<Row> rows = {
      {"closed inside an event", {whole.begin(), whole.begin() + 30}, true},
      {"a length of 0", {0, 0, 0, 0}, false},
      {"an unknown kind", Frame(0x78787878, kClass, 0, 0), false},
      {"items that do not add up", Frame(kRequestKind, kClass, 1, 4), false},
  };
  const int kept = Connect();
  ASSERT_GE(kept, 0);
  RunUntil([&] { return fServer.Connections() == 1; });
  int dropped = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int fd = Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(orv::cf::WriteAll(fd, row.bytes));
    if (row.closeAfter) close(fd);
    ++dropped;
    RunUntil([&] { return fServer.DroppedConnections() == dropped; });
    EXPECT_EQ(fServer.DroppedConnections(), dropped);
    if (!row.closeAfter) {
      char byte;
      EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0);
      close(fd);
    }
    EXPECT_EQ(fServer.Connections(), 1u);
  }
  EXPECT_EQ(fHandled, 0);
  ASSERT_TRUE(orv::cf::WriteAll(kept, whole));
  RunUntil([&] { return Readable(kept); });
  EXPECT_TRUE(EchoedReply(kept));
  close(kept);
  EXPECT_EQ(RunClient([] { return SendAndCheck(0); }), 0);
  EXPECT_EQ(fHandled, 2);
}

// The loop serves the server in the mode it was given only; once
// unscheduled, polling serves it again.
TEST_F(RunLoopServerTest, OnlyItsModeServesIt) {
  const int fd = Connect();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(orv::cf::WriteAll(fd, ItemFrame(kRequestKind, 3, 3)));
  CFRunLoopRunInMode(CFSTR("orv.other"), 0, false);
  EXPECT_EQ(fHandled, 0);
  EXPECT_EQ(fServer.Connections(), 0u);
  RunUntil([&] { return Readable(fd); });
  EXPECT_TRUE(EchoedReply(fd));
  EXPECT_EQ(fHandled, 1);

  fServer.Unschedule();
  ASSERT_TRUE(orv::cf::WriteAll(fd, ItemFrame(kRequestKind, 3, 3)));
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
  EXPECT_EQ(fHandled, 1);
  while (!Readable(fd)) fServer.Poll(1000);
  EXPECT_TRUE(EchoedReply(fd));
  EXPECT_EQ(fHandled, 2);
  close(fd);
}

// A second instance hands its documents over to the first, which serves
// the signature from its loop and takes them in order; with nobody serving
// it there is no first instance; what cannot travel is refused unsent.
TEST_F(RunLoopServerTest, ASecondInstanceHandsItsDocumentsOver) {
  std::vector<std::string> received;
  fServer.InstallHandler(
      kCoreEventClass, kAEOpenDocuments,
      [&](const AppleEvent& event, AppleEvent&) { return DocumentsOf(event, &received); });
  const std::vector<std::string> documents = {"/tmp/scan one.jpg", "/srv/scans"};
  EXPECT_EQ(RunClient([&] { return HandOverDocuments(kSignature, documents, 600) == 0 ? 0 : 1; }),
            0);
  EXPECT_EQ(received, documents);
  RunUntil([&] { return fServer.Connections() == 0; });

  struct Row {
    const char* what;
    OSType signature;
    std::vector<std::string> paths;
    OSErr expected;
  };
  const std::vector<Row> rows = {
      {"no first instance", 0x6E6F6E65, {"/tmp/a"}, procNotFound},
      {"a relative path", kSignature, {"scans/a.jpg"}, paramErr},
      {"more documents than an event lists", kSignature,
       std::vector<std::string>(kMaxItems + 1, "/tmp/a"), paramErr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(HandOverDocuments(row.signature, row.paths, 600), row.expected);
  }
  EXPECT_EQ(fServer.Connections(), 0u);

  // The paths of an event replace what the list held; an item that is no
  // file reference, even after one that is, gives no paths.
  AppleEvent event = NewEvent(kSignature, {});
  AEDescList list{typeNull, nullptr};
  AECreateList(nullptr, 0, false, &list);
  PutFSRef(&list, 0, FSRef{"/tmp/a"});
  AEPutParamDesc(&event, keyDirectObject, &list);
  std::vector<std::string> paths = {"left"};
  EXPECT_EQ(DocumentsOf(event, &paths), 0);
  EXPECT_EQ(paths, std::vector<std::string>{"/tmp/a"});
  AEPutPtr(&list, 0, kItemType, "x", 1);
  AEPutParamDesc(&event, keyDirectObject, &list);
  EXPECT_EQ(DocumentsOf(event, &paths), errAECoercionFail);
  EXPECT_TRUE(paths.empty());
  AEDisposeDesc(&list);
  AEDisposeDesc(&event);
}

}  // namespace
}  // namespace orv::ae

// Message ports between processes of one user, served by a run loop, and
// the distributed notification center within the process.
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CFNotificationCenter.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/cf/LocalSocket.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One call of Record. The payload is copied into a string because the callout only borrows the
// CFDataRef, so the bytes must not depend on it after the callout returns.
struct Received {
  pthread_t thread;
  SInt32 id;
  std::string data;
};

// The callout under test. info is the vector that SetUp put in the port's context. A null data is
// stored as an empty string, so a message without data and one with zero bytes look the same to
// the tests. The returned data carries a reference that passes to the port.
CFDataRef Record(CFMessagePortRef, SInt32 msgid, CFDataRef data, void* info) {
  auto* received = static_cast<std::vector<Received>*>(info);
  std::string bytes;
  if (data)
    bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                 static_cast<std::size_t>(CFDataGetLength(data)));
  received->push_back({pthread_self(), msgid, bytes});
  // An answer is released, never sent.
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("reply"), 5);
}

class MessagePortTest : public testing::Test {
 protected:
  // gtest skips the test body when an ASSERT fails here but still runs TearDown, which is why
  // TearDown checks both members for null.
  void SetUp() override {
    // The context holds a bare pointer to fReceived with no retain or release callbacks. The
    // vector therefore has to outlive the port, which it does: TearDown releases the port before
    // the members are destroyed.
    CFMessagePortContext context{0, &fReceived, nullptr, nullptr, nullptr};
    fLocal = CFMessagePortCreateLocal(nullptr, CFSTR("orvswds"), Record, &context, nullptr);
    ASSERT_NE(fLocal, nullptr);
    fSource = CFMessagePortCreateRunLoopSource(nullptr, fLocal, 0);
    ASSERT_NE(fSource, nullptr);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), fSource, kCFRunLoopDefaultMode);
  }
  void TearDown() override {
    if (fSource) {
      // The thread's run loop outlives the test and keeps its own reference to the source, so
      // releasing ours alone would leave the source in the loop for the next test.
      CFRunLoopRemoveSource(CFRunLoopGetCurrent(), fSource, kCFRunLoopDefaultMode);
      CFRelease(fSource);
    }
    if (fLocal) CFRelease(fLocal);
  }

  // Runs the loop until `count` messages have come (each run returns after
  // the source it handled).
  void RunUntil(std::size_t count) {
    // The round limit turns a lost message into a failed size check in the caller instead of a
    // hang. A round may also end without a message, so the count is read again each time.
    for (int round = 0; round < 100 && fReceived.size() < count; ++round)
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, true);
  }

  // The order matters: fEnv needs the path of fFolder, and both exist before SetUp creates the
  // port, so the port is made with TMPDIR already pointing at the test's own folder. At the end
  // fEnv goes before the folder does.
  orv_test::TempFolder fFolder{"cfport"};
  orv_test::EnvironmentScope fEnv{"TMPDIR", fFolder.Path()};
  std::vector<Received> fReceived;
  CFMessagePortRef fLocal = nullptr;
  CFRunLoopSourceRef fSource = nullptr;
};

TEST_F(MessagePortTest, MessagesReachTheCalloutOnTheLoopsThread) {
  struct stat info;
  // lstat does not follow links, so a symbolic link at this path would fail the socket check. Mode
  // 0600 leaves the socket to its owner alone.
  const std::string path = orv::cf::PrivateSocketPath("orvswds");
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(CFMessagePortIsRemote(fLocal));

  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("orvswds"));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(CFMessagePortIsRemote(remote));
  // Sender and receiver share this thread and the loop has not run yet, so success here cannot
  // mean that the callout has been called. The messages wait until RunUntil serves them.
  EXPECT_EQ(CFMessagePortSendRequest(remote, 5, nullptr, 0, 0, nullptr, nullptr),
            kCFMessagePortSuccess);
  EXPECT_EQ(CFMessagePortSendRequest(remote, 4, nullptr, 0, 0, nullptr, nullptr),
            kCFMessagePortSuccess);
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3);
  CFDataRef answer = data;  // overwritten: no reply comes
  // A reply mode asks for an answer. The call reports a receive timeout because none comes, yet
  // the message itself was sent: it turns up below as id 7 with "abc".
  EXPECT_EQ(CFMessagePortSendRequest(remote, 7, data, 0, 0, kCFRunLoopDefaultMode, &answer),
            kCFMessagePortReceiveTimeout);
  EXPECT_EQ(answer, nullptr);
  CFRelease(data);
  RunUntil(3);
  ASSERT_EQ(fReceived.size(), 3u);
  // The order counts as well: messages sent through one remote port arrive in the order they were
  // sent.
  const std::vector<std::pair<SInt32, std::string>> expected = {{5, ""}, {4, ""}, {7, "abc"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fReceived[i].id, expected[i].first);
    EXPECT_EQ(fReceived[i].data, expected[i].second);
    EXPECT_TRUE(pthread_equal(fReceived[i].thread, pthread_self()));
  }
  CFRelease(remote);
}

// A port made without a context still calls its callout, with no info.
TEST_F(MessagePortTest, APortWithoutAContextStillCallsItsCallout) {
  // A lambda without captures converts to the C callout type and can still reach statics, which is
  // why these are not locals. seenInfo starts as a non-null address, so finding null afterwards
  // proves that the callout stored what it was given.
  static int calls = 0;
  static void* seenInfo = &calls;
  calls = 0;
  auto count = [](CFMessagePortRef, SInt32, CFDataRef, void* info) -> CFDataRef {
    ++calls;
    seenInfo = info;
    return nullptr;
  };
  CFMessagePortRef local =
      CFMessagePortCreateLocal(nullptr, CFSTR("plain"), count, nullptr, nullptr);
  ASSERT_NE(local, nullptr);
  CFRunLoopSourceRef source = CFMessagePortCreateRunLoopSource(nullptr, local, 0);
  ASSERT_NE(source, nullptr);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("plain"));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(CFMessagePortSendRequest(remote, 5, nullptr, 0, 0, nullptr, nullptr),
            kCFMessagePortSuccess);
  // Waits on calls and not through RunUntil, because this callout never touches fReceived.
  for (int round = 0; round < 100 && calls == 0; ++round)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenInfo, nullptr);
  CFRelease(remote);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  CFRelease(source);
  CFRelease(local);
}

TEST_F(MessagePortTest, OneNameOnePortAndNoPortNoRemote) {
  // The fixture's own port already holds this name, so a second one is refused.
  EXPECT_EQ(CFMessagePortCreateLocal(nullptr, CFSTR("orvswds"), Record, nullptr, nullptr), nullptr);
  EXPECT_EQ(CFMessagePortCreateRemote(nullptr, CFSTR("nosuchport")), nullptr);
  // None of these could serve as a plain file name inside a folder: one is empty, one is the
  // parent folder and one contains a separator.
  for (CFStringRef bad : {CFSTR(""), CFSTR(".."), CFSTR("a/b")})
    EXPECT_EQ(CFMessagePortCreateLocal(nullptr, bad, Record, nullptr, nullptr), nullptr);
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("orvswds"));
  ASSERT_NE(remote, nullptr);
  // Only the local end receives messages, so a remote port has nothing for a run loop to serve.
  EXPECT_EQ(CFMessagePortCreateRunLoopSource(nullptr, remote, 0), nullptr);
  CFRelease(remote);
}

// A port whose local end went away fails at the next send, at once.
TEST_F(MessagePortTest, SendingToAPortThatWentAway) {
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("orvswds"));
  ASSERT_NE(remote, nullptr);
  // Invalidating does not give up the test's reference; TearDown still releases fLocal. The remote
  // is connected beforehand, because creating one needs a living local port.
  CFMessagePortInvalidate(fLocal);
  EXPECT_FALSE(CFMessagePortIsValid(fLocal));
  struct stat info;
  EXPECT_NE(lstat(orv::cf::PrivateSocketPath("orvswds").c_str(), &info), 0);
  EXPECT_EQ(CFMessagePortSendRequest(remote, 5, nullptr, 0, 0, nullptr, nullptr),
            kCFMessagePortIsInvalid);
  // The failed send marks the remote invalid too, and the next send reports the same error.
  EXPECT_FALSE(CFMessagePortIsValid(remote));
  EXPECT_EQ(CFMessagePortSendRequest(remote, 5, nullptr, 0, 0, nullptr, nullptr),
            kCFMessagePortIsInvalid);
  CFRelease(remote);
}

// Builds one raw message: id and length as little-endian 32-bit words, then the data bytes. The
// stated length and the real number of bytes are separate so that they can disagree: PortFrame(5,
// 4, 3) announces 4 bytes but carries 3, in a body of 11.
std::vector<std::uint8_t> PortFrame(std::uint32_t id, std::uint32_t length, std::size_t bytes) {
  std::vector<std::uint8_t> body;
  for (std::uint32_t word : {id, length})
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  body.insert(body.end(), bytes, 'd');
  std::vector<std::uint8_t> frame;
  orv::cf::AppendFrame(frame, body.data(), body.size());
  return frame;
}

// A connection whose message breaks the rules is closed; the port goes on.
TEST_F(MessagePortTest, BrokenMessagesCloseTheirConnection) {
  // The handwritten rows begin with a four-byte little-endian frame length. 0x1009 is 4105, one
  // more than the largest body: 8 bytes of id and length plus 4096 bytes of data.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> rows = {
      {"a data length that does not match", PortFrame(5, 4, 3)},
      {"shorter than its header", {3, 0, 0, 0, 5, 0, 0}},
      {"a length above the bound", {0x09, 0x10, 0, 0}},
      {"a length of 0", {0, 0, 0, 0}},
  };
  for (const auto& [what, bytes] : rows) {
    // A plain socket is used because CFMessagePortSendRequest would build a well-formed message.
    const int fd = orv::cf::ConnectLocal(orv::cf::PrivateSocketPath("orvswds"));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(orv::cf::WriteAll(fd, bytes)) << what;
    pollfd closed{fd, POLLIN, 0};
    // The port can read and close only while this thread runs the loop, so polling without a wait
    // alternates with short runs. poll reports the socket readable once the other end has closed
    // it.
    for (int round = 0; round < 100 && poll(&closed, 1, 0) == 0; ++round)
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, true);
    char byte;
    // recv gives 0 only at the end of the stream. A connection still open with nothing to read
    // would give -1, and an unexpected answer would give 1.
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << what;
    close(fd);
  }
  EXPECT_TRUE(fReceived.empty());
  // The largest message still goes through.
  const int fd = orv::cf::ConnectLocal(orv::cf::PrivateSocketPath("orvswds"));
  ASSERT_TRUE(orv::cf::WriteAll(fd, PortFrame(5, 4096, 4096)));
  RunUntil(1);
  ASSERT_EQ(fReceived.size(), 1u);
  EXPECT_EQ(fReceived[0].data.size(), 4096u);
  close(fd);
}

// The messages of a remote port in another process of this user.
TEST_F(MessagePortTest, APortInAnotherProcess) {
  const pid_t child = fork();
  if (child == 0) {
    // The child has inherited TMPDIR and so looks the name up in the same place as the parent.
    CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("orvswds"));
    const bool sent = remote &&
                      CFMessagePortSendRequest(remote, 5, nullptr, 0, 0, nullptr, nullptr) == 0 &&
                      CFMessagePortSendRequest(remote, 4, nullptr, 0, 0, nullptr, nullptr) == 0;
    // _exit keeps the child from returning into gtest and from running the fixture's TearDown and
    // the parent's exit handlers a second time.
    _exit(sent ? 0 : 1);
  }
  // The loop runs before waitpid so that the port is being served while the child connects and
  // sends.
  RunUntil(2);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(fReceived.size(), 2u);
  EXPECT_EQ(fReceived[0].id, 5);
  EXPECT_EQ(fReceived[1].id, 4);
}

// What the two observers note down. userInfo is stored without a retain and is only compared as a
// pointer while the test still owns the dictionary.
struct Heard {
  std::vector<std::string> by;
  CFDictionaryRef userInfo = nullptr;
  bool removeSecond = false;
};

void HeardFirst(CFNotificationCenterRef center, void* observer, CFNotificationName, const void*,
                CFDictionaryRef userInfo) {
  auto* heard = static_cast<Heard*>(observer);
  heard->by.push_back("first");
  heard->userInfo = userInfo;
  // Removing a later observer during a post: it is not called.
  if (heard->removeSecond)
    CFNotificationCenterRemoveEveryObserver(center, reinterpret_cast<char*>(heard) + 1);
}

// This observer is registered as the address of the Heard plus one byte, so one byte is taken off
// again to reach the struct.
void HeardSecond(CFNotificationCenterRef, void* observer, CFNotificationName, const void*,
                 CFDictionaryRef) {
  static_cast<Heard*>(static_cast<void*>(static_cast<char*>(observer) - 1))->by.push_back("second");
}

TEST(NotificationCenterTest, PostsReachTheObserversOfThisProcessAtOnce) {
  CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
  ASSERT_EQ(center, CFNotificationCenterGetDistributedCenter());
  Heard heard;
  // The center tells observers apart by pointer, so two observers sharing one Heard need two
  // addresses. This one serves as an identity and must not be read as a Heard.
  void* second = reinterpret_cast<char*>(&heard) + 1;
  CFNotificationCenterAddObserver(center, &heard, HeardFirst, CFSTR("kThermometer"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterAddObserver(center, second, HeardSecond, CFSTR("kThermometer"),
                                  CFSTR("only this object"),
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  const void* keys[] = {CFSTR("Display Name")};
  const void* values[] = {CFSTR("Scanning to Clasp")};
  CFDictionaryRef info = CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFNotificationCenterPostNotification(center, CFSTR("kThermometer"), nullptr, info, true);
  EXPECT_EQ(heard.by, std::vector<std::string>{"first"});  // the object did not match
  EXPECT_EQ(heard.userInfo, info);
  CFNotificationCenterPostNotification(center, CFSTR("another"), nullptr, info, true);
  EXPECT_EQ(heard.by.size(), 1u);
  // The object matching.
  CFNotificationCenterPostNotification(center, CFSTR("kThermometer"), CFSTR("only this object"),
                                       info, true);
  // Observers are called in the order in which they were added. The first accepts any object and
  // so hears this post as well.
  EXPECT_EQ(heard.by, (std::vector<std::string>{"first", "first", "second"}));
  heard.by.clear();
  // The second observer again, for any object; the first removes it before
  // its turn.
  CFNotificationCenterRemoveEveryObserver(center, second);
  CFNotificationCenterAddObserver(center, second, HeardSecond, CFSTR("kThermometer"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  heard.removeSecond = true;
  // Even with the last argument false, the observer has been called by the time the post returns.
  CFNotificationCenterPostNotification(center, CFSTR("kThermometer"), nullptr, info, false);
  EXPECT_EQ(heard.by, std::vector<std::string>{"first"});
  // HeardFirst has already removed the second observer, so this leaves the center without a
  // pointer to heard. That matters because the center lives as long as the process and heard is on
  // the stack.
  CFNotificationCenterRemoveObserver(center, &heard, CFSTR("kThermometer"), nullptr);
  CFNotificationCenterPostNotification(center, CFSTR("kThermometer"), nullptr, info, true);
  EXPECT_EQ(heard.by.size(), 1u);
  CFRelease(info);
}

}  // namespace

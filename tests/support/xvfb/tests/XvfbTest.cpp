#include "tests/support/xvfb/Xvfb.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using orv_test::Xvfb;

struct Screen {
  int width = 0;
  int height = 0;
  int depth = 0;
};

// The first screen of `display` as an X client sees it (all 0 when the
// connection fails).
Screen Connect(const std::string& display) {
  int preferred = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
      xcb_connect(display.c_str(), &preferred), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
  return {screen->width_in_pixels, screen->height_in_pixels, screen->root_depth};
}

// Whether display `number` has a socket file that no server listens on,
// as a server that ended without removing it leaves.  A server of a
// parallel test may take the number at once: a socket that answers is its.
bool StaleSocket(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  struct stat seen {};
  if (stat(path.c_str(), &seen) != 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool answered =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return !answered;
}

TEST(XvfbTest, AClientConnectsToTheStatedScreen) {
  Xvfb server;
  EXPECT_EQ(server.Display(), std::string(":").append(std::to_string(server.Number())));
  const Screen screen = Connect(server.Display());
  EXPECT_EQ(screen.width, 1280);
  EXPECT_EQ(screen.height, 1024);
  EXPECT_EQ(screen.depth, 24);
}

TEST(XvfbTest, TwoServersAtOnceHaveTwoDisplays) {
  Xvfb first;
  Xvfb second;
  EXPECT_NE(first.Display(), second.Display());
  EXPECT_NE(first.Pid(), second.Pid());
  EXPECT_EQ(Connect(first.Display()).width, 1280);
  EXPECT_EQ(Connect(second.Display()).width, 1280);
}

// Stopping by hand and by the destructor both leave neither the process nor
// its socket.
TEST(XvfbTest, NothingIsLeftAfterTheStop) {
  for (const bool byDestructor : {false, true}) {
    SCOPED_TRACE(byDestructor ? "destructor" : "Stop");
    auto server = std::make_unique<Xvfb>();
    const pid_t pid = server->Pid();
    const int number = server->Number();
    ASSERT_EQ(access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK), 0);
    if (byDestructor) {
      server.reset();
    } else {
      server->Stop();
      EXPECT_EQ(server->Pid(), 0);
    }
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(StaleSocket(number)) << "display " << number;
  }
}

// A server that will not end on SIGTERM is killed.
TEST(XvfbTest, AServerIgnoringTermIsKilled) {
  orv_test::TempFolder folder;
  ASSERT_TRUE(orv_test::WriteFile(
      folder.Path() + "/Xvfb", "#!/bin/sh\ntrap '' TERM\necho 7 >&3\nexec 3>&-\nexec sleep 600\n"));
  chmod((folder.Path() + "/Xvfb").c_str(), 0755);
  orv_test::EnvironmentScope path("PATH", folder.Path() + ":/usr/bin:/bin");
  Xvfb server;
  EXPECT_EQ(server.Display(), ":7");
  const pid_t pid = server.Pid();
  server.Stop();
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

struct Failure {
  const char* name;
  const char* program;  // the Xvfb put on PATH; none when null
  const char* message;  // what the error says
};

class XvfbFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(XvfbFailureTest, SaysWhy) {
  orv_test::TempFolder folder;
  if (GetParam().program) {
    ASSERT_TRUE(orv_test::WriteFile(folder.Path() + "/Xvfb", GetParam().program));
    chmod((folder.Path() + "/Xvfb").c_str(), 0755);
  }
  orv_test::EnvironmentScope path("PATH", folder.Path());
  try {
    Xvfb server;
    ADD_FAILURE() << "started on " << server.Display();
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XvfbFailureTest,
    testing::Values(Failure{"Missing", nullptr, "Xvfb is not on PATH"},
                    Failure{"EndsEarly", "#!/bin/sh\necho 'no screens found' >&2\nexit 1\n",
                            "it said: no screens found"},
                    Failure{"NamesNoDisplay", "#!/bin/sh\necho oops >&2\necho 'bad' >&3\n",
                            "it said: oops"}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace

// The application without a display, and the screen as an X server shows
// it. Each case starts processes of its own: the host program, or a
// private Xvfb that the case's Qt connects to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/xvfb/Xvfb.h"

extern char** environ;

namespace orv::appkit::test {
namespace {

struct Ended {
  int status = 0;
  std::string err;
};

// Runs the host program with exactly `env` and reads its standard error to
// the end, then reaps it.
Ended RunHost(const std::vector<std::string>& env) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(APPKIT_MAIN_HOST), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, APPKIT_MAIN_HOST, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  Ended ended;
  EXPECT_EQ(spawned, 0);
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    ended.err.append(buffer, std::size_t(n));
  }
  ::close(pipe_fds[0]);
  if (spawned == 0) {
    EXPECT_EQ(::waitpid(pid, &ended.status, 0), pid);
  }
  return ended;
}

const char kNoDisplay[] =
    "no display to show windows on: set DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM\n";

TEST(NoDisplay, TheApplicationEndsWithOneLineNamingTheThreeVariables) {
  orv_test::TempFolder home("orv-appkit-nodisplay");
  const std::string base[] = {"HOME=" + home.Path(), "PATH=/usr/bin:/bin",
                              "XDG_CONFIG_HOME=" + home.Path()};
  struct Case {
    const char* name;
    std::vector<std::string> more;
    bool refused;  // the one line and exit 1; else past it (no main nib here)
  } cases[] = {
      {"nothing set", {}, true},
      {"all three empty", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, true},
      {"another backend named", {"ORV_APPKIT_BACKEND=qt"}, true},
      {"the recording backend", {"ORV_APPKIT_BACKEND=recording"}, false},
      {"a platform named", {"QT_QPA_PLATFORM=offscreen"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env(std::begin(base), std::end(base));
    env.insert(env.end(), c.more.begin(), c.more.end());
    const Ended ended = RunHost(env);
    ASSERT_TRUE(WIFEXITED(ended.status))
        << "ended by signal " << (WIFSIGNALED(ended.status) ? WTERMSIG(ended.status) : 0)
        << (WCOREDUMP(ended.status) ? " (core)" : "") << ": " << ended.err;
    if (c.refused) {
      EXPECT_EQ(WEXITSTATUS(ended.status), 1);
      EXPECT_EQ(ended.err, kNoDisplay);
    } else {
      EXPECT_EQ(ended.err.find("no display"), std::string::npos) << ended.err;
    }
  }
}

// Four quadrants of four colours and a ramp across the bottom: any shift of
// the region, or a flip, shows in the pixels.
class Quadrants : public NSView {
 public:
  using NSView::NSView;
  void DrawRect(const NSRect&) override {
    const NSRect b = Bounds();
    const double w = b.size.width / 2, h = b.size.height / 2;
    const NSColor colours[] = {
        {0.9, 0.1, 0.1, 1}, {0.1, 0.8, 0.2, 1}, {0.2, 0.3, 0.9, 1}, {0.95, 0.9, 0.1, 1}};
    for (int i = 0; i < 4; ++i) {
      colours[i].Set();
      NSRectFill(NSMakeRect((i % 2) * w, (i / 2) * h, w, h));
    }
    for (int x = 0; x < int(b.size.width); x += 4) {
      NSColor{x / b.size.width, 0.5, 1 - x / b.size.width, 1}.Set();
      NSRectFill(NSMakeRect(x, 0, 4, 12));
    }
  }
};

void SpinUntilShown(NSWindow& window) {
  // Each pass waits for the server's next event (the map, the exposure); a
  // window that never shows fails by ctest's time limit.
  while (!IsOnScreen(window)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int Sample(const Pixels& p, int x, int y, int c) {
  return p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4 + std::size_t(c)];
}

TEST(ScreenGrab, TheWindowsRegionOfTheXServersPictureIsWhatTheWindowShows) {
  orv_test::TempFolder folder("orv-appkit-grab");
  orv_test::Xvfb server;
  {
    orv_test::EnvironmentScope env;
    env.Set("DISPLAY", server.Display())
        .Set("QT_QPA_PLATFORM", "xcb")
        .Set("XDG_CONFIG_HOME", folder.Path())
        .Unset("WAYLAND_DISPLAY");
    UseBackend(MakeQtBackend());
    struct Case {
      const char* name;
      NSRect frame;       // y up from the screen's bottom
      int width, height;  // its part on the 1280 x 1024 screen
    } cases[] = {
        {"off the origin", NSMakeRect(200, 150, 320, 240), 320, 240},
        {"at the top left", NSMakeRect(0, 1024 - 200, 300, 200), 300, 200},
        {"over the top right corner", NSMakeRect(1100, 900, 320, 240), 180, 124},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto window = std::make_shared<NSWindow>(c.frame);
      auto view =
          std::make_shared<Quadrants>(NSMakeRect(0, 0, c.frame.size.width, c.frame.size.height));
      window->SetContentView(view);
      window->OrderFront();
      SpinUntilShown(*window);
      view->SetNeedsDisplay();
      DisplayIfNeeded(*window);
      const Pixels own = GrabPixels(*window);
      const Pixels screen = GrabScreenRegion(*window);
      ASSERT_EQ(own.width, int(c.frame.size.width));
      ASSERT_EQ(own.height, int(c.frame.size.height));
      ASSERT_EQ(screen.width, c.width);
      ASSERT_EQ(screen.height, c.height);
      // The part of the window the screen holds: its left columns, and its
      // rows below what lies above the screen's top.
      const int skip = own.height - c.height;
      int worst = 0, at_x = 0, at_y = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          for (int s = 0; s < 3; ++s) {
            const int d = std::abs(Sample(screen, x, y, s) - Sample(own, x, y + skip, s));
            if (d > worst) worst = d, at_x = x, at_y = y;
          }
        }
      }
      EXPECT_LE(worst, 2) << "at (" << at_x << ", " << at_y << ")";
      window->OrderOut();
    }
    UseBackend(nullptr);
  }
  // Qt's connection to the server goes before the server does.
  delete qApp;
}

TEST(ScreenGrab, NothingForAWindowNotShownNorOnTheRecordingBackend) {
  UseBackend(std::make_unique<RecordingBackend>());
  auto window = std::make_shared<NSWindow>(NSMakeRect(10, 10, 50, 40));
  window->OrderFront();
  EXPECT_EQ(GrabScreenRegion(*window).width, 0);
  UseBackend(nullptr);
}

}  // namespace
}  // namespace orv::appkit::test

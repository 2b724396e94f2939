#include "platform/appkit/tests/AppKitTestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdlib>

namespace orv::appkit::test {

namespace {
// The Qt backend runs on the offscreen platform unless told otherwise,
// with one 1280 x 1024 screen (as Xvfb's).
const int kOffscreen =
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORV_APPKIT_OFFSCREEN_CONFIG, 0);
}  // namespace

BackendScope::BackendScope(Kind kind) : fKind(kind) {
  (void)kOffscreen;
  fFolder.MakeFolder("config");
  fEnv.Set("XDG_CONFIG_HOME", fFolder.PathOf("config")).Unset("ORV_PREFS_ROOT");
  if (kind == Kind::kQt) {
    UseBackend(MakeQtBackend());
  } else {
    auto recording = std::make_unique<RecordingBackend>();
    fRecording = recording.get();
    UseBackend(std::move(recording));
  }
}

BackendScope::~BackendScope() {
  // The application outlives the backend: a main menu a case set would
  // give the next case's first window a menu bar.
  NSApp.SetMainMenu(nullptr);
  UseBackend(nullptr);
}

bool SpinUntil(const std::function<bool()>& done) {
  // Each pass waits for the next event; a case whose event never comes
  // fails by ctest's time limit.
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

}  // namespace orv::appkit::test

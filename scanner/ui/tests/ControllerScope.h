#pragma once
// What the delegate's tests on the recording backend share: the backend
// made current with Scanwise's classes and resources (the progress sheet's
// nib), and the end of a loaded controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/Controller.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace orv_test {

// The delegate's folders below `folder`: preferences ("config"), home
// ("home"), temporary files (the folder) and the installation ("root").
inline void UsePrivateFolders(TempFolder& folder, EnvironmentScope& env) {
  folder.MakeFolder("config");
  folder.MakeFolder("home");
  env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
      .Set("HOME", folder.PathOf("home"))
      .Set("TMPDIR", folder.Path())
      .Set("ORV_ROOT", folder.PathOf("root"))
      .Unset("ORV_PREFS_ROOT");
}

// Runs `start`, then the main loop until `name` is posted on the default
// centre (a minute at most: a lost notification must not hang the run);
// whether it was.
inline bool RunUntilPosted(orv::appkit::RecordingBackend& recording, const char* name,
                           const std::function<void()>& start = nullptr) {
  struct Listener : NSObject {
    bool posted = false;
    void Heard(const NSNotification&) { posted = true; }
  };
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard, std::string(name));
  if (start) start();
  for (int i = 0; i < 600 && !listener->posted; ++i) recording.RunUntil(0.1);
  NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
  return listener->posted;
}

// Makes a recording backend current, registers Scanwise's classes and
// gives the controller the application's resources; answers the backend.
inline orv::appkit::RecordingBackend* UseRecordingWindow() {
  auto backend = std::make_unique<orv::appkit::RecordingBackend>();
  orv::appkit::RecordingBackend* recording = backend.get();
  orv::appkit::UseBackend(std::move(backend));
  RegisterScanwiseClasses();
  Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
  return recording;
}

// Shuts the controller's engine down, then forgets the controller, its nib
// and the default centre's observers.
inline void UnloadController(std::shared_ptr<Controller>& controller, orv::appkit::NibResult& nib) {
  if (gsKivraPtr && controller && controller->Facade()) controller->Facade()->Shutdown();
  controller.reset();
  nib.objects.clear();
  NSNotificationCenter::ResetForTesting();
}

// The main nib's controller on the recording backend with the recording
// engine, in private folders below `folder`; Launch starts it (the engine
// made then takes RecordingKivra::NextValues()).
class ControllerFixture : public ::testing::Test {
 protected:
  explicit ControllerFixture(const std::string& prefix) : folder(prefix) {
    UsePrivateFolders(folder, env);
    recording = UseRecordingWindow();
    nib =
        orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
  }
  ~ControllerFixture() override { UnloadController(controller, nib); }
  void Launch() {
    ASSERT_EQ(nib.error, "");
    ASSERT_TRUE(controller);
    controller->ApplicationDidFinishLaunching();
  }
  // A window of its own for each row of a table: the nib loaded again
  // after the first launch, the engine starting with `values`, its journal
  // then cleared.
  void Relaunch(std::map<std::string, double> values) {
    if (launched) {
      UnloadController(controller, nib);
      nib = orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) +
                                 "/en.lproj/MainMenu.nib.plist");
      controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    }
    launched = true;
    RecordingKivra::NextValues() = std::move(values);
    Launch();
    Engine()->journal.clear();
  }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }
  // The menu item of `tag` chosen.
  void Choose(std::int32_t tag) {
    auto item = controller->MenuItemWithTag(tag);
    ASSERT_TRUE(item) << tag;
    ASSERT_TRUE(controller->Perform(item->Action(), item.get())) << item->Action();
  }

  // The button `name` of a panel.
  static std::shared_ptr<NSButton> ButtonOf(NSWindow& panel, const char* name) {
    return std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name));
  }
  // How often the backend journalled `line`.
  std::size_t Count(const std::string& line) const {
    const auto& j = recording->Journal();
    return std::size_t(std::count(j.begin(), j.end(), line));
  }

  TempFolder folder;
  EnvironmentScope env;
  RecordingKivra::Install engine;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
  bool launched = false;
};

}  // namespace orv_test

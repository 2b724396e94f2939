// What the AppKit tests share: a backend of either kind for one case, and
// a private preferences folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/Backend.h"
#include "platform/appkit/RecordingBackend.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv::appkit::test {

enum class Kind { kRecording, kQt };

inline std::string KindName(Kind k) { return k == Kind::kQt ? "Qt" : "Recording"; }

// Installs a new backend of the kind for the life of the object (Qt on the
// offscreen platform), with preferences in a folder of its own.
class BackendScope {
 public:
  explicit BackendScope(Kind kind);
  ~BackendScope();
  // The recording backend (null for Qt).
  RecordingBackend* Recording() const { return fRecording; }
  Kind GetKind() const { return fKind; }

 private:
  Kind fKind;
  RecordingBackend* fRecording = nullptr;
  orv_test::TempFolder fFolder{"orv-appkit-test"};
  orv_test::EnvironmentScope fEnv;
};

// Runs the Qt loop until `done` answers true, or nothing more happens
// (recording: runs the run loop to the given horizon).
bool SpinUntil(const std::function<bool()>& done);

}  // namespace orv::appkit::test

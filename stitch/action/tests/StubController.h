/*
 * Stands in for the controller that a stitch worker reports to, and listens in on the notification
 * centre. A test sets the answers before the run; the worker's calls then fill plain fields that
 * the test reads afterwards. The log must exist before the stitch starts, since it sees only what
 * is posted while it is registered.
 */
#pragma once
// A recording stitch controller for the front end's tests: it counts the
// notifications of the default centre, keeps what the worker hands it and
// answers as each row sets it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "stitch/action/PanoStitch.h"
#include "stitch/action/PanoStitchController.h"

namespace orv::stitch::test {

class StubController : public PanoStitchController {
 public:
  int Progress(int, int, int, int) override {
    // The count goes up before the test, so cancelAtCall = 1 cancels at the first call and 2 at
    // the second; later calls go on answering -10. At 0 it never cancels.
    ++progressCalls;
    return progressCalls >= cancelAtCall && cancelAtCall > 0 ? -10 : 0;
  }
  void DisableCancel() override { cancelDisabled = true; }
  bool ValidateAndCreatePath(const std::string& folder) override {
    validated.push_back(folder);
    return true;
  }
  void setImageRepresentation(const PanoBitmap& b) override {
    // This copy shares the engine through its owner, so the engine lives on until the test clears
    // it.
    bitmap = b;
    ++bitmaps;
  }
  void setPreviewImageFilePath(const std::string& p) override { previewPath = p; }
  void setCompressionFactor(float f) override { factorSet = f; }
  float compressionFactor() const override { return 0.75f; }
  void stitchCompleted() override { ++completed; }
  std::optional<std::int64_t> GetMaxFileSize() override { return maxFileSize; }
  std::optional<float> GetCompressionFactor() override { return factor; }

  int cancelAtCall = 0;
  std::optional<std::int64_t> maxFileSize;
  std::optional<float> factor;
  int progressCalls = 0;
  bool cancelDisabled = false;
  std::vector<std::string> validated;
  PanoBitmap bitmap;
  int bitmaps = 0;
  std::string previewPath;
  std::optional<float> factorSet;
  int completed = 0;
};

// Records the worker's notifications posted while it lives, with their
// senders.
class NotificationLog {
 public:
  struct Entry {
    std::string name;
    // For comparing addresses only: nothing here keeps the sender alive.
    const NSObject* sender;
  };
  NotificationLog() : sink_(std::make_shared<Sink>()) {
    for (const char* name :
         {kStitchDoneNotification, kStitchFailedNotification, kStitchCancelledNotification})
      NSNotificationCenter::DefaultCenter().AddObserver(sink_, &Sink::On,
                                                        std::optional<std::string>(name));
  }
  ~NotificationLog() { NSNotificationCenter::DefaultCenter().RemoveObserver(sink_.get()); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Entry& e : sink_->entries) n += e.name == name;
    return n;
  }
  const std::vector<Entry>& entries() const { return sink_->entries; }

 private:
  struct Sink {
    void On(const NSNotification& n) { entries.push_back({n.name, n.object.get()}); }
    std::vector<Entry> entries;
  };
  // Observers are registered as shared objects, so the list lives in a Sink behind a shared_ptr
  // and not in the log itself.
  std::shared_ptr<Sink> sink_;
};

}  // namespace orv::stitch::test

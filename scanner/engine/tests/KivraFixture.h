#pragma once
// The engine on a real board with an image-model double: a participant
// publishing the ids the tests set (kIMisBusy 0 and the rest as given),
// recording the puts it takes and the messages it hears.

#include "scanner/engine/CKivra.h"
#include "scanner/pipeline/Geometry.h"
#include "tests/support/scan/RecordingKivraEvents.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orv_test {

class ModelDouble final : public KivraImageModel, public TableParticipant {
 public:
  explicit ModelDouble(cCollabMap* board) : TableParticipant(board, {{kIMisBusy, 0}}) {
    Last() = this;
  }
  ~ModelDouble() override { Last() = nullptr; }

  // Run when a read or a write of the id reaches the double.
  std::function<void(COLLAB_MSG)> onAccess;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    if (onAccess) onAccess(id);
    return TableParticipant::CoPublisherGetValue(id);
  }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    // Rectangles come as the address of the sender's record, valid during
    // the put: the double keeps a copy, as a publisher does.
    if (IsRectangle(id) && value != 0) {
      fRects[id] = *CollabRecord<TrectBase>(value);
      TableParticipant::CoPublisherPutValue(id, CollabAddress(&fRects[id]));
    } else {
      TableParticipant::CoPublisherPutValue(id, value);
    }
    log.push_back("put " + std::to_string(id) + " " + std::to_string(value));
    if (onAccess) onAccess(id);
  }
  void CoReceiveMessage(COLLAB_MSG id) override {
    TableParticipant::CoReceiveMessage(id);
    // A put of a subscribed id also tells its subscribers: logged once.
    const std::string put = "put " + std::to_string(id) + " ";
    if (log.empty() || log.back().rfind(put, 0) != 0) log.push_back("post " + std::to_string(id));
    if (onAccess) onAccess(id);
  }

  static bool IsRectangle(COLLAB_MSG id) {
    switch (id) {
      case kIMdrawRect:
      case kIMwindowSelectionRect:
      case kIMselection:
      case kIMscanAreaRect:
      case kIMfinalScanRect:
      case kIMaddPhotoRect:
        return true;
      default:
        return false;
    }
  }
  std::map<COLLAB_MSG, TrectBase> fRects;

  // Puts ("put <id> <value>") and messages heard ("post <id>") in order.
  // A put of an id the double also subscribes to counts once.
  std::vector<std::string> log;
  static ModelDouble*& Last() {
    static ModelDouble* last = nullptr;
    return last;
  }
};

class KivraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fPrevious =
        CKivra::SetMakers({nullptr, [](cCollabMap* board) -> std::unique_ptr<KivraImageModel> {
                             return std::make_unique<ModelDouble>(board);
                           }});
    fEngine = std::make_unique<CKivra>();
    ASSERT_EQ(fEngine->FinalConstruct(), S_OK);
    fModel = ModelDouble::Last();
    ASSERT_NE(fModel, nullptr);
    if (StartEngine()) fEngine->Startup();
  }
  // Whether SetUp starts the engine (the sinks then connect after its
  // start-up events).
  virtual bool StartEngine() const { return true; }
  void TearDown() override {
    fEngine.reset();
    CKivra::SetMakers(fPrevious);
  }

  std::int32_t Connect(RecordingKivraEvents& sink) {
    std::int32_t cookie = 0;
    EXPECT_EQ(fEngine->ConnectEvents(&sink, &cookie), S_OK);
    sink.calls.clear();
    return cookie;
  }

  KivraMakers fPrevious;
  std::unique_ptr<CKivra> fEngine;
  ModelDouble* fModel = nullptr;
};

}  // namespace orv_test

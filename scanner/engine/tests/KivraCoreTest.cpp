// The engine object: creation, sinks and cookies, the event flush, the
// window and progress callbacks, mute, errors and start-up.

#include "scanner/engine/KVInterface.h"
#include "scanner/engine/tests/KivraFixture.h"
#include "tests/support/scan/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv_test {
namespace {

using Calls = std::vector<std::string>;

TEST_F(KivraTest, CookiesCountFromOneAndAreNeverReused) {
  RecordingKivraEvents sink;
  std::int32_t first = 0;
  std::int32_t second = 0;
  ASSERT_EQ(fEngine->ConnectEvents(&sink, &first), S_OK);
  ASSERT_EQ(fEngine->ConnectEvents(&sink, &second), S_OK);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // Each connection takes its own reference, even when the same sink is connected twice.
  EXPECT_EQ(sink.Count("AddRef"), 2);
  // Both failing calls must leave the counter alone; the cookie 3 at the end of the test shows
  // that they used up none.
  EXPECT_EQ(fEngine->ConnectEvents(nullptr, &first), E_POINTER);
  EXPECT_EQ(fEngine->ConnectEvents(&sink, nullptr), E_POINTER);

  sink.calls.clear();
  fModel->CoPostMessage(kIMdrawRect);
  // Events go out per connection, not per sink: one object connected twice hears the message
  // twice.
  EXPECT_EQ(sink.calls, (Calls{"DrawRectChanged", "DrawRectChanged"}));

  // Zero can never be a cookie, so it is refused. A cookie that is merely unknown, such as 7, is
  // accepted without effect: the single Release counted below belongs to the first connection.
  EXPECT_EQ(fEngine->DisconnectEvents(0), E_INVALIDARG);
  EXPECT_EQ(fEngine->DisconnectEvents(7), S_OK);
  EXPECT_EQ(fEngine->DisconnectEvents(first), S_OK);
  EXPECT_EQ(sink.Count("Release"), 1);
  sink.calls.clear();
  fModel->CoPostMessage(kIMdrawRect);
  EXPECT_EQ(sink.calls, (Calls{"DrawRectChanged"}));
  std::int32_t third = 0;
  fEngine->ConnectEvents(&sink, &third);
  // Cookie 1 is free again by now, yet the counter goes on, so a stale cookie cannot disconnect a
  // newer sink.
  EXPECT_EQ(third, 3);
}

// Fire calls only mark events; the outermost EventHandler delivers them when it goes out of scope,
// in a fixed priority and not in the order they were raised. An event marked twice, like the UI
// one here, is delivered once.
TEST_F(KivraTest, FlushDeliversByPriorityAndTakesBitsRaisedMeanwhile) {
  RecordingKivraEvents sink;
  Connect(sink);
  bool raised = false;
  // Raises a dimension change from inside the flush. The flag limits this to one time, so the sink
  // cannot keep the flush supplied with new events.
  sink.onCall = [&](const std::string& call) {
    if (call != "SelectionRectChanged" || raised) return;
    raised = true;
    CKivra::EventHandler inner(fEngine.get());
    inner.FireDimensionChanged();
  };
  const TraceLines trace;
  {
    CKivra::EventHandler scope(fEngine.get());
    scope.FireHistogramChanged();
    scope.FireUIChanged();
    scope.FireDrawRectChanged();
    scope.FireSelectionRectChanged();
    scope.FireDimensionChanged();
    {
      CKivra::EventHandler nested(fEngine.get());
      nested.FireUIChanged();
    }
    // The nested handler has already ended here and must have delivered nothing, because the outer
    // one is still open.
    EXPECT_TRUE(sink.calls.empty());
  }
  // Dimensions come first, then the selection, whose handler raises dimensions again. That new
  // event goes ahead of the draw rectangle still waiting, so the flush picks the highest priority
  // afresh after each delivery.
  EXPECT_EQ(sink.calls, (Calls{"DimensionsChanged", "SelectionRectChanged", "DimensionsChanged",
                               "DrawRectChanged", "UpdateUIControls", "HistogramChanged"}));
  const auto lines = trace.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "Add Histogram Event.\n");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Firing an event (0x31)\n"), lines.end());
}

// The cancel flag after one callback of `type` to two sinks answering
// `first` and `second`.
struct CancelCase {
  const char* name;
  COLLAB_MSG message;
  std::int32_t type;
  HRESULT first;
  HRESULT second;
  // The flag's value before the callback; where the flag should change it is the opposite of the
  // expected one, so an engine that did nothing would fail.
  COLLAB_VALUE cancelBefore;
  COLLAB_VALUE cancelAfter;
};

TEST_F(KivraTest, CallbackAnswersSetOrClearTheCancelFlag) {
  // For window and data callbacks the last sink's answer decides: 1 then 0 turns a set flag to 0,
  // and 0 then 1 sets it. For progress an answer of 1 sets the flag and a later 0 does not take it
  // back, nor does 0 clear a flag that was already set.
  const CancelCase cases[] = {
      {"window 1 then 0", kIMwindowCreated, 1, 1, 0, 1, 0},
      {"window 0 then 1", kIMwindowCreated, 1, 0, 1, 0, 1},
      {"data 1 then 0", kIMscanDataStarted, 6, 1, 0, 1, 0},
      {"progress 1 then 0", kIMpercentDone, 10, 1, 0, 0, 1},
      {"progress never clears", kIMpercentDone, 10, 0, 0, 1, 1},
  };
  // Without a valid window the engine would not make the window-created callback, and the first
  // two cases would hear nothing.
  fModel->Set(kIMwindowValid, 1);
  fModel->Set(kIMpercentDone, 40);
  fModel->Set(kIMthermometerStatus, 3);
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingKivraEvents one;
    RecordingKivraEvents two;
    const std::int32_t a = Connect(one);
    const std::int32_t b = Connect(two);
    one.imageAnswers[c.type] = c.first;
    two.imageAnswers[c.type] = c.second;
    fModel->CoPutValue(kIMcancel, c.cancelBefore);
    fModel->CoPostMessage(c.message);
    EXPECT_EQ(fModel->CoGetValue(kIMcancel), c.cancelAfter);
    ASSERT_FALSE(one.calls.empty());
    EXPECT_EQ(one.calls.front().rfind("ImageCallback " + std::to_string(c.type), 0), 0u);
    // Both sinks are locals of this pass, so they are disconnected before they are destroyed;
    // otherwise the next message would reach dead objects.
    fEngine->DisconnectEvents(a);
    fEngine->DisconnectEvents(b);
  }
}

// The valid flag is never set here, so the created and lines messages are swallowed. The done
// message still goes through, since a client has to learn of the end in either case.
TEST_F(KivraTest, WindowCallbacksOnlyWhileTheWindowIsValid) {
  RecordingKivraEvents sink;
  Connect(sink);
  fModel->CoPostMessage(kIMwindowCreated);
  fModel->CoPostMessage(kIMwindowLines);
  fModel->CoPostMessage(kIMwindowDone);
  EXPECT_EQ(sink.calls, (Calls{"ImageCallback 3 0 0 0"}));
}

TEST_F(KivraTest, MutedEngineHearsNothingAndUnmutingRaisesHistogramAndUI) {
  RecordingKivraEvents sink;
  Connect(sink);
  fModel->CoPutValue(kIMmuteEvents, 1);
  fModel->CoPostMessage(kIMdrawRect);
  fModel->CoPostMessage(kIMhistogramChanged);
  fModel->CoPostMessage(kIMwindowDone);
  EXPECT_TRUE(sink.calls.empty());
  fModel->CoPutValue(kIMmuteEvents, 0);
  // Events are dropped while muted and not queued: the draw rectangle is never delivered. Unmuting
  // itself asks for a refresh of the controls and the histogram, in the flush's priority order.
  EXPECT_EQ(sink.calls, (Calls{"UpdateUIControls", "HistogramChanged"}));
}

TEST_F(KivraTest, ErrorCodeReachesTheSinksOnceAndIsNotReentered) {
  RecordingKivraEvents sink;
  Connect(sink);
  sink.onCall = [&](const std::string& call) {
    // The handler puts another error while the first is being reported. This must neither call the
    // sinks again nor replace the stored error, which stays 1.
    if (call == "ErrorHandler") fModel->CoPutValue(kIMerrorCode, 9);
  };
  fModel->Subscribe({kIMwindowErase});
  fModel->Set(kIMadfEnabled, 1);
  fModel->CoPutValue(kIMerrorCode, 1);
  EXPECT_EQ(sink.Count("ErrorHandler"), 1);
  std::int32_t error = 0;
  EXPECT_EQ(fEngine->get_LastError(&error), S_OK);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(fModel->fHeard.front(), kIMwindowErase);  // feeder pages: the window goes first
  EXPECT_EQ(fEngine->get_LastError(nullptr), E_POINTER);

  sink.calls.clear();
  fEngine->ClearError();
  // Putting 0 means no error, so it updates the stored value without calling the error handler.
  fModel->CoPutValue(kIMerrorCode, 0);
  EXPECT_EQ(fEngine->get_LastError(&error), S_OK);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(sink.Count("ErrorHandler"), 0);
}

// The first Startup by the network device's status and the load-paper
// answer.
struct StartupCase {
  std::int32_t status;
  HRESULT answer;  // MessageCallback 3
  HRESULT result;
  const char* trace;
  std::int32_t error;
  std::int32_t statusAfter;
};

class KivraStartupTest : public KivraTest {
 protected:
  // Keeps the base fixture from starting the engine, so that a test can set the network status
  // before the first Startup.
  bool StartEngine() const override { return false; }
};

// Runs five statuses against three answers, fifteen starts in all. Only status 2 depends on the
// answer: 3 goes on and succeeds, 4 defers the start and moves the status to 3, and 5 fails with
// error 7. The other statuses must give the same result whatever the sink would answer.
TEST_F(KivraStartupTest, FirstStartupFollowsTheNetworkStatus) {
  const std::int32_t answers[] = {3, 4, 5};
  for (std::int32_t status : {1, 2, 3, 4, 33}) {
    for (std::int32_t answer : answers) {
      SCOPED_TRACE(std::to_string(status) + " / " + std::to_string(answer));
      StartupCase c{status, answer, S_OK, "", 0, status};
      switch (status) {
        case 1:
          c.trace = "Starting NETWORK_SCAN_READY\n";
          break;
        case 3:
          c.trace = "Starting NETWORK_CANCEL\n";
          break;
        case 4:
          c.trace = "Starting NETWORK_ERROR\n";
          c.result = KV_E_NETWORK_DEVICE;
          break;
        case 33:
          c.trace = "Starting Network Scanner In Use\n";
          c.result = KV_E_NETWORK_DEVICE;
          c.error = 33;
          break;
        default:
          c.trace = "Starting NETWORK_SCAN_WAITING\n";
          if (answer == 4) {
            c.result = KV_S_STARTUP_DEFERRED;
            c.error = 1;
            c.statusAfter = 3;
          } else if (answer == 5) {
            c.result = KV_E_NETWORK_DEVICE;
            c.error = 7;
          }
          break;
      }
      // The first start-up behaves differently from later ones, so each combination needs a new
      // engine. The model pointer has to be fetched again after FinalConstruct, because the old
      // model went with the old engine.
      fEngine.reset();
      fEngine = std::make_unique<CKivra>();
      ASSERT_EQ(fEngine->FinalConstruct(), S_OK);
      fModel = ModelDouble::Last();
      fModel->Set(kIMnetworkDeviceStatus, status);
      RecordingKivraEvents sink;
      Connect(sink);
      sink.messageAnswers[3] = answer;
      const TraceLines trace;
      EXPECT_EQ(fEngine->Startup(), c.result);
      const auto lines = trace.Lines();
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.trace), lines.end());
      // Starts at a value no case expects, so a call that failed to write it would show even where
      // the expected error is 0.
      std::int32_t error = -1;
      fEngine->get_LastError(&error);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(fModel->Value(kIMnetworkDeviceStatus), c.statusAfter);
    }
  }
}

// The deferred first start leaves the status at 3. A first start that finds 3 succeeds without
// regard to the answer, but a later one puts the question again, so the answer 5 now makes it
// fail.
TEST_F(KivraStartupTest, LaterStartupAsksAgainOnCancel) {
  fModel->Set(kIMnetworkDeviceStatus, 2);
  RecordingKivraEvents sink;
  Connect(sink);
  sink.messageAnswers[3] = 4;
  ASSERT_EQ(fEngine->Startup(), KV_S_STARTUP_DEFERRED);
  ASSERT_EQ(fModel->Value(kIMnetworkDeviceStatus), 3);
  const TraceLines trace;
  sink.messageAnswers[3] = 5;
  EXPECT_EQ(fEngine->Startup(), KV_E_NETWORK_DEVICE);
  EXPECT_EQ(trace.Lines().front(), "Running NETWORK_CANCEL\n");
}

TEST_F(KivraStartupTest, StartupPostsAndAsksPreferences) {
  RecordingKivraEvents sink;
  Connect(sink);
  fModel->Subscribe({kIMstartUp, kIMallowedRect, kIMidle});
  EXPECT_EQ(fEngine->Startup(), S_OK);
  // Idle is subscribed to as well but must not be heard yet: only the explicit Idle() call below
  // posts it.
  EXPECT_EQ(fModel->fHeard, (std::vector<COLLAB_MSG>{kIMstartUp, kIMallowedRect}));
  EXPECT_EQ(sink.Count("MessageCallback 2"), 1);
  fEngine->Idle();
  EXPECT_EQ(fModel->fHeard.back(), kIMidle);
}

// A board or an image model that cannot be made.
TEST(KivraCreationTest, MissingBoardOrModelFails) {
  using Maker = std::unique_ptr<KivraImageModel> (*)(cCollabMap*);
  const Maker noModel = [](cCollabMap*) -> std::unique_ptr<KivraImageModel> { return nullptr; };
  // A null maker leaves that part to the engine's default, so the third case gets a real board and
  // fails only at the model. The second case shows that an exception from a maker is turned into
  // E_FAIL and does not escape.
  const KivraMakers cases[] = {
      {[]() -> std::unique_ptr<cCollabMap> { return nullptr; }, nullptr},
      {[]() -> std::unique_ptr<cCollabMap> { throw std::bad_alloc(); }, nullptr},
      {nullptr, noModel},
  };
  for (const KivraMakers& makers : cases) {
    // The makers are shared by all engines, so the previous pair is put back after each case;
    // otherwise later tests would build with the failing ones.
    const KivraMakers previous = CKivra::SetMakers(makers);
    CKivra engine;
    EXPECT_EQ(engine.FinalConstruct(), E_FAIL);
    CKivra::SetMakers(previous);
  }
}

// The engine publishes its ids in a fixed order: a listener subscribed to
// them before it hears the publications in that order.
TEST(KivraCreationTest, PublishesItsIdsInOrder) {
  static const std::vector<COLLAB_MSG> kOrder = {kIMerrorCode,
                                                 kIMallowedRect,
                                                 kIMsaveFileURL,
                                                 kIMrequestedDeviceName,
                                                 kIMcancel,
                                                 kIMselectionMade,
                                                 kIMtwain48bitEnabled,
                                                 kIMjpegQuality,
                                                 kIMsuppressProgress,
                                                 kIMmuteEvents,
                                                 kIMlockScannerSelectionRect,
                                                 kIMjpegProgressive,
                                                 kIMadfPrintScaleToFit,
                                                 kIMcopyScanEnabled,
                                                 kIMautoRotateScanFromAPF,
                                                 kIMmorePages,
                                                 kIMchooseDevice,
                                                 kIMdeviceUsed,
                                                 kIMabortRequested,
                                                 kIMretinexScaledGeometry,
                                                 kIMprefAutoExposure,
                                                 kIMprefAutoColor,
                                                 kIMprefAutoThreshold,
                                                 kIManalysisDisabled,
                                                 kIMtwainInfoQuery};
  // Static because the makers are plain function pointers: their lambdas cannot capture, but they
  // can use static variables.
  static TableParticipant* listener = nullptr;
  const KivraMakers previous =
      CKivra::SetMakers({[]() {
                           auto board = std::make_unique<cCollabMap>();
                           listener = new TableParticipant(board.get());
                           for (COLLAB_MSG id : kOrder) listener->Subscribe({id});
                           // Known ids: publications reach their subscribers.
                           for (COLLAB_MSG id : kOrder) listener->CoPublish(id);
                           for (COLLAB_MSG id : kOrder) listener->CoUnPublish(id);
                           // The publications just made to introduce the ids were heard too; they
                           // are cleared so that the record starts with the engine's own.
                           listener->fHeard.clear();
                           return board;
                         },
                         [](cCollabMap* board) -> std::unique_ptr<KivraImageModel> {
                           return std::make_unique<ModelDouble>(board);
                         }});
  {
    CKivra engine;
    engine.FinalConstruct();
    EXPECT_EQ(
        std::vector<COLLAB_MSG>(listener->fHeard.begin(), listener->fHeard.begin() + kOrder.size()),
        kOrder);
    // The listener sits on the board that the engine owns, so it is deleted while the engine is
    // still alive.
    delete listener;
  }
  CKivra::SetMakers(previous);
}

// Counts the models made, and so the engines. It is at namespace scope because the maker's lambda
// cannot capture.
int gModelsMade = 0;

TEST(KivraInterfaceTest, OneEngineMadeOnFirstUseAndSinksConnectThroughIt) {
  const KivraMakers previous =
      CKivra::SetMakers({nullptr, [](cCollabMap* board) -> std::unique_ptr<KivraImageModel> {
                           ++gModelsMade;
                           return std::make_unique<ModelDouble>(board);
                         }});
  // The makers must be in place before this first call, since it is what builds the shared engine.
  CKivra* engine = KVInterface::GetKivra();
  EXPECT_EQ(KVInterface::GetKivra(), engine);
  {
    // Constructed with true, the sink connects itself to the shared engine and so gets its first
    // cookie. Disconnecting sets the cookie back to 0, and a callback that is not overridden
    // answers E_NOTIMPL.
    CKivraEvents sink(true);
    EXPECT_EQ(sink.Cookie(), 1);
    EXPECT_EQ(sink.UpdateUIControls(), E_NOTIMPL);
    sink.Disconnect();
    EXPECT_EQ(sink.Cookie(), 0);
  }
  // A sink destroyed after the engine makes no new one.
  {
    CKivraEvents late(true);
    // The engine goes first and the sink's destructor runs at the end of the block. If that
    // destructor asked for the engine in the usual way, a second one would be made and the count
    // below would be 2.
    KVInterface::ReleaseKivra();
  }
  EXPECT_EQ(gModelsMade, 1);
  KVInterface::GetKivra();
  // After a release the next use builds a new engine; it is released before the makers are
  // restored.
  EXPECT_EQ(gModelsMade, 2);
  KVInterface::ReleaseKivra();
  CKivra::SetMakers(previous);
}

}  // namespace
}  // namespace orv_test

namespace orv_test {
namespace {

// The engine with its real image model: the selection map on the board
// comes from the geometry stage through the hook, and start-up, idle ticks
// without a scanner and shut-down run.
TEST(KivraImageModelTest, StartsIdlesAndShutsDownWithTheRealModel) {
  // No makers are replaced here, so the shared engine is built with the default board and image
  // model.
  CKivra* engine = KVInterface::GetKivra();
  ASSERT_NE(engine->Board(), nullptr);
  EXPECT_EQ(engine->Startup(), S_OK);
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(engine->Idle(), S_OK);
  tagRECT drawn;
  EXPECT_EQ(engine->get_DrawRect(&drawn), S_OK);
  EXPECT_GT(drawn.right - drawn.left, 0);  // the map answers the drawn area
  EXPECT_EQ(engine->Shutdown(), S_OK);
  // Drops the shared engine after its shutdown, so that the next GetKivra() builds a new one
  // instead of returning one already shut down.
  KVInterface::ReleaseKivra();
}

}  // namespace
}  // namespace orv_test

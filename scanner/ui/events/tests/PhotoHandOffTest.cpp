// The hand-off to the photo studio against a recording 'OVSd' server of the
// test's own private folder: what each event carries, when nothing is sent,
// and the wait for a studio that is launched but not yet serving.
#include "scanner/ui/events/PhotoHandOff.h"

#include "platform/carbon/Clock.h"
#include "platform/carbon/Timer.h"
#include "platform/cf/CFHolder.h"
#include "platform/launch/Files.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScriptedEvents.h"
#include "tests/support/scan/TraceLines.h"
#include "tests/support/studio/RecordingStudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv::scanevents {
namespace {

using Lines = std::vector<std::string>;

class PhotoHandOffTest : public ::testing::Test {
 protected:
  PhotoHandOffTest() {
    fEnv.Set("TMPDIR", fFolder.MakeFolder("tmp"));
    fScans = fFolder.MakeFolder("Scans");
    fURL.reset(orv::launch::CreateURLOfPath(fScans, true));
  }

  // Files "scanNN.jpg" (after `stem`) of the scan folder, `count` of them;
  // those whose number `missing` holds are named but not written.
  std::vector<FSSpec> Files(int count, const std::vector<int>& missing = {},
                            const std::string& stem = "scan") const {
    std::vector<FSSpec> files;
    for (int i = 1; i <= count; ++i) {
      std::string name(stem);
      name.append(i < 10 ? "0" : "").append(std::to_string(i)).append(".jpg");
      const bool absent = std::find(missing.begin(), missing.end(), i) != missing.end();
      files.push_back(FSSpec{absent ? fFolder.PathOf("Scans/" + name)
                                    : fFolder.Write("Scans/" + name, "jpeg")});
    }
    return files;
  }
  // "fNew [scan folder, FILE…]" of the first `count` files.
  std::string NewFiles(const std::vector<FSSpec>& files, std::size_t count) const {
    std::string text("fNew [");
    text.append(fScans);
    for (std::size_t i = 0; i < count; ++i) text.append(", ").append(files[i].path);
    return text.append("]");
  }
  std::string ShowFolder() const { return std::string("shoF ").append(fScans); }

  orv_test::TempFolder fFolder{"photohandoff"};
  orv_test::EnvironmentScope fEnv;
  std::string fScans;
  orv::cf::CFHolder<CFURLRef> fURL;
};

// The file list: what 'fNew' carries, or that nothing is sent and why.
TEST_F(PhotoHandOffTest, TheFileListCarriesTheFolderThenTheFilesUpToTheFirstThatFails) {
  struct Row {
    const char* name;
    int count;
    std::vector<int> missing;
    bool folderMissing;
    OSErr result;
    int carried;  // files in the event; -1: nothing sent
  };
  const Row rows[] = {
      {"a count of 0: the folder alone", 0, {}, false, noErr, 0},
      {"five files", 5, {}, false, noErr, 5},
      {"the third of five missing: the first two", 5, {3}, false, noErr, 2},
      {"the last of five missing: the first four", 5, {5}, false, noErr, 4},
      {"the first missing: nothing, its error", 5, {1}, false, fnfErr, -1},
      {"no scan folder: nothing, no error", 3, {}, true, noErr, -1},
  };
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(fScans);
    std::filesystem::create_directories(fScans);
    const std::vector<FSSpec> files = Files(row.count, row.missing);
    if (row.folderMissing) std::filesystem::remove_all(fScans);
    EXPECT_EQ(SendFRImageList(fURL.get(), files), row.result);
    const Lines expected =
        row.carried < 0 ? Lines{} : Lines{NewFiles(files, std::size_t(row.carried))};
    EXPECT_EQ(studio.EventsBeforeTheMark(), expected);
  }
}

// The wire's message (docs/twain-bridge.md): a 24-byte header, then each
// item's type, size and bytes; the files of `files` one event carries.
std::size_t FilesThatFit(const std::string& folder, const std::vector<FSSpec>& files) {
  std::size_t size = 24 + 8 + folder.size(), count = 0;
  while (count < files.size() && count + 1 < orv::ae::kMaxItems &&
         size + 8 + files[count].path.size() <= orv::ae::kMaxMessageSize) {
    size += 8 + files[count++].path.size();
  }
  return count;
}

TEST_F(PhotoHandOffTest, AListAboveWhatOneEventCarriesEndsAtTheLastFileThatFits) {
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  const std::vector<FSSpec> many = Files(20);
  EXPECT_EQ(SendFRImageList(fURL.get(), many), noErr);
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{NewFiles(many, orv::ae::kMaxItems - 1)});
  const std::vector<FSSpec> longNames = Files(15, {}, std::string(245, 'n'));
  const std::size_t fit = FilesThatFit(fScans, longNames);
  ASSERT_GT(fit, 0u);
  ASSERT_LT(fit, longNames.size());
  EXPECT_EQ(SendFRImageList(fURL.get(), longNames), noErr);
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{NewFiles(longNames, fit)});
}

TEST_F(PhotoHandOffTest, ShowingTheFolderSendsItsReferenceAloneAndNothingWithoutIt) {
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  ShowFRFolder(fURL.get());
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{ShowFolder()});
  std::filesystem::remove_all(fScans);
  ShowFRFolder(fURL.get());
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{});
}

TEST_F(PhotoHandOffTest, WithoutAStudioTheListIsNotDelivered) {
  EXPECT_FALSE(PhotoStudioAccepts());
  EXPECT_EQ(SendFRImageList(fURL.get(), Files(2)), procNotFound);
}

// The suite's clock for the waits: time stands until a wait asks for more,
// and each wait first tells `onSleep` how many waits there were.
class HookedClock final : public orv::carbon::Clock {
 public:
  HookedClock() : fPrevious(orv::carbon::InstallClock(this)) {}
  HookedClock(const HookedClock&) = delete;
  HookedClock& operator=(const HookedClock&) = delete;
  ~HookedClock() override { orv::carbon::InstallClock(fPrevious); }

  std::function<void(int)> onSleep;
  int Sleeps() const { return fSleeps.load(); }

  std::int64_t MonotonicMicroseconds() override { return fNow.load(); }
  std::int64_t WallMicroseconds() override { return fNow.load(); }
  void SleepUntil(std::int64_t deadline) override {
    const int sleeps = ++fSleeps;
    if (onSleep) onSleep(sleeps);
    if (deadline > fNow.load()) fNow.store(deadline);
  }

 private:
  orv::carbon::Clock* fPrevious;
  std::atomic<std::int64_t> fNow{0};
  std::atomic<int> fSleeps{0};
};

// One side announces, the other waits for it.
class Signal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> hold(fMutex);
    fRaised = true;
    fChanged.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(fMutex);
    fChanged.wait(hold, [this] { return fRaised; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fRaised = false;
};

TEST_F(PhotoHandOffTest, AStudioThatStartsServingDuringTheWaitGetsTheFolderAndTheFiles) {
  const std::vector<FSSpec> files = Files(3);
  HookedClock clock;
  orv_test::ScriptedEvents events;
  events.Add(mouseDown).Add(keyDown);
  std::optional<orv_test::RecordingStudio> studio;
  Signal waiting, serving;
  // The test's studio is started once the hand-off has waited some ticks.
  std::thread starter([&] {
    waiting.Wait();
    studio.emplace();
    serving.Raise();
  });
  clock.onSleep = [&](int sleeps) {
    if (sleeps != 5) return;
    waiting.Raise();
    serving.Wait();
  };
  const OSErr result = HandOverToPhotoStudio(fURL.get(), files);
  waiting.Raise();  // a hand-off that did not wait still lets the studio start
  starter.join();
  ASSERT_TRUE(studio->IsOpen());
  EXPECT_EQ(result, noErr);
  EXPECT_EQ(studio->EventsBeforeTheMark(), (Lines{ShowFolder(), NewFiles(files, 3)}));
  EXPECT_EQ(clock.Sleeps(), 5);
  EXPECT_EQ(events.Remaining(), 2u) << "the wait handled events";
}

TEST_F(PhotoHandOffTest, AStudioServingAlreadyIsSentToAtOnce) {
  const std::vector<FSSpec> files = Files(1);
  HookedClock clock;
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  EXPECT_EQ(HandOverToPhotoStudio(fURL.get(), files), noErr);
  EXPECT_EQ(studio.EventsBeforeTheMark(), (Lines{ShowFolder(), NewFiles(files, 1)}));
  EXPECT_EQ(clock.Sleeps(), 0);
}

TEST_F(PhotoHandOffTest, NoStudioAfterTheWholeWaitSendsNothingAndKeepsTheFiles) {
  const std::vector<FSSpec> files = Files(2);
  HookedClock clock;
  orv_test::ScriptedEvents events;
  events.Add(mouseDown);
  orv_test::TraceLines traces;
  EXPECT_EQ(HandOverToPhotoStudio(fURL.get(), files), procNotFound);
  EXPECT_EQ(TickCount(), kPhotoStudioWaitTicks);
  EXPECT_EQ(traces.Lines(),
            Lines{"photo studio 'OVSd' not serving after 480 ticks: nothing sent, 2 files kept\n"});
  for (const FSSpec& file : files) EXPECT_TRUE(std::filesystem::exists(file.path)) << file.path;
  EXPECT_EQ(events.Remaining(), 1u) << "the wait handled events";
}

}  // namespace
}  // namespace orv::scanevents

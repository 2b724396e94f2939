// Run loops, timers and ports; notifications on one thread; the class
// registry; bundles and their trust; user defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/PrintPlistValue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

namespace {

// A new thread starts with a run loop of its own, so no timer or port of an earlier test is
// attached to it. The join lets `body` refer to locals of the caller.
void OnOwnThread(const std::function<void()>& body) { std::thread(body).join(); }

// --- run loops, timers, ports ---

TEST(NSRunLoopTest, PortKeepsRunModeWaitingUntilItsLimit) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
    // With nothing attached, RunMode returns false at once instead of waiting 5 seconds, so the
    // clock has not moved.
    EXPECT_FALSE(loop->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(5)));
    EXPECT_EQ(clock.MonotonicMicroseconds(), 0);
    std::shared_ptr<NSPort> port = NSPort::Port();
    loop->AddPort(*port, NSDefaultRunLoopMode);
    // Nothing is ever sent to the port. Its presence alone makes the loop wait out the 0.2
    // seconds, 200000 microseconds on the fake clock, and return true.
    EXPECT_TRUE(loop->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(0.2)));
    EXPECT_EQ(clock.MonotonicMicroseconds(), 200000);
    loop->RemovePort(*port, NSDefaultRunLoopMode);
    // The distant limit makes a mistake plain: a port that still counted would keep the loop
    // waiting for it.
    EXPECT_FALSE(loop->RunMode(NSDefaultRunLoopMode, NSDate::DistantFuture()));
  });
}

TEST(NSRunLoopTest, TimerTargetGetsItsHandleAndGoesWithTheTimer) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
    auto owned = std::make_shared<int>(1);
    // Watches the int without keeping it alive. Once `owned` is moved into the timer's function,
    // that function is the only owner, so `seen` expires exactly when the function is destroyed.
    std::weak_ptr<int> seen = owned;
    NSTimer* got = nullptr;
    std::string mode;
    std::shared_ptr<NSTimer> timer = NSTimer::TimerWithTimeInterval(
        1.5,
        [owned = std::move(owned), &got, &mode, &loop](NSTimer& t) {
          got = &t;
          mode = loop->CurrentMode().value_or("");
          EXPECT_EQ(*t.UserInfo().AsString(), "info");
        },
        "info");
    EXPECT_NEAR(timer->FireDate().TimeIntervalSinceNow(), 1.5, 1e-6);
    loop->AddTimer(*timer, NSDefaultRunLoopMode);
    loop->RunUntilDate(NSDate::DateWithTimeIntervalSinceNow(2));
    EXPECT_EQ(got, timer.get());
    EXPECT_EQ(mode, NSDefaultRunLoopMode);
    EXPECT_FALSE(timer->IsValid());
    EXPECT_TRUE(seen.expired());  // the target went when the timer fired
    // The limit was 2 seconds, but the loop stopped at 1.5: the timer does not repeat, and after
    // it fired nothing was left to wait for.
    EXPECT_EQ(clock.MonotonicMicroseconds(), 1500000);
  });
}

TEST(NSRunLoopTest, InvalidatedTimerReleasesItsTargetAndNeverFires) {
  OnOwnThread([] {
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> seen = owned;
    bool fired = false;
    // An interval of 0 makes the timer due straight away, so only the Invalidate below can keep it
    // from firing.
    std::shared_ptr<NSTimer> timer = NSTimer::ScheduledTimerWithTimeInterval(
        0, [owned = std::move(owned), &fired](NSTimer&) { fired = true; });
    timer->Invalidate();
    EXPECT_TRUE(seen.expired());
    // False shows that the invalidated timer no longer counts as something the loop could wait
    // for.
    EXPECT_FALSE(NSRunLoop::CurrentRunLoop()->RunMode(NSDefaultRunLoopMode, NSDate::Now()));
    EXPECT_FALSE(fired);
  });
}

TEST(NSRunLoopTest, TimerWhoseHandleWentStillFires) {
  OnOwnThread([] {
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
    PlistValue info;
    // The returned handle is dropped at once, so the timer survives only if the run loop holds it.
    NSTimer::ScheduledTimerWithTimeInterval(
        0, [&info](NSTimer& t) { info = t.UserInfo(); }, 42);
    // The 10 seconds are an upper limit, as no fake clock is used here; the loop can return once
    // the timer has fired and gone.
    loop->RunUntilDate(NSDate::DateWithTimeIntervalSinceNow(10));
    EXPECT_EQ(info, PlistValue(42));
  });
}

TEST(NSRunLoopTest, RepeatingTimerFiresEachIntervalAndSkipsMissedDates) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
    std::vector<std::int64_t> fired;
    // The final `true` makes the timer repeat; the empty PlistValue stands for no user info.
    std::shared_ptr<NSTimer> timer = NSTimer::ScheduledTimerWithTimeInterval(
        0.4, [&](NSTimer&) { fired.push_back(clock.MonotonicMicroseconds()); }, PlistValue(), true);
    loop->RunUntilDate(NSDate::DateWithTimeIntervalSinceNow(1.3));
    // The next date, 1600000, lies past the limit of 1.3 seconds. The timer remains attached, so
    // the loop runs to that limit.
    EXPECT_EQ(fired, (std::vector<std::int64_t>{400000, 800000, 1200000}));
    EXPECT_TRUE(timer->IsValid());
    // Two seconds the loop did not run: one fire at once, then the next
    // date of the timer's own schedule.
    clock.Advance(2000000);
    fired.clear();
    // 1300000 from the first run plus the 2000000 just added makes 3300000.
    const std::int64_t start = clock.MonotonicMicroseconds();
    loop->RunUntilDate(NSDate::DateWithTimeIntervalSinceNow(0.5));
    // The dates from 1600000 to 3200000 were missed and give a single fire at 3300000. The next is
    // 3600000, a multiple of 0.4 seconds; counting from the late fire would give 3700000. The run
    // ends at 3800000, before 4000000.
    EXPECT_EQ(fired, (std::vector<std::int64_t>{start, 3600000}));
    timer->Invalidate();
  });
}

TEST(NSRunLoopTest, MainRunLoopIsTheMainThreadsCurrentOne) {
  // Holds only when the test runner calls the tests on the process's main thread.
  EXPECT_EQ(NSRunLoop::CurrentRunLoop(), NSRunLoop::MainRunLoop());
  EXPECT_TRUE(NSThread::IsMainThread());
  std::shared_ptr<NSRunLoop> other;
  // Starts as true, so the check at the end fails unless the other thread really wrote false.
  bool main = true;
  OnOwnThread([&] {
    other = NSRunLoop::CurrentRunLoop();
    main = NSThread::IsMainThread();
    // Another thread's loop does not run here.
    EXPECT_FALSE(NSRunLoop::MainRunLoop()->RunMode(NSDefaultRunLoopMode, NSDate::Now()));
  });
  EXPECT_NE(other, NSRunLoop::MainRunLoop());
  EXPECT_FALSE(main);
}

// --- notifications ---

class Listener : public NSObject {
 public:
  // The name is recorded before the hook runs, so a hook that posts again finds the outer
  // notification already in the list.
  void Heard(const NSNotification& n) {
    heard.push_back(n.name);
    if (onHeard) onHeard(n);
  }
  std::vector<std::string> heard;
  std::function<void(const NSNotification&)> onHeard;
};

class NotificationTest : public ::testing::Test {
 protected:
  // The default centre is shared by the whole process, so observers left by one test would
  // otherwise hear the posts of the next.
  void TearDown() override { NSNotificationCenter::ResetForTesting(); }
  NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
};

TEST_F(NotificationTest, NameAndObjectFilters) {
  auto sender = std::make_shared<NSObject>();
  auto other = std::make_shared<NSObject>();
  auto byName = std::make_shared<Listener>();
  auto byObject = std::make_shared<Listener>();
  auto byBoth = std::make_shared<Listener>();
  auto all = std::make_shared<Listener>();
  center.AddObserver(byName, &Listener::Heard, "A");
  // A name of std::nullopt matches every name, and a sender left out, as for `byName`, matches
  // every sender.
  center.AddObserver(byObject, &Listener::Heard, std::nullopt, sender);
  center.AddObserver(byBoth, &Listener::Heard, "A", sender);
  center.AddObserver(all, &Listener::Heard, std::nullopt);
  center.PostNotificationName("A", sender);
  center.PostNotificationName("A", other);
  center.PostNotificationName("B", sender);
  center.PostNotificationName("A", nullptr);
  // Posts 1, 2 and 4 carry the name "A", the last of them with no sender at all; `byObject`
  // matches posts 1 and 3, and `byBoth` only post 1.
  EXPECT_EQ(byName->heard, (std::vector<std::string>{"A", "A", "A"}));
  EXPECT_EQ(byObject->heard, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(byBoth->heard, (std::vector<std::string>{"A"}));
  EXPECT_EQ(all->heard.size(), 4u);
  center.RemoveObserver(byName.get(), std::string("A"));
  center.RemoveObserver(all.get(), std::nullopt, other);  // not registered so: stays
  center.PostNotificationName("A", sender);
  EXPECT_EQ(byName->heard.size(), 3u);
  // Four posts from before and one after. `all` was registered without a sender, so a removal that
  // names `other` does not match it.
  EXPECT_EQ(all->heard.size(), 5u);
}

TEST_F(NotificationTest, ObserverMayRemoveItselfAndOthersDuringAPost) {
  auto first = std::make_shared<Listener>();
  auto second = std::make_shared<Listener>();
  auto third = std::make_shared<Listener>();
  // The hook captures by reference. A copy of `first` stored inside its own hook would be a cycle
  // that keeps the listener alive.
  first->onHeard = [&](const NSNotification&) {
    center.RemoveObserver(first.get());
    center.RemoveObserver(second.get());
    center.PostNotificationName("inner", nullptr);  // no lock of the centre is held
  };
  center.AddObserver(first, &Listener::Heard, std::nullopt);
  center.AddObserver(second, &Listener::Heard, std::nullopt);
  center.AddObserver(third, &Listener::Heard, std::nullopt);
  center.PostNotificationName("outer", nullptr);
  EXPECT_EQ(first->heard, std::vector<std::string>{"outer"});
  EXPECT_TRUE(second->heard.empty());
  // "outer" reaches `first`, whose hook removes two observers and posts "inner" before returning.
  // Only `third` is left to hear that, and the outer post then goes on to it, hence the order.
  // `second` is skipped although it was registered when the outer post began.
  EXPECT_EQ(third->heard, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(NotificationTest, ObserverThatWentIsNotCalled) {
  auto gone = std::make_shared<Listener>();
  auto stays = std::make_shared<Listener>();
  center.AddObserver(gone, &Listener::Heard, "A");
  center.AddObserver(stays, &Listener::Heard, "A");
  // Drops the last strong reference, so this passes only if the centre does not keep its observers
  // alive and skips those that have gone.
  gone.reset();  // without removing itself
  center.PostNotificationName("A", nullptr);
  EXPECT_EQ(stays->heard.size(), 1u);
}

// --- the class registry ---

TEST(NSClassTest, RegisteredOnceByName) {
  Class a = NSRegisterClass("OrvTestClass", [] { return std::make_shared<Listener>(); });
  // The second registration has no factory and another path, yet it returns the first record
  // unchanged.
  Class b = NSRegisterClass("OrvTestClass", nullptr, "/elsewhere");
  EXPECT_EQ(a, b);
  EXPECT_EQ(NSClassFromString("OrvTestClass"), a);
  // The cast succeeds only if New used the first factory, the one that makes a Listener.
  EXPECT_NE(std::dynamic_pointer_cast<Listener>(a->New()), nullptr);
  EXPECT_EQ(NSClassFromString("OrvNoSuchClass"), nullptr);
  NSResetClassesForTesting();
  EXPECT_EQ(NSClassFromString("OrvTestClass"), nullptr);
  EXPECT_EQ(a->Name(), "OrvTestClass");  // records stay valid
}

// --- bundles ---

class BundleTest : public ::testing::Test {
 protected:
  // A copy of the probe bundle in a private folder.
  std::string CopyProbe(const std::string& name) {
    // The tests change modes and owners inside the bundle, so each works on a copy and leaves the
    // probe as built. Names must differ within a test, or the copy would run into an existing
    // folder.
    const std::string to = fFolder.PathOf(name + ".bundle");
    std::filesystem::copy(ORV_FOUNDATION_PROBE, to, std::filesystem::copy_options::recursive);
    return to;
  }
  orv_test::TempFolder fFolder{"foundation-bundle"};
};

TEST_F(BundleTest, LoadsTrustedCodeOnceAndFindsItsSymbols) {
  std::shared_ptr<NSBundle> bundle = NSBundle::BundleWithPath(CopyProbe("Good"));
  ASSERT_NE(bundle, nullptr);
  // A trailing slash still leads to the same object, so one bundle is not represented twice.
  EXPECT_EQ(NSBundle::BundleWithPath(bundle->BundlePath() + "/"), bundle);
  EXPECT_EQ(*bundle->InfoDictionary().AsDictionary()->Find("CFBundleIdentifier"),
            PlistValue("com.orv.test.FoundationProbe"));
  EXPECT_EQ(bundle->FunctionPointerForName("OrvFoundationProbe"), nullptr);  // not loaded yet
  // Starts with a text so that the check below can tell a successful Load that clears it from one
  // that leaves it alone.
  std::string why = "unset";
  EXPECT_TRUE(bundle->Load(&why));
  EXPECT_EQ(why, "");
  // A function pointer has to be cast back to its real signature before it is called; the probe
  // takes nothing and returns an int.
  auto probe = reinterpret_cast<int (*)()>(bundle->FunctionPointerForName("OrvFoundationProbe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe(), 37);
  EXPECT_EQ(NSBundle::BundleWithPath(fFolder.PathOf("missing")), nullptr);
}

TEST_F(BundleTest, CodeOthersCouldChangeIsNotLoaded) {
  struct Row {
    std::string name;
    std::string open;  // made writable by everyone, relative to the bundle
    std::string why;
  };
  const Row rows[] = {
      {"Executable", "Contents/MacOS/OrvFoundationProbe", "may be written by everyone"},
      {"Folder", "Contents/MacOS", "may be written by everyone"},
      {"Bundle", "", "may be written by everyone"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = CopyProbe(r.name);
    // An empty `open` means the bundle folder itself.
    const std::string target = r.open.empty() ? path : path + "/" + r.open;
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file-type bits that stat also reports, and the existing permissions are
    // kept. Only writing by others is added, for example 0755 becomes 0757, so that bit alone
    // accounts for the refusal.
    ASSERT_EQ(::chmod(target.c_str(), (info.st_mode & 07777) | S_IWOTH), 0);
    std::shared_ptr<NSBundle> bundle = NSBundle::BundleWithPath(path);
    std::string why;
    EXPECT_FALSE(bundle->Load(&why));
    EXPECT_NE(why.find(r.why), std::string::npos) << why;
    EXPECT_FALSE(bundle->IsLoaded());
  }
  // A bundle with Contents but nothing to run still gets an object; it is Load that refuses.
  std::filesystem::create_directories(fFolder.PathOf("Empty.bundle/Contents"));
  std::string why;
  EXPECT_FALSE(NSBundle::BundleWithPath(fFolder.PathOf("Empty.bundle"))->Load(&why));
  EXPECT_EQ(why, "the bundle has no executable");
}

TEST_F(BundleTest, CodeOfAnotherUserIsNotLoaded) {
  // Only root may give a file away, so without it the test is reported as skipped, not passed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string path = CopyProbe("Foreign");
  ASSERT_EQ(::chown((path + "/Contents/MacOS/OrvFoundationProbe").c_str(), 65534, 65534), 0);
  std::string why;
  EXPECT_FALSE(NSBundle::BundleWithPath(path)->Load(&why));
  EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
}

// --- user defaults ---

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // LC_ALL and LC_MESSAGES are consulted before LANG, so values from the machine running the
    // tests would hide what a test sets.
    fEnv.Set("ORV_PREFS_ROOT", fFolder.Path()).Unset("LC_ALL").Unset("LC_MESSAGES");
  }
  void TearDown() override {
    // Synchronising writes out pending changes. TearDown runs before the members are destroyed, so
    // this happens while the folder and the variable naming it are still in place.
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    CFPreferencesAppSynchronize(kCFPreferencesAnyApplication);
  }
  orv_test::TempFolder fFolder{"foundation-defaults"};
  // Declared after fFolder and therefore destroyed before it.
  orv_test::EnvironmentScope fEnv;
};

TEST_F(UserDefaultsTest, AppleLanguagesFromThePreferenceElseTheLocale) {
  NSUserDefaults& defaults = NSUserDefaults::StandardUserDefaults();
  fEnv.Set("LANG", "fr_FR.UTF-8");
  // The charset is cut at the dot, giving "fr_FR", and the part before the underscore follows as
  // the more general "fr".
  EXPECT_EQ(defaults.ObjectForKey("AppleLanguages"), PlistValue(PlistValue::Array{"fr_FR", "fr"}));
  fEnv.Set("LC_MESSAGES", "de_AT@euro");
  // LANG is still set, but LC_MESSAGES comes first; the "@euro" is cut off just as a charset is.
  EXPECT_EQ(defaults.ObjectForKey("AppleLanguages"), PlistValue(PlistValue::Array{"de_AT", "de"}));
  fEnv.Set("LC_ALL", "C");
  // "C" ends the search with an empty list, although LC_MESSAGES and LANG still name languages.
  EXPECT_EQ(defaults.ObjectForKey("AppleLanguages"), PlistValue(PlistValue::Array{}));
  EXPECT_TRUE(defaults.ObjectForKey("SomethingElse").IsNull());

  orv::cf::CFHolder<CFPropertyListRef> global(
      PlistValue(PlistValue::Array{"ja"}).CreateCFPropertyList());
  // Nothing set earlier is cleared from here on, so each expectation also shows that the new
  // source wins over the ones before it: the global preference over the locale, then the
  // application's own over the global one.
  CFPreferencesSetAppValue(CFSTR("AppleLanguages"), global.get(), kCFPreferencesAnyApplication);
  EXPECT_EQ(defaults.ObjectForKey("AppleLanguages"), PlistValue(PlistValue::Array{"ja"}));
  orv::cf::CFHolder<CFPropertyListRef> own(
      PlistValue(PlistValue::Array{"en_US"}).CreateCFPropertyList());
  CFPreferencesSetAppValue(CFSTR("AppleLanguages"), own.get(), kCFPreferencesCurrentApplication);
  EXPECT_EQ(defaults.ObjectForKey("AppleLanguages"), PlistValue(PlistValue::Array{"en_US"}));
}

}  // namespace

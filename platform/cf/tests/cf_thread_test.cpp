/*
 * Exercises reference counts, string caches, preferences and bundle tables from eight threads at
 * once. Each test builds its shared objects on the main thread and hands a body to RunTogether,
 * which returns only after every thread has been joined. Per-thread results go into vector slots
 * indexed by thread number, so the bodies need no lock of their own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

constexpr int kThreads = 8;

// Each thread gets its own copy of `body` and its number, 0 to 7. The lambdas capture by
// reference, so the copies still share the caller's locals, and the joins keep those locals alive
// until the last thread is done.
template <class F>
void RunTogether(F body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (auto& th : threads) th.join();
}

TEST(CFThreadTest, CountsSurviveRetainAndReleaseFromManyThreads) {
  Ref<CFStringRef> s = Str("shared between threads");
  RunTogether([&](int) {
    // The pairs balance, 8 * 20000 of each, so one lost update would leave a count other than the
    // 1 that `s` holds.
    for (int i = 0; i < 20000; ++i) {
      CFRetain(s.get());
      CFRelease(s.get());
    }
  });
  EXPECT_EQ(CFGetRetainCount(s.get()), 1);
}

TEST(CFThreadTest, LastReleaseOnAnotherThreadDestroysOnce) {
  for (int round = 0; round < 50; ++round) {
    Ref<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(a.get(), Str("x").get());
    // One extra reference per thread makes 1 + 8 = 9, and the eight releases below bring the count
    // back to the one `a` holds.
    for (int t = 0; t < kThreads; ++t) CFRetain(a.get());
    RunTogether([&](int) { CFRelease(a.get()); });
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
  }
}

TEST(CFThreadTest, ConstantStringsAndCachedTextFromManyThreads) {
  Ref<CFStringRef> s = Str("cached \xC3\xA9");
  std::vector<const char*> seen(kThreads);
  std::vector<CFStringRef> constants(kThreads);
  RunTogether([&](int t) {
    seen[size_t(t)] = CFStringGetCStringPtr(s.get(), kCFStringEncodingUTF8);
    constants[size_t(t)] = CFSTR("interned from many threads");
  });
  for (int t = 0; t < kThreads; ++t) {
    // Both checks compare addresses, not text: every thread must have got the same buffer and the
    // same constant object.
    EXPECT_EQ(seen[size_t(t)], seen[0]);
    EXPECT_EQ(constants[size_t(t)], constants[0]);
  }
  // Also catches a null pointer, which the address comparisons would accept if all threads got it.
  EXPECT_STREQ(seen[0], "cached \xC3\xA9");
}

TEST(CFThreadTest, PreferencesFromManyThreads) {
  TempDir dir;
  orv_test::EnvironmentScope env("ORV_PREFS_ROOT", dir.path());
  const CFStringRef app = CFSTR("com.orv.test.threads");
  RunTogether([&](int t) {
    // Each thread has its own key, k0 to k7, so it must read back exactly the value it has just
    // set.
    Ref<CFStringRef> key(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("k%d"), t));
    for (int i = 0; i < 20; ++i) {
      CFPreferencesSetAppValue(key.get(), Int(i).get(), app);
      Ref<CFPropertyListRef> v(CFPreferencesCopyAppValue(key.get(), app));
      EXPECT_TRUE(CFEqual(v.get(), Int(i).get()));
      // Synchronises at i = 0, 5, 10 and 15, so that it can overlap with the other threads' reads
      // and writes.
      if (i % 5 == 0) CFPreferencesAppSynchronize(app);
    }
  });
  Ref<CFArrayRef> keys(
      CFPreferencesCopyKeyList(app, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
  EXPECT_EQ(CFArrayGetCount(keys.get()), kThreads);
  CFPreferencesAppSynchronize(app);
}

TEST(CFThreadTest, OneBundleFromManyThreads) {
  TempDir dir;
  orv_test::EnvironmentScope env("ORV_PREFS_ROOT", dir.path());
  std::string root = dir.path() + "/Shared.bundle";
  std::filesystem::create_directories(root + "/Contents/Resources/en.lproj");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // bundle is created.
  std::ofstream(root + "/Contents/Info.plist")
      << "<plist><dict><key>CFBundleIdentifier</key><string>com.orv.test.shared</string>"
         "</dict></plist>";
  std::ofstream(root + "/Contents/Resources/en.lproj/Localizable.strings")
      << "\"Status %d\" = \"State %d at %.1f\";";
  Ref<CFBundleRef> bundle(CFBundleCreate(nullptr, PathUrl(root, true).get()));
  ASSERT_TRUE(bundle);
  std::vector<std::string> texts(kThreads);
  RunTogether([&](int t) {
    for (int i = 0; i < 50; ++i) {
      // Every thread reads the same table, which the bundle loads once.
      Ref<CFStringRef> format(
          CFBundleCopyLocalizedString(bundle.get(), CFSTR("Status %d"), nullptr, nullptr));
      Ref<CFStringRef> text(CFStringCreateWithFormat(nullptr, nullptr, format.get(), t, 0.5));
      texts[size_t(t)] = Utf8(text.get());
    }
  });
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(texts[size_t(t)], "State " + std::to_string(t) + " at 0.5");
}

}  // namespace
}  // namespace orv::cf::test

/*
 * Runs the CFPreferences calls against a temporary folder and checks both what they return and
 * what lands on disk. The fixture points ORV_PREFS_ROOT at that folder, so user values go to a
 * plist under User and any-user values to one under Library/Preferences. Values are also held in
 * memory between calls, which is why tests synchronise before trusting a read to come from the
 * file. That memory outlives a single test, so the fixture synchronises again at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

namespace fs = std::filesystem;

const CFStringRef kApp = CFSTR("com.orv.test.prefs");

class CFPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { fEnv.Set("ORV_PREFS_ROOT", fDir.path()); }
  // Synchronising makes the next read go back to the file, so values of this test do not answer
  // for the next one. It runs before the members are destroyed, while the folder and the variable
  // are still in place.
  void TearDown() override {
    CFPreferencesAppSynchronize(kApp);
    CFPreferencesSynchronize(kApp, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
  }
  std::string UserFile() const { return fDir.path() + "/User/com.orv.test.prefs.plist"; }
  std::string SystemFile() const {
    return fDir.path() + "/Library/Preferences/com.orv.test.prefs.plist";
  }
  // Writes behind the back of the preferences calls: a value already held in memory stays as it
  // was until the next synchronise.
  static void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  // A file that cannot be opened reads as an empty string, so a search in it finds nothing.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The copy call hands over a reference, which the Ref releases. An absent value gives an empty
  // Ref, which tests as false.
  static Ref<CFPropertyListRef> Get(CFStringRef key) {
    return Ref<CFPropertyListRef>(CFPreferencesCopyAppValue(key, kApp));
  }

  TempDir fDir;
  // Declared after the folder and so destroyed before it.
  orv_test::EnvironmentScope fEnv;
};

TEST_F(CFPreferencesTest, SetWritesThePrivateUserFileAtOnce) {
  CFPreferencesSetAppValue(CFSTR("ORVLastCanceledJobTimeStamp"), Real(1234.5).get(), kApp);
  EXPECT_TRUE(CFEqual(Get(CFSTR("ORVLastCanceledJobTimeStamp")).get(), Real(1234.5).get()));
  struct stat st;
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct stat folder;
  ASSERT_EQ(stat((fDir.path() + "/User").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_NE(ReadFile(UserFile()).find("<key>ORVLastCanceledJobTimeStamp</key>"), std::string::npos);
  // A fresh read from the file gives the same.
  ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
  EXPECT_TRUE(CFEqual(Get(CFSTR("ORVLastCanceledJobTimeStamp")).get(), Real(1234.5).get()));
  // A null value removes the key, from memory and from the file in the same call.
  CFPreferencesSetAppValue(CFSTR("ORVLastCanceledJobTimeStamp"), nullptr, kApp);
  EXPECT_FALSE(Get(CFSTR("ORVLastCanceledJobTimeStamp")));
  EXPECT_EQ(ReadFile(UserFile()).find("ORVLastCanceledJobTimeStamp"), std::string::npos);
}

TEST_F(CFPreferencesTest, SetMultipleSetsAndRemovesWithOneFileWrite) {
  CFPreferencesSetAppValue(CFSTR("Old"), Int(1).get(), kApp);
  CFPreferencesSetAppValue(CFSTR("Gone"), Int(2).get(), kApp);
  // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting. The
  // watch starts after the two single sets, which made the User folder and whose own renames must
  // not count.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (fDir.path() + "/User").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE),
            0);
  Ref<CFMutableDictionaryRef> set(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (int i = 0; i < 20; ++i)
    CFDictionarySetValue(set.get(), Str("Key" + std::to_string(i)).get(), Int(i).get());
  // The dictionary itself takes a number as a key, so it is the preferences call that has to pass
  // over this entry.
  CFDictionarySetValue(set.get(), Int(7).get(), Int(7).get());  // not a string key: left out
  const void* gone[] = {CFSTR("Gone")};
  Ref<CFArrayRef> remove(CFArrayCreate(nullptr, gone, 1, &kCFTypeArrayCallBacks));
  CFPreferencesSetMultiple(set.get(), remove.get(), kApp, kCFPreferencesCurrentUser,
                           kCFPreferencesAnyHost);
  // The file appears once: one temporary written, one rename.
  int renames = 0;
  // The kernel packs event structures into this buffer, so it needs their alignment.
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->mask & IN_MOVED_TO) ++renames;
      // Events vary in length: a fixed header, then len bytes of name. Stepping by the header
      // alone would land inside the name.
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  EXPECT_EQ(renames, 1);
  ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(CFEqual(Get(Str("Key" + std::to_string(i)).get()).get(), Int(i).get())) << i;
  // Named in neither the set nor the removals, so it must come through the rewrite unchanged.
  EXPECT_TRUE(CFEqual(Get(CFSTR("Old")).get(), Int(1).get()));
  EXPECT_FALSE(Get(CFSTR("Gone")));
}

TEST_F(CFPreferencesTest, UserValuesOverrideAnyUserValues) {
  WriteFile(SystemFile(),
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>Shared</key><string>system</string>"
            "<key>Mode</key><string>system</string></dict></plist>");
  EXPECT_EQ(Describe(Get(CFSTR("Mode")).get()), "system");
  CFPreferencesSetAppValue(CFSTR("Mode"), CFSTR("user"), kApp);
  EXPECT_EQ(Describe(Get(CFSTR("Mode")).get()), "user");
  EXPECT_EQ(Describe(Get(CFSTR("Shared")).get()), "system");
  // The app-level read falls back to the any-user file; this call asks for one domain and must
  // not.
  Ref<CFPropertyListRef> only_user(CFPreferencesCopyValue(
      CFSTR("Shared"), kApp, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
  EXPECT_FALSE(only_user);
  // Written for the current host but listed below for any host: both lead to the same file. The
  // keys already there are merged with the new one, not lost.
  CFPreferencesSetValue(CFSTR("Written"), kCFBooleanTrue, kApp, kCFPreferencesAnyUser,
                        kCFPreferencesCurrentHost);
  struct stat st;
  ASSERT_EQ(stat(SystemFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  Ref<CFArrayRef> keys(
      CFPreferencesCopyKeyList(kApp, kCFPreferencesAnyUser, kCFPreferencesAnyHost));
  // The file holds Shared before Mode, so the expected list is in sorted order, not file order.
  EXPECT_EQ(Describe(keys.get()), "(Mode, Shared, Written)");
}

TEST_F(CFPreferencesTest, SynchronizeSeesChangesMadeByOthers) {
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("mine"), kApp);
  WriteFile(UserFile(),
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>k</key><string>theirs</string></dict></plist>");
  EXPECT_EQ(Describe(Get(CFSTR("k")).get()), "mine") << "kept in memory until synchronised";
  ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
  EXPECT_EQ(Describe(Get(CFSTR("k")).get()), "theirs");
}

TEST_F(CFPreferencesTest, MalformedFileReadsEmptyAndIsReplaced) {
  struct Case {
    std::string text;
    CFStringRef key;
  } cases[] = {
      {"<?xml version=\"1.0\"?><plist><dict><key>broken", CFSTR("broken")},
      // 10,000 copies of one 20,000-byte value under one key: beyond the
      // reader's budget.
      {SharedLeafPlist("dict", "data", 10000, 20000), CFSTR("k")},
  };
  // An unreadable file counts as an empty one: synchronise still succeeds and no value is found.
  // The next set writes a good file over it, and the second synchronise makes the last read come
  // from that file. In the second round WriteFile first replaces the good file of the first.
  for (const Case& c : cases) {
    WriteFile(UserFile(), c.text);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    EXPECT_FALSE(Get(c.key));
    CFPreferencesSetAppValue(CFSTR("fresh"), Int(1).get(), kApp);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    EXPECT_TRUE(CFEqual(Get(CFSTR("fresh")).get(), Int(1).get()));
  }
}

TEST_F(CFPreferencesTest, StoredValuesAreCopiesAndMustBePropertyLists) {
  Ref<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(list.get(), CFSTR("fr"));
  CFPreferencesSetAppValue(CFSTR("AppleLanguages"), list.get(), kApp);
  // Changing the caller's array after the set must not reach the stored value, which stays at one
  // element.
  CFArrayAppendValue(list.get(), CFSTR("de"));
  EXPECT_EQ(Describe(Get(CFSTR("AppleLanguages")).get()), "(fr)");
  // CFNull is not a property list type, so the set stores nothing.
  CFPreferencesSetAppValue(CFSTR("null"), kCFNull, kApp);
  EXPECT_FALSE(Get(CFSTR("null")));
  // The application name becomes a file name, so one with a slash is refused and a read under it
  // finds nothing.
  CFPreferencesSetAppValue(CFSTR("x"), CFSTR("y"), CFSTR("bad/name"));
  EXPECT_FALSE(Ref<CFPropertyListRef>(CFPreferencesCopyAppValue(CFSTR("x"), CFSTR("bad/name"))));
}

TEST_F(CFPreferencesTest, TypedGetters) {
  struct Case {
    Ref<CFTypeRef> value;
    // The two getters judge a value separately. The number -12 is true and also the integer -12,
    // the string "42" is an integer but no boolean, and "YES" the other way round. An invalid
    // value reads as false or 0.
    bool boolean, boolean_valid;
    CFIndex integer;
    bool integer_valid;
  } cases[] = {
      {Ref<CFTypeRef>(CFRetain(kCFBooleanTrue)), true, true, 0, false},
      {Ref<CFTypeRef>(CFRetain(CFSTR("YES"))), true, true, 0, false},
      {Ref<CFTypeRef>(CFRetain(CFSTR("no"))), false, true, 0, false},
      {Ref<CFTypeRef>(Int(0).release()), false, true, 0, true},
      {Ref<CFTypeRef>(Int(-12).release()), true, true, -12, true},
      {Ref<CFTypeRef>(CFRetain(CFSTR("42"))), false, false, 42, true},
      {Ref<CFTypeRef>(CFRetain(CFSTR("4x"))), false, false, 0, false},
      {Ref<CFTypeRef>(), false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? Describe(c.value.get()) : "absent");
    // The last row has a null value, which removes the "4x" left by the row before and so tests an
    // absent key.
    CFPreferencesSetAppValue(CFSTR("v"), c.value.get(), kApp);
    // 2 reads as true, so where a row expects an invalid boolean, a getter that never writes the
    // flag fails.
    Boolean valid = 2;
    EXPECT_EQ(bool(CFPreferencesGetAppBooleanValue(CFSTR("v"), kApp, &valid)), c.boolean);
    EXPECT_EQ(bool(valid), c.boolean_valid);
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("v"), kApp, &valid), c.integer);
    EXPECT_EQ(bool(valid), c.integer_valid);
  }
}

TEST_F(CFPreferencesTest, FailedWriteKeepsTheValueAndReportsAtSynchronize) {
  fEnv.Set("ORV_PREFS_ROOT", fDir.path() + "/not-a-folder");
  // The root is now a regular file, so no folder can be made below it and the write fails whatever
  // the user's rights.
  WriteFile(fDir.path() + "/not-a-folder", "a file");
  CFPreferencesSetAppValue(CFSTR("kept"), CFSTR("in memory"), kApp);
  EXPECT_EQ(Describe(Get(CFSTR("kept")).get()), "in memory");
  // A synchronise normally gives up memory for the file. With an unwritten value it must report
  // failure and keep the value instead.
  EXPECT_FALSE(CFPreferencesAppSynchronize(kApp));
  EXPECT_EQ(Describe(Get(CFSTR("kept")).get()), "in memory") << "nothing lost";
  fs::remove(fDir.path() + "/not-a-folder");
  // With the obstacle gone, the same call writes the value still waiting, and the read after it
  // finds it.
  EXPECT_TRUE(CFPreferencesAppSynchronize(kApp));
  EXPECT_EQ(Describe(Get(CFSTR("kept")).get()), "in memory");
}

TEST_F(CFPreferencesTest, CurrentApplicationAndTheUserFolders) {
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), kCFPreferencesCurrentApplication);
  // The test executable has no bundle identifier: its file name names the
  // domain.
  std::string exe = fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(fs::exists(fDir.path() + "/User/" + exe + ".plist"));
  // TearDown synchronises kApp alone, so this domain is done here, before the root changes.
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);

  // Without the override, the file lies directly in the XDG folder, with no User folder between.
  fEnv.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", fDir.path() + "/xdg");
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), kApp);
  EXPECT_TRUE(fs::exists(fDir.path() + "/xdg/com.orv.test.prefs.plist"));
  CFPreferencesAppSynchronize(kApp);
}

}  // namespace
}  // namespace orv::cf::test

/*
 * Tests bundles against real folders written to a temporary directory: layout, Info.plist values,
 * localized strings, resource lookup, code loading and version parsing. The fixture builds one
 * Mac-style bundle before each of its tests and points preferences and locale variables away from
 * the user's own, so the language is decided by what the test sets. Expected paths and
 * descriptions are compared as plain strings. The last test instead starts a probe program from
 * several places and compares what it prints about its own main bundle.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Only the version varies. The executable name "Test" must match the file that the tests copy into
// Contents/MacOS.
std::string InfoPlist(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>com.orv.test.bundle</string>"
         "<key>CFBundleVersion</key><string>" +
         version +
         "</string>"
         "<key>CFBundleExecutable</key><string>Test</string>"
         "<key>CFBundleDevelopmentRegion</key><string>English</string>"
         "<key>Connections</key><array><string>usb</string></array>"
         "</dict></plist>";
}

std::string XmlStrings(const std::string& key, const std::string& value) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + key + "</key><string>" +
         value + "</string></dict></plist>";
}

// A null URL becomes "<null>", so a failed lookup can be compared, and printed on a mismatch, like
// any path.
std::string PathOf(CFURLRef url) {
  if (!url) return "<null>";
  Ref<CFStringRef> p(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return Utf8(p.get());
}

// A bundle in the Mac layout, languages English (development) and fr.
class CFBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Preferences go to the temporary folder and the locale variables are cleared; otherwise the
    // machine's own language could change which .lproj folder is chosen.
    fEnv.Set("ORV_PREFS_ROOT", fDir.path() + "/prefs")
        .Unset("LC_ALL")
        .Unset("LC_MESSAGES")
        .Unset("LANG");
    fRoot = fDir.path() + "/Test.bundle";
    std::string c = fRoot + "/Contents";
    Write(c + "/Info.plist", InfoPlist("1.2.3"));
    std::string r = c + "/Resources";
    Write(r + "/English.lproj/Localizable.strings",
          "/* English */\n\"Hello\" = \"Hello\";\n\"Only English\" = \"E\";\n");
    // The French table is an XML property list while the English one uses the quoted text form, so
    // both formats of a strings file are read by these tests.
    Write(r + "/fr.lproj/Localizable.strings", XmlStrings("Hello", "Bonjour"));
    Write(r + "/fr.lproj/Other.strings", "\"K\" = \"V-fr\";");
    Write(r + "/icon.png", "plain");
    Write(r + "/fr.lproj/icon.png", "fr");
    Write(r + "/Models/b.xml", "b");
    Write(r + "/Models/a.xml", "a");
    Write(r + "/Models/notes.txt", "n");
    Write(r + "/fr.lproj/Models/c.xml", "c");
    fs::create_directories(c + "/MacOS");
    // Copied under the name that CFBundleExecutable gives, which is how the bundle finds its code.
    fs::copy_file(CF_TEST_PLUGIN, c + "/MacOS/Test", fs::copy_options::overwrite_existing);
    fBundle = Ref<CFBundleRef>(CFBundleCreate(nullptr, PathUrl(fRoot, true).get()));
    ASSERT_TRUE(fBundle);
  }
  // Runs while fEnv and fDir still exist, so pending preferences are synchronized under the test's
  // own root.
  void TearDown() override { CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication); }
  void PreferLanguage(const char* language) {
    // release() hands the reference to this function. The array takes its own through
    // kCFTypeArrayCallBacks, so the CFRelease below gives back ours and the string lives on in the
    // list.
    const void* v[] = {Str(language).release()};
    Ref<CFArrayRef> list(CFArrayCreate(nullptr, v, 1, &kCFTypeArrayCallBacks));
    CFRelease(v[0]);
    CFPreferencesSetAppValue(CFSTR("AppleLanguages"), list.get(), kCFPreferencesCurrentApplication);
  }

  // Members are destroyed in reverse order: the bundle is released first and the folder object
  // goes last.
  TempDir fDir;
  orv_test::EnvironmentScope fEnv;
  std::string fRoot;
  Ref<CFBundleRef> fBundle;
};

TEST_F(CFBundleTest, InfoValuesAndLayout) {
  EXPECT_EQ(Utf8(CFBundleGetIdentifier(fBundle.get())), "com.orv.test.bundle");
  // The number packs decimal digits and a stage: 1.2.3 gives 01 for the major part, 23 for minor
  // and fix, 80 for a final release and 00 for the stage's revision.
  EXPECT_EQ(CFBundleGetVersionNumber(fBundle.get()), 0x01238000u);
  EXPECT_EQ(Utf8(CFBundleGetDevelopmentRegion(fBundle.get())), "English");
  EXPECT_EQ(Describe(CFBundleGetValueForInfoDictionaryKey(fBundle.get(), CFSTR("Connections"))),
            "(usb)");
  EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(fBundle.get(), CFSTR("Missing")), nullptr);
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyBundleURL(fBundle.get())).get()), fRoot);
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyResourcesDirectoryURL(fBundle.get())).get()),
            fRoot + "/Contents/Resources");
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyExecutableURL(fBundle.get())).get()),
            fRoot + "/Contents/MacOS/Test");
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyBuiltInPlugInsURL(fBundle.get())).get()),
            fRoot + "/Contents/PlugIns");
  EXPECT_EQ(Describe(Ref<CFArrayRef>(CFBundleCopyBundleLocalizations(fBundle.get())).get()),
            "(English, fr)");
  EXPECT_EQ(CFBundleCreate(nullptr, PathUrl(fDir.path() + "/Missing.bundle", true).get()), nullptr);
}

TEST_F(CFBundleTest, LocalizedStringsFollowThePreferredLanguage) {
  // value is the caller's default and table the strings file, Localizable when null. A key that is
  // not found gives the default, but a null or empty default gives the key itself. So "K" for "en"
  // comes back as "K", since only French has the table Other, and "NoSuchTable" yields "Hello"
  // rather than "Bonjour".
  struct Case {
    const char* language;
    const char* key;
    const char* value;
    const char* table;
    const char* expected;
  } cases[] = {
      {"fr", "Hello", nullptr, nullptr, "Bonjour"},
      {"French", "Hello", nullptr, nullptr, "Bonjour"},
      {"fr_CA", "Hello", nullptr, nullptr, "Bonjour"},
      {"fr-CA", "Hello", nullptr, nullptr, "Bonjour"},
      {"fr", "Only English", nullptr, nullptr, "E"},  // the development region
      {"de", "Hello", nullptr, nullptr, "Hello"},
      {"fr", "Missing", "Default", nullptr, "Default"},
      {"fr", "Missing", "", nullptr, "Missing"},
      {"fr", "K", nullptr, "Other", "V-fr"},
      {"en", "K", nullptr, "Other", "K"},
      {"fr", "Hello", nullptr, "NoSuchTable", "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    PreferLanguage(c.language);
    Ref<CFStringRef> value = c.value ? Str(c.value) : Ref<CFStringRef>();
    Ref<CFStringRef> table = c.table ? Str(c.table) : Ref<CFStringRef>();
    Ref<CFStringRef> text(
        CFBundleCopyLocalizedString(fBundle.get(), Str(c.key).get(), value.get(), table.get()));
    EXPECT_EQ(Utf8(text.get()), c.expected);
  }
}

TEST_F(CFBundleTest, LocaleEnvironmentPicksTheLanguageWithoutAPreference) {
  // No AppleLanguages value is set in this test, so the locale decides: fr_FR.UTF-8 must lead to
  // fr.lproj.
  fEnv.Set("LANG", "fr_FR.UTF-8");
  Ref<CFStringRef> text(
      CFBundleCopyLocalizedString(fBundle.get(), CFSTR("Hello"), nullptr, nullptr));
  EXPECT_EQ(Utf8(text.get()), "Bonjour");
}

TEST_F(CFBundleTest, ResourceLookups) {
  std::string r = fRoot + "/Contents/Resources";
  PreferLanguage("fr");
  // icon.png exists both directly in Resources and in fr.lproj; the localized copy must win.
  EXPECT_EQ(PathOf(Ref<CFURLRef>(
                       CFBundleCopyResourceURL(fBundle.get(), CFSTR("icon"), CFSTR("png"), nullptr))
                       .get()),
            r + "/fr.lproj/icon.png");
  // The extension may also be part of the name, with no type given.
  EXPECT_EQ(PathOf(Ref<CFURLRef>(
                       CFBundleCopyResourceURL(fBundle.get(), CFSTR("icon.png"), nullptr, nullptr))
                       .get()),
            r + "/fr.lproj/icon.png");
  // A type with a leading dot must not give "a..xml".
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyResourceURL(fBundle.get(), CFSTR("a"), CFSTR(".xml"),
                                                         CFSTR("Models")))
                       .get()),
            r + "/Models/a.xml");
  // Asking for one localization does not fall back: English.lproj has no icon.png, and the
  // unlocalized file is not offered in its place.
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyResourceURLForLocalization(fBundle.get(),
                                                                        CFSTR("icon"), CFSTR("png"),
                                                                        nullptr, CFSTR("English")))
                       .get()),
            "<null>");
  // Nothing outside Resources is found; ".." inside a name is no climb.
  Write(r + "/notes..txt", "n");
  // Info.plist really exists one level above Resources, so the null results come from refusing the
  // climb and not from a missing file. The name "notes." with the type "txt" joins to
  // "notes..txt", which is a plain file name.
  struct Escape {
    CFStringRef name, type, sub;
    const char* expected;
  } escapes[] = {
      {CFSTR("../Info"), CFSTR("plist"), nullptr, "<null>"},
      {CFSTR("Info"), CFSTR("plist"), CFSTR(".."), "<null>"},
      {CFSTR("Info"), CFSTR("plist"), CFSTR("Models/../.."), "<null>"},
      {CFSTR("notes."), CFSTR("txt"), nullptr, "/notes..txt"},
      {CFSTR("a"), CFSTR("xml"), CFSTR("Models/"), "/Models/a.xml"},
  };
  for (const Escape& e : escapes) {
    Ref<CFURLRef> u(CFBundleCopyResourceURL(fBundle.get(), e.name, e.type, e.sub));
    // expected holds a path below Resources, which gets the prefix only when a URL was found;
    // "<null>" is compared as it stands.
    EXPECT_EQ(PathOf(u.get()), u ? r + e.expected : e.expected) << Utf8(e.name);
  }
  EXPECT_EQ(CFArrayGetCount(Ref<CFArrayRef>(CFBundleCopyResourceURLsOfType(
                                                fBundle.get(), CFSTR("plist"), CFSTR("..")))
                                .get()),
            0);
  Ref<CFArrayRef> models(
      CFBundleCopyResourceURLsOfType(fBundle.get(), CFSTR("xml"), CFSTR("Models")));
  ASSERT_EQ(CFArrayGetCount(models.get()), 3);
  // Unlocalized files come first, sorted by name although b.xml was written before a.xml, then
  // those of the French folder. notes.txt is left out by its type.
  const char* expected[] = {"/Models/a.xml", "/Models/b.xml", "/fr.lproj/Models/c.xml"};
  for (CFIndex i = 0; i < 3; ++i)
    EXPECT_EQ(PathOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(models.get(), i))),
              r + expected[i]);

  // There is no German folder and English.lproj has no icon, so the search ends at the unlocalized
  // file. The list below shrinks to two because c.xml is French only.
  PreferLanguage("de");
  EXPECT_EQ(PathOf(Ref<CFURLRef>(
                       CFBundleCopyResourceURL(fBundle.get(), CFSTR("icon"), CFSTR("png"), nullptr))
                       .get()),
            r + "/icon.png");
  Ref<CFArrayRef> plain(
      CFBundleCopyResourceURLsOfType(fBundle.get(), CFSTR("xml"), CFSTR("Models")));
  EXPECT_EQ(CFArrayGetCount(plain.get()), 2);
}

TEST_F(CFBundleTest, LoadsTheExecutableAndFindsSymbols) {
  EXPECT_FALSE(CFBundleIsExecutableLoaded(fBundle.get()));
  // Nothing loads the code explicitly; the symbol lookup must do it, as the two loaded checks
  // around it show.
  auto answer = reinterpret_cast<int (*)()>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("OrvTestPluginAnswer")));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(fBundle.get()));
  auto data = static_cast<int*>(
      CFBundleGetDataPointerForName(fBundle.get(), CFSTR("orv_test_plugin_data")));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, 7);
  EXPECT_EQ(CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("NoSuchSymbol")), nullptr);
  // Both answer and data point into the loaded code and must not be used after this call.
  CFBundleUnloadExecutable(fBundle.get());
  EXPECT_FALSE(CFBundleIsExecutableLoaded(fBundle.get()));
}

TEST_F(CFBundleTest, VersionNumbers) {
  // A number of 0 means the text was refused. 10.1b5 reads as major 10, minor 1, fix 0, stage 60
  // and revision 05. The revision is binary, so a12 ends in 0C, and 256 no longer fits its byte.
  // Major parts take at most two digits and the others one, which rules out 123 and 1.10.
  struct Case {
    const char* text;
    UInt32 number;
  } cases[] = {
      {"1.2.3", 0x01238000},
      {"2.0", 0x02008000},
      {"10.1b5", 0x10106005},
      {"1.0d1", 0x01002001},
      {"1.0a12", 0x0100400C},
      {"3", 0x03008000},
      {"1.0fc2", 0x01006002},
      {"123", 0},
      {"1.10", 0},
      {"1.2.3.4", 0},
      {"abc", 0},
      {"", 0},
      {"1.0b256", 0},
  };
  for (const Case& c : cases) {
    // Each pass rewrites the plist at the path fBundle was made from, so a row passes only if the
    // new bundle reads the file again.
    Write(fRoot + "/Contents/Info.plist", InfoPlist(c.text));
    Ref<CFBundleRef> b(CFBundleCreate(nullptr, PathUrl(fRoot, true).get()));
    EXPECT_EQ(CFBundleGetVersionNumber(b.get()), c.number) << c.text;
  }
}

TEST_F(CFBundleTest, FlatFolderAndMainBundle) {
  // A flat bundle has no Contents folder: Info.plist and the strings file lie directly in it.
  std::string flat = fDir.path() + "/Flat";
  Write(flat + "/Info.plist", InfoPlist("1.0"));
  Write(flat + "/Localizable.strings", "\"a\" = \"b\";");
  Ref<CFBundleRef> b(CFBundleCreate(nullptr, PathUrl(flat, true).get()));
  ASSERT_TRUE(b);
  EXPECT_EQ(Utf8(CFBundleGetIdentifier(b.get())), "com.orv.test.bundle");
  EXPECT_EQ(
      Utf8(Ref<CFStringRef>(CFBundleCopyLocalizedString(b.get(), CFSTR("a"), nullptr, nullptr))
               .get()),
      "b");

  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main, CFBundleGetMainBundle());
  char exe[4096];
  // readlink writes no terminating zero, so one byte is held back for the one added below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  EXPECT_EQ(PathOf(Ref<CFURLRef>(CFBundleCopyExecutableURL(main)).get()),
            fs::canonical(exe).string());
  // malloc is not defined by this test, so the lookup has to reach libraries loaded with the
  // process.
  EXPECT_NE(CFBundleGetFunctionPointerForName(main, CFSTR("malloc")), nullptr);
}

// The output of a command, or "<failed>" when it did not exit with 0.
std::string OutputOf(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "<failed>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose returns the wait status, which is 0 only for a normal exit with code 0; output of a
  // failed command is dropped.
  return pclose(p) == 0 ? out : "<failed>";
}

TEST(CFMainBundleTest, FoundFromTheExecutablesPath) {
  TempDir dir;
  // The expected lines hold resolved paths, so links in the temporary folder's own path are
  // resolved first.
  std::string root = fs::canonical(dir.path()).string();
  std::string app = root + "/Probe.app";
  std::string in_bundle = app + "/Contents/MacOS/Test";  // as Info.plist names it
  Write(app + "/Contents/Info.plist", InfoPlist("1.0"));
  Write(app + "/Contents/Resources/Models/m.xml", "m");
  fs::create_directories(app + "/Contents/MacOS");
  fs::copy_file(CF_MAIN_BUNDLE_PROBE, in_bundle);
  fs::create_directories(root + "/bin");
  // Started through this link, the probe must still report the bundle that holds the real file,
  // not the bin folder.
  fs::create_symlink(in_bundle, root + "/bin/linked");
  // Outside the Mac layout the executable's folder is a flat bundle.
  std::string flat = root + "/flat";
  Write(flat + "/Models/m.xml", "m");
  fs::copy_file(CF_MAIN_BUNDLE_PROBE, flat + "/probe");
  const std::string bundle_lines = "com.orv.test.bundle\n" + app + "\n" + in_bundle + "\n" + app +
                                   "/Contents/Resources/Models\n";
  struct Case {
    std::string command;
    std::string expected;  // identifier, bundle, executable, a resource
  } cases[] = {
      {in_bundle, bundle_lines},
      {root + "/bin/linked", bundle_lines},  // links resolved
      {flat + "/probe", "<none>\n" + flat + "\n" + flat + "/probe\n" + flat + "/Models\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // popen runs the command through a shell; the quotes keep a path with spaces in one word.
    EXPECT_EQ(OutputOf("'" + c.command + "'"), c.expected);
  }
}

}  // namespace
}  // namespace orv::cf::test

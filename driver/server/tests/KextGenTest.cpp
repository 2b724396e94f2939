// "Tessel1 kextGen CLASS PLIST" on a copy of the driver bundle.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "ServerHarness.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace servertest {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;
namespace fs = std::filesystem;

// The returned holder owns the parsed list, and what Get and GetDict return is borrowed from it.
// Keep the holder in a variable for as long as those pointers are used. Text that does not parse
// records a failure and gives null.
CF_auto_ptr<CFDictionaryRef> ReadPlist(const std::string& path) {
  const std::string text = ReadFile(path);
  CF_auto_ptr<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                           static_cast<CFIndex>(text.size())));
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr);
  EXPECT_NE(nullptr, plist) << path;
  EXPECT_TRUE(plist == nullptr || CFGetTypeID(plist) == CFDictionaryGetTypeID());
  return CF_auto_ptr<CFDictionaryRef>(static_cast<CFDictionaryRef>(plist));
}

// A null dictionary gives null, so lookups can be nested without a check at each level. The value
// stays owned by the dictionary.
CFTypeRef Get(CFDictionaryRef dict, const char* key) {
  if (dict == nullptr) return nullptr;
  return CFDictionaryGetValue(dict, AOrvString(key).GetCFString());
}

// A value of another type counts as missing, so the cast is made only on a real dictionary.
CFDictionaryRef GetDict(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  return value && CFGetTypeID(value) == CFDictionaryGetTypeID()
             ? static_cast<CFDictionaryRef>(value)
             : nullptr;
}

std::string GetString(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return "<none>";
  return AOrvString(static_cast<CFStringRef>(value)).GetCString();
}

// Gives -1 for a missing value and for one that is not a number, so an id stored as the string
// "1568" would fail the comparison with 1568.
long GetNumber(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  long number = -1;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongType, &number);
  return number;
}

class KextGen : public ::testing::Test {
 protected:
  void SetUp() override {
    fProbe = MakeBundleCopy(fDir.path());
    fPlist = fDir / "Info.plist";
    fs::copy_file(Fixture("kext-Info.plist"), fPlist);
  }
  // The model files in the bundle copy; tests add files here or swap the whole folder before they
  // call Run.
  std::string Printers() const {
    return fDir / "Tessel1.driver/Contents/Resources/XMLData/Printers";
  }
  RunResult Run() { return RunOnce(fProbe, {"kextGen", "OrvUSBClass", fPlist}); }
  TempDir fDir;
  std::string fProbe;
  std::string fPlist;
};

TEST_F(KextGen, PersonalitiesOfTheModelsOtherKeysKept) {
  const RunResult run = Run();
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("", run.err);
  // The named variable keeps the list alive while the borrowed dictionaries below are read.
  const auto plist = ReadPlist(fPlist);
  EXPECT_EQ("com.orv.print.Tessel1USB", GetString(plist.get(), "CFBundleIdentifier"));
  EXPECT_EQ("8.0", GetString(plist.get(), "CFBundleVersion"));
  // Identifier, version and libraries come from the fixture plist and must survive, as only the
  // personalities are regenerated.
  EXPECT_EQ("1.8",
            GetString(GetDict(plist.get(), "OSBundleLibraries"), "com.apple.iokit.IOUSBFamily"));
  CFDictionaryRef personalities = GetDict(plist.get(), "IOKitPersonalities");
  ASSERT_NE(nullptr, personalities);
  EXPECT_EQ(2, CFDictionaryGetCount(personalities));  // the stale entry is gone
  CFDictionaryRef c620 = GetDict(personalities, "Tessel_C620");
  // Keyed by the "Key" attribute, else by the element name.
  EXPECT_EQ(12062, GetNumber(c620, "idVendor"));
  EXPECT_EQ(nullptr, Get(c620, "vendor-id"));
  EXPECT_EQ(1568, GetNumber(c620, "idProduct"));
  EXPECT_EQ(7, GetNumber(c620, "bInterfaceClass"));
  EXPECT_EQ("OrvUSBPrinter", GetString(c620, "IOClass"));
  CFDictionaryRef merge = GetDict(c620, "IOProviderMergeProperties");
  // Core Foundation has a single true object, so comparing pointers is enough here.
  EXPECT_EQ(kCFBooleanTrue, Get(merge, "ClassicMustNotSeize"));
  // This is the class name that Run passes on the command line.
  EXPECT_EQ("OrvUSBClass", GetString(merge, "USB Printing Class"));
  EXPECT_EQ(2112, GetNumber(GetDict(personalities, "Tessel_H840"), "idProduct"));
}

TEST_F(KextGen, NoModelWithTheNodeGivesAnEmptyDictionary) {
  fs::remove_all(Printers());
  // This folder takes the place of the one just removed, so the run sees only the models of the
  // fixture tree.
  fs::copy(Fixture("tree/Printers"), Printers());
  const RunResult run = Run();
  EXPECT_EQ(0, run.exitCode) << run.err;
  const auto plist = ReadPlist(fPlist);
  CFDictionaryRef personalities = GetDict(plist.get(), "IOKitPersonalities");
  // GetDict gives null for a missing key, so this tells an empty dictionary from one that was left
  // out.
  ASSERT_NE(nullptr, personalities);
  EXPECT_EQ(0, CFDictionaryGetCount(personalities));
  EXPECT_EQ("8.0", GetString(plist.get(), "CFBundleVersion"));
}

TEST_F(KextGen, AFailedModelIsNamedAndCounted) {
  // The element nested inside IOKitPersonality is what makes this model fail, while the file
  // itself is well-formed XML.
  WriteFile(Printers() + "/Broken.xml",
            "<orv-attributes><printer-info><Broken_Model><other-printer-settings>"
            "<IOKitPersonality><nested><x>1</x></nested></IOKitPersonality>"
            "</other-printer-settings></Broken_Model></printer-info></orv-attributes>");
  const RunResult run = Run();
  // The exit code is the number of failed models, here 1. The plist is still written with the two
  // good ones.
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ(0u, run.err.find("ERR Broken_Model: ")) << run.err;
  const auto plist = ReadPlist(fPlist);
  CFDictionaryRef personalities = GetDict(plist.get(), "IOKitPersonalities");
  // CFDictionaryGetCount must not be given null, so a missing dictionary becomes -1 and fails the
  // comparison.
  EXPECT_EQ(2, personalities ? CFDictionaryGetCount(personalities) : -1);
}

TEST_F(KextGen, ManyFailuresNeverExitZero) {
  std::string models;
  // An exit status keeps only its low 8 bits, so 256 failures passed on as they are would read as
  // 0, which means success.
  for (int i = 0; i < 256; ++i)
    models += "<Broken_" + std::to_string(i) +
              "><other-printer-settings><IOKitPersonality><n><x>1</x></n></IOKitPersonality>"
              "</other-printer-settings></Broken_" +
              std::to_string(i) + ">";
  WriteFile(Printers() + "/Broken.xml",
            "<orv-attributes><printer-info>" + models + "</printer-info></orv-attributes>");
  const RunResult run = Run();
  // The count stops at 254, which keeps it apart from the 255 that the tests below expect when the
  // whole command fails.
  EXPECT_EQ(254, run.exitCode);
}

TEST_F(KextGen, ABadPlistIsLeftUnchanged) {
  struct Case {
    const char* label;
    std::string content;
  };
  // The first content breaks off before its closing tags; the second parses, but has an array
  // where a dictionary is needed.
  const Case cases[] = {
      {"not a property list", "<plist><dict><key>a</key>"},
      {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
  };
  for (const Case& c : cases) {
    WriteFile(fPlist, c.content);
    const RunResult run = Run();
    EXPECT_EQ(255, run.exitCode) << c.label;
    EXPECT_EQ(0u, run.err.find("ERR ")) << c.label << ": " << run.err;
    // The comparison covers the whole text, so even a rewrite that only changed the formatting
    // would be noticed.
    EXPECT_EQ(c.content, ReadFile(fPlist)) << c.label;
  }
  fs::remove(fPlist);
  // With the plist gone, the command must fail and not create a new one.
  EXPECT_EQ(255, Run().exitCode);
  EXPECT_FALSE(FileExists(fPlist));
  // What is no regular file is refused, naming it, without hanging on a
  // FIFO or reading a device without end.
  ASSERT_EQ(0, ::mkfifo(fPlist.c_str(), 0600));
  for (const std::string& path : {fPlist, std::string("/dev/zero")}) {
    // Run always passes fPlist, so the command is started directly here to name the device as
    // well.
    const RunResult run = RunOnce(fProbe, {"kextGen", "OrvUSBClass", path});
    EXPECT_EQ(255, run.exitCode) << path;
    EXPECT_EQ("ERR Property list " + path + " is not a regular file\n", run.err) << path;
  }
}

TEST_F(KextGen, MissingModelFolderFails) {
  fs::remove_all(fDir / "Tessel1.driver/Contents/Resources/XMLData");
  // The text is taken before the run so that the plist can be shown to be unchanged by a failure
  // that has nothing to do with it.
  const std::string before = ReadFile(fPlist);
  const RunResult run = Run();
  EXPECT_EQ(255, run.exitCode);
  EXPECT_EQ(0u, run.err.find("ERR AKextGenerator - no model folder")) << run.err;
  EXPECT_EQ(before, ReadFile(fPlist));
}

TEST_F(KextGen, ThePlistKeepsItsModeAndNoTemporaryIsLeft) {
  // The mode is set explicitly so that the check does not depend on the mode the fixture was
  // copied with.
  ASSERT_EQ(0, ::chmod(fPlist.c_str(), 0600));
  EXPECT_EQ(0, Run().exitCode);
  struct stat st;
  ASSERT_EQ(0, ::stat(fPlist.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  std::size_t entries = 0;
  // Only direct entries are counted, so the bundle is one entry whatever it holds, and a leftover
  // temporary beside the plist would make three.
  for (const auto& entry : fs::directory_iterator(fDir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(2u, entries);  // the bundle and the plist
}

}  // namespace
}  // namespace servertest

#include "driver/process/ADefaults.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// A driver bundle with an identifier and a version, and ORV_ROOT pointing
// at a private root.
class DefaultsTest : public ::testing::Test {
 protected:
  struct TestDefaults : ADefaults {};

  void SetUp() override {
    fEnvironment.Set("ORV_ROOT", fRoot);
    fBundle = fRoot + "/Test.driver";
    ::mkdir(fBundle.c_str(), 0755);
    ::mkdir((fBundle + "/Contents").c_str(), 0755);
    WriteBundle("1.0");
    fFile = fRoot + "/Library/Caches/com.orv.test.driver/com.orv.test.driver.defaults";
  }

  void WriteBundle(const char* version) {
    std::ofstream(fBundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.orv.test.driver</string>"
           "<key>CFBundleVersion</key><string>"
        << version << "</string></dict></plist>\n";
  }
  void Init(ADefaults& defaults) {
    defaults.Init(ABundle(AUrl(AOrvString(fBundle.c_str()), true)));
  }

  testsupport::TempFolder fFolder{"orv-process-files"};
  std::string fRoot = fFolder.Path();
  std::string fBundle, fFile;
  orv_test::EnvironmentScope fEnvironment;
};

TEST_F(DefaultsTest, LoadSyncAndVersions) {
  {
    TestDefaults defaults;
    Init(defaults);
    EXPECT_TRUE(defaults.Load());  // no file: a fresh dictionary
    EXPECT_TRUE(defaults.fLoaded);
    EXPECT_EQ(1, defaults.fDictionary.GetCount());
    defaults.Sync();  // not modified: nothing written
    EXPECT_EQ(0, testsupport::ModeOf(fFile));
    defaults.fDictionary.SetData(AOrvString("entry"), AOrvString("value"));
    defaults.fModified = true;
    defaults.Sync();
    EXPECT_FALSE(defaults.fModified);
    EXPECT_EQ(0600u, testsupport::ModeOf(fFile));
    EXPECT_EQ(0700u, testsupport::ModeOf(fRoot + "/Library/Caches/com.orv.test.driver"));
  }
  {
    TestDefaults defaults;
    Init(defaults);
    EXPECT_FALSE(defaults.Load());  // same version: the file is in use
    EXPECT_TRUE(defaults.fDictionary.ContainsKey(AOrvString("entry")));
  }
  WriteBundle("2.0");
  {
    TestDefaults defaults;
    Init(defaults);
    EXPECT_TRUE(defaults.Load());  // another version starts afresh
    EXPECT_FALSE(defaults.fDictionary.ContainsKey(AOrvString("entry")));
    defaults.fModified = true;
  }  // the destructor writes a modified dictionary
  TestDefaults reread;
  Init(reread);
  EXPECT_FALSE(reread.Load());
  EXPECT_FALSE(reread.fDictionary.ContainsKey(AOrvString("entry")));
}

TEST_F(DefaultsTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed) {
  TestDefaults defaults;
  Init(defaults);
  defaults.Load();
  const std::string victim = fRoot + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(0, ::symlink(victim.c_str(), fFile.c_str()));
  EXPECT_FALSE(defaults.IsConsistent());
  defaults.fModified = true;
  defaults.Sync();
  EXPECT_EQ(0600u, testsupport::ModeOf(fFile));  // a regular file now
  EXPECT_TRUE(defaults.IsConsistent());
  std::stringstream kept;
  kept << std::ifstream(victim).rdbuf();
  EXPECT_EQ("keep", kept.str());
}

TEST_F(DefaultsTest, FileNameForPrinterModel) {
  TestDefaults defaults;
  Init(defaults);
  CF_auto_ptr<CFStringRef> name(defaults.GetDefaultsFileNameForPrinterModel(AOrvString("Model 1")));
  EXPECT_STREQ("com.orv.test.driver.Model 1", AOrvString(name.get()).GetCString());
  EXPECT_THROW(defaults.GetDefaultsFileNameForPrinterModel(AOrvString("../x")),
               AOrvInternalException);
}

}  // namespace

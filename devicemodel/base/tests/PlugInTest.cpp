// The plug-in manager, the secure-data front and the test plug-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devicemodel/base/DMCategories.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/DMTestSupport.h"

namespace dmbase_test {
namespace {

namespace fs = std::filesystem;

// Asks for a plug-in whose class list names the implementation of the secure data; a list with
// further names matches too.
const PlistValue::Dictionary kSecureDataImp{{"DMPlugInClasses", "ADMSecureDataImp"}};

class PlugInTest : public DMTest {
 protected:
  // A copy of the test plug-in at `to` whose class list is `classes`.
  void CopyPlugIn(const std::string& to, const std::vector<std::string>& classes) {
    fs::copy(PlugInsOf(kFixtureRoot) + "/OrvTestSecureData.plugin", to,
             fs::copy_options::recursive);
    PlistValue info =
        *PlistValue::FromPropertyListData(NSData(ReadBytes(to + "/Contents/Info.plist")));
    PlistValue::Array names(classes.begin(), classes.end());
    // Only the list in Info.plist changes, not the code, so a copy can claim classes it does not
    // have or hide the one it has.
    info.AsDictionary()->Set("DMPlugInClasses", PlistValue(names));
    const NSData bytes = *info.PropertyListData();
    std::ofstream(to + "/Contents/Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string s = Read(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
};

TEST_F(PlugInTest, OnlyTheMatchingBundleOfTheFolderIsLoaded) {
  const std::string folder = fFolder.MakeFolder("PlugIns");
  // A plain file among the plug-ins must be passed over without ending the search.
  fFolder.Write("PlugIns/AAA-not-a-bundle", "text");
  // Its code is the same as that of the next copy, but its list lacks the wanted name, so it must
  // stay unloaded.
  CopyPlugIn(folder + "/BBB.plugin", {"OtherClass"});
  CopyPlugIn(folder + "/CCC.plugin", {"Unrelated", "ADMSecureDataImp"});
  ADMSecureData::New();  // the secure-data protocol is known from here on
  EXPECT_TRUE(ADMPlugInManager::SharedManager()->LoadPlugInFromBaseDir(folder, kSecureDataImp));
  EXPECT_FALSE(NSBundle::BundleWithPath(folder + "/BBB.plugin")->IsLoaded());
  EXPECT_TRUE(NSBundle::BundleWithPath(folder + "/CCC.plugin")->IsLoaded());
  Class cls = NSClassFromString("ADMSecureDataImp");
  ASSERT_NE(cls, nullptr);
  // Both copies hold the same code, so the bundle path is what tells which of them supplied the
  // class.
  EXPECT_EQ(cls->BundlePath(), folder + "/CCC.plugin");
  EXPECT_EQ(NSClassFromString("Unrelated"), nullptr);  // the plug-in has no table for it
  // Again: already loaded, still a match.
  EXPECT_TRUE(ADMPlugInManager::SharedManager()->LoadPlugInFromBaseDir(folder, kSecureDataImp));
  // No match in the folder and no folder at all give the same answer, false, and no exception.
  EXPECT_FALSE(ADMPlugInManager::SharedManager()->LoadPlugInFromBaseDir(
      folder, {{"DMPlugInClasses", "Nobody"}}));
  EXPECT_FALSE(ADMPlugInManager::SharedManager()->LoadPlugInFromBaseDir(fFolder.PathOf("none"),
                                                                        kSecureDataImp));
}

TEST_F(PlugInTest, WithoutPlugInThereIsNoSecureData) {
  SetLevel("debug");
  EXPECT_EQ(ADMSecureData::New(), nullptr);
  // Without the plug-in the hash is 0, although the digest of empty text starts with D41D8CD9.
  EXPECT_EQ(MD5Hash(std::string_view("")), 0u);
  EXPECT_NE(LogText().find("D  ["), std::string::npos);
  EXPECT_NE(LogText().find("] ADMSecureData: not found plug-in with 'ADMSecureDataImp' "
                           "implementation.\n"),
            std::string::npos)
      << LogText();
  EXPECT_FALSE(ADMPlugInManager::SharedManager()->LoadPlugInMatching(kSecureDataImp));
}

TEST_F(PlugInTest, CiphersRoundTripAndMD5ValuesAreTheDigestsFirstBytes) {
  // Has to be set before New, which looks for the plug-in under this root.
  fEnvironment.Set("ORV_ROOT", kFixtureRoot);
  std::shared_ptr<ADMSecureData> secure = ADMSecureData::New();
  ASSERT_NE(secure, nullptr);
  EXPECT_EQ(secure->ClassName(), "ADMSecureDataImp");
  const NSData plain(std::string_view("Orv Model 9999 model information").begin(),
                     std::string_view("Orv Model 9999 model information").end());
  for (int cipher : {0, 2}) {
    SCOPED_TRACE(cipher);
    const std::optional<NSData> coded = secure->EncryptDataWithCipher(plain, cipher);
    ASSERT_TRUE(coded);
    // A cipher that handed its input back would pass the round trip below, so the difference is
    // checked first.
    EXPECT_NE(*coded, plain);
    EXPECT_EQ(secure->EncryptDataWithCipher(plain, cipher), coded);  // deterministic
    EXPECT_EQ(secure->DecryptDataWithCipher(*coded, cipher), plain);
  }
  // The two ciphers must give different results; otherwise the number passed would have no effect.
  EXPECT_NE(secure->EncryptDataWithCipher(plain, 0), secure->EncryptDataWithCipher(plain, 2));
  // Empty input stays empty and gets no padding block.
  EXPECT_EQ(secure->EncryptDataWithCipher(NSData{}, 2), NSData{});
  // The values are the first four bytes of the MD5 digest with the first byte highest: d4 1d 8c d9
  // becomes 0xD41D8CD9.
  const std::pair<const char*, std::uint32_t> vectors[] = {
      {"", 0xD41D8CD9},
      {"a", 0x0CC175B9},
      {"abc", 0x90015098},
      {"message digest", 0xF96B697D},
      {"abcdefghijklmnopqrstuvwxyz", 0xC3FCD3D7},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0xD174AB98},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       0x57EDF4A2},
  };
  for (const auto& [text, value] : vectors)
    EXPECT_EQ(MD5Hash(std::string_view(text)), value) << text;
  EXPECT_EQ(MD5Hash(NSData{'a'}), 0x0CC175B9u);
}

TEST_F(PlugInTest, PlugInOthersCouldChangeIsSkipped) {
  struct Row {
    const char* name;
    // Empty stands for the plug-in folder itself.
    const char* opened;  // relative to the plug-in
  };
  const Row rows[] = {
      {"executable", "Contents/MacOS/OrvTestSecureData"},
      {"folder", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ResetFramework();
    // Each row changes a copy of its own, so the fixture keeps its permissions and the rows do not
    // affect one another.
    const std::string root = fFolder.PathOf(std::string("root-") + r.name);
    fs::copy(kFixtureRoot, root, fs::copy_options::recursive);
    fEnvironment.Set("ORV_ROOT", root);
    const std::string plugin = PlugInsOf(root) + "/OrvTestSecureData.plugin";
    const std::string target = *r.opened ? plugin + "/" + r.opened : plugin;
    // Both modes let everyone write. 0757 leaves out the group's write bit, so the executable is
    // refused for the bit of all others alone.
    ASSERT_EQ(::chmod(target.c_str(), fs::is_directory(target) ? 0777 : 0757), 0);
    SetLevel("debug");
    EXPECT_EQ(ADMSecureData::New(), nullptr);
    // The permissions are checked before loading, so no code of a skipped plug-in gets to run.
    EXPECT_FALSE(NSBundle::BundleWithPath(plugin)->IsLoaded());
    const std::string text = LogText();
    // The message names the very file or folder that is open to everyone, which differs from the
    // plug-in's path in the first row.
    EXPECT_NE(text.find("ADMPlugInManager: skipped plug-in '" + plugin + "': " + target +
                        " may be written by everyone"),
              std::string::npos)
        << text;
    // For the caller a skipped plug-in is the same as a missing one.
    EXPECT_NE(text.find("ADMSecureData: not found plug-in"), std::string::npos);
  }
}

TEST_F(PlugInTest, PlugInOfAnotherUserIsSkipped) {
  // Giving a file away takes root's rights, so other users skip the test instead of failing at
  // chown.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string root = UseRootCopy();
  const std::string executable =
      PlugInsOf(root) + "/OrvTestSecureData.plugin/Contents/MacOS/OrvTestSecureData";
  // Changes the owner of the executable alone; one such file is enough to have the whole plug-in
  // skipped.
  ASSERT_EQ(::chown(executable.c_str(), 65534, 65534), 0);
  SetLevel("debug");
  EXPECT_EQ(ADMSecureData::New(), nullptr);
  EXPECT_NE(LogText().find("belongs to another user"), std::string::npos) << LogText();
}

}  // namespace
}  // namespace dmbase_test

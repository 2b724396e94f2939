/*
 * Checks ABundle against a small driver bundle written to disk, and APMCacheDefaults against a
 * property list in the caches folder. TempTree supplies a private folder and points the
 * environment into it, so both classes work on files the tests have written. The bundle test goes
 * from lookups that succeed to missing names, copies and empty bundles. The cache test takes one
 * shared store through a missing, a valid and a damaged file, calling Reload after each change.
 */
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/APMCacheDefaults.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/FromCFType.h"
#include "platform/orvutils/tests/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;
using orvutils_test::TempTree;

TEST_F(TempTree, BundleInfoResourcesAndExecutables) {
  std::string bundle = fRoot + "/Tessel1.driver";
  // Parents come before their children because mkdir makes one level at a time.
  for (const char* folder : {"", "/Contents", "/Contents/MacOS", "/Contents/Resources",
                             "/Contents/Resources/English.lproj", "/Contents/PlugIns"})
    ASSERT_EQ(mkdir((bundle + folder).c_str(), 0755), 0) << folder;
  WriteFile(bundle + "/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict>\n"
            "<key>CFBundleIdentifier</key><string>com.orv.print.Tessel1</string>\n"
            "<key>CFBundleVersion</key><string>1.2.3</string>\n"
            "<key>CFBundleExecutable</key><string>Tessel1</string>\n"
            "<key>Connections</key><dict><key>Generic</key><string>=</string></dict>\n"
            "</dict></plist>\n");
  WriteFile(bundle + "/Contents/MacOS/Tessel1", "#!/bin/sh\n");
  WriteFile(bundle + "/Contents/Resources/English.lproj/Localizable.strings",
            "\"kReady\" = \"Ready to print\";\n");
  WriteFile(bundle + "/Contents/Resources/Models.xml", "<models/>");
  // The fixture has unset LC_ALL and LC_MESSAGES, so LANG decides the language and selects
  // English.lproj. It is set before the bundle is opened, and the fixture restores it.
  setenv("LANG", "en_US.UTF-8", 1);

  ABundle driver(AUrl(AOrvString(bundle.c_str()), true));
  ASSERT_FALSE(driver.IsEmpty());
  EXPECT_EQ(AOrvString(driver.GetIdentifier()), "com.orv.print.Tessel1");
  // The version "1.2.3" in the packed bundle form: 01 for the major number, one hex digit each for
  // 2 and 3, then 80 for a final release and 00.
  EXPECT_EQ(driver.GetVersionNumber(), 0x01238000u);
  EXPECT_NE(driver.GetValueForInfoKey("Connections"), nullptr);
  EXPECT_EQ(driver.GetValueForInfoKey("Missing"), nullptr);
  EXPECT_EQ(driver.LocalizedString("kReady"), "Ready to print");
  // A key without a translation comes back as its own text, so the caller still has something to
  // show.
  EXPECT_EQ(driver.LocalizedString("kUnknownKey"), "kUnknownKey");
  EXPECT_EQ(driver.GetPluginsUrl().GetFileSystemPath(), (bundle + "/Contents/PlugIns").c_str());
  EXPECT_EQ(driver.GetResourcesUrl().GetFileSystemPath(), (bundle + "/Contents/Resources").c_str());
  EXPECT_EQ(driver.GetResourceUrl("Models", "xml", AOrvString()).GetFileSystemPath(),
            (bundle + "/Contents/Resources/Models.xml").c_str());
  EXPECT_TRUE(driver.GetResourceUrl("Absent", "xml", AOrvString()).IsEmpty());
  EXPECT_EQ(driver.GetExecutableUrlForName("Tessel1").GetFileSystemPath(),
            (bundle + "/Contents/MacOS/Tessel1").c_str());
  EXPECT_TRUE(driver.GetExecutableUrlForName("Other").IsEmpty());
  // This path would lead to an existing file, yet it is refused: the argument must be a bare name
  // and not a way out of the folder.
  EXPECT_TRUE(driver.GetExecutableUrlForName("../MacOS/Tessel1").IsEmpty());
  // A script is no loadable executable.
  EXPECT_FALSE(driver.LoadExecutable());
  // With no executable loaded, a function lookup gives null and does not throw.
  EXPECT_EQ(driver.GetFunctionForName("main"), nullptr);

  // The bundle found from its executable is the same bundle.
  AUrl executable(AOrvString((bundle + "/Contents/MacOS/Tessel1").c_str()), false);
  ABundle found(executable.GetBundlePathFromExecutable());
  EXPECT_EQ(AOrvString(found.GetIdentifier()), "com.orv.print.Tessel1");

  ABundle copy(driver);
  ABundle assigned;
  assigned = copy;
  // Copying and assigning share one CFBundle, which the equal pointers prove.
  EXPECT_EQ(assigned.GetCFBundle(), driver.GetCFBundle());
  // A path with nothing behind it still gives a usable object, whose getters answer null and 0.
  ABundle none(AUrl(AOrvString((fRoot + "/nothing").c_str()), true));
  EXPECT_EQ(none.GetIdentifier(), nullptr);
  EXPECT_EQ(none.GetVersionNumber(), 0u);
  // A bundle that was never given a path falls back to the key in the same way.
  EXPECT_EQ(ABundle().LocalizedString("k"), "k");
  EXPECT_FALSE(ABundle::MainBundle().IsEmpty());
}

TEST_F(TempTree, CacheDefaultsStoreReadsTheCachesFile) {
  APMCacheDefaults& store = APMCacheDefaults::Instance();
  store.Reload();  // nothing there yet
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_EQ(store.GetValueForKey("com.orv.print.defaults.OrvPrintersInfoCache"), nullptr);

  // The fixture makes no folder but tmp, and WriteFile creates none, so this write relies on the
  // store calls above having made the caches folder.
  std::string file = fRoot + "/root/Library/Caches/" + APMCacheDefaults::kFileName;
  WriteFile(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict>\n"
            "<key>com.orv.print.defaults.OrvPrintersInfoCache</key><dict>\n"
            "<key>Orv Tessel 100</key><dict>\n"
            "<key>OrvPrinterRoot</key><string>Orv_Tessel_100</string>\n"
            "<key>OrvPrinterFileName</key><string>Tessel100.xml</string>\n"
            "</dict></dict></dict></plist>\n");
  store.Reload();
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_FALSE(store.IsEmpty());
  ADictionary cache;
  // The file nests three levels: the cache by its key, the model by its printer name, then the
  // model's own entries. Each level is copied out before the next can be read.
  FromCFType(store.GetValueForKey("com.orv.print.defaults.OrvPrintersInfoCache"), cache);
  ADictionary model;
  cache.GetData("Orv Tessel 100", model);
  AOrvString fileName;
  model.GetData("OrvPrinterFileName", fileName);
  EXPECT_EQ(fileName, "Tessel100.xml");

  // A damaged file empties the store. The entries of the last good load must not linger.
  WriteFile(file, "not a property list");
  store.Reload();
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_TRUE(store.IsEmpty());
}

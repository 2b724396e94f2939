// Installed devices and their tasks, and the process state: device files
// joined with the master list, tasks resolved, the e-mail task's creator,
// the active scanner of the preferences, the scan folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "scanner/abi/ScannerProductIds.h"
#include "scanner/services/DeviceManager.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/tests/ServicesFixture.h"

using orv::cf::CFHolder;

namespace {

using services_test::Dict;
using services_test::Plist;

std::string Int(int value) { return "<integer>" + std::to_string(value) + "</integer>"; }

// The name is a key into Tasks.plist; only the preview flag belongs to the button itself.
std::string Task(const std::string& name, bool preview) {
  return Dict({{"task", name}, {"preview", preview ? "<true/>" : "<false/>"}});
}

// Device files spell the key "ProductID", while the master list uses "productID". The difference
// matters because dictionary keys are case-sensitive.
std::string DeviceFile(int id) { return Plist(Dict({{"ProductID", Int(id)}})); }

// Gives -1 for null or for a value that is not a number. The type has to be checked before the
// cast, since a CFTypeRef says nothing about what it points to.
std::int32_t NumberOf(CFTypeRef value) {
  std::int32_t number = -1;
  if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
  return number;
}

// A missing key and a value of another type both give "", so a failed comparison doesn't tell
// which it was. The value is borrowed from the dictionary and must not be released; only the key
// belongs to the holder.
std::string Text(CFDictionaryRef dict, const char* key) {
  CFHolder<CFStringRef> k(orv::launch::CreateString(key));
  CFTypeRef value = CFDictionaryGetValue(dict, k.get());
  return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()
             ? orv::launch::Utf8(static_cast<CFStringRef>(value))
             : "";
}

class DevicesTest : public ::testing::Test {
 protected:
  // Model A names three buttons, of which "Missing" has no definition in Tasks.plist, and Model B
  // has no task lists at all. "Copy" has a transport but no default creator. The launch table
  // starts empty, so no creator leads to a program until a test adds a row.
  DevicesTest() {
    fRoot.Resource(
        "Devices.plist",
        Plist("<array>" +
              Dict({{"productID", Int(1025)},
                    {"modelName", "Model A"},
                    {"frontPanelButtons", "<array>" + Task("Scan", false) + Task("Missing", true) +
                                              Task("Mail", true) + "</array>"},
                    {"deviceManagerTasks", "<array>" + Task("Copy", true) + "</array>"}}) +
              Dict({{"productID", Int(1026)}, {"modelName", "Model B"}}) + "</array>"));
    fRoot.Resource(
        "Tasks.plist",
        Plist("<dict><key>Scan</key>" +
              Dict({{"currentTransport", "ImageDest"}, {"defaultCreator", "ovSc"}}) +
              "<key>Copy</key>" + Dict({{"currentTransport", "PrinterDest"}}) + "<key>Mail</key>" +
              Dict({{"currentTransport", "EmailDestWithImage"}, {"defaultCreator", "emal"}}) +
              "</dict>"));
    fRoot.LaunchTable({});
  }
  services_test::ServicesRoot fRoot;
};

// An entry needs the exact prefix, the .plist extension, a readable "ProductID" and a master entry
// with that number.
TEST_F(DevicesTest, DeviceFilesListTheirMasterEntries) {
  fRoot.DeviceFile("Orv Scanvela A.plist", DeviceFile(1025));
  fRoot.DeviceFile("Orv Scanvela A again.plist", DeviceFile(1025));
  fRoot.DeviceFile("Orv Scanvela B.plist", DeviceFile(1026));
  // Each of these adds nothing.
  fRoot.DeviceFile("Orv Scanvela B.txt", DeviceFile(1026));
  // From here on one condition fails at a time: a different prefix, the prefix in small letters,
  // the key in the master list's spelling, a number the master list lacks, and a plist that
  // doesn't parse.
  fRoot.DeviceFile("Other B.plist", DeviceFile(1026));
  fRoot.DeviceFile("orv scanvela B.plist", DeviceFile(1026));
  fRoot.DeviceFile("Orv Scanvela no id.plist", Plist(Dict({{"productID", Int(1026)}})));
  fRoot.DeviceFile("Orv Scanvela unknown.plist", DeviceFile(9999));
  fRoot.DeviceFile("Orv Scanvela broken.plist", "<plist><dict>");
  DeviceManager devices;
  // Two files with id 1025 count twice, since files aren't merged by product, and the one valid
  // file for 1026 makes three.
  ASSERT_EQ(devices.NumInstalledDevices(), 3);
  EXPECT_EQ(NumberOf(devices.GetDevicePID(0)), 1025);
  EXPECT_EQ(NumberOf(devices.GetDevicePID(1)), 1025);
  EXPECT_EQ(NumberOf(devices.GetDevicePID(2)), 1026);
  EXPECT_EQ(devices.GetDeviceInfo(-1), nullptr);
  EXPECT_EQ(devices.GetDeviceInfo(3), nullptr);
  // This counts the list as written, so "Missing" is included although it can't be resolved.
  EXPECT_EQ(devices.GetNumberOfTasks(kFrontPanelButtons, 0), 3);
  EXPECT_EQ(devices.GetNumberOfTasks(kDeviceManagerTasks, 0), 1);
  // A device without the list and an index beyond the devices both give 0, so 0 doesn't prove that
  // the device exists.
  EXPECT_EQ(devices.GetNumberOfTasks(kFrontPanelButtons, 2), 0);
  EXPECT_EQ(devices.GetNumberOfTasks(kFrontPanelButtons, 9), 0);
}

TEST_F(DevicesTest, TasksResolveAndThoseWithoutDefinitionDropOut) {
  fRoot.DeviceFile("Orv Scanvela A.plist", DeviceFile(1025));
  DeviceManager devices;
  CFHolder<CFNumberRef> id;
  int value = 1025;
  // CFNumberCreate copies the integer, so changing the variable later doesn't alter this number; a
  // new one has to be created for 1026.
  id.reset(CFNumberCreate(nullptr, kCFNumberIntType, &value));
  CFHolder<CFMutableDictionaryRef> extended(devices.CreateDeviceInfoExtended(id.get()));
  ASSERT_TRUE(extended);
  auto buttons =
      static_cast<CFArrayRef>(CFDictionaryGetValue(extended.get(), CFSTR("frontPanelButtons")));
  // "Missing" is left out and the rest closes up, so Mail is at 1 here although it is at 2 in the
  // device's own list.
  ASSERT_EQ(CFArrayGetCount(buttons), 2);
  auto scan = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(buttons, 0));
  auto mail = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(buttons, 1));
  EXPECT_EQ(Text(scan, "currentTransport"), "ImageDest");
  // CF has one object for each boolean, so comparing pointers is enough. The button's "preview"
  // arrives under the name "showPreview".
  EXPECT_EQ(CFDictionaryGetValue(scan, CFSTR("showPreview")), kCFBooleanFalse);
  EXPECT_EQ(Text(mail, "currentTransport"), "EmailDestWithImage");
  EXPECT_EQ(CFDictionaryGetValue(mail, CFSTR("showPreview")), kCFBooleanTrue);
  // The user's mail program is no destination: the definition's creator.
  EXPECT_EQ(Text(mail, "currentCreator"), "emal");
  auto tasks =
      static_cast<CFArrayRef>(CFDictionaryGetValue(extended.get(), CFSTR("deviceManagerTasks")));
  ASSERT_EQ(CFArrayGetCount(tasks), 1);
  EXPECT_EQ(
      Text(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(tasks, 0)), "currentTransport"),
      "PrinterDest");
  // Model B is a known product, but with no tasks to resolve the result is null and not an empty
  // dictionary.
  value = 1026;
  id.reset(CFNumberCreate(nullptr, kCFNumberIntType, &value));
  EXPECT_FALSE(CFHolder<CFMutableDictionaryRef>(devices.CreateDeviceInfoExtended(id.get())));
  // The index counts the unresolved list: 1 is "Missing", which has no definition, and 3 is one
  // past the end. Both give null.
  EXPECT_FALSE(CFHolder<CFMutableDictionaryRef>(
      devices.CreateTaskDefaults(nullptr, 0, kFrontPanelButtons, 1)));
  EXPECT_FALSE(CFHolder<CFMutableDictionaryRef>(
      devices.CreateTaskDefaults(nullptr, 0, kFrontPanelButtons, 3)));
}

TEST_F(DevicesTest, AnEmailTaskTakesTheUsersMailProgramWhenItIsADestination) {
  fRoot.DeviceFile("Orv Scanvela A.plist", DeviceFile(1025));
  const std::string mailer = fRoot.Stub("Mailer");
  // Three pieces have to agree before the user's program replaces "emal": xdg-mime names a desktop
  // file, this table ties that file to "MAIL", and the master list has a destination with that
  // creator.
  fRoot.LaunchTable({{"MAIL", mailer, "", "mailer.desktop"}});
  orv_test::InstallRecordingScript(fRoot.Folder(), "xdg-mime", "mailer.desktop");
  fRoot.Resource("Destinations.plist", Plist("<array>" +
                                             Dict({{"targetSignature", "MAIL"},
                                                   {"targetPath", mailer},
                                                   {"transport", "EmailDestWithImage"}}) +
                                             "</array>"));
  DeviceManager devices;
  // Index 2 is Mail in the unresolved list.
  CFHolder<CFMutableDictionaryRef> mail(
      devices.CreateTaskDefaults(nullptr, 0, kFrontPanelButtons, 2));
  ASSERT_TRUE(mail);
  EXPECT_EQ(Text(mail.get(), "currentCreator"), "MAIL");
}

TEST_F(DevicesTest, NoFolderOrNoBundleListsNothing) {
  DeviceManager none;
  EXPECT_EQ(none.NumInstalledDevices(), 0);
  // With the bundle gone, even a well-formed device file for a known id lists nothing.
  std::filesystem::remove_all(fRoot.Path(fRoot.Bundle()));
  fRoot.DeviceFile("Orv Scanvela A.plist", DeviceFile(1025));
  DeviceManager noBundle;
  EXPECT_EQ(noBundle.NumInstalledDevices(), 0);
}

TEST_F(DevicesTest, TheActiveScannerComesFromThePreferences) {
  // Starting from 77 shows that a missing preference stores 0 and doesn't leave the old value.
  std::uint16_t id = 77;
  PreferenceFile().GetProductID(&id);
  EXPECT_EQ(id, 0);
  fRoot.Folder().Write("prefs/User/com.orv.scanner.prefs.plist",
                       Plist(Dict({{"activeScannerID", Int(0x10502)}})));
  PreferenceFile().GetProductID(&id);
  // Only the low 16 bits of the stored number are the product: 0x10502 gives 0x0502.
  EXPECT_EQ(id, 0x0502);
}

TEST_F(DevicesTest, StateValuesKeepTheScanFolderAndName) {
  // The state is one object for the whole process. What a test changes outlives it, which is why
  // the flatbed flag and the Twain interface are put back below.
  StateValues& state = StateValues::Instance();
  EXPECT_TRUE(state.GetFlatbedState());
  // When there is no name the call returns false and leaves the pointer alone.
  CFStringRef name = CFSTR("untouched");
  EXPECT_FALSE(state.GetScanFileName(&name));
  EXPECT_TRUE(CFEqual(name, CFSTR("untouched")));
  state.SetScanFileName(CFSTR("scan"));
  // With a mask of 0 the modes checked below are those the code asks for. A mask of 077 would turn
  // even 0777 into 0700 and hide a folder created open to others.
  const mode_t previous = ::umask(0);
  ASSERT_TRUE(state.InitializeScannerOutput(CFSTR("Orv Scans")));
  ::umask(previous);
  // Setting up the output folder drops the name set just before, so a name has to be set after
  // this step.
  EXPECT_FALSE(state.GetScanFileName(&name));
  const std::string folder = fRoot.Path("home/Documents/Orv Scans");
  EXPECT_EQ(orv::launch::PathOfURL(state.GetScanFolder()), folder);
  struct stat info;
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The parent folder is created on the way and has to be just as private.
  ASSERT_EQ(::stat(fRoot.Path("home/Documents").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  state.SetScanFileName(CFSTR("page"));
  ASSERT_TRUE(state.GetScanFileName(&name));
  // A successful call hands over a reference, which the holder releases.
  EXPECT_TRUE(CFEqual(CFHolder<CFStringRef>(name).get(), CFSTR("page")));
  state.SetFlatbedState(false);
  EXPECT_FALSE(state.GetFlatbedState());
  state.SetFlatbedState(true);

  struct Twain : ITwainTransferRequest {
    void PutRequestTransfer(std::int32_t count) override { asked = count; }
    std::int32_t asked = 0;
  } twain;
  // With no interface set the request goes nowhere, and that must be harmless.
  state.PutTwainTransfer(3);
  state.PutTwainInterface(&twain);
  state.PutTwainTransfer(-1);
  EXPECT_EQ(twain.asked, -1);
  // The request object lives on this test's stack; leaving it registered would give the
  // process-wide state a dangling pointer.
  state.PutTwainInterface(nullptr);
  // The output buffer has 512 bytes, so the cut to 255 characters comes from the stored name and
  // not from the reader's size.
  state.PutTwainAppName(std::string(300, 'n').c_str());
  char app[512];
  state.GetTwainAppName(app, sizeof app);
  EXPECT_EQ(std::string(app), std::string(255, 'n'));
  const KV_COLOR_VAL color{1, 2, 65535};
  state.PutColorValue(color);
  KV_COLOR_VAL out{};
  state.GetColorValue(&out);
  EXPECT_EQ(out.blue, 65535);
}

}  // namespace

namespace {

// The definitions the build installs: every simulator id in the
// simulator's root, the SANE scanner in the build root.
TEST(InstalledDefinitionsTest, TheBuildInstallsEveryIdOfTheTable) {
  struct Root {
    const char* root;
    std::vector<std::pair<int, std::string>> expected;
  };
  // The expectation is built from the product table, so a product added there without an installed
  // definition fails here.
  std::vector<std::pair<int, std::string>> sim;
  for (const OrvScannerProduct& product : kOrvScannerProducts)
    sim.emplace_back(product.productId,
                     product.allInOne ? ORV_ALL_IN_ONE_DRIVER_BUNDLE : "OrvScanSim");
  const Root roots[] = {{ORV_SIM_ROOT, sim},
                        {ORV_BUILD_ROOT, {{ORV_SANE_PRODUCT_ID, ORV_SANE_DRIVER_BUNDLE}}}};
  for (const Root& root : roots) {
    // The root has to be set before the manager is built, and the scope ends with each pass, so
    // the second root doesn't inherit the first.
    orv_test::EnvironmentScope environment("ORV_ROOT", root.root);
    DeviceManager devices;
    std::vector<std::pair<int, std::string>> listed;
    for (CFIndex i = 0; i < devices.NumInstalledDevices(); ++i) {
      CFDictionaryRef device = devices.GetDeviceInfo(i);
      listed.emplace_back(NumberOf(devices.GetDevicePID(i)), Text(device, "zorlaDriver"));
      EXPECT_EQ(Text(device, "connectionType"), "USB");
    }
    // Both sides are sorted because the listing order needn't follow the table. Comparing whole
    // vectors also catches extra and duplicate devices.
    std::sort(listed.begin(), listed.end());
    std::vector<std::pair<int, std::string>> expected = root.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << root.root;
  }
}

}  // namespace

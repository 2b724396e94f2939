/*
 * Gives each hand-off test its own environment and folders, so that the code under test reads its
 * launch table, and the stub writes its record, inside one temporary folder. A test makes stub
 * copies, names them in a table, runs the hand-off and then reads back which arguments the stub
 * was started with. The stub is steered only through STUB_ variables, which the programs started
 * inherit. Derived fixtures that override SetUp or TearDown must call the ones here.
 */
#pragma once
// For the hand-off tests: a private world (preferences, root, temporary
// folder) with a launch table whose rows name copies of the launching
// tests' stub (tests/support/LaunchStub.cpp), what the stub recorded, and
// page files.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/HandOffFiles.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

inline std::string Golden(const std::string& name) {
  return ReadFile(std::string(ORV_SOURCE_DIR) + "/scanner/engine/tests/data/scripts/" + name);
}

// The URL comes from a Create function, so the caller owns it and has to release it, usually
// through a CFHolder. The last argument says that the path is not a folder.
inline CFURLRef FileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                 reinterpret_cast<const UInt8*>(path.c_str()),
                                                 static_cast<CFIndex>(path.size()), false);
}

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The STUB_ switches are unset as well, so that values from the calling shell cannot change
    // how the stub behaves.
    fEnv.Unset("ORV_PREFS_ROOT")
        .Set("XDG_CONFIG_HOME", fFolder.MakeFolder("config"))
        .Set("ORV_ROOT", fFolder.MakeFolder("root"))
        .Set("TMPDIR", fFolder.MakeFolder("tmp"))
        .Set("STUB_RECORD", fFolder.PathOf("record"))
        .Unset("STUB_OUTPUT")
        .Unset("STUB_EXIT")
        .Unset("STUB_STAY")
        .Unset("STUB_INTERRUPT");
    // Asked for only after the variables are set, so that it cannot be based on the caller's
    // environment.
    fPrivate = handoff::PrivateFolder();
    ASSERT_FALSE(fPrivate.empty());
  }
  void TearDown() override {
    // Runs while the variables still name the private folders, as fEnv is destroyed only after
    // TearDown.
    CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices"));
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanvela.registry"));
  }

  // A copy of the stub named `name`; its path.
  std::string Stub(const std::string& name) const {
    const std::string path = fFolder.PathOf("bin/" + name);
    std::filesystem::create_directories(fFolder.PathOf("bin"));
    std::filesystem::copy_file(ORV_LAUNCH_STUB, path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  struct Row {
    std::string creator;
    std::string program;
    bool command = true;
  };
  // The user's launch table.
  void Table(const std::vector<Row>& rows) const {
    // Creator and program are inserted as they are, without XML escaping, so rows must not contain
    // "&" or "<".
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Applications</key><array>";
    for (const Row& r : rows)
      text += "<dict><key>creator</key><string>" + r.creator +
              "</string><key>program</key><string>" + r.program + "</string><key>kind</key>" +
              (r.command ? "<string>command</string>" : "<string>application</string>") + "</dict>";
    fFolder.Write("config/com.orv.launchservices.plist", text + "</array></dict></plist>\n");
    // Preferences are cached in the process; without this call a table written later in a test
    // could go unnoticed.
    CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices"));
  }
  // The stub's starts, each its arguments; the record is emptied.
  std::vector<std::vector<std::string>> Records() const {
    const std::string bytes = ReadFile(fFolder.PathOf("record"));
    // Removing the file makes each call return only the starts since the previous one. A missing
    // file is no error here.
    std::filesystem::remove(fFolder.PathOf("record"));
    return orv_test::ParseStubRecords(bytes);
  }
  // `count` page files, named as the engine names pages.
  std::vector<std::string> Pages(const std::string& name, int count) const {
    std::filesystem::create_directories(fFolder.PathOf("scans"));
    orv::cf::CFHolder<CFURLRef> base(FileURL(fFolder.PathOf("scans/" + name)));
    // The engine's own naming function supplies the paths, so the tests hold no second copy of the
    // naming rule.
    std::vector<std::string> pages = handoff::PagePaths(base.get(), count);
    for (const std::string& page : pages) std::ofstream(page) << "page";
    return pages;
  }
  std::vector<std::string> PrivateFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fPrivate))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Declared before fEnv and so destroyed after it: the environment stops naming the folder before
  // the folder goes.
  TempFolder fFolder{"orv-handoff"};
  EnvironmentScope fEnv;
  std::string fPrivate;
};

}  // namespace orv_test

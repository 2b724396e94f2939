#pragma once
// Test fixture: a private folder tree with the folder-rule environment
// (ORV_ROOT, HOME, XDG_*, TMPDIR, locale variables) pointed into it.

#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace orvutils_test {

// A private folder with the environment of the folder rules pointed into it;
// the previous environment comes back afterwards.
class TempTree : public ::testing::Test {
 protected:
  // Tests may set any of these variables again: the scope puts them back.
  void SetUp() override {
    for (const char* name : {"ORV_ROOT", "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                             "XDG_DESKTOP_DIR", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR",
                             "LC_ALL", "LC_PAPER", "LC_MESSAGES", "LC_MEASUREMENT", "LANG"}) {
      fEnvironment.Unset(name);
    }
    fEnvironment.Set("ORV_ROOT", fRoot + "/root")
        .Set("HOME", fRoot + "/home")
        .Set("TMPDIR", fRoot + "/tmp");
    mkdir((fRoot + "/tmp").c_str(), 0755);
  }

  std::string PathOf(CFURLRef url) {
    return com_orv_cups_tessel1_util_1_0::FilePathUtil::GetUTF8FileSystemPathForURL(url);
  }
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFURLRef> Url(const std::string& path,
                                                           bool isDirectory = false) {
    using namespace com_orv_cups_tessel1_util_1_0;
    return CF_auto_ptr<CFURLRef>(
        FilePathUtil::CreateURLForFileSystemPath(AOrvString(path.c_str()), isDirectory));
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  orv_test::TempFolder fFolder{"orvutils-files"};
  std::string fRoot = fFolder.Path();
  orv_test::EnvironmentScope fEnvironment;
};

}  // namespace orvutils_test

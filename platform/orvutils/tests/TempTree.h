#pragma once
// Test fixture: a private folder tree with the folder-rule environment
// (ORV_ROOT, HOME, XDG_*, TMPDIR, locale variables) pointed into it.

#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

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
  void SetUp() override {
    char pattern[] = "/tmp/orvutils-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fRoot = pattern;
    for (const char* name : {"ORV_ROOT", "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                             "XDG_DESKTOP_DIR", "TMPDIR", "LC_ALL", "LC_PAPER", "LANG"}) {
      const char* value = std::getenv(name);
      fSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    setenv("ORV_ROOT", (fRoot + "/root").c_str(), 1);
    setenv("HOME", (fRoot + "/home").c_str(), 1);
    setenv("TMPDIR", (fRoot + "/tmp").c_str(), 1);
    mkdir((fRoot + "/tmp").c_str(), 0755);
  }
  void TearDown() override {
    for (auto& [name, value] : fSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::string command = "rm -rf '" + fRoot + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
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

  std::string fRoot;
  std::map<std::string, std::optional<std::string> > fSaved;
};

}  // namespace orvutils_test

// What orv-scan's files hold and where they go: the JPEG quality the
// application starts with, scans of one user at once, a raw save onto
// another file system, and the clean-up after SIGINT, SIGTERM and SIGHUP.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ConverterTestSupport.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/SaneTestConfig.h"
#include "tools/scan/tests/ScanToolRun.h"

namespace {

using scantool_test::ScanTool;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The photo studio's preference "JPEGQuality" stored for the user.
void StoreStudioQuality(ScanTool& tool, const std::string& value) {
  tool.folder.Write(".config/com.orv.Lumetta.Studio.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>JPEGQuality</key>" +
                        value + "</dict></plist>\n");
}

// The first entry of libjpeg's luminance table at `quality`.
unsigned FirstLuminanceEntry(int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  const int entry = (16 * scale + 50) / 100;
  return unsigned(entry < 1 ? 1 : entry > 255 ? 255 : entry);
}

// The quality the application starts with: the photo studio's preference
// times 100, 100 without one; --jpeg-quality overrides both.
TEST(ScanToolFiles, JpegFilesAreWrittenAtTheApplicationsQuality) {
  struct Row {
    const char* what;
    const char* stored;  // the preference's value, or null
    const char* flag;    // --jpeg-quality, or null
    int quality;
  };
  const Row rows[] = {
      {"no preference", nullptr, nullptr, 100},
      {"a preference of 0.75", "<real>0.75</real>", nullptr, 75},
      {"a preference that is no number", "<string>0.5</string>", nullptr, 100},
      {"the command line", nullptr, "50", 50},
      {"the command line over a preference", "<real>0.75</real>", "90", 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    if (row.stored != nullptr) StoreStudioQuality(tool, row.stored);
    std::vector<std::string> args = {"--resolution", "50", "--save", tool.folder.PathOf("s.jpg")};
    if (row.flag != nullptr) args.insert(args.end(), {"--jpeg-quality", row.flag});
    const auto run = tool.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const converter_test::Decoded jpeg = converter_test::ReadJpeg(tool.folder.PathOf("s.jpg"));
    ASSERT_EQ(jpeg.error, "");
    ASSERT_FALSE(jpeg.jpegTable.empty());
    EXPECT_EQ(jpeg.jpegTable[0], FirstLuminanceEntry(row.quality));
    // The user's preference file is read, never written.
    if (row.stored != nullptr) {
      EXPECT_TRUE(
          Has(orv_test::ReadFile(tool.folder.PathOf(".config/com.orv.Lumetta.Studio.plist")),
              row.stored));
    }
  }
}

// At the default quality the ramp saved as JPEG, and each page of a PDF,
// is within 40 dB of the PNG of the same scan.
TEST(ScanToolFiles, JpegAndPdfPagesAreCloseToThePngOfTheSameScan) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  // Two periods of the ramp across, with the edges where it wraps.
  const std::vector<std::string> scan = {"--resolution", "150", "--select", "0,0,1200,900"};
  auto save = [&](const std::vector<std::string>& more) {
    std::vector<std::string> args = scan;
    args.insert(args.end(), more.begin(), more.end());
    const auto run = tool.Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
  };
  save({"--save", tool.folder.PathOf("s.png")});
  save({"--save", tool.folder.PathOf("s.jpg")});
  save({"--pages", "2", "--save", tool.folder.PathOf("s.pdf")});
  const converter_test::Decoded png = converter_test::ReadPng(tool.folder.PathOf("s.png"));
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.channels, 3u);
  EXPECT_GE(converter_test::Psnr(converter_test::ReadJpeg(tool.folder.PathOf("s.jpg")), png), 40.0);

  // The PDF's pages as the JPEG files they hold.
  std::filesystem::create_directories(tool.folder.PathOf("pages"));
  ASSERT_EQ(std::system(("pdfimages -j '" + tool.folder.PathOf("s.pdf") + "' '" +
                         tool.folder.PathOf("pages/p") + "'")
                            .c_str()),
            0);
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tool.folder.PathOf("pages"))) {
    SCOPED_TRACE(entry.path().string());
    ASSERT_EQ(entry.path().extension(), ".jpg");
    EXPECT_GE(converter_test::Psnr(converter_test::ReadJpeg(entry.path().string()), png), 40.0);
    ++pages;
  }
  EXPECT_EQ(pages, 2);
}

// Eight scans of one user at once, from the simulated scanner into folders
// of their own: each ends well and its file equals a lone scan's, byte for
// byte; no work folder stays in the private folder.
TEST(ScanToolFiles, ScansOfOneUserAtOnceKeepToTheirOwnFiles) {
  constexpr int kScans = 8;
  for (const char* name : {"s.tif", "s.raw"}) {
    SCOPED_TRACE(name);
    ScanTool lone;
    lone.Script(ScanTool::Connected({0x0401}));
    const std::vector<std::string> scan = {"--resolution", "100", "--select", "0,0,900,1200"};
    std::vector<std::string> args = scan;
    args.insert(args.end(), {"--save", lone.folder.PathOf(name)});
    const auto alone = lone.Run(args);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string expected = orv_test::ReadFile(lone.folder.PathOf(name));
    ASSERT_FALSE(expected.empty());

    // One temporary folder, so one private folder, for all of them.
    const std::string shared = "TMPDIR=" + lone.folder.PathOf("tmp");
    std::vector<std::unique_ptr<ScanTool>> tools;
    std::vector<pid_t> pids;
    for (int i = 0; i < kScans; ++i) {
      tools.push_back(std::make_unique<ScanTool>());
      ScanTool& tool = *tools.back();
      tool.Script(ScanTool::Connected({0x0401}));
      args = scan;
      args.insert(args.end(), {"--save", tool.folder.PathOf(name)});
      pids.push_back(tool.Start(args, {shared}));
      ASSERT_GT(pids.back(), 0);
    }
    for (int i = 0; i < kScans; ++i) {
      SCOPED_TRACE(i);
      const auto run = tools[i]->Wait(pids[i]);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(orv_test::ReadFile(tools[i]->folder.PathOf(name)) == expected);
    }
    for (const auto& entry : std::filesystem::directory_iterator(lone.PrivateFolder())) {
      EXPECT_NE(entry.path().filename().string().rfind("work-", 0), 0u) << entry.path();
    }
  }
}

// The user's private temporary folder and the save's folder hold nothing
// of the run: no work folder, no raw file, no recogniser's page, no hidden
// partial file.
void ExpectNothingLeft(const ScanTool& tool) {
  EXPECT_EQ(tool.Leftovers(), "");
  std::error_code absent;
  for (const auto& entry : std::filesystem::directory_iterator(tool.PrivateFolder(), absent)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file.rfind("work-", 0) != 0 && file != "RawFile.raw" &&
                file.rfind("ocrscan", 0) != 0)
        << file;
  }
  for (const auto& entry : std::filesystem::directory_iterator(tool.folder.Path())) {
    const std::string file = entry.path().filename().string();
    EXPECT_FALSE(file.rfind(".scan", 0) == 0 || file.rfind("scan", 0) == 0) << file;
  }
}

// SIGINT, SIGTERM and SIGHUP during a final cancel it alike and leave
// nothing of the run behind, whatever it saves.
TEST(ScanToolFiles, EverySignalThatEndsARunCleansUpAfterIt) {
  struct Save {
    const char* what;
    std::vector<std::string> args;
  };
  const Save saves[] = {
      {"TIFF", {"--save", "scan.tif"}},
      {"raw", {"--save", "scan.raw"}},
      {"PDF", {"--pages", "2", "--save", "scan.pdf"}},
      {"text", {"--ocr", "scan.txt"}},
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Save& save : saves) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + save.what);
      ScanTool tool;
      std::vector<std::string> args = {"--resolution", "300"};
      for (const std::string& a : save.args) {
        args.push_back(a.rfind("scan.", 0) == 0 ? tool.folder.PathOf(a) : a);
      }
      std::string journal;
      const auto run = tool.RunSignalledWhileReading(args, signal, &journal);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_TRUE(Has(run.err, "orv-scan: error 1 (cancelled)")) << run.err;
      ExpectNothingLeft(tool);
    }
  }
}

// A raw save whose work file lies on another file system (the private
// folder on disk, the target in /dev/shm) is written as the other formats
// are: a link at the target replaced, never followed; a new file private
// (0600), a file replaced keeping its permissions; a folder of that name
// left as it is, the save failed.
TEST(ScanToolFiles, ARawSaveOntoAnotherFileSystemReplacesTheTargetWhole) {
  struct stat disk {
  }, shm{};
  if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) GTEST_SKIP() << "no /dev/shm";
  ScanTool reference;
  ASSERT_EQ(::stat(reference.folder.Path().c_str(), &disk), 0);
  if (disk.st_dev == shm.st_dev) GTEST_SKIP() << "the test folder is on /dev/shm";
  reference.Script(ScanTool::Connected({0x0401}));
  const std::vector<std::string> scan = {"--resolution", "50", "--select", "0,0,300,600"};
  std::vector<std::string> args = scan;
  args.insert(args.end(), {"--save", reference.folder.PathOf("s.raw")});
  ASSERT_EQ(reference.Run(args).status, 0);
  const std::string expected = orv_test::ReadFile(reference.folder.PathOf("s.raw"));
  ASSERT_FALSE(expected.empty());

  char pattern[] = "/dev/shm/orv-scantool.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string other = pattern;
  struct Row {
    const char* what;
    std::function<void(const std::string& target)> plant;
    int status;
    mode_t mode;  // of the file saved
  };
  const std::string victim = reference.folder.PathOf("victim");
  const Row rows[] = {
      {"nothing there", [](const std::string&) {}, 0, 0600},
      {"a file there",
       [](const std::string& target) {
         std::ofstream(target) << "the user's file";
         ::chmod(target.c_str(), 0640);
       },
       0, 0640},
      {"a link to another file",
       [&](const std::string& target) {
         std::ofstream(victim) << "not to be written";
         std::filesystem::create_symlink(victim, target);
       },
       0, 0600},
      {"a folder", [](const std::string& target) { std::filesystem::create_directory(target); }, 1,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    const std::string target = other + "/s.raw";
    row.plant(target);
    args = scan;
    args.insert(args.end(), {"--save", target});
    const auto run = tool.Run(args);
    EXPECT_EQ(run.status, row.status) << run.err;
    struct stat info {};
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    if (row.status == 0) {
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 0777, row.mode);
      EXPECT_TRUE(orv_test::ReadFile(target) == expected);
    } else {
      EXPECT_TRUE(S_ISDIR(info.st_mode));
    }
    if (std::filesystem::exists(victim)) {
      EXPECT_TRUE(orv_test::ReadFile(victim) == "not to be written");
    }
    // Nothing but the target in its folder, nothing left behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(other)) {
      EXPECT_EQ(entry.path().filename(), "s.raw");
      ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(tool.Leftovers(), "");
    std::filesystem::remove_all(target);
    std::filesystem::remove(victim);
  }
  std::filesystem::remove_all(other);
}

// A raw save onto a file system too small for it (a 64 KiB tmpfs of a user
// and mount namespace of its own) fails and leaves the user's file there as
// it was, with nothing else beside it.
TEST(ScanToolFiles, ARawSaveThatDoesNotFitLeavesTheUsersFileAsItWas) {
  ScanTool tool;
  tool.Script(ScanTool::Connected({0x0401}));
  const std::string small = tool.folder.PathOf("small");
  std::filesystem::create_directories(small);
  // In the namespace: the file system mounted, the user's file written,
  // orv-scan run; what the folder then holds is copied out beside it.
  tool.launcher = {"/usr/bin/unshare",
                   "--user",
                   "--map-root-user",
                   "--mount",
                   "/bin/sh",
                   "-c",
                   "mount -t tmpfs -o size=64k orv-small \"$1\" || exit 97\n"
                   "printf 'the user' > \"$1/s.raw\"\n"
                   "folder=$1; shift\n"
                   "\"$@\"; status=$?\n"
                   "ls -A \"$folder\" > \"$folder.list\"\n"
                   "cat \"$folder/s.raw\" > \"$folder.raw\"\n"
                   "exit $status\n",
                   "sh",
                   small};
  if (!std::filesystem::exists(tool.launcher[0])) GTEST_SKIP() << "no unshare";
  const auto run =
      tool.Run({"--resolution", "100", "--select", "0,0,900,1200", "--save", small + "/s.raw"});
  if (run.status == 97 || !std::filesystem::exists(small + ".list")) {
    GTEST_SKIP() << "no user namespace with a file system of its own: " << run.err;
  }
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "orv-scan: the raw file was not written to " + small + "/s.raw"))
      << run.err;
  EXPECT_EQ(orv_test::ReadFile(small + ".raw"), "the user");
  EXPECT_EQ(orv_test::ReadFile(small + ".list"), "s.raw\n");
  EXPECT_EQ(tool.Leftovers(), "");
}

}  // namespace

namespace {

// A plain scan starts no other program, from the simulated scanner or from
// SANE's test backend: the desktop's helpers on PATH are stubs that record
// any start (the user's mail program was asked for through xdg-mime, a
// shell script, at every scan).
TEST(ScanToolFiles, APlainScanStartsNoOtherProgram) {
  struct Row {
    const char* what;
    bool sane;
  };
  for (const Row& row : {Row{"simulated scanner", false}, Row{"SANE's test backend", true}}) {
    SCOPED_TRACE(row.what);
    ScanTool tool;
    tool.Script(ScanTool::Connected({0x0401}));
    for (const char* helper : {"xdg-mime", "xdg-open", "xdg-email"}) {
      orv_test::InstallStub(ORV_LAUNCH_STUB, tool.folder, helper);
    }
    std::vector<std::string> env = {"PATH=" + tool.folder.PathOf("programs") + ":/usr/bin:/bin",
                                    "STUB_RECORD=" + tool.folder.PathOf("record")};
    if (row.sane) {
      tool.folder.Write("sane/dll.conf", "test\n");
      std::string conf;
      for (const auto& [key, value] : orv_sane_test::DefaultTestConf()) {
        conf += key + " " + value + "\n";
      }
      tool.folder.Write("sane/test.conf", conf);
      // SANE's dll layer unloads the test backend at sane_exit, stranding
      // what it kept in its statics: in the sanitizer tree the leak check
      // would lay that at an unknown module, so it is off for this run only
      // (as for orv-bundlescan beside scanimage).
      const char* asan = std::getenv("ASAN_OPTIONS");
      env.insert(
          env.end(),
          {"ORV_ROOT=" ORV_BUILD_ROOT, "SANE_CONFIG_DIR=" + tool.folder.PathOf("sane"),
           "SANE_DEFAULT_DEVICE=test:0",
           std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"});
    }
    const auto run =
        tool.Run({"--resolution", "50", "--save", tool.folder.PathOf("scan.tif")}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(tool.folder.PathOf("scan.tif")));
    EXPECT_EQ(orv_test::ReadFile(tool.folder.PathOf("record")), "");
  }
}

}  // namespace

// The profile text: sections found by key with their values, the raw
// block, and the choice between the device's text and the model's file.
#include <gtest/gtest.h>

#include "scanner/device/profile/Huff.h"
#include "scanner/device/profile/ScannerProfile.h"
#include "scanner/device/tests/LogFixture.h"
#include "tools/spfpack/SpfEncoder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using ProfileTest = orv_scandevice_test::LogFixture;

// An empty result stands for a failed lookup, so one comparison covers both success and values.
// The buffer has one element more than asked for, which gives the parser real storage even when
// count is 0; the extra element is cut off before the values are returned.
std::optional<std::vector<double>> Lookup(const std::string& text, const char* name,
                                          const char* tag, unsigned short count) {
  std::vector<double> values(count + 1, -99.0);
  if (!CScannerProfile::ParseScannerProfile(name, tag, values.data(), count, text.c_str())) {
    return std::nullopt;
  }
  values.resize(count);
  return values;
}

// The key line is followed by the given number of empty lines and then by end. With 9998 empty
// lines the value line is the 9,999th read after the key, and its token is step 10,000; with 9999
// the reads alone use up the steps and the value is not reached.
std::string Lines(int empty, const char* end) {
  std::string text = "KEY\n";
  for (int i = 0; i < empty; ++i) text += "\n";
  return text + end;
}

TEST(ProfileTextTest, SectionsAreFoundByKeyAndReadFromTheLinesAfterIt) {
  // A 1200-character line read in three pieces: "12" and "34" each lie
  // across a piece boundary and give two values.
  std::string longLine = std::string(510, ' ') + "12" + std::string(509, ' ') + "34";
  // The digits "12" stand at offsets 510 and 511, "34" at 1021 and 1022. Pieces of 511 characters
  // end after offsets 510 and 1021, so each pair is cut in two and the line reads as 1, 2, 3, 4.
  // The padding brings it to 1200 characters before the line feed.
  longLine += std::string(1200 - longLine.size(), ' ') + "\n";
  using Values = std::vector<double>;
  struct Row {
    const char* what;
    std::string text;
    const char* name;
    const char* tag;
    unsigned short count;
    std::optional<Values> values;
  };
  // A tag is joined to the name with an underscore, so "SLIDE" with "SN" looks for "SLIDE_SN".
  // Once the key is found, tokens are taken until count is reached, whatever they are: a word with
  // no leading number gives 0, so a following "NEXT" line adds a 0 to the values. If the text runs
  // out first, the whole lookup fails.
  const Row rows[] = {
      {"values after the key line", "KEY 9 9\n1 2\n", "KEY", "", 2, Values{1, 2}},
      {"CR LF lines", "KEY\r\n1 2\r\n3\r\n", "KEY", "", 3, Values{1, 2, 3}},
      {"CR-only lines", "KEY\r1\r2\r", "KEY", "", 2, Values{1, 2}},
      {"a last line without its end", "KEY\n1 2", "KEY", "", 2, std::nullopt},
      {"the same with its end", "KEY\n1 2\n", "KEY", "", 2, Values{1, 2}},
      {"values across lines and separators", "KEY\n1,2\t3\n\n4  5\n", "KEY", "", 5,
       Values{1, 2, 3, 4, 5}},
      {"a hash comment", "#KEY\n5\nKEY\n7\n", "KEY", "", 1, Values{7}},
      {"a slash comment", "//KEY\n5\nKEY\n7\n", "KEY", "", 1, Values{7}},
      {"an indented hash is no comment and no key", "  #KEY\n5\n", "KEY", "", 1, std::nullopt},
      {"a hash line never matches", "#KEY\n5\n", "#KEY", "", 1, std::nullopt},
      {"a slash line never matches", "//KEY\n5\n", "//KEY", "", 1, std::nullopt},
      {"indented, it is no comment", "  #KEY\n5\n", "#KEY", "", 1, Values{5}},
      {"leading separators before the key", " ,\tKEY\n4\n", "KEY", "", 1, Values{4}},
      {"case counts", "key\n1\n", "KEY", "", 1, std::nullopt},
      {"the key is the whole first token", "KEYS\n1\nKEY\n2\n", "KEY", "", 1, Values{2}},
      {"a tag", "SLIDE_SN\n3\nSLIDE\n4\n", "SLIDE", "SN", 1, Values{3}},
      {"no tag", "SLIDE_SN\n3\nSLIDE\n4\n", "SLIDE", "", 1, Values{4}},
      {"the first section wins", "KEY\n1\nKEY\n2\n", "KEY", "", 1, Values{1}},
      {"values run into the next section", "KEY\n1\nNEXT\n2\n", "KEY", "", 3, Values{1, 0, 2}},
      {"values run into a comment", "KEY\n1\n# 5\n", "KEY", "", 3, Values{1, 0, 5}},
      {"values past the text", "KEY\n1 2\n", "KEY", "", 3, std::nullopt},
      {"token conversion", "KEY\n-1.5e2x +3 abc .5 7. 2e 1e+1 -.e3\n", "KEY", "", 8,
       Values{-150, 3, 0, 0.5, 7, 2, 10, 0}},
      {"no count", "KEY\n1\n", "KEY", "", 0, std::nullopt},
      {"a missing section", "OTHER\n1\n", "KEY", "", 1, std::nullopt},
      {"a line in three pieces", "KEY\n" + longLine, "KEY", "", 4, Values{1, 2, 3, 4}},
      {"9,999 line reads and a token", Lines(9998, "5\n"), "KEY", "", 1, Values{5}},
      {"past 10,000 steps", Lines(9999, "5\n"), "KEY", "", 1, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Lookup(row.text, row.name, row.tag, row.count), row.values);
  }
  // Without a text the call must return false before it uses the null value pointer.
  EXPECT_FALSE(CScannerProfile::ParseScannerProfile("KEY", "", nullptr, 1, nullptr));
}

TEST_F(ProfileTest, TheRawBlockLiesBetweenItsMarkersAndInsideTheText) {
  struct Row {
    const char* what;
    std::string text;
    const char* name;
    unsigned long capacity;
    std::optional<std::string> block;
  };
  // The opening marker is the first "RCF" followed by CR LF, even inside "/RCF", which is why a
  // text with only a closing marker yields what comes after it. The closing marker must exist
  // somewhere, but one that lies before the block does not end it. Capacity includes the
  // terminating zero: with 4, "abcdef" is cut to "abc" and the length is 3.
  const Row rows[] = {
      {"a block", "VERSION\r\n1\r\nRCF\r\nab c\r\nd\r\n/RCF\r\nEND\r\n", "RCF", 100,
       "ab c\r\nd\r\n"},
      {"held to the capacity", "RCF\r\nabcdef\r\n/RCF\r\n", "RCF", 4, "abc"},
      {"line feeds alone", "RCF\nab\n/RCF\n", "RCF", 100, std::nullopt},
      {"no closing marker", "RCF\r\nab\r\n", "RCF", 100, std::nullopt},
      {"only a closing marker: the copy stops at the end of the text", "x\r\n/RCF\r\nrest", "RCF",
       100, "rest"},
      {"a closing marker first", "/RCF\r\nRCF\r\nxyz", "RCF", 100, "RCF\r\nxyz"},
      {"no capacity", "RCF\r\nab\r\n/RCF\r\n", "RCF", 0, std::nullopt},
      {"no name", "RCF\r\nab\r\n/RCF\r\n", "", 100, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CScannerProfile profile(
        "orvtest", reinterpret_cast<const unsigned char*>(row.text.data()), row.text.size(), "");
    // The buffer is longer than the capacity passed on and filled with '#'. If the terminating
    // zero were missing, the fill would show up in the string compared below.
    std::string block(row.capacity + 8, '#');
    unsigned long length = 999;
    const bool found =
        profile.ParseScannerProfileRaw(row.name, block.data(), row.capacity, &length);
    // This has to stop the test on a mismatch, because the lines below read row.block, which holds
    // nothing for rows that expect no block.
    ASSERT_EQ(found, row.block.has_value());
    if (!found) continue;
    EXPECT_EQ(length, row.block->size());
    EXPECT_EQ(std::string(block.c_str()), *row.block);
  }
  const CScannerProfile none("orvtest", nullptr, 0, "");
  char block[8];
  unsigned long length = 0;
  EXPECT_FALSE(none.ParseScannerProfileRaw("RCF", block, sizeof block, &length));
}

class ProfileSelectionTest : public orv_scandevice_test::LogFixture {
 protected:
  std::string Support() const { return fFolder.Path() + "/support"; }
  // An output stream does not create folders, so they are made first. The stream is a temporary
  // that closes at the end of its statement; the packed file is therefore complete before a
  // profile opens it.
  void PutFile(const std::string& base, const std::string& text) {
    std::filesystem::create_directories(Support() + "/SPF");
    const auto packed = orv::spfpack::EncodeProfile(text);
    std::ofstream(Support() + "/SPF/" + base + ".spf", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
  }
  static const char* Chosen(const CScannerProfile& profile) {
    return profile.Text() != nullptr ? profile.Text() : "(none)";
  }
};

TEST_F(ProfileSelectionTest, TheHigherVersionWinsAndATieKeepsTheDevicesText) {
  struct Row {
    const char* what;
    std::optional<std::string> device;
    std::optional<std::string> file;
    const char* chosen;
  };
  // Versions are compared as numbers, so "2" and "2.0" tie and the device's text stays. A text
  // without a version loses to 0.5 but ties with another one that has none. An empty device text
  // still counts as a source, so an unversioned file does not replace it.
  const Row rows[] = {
      {"a tie", "VERSION\n2\nD\n", "VERSION\n2.0\nF\n", "VERSION\n2\nD\n"},
      {"a higher file", "VERSION\n2\nD\n", "VERSION\n2.01\nF\n", "VERSION\n2.01\nF\n"},
      {"a device without a version", "D\n", "VERSION\n0.5\nF\n", "VERSION\n0.5\nF\n"},
      {"neither has a version", "D\n", "F\n", "D\n"},
      {"an empty device text", "", "F\n", ""},
      {"an empty device text and a versioned file", "", "VERSION\n1\nF\n", "VERSION\n1\nF\n"},
      {"the file alone", std::nullopt, "F\n", "F\n"},
      {"the device alone", "D\n", std::nullopt, "D\n"},
      {"neither", std::nullopt, std::nullopt, "(none)"},
  };
  Settings(1, 0x90000040, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The file of the row before must not be found by a row that has none.
    std::filesystem::remove_all(Support());
    if (row.file) PutFile("orvtest", *row.file);
    // A null pointer means that the device has no text, whereas an empty string is passed as a
    // real pointer with size 0. The path checked below is reported even when no file lies there.
    const unsigned char* device =
        row.device ? reinterpret_cast<const unsigned char*>(row.device->c_str()) : nullptr;
    const CScannerProfile profile("orvtest", device, row.device ? row.device->size() : 0,
                                  Support());
    EXPECT_STREQ(Chosen(profile), row.chosen);
    EXPECT_EQ(profile.FilePath(), Support() + "/SPF/orvtest.spf");
  }
  // Neither source: one error line (the level writes errors and text).
  EXPECT_NE(Read(DefaultLog()).find("Failed load of SPF data from all sources\n"),
            std::string::npos);
}

TEST_F(ProfileSelectionTest, BaseNamesThatLeaveTheFolderOpenNoFile) {
  Settings(1, 0x90000040, 1);
  // The files are really put in place, so an empty result comes from refusing the name and not
  // from a missing file. "a/b" needs its subfolder first, and "../x" lands beside the SPF folder.
  std::filesystem::create_directories(Support() + "/SPF/a");
  PutFile("../x", "F\n");
  PutFile("a/b", "F\n");
  PutFile(".hidden", "F\n");
  // The literal with the control character is split in two because a hexadecimal escape takes in
  // all hex digits that follow, and "b" is one.
  for (const char* base : {"../x", "a/b", ".hidden",
                           "a\x01"
                           "b",
                           ""}) {
    SCOPED_TRACE(base);
    const CScannerProfile profile(base, nullptr, 0, Support());
    EXPECT_EQ(profile.Text(), nullptr);
    EXPECT_EQ(profile.FilePath(), "");
  }
  // Without a support folder there is no file source, not "/SPF/...".
  const CScannerProfile noFolder("orvtest", nullptr, 0, "");
  EXPECT_EQ(noFolder.FilePath(), "");
  EXPECT_NE(Read(DefaultLog()).find("SPF: the profile's base name names no file\n"),
            std::string::npos);
}

TEST_F(ProfileSelectionTest, ADeviceTextPastTheLimitIsNoProfile) {
  Settings(1, 0x90000040, 1);
  // The limit is 1048576 bytes, so this text is one byte too long, while the one of exactly that
  // size further down is accepted.
  const std::string big(orv::scandevice::kMaxProfileText + 1, '1');
  const CScannerProfile profile("orvtest", reinterpret_cast<const unsigned char*>(big.data()),
                                big.size(), "");
  EXPECT_EQ(profile.Text(), nullptr);
  EXPECT_NE(Read(DefaultLog()).find("SPF: device text of 1048577 bytes is too long\n"),
            std::string::npos);
  const std::string most(orv::scandevice::kMaxProfileText, '1');
  const CScannerProfile fits("orvtest", reinterpret_cast<const unsigned char*>(most.data()),
                             most.size(), "");
  EXPECT_NE(fits.Text(), nullptr);
}

// A profile path that is no regular file is no source and never blocks the
// load (a FIFO without a writer would hang a plain open): the device's text
// is used, the log names the file.
TEST_F(ProfileSelectionTest, AProfileFileThatIsNoRegularFileIsRefusedUnread) {
  Settings(1, 0x90000040, 1);
  const std::string spf = Support() + "/SPF/orvtest.spf";
  const std::string device = "VERSION\n1\nD\n";
  struct Row {
    const char* what;
    std::function<void()> make;
  };
  // An ASSERT inside a lambda leaves only the lambda, so the row goes on even if the FIFO could
  // not be made. The link leads to an endless device, which shows that the check applies to what a
  // link points to.
  const Row rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(spf.c_str(), 0600), 0); }},
      {"a folder", [&] { std::filesystem::create_directory(spf); }},
      {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", spf); }},
  };
  const std::string line = "SPF: Profile file " + spf + " is not a regular file\n";
  // The log is not cleared between the rows, so the number of matching lines must grow by exactly
  // one each time: 1, 2, 3.
  std::size_t lines = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(Support());
    // remove_all has taken the SPF folder away too, and none of the three calls in the table
    // creates it.
    std::filesystem::create_directories(Support() + "/SPF");
    row.make();
    const CScannerProfile profile("orvtest", reinterpret_cast<const unsigned char*>(device.data()),
                                  device.size(), Support());
    EXPECT_STREQ(Chosen(profile), device.c_str());
    // One more line naming the file.
    const std::string log = Read(DefaultLog());
    std::size_t found = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      ++found;
    EXPECT_EQ(found, ++lines) << log;
  }
}

TEST_F(ProfileSelectionTest, TheDevicesTextIsDumpedPrivatelyWhenAsked) {
  // This level is 0x90000040, used by the other selection tests, with 0x01000000 added; the dump
  // is expected under it.
  Settings(1, 0x91000040, 1);
  const std::string text = "VERSION\n3\n";
  char folder[MAX_PATH] = {};
  GetTempPath(sizeof folder, folder);
  // The file name is joined on without a separator, so the temporary folder's path has to end with
  // one.
  const std::string dump = std::string(folder) + "SPF_hw.txt";
  {
    const CScannerProfile profile("orvtest", reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size(), "");
  }
  // The dump includes the terminating zero: the text's 10 characters and the zero make 11 bytes,
  // the same size that the log line reports.
  EXPECT_EQ(Read(dump), text + std::string(1, '\0'));
  struct stat info {};
  ASSERT_EQ(::lstat(dump.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(Read(DefaultLog()).find("txt version of SPF data dumped to " + dump + "\n"),
            std::string::npos);
  EXPECT_NE(Read(DefaultLog()).find("using ISPF data: version 3.000000, size 11\n"),
            std::string::npos);

  // A link in its place is not written through.
  const std::string target = fFolder.Path() + "/target";
  // The first load left a real dump, which must be removed before a link can take its name. The
  // profile itself must still load when the dump cannot be written.
  std::ofstream(target) << "";
  std::filesystem::remove(dump);
  std::filesystem::create_symlink(target, dump);
  {
    const CScannerProfile profile("orvtest", reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size(), "");
    EXPECT_STREQ(profile.Text(), text.c_str());
  }
  EXPECT_EQ(Read(target), "");
}

}  // namespace

namespace {

TEST_F(ProfileTest, TheSimulatedScannersPackedProfileHasItsSections) {
  // With no device text the packed file is the only source, so its unpacking is covered as well as
  // the lookups.
  const CScannerProfile profile("orvsvScanSim", nullptr, 0, ORV_SIM_SCANWISE);
  double version = 0;
  ASSERT_TRUE(profile.ParseScannerProfile("VERSION", "", &version, 1));
  EXPECT_EQ(version, 1.5);
  // The first and the last element are checked, which shows that the values fill the array to its
  // end. The comparison is exact, so the parser must arrive at the same double as the literal.
  double fb[9] = {};
  ASSERT_TRUE(profile.ParseScannerProfile("FB", "", fb, 9));
  EXPECT_EQ(fb[0], 1.02);
  EXPECT_EQ(fb[8], 1.04);
  double areas[11] = {};
  ASSERT_TRUE(profile.ParseScannerProfile("EXCLUSION_AREAS", "", areas, 11));
  EXPECT_EQ(areas[0], 2);
  EXPECT_EQ(areas[10], 2550);
  char rcf[5000];
  unsigned long length = 0;
  // The buffer is not initialised, so the test has to stop here if the block is not found. The
  // string below is built from the returned length and does not depend on the terminating zero.
  ASSERT_TRUE(profile.ParseScannerProfileRaw("RCF", rcf, sizeof rcf, &length));
  EXPECT_EQ(std::string(rcf, length), "[finding]\r\nthreshold=12\r\nmargin=3\r\n");
}

}  // namespace

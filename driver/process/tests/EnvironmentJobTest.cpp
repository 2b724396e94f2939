#include "TestSupport.h"
#include "driver/process/AEnvironment.h"
#include "driver/process/AJob.h"
#include "driver/process/AParamHolder.h"
#include "platform/orvutils/AOrvException.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

std::vector<std::string> Entries(const char** vector) {
  AParamHolder holder(vector);
  std::vector<std::string> entries;
  for (size_t i = 0; i < holder.size(); ++i) entries.emplace_back(holder.get()[i]);
  return entries;
}

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::SetCupsEnvironment(); }
};

// Each required variable, left out alone, fails with its own message; the
// first missing one in table order wins.
TEST_F(EnvironmentTest, MissingRequiredVariables) {
  struct Case {
    std::vector<const char*> unset;
    const char* message;
  };
  const Case cases[] = {
      {{"LANG"}, "no Language set"},
      {{"PPD"}, "no Master PPD URL set"},
      {{"CUPS_SERVERROOT"}, "no CUPS Root Dir URL set"},
      {{"TMPDIR"}, "no CUPS Temp Dir URL set"},
      {{"CUPS_DATADIR"}, "no CUPS Data Dir URL set"},
      {{"CUPS_SERVER"}, "no CUPS Server Host Name set"},
      {{"CONTENT_TYPE"}, "no Content Type set"},
      {{"PRINTER"}, "no Queue Name set"},
      {{"DEVICE_URI"}, "no Device URI set"},
      {{"DEVICE_URI", "LANG"}, "no Language set"},
  };
  for (const Case& c : cases) {
    testsupport::SetCupsEnvironment();
    for (const char* name : c.unset) ::unsetenv(name);
    try {
      AEnvironment environment;
      ADD_FAILURE() << c.message;
    } catch (const AOrvNotReadyException& e) {
      EXPECT_STREQ(c.message, e.what());
    }
  }
}

TEST_F(EnvironmentTest, OptionalVariablesAndTheirDefaults) {
  // Neither CLASS, CLASSIFICATION, CUPS_FONTPATH nor CFProcessPath is set.
  AEnvironment environment;
  EXPECT_TRUE(environment.GetClassName().IsEmpty());
  EXPECT_TRUE(environment.GetCUPSFontDirPath().IsEmpty());
  // The executable's own path stands in for CFProcessPath.
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  EXPECT_STREQ(self, environment.GetExecutablePath().GetCString());
  EXPECT_EQ(8631, environment.GetIPPPortNumber());
}

TEST_F(EnvironmentTest, ValueParsing) {
  struct Case {
    const char* charset;
    const char* port;
    const char* lang;
    const char* encodingName;
    long expectedPort;
    const char* expectedLang;
  };
  const Case cases[] = {
      {"utf-8", "8631", "=de", "UTF-8", 8631, "de"},
      {"unknown-set", "", "==de", "UTF-8", ippPort(), "=de"},
      {"ISO-8859-1", "abc", "fr", "ISO-8859-1", ippPort(), "fr"},
      {nullptr, "631x", "en", "UTF-8", 631, "en"},
      {"UTF-8", "-5", "en", "UTF-8", -5, "en"},
      // Names are ASCII whatever the charset; the environment's texts
      // cannot be wide, so they are read as UTF-8 then.
      {"utf-16", "8631", "en", "UTF-16", 8631, "en"},
      {"utf-16be", "8631", "de", "UTF-16BE", 8631, "de"},
      {"utf-16le", "8631", "fr", "UTF-16LE", 8631, "fr"},
      {"utf-32", "8631", "en", "UTF-32", 8631, "en"},
  };
  for (const Case& c : cases) {
    if (c.charset)
      ::setenv("CHARSET", c.charset, 1);
    else
      ::unsetenv("CHARSET");
    ::setenv("IPP_PORT", c.port, 1);
    ::setenv("LANG", c.lang, 1);
    AEnvironment environment;
    EXPECT_STREQ(c.encodingName, environment.GetEncodingName().GetCString());
    EXPECT_EQ(c.expectedPort, environment.GetIPPPortNumber()) << c.port;
    EXPECT_STREQ(c.expectedLang, environment.GetLanguage().GetCString());
    EXPECT_STREQ("queue1", environment.GetQueueName().GetCString()) << c.charset;
    // A child gets the same variables back.
    const std::vector<std::string> child = Entries(environment.GetEnvironment(false));
    EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "PRINTER=queue1")) << c.charset;
  }
}

TEST_F(EnvironmentTest, ChildEnvironmentInTableOrder) {
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ::setenv("TZ", "", 1);
  ::setenv("CLASS", "group", 1);
  AEnvironment environment;
  environment.SetExecutablePath(AOrvString("/usr/lib/cups/filter/child"));
  const std::vector<std::string> expected = {
      "CHARSET=UTF-8",
      "LANG=en.UTF-8",
      "PPD=/tmp/orv-process-test/q.ppd",
      "CUPS_SERVERROOT=/etc/cups",
      "TMPDIR=/tmp",
      "CUPS_DATADIR=/usr/share/cups",
      "CUPS_SERVER=/run/cups/cups.sock",
      "IPP_PORT=8631",
      "CONTENT_TYPE=application/pdf",
      "PRINTER=queue1",
      "CLASS=group",
      "DEVICE_URI=smb://alice:secret@host/queue",
      "CFProcessPath=/usr/lib/cups/filter/child",
  };
  EXPECT_EQ(expected, Entries(environment.GetEnvironment(false)));
  std::vector<std::string> withOthers = expected;
  withOthers.push_back("PATH=/usr/bin:/bin");  // TZ is empty: left out
  EXPECT_EQ(withOthers, Entries(environment.GetEnvironment(true)));
}

TEST_F(EnvironmentTest, CopiesAreIndependent) {
  AEnvironment first;
  AEnvironment second(first);
  second.SetQueueName(AOrvString("other"));
  EXPECT_STREQ("queue1", first.GetQueueName().GetCString());
  first.swap(second);
  EXPECT_STREQ("other", first.GetQueueName().GetCString());
}

// Without a scheduler the queue's PPD is opened where PPD names it, and is
// left there.
TEST_F(EnvironmentTest, CompiledPPDWithoutAScheduler) {
  ::setenv("CUPS_SERVER", "/nonexistent/socket", 1);
  const testsupport::TempFolder folder("orv-process-files");
  const std::string ppd = folder.PathOf("q.ppd");
  ::setenv("PPD", ppd.c_str(), 1);
  EXPECT_EQ(nullptr, AEnvironment().GetCompiledPPD());  // no file yet
  {
    std::ofstream file(ppd);
    file << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
            "*PCFileName: \"Q.PPD\"\n*Manufacturer: \"Orv\"\n*Product: \"(Q)\"\n"
            "*ModelName: \"Orv Q\"\n*NickName: \"Orv Q\"\n*ShortNickName: \"Orv Q\"\n";
  }
  AEnvironment environment;
  ppd_file_t* opened = environment.GetCompiledPPD();
  ASSERT_NE(nullptr, opened);
  EXPECT_STREQ("Orv Q", opened->modelname);
  EXPECT_EQ(opened, environment.GetCompiledPPD());
  EXPECT_NE(0u, testsupport::ModeOf(ppd));  // still there
}

TEST_F(EnvironmentTest, JobArgumentsAndValidation) {
  struct Case {
    std::vector<const char*> argv;  // without the terminating null
    int argc;                       // -1: the size of argv
    const char* error;              // null: valid
  };
  const Case cases[] = {
      {{"p", "42", "alice", "title", "1", "a=b"}, -1, nullptr},
      {{"p", "42", "alice", "title", "1", "a=b", "/tmp/f"}, -1, nullptr},
      {{"p", "42", "alice", "title", "1", ""}, 0, nullptr},
      {{"p", "42", "alice", "title", "-2", ""}, -1, nullptr},
      {{"p", "42", "alice", "title", "1"},
       -1,
       "Usage: printer-id jobId userName jobTitle copies options [file]"},
      {{"p", "42", "alice", "title", "1", "", "/f", "x"},
       -1,
       "Usage: printer-id jobId userName jobTitle copies options [file]"},
      {{"p", "42", "alice", "title", "1", "", ""},
       -1,
       "'AJob::AJob()' - job file is not a valid file url"},
      {{"p", "x42", "alice", "title", "1", ""}, -1, "'AJob::Validate()' - invalid Job Id"},
      {{"p", "-5", "alice", "title", "1", ""}, -1, "'AJob::Validate()' - invalid Job Id"},
      {{"p", "0", "alice", "title", "1", ""}, -1, "'AJob::Validate()' - invalid Job Id"},
      {{"p", "2147483647", "alice", "title", "1", ""}, -1, nullptr},
      {{"p", "2147483648", "alice", "title", "1", ""}, -1, "'AJob::Validate()' - invalid Job Id"},
      {{"p", "99999999999999999999", "alice", "title", "1", ""},
       -1,
       "'AJob::Validate()' - invalid Job Id"},
      {{"p", "42", "", "", "1", ""}, -1, "'AJob::Validate()' - invalid User Name"},
      {{"p", "42", "alice", "", "1", ""}, -1, "'AJob::Validate()' - invalid Job Title"},
      {{"p", "42", "alice", "title", "0", ""}, -1, "'AJob::Validate()' - invalid Copies"},
      {{"p", "42", "alice", "title", "many", ""}, -1, "'AJob::Validate()' - invalid Copies"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    const int argc = c.argc < 0 ? static_cast<int>(c.argv.size()) : c.argc;
    try {
      AJob job(argv.data(), argc);
      EXPECT_EQ(nullptr, c.error) << c.error;
      const std::vector<std::string> args = Entries(job.GetArguments());
      ASSERT_EQ(c.argv.size(), args.size());
      EXPECT_EQ("queue1", args[0]);  // the queue, not argv[0]
      for (size_t i = 1; i < 5; ++i) EXPECT_EQ(c.argv[i], args[i]);
    } catch (const AOrvException& e) {
      ASSERT_NE(nullptr, c.error) << e.what();
      EXPECT_STREQ(c.error, e.what());
    }
  }
}

TEST_F(EnvironmentTest, JobCopiesAreIndependentAndRevalidate) {
  const char* argv[] = {"p", "7", "bob", "t", "1", "PageSize=A4", "/tmp/in.pdf", nullptr};
  AJob job(argv, 7);
  AJob copy(job);
  copy.SetJobFilePath(AOrvString(""));
  EXPECT_STREQ("/tmp/in.pdf", job.GetJobFilePath().GetCString());
  EXPECT_EQ(6u, Entries(copy.GetArguments()).size());
  copy.SetJobTitle(AOrvString(""));
  EXPECT_THROW(copy.GetArguments(), AOrvNotReadyException);
}

TEST(ParamHolder, ArraysAndDump) {
  AParamHolder none(0UL);
  EXPECT_EQ(nullptr, none.get());
  AParamHolder slots(3UL);
  EXPECT_EQ(0u, slots.size());
  std::ostringstream dumped;
  slots.Dump(dumped, "argv");
  EXPECT_EQ("", dumped.str());

  const char* two[] = {"a", ""};
  AParamHolder holder;
  holder.append(two, 2);
  holder.append(nullptr, 5);  // spare room only
  EXPECT_EQ(2u, holder.size());
  const char* more[] = {"c"};
  holder.append(more, 1);
  EXPECT_EQ(3u, holder.size());
  AParamHolder copy(holder);
  holder.reset();
  std::ostringstream named, plain;
  copy.Dump(named, "envp");
  copy.Dump(plain, nullptr);
  EXPECT_EQ("envp[0]=\"a\"\nenvp[1]=\"\"\nenvp[2]=\"c\"\n", named.str());
  EXPECT_EQ("a\n\nc\n", plain.str());
  const char** released = copy.release();
  EXPECT_EQ(nullptr, copy.get());
  AParamHolder again(released);
  EXPECT_STREQ("c", again.get()[2]);
}

}  // namespace

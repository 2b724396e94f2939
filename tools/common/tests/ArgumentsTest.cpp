// The tools' option table: values, flags, repeated options, words, and each
// fault with the word it names; the usage error's text and status.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/Arguments.h"

namespace {

using orv::tools::Arguments;
using orv::tools::Fault;

// One command line through a table that has every kind of option the tools
// use; what it took, as one line of text.
struct Taken {
  std::string method = "-";
  std::optional<std::string> table;
  std::vector<std::string> whites;
  bool seed = false, discover = false;
  std::string width = "-";
  std::vector<std::string> words;

  Fault Parse(const std::vector<std::string>& line, const char* prefix, bool takesWords) {
    Arguments arguments(prefix);
    arguments.Text("--method", method)
        .Text("--table", table)
        .Once()
        .Texts("--white", whites)
        .Flag("--white-seed", seed)
        .Flag("--discover", discover)
        .Once()
        .Value("--width", [this](const std::string& value) -> std::string {
          if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return "--width is a number";
          width = value;
          return {};
        });
    if (takesWords) {
      arguments.Words([this](const std::string& word) -> std::string {
        if (words.size() == 2) return "two words at most";
        words.push_back(word);
        return {};
      });
    }
    return arguments.Parse(line);
  }
  std::string Text() const {
    std::string text = "method=" + method + " table=" + table.value_or("-") + " whites=";
    for (const std::string& w : whites) text += w + ";";
    text += std::string(" seed=") + (seed ? "1" : "0") + " discover=" + (discover ? "1" : "0") +
            " width=" + width + " words=";
    for (const std::string& w : words) text += w + ";";
    return text;
  }
};

TEST(ToolArguments, Table) {
  struct Row {
    std::vector<std::string> line;
    const char* prefix;
    bool takesWords;
    Fault::Kind kind;
    const char* word;
    const char* message;
    const char* taken;  // what was taken up to the fault
  };
  const char* const kNothing = "method=- table=- whites= seed=0 discover=0 width=- words=";
  const Row rows[] = {
      {{}, "-", true, Fault::kNone, "", "", kNothing},
      // Values, flags and words, in any order; a value is the next word
      // whatever it looks like.
      {{"in", "--method", "9", "--white-seed", "--width", "8", "out"},
       "-",
       true,
       Fault::kNone,
       "",
       "",
       "method=9 table=- whites= seed=1 discover=0 width=8 words=in;out;"},
      {{"--method", "--width", "--table", "-", "--white", ""},
       "-",
       false,
       Fault::kNone,
       "",
       "",
       "method=--width table=- whites=; seed=0 discover=0 width=- words="},
      // Repeated: the last value counts, a list takes each, a flag stays
      // set; an option given once only refuses a second.
      {{"--method", "2", "--method", "tamsel", "--white", "a", "--white", "b", "--white-seed",
        "--white-seed"},
       "-",
       false,
       Fault::kNone,
       "",
       "",
       "method=tamsel table=- whites=a;b; seed=1 discover=0 width=- words="},
      {{"--table", "T", "--table", "U"},
       "-",
       false,
       Fault::kRepeated,
       "--table",
       "--table is given twice",
       "method=- table=T whites= seed=0 discover=0 width=- words="},
      {{"--discover", "--discover"},
       "-",
       false,
       Fault::kRepeated,
       "--discover",
       "--discover is given twice",
       "method=- table=- whites= seed=0 discover=1 width=- words="},
      // A value missing at the end.
      {{"--white-seed", "--width"},
       "-",
       true,
       Fault::kNoValue,
       "--width",
       "--width needs a value",
       "method=- table=- whites= seed=1 discover=0 width=- words="},
      {{"--table"}, "-", true, Fault::kNoValue, "--table", "--table needs a value", kNothing},
      // Unknown options: by the prefix; "-" alone is a word; "--" ends
      // nothing, it is an unknown option; a flag given a value.
      {{"--colour", "x"},
       "-",
       true,
       Fault::kUnknown,
       "--colour",
       "unknown option --colour",
       kNothing},
      {{"a", "-v"},
       "-",
       true,
       Fault::kUnknown,
       "-v",
       "unknown option -v",
       "method=- table=- whites= seed=0 discover=0 width=- words=a;"},
      {{"-", "in"},
       "-",
       true,
       Fault::kNone,
       "",
       "",
       "method=- table=- whites= seed=0 discover=0 width=- words=-;in;"},
      {{"-", "-v"},
       "--",
       true,
       Fault::kNone,
       "",
       "",
       "method=- table=- whites= seed=0 discover=0 width=- words=-;-v;"},
      {{"--", "in"}, "-", true, Fault::kUnknown, "--", "unknown option --", kNothing},
      {{"--", "in"}, "--", true, Fault::kUnknown, "--", "unknown option --", kNothing},
      {{"--white-seed=1"},
       "-",
       true,
       Fault::kUnknown,
       "--white-seed=1",
       "unknown option --white-seed=1",
       kNothing},
      {{"--Method", "9"},
       "-",
       true,
       Fault::kUnknown,
       "--Method",
       "unknown option --Method",
       kNothing},
      // Without a taker of words every word is an unknown option.
      {{"in"}, "-", false, Fault::kUnknown, "in", "unknown option in", kNothing},
      {{"-"}, "-", false, Fault::kUnknown, "-", "unknown option -", kNothing},
      // A taker's refusal, named by the option; nothing after it is read.
      {{"--width", "8x", "--method", "9"},
       "-",
       true,
       Fault::kRefused,
       "--width",
       "--width is a number",
       kNothing},
      {{"a", "b", "c", "--method", "9"},
       "-",
       true,
       Fault::kRefused,
       "c",
       "two words at most",
       "method=- table=- whites= seed=0 discover=0 width=- words=a;b;"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& w : row.line) line += w + " ";
    SCOPED_TRACE(line + "(prefix " + row.prefix + ")");
    Taken taken;
    const Fault fault = taken.Parse(row.line, row.prefix, row.takesWords);
    EXPECT_EQ(fault.kind, row.kind);
    EXPECT_EQ(bool(fault), row.kind != Fault::kNone);
    EXPECT_EQ(fault.word, row.word);
    EXPECT_EQ(fault.message, row.message);
    EXPECT_EQ(taken.Text(), row.taken);
  }
}

TEST(ToolArguments, AUsageErrorSaysWhatAndHowAndExits2) {
  const orv::tools::Usage usage{"orv-tool", "usage: orv-tool --in FILE\n       orv-tool --list\n"};
  std::ostringstream err;
  EXPECT_EQ(usage.Refuse(err, "unknown option --x"), 2);
  EXPECT_EQ(err.str(),
            "orv-tool: unknown option --x\nusage: orv-tool --in FILE\n       orv-tool --list\n");
  std::ostringstream bare;
  EXPECT_EQ(usage.Refuse(bare, ""), orv::tools::kUsageStatus);
  EXPECT_EQ(bare.str(), "usage: orv-tool --in FILE\n       orv-tool --list\n");
}

}  // namespace

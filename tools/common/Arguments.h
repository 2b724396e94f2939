#pragma once
// The command lines of the developer tools (tools/*): a table of the
// options a tool takes, the words that are no option, and the usage error
// every tool ends a wrong command line with (exit status 2).
//
//   std::string source;
//   bool preview = false;
//   orv::tools::Arguments arguments;
//   arguments.Text("--source", source).Flag("--preview", preview);
//   if (const orv::tools::Fault fault = arguments.Parse(words))
//     return kUsage.Refuse(std::cerr, fault.message);
//
// Options have long names only, each given as a word of its own ("--width
// 8", never "--width=8"); a value is the next word whatever it looks like.
// "--" is no end of the options: it is an option word like any other.
// The variables the takers write must outlive Parse.

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orv::tools {

// The exit status of a wrong command line, in every tool.
inline constexpr int kUsageStatus = 2;

// A tool's usage text and its usage error.
struct Usage {
  const char* tool;  // the program's name: "orv-scan"
  const char* text;  // "usage: orv-scan ...", each line ending in a newline

  // Writes "<tool>: <message>" (no such line when `message` is empty) and
  // the usage text to `err`; gives kUsageStatus.
  int Refuse(std::ostream& err, const std::string& message) const;
};

// What is wrong with a command line: the first fault Parse met.
struct Fault {
  enum Kind {
    kNone,
    kUnknown,   // a word that is no option of the table, or a word where no word is taken
    kNoValue,   // an option that takes a value ends the command line
    kRepeated,  // an option given once already that may be given once only
    kRefused,   // a taker refused the value or the word
  };
  Kind kind = kNone;
  std::string word;     // the option or the word at fault
  std::string message;  // "unknown option W", "W needs a value", "W is given twice", or the taker's

  explicit operator bool() const { return kind != kNone; }
};

class Arguments {
 public:
  // Takes a value or a word: empty when taken, else why not (the fault's
  // message).
  using Take = std::function<std::string(const std::string&)>;

  // A word that is no option of the table is an option word, and so an
  // unknown option, when it starts with `prefix` and is not "-" alone (the
  // usual name of standard input); any other is a word for the Words taker.
  explicit Arguments(std::string prefix = "-") : fPrefix(std::move(prefix)) {}

  // `NAME VALUE`: take(VALUE).
  Arguments& Value(const char* name, Take take);
  // `NAME` alone sets `out`.
  Arguments& Flag(const char* name, bool& out);
  // `NAME VALUE` into `out` (a std::string or a std::optional of one); the
  // last one given counts.
  template <class T>
  Arguments& Text(const char* name, T& out) {
    return Value(name, [&out](const std::string& value) {
      out = value;
      return std::string();
    });
  }
  // `NAME VALUE` as often as given, each value added to `out`.
  Arguments& Texts(const char* name, std::vector<std::string>& out);
  // The option added last may be given once: a second one is a fault.
  Arguments& Once();

  // The words that are no option words, in their order: take(WORD).
  // Without it every such word is an unknown option.
  Arguments& Words(Take take);
  // Every such word added to `out`.
  Arguments& Words(std::vector<std::string>& out);

  // Reads `words` (the program's name not among them) in order, handing
  // each option's value and each word to its taker; stops at the first
  // fault and gives it, or no fault when every word was taken.
  Fault Parse(const std::vector<std::string>& words) const;

 private:
  struct Option {
    std::string name;
    bool valued;
    bool once;
    Take take;
  };
  bool IsOptionWord(const std::string& word) const;

  std::string fPrefix;
  std::vector<Option> fOptions;
  Take fWords;
};

}  // namespace orv::tools

// Arbitrary keywords, options, values and translations go through records,
// UIs and groups.  Each element is refused with an error or written; what is
// written opens with libcups, has no line over 255 bytes, and reads back as
// given.

#include <cups/ppd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/ppd/model/PPDCommit.h"
#include "driver/ppd/model/PPDStructure.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using com_orv_cups_tessel1_util_1_0::AOrvString;
using namespace PPD;

namespace {

struct Expected {
  enum Kind { kAttribute, kChoice } kind;
  std::string keyword, option, value, text;
};

// Text of valid UTF-8 only (the model's strings are Unicode).
std::string Field(const std::vector<std::string>& fields, std::size_t i) {
  std::string f = i < fields.size() ? fields[i] : std::string();
  AOrvString probe;
  try {
    probe = AOrvString(f.c_str());
  } catch (...) {
    return "x";
  }
  return probe.GetCString();
}

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "ppd_writer_fuzzer: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 1) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  std::ostringstream out;
  AStreamWarningsProxy sink(true);
  sink.SetQuiet(true);
  sink.SetWriteStream(out);
  sink << "*PPD-Adobe: \"4.3\"\n";
  std::vector<Expected> expected;
  std::map<std::string, int> uiKeywords;
  static const int stderrSaved = dup(2);
  FILE* devnull = std::fopen("/dev/null", "w");
  dup2(fileno(devnull), 2);

  for (std::size_t i = 0; i + 4 < fields.size() + 4; i += 5) {
    int kind = Field(fields, i).empty() ? 0 : static_cast<unsigned char>(fields[i][0]) % 4;
    // Keywords of the fuzzer's own namespace: never a structural keyword of
    // the PPD syntax.
    std::string keyword = "X" + Field(fields, i + 1);
    std::string option = Field(fields, i + 2);
    std::string value = Field(fields, i + 3);
    std::string text = Field(fields, i + 4);
    AOption opt(AOrvString(option.c_str()), ATranslationHolder(AOrvString(text.c_str())));
    if (kind == 0 || kind == 1) {
      AKeyWordRecorder recorder(keyword.c_str());
      if (kind == 0) {
        recorder.CreateNextMain(AInvocationValue(value.c_str()), opt);
      } else {
        recorder.CreateNextMain(AQuotedValue(value.c_str()), opt);
      }
      if (Commit(sink, recorder) && !option.empty()) {
        AQuotedValue quoted(value.c_str());
        expected.push_back({Expected::kAttribute, keyword, option,
                            kind == 0 ? value : std::string(quoted.GetText().GetCString()),
                            opt.GetTranslation().Localize(sink, AOrvString()).GetCString()});
      }
    } else {
      AUI ui(AOption(AOrvString(keyword.c_str()), ATranslationHolder(AOrvString(text.c_str()))),
             kind == 2 ? AUI::kAutoType : AUI::kPickMany);
      ui.CreateNextMain(AInvocationValue(value.c_str()), opt, true);
      bool written;
      if (kind == 3) {
        AGroup group(AStringValue(("G" + Field(fields, i + 1)).c_str(),
                                  ATranslationHolder(AOrvString(text.c_str()))));
        AUI& inGroup = group.CreateNextUI(
            AOption(AOrvString(keyword.c_str()), ATranslationHolder(AOrvString(text.c_str()))),
            AUI::kPickMany);
        inGroup.CreateNextMain(AInvocationValue(value.c_str()), opt, true);
        written = Commit(sink, group);
      } else {
        written = Commit(sink, ui);
      }
      if (written) {
        ++uiKeywords[Folded(keyword)];
      }
      if (written && !option.empty()) {
        expected.push_back({Expected::kChoice, keyword, option, value,
                            opt.GetTranslation().Localize(sink, AOrvString()).GetCString()});
      }
    }
  }
  sink.Flush(true);
  dup2(stderrSaved, 2);
  std::fclose(devnull);

  std::string document = out.str();
  std::size_t start = 0;
  while (start < document.size()) {
    std::size_t end = document.find('\n', start);
    Check(end != std::string::npos, "unterminated line");
    Check(end - start <= 255, "line over 255 bytes");
    start = end + 1;
  }
  char path[] = "/tmp/ppd-writer-fuzzer-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  Check(write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size()),
        "temporary file");
  close(fd);
  ppd_file_t* ppd = ppdOpenFile(path);
  unlink(path);
  if (ppd == nullptr) {
    std::fprintf(stderr, "%s\n---\n%s", ppdErrorString(ppdLastError(nullptr)), document.c_str());
  }
  Check(ppd != nullptr, "ppdOpenFile refused the document");
  for (const Expected& e : expected) {
    if (e.kind == Expected::kAttribute) {
      // The same keyword and option may be written more than once.
      bool found = false;
      for (ppd_attr_t* attr = ppdFindAttr(ppd, e.keyword.c_str(), e.option.c_str());
           attr != nullptr && !found;
           attr = ppdFindNextAttr(ppd, e.keyword.c_str(), e.option.c_str())) {
        found = e.value == (attr->value != nullptr ? attr->value : "") &&
                (e.text == attr->text || (e.text.empty() && e.option == attr->text));
      }
      Check(found, "attribute not read back");
    } else {
      ppd_option_t* option = ppdFindOption(ppd, e.keyword.c_str());
      Check(option != nullptr, "option not found");
      bool found = false;
      for (int i = 0; i < option->num_choices && !found; ++i) {
        found = e.option == option->choices[i].choice &&
                e.value == (option->choices[i].code != nullptr ? option->choices[i].code : "");
      }
      // A keyword written as several UIs keeps the choices of the first.
      // (libcups compares option keywords without letter case)
      bool repeated = uiKeywords[Folded(e.keyword)] > 1;
      Check(found || repeated, "choice not read back");
    }
  }
  ppdClose(ppd);
  return 0;
}

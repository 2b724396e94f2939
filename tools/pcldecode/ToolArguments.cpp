/*
 * Parses a mode's command line from a table of options, and holds the input and exit helpers that
 * go with it. Count, Text, Texts and Flag each add an entry whose function stores into the
 * caller's variable, and return the object so that calls can be chained. Parse then matches the
 * words against that table, so the options must be named before it runs and their variables must
 * still exist.
 */
#include "tools/pcldecode/ToolArguments.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace pcldecode {

ToolArguments& ToolArguments::Count(const char* name, std::size_t& out) {
  fOptions.push_back({name,
                      [&out](const char* text) {
                        char* end = nullptr;
                        unsigned long long const value = std::strtoull(text, &end, 10);
                        // The zero test also catches an empty text, which strtoull reads as 0 with
                        // nothing left over. A number too big for the type comes back as its
                        // maximum and fails the upper limit.
                        if (*end != '\0' || value == 0 || value > (1u << 24)) return false;
                        out = static_cast<std::size_t>(value);
                        return true;
                      },
                      true});
  return *this;
}

ToolArguments& ToolArguments::Text(const char* name, std::string& out) {
  fOptions.push_back({name,
                      [&out](const char* text) {
                        out = text;
                        return true;
                      },
                      true});
  return *this;
}

ToolArguments& ToolArguments::Texts(const char* name, std::vector<std::string>& out) {
  fOptions.push_back({name,
                      [&out](const char* text) {
                        // Appends where Text overwrites, so the order on the command line is kept.
                        out.emplace_back(text);
                        return true;
                      },
                      true});
  return *this;
}

ToolArguments& ToolArguments::Flag(const char* name, bool& out) {
  fOptions.push_back({name,
                      [&out](const char*) {
                        out = true;
                        return true;
                      },
                      false});
  // Not valued: Parse passes null and leaves the next word alone.
  return *this;
}

bool ToolArguments::Parse(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    std::string const arg = argv[i];
    bool taken = false;
    for (const AOption& option : fOptions) {
      // An option that lacks its value counts as no match, so a final "--width" falls through to
      // the "--" test below and is refused.
      if (option.name != arg || (option.valued && i + 1 >= argc)) continue;
      // Advancing i consumes the value, which is therefore not checked for a leading "--" or
      // mistaken for the FILE. Values stored before a failure stay stored.
      if (!option.take(option.valued ? argv[++i] : nullptr)) return false;
      taken = true;
      break;
    }
    if (taken) continue;
    if (fPath != nullptr || arg.rfind("--", 0) == 0) return false;
    // Points into argv rather than at a copy, so argv must outlive the use of Path().
    fPath = argv[i];
  }
  return true;
}

std::optional<std::string> ReadInput(const char* path) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != nullptr) {
    file.open(path, std::ios::binary);
    if (!file) {
      Fail(std::string("cannot open ") + path);
      return std::nullopt;
    }
    in = &file;
  }
  return std::string((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
}

int Fail(const std::string& what) {
  std::cerr << "orv-pcldecode: " << what << "\n";
  return 1;
}

int Finish(int status) {
  std::cout.flush();
  return std::cout ? status : 1;
}

}  // namespace pcldecode

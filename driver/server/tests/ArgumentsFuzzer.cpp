// The command lines a client sends: every argument reader, apart from any
// execution (no path is opened).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "driver/server/ServerArguments.h"
#include "driver/server/ServerText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const auto attempt = [&](auto reader) {
    std::istringstream in(line);
    try {
      reader(in);
    } catch (const std::exception&) {
    }
  };
  attempt([](std::istream& in) {
    std::string out;
    while (in) ReadBracketedString(in, out);
  });
  attempt([](std::istream& in) { ReadListArguments(in); });
  attempt([](std::istream& in) { ReadGetJSArguments(in); });
  attempt([](std::istream& in) { ReadGetDPNArguments(in); });
  attempt([](std::istream& in) { ReadDebugArguments(in); });
  attempt([](std::istream& in) { ReadGetAttributeArguments(in); });
  // The start-up options: the line's words as the argument vector.
  std::vector<std::string> words = {"Tessel1", "server"};
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  try {
    ParseServerOptions(static_cast<int>(argv.size()), argv.data());
  } catch (const std::exception&) {
  }
  return 0;
}

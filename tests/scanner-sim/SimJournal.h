// The simulated scanner's journal: one line per call, appended to the file
// named by ORV_SCANNER_SIM_RECORD (none: nothing is written). Lines are
// written whole with one append, so the bundles of the simulator and their
// threads may share the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv_scanner_sim {

class Journal {
 public:
  // The file ORV_SCANNER_SIM_RECORD names now.
  Journal();
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void Write(const std::string& line);

 private:
  int fFile = -1;
};

// Journal text: " key=value" pieces.
std::string Field(const char* key, std::uint64_t value);
std::string Field(const char* key, const std::string& text);  // quoted

// Wide text (NUL-terminated UTF-32 code units, at most `limit` of them) as
// UTF-8, and back.
std::string Utf8(const std::uint32_t* text, std::size_t limit = 4096);
std::vector<std::uint32_t> Utf32(const std::string& text);

}  // namespace orv_scanner_sim

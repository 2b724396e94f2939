#pragma once
// Writing the fields of a record dump: "label = value" lines, flags as
// TRUE or FALSE, one-byte numbers as numbers.

#include <cstdint>
#include <ostream>

namespace orv::scandevice {

inline const char* FlagText(std::uint8_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

class DumpWriter {
 public:
  explicit DumpWriter(std::ostream& out) : fOut(out) {}
  template <typename T>
  DumpWriter& Line(const char* label, T value) {
    fOut << label << value << '\n';
    return *this;
  }
  DumpWriter& Line(const char* label, std::uint8_t value) {
    return Line(label, static_cast<int>(value));
  }
  DumpWriter& Flag(const char* label, std::uint8_t value) { return Line(label, FlagText(value)); }
  std::ostream& Out() { return fOut; }

 private:
  std::ostream& fOut;
};

}  // namespace orv::scandevice

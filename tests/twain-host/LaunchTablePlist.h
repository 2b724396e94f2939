#pragma once
// Property lists of the data source's tests: the launch table (one row,
// 'ovSc' as `program` with `arguments`, docs/launching.md) and the text of
// a <data> element.

#include <cstdint>
#include <string>
#include <vector>

namespace orv_test {

inline std::string LaunchTablePlist(const std::string& program,
                                    const std::vector<std::string>& arguments = {}) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>Applications</key><array><dict><key>creator</key><string>ovSc</string>"
      "<key>program</key><string>" +
      program + "</string><key>arguments</key><array>";
  for (const std::string& a : arguments) text += "<string>" + a + "</string>";
  return text + "</array></dict></array></dict></plist>\n";
}

// Base64, as a property list's <data> holds bytes.
inline std::string PlistData(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = std::uint32_t(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

}  // namespace orv_test

#pragma once
// The launch table of the data source's tests: one row, 'ovSc' as
// `program` with `arguments` (docs/launching.md).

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

}  // namespace orv_test

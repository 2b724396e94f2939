#pragma once
// The variables cupsd gives a filter, for tests that run one in their own
// process or set a child's environment from them.

#include <string>
#include <utility>
#include <vector>

namespace orv_test {

// A filter of queue "queue1" printing a PDF with `ppd` to `deviceURI`
// (CUPS_FONTPATH and CFProcessPath are never set on Linux).
inline std::vector<std::pair<const char*, std::string>> CupsJobVariables(
    const std::string& ppd, const std::string& deviceURI) {
  return {{"CHARSET", "utf-8"},
          {"LANG", "en.UTF-8"},
          {"PPD", ppd},
          {"CUPS_SERVERROOT", "/etc/cups"},
          {"TMPDIR", "/tmp"},
          {"CUPS_DATADIR", "/usr/share/cups"},
          {"CUPS_SERVER", "/run/cups/cups.sock"},
          {"IPP_PORT", "8631"},
          {"CONTENT_TYPE", "application/pdf"},
          {"PRINTER", "queue1"},
          {"DEVICE_URI", deviceURI}};
}

}  // namespace orv_test

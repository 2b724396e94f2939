// Error sheets.
#include "scanner/ui/ErrorHandling.h"

#include <cstdio>
#include <utility>

#include "platform/appkit/NSAlert.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/NibPanel.h"

namespace {

// Engine code → message number.
constexpr std::pair<std::int32_t, std::int32_t> kMessages[] = {
    {2, 1},   {3, 2},   {4, 4},   {5, 6},   {6, 48},  {7, 8},   {8, 10},  {9, 10},
    {10, 37}, {11, 11}, {21, 11}, {12, 14}, {13, 21}, {14, 27}, {15, 28}, {16, 29},
    {17, 30}, {18, 31}, {75, 35}, {19, 20}, {20, 20}, {22, 26}, {23, 26}, {24, 13},
    {26, 15}, {27, 16}, {28, 49}, {29, 17}, {30, 18}, {31, 19}, {32, 23}, {33, 24},
    {34, 25}, {35, 50}, {39, 52}, {40, 53}, {70, 43}, {71, 41},
};
// Any unlisted code gets this number, so an unknown engine error still brings up a sheet.
constexpr std::int32_t kOtherMessage = 44;

std::string Localized(const std::string& key, const char* table) {
  return ScanwiseLocalized(key, table);
}

// Both display methods end here. The title and message must arrive ready to show, since only the
// OK label is looked up in this function.
void Begin(const std::string& title, const std::string& message,
           const std::shared_ptr<NSWindow>& window) {
  NSBeep();
  NSBeginAlertSheet(title, Localized("OK", "Display"), "", "", window,
                    &ErrorHandling::GenericSheetAnswer, message);
}

}  // namespace

// A linear search of the table. Several codes may share a message: 8 and 9 both give 10, while 6
// gives 48.
std::int32_t ErrorHandling::ConvertErrorNumber(std::int32_t code) {
  for (const auto& [engine, message] : kMessages) {
    if (engine == code) return message;
  }
  return kOtherMessage;
}

void ErrorHandling::DisplayErrorErrorIdentifier(const std::shared_ptr<NSWindow>& window,
                                                std::int32_t code, const char* key) {
  // A key takes precedence and the code is then ignored. Code 5 without a key gives message 6,
  // hence the text "Err06"; an unlisted code gives "Err44".
  std::string messageKey, titleKey = "Error";
  if (key != nullptr) {
    messageKey = key;
    if (messageKey == "Err51") titleKey = "Warning";
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "Err%02d", int(ConvertErrorNumber(code)));
    messageKey = text;
  }
  Begin(Localized(titleKey, "Error"), Localized(messageKey, "Error"), window);
}

// The text is shown as given, with no lookup; only the title is localized.
void ErrorHandling::DisplayErrorStringInWindow(const std::string& text,
                                               const std::shared_ptr<NSWindow>& window) {
  Begin(Localized("Error", "Error"), text, window);
}

// Called when a sheet made by Begin ends. The notification carries no object, so an observer
// learns that an error sheet closed but not which one.
void ErrorHandling::GenericSheetAnswer(NSWindow&, int) {
  NSNotificationCenter::DefaultCenter().PostNotificationName("ErrorMessageClosedNotification",
                                                             nullptr);
}

#pragma once
// Errors as alert sheets on a window: the engine's codes by their message
// numbers ("Err%02d" of table "Error"), the flows' keys, and ready texts.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"

class ErrorHandling {
 public:
  // The message number of an engine error code (44 for a code not listed).
  static std::int32_t ConvertErrorNumber(std::int32_t code);
  // Beeps and shows the sheet: with a key, its text (titled "Warning" for
  // "Err51", else "Error"); without, the code's message.
  static void DisplayErrorErrorIdentifier(const std::shared_ptr<NSWindow>& window,
                                          std::int32_t code, const char* key);
  static void DisplayErrorStringInWindow(const std::string& text,
                                         const std::shared_ptr<NSWindow>& window);
  // The sheets' end: posts "ErrorMessageClosedNotification".
  static void GenericSheetAnswer(NSWindow& sheet, int returnCode);
};

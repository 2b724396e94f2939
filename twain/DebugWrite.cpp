/*
 * Formats trace lines for triplets and values and writes them to standard error, with one
 * function, Line, as the way out for all of them. The environment is asked at each call, so
 * nothing is stored.
 */
#include "twain/DebugWrite.h"

#include "platform/twain/TwainNames.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace orv::twainsource {

namespace {

// A capability's container: its name, else "container, default value <n>".
std::string ContainerText(TW_UINT16 type) {
  switch (type) {
    case TWON_ARRAY:
      return "TWON_ARRAY";
    case TWON_ENUMERATION:
      return "TWON_ENUMERATION";
    case TWON_ONEVALUE:
      return "TWON_ONEVALUE";
    case TWON_RANGE:
      return "TWON_RANGE";
    default:
      return "container, default value " + std::to_string(type);
  }
}

bool Enabled() { return std::getenv("ORV_TWAIN_DEBUG") != nullptr; }

// The attribute lets the compiler check the arguments against the format.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  if (!Enabled()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut, and the result is terminated in either case.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fprintf(stderr, "twainsource: %s\n", text);
}

}  // namespace

// Passed as an argument and not as the format, so a percent sign in the message is printed as it
// is.
void DebugWrite(const char* message) { Line("%s", message); }

void DebugMessageValue(const char* message, std::uint32_t value) {
  Line("%s, value = 0x%x", message, unsigned(value));
}

void DebugValue(const char* message, std::int32_t value) {
  // The same 32 bits are shown twice: -1 prints as "ffffffff (-1)".
  Line("%s = %0x (%d)", message, unsigned(value), int(value));
}

std::string TripletText(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData) {
  std::string text = twain::TripletLine(DG, DAT, MSG);
  if (DAT == DAT_CAPABILITY && pData != nullptr) {
    const auto* cap = static_cast<const TW_CAPABILITY*>(pData);
    char head[48];
    std::snprintf(head, sizeof(head), "         0x%04x => ", unsigned(cap->Cap));
    text += head;
    text += ContainerText(cap->ConType);
  }
  return text;
}

void DebugWriteTriplet(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData) {
  // Line tests this too; testing first spares building the text when nothing will be written.
  if (!Enabled()) return;
  Line("%s", TripletText(DG, DAT, MSG, pData).c_str());
}

}  // namespace orv::twainsource

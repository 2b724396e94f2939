/*
 * Turns TWAIN codes into text for the debug logs. The macros expand each code list into one switch
 * that answers the spelled name or nullptr; the Text functions put the number in place of a
 * nullptr, and TripletLine joins three such texts.
 */
#include "platform/twain/TwainNames.h"

#include <cstdio>

namespace orv::twain {

namespace {

std::string Printed(const char* format, unsigned value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Each name is a switch over its list: two codes of one value in a list do
// not compile.
#define ORV_TWAIN_NAME(name, value) \
  case value:                       \
    return #name;
// With the state list, X(STATE_DSOPEN, 40) becomes case 40, returning the literal "STATE_DSOPEN",
// which callers need not free.
#define ORV_TWAIN_NAMER(function, type, list) \
  const char* function(type code) {           \
    switch (code) { list(ORV_TWAIN_NAME) }    \
    return nullptr;                           \
  }

ORV_TWAIN_NAMER(DataGroupName, TW_UINT32, ORV_TWAIN_DATA_GROUPS)
ORV_TWAIN_NAMER(DataTypeName, TW_UINT16, ORV_TWAIN_DATA_TYPES)
ORV_TWAIN_NAMER(MessageName, TW_UINT16, ORV_TWAIN_MESSAGES)
ORV_TWAIN_NAMER(ReturnCodeName, TW_UINT16, ORV_TWAIN_RETURN_CODES)
ORV_TWAIN_NAMER(ConditionCodeName, TW_UINT16, ORV_TWAIN_CONDITION_CODES)
ORV_TWAIN_NAMER(StateName, std::int16_t, ORV_TWAIN_STATES)

#undef ORV_TWAIN_NAMER
#undef ORV_TWAIN_NAME

std::string DataGroupText(TW_UINT32 dg) {
  if (const char* name = DataGroupName(dg)) return name;
  // Signed, as the logs have always printed a group.
  char text[48];
  // A nameless group of 0xFFFFFFFF prints as -1.
  std::snprintf(text, sizeof text, "default control %d", static_cast<int>(dg));
  return text;
}

std::string DataTypeText(TW_UINT16 dat) {
  const char* name = DataTypeName(dat);
  // Both arms become std::string, so a null name never reaches its constructor; a nameless 0x1234
  // gives "default data 0x1234".
  return name != nullptr ? name : Printed("default data 0x%x", dat);
}

std::string MessageText(TW_UINT16 msg) {
  const char* name = MessageName(msg);
  return name != nullptr ? name : Printed("default message 0x%x", msg);
}

std::string TripletLine(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
  return "     '" + DataGroupText(dg) + "'  '" + DataTypeText(dat) + "'  '" + MessageText(msg) +
         "'";
}

}  // namespace orv::twain

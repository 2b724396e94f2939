#pragma once
// The names of the TWAIN codes of Twain.h (data groups, data argument
// types, messages, return codes, condition codes) and of the TWAIN states,
// made from the same lists as the codes, and the triplet line both ends of
// the bridge write in their debug logs.

#include "platform/twain/Twain.h"

#include <cstdint>
#include <string>

// The TWAIN states, both ends' numbering: the data source is closed in
// STATE_DSLOADED and open in STATE_DSOPEN; the application's side goes
// through them all.
#define ORV_TWAIN_STATES(X) \
  X(STATE_PRETW, 10)        \
  X(STATE_DSMLOADED, 20)    \
  X(STATE_DSMOPEN, 30)      \
  X(STATE_DSSELECTED, 34)   \
  X(STATE_DSLOADED, 35)     \
  X(STATE_DSOPEN, 40)       \
  X(STATE_DSENABLED, 50)    \
  X(STATE_DSDISABLED, 55)   \
  X(STATE_XFERREADY, 60)    \
  X(STATE_XFER, 70)         \
  X(STATE_DSCLOSED, 80)     \
  X(STATE_DSMCLOSEDUNLOADED, 90)

#define ORV_TWAIN_STATE(name, value) name = value,
enum : std::int16_t { ORV_TWAIN_STATES(ORV_TWAIN_STATE) };
#undef ORV_TWAIN_STATE

namespace orv::twain {

// The name of a code or state ("DG_IMAGE", "TWCC_BADVALUE",
// "STATE_DSOPEN"), nullptr for a value without one.
const char* DataGroupName(TW_UINT32 dg);
const char* DataTypeName(TW_UINT16 dat);
const char* MessageName(TW_UINT16 msg);
const char* ReturnCodeName(TW_UINT16 rc);
const char* ConditionCodeName(TW_UINT16 cc);
const char* StateName(std::int16_t state);

// The debug logs' text of a code: its name, else "default control <dg>",
// "default data 0x<dat>", "default message 0x<msg>".
std::string DataGroupText(TW_UINT32 dg);
std::string DataTypeText(TW_UINT16 dat);
std::string MessageText(TW_UINT16 msg);

// The triplet's line of the debug logs: "     '<DG>'  '<DAT>'  '<MSG>'",
// each as its text above.
std::string TripletLine(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg);

}  // namespace orv::twain

// The TWAIN side's lines in the application's debug log (IntentDebug).
#pragma once

#include <string>

#include "platform/twain/Twain.h"

// The state's name ("Unknown" for another value).
std::string TwainStateName(std::int16_t state);

// "CurrentState <name>", then the triplet's DG, DAT and MSG names, and for a
// capability triplet with data the capability's name.
void DebugWriteTriplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const TW_CAPABILITY* cap);

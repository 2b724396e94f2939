/*
 * Keeps one static state object that a reset overwrites in place, so references from Twain() stay
 * valid.
 */
#include "scanner/engine/twain/TwainGlobals.h"

namespace {
TwainGlobals gTwain;
}

TwainGlobals& Twain() { return gTwain; }

void ResetTwainGlobals() { gTwain = TwainGlobals{}; }

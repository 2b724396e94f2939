#include "scanner/engine/twain/TwainDebug.h"

#include <cstdio>

#include "platform/twain/TwainNames.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/services/UtilsQRN.h"

namespace {

struct Name {
  unsigned value;
  const char* name;
};

#define ORV_NAME(x) \
  { x, #x }

// The capabilities the log names; another is printed by its number.
const Name kCaps[] = {
    ORV_NAME(CAP_XFERCOUNT),          ORV_NAME(ICAP_COMPRESSION),
    ORV_NAME(ICAP_PIXELTYPE),         ORV_NAME(ICAP_UNITS),
    ORV_NAME(ICAP_XFERMECH),          ORV_NAME(CAP_FEEDERENABLED),
    ORV_NAME(CAP_FEEDERLOADED),       ORV_NAME(CAP_SUPPORTEDCAPS),
    ORV_NAME(CAP_AUTOFEED),           ORV_NAME(CAP_INDICATORS),
    ORV_NAME(CAP_UICONTROLLABLE),     ORV_NAME(ICAP_AUTOBRIGHT),
    ORV_NAME(ICAP_BRIGHTNESS),        ORV_NAME(ICAP_CONTRAST),
    ORV_NAME(ICAP_IMAGEFILEFORMAT),   ORV_NAME(ICAP_PHYSICALWIDTH),
    ORV_NAME(ICAP_PHYSICALHEIGHT),    ORV_NAME(ICAP_XNATIVERESOLUTION),
    ORV_NAME(ICAP_YNATIVERESOLUTION), ORV_NAME(ICAP_XRESOLUTION),
    ORV_NAME(ICAP_YRESOLUTION),       ORV_NAME(ICAP_TILES),
    ORV_NAME(ICAP_BITORDER),          ORV_NAME(ICAP_PIXELFLAVOR),
    ORV_NAME(ICAP_PLANARCHUNKY),      ORV_NAME(ICAP_SUPPORTEDSIZES),
    ORV_NAME(ICAP_BITDEPTH),
};

#undef ORV_NAME

template <std::size_t N>
const char* Find(const Name (&names)[N], unsigned value) {
  for (const Name& n : names) {
    if (n.value == value) return n.name;
  }
  return nullptr;
}

std::string Printed(const char* format, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string TwainStateName(std::int16_t state) {
  const char* name = orv::twain::StateName(state);
  return name != nullptr ? name : "Unknown";
}

void DebugWriteTriplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const TW_CAPABILITY* cap) {
  IntentDebug& log = IntentDebug::GetMethod();
  log.DebugWrite("CurrentState " + TwainStateName(Twain().CurrentState), false);
  log.DebugWrite(orv::twain::TripletLine(dg, dat, msg), false);
  if (cap == nullptr) return;
  const char* name = Find(kCaps, cap->Cap);
  log.DebugWrite("         " + orv::twain::MessageText(msg) +
                     (name != nullptr ? " => " + std::string(name)
                                      : Printed(", default value 0x%x", cap->Cap)),
                 false);
}

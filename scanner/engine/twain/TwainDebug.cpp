#include "scanner/engine/twain/TwainDebug.h"

#include <cstdio>
#include <iterator>

#include "scanner/engine/services/UtilsQRN.h"
#include "scanner/engine/twain/TwainGlobals.h"

namespace {

struct Name {
  unsigned value;
  const char* name;
};

#define ORV_NAME(x) \
  { x, #x }

const Name kStates[] = {
    ORV_NAME(STATE_PRETW),      ORV_NAME(STATE_DSMLOADED),  ORV_NAME(STATE_DSMOPEN),
    ORV_NAME(STATE_DSSELECTED), ORV_NAME(STATE_DSLOADED),   ORV_NAME(STATE_DSOPEN),
    ORV_NAME(STATE_DSENABLED),  ORV_NAME(STATE_DSDISABLED), ORV_NAME(STATE_XFERREADY),
    ORV_NAME(STATE_XFER),       ORV_NAME(STATE_DSCLOSED),   ORV_NAME(STATE_DSMCLOSEDUNLOADED),
};
const Name kGroups[] = {ORV_NAME(DG_CONTROL), ORV_NAME(DG_IMAGE)};
const Name kDats[] = {
    ORV_NAME(DAT_CAPABILITY),    ORV_NAME(DAT_EVENT),           ORV_NAME(DAT_IDENTITY),
    ORV_NAME(DAT_PARENT),        ORV_NAME(DAT_PENDINGXFERS),    ORV_NAME(DAT_SETUPMEMXFER),
    ORV_NAME(DAT_SETUPFILEXFER), ORV_NAME(DAT_STATUS),          ORV_NAME(DAT_USERINTERFACE),
    ORV_NAME(DAT_XFERGROUP),     ORV_NAME(DAT_IMAGEINFO),       ORV_NAME(DAT_IMAGELAYOUT),
    ORV_NAME(DAT_IMAGEMEMXFER),  ORV_NAME(DAT_IMAGENATIVEXFER), ORV_NAME(DAT_IMAGEFILEXFER),
    ORV_NAME(DAT_PALETTE8),      ORV_NAME(DAT_SETUPFILEXFER2),
};
const Name kMessages[] = {
    ORV_NAME(MSG_GET),      ORV_NAME(MSG_GETCURRENT),     ORV_NAME(MSG_GETDEFAULT),
    ORV_NAME(MSG_GETFIRST), ORV_NAME(MSG_GETNEXT),        ORV_NAME(MSG_SET),
    ORV_NAME(MSG_RESET),    ORV_NAME(MSG_QUERYSUPPORT),   ORV_NAME(MSG_OPENDS),
    ORV_NAME(MSG_CLOSEDS),  ORV_NAME(MSG_USERSELECT),     ORV_NAME(MSG_DISABLEDS),
    ORV_NAME(MSG_ENABLEDS), ORV_NAME(MSG_ENABLEDSUIONLY), ORV_NAME(MSG_PROCESSEVENT),
    ORV_NAME(MSG_ENDXFER),
};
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

std::string NameOr(const char* name, const char* format, unsigned value) {
  return name != nullptr ? std::string(name) : Printed(format, value);
}

}  // namespace

std::string TwainStateName(std::int16_t state) {
  const char* name = Find(kStates, static_cast<unsigned>(state));
  return name != nullptr ? name : "Unknown";
}

void DebugWriteTriplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const TW_CAPABILITY* cap) {
  IntentDebug& log = IntentDebug::GetMethod();
  log.DebugWrite("CurrentState " + TwainStateName(Twain().CurrentState), false);
  log.DebugWrite("     '" + NameOr(Find(kGroups, dg), "default control %d", dg) + "'  '" +
                     NameOr(Find(kDats, dat), "default data 0x%x", dat) + "'  '" +
                     NameOr(Find(kMessages, msg), "default message 0x%x", msg) + "'",
                 false);
  if (cap == nullptr) return;
  const char* name = Find(kCaps, cap->Cap);
  const std::string message = NameOr(Find(kMessages, msg), "default message 0x%x", msg);
  log.DebugWrite("         " + message +
                     (name != nullptr ? " => " + std::string(name)
                                      : Printed(", default value 0x%x", cap->Cap)),
                 false);
}

// Capabilities: every capability with every answering message, the
// container and items answered (in the flattened form the data source
// reads), the result, the condition code and the engine's property; the
// raw sets without a container; the layout and file-transfer settings and
// the palette.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/carbon/MacMemory.h"
#include "scanner/engine/twain/tests/TwainHarness.h"

namespace {

using namespace twain_test;
namespace tw = orv::twain;

// Low byte first, as the bridge's data items are laid out: 0x1103 gives 03 11. Bits above the low
// sixteen are dropped by the casts, so a caller may pass a wider word and have only its low half
// written.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Goes through Put16 for each half, low half first, so 0x12345678 gives 78 56 34 12. This order is
// also what puts the whole part of a Fix word ahead of its fraction.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Flattened forms, as the bridge's document lays them out.
Bytes Bare(TW_UINT16 cap, TW_UINT16 conType) {
  // Four bytes, the capability and then the container type. Used alone it is an answer with no
  // container behind it, which is what a raw set of CAP_FEEDERENABLED with a feeder gets back.
  Bytes b;
  Put16(b, cap);
  Put16(b, conType);
  return b;
}
// Ten bytes in all. The item takes four of them whatever its type, so a TWTY_BOOL or TWTY_UINT16
// value is followed by zeros: One(0x0103, 4, 0) gives 03 01 05 00 04 00 00 00 00 00.
Bytes One(TW_UINT16 cap, TW_UINT16 type, std::uint32_t item) {
  Bytes b = Bare(cap, TWON_ONEVALUE);
  Put16(b, type);
  Put32(b, item);
  return b;
}
// The item type is fixed at TWTY_FIX32, so callers wrap whole numbers in Fix. The default comes
// before the current value here, while Enum takes the current one first; swapping the two gives
// bytes of the right length with the wrong meaning.
Bytes Range(TW_UINT16 cap, std::uint32_t min, std::uint32_t max, std::uint32_t step,
            std::uint32_t def, std::uint32_t cur) {
  Bytes b = Bare(cap, TWON_RANGE);
  Put16(b, TWTY_FIX32);
  // Five words follow the type, in this order, which makes the flattened range 26 bytes long.
  for (std::uint32_t v : {min, max, step, def, cur}) Put32(b, v);
  return b;
}
// `cur` and `def` are positions in `items`, not values: the depth list {1, 8, 16} with 1 and 1
// says that 8 is both current and default. An index may point past the list, which rows use to try
// what a set does with it.
Bytes Enum(TW_UINT16 cap, TW_UINT16 type, std::uint32_t cur, std::uint32_t def,
           std::initializer_list<std::uint32_t> items) {
  Bytes b = Bare(cap, TWON_ENUMERATION);
  Put16(b, type);
  // The count comes from the list, so the header cannot disagree with the items written after it.
  Put32(b, static_cast<std::uint32_t>(items.size()));
  Put32(b, cur);
  Put32(b, def);
  for (std::uint32_t v : items) {
    // Items are packed at their own width, unlike the one item of One. Three TWTY_UINT16 items add
    // 6 bytes to the 18 before them, 24 in all; one TWTY_UINT8 item adds a single byte. Sizes
    // other than 1 and 2 are written as four bytes.
    if (tw::GetItemSize(type) == 1) {
      b.push_back(static_cast<std::uint8_t>(v));
    } else if (tw::GetItemSize(type) == 2) {
      Put16(b, v);
    } else {
      Put32(b, v);
    }
  }
  return b;
}
// The answer is compared byte for byte, so the order of this list counts as much as its content. A
// capability that the handler starts or stops reporting has to be changed here in the same place
// of the order.
Bytes Supported() {
  Bytes b = Bare(CAP_SUPPORTEDCAPS, TWON_ARRAY);
  Put16(b, TWTY_UINT16);
  // Written by hand and not taken from the list below, so the two must be changed together. With
  // 28 entries the whole is 4 + 2 + 4 + 56 = 66 bytes.
  Put32(b, 28);
  for (std::uint32_t cap :
       {0x0001, 0x100e, 0x1002, 0x1003, 0x100f, 0x100b, 0x1005, 0x1007, 0x0103, 0x0101,
        0x0102, 0x1118, 0x1119, 0x112b, 0x111c, 0x110c, 0x1111, 0x1112, 0x0100, 0x1124,
        0x1125, 0x1116, 0x1117, 0x1100, 0x1103, 0x111f, 0x1120, 0x1101}) {
    Put16(b, cap);
  }
  return b;
}
// The raw form of a capability: Cap, ConType, 4 zero bytes.
Bytes Raw(TW_UINT16 cap) { return tw::Encode(TW_CAPABILITY{cap, TWON_ONEVALUE, nullptr}); }
// A FIX32 item word.
constexpr std::uint32_t Fix(std::int32_t whole, std::uint16_t frac = 0) {
  // The whole part sits in the low half and the fraction, in 65536ths, in the high half: Fix(10,
  // 0x8000) is 0x8000000A, meaning 10.5. The cast keeps a negative whole part to sixteen bits, as
  // its sign would otherwise fill the fraction.
  return static_cast<std::uint16_t>(whole) | std::uint32_t{frac} << 16;
}

using EngineCheck = bool (*)(const FakeTwainEngine&);
using EngineSetup = void (*)(FakeTwainEngine&);

// One message to a session of its own and all that must follow from it. Rows that fail leave
// `answer` empty, as the test then demands an empty reply without looking at this field.
struct CapCase {
  const char* name;
  TW_UINT16 cap;
  TW_UINT16 msg;
  Bytes sent;  // the data item: Raw(cap) for the getters
  TW_UINT16 rc;
  // The condition code asked for after the message. A failing row can expect 0 as well: a range
  // for CAP_XFERCOUNT fails without a code, while a range for ICAP_XFERMECH fails with BAD.
  TW_UINT16 cc;
  Bytes answer;  // the flattened answer when it succeeds
  // Looked at after the answer and the condition code; null when the row says nothing about the
  // engine. It suits failing rows too, to show that a refused value left the property alone.
  EngineCheck engine = nullptr;
  // Run before the session opens; null leaves the engine double with its starting values.
  EngineSetup setup = nullptr;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CapCase.
// Without it a failing case would be printed as the raw bytes of the structure.
void PrintTo(const CapCase& c, std::ostream* out) { *out << c.name; }

constexpr TW_UINT16 G = MSG_GET, C = MSG_GETCURRENT, D = MSG_GETDEFAULT, S = MSG_SET, R = MSG_RESET;
// These two are return codes and the three below are condition codes, yet all are TW_UINT16, so
// the compiler accepts a row that has them in the wrong columns.
constexpr TW_UINT16 OK = TWRC_SUCCESS, FAIL = TWRC_FAILURE;
constexpr TW_UINT16 BAD = TWCC_BADVALUE, UNSUP = TWCC_CAPUNSUPPORTED, PROTO = TWCC_BADPROTOCOL;

// For rows that need a feeder present. Without it CAP_FEEDERENABLED reads 0 and refuses to be set;
// with it the value reads 1 and even a raw set succeeds.
void Feeder(FakeTwainEngine& e) {
  e.adfAvailable = true;
  e.adfReady = true;
}

// A set that succeeds answers with what was sent, not with what was kept: a scaling of 10.5 comes
// back whole though the engine gets 10. A set by enumeration takes the item at the default index,
// so {0, 1, 7} with current 2 and default 1 chooses item 1, grey, and the 7 does no harm. An
// unhandled message is PROTO for some capabilities and UNSUP or BAD for others, so a new row
// should follow the answer of its own capability, not that of a neighbour.
const CapCase kCaps[] = {
    // CAP_XFERCOUNT
    {"xfercount_get", CAP_XFERCOUNT, G, Raw(CAP_XFERCOUNT), OK, 0,
     One(CAP_XFERCOUNT, TWTY_INT16, 1)},
    {"xfercount_getdefault", CAP_XFERCOUNT, D, Raw(CAP_XFERCOUNT), OK, 0,
     One(CAP_XFERCOUNT, TWTY_INT16, 1)},
    {"xfercount_reset", CAP_XFERCOUNT, R, Raw(CAP_XFERCOUNT), OK, 0,
     One(CAP_XFERCOUNT, TWTY_INT16, 1)},
    {"xfercount_set", CAP_XFERCOUNT, S, One(CAP_XFERCOUNT, TWTY_INT16, 5), OK, 0,
     One(CAP_XFERCOUNT, TWTY_INT16, 5)},
    {"xfercount_set_raw", CAP_XFERCOUNT, S, Raw(CAP_XFERCOUNT), FAIL, BAD, {}},
    {"xfercount_set_range", CAP_XFERCOUNT, S, Range(CAP_XFERCOUNT, 1, 2, 1, 1, 1), FAIL, 0, {}},
    {"xfercount_getfirst", CAP_XFERCOUNT, MSG_GETFIRST, Raw(CAP_XFERCOUNT), FAIL, PROTO, {}},
    // ICAP_COMPRESSION
    {"compression_get", ICAP_COMPRESSION, G, Raw(ICAP_COMPRESSION), OK, 0,
     One(ICAP_COMPRESSION, TWTY_UINT16, 0)},
    {"compression_reset", ICAP_COMPRESSION, R, Raw(ICAP_COMPRESSION), OK, 0,
     One(ICAP_COMPRESSION, TWTY_UINT16, 0)},
    {"compression_set_none", ICAP_COMPRESSION, S, One(ICAP_COMPRESSION, TWTY_UINT16, 0), OK, 0,
     One(ICAP_COMPRESSION, TWTY_UINT16, 0)},
    {"compression_set_packbits",
     ICAP_COMPRESSION,
     S,
     One(ICAP_COMPRESSION, TWTY_UINT16, 1),
     FAIL,
     BAD,
     {}},
    // ICAP_PIXELTYPE
    {"pixeltype_get", ICAP_PIXELTYPE, G, Raw(ICAP_PIXELTYPE), OK, 0,
     Enum(ICAP_PIXELTYPE, TWTY_UINT16, 2, 2, {0, 1, 2}),
     [](const FakeTwainEngine& e) { return *e.autoType && *e.autoResolution; }},
    {"pixeltype_getcurrent", ICAP_PIXELTYPE, C, Raw(ICAP_PIXELTYPE), OK, 0,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 2)},
    {"pixeltype_getdefault", ICAP_PIXELTYPE, D, Raw(ICAP_PIXELTYPE), OK, 0,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 2)},
    {"pixeltype_reset", ICAP_PIXELTYPE, R, Raw(ICAP_PIXELTYPE), OK, 0,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 2), [](const FakeTwainEngine& e) { return *e.autoType; }},
    {"pixeltype_set_bw", ICAP_PIXELTYPE, S, One(ICAP_PIXELTYPE, TWTY_UINT16, 0), OK, 0,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 0),
     [](const FakeTwainEngine& e) {
       // Choosing a pixel type must also turn off both automatic choices. The test empties the two
       // flags after opening, so false here is a value that the set itself wrote.
       return e.imageType == 6 && !*e.autoType && !*e.autoResolution;
     }},
    {"pixeltype_set_gray", ICAP_PIXELTYPE, S, One(ICAP_PIXELTYPE, TWTY_UINT16, 1), OK, 0,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 1),
     [](const FakeTwainEngine& e) { return e.imageType == 5; }},
    {"pixeltype_set_palette",
     ICAP_PIXELTYPE,
     S,
     One(ICAP_PIXELTYPE, TWTY_UINT16, 3),
     FAIL,
     BAD,
     {},
     [](const FakeTwainEngine& e) { return e.imageType == 0; }},
    {"pixeltype_set_enumeration_default_item", ICAP_PIXELTYPE, S,
     Enum(ICAP_PIXELTYPE, TWTY_UINT16, 2, 1, {0, 1, 7}), OK, 0,
     Enum(ICAP_PIXELTYPE, TWTY_UINT16, 2, 1, {0, 1, 7}),
     [](const FakeTwainEngine& e) { return e.imageType == 5; }},
    {"pixeltype_set_enumeration_bytes", ICAP_PIXELTYPE, S,
     Enum(ICAP_PIXELTYPE, TWTY_UINT8, 0, 0, {0}), OK, 0,
     Enum(ICAP_PIXELTYPE, TWTY_UINT8, 0, 0, {0}),
     [](const FakeTwainEngine& e) { return e.imageType == 6; }},
    {"pixeltype_set_enumeration_words",
     ICAP_PIXELTYPE,
     S,
     Enum(ICAP_PIXELTYPE, TWTY_UINT32, 0, 0, {1}),
     FAIL,
     BAD,
     {}},
    {"pixeltype_set_enumeration_both_above",
     ICAP_PIXELTYPE,
     S,
     Enum(ICAP_PIXELTYPE, TWTY_UINT16, 0, 1, {4, 9}),
     FAIL,
     BAD,
     {}},
    // ICAP_UNITS
    {"units_get", ICAP_UNITS, G, Raw(ICAP_UNITS), OK, 0,
     Enum(ICAP_UNITS, TWTY_UINT16, 0, 0, {0, 1, 5, 3})},
    {"units_getcurrent_from_the_engine", ICAP_UNITS, C, Raw(ICAP_UNITS), OK, 0,
     One(ICAP_UNITS, TWTY_UINT16, TWUN_POINTS), nullptr,
     [](FakeTwainEngine& e) { e.units = UNITS_POINTS; }},
    {"units_getdefault", ICAP_UNITS, D, Raw(ICAP_UNITS), OK, 0, One(ICAP_UNITS, TWTY_UINT16, 0)},
    {"units_reset", ICAP_UNITS, R, Raw(ICAP_UNITS), OK, 0, One(ICAP_UNITS, TWTY_UINT16, 0),
     [](const FakeTwainEngine& e) { return e.units == UNITS_INCHES; },
     [](FakeTwainEngine& e) { e.units = UNITS_PIXELS; }},
    {"units_set_centimetres", ICAP_UNITS, S, One(ICAP_UNITS, TWTY_UINT16, 1), OK, 0,
     One(ICAP_UNITS, TWTY_UINT16, 1),
     [](const FakeTwainEngine& e) { return e.units == UNITS_CENTIMETERS; }},
    {"units_set_picas", ICAP_UNITS, S, One(ICAP_UNITS, TWTY_UINT16, TWUN_PICAS), FAIL, BAD, {}},
    {"units_set_enumeration_default_item", ICAP_UNITS, S,
     Enum(ICAP_UNITS, TWTY_UINT16, 0, 1, {2, 5}), OK, 0,
     Enum(ICAP_UNITS, TWTY_UINT16, 0, 1, {2, 5}),
     [](const FakeTwainEngine& e) { return e.units == UNITS_PIXELS; }},
    // ICAP_XFERMECH
    {"xfermech_get", ICAP_XFERMECH, G, Raw(ICAP_XFERMECH), OK, 0,
     Enum(ICAP_XFERMECH, TWTY_UINT16, 0, 0, {0, 1, 2, 3})},
    {"xfermech_getdefault", ICAP_XFERMECH, D, Raw(ICAP_XFERMECH), OK, 0,
     One(ICAP_XFERMECH, TWTY_UINT16, 0)},
    {"xfermech_reset", ICAP_XFERMECH, R, Raw(ICAP_XFERMECH), OK, 0,
     One(ICAP_XFERMECH, TWTY_UINT16, 0)},
    {"xfermech_set_file2", ICAP_XFERMECH, S, One(ICAP_XFERMECH, TWTY_UINT16, 3), OK, 0,
     One(ICAP_XFERMECH, TWTY_UINT16, 3)},
    {"xfermech_set_4", ICAP_XFERMECH, S, One(ICAP_XFERMECH, TWTY_UINT16, 4), FAIL, BAD, {}},
    {"xfermech_set_enumeration_default_item", ICAP_XFERMECH, S,
     Enum(ICAP_XFERMECH, TWTY_INT8, 0, 1, {5, 1}), OK, 0,
     Enum(ICAP_XFERMECH, TWTY_INT8, 0, 1, {5, 1})},
    {"xfermech_set_range", ICAP_XFERMECH, S, Range(ICAP_XFERMECH, 0, 3, 1, 0, 0), FAIL, BAD, {}},
    // CAP_FEEDERENABLED, CAP_FEEDERLOADED
    {"feederenabled_get", CAP_FEEDERENABLED, G, Raw(CAP_FEEDERENABLED), OK, 0,
     One(CAP_FEEDERENABLED, TWTY_BOOL, 0)},
    {"feederenabled_get_with_feeder", CAP_FEEDERENABLED, C, Raw(CAP_FEEDERENABLED), OK, 0,
     One(CAP_FEEDERENABLED, TWTY_BOOL, 1), nullptr, Feeder},
    {"feederenabled_set_without_feeder",
     CAP_FEEDERENABLED,
     S,
     One(CAP_FEEDERENABLED, TWTY_BOOL, 1),
     FAIL,
     BAD,
     {}},
    {"feederenabled_set_raw_with_feeder", CAP_FEEDERENABLED, S, Raw(CAP_FEEDERENABLED), OK, 0,
     Bare(CAP_FEEDERENABLED, TWON_ONEVALUE), nullptr, Feeder},
    {"feederloaded_get", CAP_FEEDERLOADED, G, Raw(CAP_FEEDERLOADED), OK, 0,
     One(CAP_FEEDERLOADED, TWTY_BOOL, 1), nullptr, Feeder},
    {"feederloaded_set",
     CAP_FEEDERLOADED,
     S,
     One(CAP_FEEDERLOADED, TWTY_BOOL, 1),
     FAIL,
     BAD,
     {},
     nullptr,
     Feeder},
    // CAP_SUPPORTEDCAPS, CAP_AUTOFEED, CAP_INDICATORS, CAP_UICONTROLLABLE,
    // CAP_DEVICEONLINE
    {"supportedcaps_get", CAP_SUPPORTEDCAPS, G, Raw(CAP_SUPPORTEDCAPS), OK, 0, Supported()},
    {"supportedcaps_getcurrent", CAP_SUPPORTEDCAPS, C, Raw(CAP_SUPPORTEDCAPS), FAIL, 0, {}},
    {"autofeed_getdefault", CAP_AUTOFEED, D, Raw(CAP_AUTOFEED), OK, 0,
     One(CAP_AUTOFEED, TWTY_BOOL, 1)},
    {"autofeed_reset", CAP_AUTOFEED, R, Raw(CAP_AUTOFEED), FAIL, UNSUP, {}},
    {"autofeed_set", CAP_AUTOFEED, S, One(CAP_AUTOFEED, TWTY_BOOL, 0), FAIL, UNSUP, {}},
    {"indicators_reset", CAP_INDICATORS, R, Raw(CAP_INDICATORS), OK, 0,
     One(CAP_INDICATORS, TWTY_BOOL, 0)},
    {"indicators_set", CAP_INDICATORS, S, One(CAP_INDICATORS, TWTY_BOOL, 1), FAIL, UNSUP, {}},
    {"uicontrollable_get", CAP_UICONTROLLABLE, G, Raw(CAP_UICONTROLLABLE), OK, 0,
     One(CAP_UICONTROLLABLE, TWTY_BOOL, 0)},
    {"uicontrollable_getcurrent", CAP_UICONTROLLABLE, C, Raw(CAP_UICONTROLLABLE), OK, 0,
     Bare(CAP_UICONTROLLABLE, TWON_ONEVALUE)},
    {"uicontrollable_set_raw", CAP_UICONTROLLABLE, S, Raw(CAP_UICONTROLLABLE), OK, 0,
     Bare(CAP_UICONTROLLABLE, TWON_ONEVALUE)},
    {"uicontrollable_querysupport",
     CAP_UICONTROLLABLE,
     MSG_QUERYSUPPORT,
     Raw(CAP_UICONTROLLABLE),
     FAIL,
     BAD,
     {}},
    {"deviceonline_reset", CAP_DEVICEONLINE, R, Raw(CAP_DEVICEONLINE), OK, 0,
     One(CAP_DEVICEONLINE, TWTY_BOOL, 1)},
    {"deviceonline_set", CAP_DEVICEONLINE, S, One(CAP_DEVICEONLINE, TWTY_BOOL, 0), FAIL, 0, {}},
    // ICAP_AUTOBRIGHT, ICAP_BRIGHTNESS, ICAP_CONTRAST
    {"autobright_get", ICAP_AUTOBRIGHT, G, Raw(ICAP_AUTOBRIGHT), OK, 0,
     One(ICAP_AUTOBRIGHT, TWTY_BOOL, 1)},
    {"autobright_set_range",
     ICAP_AUTOBRIGHT,
     S,
     Range(ICAP_AUTOBRIGHT, 0, 1, 1, 1, 1),
     FAIL,
     0,
     {}},
    {"autobright_querysupport",
     ICAP_AUTOBRIGHT,
     MSG_QUERYSUPPORT,
     Raw(ICAP_AUTOBRIGHT),
     FAIL,
     UNSUP,
     {}},
    {"brightness_get", ICAP_BRIGHTNESS, G, Raw(ICAP_BRIGHTNESS), OK, 0,
     One(ICAP_BRIGHTNESS, TWTY_FIX32, 0)},
    {"brightness_set", ICAP_BRIGHTNESS, S, One(ICAP_BRIGHTNESS, TWTY_FIX32, Fix(30)), OK, 0,
     One(ICAP_BRIGHTNESS, TWTY_FIX32, Fix(30))},
    {"brightness_set_range",
     ICAP_BRIGHTNESS,
     S,
     Range(ICAP_BRIGHTNESS, 0, 1, 1, 0, 0),
     FAIL,
     UNSUP,
     {}},
    {"brightness_reset", ICAP_BRIGHTNESS, R, Raw(ICAP_BRIGHTNESS), FAIL, 0, {}},
    {"contrast_getdefault", ICAP_CONTRAST, D, Raw(ICAP_CONTRAST), OK, 0,
     One(ICAP_CONTRAST, TWTY_FIX32, 0)},
    // ICAP_IMAGEFILEFORMAT
    {"imagefileformat_get", ICAP_IMAGEFILEFORMAT, G, Raw(ICAP_IMAGEFILEFORMAT), OK, 0,
     Enum(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, 0, 0, {0, 1, 2, 4, 7})},
    {"imagefileformat_getcurrent_starts_tiff", ICAP_IMAGEFILEFORMAT, C, Raw(ICAP_IMAGEFILEFORMAT),
     OK, 0, One(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF)},
    {"imagefileformat_set_enumeration",
     ICAP_IMAGEFILEFORMAT,
     S,
     Enum(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, 0, 0, {4}),
     FAIL,
     BAD,
     {}},
    // ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, the native resolutions
    {"physicalwidth_get", ICAP_PHYSICALWIDTH, G, Raw(ICAP_PHYSICALWIDTH), OK, 0,
     One(ICAP_PHYSICALWIDTH, TWTY_FIX32, Fix(8))},
    {"physicalwidth_set",
     ICAP_PHYSICALWIDTH,
     S,
     One(ICAP_PHYSICALWIDTH, TWTY_FIX32, Fix(8)),
     FAIL,
     BAD,
     {}},
    {"physicalheight_reset", ICAP_PHYSICALHEIGHT, R, Raw(ICAP_PHYSICALHEIGHT), OK, 0,
     One(ICAP_PHYSICALHEIGHT, TWTY_FIX32, Fix(11))},
    {"physicalheight_set", ICAP_PHYSICALHEIGHT, S, One(ICAP_PHYSICALHEIGHT, TWTY_FIX32, Fix(5)), OK,
     0, One(ICAP_PHYSICALHEIGHT, TWTY_FIX32, Fix(5))},
    {"physicalheight_set_range",
     ICAP_PHYSICALHEIGHT,
     S,
     Range(ICAP_PHYSICALHEIGHT, 0, 1, 1, 0, 0),
     FAIL,
     0,
     {}},
    {"xnativeresolution_get", ICAP_XNATIVERESOLUTION, G, Raw(ICAP_XNATIVERESOLUTION), OK, 0,
     One(ICAP_XNATIVERESOLUTION, TWTY_FIX32, Fix(2400))},
    {"ynativeresolution_reset",
     ICAP_YNATIVERESOLUTION,
     R,
     Raw(ICAP_YNATIVERESOLUTION),
     FAIL,
     BAD,
     {}},
    // ICAP_XRESOLUTION, ICAP_YRESOLUTION
    {"xresolution_get", ICAP_XRESOLUTION, G, Raw(ICAP_XRESOLUTION), OK, 0,
     Range(ICAP_XRESOLUTION, Fix(12), Fix(1600), Fix(1), Fix(200), Fix(200)),
     [](const FakeTwainEngine& e) { return *e.autoResolution; }},
    {"xresolution_getcurrent", ICAP_XRESOLUTION, C, Raw(ICAP_XRESOLUTION), OK, 0,
     One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(450)), nullptr,
     [](FakeTwainEngine& e) { e.finalResolution = 450; }},
    {"xresolution_reset", ICAP_XRESOLUTION, R, Raw(ICAP_XRESOLUTION), OK, 0,
     One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(200)),
     [](const FakeTwainEngine& e) { return e.finalResolution == 200 && *e.autoResolution; },
     [](FakeTwainEngine& e) { e.finalResolution = 450; }},
    {"xresolution_set_300", ICAP_XRESOLUTION, S, One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(300)), OK, 0,
     One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(300)),
     [](const FakeTwainEngine& e) { return e.finalResolution == 300 && !*e.autoResolution; }},
    {"xresolution_set_11",
     ICAP_XRESOLUTION,
     S,
     One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(11)),
     FAIL,
     BAD,
     {},
     [](const FakeTwainEngine& e) { return e.finalResolution == 200; }},
    {"xresolution_set_1601",
     ICAP_XRESOLUTION,
     S,
     One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(1601)),
     FAIL,
     BAD,
     {}},
    {"xresolution_set_range",
     ICAP_XRESOLUTION,
     S,
     Range(ICAP_XRESOLUTION, Fix(12), Fix(1600), Fix(1), Fix(200), Fix(300)),
     FAIL,
     UNSUP,
     {}},
    {"yresolution_set_1600", ICAP_YRESOLUTION, S, One(ICAP_YRESOLUTION, TWTY_FIX32, Fix(1600)), OK,
     0, One(ICAP_YRESOLUTION, TWTY_FIX32, Fix(1600)),
     [](const FakeTwainEngine& e) { return e.finalResolution == 1600; }},
    // ICAP_XSCALING, ICAP_YSCALING
    {"xscaling_get", ICAP_XSCALING, G, Raw(ICAP_XSCALING), OK, 0,
     Range(ICAP_XSCALING, Fix(10), Fix(400), Fix(10), Fix(100), Fix(150)), nullptr,
     [](FakeTwainEngine& e) { e.scale = 150; }},
    {"xscaling_reset", ICAP_XSCALING, R, Raw(ICAP_XSCALING), OK, 0,
     One(ICAP_XSCALING, TWTY_FIX32, Fix(100)),
     [](const FakeTwainEngine& e) { return e.scale == 100; },
     [](FakeTwainEngine& e) { e.scale = 150; }},
    {"xscaling_set_10_frac_ignored", ICAP_XSCALING, S,
     One(ICAP_XSCALING, TWTY_FIX32, Fix(10, 0x8000)), OK, 0,
     One(ICAP_XSCALING, TWTY_FIX32, Fix(10, 0x8000)),
     [](const FakeTwainEngine& e) { return e.scale == 10; }},
    {"xscaling_set_9", ICAP_XSCALING, S, One(ICAP_XSCALING, TWTY_FIX32, Fix(9)), FAIL, BAD, {}},
    {"yscaling_set_400", ICAP_YSCALING, S, One(ICAP_YSCALING, TWTY_FIX32, Fix(400)), OK, 0,
     One(ICAP_YSCALING, TWTY_FIX32, Fix(400)),
     [](const FakeTwainEngine& e) { return e.scale == 400; }},
    {"yscaling_set_401", ICAP_YSCALING, S, One(ICAP_YSCALING, TWTY_FIX32, Fix(401)), FAIL, BAD, {}},
    {"yscaling_set_uint16", ICAP_YSCALING, S, One(ICAP_YSCALING, TWTY_UINT16, 100), FAIL, BAD, {}},
    // ICAP_BITDEPTH
    {"bitdepth_get", ICAP_BITDEPTH, G, Raw(ICAP_BITDEPTH), OK, 0,
     Enum(ICAP_BITDEPTH, TWTY_UINT16, 1, 1, {1, 8, 16})},
    {"bitdepth_getcurrent_deep", ICAP_BITDEPTH, C, Raw(ICAP_BITDEPTH), OK, 0,
     One(ICAP_BITDEPTH, TWTY_UINT16, 16), nullptr, [](FakeTwainEngine& e) { e.deep = true; }},
    {"bitdepth_reset", ICAP_BITDEPTH, R, Raw(ICAP_BITDEPTH), OK, 0,
     One(ICAP_BITDEPTH, TWTY_UINT16, 8)},
    {"bitdepth_set_8_rgb", ICAP_BITDEPTH, S, One(ICAP_BITDEPTH, TWTY_UINT16, 8), OK, 0,
     One(ICAP_BITDEPTH, TWTY_UINT16, 8)},
    {"bitdepth_set_16_rgb", ICAP_BITDEPTH, S, One(ICAP_BITDEPTH, TWTY_UINT16, 16), FAIL, 0, {}},
    {"bitdepth_set_enumeration",
     ICAP_BITDEPTH,
     S,
     Enum(ICAP_BITDEPTH, TWTY_UINT16, 0, 0, {8}),
     FAIL,
     BAD,
     {}},
    // ICAP_BITORDER, ICAP_PIXELFLAVOR, ICAP_PLANARCHUNKY
    {"bitorder_get", ICAP_BITORDER, G, Raw(ICAP_BITORDER), OK, 0,
     One(ICAP_BITORDER, TWTY_UINT16, 1)},
    {"bitorder_set", ICAP_BITORDER, S, One(ICAP_BITORDER, TWTY_UINT16, 1), FAIL, BAD, {}},
    {"pixelflavor_getcurrent", ICAP_PIXELFLAVOR, C, Raw(ICAP_PIXELFLAVOR), OK, 0,
     One(ICAP_PIXELFLAVOR, TWTY_UINT16, 0)},
    {"planarchunky_reset", ICAP_PLANARCHUNKY, R, Raw(ICAP_PLANARCHUNKY), OK, 0,
     One(ICAP_PLANARCHUNKY, TWTY_UINT16, 0)},
    {"planarchunky_querysupport",
     ICAP_PLANARCHUNKY,
     MSG_QUERYSUPPORT,
     Raw(ICAP_PLANARCHUNKY),
     FAIL,
     BAD,
     {}},
    // Not supported.
    {"author_get", CAP_AUTHOR, G, Raw(CAP_AUTHOR), FAIL, UNSUP, {}},
    {"author_set_raw", CAP_AUTHOR, S, Raw(CAP_AUTHOR), FAIL, UNSUP, {}},
    {"author_getnext", CAP_AUTHOR, MSG_GETNEXT, Raw(CAP_AUTHOR), FAIL, UNSUP, {}},
    {"supportedsizes_getdefault",
     ICAP_SUPPORTEDSIZES,
     D,
     Raw(ICAP_SUPPORTEDSIZES),
     FAIL,
     UNSUP,
     {}},
    {"unknown_get", 0x1234, G, Raw(0x1234), FAIL, UNSUP, {}},
    {"unknown_set", 0x1234, S, One(0x1234, TWTY_UINT16, 1), FAIL, UNSUP, {}},
    {"unknown_getnext", 0x1234, MSG_GETNEXT, Raw(0x1234), FAIL, PROTO, {}},
    {"set_of_3_bytes", 0x1234, S, Bytes{0x34, 0x12, 0x05}, FAIL, BAD, {}},
};

// Holds nothing but the parameter; the state of a case lives in the Harness made in the test body.
class CapabilityTest : public ::testing::TestWithParam<CapCase> {};

// Runs once for each row of kCaps: prepare the engine, open, send the row's single message, then
// compare the reply, the condition code and lastly the engine.
TEST_P(CapabilityTest, AnswersItsContainerResultAndEngineProperty) {
  const CapCase& c = GetParam();
  // A new harness for each row, so a value set by one row cannot show up in the answer of another
  // and the rows may stand in any order.
  Harness h;
  // Must come before Open, so that the session starts with the row's engine values already in
  // place.
  if (c.setup != nullptr) c.setup(h.engine);
  h.Open();
  // Emptied after Open and not before, so that anything opening the session wrote is not taken for
  // the work of the message. A row may therefore read these two flags only when its message writes
  // them.
  h.engine.autoType.reset();
  h.engine.autoResolution.reset();
  // The declared size is the true length of the item: 8 for a raw form, 10 for a single value, and
  // 3 for the row that sends a capability cut short.
  const Reply r =
      h.Send(DG_CONTROL, DAT_CAPABILITY, c.msg, c.sent, static_cast<TW_UINT32>(c.sent.size()));
  EXPECT_EQ(r.rc, c.rc);
  // A failure has to give back no bytes and also report a size of zero; either one alone would
  // leave the data source with a record that contradicts its data.
  if (c.rc == TWRC_FAILURE) {
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(r.size, 0u);
  } else {
    // Compares the whole flattened form, so the container type, the item type and the indexes are
    // checked along with the value.
    EXPECT_EQ(r.data, c.answer);
    EXPECT_EQ(r.size, c.answer.size());
  }
  // Checked for successes too, where each row expects 0.
  EXPECT_EQ(h.Status(), c.cc);
  if (c.engine != nullptr) {
    // For a refused set this shows that nothing was half applied: after a resolution of 11, below
    // the lowest of 12, the engine still has 200.
    EXPECT_TRUE(c.engine(h.engine));
  }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores only, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(Capabilities, CapabilityTest, ::testing::ValuesIn(kCaps),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that a set leaves for the next answer.
TEST(CapabilitySequenceTest, ASetIsWhatTheNextAnswerSays) {
  // One session for the whole test, since each answer depends on the sets before it. Moving a set
  // changes what later lines should expect.
  Harness h;
  h.Open();
  auto send = [&h](TW_UINT16 msg, const Bytes& data) {
    return h.Send(DG_CONTROL, DAT_CAPABILITY, msg, data, static_cast<TW_UINT32>(data.size()));
  };
  // As a TW_INT16 this is -1. It must come back as FF FF 00 00, with the sign not carried into the
  // upper half of the item word.
  ASSERT_EQ(send(S, One(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF)).rc, OK);
  EXPECT_EQ(send(C, Raw(CAP_XFERCOUNT)).data, One(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF));
  ASSERT_EQ(send(S, One(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY)).rc, OK);
  // The current index moves to 2 while the default stays at 0. In this list the index and the
  // value happen to be the same number.
  EXPECT_EQ(send(G, Raw(ICAP_XFERMECH)).data, Enum(ICAP_XFERMECH, TWTY_UINT16, 2, 0, {0, 1, 2, 3}));
  ASSERT_EQ(send(S, One(ICAP_UNITS, TWTY_UINT16, TWUN_PIXELS)).rc, OK);
  // Here index and value differ: TWUN_PIXELS is 5, which stands third in {0, 1, 5, 3}, so the
  // current index is 2.
  EXPECT_EQ(send(G, Raw(ICAP_UNITS)).data, Enum(ICAP_UNITS, TWTY_UINT16, 2, 0, {0, 1, 5, 3}));
  ASSERT_EQ(send(S, One(ICAP_AUTOBRIGHT, TWTY_BOOL, 0)).rc, OK);
  // A reset of this capability does not go back to the 1 that a new session answers; it reports
  // the value last set.
  EXPECT_EQ(send(R, Raw(ICAP_AUTOBRIGHT)).data, One(ICAP_AUTOBRIGHT, TWTY_BOOL, 0));
  ASSERT_EQ(send(S, One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(300))).rc, OK);
  EXPECT_EQ(send(C, Raw(ICAP_XRESOLUTION)).data, One(ICAP_XRESOLUTION, TWTY_FIX32, Fix(300)));
  ASSERT_EQ(send(S, One(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PNG)).rc, OK);
  EXPECT_EQ(send(C, Raw(ICAP_IMAGEFILEFORMAT)).data,
            One(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PNG));
  // Line art takes only one bit.
  ASSERT_EQ(send(S, One(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW)).rc, OK);
  // No depth was sent: the change of pixel type alone brought it from 8 down to 1.
  EXPECT_EQ(send(C, Raw(ICAP_BITDEPTH)).data, One(ICAP_BITDEPTH, TWTY_UINT16, 1));
  // The same value is accepted while the pixel type is RGB, so the refusal comes from the line art
  // chosen above.
  EXPECT_EQ(send(S, One(ICAP_BITDEPTH, TWTY_UINT16, 8)).rc, FAIL);
  EXPECT_EQ(send(S, One(ICAP_BITDEPTH, TWTY_UINT16, 1)).rc, OK);
}

TEST(CapabilitySequenceTest, AContainerThatCannotBeMadeIsLowMemory) {
  Harness h;
  h.Open();
  // Refuses every block, whatever its size, to reach the path where a container cannot be built.
  struct NoBlocks : orv::carbon::AllocationGate {
    bool Allow(std::int64_t) override { return false; }
  } gate;
  // The gate is shared by the whole process and this one lives on the stack, so the earlier gate
  // is kept in order to be put back before the test returns.
  orv::carbon::AllocationGate* before = orv::carbon::InstallAllocationGate(&gate);
  // The raw form brings no container of its own, which leaves the one for the answer as the
  // container that cannot be had.
  const Reply r = h.Send(DG_CONTROL, DAT_CAPABILITY, G, Raw(ICAP_PIXELTYPE), 8);
  // Put back before the checks, so that asking for the status runs with memory available again.
  orv::carbon::InstallAllocationGate(before);
  EXPECT_EQ(r.rc, FAIL);
  EXPECT_EQ(h.Status(), TWCC_LOWMEMORY);
}

// --- the layout, the file-transfer settings, the palette

TEST(LayoutTest, TheDefaultFrameIsLetterSize) {
  Harness h;
  h.Open();
  // Returns the return code and hands the decoded layout back through `got`, so that a call can be
  // asserted and its frame examined afterwards.
  auto layout = [&h](TW_UINT16 msg, const TW_IMAGELAYOUT& sent, TW_IMAGELAYOUT* got) {
    const Reply r = h.SendStruct(DG_IMAGE, DAT_IMAGELAYOUT, msg, sent);
    *got = TW_IMAGELAYOUT{};
    // `got` was cleared just before, so a frame seen in the checks cannot be left over from the
    // previous call.
    tw::Decode(r.data.data(), r.data.size(), *got);
    return r.rc;
  };
  TW_IMAGELAYOUT got{};
  ASSERT_EQ(layout(D, TW_IMAGELAYOUT{}, &got), OK);
  // Four FIX32 edges in the order left, top, right, bottom, then three 32-bit numbers, 28 bytes in
  // all. The right edge 8, 0, 0, 0x80 is 8 and 0x8000 / 65536, so 8.5; the bottom is 11.
  EXPECT_EQ(tw::Encode(got), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0x80, 11, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,  0}));
  TW_IMAGELAYOUT set{};
  // Only the right edge and the document number differ from zero, so the get that follows shows
  // that the layout is kept entire, with its zero bottom not replaced by the default of 11.
  set.Frame.Right = {4, 0};
  set.DocumentNumber = 3;
  ASSERT_EQ(layout(S, set, &got), OK);
  ASSERT_EQ(layout(G, TW_IMAGELAYOUT{}, &got), OK);
  EXPECT_EQ(tw::Encode(got), tw::Encode(set));
  ASSERT_EQ(layout(R, TW_IMAGELAYOUT{}, &got), OK);
  // The whole part only; the default edge is 8.5.
  EXPECT_EQ(got.Frame.Right.Whole, 8);
  ASSERT_EQ(layout(G, TW_IMAGELAYOUT{}, &got), OK);
  EXPECT_EQ(got.Frame.Bottom.Whole, 11);
  // Was 3 after the set: a reset replaces the numbers as well as the frame.
  EXPECT_EQ(got.DocumentNumber, 0u);
}

TEST(SetupFileXferTest, GetDefaultSetAndReset) {
  Harness h;
  h.Open();
  // Sends one message and folds the answer into "name,format,volume", so that each step below is a
  // single comparison.
  auto setup = [&h](TW_UINT16 msg, const TW_SETUPFILEXFER& sent) {
    const Reply r = h.SendStruct(DG_CONTROL, DAT_SETUPFILEXFER, msg, sent);
    TW_SETUPFILEXFER got{};
    tw::Decode(r.data.data(), r.data.size(), got);
    // The name is a Pascal string, its length in the first byte. The cast matters where char is
    // signed, as a length above 127 would turn negative.
    return std::string(got.FileName + 1, static_cast<std::uint8_t>(got.FileName[0])) + "," +
           std::to_string(got.Format) + "," + std::to_string(got.VRefNum);
  };
  TW_SETUPFILEXFER mine{};
  // The length byte 7 and the seven characters make 8 bytes; the literal's own terminator is not
  // copied.
  std::memcpy(mine.FileName, "\x07out.png", 8);
  mine.Format = TWFF_PNG;
  mine.VRefNum = -3;
  // The default is answered whatever was sent: the name, format 7 and volume -3 of `mine` are all
  // ignored.
  EXPECT_EQ(setup(D, mine), "Clasp.tmp,0,0");
  // Still empty, so asking for the default did not store it. A reset does, as the last two calls
  // show.
  EXPECT_EQ(setup(G, TW_SETUPFILEXFER{}), ",0,0");
  EXPECT_EQ(setup(S, mine), "out.png,7,-3");
  EXPECT_EQ(setup(G, TW_SETUPFILEXFER{}), "out.png,7,-3");
  EXPECT_EQ(setup(R, TW_SETUPFILEXFER{}), "Clasp.tmp,0,0");
  EXPECT_EQ(setup(G, TW_SETUPFILEXFER{}), "Clasp.tmp,0,0");
  // A set chooses the file transfer.
  EXPECT_EQ(h.Send(DG_CONTROL, DAT_CAPABILITY, C, Raw(ICAP_XFERMECH), 8).data,
            One(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE));
}

TEST(SetupFileXferTest, TheSecondFormCarriesItsName) {
  Harness h;
  h.Open();
  // Every call sends format 4, volume 2 and parID 9, so an answer holding zeros there did not come
  // from the structure just sent.
  auto setup = [&h](TW_UINT16 msg, TW_UINT16 nameType, const std::string& name) {
    TW_SETUPFILEXFER2 sent{};
    sent.FileNameType = nameType;
    sent.Format = TWFF_JFIF;
    sent.VRefNum = 2;
    sent.parID = 9;
    // The declared size is the bridge's generic one and not the length of the encoded bytes, which
    // include the name.
    const Reply r =
        h.Send(DG_CONTROL, DAT_SETUPFILEXFER2, msg, tw::Encode(sent, name), tw::kGenericDataSize);
    TW_SETUPFILEXFER2 got{};
    std::string gotName;
    tw::Decode(r.data.data(), r.data.size(), got, gotName);
    return gotName + "," + std::to_string(got.FileNameType) + "," + std::to_string(got.Format) +
           "," + std::to_string(got.VRefNum) + "," + std::to_string(got.parID);
  };
  // The default keeps the name type it was sent, here 4, and replaces the rest. The reset below is
  // sent 0 and answers 10, so the two do not share this rule.
  EXPECT_EQ(setup(D, 4, "mine.jpg"), "Clasp.tmp,4,0,0,0");
  EXPECT_EQ(setup(S, 4, "scans/mine.jpg"), "scans/mine.jpg,4,4,2,9");
  // A get ignores what it is sent: the empty name and type 0 change nothing in the stored
  // settings.
  EXPECT_EQ(setup(G, 0, ""), "scans/mine.jpg,4,4,2,9");
  EXPECT_EQ(setup(R, 0, ""), "Clasp.tmp,10,0,0,0");
  EXPECT_EQ(setup(G, 0, ""), "Clasp.tmp,10,0,0,0");
  // This form leaves the session on its own mechanism, TWSX_FILE2, where the first form leaves it
  // on TWSX_FILE.
  EXPECT_EQ(h.Send(DG_CONTROL, DAT_CAPABILITY, C, Raw(ICAP_XFERMECH), 8).data,
            One(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE2));
}

TEST(PaletteTest, OnlyTheDefaultAndResetSucceed) {
  Harness h;
  h.Open();
  // Only the return code is kept, as no case here expects palette entries.
  auto palette = [&h](TW_UINT16 msg) {
    return h.SendStruct(DG_IMAGE, DAT_PALETTE8, msg, TW_PALETTE8{}).rc;
  };
  EXPECT_EQ(palette(D), OK);
  EXPECT_EQ(palette(R), OK);
  // Has to be tried before the engine is given a map below, since a get without an image is a
  // sequence error, while the default and the reset need no image.
  EXPECT_EQ(palette(G), FAIL);
  EXPECT_EQ(h.Status(), TWCC_SEQERROR);
  // With an image's map: no palette to give.
  h.engine.map = TransformMap{};
  h.engine.map->width(4);
  h.engine.map->height(2);
  h.engine.raw = std::string(20, '\0');
  // Enabling and asking for the image information take the session to an image; the get that was
  // out of sequence above is then answered with a different return code.
  h.Enable(false);
  h.Send(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, Bytes(44, 0), 1000);
  EXPECT_EQ(palette(G), TWRC_DATANOTAVAILABLE);
  EXPECT_EQ(h.Status(), TWCC_SUCCESS);  // the answer did not fail
}

}  // namespace

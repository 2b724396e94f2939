// The capability triplets (DAT_CAPABILITY): what each capability answers,
// how its value maps to the engine's properties, and the containers that
// carry the values.
#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/twain/TwainCapability.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/engine/twain/TwainInterface.h"
#include "scanner/services/UtilsQRN.h"

using orv::twain::GetEnumeration;
using orv::twain::GetOneValue;
using orv::twain::SetupArray;
using orv::twain::SetupEnumeration;
using orv::twain::SetupOneValue;
using orv::twain::SetupRange;

namespace {

// The supported capabilities, in the order CAP_SUPPORTEDCAPS lists them.
constexpr std::array<TW_UINT16, 28> kSupportedCaps = {
    CAP_XFERCOUNT,
    CAP_UICONTROLLABLE,
    CAP_FEEDERENABLED,
    CAP_FEEDERLOADED,
    CAP_DEVICEONLINE,
    CAP_INDICATORS,
    CAP_SUPPORTEDCAPS,
    CAP_AUTOFEED,
    ICAP_XFERMECH,
    ICAP_PIXELTYPE,
    ICAP_UNITS,
    ICAP_XRESOLUTION,
    ICAP_YRESOLUTION,
    ICAP_BITDEPTH,
    ICAP_BITORDER,
    ICAP_IMAGEFILEFORMAT,
    ICAP_PHYSICALWIDTH,
    ICAP_PHYSICALHEIGHT,
    ICAP_COMPRESSION,
    ICAP_XSCALING,
    ICAP_YSCALING,
    ICAP_XNATIVERESOLUTION,
    ICAP_YNATIVERESOLUTION,
    ICAP_AUTOBRIGHT,
    ICAP_CONTRAST,
    ICAP_PIXELFLAVOR,
    ICAP_PLANARCHUNKY,
    ICAP_BRIGHTNESS,
};

constexpr std::array<TW_UINT16, 3> kPixelTypes = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
constexpr std::array<TW_UINT16, 4> kUnits = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS,
                                             TWUN_POINTS};
constexpr std::array<TW_UINT16, 4> kXferMechs = {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY, TWSX_FILE2};
constexpr std::array<TW_UINT16, 5> kFileFormats = {TWFF_TIFF, TWFF_PICT, TWFF_BMP, TWFF_JFIF,
                                                   TWFF_PNG};
constexpr std::array<TW_UINT16, 3> kBitDepths = {1, 8, 16};

constexpr std::int32_t kMinResolution = 12;
constexpr std::int32_t kMaxResolution = 1600;
constexpr std::int32_t kDefaultResolution = 200;
constexpr std::int32_t kNativeResolution = 2400;
constexpr std::int32_t kMinScale = 10;
constexpr std::int32_t kMaxScale = 400;
constexpr std::int32_t kScaleStep = 10;
constexpr std::int32_t kDefaultScale = 100;

// A whole number as the 32-bit word of a FIX32 item (Frac 0).
TW_UINT32 Fix32(std::int32_t whole) { return static_cast<TW_UINT16>(whole); }
// The Whole of a FIX32 item word.
std::int32_t WholeOf(TW_UINT32 word) { return static_cast<TW_INT16>(word & 0xFFFF); }

// The place of `value` among `items`; -1 (as the index word) when absent.
template <std::size_t N>
TW_UINT32 PlaceOf(const std::array<TW_UINT16, N>& items, TW_UINT16 value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (items[i] == value) return static_cast<TW_UINT32>(i);
  }
  return 0xFFFFFFFFu;
}

bool IsAnswering(TW_UINT16 msg) {
  return msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT || msg == MSG_SET ||
         msg == MSG_RESET;
}

void Debug(const std::string& text) { IntentDebug::GetMethod().DebugWrite(text, false); }

enum class Choice { kOk, kBadValue, kOtherContainer };

// The value a set names: a ONEVALUE's item, or an enumeration's current
// item (its default item when the current one is not `accepted`); byte
// items for INT8 and UINT8, 16-bit ones for INT16 and UINT16.
template <typename Accepted>
Choice ReadChoice(const TW_CAPABILITY& cap, Accepted accepted, TW_UINT32* value) {
  if (cap.ConType == TWON_ONEVALUE) {
    return GetOneValue(&cap, nullptr, value) == 0 ? Choice::kOk : Choice::kBadValue;
  }
  if (cap.ConType != TWON_ENUMERATION) return Choice::kOtherContainer;
  TW_UINT16 type = 0;
  TW_UINT32 count = 0, current = 0, fallback = 0;
  std::uint8_t items[orv::twain::kMaxFlattenedCapability];
  if (GetEnumeration(&cap, &type, &count, &current, &fallback, items, sizeof items) != 0) {
    return Choice::kBadValue;
  }
  const std::size_t size = orv::twain::GetItemSize(type);
  if (size != 1 && size != 2) return Choice::kBadValue;
  if (type != TWTY_INT8 && type != TWTY_UINT8 && type != TWTY_INT16 && type != TWTY_UINT16) {
    return Choice::kBadValue;
  }
  auto item = [&](TW_UINT32 index, TW_UINT32* out) {
    if (index >= count) return false;
    if (size == 1) {
      *out = items[index];
    } else {
      TW_UINT16 v;
      std::memcpy(&v, items + 2 * index, 2);
      *out = v;
    }
    return true;
  };
  TW_UINT32 chosen = 0;
  if (!item(current, &chosen) || !accepted(chosen)) {
    if (!item(fallback, &chosen)) return Choice::kBadValue;
  }
  *value = chosen;
  return Choice::kOk;
}

}  // namespace

TW_UINT16 TwainInterface::Built(int result) {
  return result == 0 ? TWRC_SUCCESS : Fail(TWCC_LOWMEMORY);
}

TW_UINT16 TwainInterface::DS_Control_Capability(Triplet& t) {
  TwainGlobals& g = Twain();
  if (t.msg == MSG_SET || t.msg == MSG_RESET) {
    if (g.CurrentState != STATE_DSOPEN) {
      Debug("ERROR in DS_Control_Capability - CurrentState!=STATE_DSOPEN");
      return SeqError();
    }
  } else if (g.CurrentState == STATE_DSLOADED) {
    Debug("ERROR ! CurrentState == STATE_DSLOADED");
    return SeqError();
  }
  TW_CAPABILITY& cap = t.cap;
  const TW_UINT16 msg = t.msg;
  switch (cap.Cap) {
    case CAP_XFERCOUNT:
      return XferCount(msg, cap);
    case ICAP_COMPRESSION:
      return Compression(msg, cap);
    case ICAP_PIXELTYPE:
      return TPixelType(msg, cap);
    case ICAP_UNITS:
      return Units(msg, cap);
    case ICAP_XFERMECH:
      return XferMech(msg, cap);
    case CAP_FEEDERENABLED:
      return FeederEnabled(msg, cap);
    case CAP_FEEDERLOADED:
      return FeederLoaded(msg, cap);
    case CAP_SUPPORTEDCAPS:
      return SupportedCaps(msg, cap);
    case ICAP_AUTOBRIGHT:
      return AutoBright(msg, cap);
    case ICAP_BRIGHTNESS:
    case ICAP_CONTRAST:
      return Brightness(msg, cap);
    case ICAP_IMAGEFILEFORMAT:
      return ImageFileFormat(msg, cap);
    case ICAP_PHYSICALWIDTH:
      return PhysicalWidth(msg, cap);
    case ICAP_PHYSICALHEIGHT:
      return PhysicalHeight(msg, cap);
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
      return Resolution(msg, cap);
    case ICAP_XSCALING:
    case ICAP_YSCALING:
      return Scaling(msg, cap);
    case ICAP_BITDEPTH:
      return BitDepth(msg, cap);
    case CAP_AUTHOR:
    case ICAP_SUPPORTEDSIZES:
      return Fail(TWCC_CAPUNSUPPORTED);
    default:
      return Fixed(msg, cap);
  }
}

TW_UINT16 TwainInterface::XferCount(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_INT16, static_cast<TW_UINT16>(m_XferCount)));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_INT16, 1));
    case MSG_RESET:
      m_XferCount = 1;
      return Built(SetupOneValue(&cap, TWTY_INT16, 1));
    case MSG_SET: {
      if (cap.ConType != TWON_ONEVALUE) return TWRC_FAILURE;
      TW_UINT32 value = 0;
      if (GetOneValue(&cap, nullptr, &value) != 0) return Fail(TWCC_BADVALUE);
      m_XferCount = static_cast<TW_INT16>(value);
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::Compression(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET) {
    TW_UINT32 value = 0;
    if (GetOneValue(&cap, nullptr, &value) != 0 || value != TWCP_NONE) {
      return Fail(TWCC_BADVALUE);
    }
    return TWRC_SUCCESS;
  }
  if (!IsAnswering(msg)) return BadProtocol();
  return Built(SetupOneValue(&cap, TWTY_UINT16, TWCP_NONE));
}

TW_UINT16 TwainInterface::TPixelType(TW_UINT16 msg, TW_CAPABILITY& cap) {
  // Every answer but a set leaves the image type and resolution to the
  // engine; a set takes them.
  m_pKivra.put_AutoTypeEnabled(msg != MSG_SET);
  m_pKivra.put_AutoResolutionEnabled(msg != MSG_SET);
  switch (msg) {
    case MSG_GET:
      return Built(
          SetupEnumeration(&cap, TWTY_UINT16, kPixelTypes.size(), 2, 2, kPixelTypes.data()));
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, m_PixelType));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWPT_RGB));
    case MSG_RESET:
      m_PixelType = TWPT_RGB;
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWPT_RGB));
    case MSG_SET:
      return SetPixelType(cap);
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::SetPixelType(TW_CAPABILITY& cap) {
  TW_UINT32 value = 0;
  const Choice choice = ReadChoice(
      cap, [](TW_UINT32 v) { return v <= 3; }, &value);
  if (choice != Choice::kOk) return Fail(TWCC_BADVALUE);
  if (cap.ConType == TWON_ENUMERATION && value > 3) return Fail(TWCC_BADVALUE);
  m_PixelType = static_cast<TW_UINT16>(value);
  return SetCollabPixelType();
}

TW_UINT16 TwainInterface::SetCollabPixelType() {
  const bool deep = m_pKivra.get_DeepPixelEnabled();
  switch (m_PixelType) {
    case TWPT_RGB:
      m_pKivra.put_ImageType(0);
      m_BitDepth = deep ? 16 : 8;
      return TWRC_SUCCESS;
    case TWPT_GRAY:
      m_pKivra.put_ImageType(5);
      m_BitDepth = deep ? 16 : 8;
      return TWRC_SUCCESS;
    case TWPT_BW:
      m_pKivra.put_ImageType(6);
      m_BitDepth = 1;
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADVALUE);
  }
}

TW_UINT16 TwainInterface::GetCollabPixelType() {
  const std::int32_t type = m_pKivra.get_ImageType();
  if (type == 0) {
    m_PixelType = TWPT_RGB;
  } else if (type == 5) {
    m_PixelType = TWPT_GRAY;
  } else if (type == 6) {
    m_PixelType = TWPT_BW;
  } else if (type >= 1 && type <= 3) {
    m_PixelType = TWPT_PALETTE;
  } else {
    return Fail(TWCC_BADVALUE);
  }
  return TWRC_SUCCESS;
}

TW_UINT16 TwainInterface::SetCollabUnits() {
  UNITS units;
  switch (m_Units) {
    case TWUN_INCHES:
      units = UNITS_INCHES;
      break;
    case TWUN_CENTIMETERS:
      units = UNITS_CENTIMETERS;
      break;
    case TWUN_POINTS:
      units = UNITS_POINTS;
      break;
    case TWUN_PIXELS:
      units = UNITS_PIXELS;
      break;
    default:
      return Fail(TWCC_BADVALUE);
  }
  m_pKivra.put_OutputUnits(units);
  return TWRC_SUCCESS;
}

TW_UINT16 TwainInterface::Units(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
      return Built(SetupEnumeration(&cap, TWTY_UINT16, kUnits.size(), PlaceOf(kUnits, m_Units), 0,
                                    kUnits.data()));
    case MSG_GETCURRENT:
      if (!UnitsFromEngine()) return Fail(TWCC_BADVALUE);
      return Built(SetupOneValue(&cap, TWTY_UINT16, m_Units));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWUN_INCHES));
    case MSG_RESET:
      m_Units = TWUN_INCHES;
      m_pKivra.put_OutputUnits(UNITS_INCHES);
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWUN_INCHES));
    case MSG_SET: {
      auto taken = [](TW_UINT32 v) {
        return v == TWUN_INCHES || v == TWUN_CENTIMETERS || v == TWUN_POINTS || v == TWUN_PIXELS;
      };
      TW_UINT32 value = 0;
      if (ReadChoice(cap, taken, &value) != Choice::kOk) return Fail(TWCC_BADVALUE);
      if (cap.ConType == TWON_ENUMERATION && !taken(value)) return Fail(TWCC_BADVALUE);
      m_Units = static_cast<TW_UINT16>(value);
      return SetCollabUnits();
    }
    default:
      return BadProtocol();
  }
}

bool TwainInterface::UnitsFromEngine() {
  switch (m_pKivra.get_OutputUnits()) {
    case UNITS_INCHES:
      m_Units = TWUN_INCHES;
      return true;
    case UNITS_CENTIMETERS:
      m_Units = TWUN_CENTIMETERS;
      return true;
    case UNITS_POINTS:
      m_Units = TWUN_POINTS;
      return true;
    case UNITS_PIXELS:
      m_Units = TWUN_PIXELS;
      return true;
  }
  return false;
}

TW_UINT16 TwainInterface::XferMech(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
      return Built(SetupEnumeration(&cap, TWTY_UINT16, kXferMechs.size(),
                                    PlaceOf(kXferMechs, m_XferMech), 0, kXferMechs.data()));
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, m_XferMech));
    case MSG_GETDEFAULT:
    case MSG_RESET:
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWSX_NATIVE));
    case MSG_SET: {
      TW_UINT32 value = 0;
      if (ReadChoice(
              cap, [](TW_UINT32 v) { return v <= TWSX_FILE2; }, &value) != Choice::kOk ||
          value > TWSX_FILE2) {
        return Fail(TWCC_BADVALUE);
      }
      m_XferMech = static_cast<TW_UINT16>(value);
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::FeederEnabled(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET) {
    return m_pKivra.get_ADFAvailable() && m_pKivra.get_ADFReady() ? TWRC_SUCCESS
                                                                  : Fail(TWCC_BADVALUE);
  }
  if (!IsAnswering(msg)) return BadProtocol();
  return Built(SetupOneValue(&cap, TWTY_BOOL, m_pKivra.get_ADFAvailable() ? 1 : 0));
}

TW_UINT16 TwainInterface::FeederLoaded(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET) return Fail(TWCC_BADVALUE);
  if (!IsAnswering(msg)) return BadProtocol();
  return Built(SetupOneValue(&cap, TWTY_BOOL, m_pKivra.get_ADFReady() ? 1 : 0));
}

TW_UINT16 TwainInterface::SupportedCaps(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg != MSG_GET) return TWRC_FAILURE;
  return Built(SetupArray(&cap, TWTY_UINT16, kSupportedCaps.size(), kSupportedCaps.data()));
}

TW_UINT16 TwainInterface::AutoBright(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET) {
    if (cap.ConType != TWON_ONEVALUE) return TWRC_FAILURE;
    TW_UINT32 value = 0;
    if (GetOneValue(&cap, nullptr, &value) != 0) return TWRC_FAILURE;
    Twain().AutoBright = value != 0;
    return TWRC_SUCCESS;
  }
  if (!IsAnswering(msg)) return Fail(TWCC_CAPUNSUPPORTED);
  return Built(SetupOneValue(&cap, TWTY_BOOL, Twain().AutoBright ? 1 : 0));
}

TW_UINT16 TwainInterface::Brightness(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(0)));
    case MSG_SET:
      return cap.ConType == TWON_ONEVALUE ? TWRC_SUCCESS : Fail(TWCC_CAPUNSUPPORTED);
    case MSG_RESET:
      return TWRC_FAILURE;
    default:
      return Fail(TWCC_CAPUNSUPPORTED);
  }
}

TW_UINT16 TwainInterface::ImageFileFormat(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
      return Built(
          SetupEnumeration(&cap, TWTY_UINT16, kFileFormats.size(), 0, 0, kFileFormats.data()));
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, m_FileFormat));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWFF_TIFF));
    case MSG_RESET:
      m_FileFormat = TWFF_TIFF;
      return Built(SetupOneValue(&cap, TWTY_UINT16, TWFF_TIFF));
    case MSG_SET: {
      TW_UINT32 value = 0;
      if (GetOneValue(&cap, nullptr, &value) != 0) return Fail(TWCC_BADVALUE);
      m_FileFormat = static_cast<TW_UINT16>(value);
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::PhysicalWidth(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET || !IsAnswering(msg)) return Fail(TWCC_BADVALUE);
  const tagRECT rect = m_pKivra.get_ScannerSelectionRect();
  return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(rect.right - rect.left)));
}

TW_UINT16 TwainInterface::PhysicalHeight(TW_UINT16 msg, TW_CAPABILITY& cap) {
  if (msg == MSG_SET) return cap.ConType == TWON_ONEVALUE ? TWRC_SUCCESS : TWRC_FAILURE;
  if (!IsAnswering(msg)) return BadProtocol();
  const tagRECT rect = m_pKivra.get_ScannerSelectionRect();
  return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(rect.bottom - rect.top)));
}

TW_UINT16 TwainInterface::Resolution(TW_UINT16 msg, TW_CAPABILITY& cap) {
  m_pKivra.put_AutoResolutionEnabled(msg != MSG_SET);
  switch (msg) {
    case MSG_GET:
      return Built(SetupRange(&cap, TWTY_FIX32, Fix32(kMinResolution), Fix32(kMaxResolution),
                              Fix32(1), Fix32(kDefaultResolution), Fix32(m_Resolution)));
    case MSG_GETCURRENT:
      m_Resolution = m_pKivra.get_FinalResolution();
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(m_Resolution)));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(kDefaultResolution)));
    case MSG_RESET:
      m_Resolution = kDefaultResolution;
      m_pKivra.put_FinalResolution(kDefaultResolution);
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(kDefaultResolution)));
    case MSG_SET: {
      if (cap.ConType != TWON_ONEVALUE) return Fail(TWCC_CAPUNSUPPORTED);
      TW_UINT32 word = 0;
      if (GetOneValue(&cap, nullptr, &word) != 0) return Fail(TWCC_BADVALUE);
      const std::int32_t whole = WholeOf(word);
      if (whole < kMinResolution || whole > kMaxResolution) return Fail(TWCC_BADVALUE);
      m_Resolution = whole;
      m_pKivra.put_FinalResolution(whole);
      Debug(">>>>>>>>>>>>>>CoPutValue(kIMfinalResolution, " + std::to_string(whole) + ")");
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::Scaling(TW_UINT16 msg, TW_CAPABILITY& cap) {
  const auto current = [this] {
    return Fix32(static_cast<std::int32_t>(m_pKivra.get_PercentScale()));
  };
  switch (msg) {
    case MSG_GET:
      return Built(SetupRange(&cap, TWTY_FIX32, Fix32(kMinScale), Fix32(kMaxScale),
                              Fix32(kScaleStep), Fix32(kDefaultScale), current()));
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_FIX32, current()));
    case MSG_GETDEFAULT:
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(kDefaultScale)));
    case MSG_RESET:
      m_Scale = kDefaultScale;
      m_pKivra.put_PercentScale(kDefaultScale);
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(kDefaultScale)));
    case MSG_SET: {
      // A ONEVALUE FIX32 of 10 to 400 per cent; its Frac is not used.
      TW_UINT16 type = 0;
      TW_UINT32 word = 0;
      if (GetOneValue(&cap, &type, &word) != 0 || type != TWTY_FIX32) return Fail(TWCC_BADVALUE);
      const std::int32_t whole = WholeOf(word);
      if (whole < kMinScale || whole > kMaxScale) return Fail(TWCC_BADVALUE);
      m_Scale = whole;
      m_pKivra.put_PercentScale(whole);
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

TW_UINT16 TwainInterface::BitDepth(TW_UINT16 msg, TW_CAPABILITY& cap) {
  switch (msg) {
    case MSG_GET:
      return Built(SetupEnumeration(&cap, TWTY_UINT16, kBitDepths.size(), 1, 1, kBitDepths.data()));
    case MSG_GETCURRENT:
      return Built(SetupOneValue(&cap, TWTY_UINT16, m_BitDepth));
    case MSG_GETDEFAULT:
    case MSG_RESET:
      return Built(SetupOneValue(&cap, TWTY_UINT16, 8));
    case MSG_SET: {
      TW_UINT32 value = 0;
      if (GetOneValue(&cap, nullptr, &value) != 0) return Fail(TWCC_BADVALUE);
      if (m_PixelType == TWPT_BW || m_PixelType == TWPT_GRAY || m_PixelType == TWPT_RGB) {
        const TW_UINT32 only = m_PixelType == TWPT_BW ? 1 : 8;
        if (value != only) return TWRC_FAILURE;
        m_BitDepth = static_cast<TW_UINT16>(only);
      }
      return TWRC_SUCCESS;
    }
    default:
      return BadProtocol();
  }
}

// The capabilities of one fixed answer, and those this side does not
// support.
TW_UINT16 TwainInterface::Fixed(TW_UINT16 msg, TW_CAPABILITY& cap) {
  const bool getter = msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
  switch (cap.Cap) {
    case CAP_AUTOFEED:
      if (!getter) return Fail(TWCC_CAPUNSUPPORTED);
      return Built(SetupOneValue(&cap, TWTY_BOOL, 1));
    case CAP_INDICATORS:
      if (msg == MSG_SET) return Fail(TWCC_CAPUNSUPPORTED);
      if (!IsAnswering(msg)) return BadProtocol();
      return Built(SetupOneValue(&cap, TWTY_BOOL, 0));
    case CAP_UICONTROLLABLE:
      if (msg == MSG_GET) return Built(SetupOneValue(&cap, TWTY_BOOL, 0));
      if (!IsAnswering(msg)) return Fail(TWCC_BADVALUE);
      cap.hContainer = nullptr;  // success without a container
      return TWRC_SUCCESS;
    case CAP_DEVICEONLINE:
      if (!getter && msg != MSG_RESET) return TWRC_FAILURE;
      return Built(SetupOneValue(&cap, TWTY_BOOL, 1));
    case ICAP_XNATIVERESOLUTION:
    case ICAP_YNATIVERESOLUTION:
      if (msg == MSG_SET || msg == MSG_RESET) return Fail(TWCC_BADVALUE);
      if (!getter) return BadProtocol();
      return Built(SetupOneValue(&cap, TWTY_FIX32, Fix32(kNativeResolution)));
    case ICAP_BITORDER:
    case ICAP_PIXELFLAVOR:
    case ICAP_PLANARCHUNKY: {
      if (!getter && msg != MSG_RESET) return Fail(TWCC_BADVALUE);
      const TW_UINT16 value = cap.Cap == ICAP_BITORDER      ? TWBO_MSBFIRST
                              : cap.Cap == ICAP_PIXELFLAVOR ? TWPF_CHOCOLATE
                                                            : TWPC_CHUNKY;
      return Built(SetupOneValue(&cap, TWTY_UINT16, value));
    }
    default:
      return IsAnswering(msg) ? Fail(TWCC_CAPUNSUPPORTED) : BadProtocol();
  }
}

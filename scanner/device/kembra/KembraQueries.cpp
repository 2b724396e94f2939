// What the scanner has and is doing, and the few settings the driver
// changes: answers from the records copied at opening, or a conversation
// with the device between lock and unlock.
#include "platform/carbon/Timer.h"
#include "scanner/device/kembra/BornOnDate.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/kembra/DeviceLock.h"
#include "scanner/device/kembra/ImageType.h"
#include "scanner/device/profile/ScanAttrib.h"

#include <algorithm>
#include <string>
#include <vector>

using orv::scandevice::DeviceLock;
using namespace kembra_result;

namespace {

std::vector<std::uint32_t> WideName(const char* name) {
  std::vector<std::uint32_t> wide;
  for (const char* p = name; *p != '\0'; ++p) wide.push_back(std::uint8_t(*p));
  wide.push_back(0);
  return wide;
}

}  // namespace

IKembra::Result CKembra::getLampStatus(std::uint8_t* lit, std::uint8_t adapter) {
  CKembraHRESULT hr("CKembra::getLampStatus", &fError);
  if (lit == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *lit = 0;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  auto state = [&](auto readState) {
    std::uint32_t value = 0;
    if (readState(fSession, &value, &fError) < 0) return false;
    *lit = value != 0 ? 1 : 0;
    return true;
  };
  auto flatbedState = [&] { return state(fScanner->lampState); };
  auto adapterOn = [&] { return fAdapter == nullptr || fAdapter->lampOn(fSession, &fError) >= 0; };
  auto flatbedOn = [&] { return fScanner->lampOn(fSession, &fError) >= 0; };

  bool ok = true;
  if (fCurrentLamp != kLampNone) {
    if (adapter != 0) {
      if (fCurrentLamp == kLampXPA)
        ok = fAdapterLamp != nullptr ? state(fAdapterLamp->lampState) : flatbedState();
    } else if (fCurrentLamp != kLampXPA) {
      ok = flatbedState();
    }
  } else if (fAdapterLamp != nullptr) {
    std::uint32_t adapterLit = 0;
    ok = fAdapterLamp->lampState(fSession, &adapterLit, &fError) >= 0;
    if (ok && adapterLit != 0 && adapter != 0) {
      *lit = 1;
      ok = adapterOn();
    } else if (ok && adapterLit == 0 && adapter == 0) {
      ok = flatbedState() && flatbedOn();
    }
  } else if (fProperties != nullptr) {
    const std::vector<std::uint32_t> name = WideName(PROPSTR_ACTIVELAMP);
    std::int32_t active = 0;
    if (fProperties->number(fSession, name.data(), &active, &fError) >= 0) {
      if (active == (adapter != 0 ? 2 : 1)) {
        *lit = 1;
        ok = adapter != 0 ? adapterOn() : flatbedOn();
      }
    } else if (adapter == 0) {
      ok = flatbedState();
    }
  } else if (adapter == 0) {
    ok = flatbedState();
  }
  if (!ok) hr = Failed();
  if (!lock.Unlock() && hr >= 0) hr = Failed();
  fLog->LogPrintf("Lamp On: %d", *lit);
  return hr;
}

IKembra::Result CKembra::lampOn(std::uint8_t adapter) {
  CKembraHRESULT hr("CKembra::lampOn", &fError);
  if (adapter != 0 && fAdapter == nullptr) {
    hr = kInvalidArgument;
    return hr;
  }
  std::uint8_t lit = 0;
  hr = getLampStatus(&lit, adapter);
  if (hr < 0 || lit != 0) return hr;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  const bool on = adapter != 0 ? fAdapter->lampOn(fSession, &fError) >= 0
                               : fScanner->lampOn(fSession, &fError) >= 0;
  if (!on) {
    hr = Failed();
    return hr;
  }
  fCurrentLamp = adapter != 0 ? kLampXPA : kLampFlatbed;
  // 0 means no lamp-on time: a clock standing at 0 records 1.
  const std::uint32_t now = TickCount();
  fLampOnTime = now != 0 ? now : 1;
  if (!lock.Unlock()) hr = Failed();
  return hr;
}

namespace {

const char* YesNo(bool value, const char* yes = "TRUE", const char* no = "FALSE") {
  return value ? yes : no;
}

const char* CompressionName(COMPRESSION_TYPE type) {
  switch (type) {
    case kCompressYCC:
      return "COMPRESS_YCC";
    case kCompressJPG:
      return "COMPRESS_JPG";
    case kCompressNone:
      return "COMPRESS_NONE";
  }
  return "Unknown";
}

// A model text read within its field, as a new wide text with a terminator.
wchar_t* WideCopy(const char* field, std::size_t size) {
  auto* text = new wchar_t[size + 1]();
  for (std::size_t i = 0; i < size && field[i] != '\0'; ++i)
    text[i] = wchar_t(static_cast<unsigned char>(field[i]));
  return text;
}

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (const wchar_t* p = text; *p != L'\0'; ++p) narrow += char(*p & 0x7F);
  return narrow;
}

}  // namespace

// Answers from the records.

IKembra::Result CKembra::xpaReady(std::uint8_t* ready) {
  CKembraHRESULT hr("CKembra::xpaReady", &fError);
  if (ready == nullptr) return hr = kNullPointer;
  *ready = fAdapter != nullptr && fAdapterInfo.present != 0 ? 1 : 0;
  fLog->LogPrintf("XPA ready: %d", *ready);
  return hr;
}

IKembra::Result CKembra::adfAvailable(std::uint8_t* available) {
  CKembraHRESULT hr("CKembra::adfAvailable", &fError);
  if (available == nullptr) return hr = kNullPointer;
  *available = fFeeder != nullptr && fFeederInfo.present != 0 ? 1 : 0;
  fLog->LogPrintf("ADF available: %d", *available);
  return hr;
}

IKembra::Result CKembra::scannerHasColor(std::uint8_t* color) {
  CKembraHRESULT hr("CKembra::scannerHasColor", &fError);
  if (color == nullptr) return hr = kNullPointer;
  *color = (fDeviceInfo.flags & 1) != 0 ? 1 : 0;
  fLog->LogPrintf("Scanner Has Color = %s", YesNo(*color != 0));
  return hr;
}

IKembra::Result CKembra::maxPixelDepth(std::uint8_t adapter, std::uint8_t feeder,
                                       std::uint8_t* depth) {
  CKembraHRESULT hr("CKembra::maxPixelDepth", &fError);
  if (depth == nullptr) return hr = kNullPointer;
  if (adapter != 0 && feeder != 0) return hr = kInvalidArgument;
  const std::uint8_t(&depths)[8] = adapter != 0  ? fAdapterInfo.depths
                                   : feeder != 0 ? fFeederInfo.colorDepths
                                                 : fDeviceInfo.colorDepths;
  *depth = orv::scandevice::DeepestDepth(depths);
  fLog->LogPrintf("Max Pixel Depth: %d", *depth);
  return hr;
}

IKembra::Result CKembra::getGammaEntriesPerChannel(std::uint32_t* entries) {
  CKembraHRESULT hr("CKembra::getGammaEntriesPerChannel", &fError);
  if (entries == nullptr) return hr = kNullPointer;
  *entries = fDeviceInfo.gammaEntries;
  fLog->LogPrintf("Gamma Entries Per Channel: %u", *entries);
  return hr;
}

IKembra::Result CKembra::getGammaMaxEntryValue(std::uint32_t* value) {
  CKembraHRESULT hr("CKembra::getGammaMaxEntryValue", &fError);
  if (value == nullptr) return hr = kNullPointer;
  *value = fDeviceInfo.gammaMaxValue;
  fLog->LogPrintf("Gamma Max Entry Value: %u", *value);
  return hr;
}

IKembra::Result CKembra::getGammaBytesPerEntry(std::uint16_t* bytes) {
  CKembraHRESULT hr("CKembra::getGammaBytesPerEntry", &fError);
  if (bytes == nullptr) return hr = kNullPointer;
  *bytes = fDeviceInfo.gammaBytesPerEntry;
  fLog->LogPrintf("Gamma Bytes Per Entry: %d", *bytes);
  return hr;
}

IKembra::Result CKembra::needsGammaTable(std::uint8_t* needs) {
  CKembraHRESULT hr("CKembra::needsGammaTable", &fError);
  if (needs == nullptr) return hr = kNullPointer;
  *needs = fBitsPerChannel == 1 || fBitsPerChannel == 8 ? 1 : 0;
  fLog->LogPrintf("Needs Gamma Table = %s", YesNo(*needs != 0, "YES", "NO"));
  return hr;
}

IKembra::Result CKembra::getCompressionType(COMPRESSION_TYPE* type) {
  CKembraHRESULT hr("CKembra::getCompressionType", &fError);
  if (type == nullptr) return hr = kNullPointer;
  *type = fCompressionType;
  fLog->LogString(CompressionName(*type));
  return hr;
}

IKembra::Result CKembra::getCompressionTypesAvailable(std::uint32_t* mask) {
  CKembraHRESULT hr("CKembra::getCompressionTypesAvailable", &fError);
  if (mask == nullptr) return hr = kNullPointer;
  *mask = fCompression != nullptr ? fCompressionInfo.typesAvailable : std::uint32_t(kCompressNone);
  return hr;
}

IKembra::Result CKembra::getADFType(ADFTYPE* type) {
  CKembraHRESULT hr("CKembra::getADFType", &fError);
  if (type == nullptr) return hr = kNullPointer;
  if (fFeeder == nullptr) return hr = kProgrammer;
  *type = fFeederInfo.feederType;
  return hr;
}

IKembra::Result CKembra::getADFRotation(std::uint16_t* rotation) {
  CKembraHRESULT hr("CKembra::getADFRotation", &fError);
  if (rotation == nullptr) return hr = kNullPointer;
  *rotation = fDuplex != nullptr ? fDuplexInfo.rotation : 0;
  fLog->LogPrintf("ADF rotation: %d", *rotation);
  return hr;
}

IKembra::Result CKembra::getADFCanDetectEndOfPage(std::uint8_t* canDetect) {
  CKembraHRESULT hr("CKembra::getADFCanDetectEndOfPage", &fError);
  if (canDetect == nullptr) return hr = kNullPointer;
  *canDetect = fFeeder != nullptr ? fFeederInfo.canDetectEndOfPage : 0;
  fLog->LogPrintf("Can Detect EOP: %s", YesNo(*canDetect != 0));
  return hr;
}

IKembra::Result CKembra::getXPARotation2(std::uint16_t templateIndex, std::uint16_t* rotation) {
  CKembraHRESULT hr("CKembra::getXPARotation2", &fError);
  if (rotation == nullptr) return hr = kNullPointer;
  if (fTemplates != nullptr) {
    if (templateIndex >= fTemplateCount.count) return hr = kInvalidArgument;
    *rotation = fTemplateInfo[templateIndex].rotation;
  } else {
    *rotation = fAdapter != nullptr ? fAdapterInfo.rotation : 0;
  }
  fLog->LogPrintf("XPA rotation: %d", *rotation);
  return hr;
}

IKembra::Result CKembra::getXPARotation(std::uint16_t* rotation) {
  return getXPARotation2(0, rotation);
}

IKembra::Result CKembra::getXPAMirror(std::uint16_t templateIndex, std::uint8_t* mirror) {
  CKembraHRESULT hr("CKembra::getXPAMirror", &fError);
  if (mirror == nullptr) return hr = kNullPointer;
  if (fTemplates != nullptr) {
    if (templateIndex >= fTemplateCount.count) return hr = kInvalidArgument;
    *mirror = fTemplateInfo[templateIndex].mirror;
  } else {
    if (!IsOpen() || !fScanAttrib) return hr = kNotOpen;
    _DEFAULTS defaults{};
    fScanAttrib->GetDefaults(&defaults);
    *mirror = defaults.XPAneedsAutoMirror;
  }
  fLog->LogPrintf("XPA Mirror needed: %s", YesNo(*mirror != 0));
  return hr;
}

IKembra::Result CKembra::getRescanCapable2(std::uint8_t* capable, std::uint8_t feeder) {
  CKembraHRESULT hr("CKembra::getRescanCapable2", &fError);
  if (capable == nullptr) return hr = kNullPointer;
  const bool feederCannot = feeder != 0 && fFeeder != nullptr && (fFeederInfo.feederType & 1) != 0;
  *capable = fConnectionKind == kConnectionNetwork || feederCannot ? 0 : 1;
  fLog->LogPrintf("Rescan Capable: %s", YesNo(*capable != 0));
  return hr;
}

IKembra::Result CKembra::getRescanCapable(std::uint8_t* capable) {
  return getRescanCapable2(capable, 1);
}

IKembra::Result CKembra::getScannerLocked(std::uint8_t* locked) {
  if (locked == nullptr) return kNullPointer;
  *locked = fScannerLocked;
  return 0;
}

IKembra::Result CKembra::getScannerType(SCANNER_TYPE* type) {
  CKembraHRESULT hr("CKembra::getScannerType", &fError);
  if (type == nullptr) return hr = kNullPointer;
  *type = fDeviceInfo.scannerType == 1 ? kScannerScrollFed : kScannerFlatbed;
  fLog->LogString(*type == kScannerScrollFed ? "Type = SCROLL FED" : "Type = FLATBED");
  return hr;
}

IKembra::Result CKembra::getDuplexAvailable(std::uint8_t* available) {
  CKembraHRESULT hr("CKembra::getDuplexAvailable", &fError);
  if (available == nullptr) return hr = kNullPointer;
  *available = (fFeederInfo.duplexFlags & 1) != 0 ? 1 : 0;
  fLog->LogPrintf("duplex available: %s", YesNo(*available != 0));
  return hr;
}

IKembra::Result CKembra::getDuplexSWControlAvailable(std::uint8_t* available) {
  CKembraHRESULT hr("CKembra::getDuplexSWControlAvailable", &fError);
  if (available == nullptr) return hr = kNullPointer;
  const bool locked =
      fDuplex != nullptr && fDuplexInfo.controlPresent != 0 && (fDuplexInfo.duplexFlags & 1) == 0;
  *available = (fFeederInfo.duplexFlags & 1) != 0 && !locked ? 1 : 0;
  fLog->LogPrintf("duplex SW control available: %s", YesNo(*available != 0));
  return hr;
}

IKembra::Result CKembra::get6ColorCapable(std::uint8_t* capable) {
  CKembraHRESULT hr("CKembra::get6ColorCapable", &fError);
  if (capable == nullptr) return hr = kNullPointer;
  *capable = f6Color[0] != 0 || f6Color[1] != 0 || f6Color[2] != 0 ? 1 : 0;
  fLog->LogPrintf("6 color capable: %s", YesNo(*capable != 0));
  return hr;
}

IKembra::Result CKembra::getHWDSCapable(std::uint8_t* capable) {
  CKembraHRESULT hr("CKembra::getHWDSCapable", &fError);
  if (capable == nullptr) return hr = kNullPointer;
  *capable = fHWDS[0] != 0 || fHWDS[1] != 0 || fHWDS[2] != 0 ? 1 : 0;
  fLog->LogPrintf("HW D&S capable: %s", YesNo(*capable != 0));
  return hr;
}

IKembra::Result CKembra::getScannerPageFedFromADF(std::uint8_t* fromFeeder) {
  CKembraHRESULT hr("CKembra::getScannerPageFedFromADF", &fError);
  if (fromFeeder == nullptr) return hr = kNullPointer;
  *fromFeeder = fScanPropsValid != 0 ? fScanProps.useADF : 0;
  fLog->LogPrintf("scanner page fed from ADF: %s", YesNo(*fromFeeder != 0));
  return hr;
}

IKembra::Result CKembra::getScanCount(std::int32_t* count) {
  CKembraHRESULT hr("CKembra::getScanCount", &fError);
  if (count == nullptr) return hr = kNullPointer;
  *count = fScanCount;
  return hr;
}

IKembra::Result CKembra::HWMatrixAvail(std::uint8_t* available) {
  CKembraHRESULT hr("CKembra::HWMatrixAvail", &fError);
  if (available == nullptr) return hr = kNullPointer;
  *available = fColorMatrix != nullptr && fColorMatrixInfo.available != 0 ? 1 : 0;
  fLog->LogPrintf("Matrix Avail: %s", YesNo(*available != 0));
  return hr;
}

IKembra::Result CKembra::getScannerModelNumber(wchar_t** model) {
  CKembraHRESULT hr("CKembra::getScannerModelNumber", &fError);
  if (model == nullptr) return hr = kNullPointer;
  *model = WideCopy(fDeviceInfo.model, sizeof fDeviceInfo.model);
  fLog->LogPrintf("Scanner Model: %s", Narrow(*model).c_str());
  return hr;
}

IKembra::Result CKembra::getXPAModelNumber(wchar_t** model) {
  CKembraHRESULT hr("CKembra::getXPAModelNumber", &fError);
  if (model == nullptr) return hr = kNullPointer;
  *model = WideCopy(fAdapterInfo.model, sizeof fAdapterInfo.model);
  fLog->LogPrintf("XPA Model: %s", Narrow(*model).c_str());
  return hr;
}

IKembra::Result CKembra::getDeEchoFilter(std::uint8_t* filter) {
  CKembraHRESULT hr("CKembra::getDeEchoFilter", &fError);
  if (filter == nullptr) return hr = kNullPointer;
  *filter = 0;
  return hr;
}

IKembra::Result CKembra::initHWSharpening(std::int32_t, std::int32_t* applied) {
  CKembraHRESULT hr("CKembra::initHWSharpening", &fError);
  if (applied != nullptr) *applied = 0;
  return hr;
}

IKembra::Result CKembra::initHWMatrix(const double* matrix) {
  CKembraHRESULT hr("CKembra::initHWMatrix", &fError);
  if (matrix == nullptr) return hr = kNullPointer;
  std::copy(matrix, matrix + 9, fHWMatrix);
  return hr;
}

IKembra::Result CKembra::setCompressionType(COMPRESSION_TYPE type) {
  CKembraHRESULT hr("CKembra::setCompressionType", &fError);
  if (fCompression == nullptr) {
    if (type != kCompressNone) hr = kInvalidArgument;
    return hr;
  }
  if ((fCompressionInfo.typesAvailable & std::uint32_t(type)) == 0) return hr = kInvalidArgument;
  fCompressionType = type;
  fLog->LogString(CompressionName(type));
  return hr;
}

// Conversations with the device.

// A feeder that cannot tell its paper is not called loaded before a stack
// begins (the window then starts on the glass); inside a stack it is, until
// a scan finds it empty.
IKembra::Result CKembra::adfReady(std::uint8_t* ready) {
  std::uint32_t paper = kPaperEmpty;
  return feederPaper(ready, &paper);
}

IKembra::Result CKembra::feederPaper(std::uint8_t* ready, std::uint32_t* paper) {
  CKembraHRESULT hr("CKembra::adfReady", &fError);
  if (ready == nullptr || paper == nullptr) return hr = kNullPointer;
  *ready = 0;
  *paper = kPaperEmpty;
  if (fFeeder != nullptr && fFeederInfo.present != 0) {
    DeviceLock lock(fScanner, fSession, &fError);
    if (!lock.Locked()) return hr = Failed();
    std::uint32_t present = 0;
    if (fFeeder->paperPresent(fSession, &present, &fError) < 0) return hr = Failed();
    *paper = present == kPaperUnknown ? kPaperUnknown : present != 0 ? kPaperLoaded : kPaperEmpty;
    if (!lock.Unlock()) return hr = Failed();
  }
  *ready = *paper == kPaperLoaded || (*paper == kPaperUnknown && fADFStackActive != 0) ? 1 : 0;
  fLog->LogPrintf("ADF ready: %d", *ready);
  return hr;
}

IKembra::Result CKembra::adfAbortStack() {
  CKembraHRESULT hr("CKembra::adfAbortStack", &fError);
  if (fADFStackActive == 0) return hr;
  if (fFeeder != nullptr && fFeeder->abortStack(fSession, &fError) < 0) return hr = Failed();
  // The stack's own lock, taken when it began.
  if (fScanner->unlock(fSession, &fError) < 0) return hr = Failed();
  fADFStackActive = 0;
  return hr;
}

IKembra::Result CKembra::unlockScanner() {
  CKembraHRESULT hr("CKembra::unlockScanner", &fError);
  orv::scandevice::FirstError note(&fError);
  if (fScannerLocked != 0) {
    note(fScanner->unlock(fSession, &fError));
    fScannerLocked = 0;
  }
  if (fADFStackActive != 0) {
    if (fFeeder != nullptr) note(fFeeder->abortStack(fSession, &fError));
    note(fScanner->unlock(fSession, &fError));
    fADFStackActive = 0;
  }
  if (note.Error() != 0) hr = mapZorlaError(note.Error());
  return hr;
}

IKembra::Result CKembra::setLampTimeout(LAMP_STATE state) {
  CKembraHRESULT hr("CKembra::setLampTimeout", &fError);
  if (fLampTimeout == nullptr) return hr;
  std::uint32_t value = 0;
  switch (state) {
    case kLampStateShort:
      value = 1;
      break;
    case kLampStateNormal:
      value = 13;
      break;
    case kLampStateLong:
      value = 60;
      break;
    default:
      return hr = kInvalidArgument;
  }
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) return hr = Failed();
  if (fLampTimeout->set(fSession, value, &fError) < 0) return hr = Failed();
  if (!lock.Unlock()) return hr = Failed();
  fLog->LogPrintf("Lamp Timeout: %u", value);
  return hr;
}

IKembra::Result CKembra::setLCDScanToString(const wchar_t* text) {
  CKembraHRESULT hr("CKembra::setLCDScanToString", &fError);
  if (fFrontPanel == nullptr || (fFrontPanelInfo.flags & 1) == 0) return hr;
  if (text == nullptr) return hr = kNullPointer;
  std::vector<std::uint32_t> wide;
  for (const wchar_t* p = text; *p != L'\0'; ++p) wide.push_back(std::uint32_t(*p));
  const auto length = std::uint32_t(2 * wide.size() + 2);
  wide.push_back(0);
  if (fFrontPanel->showText(fSession, 1, wide.data(), length, &fError) < 0) hr = Failed();
  return hr;
}

IKembra::Result CKembra::setGammaTable(std::uint32_t count, const void* red, const void* green,
                                       const void* blue) {
  CKembraHRESULT hr("CKembra::setGammaTable", &fError);
  if (red == nullptr || green == nullptr || blue == nullptr) return hr = kNullPointer;
  if (count != std::uint32_t(fDeviceInfo.gammaBytesPerEntry) * fDeviceInfo.gammaEntries)
    return hr = kInvalidArgument;
  std::uint8_t needs = 0;
  if (needsGammaTable(&needs) < 0 || needs == 0) return hr = kProgrammer;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) return hr = Failed();
  if (fScanner->gamma(fSession, count, red, green, blue, &fError) < 0) return hr = Failed();
  if (!lock.Unlock()) return hr = Failed();
  return hr;
}

IKembra::Result CKembra::setRGBMatrix() {
  CKembraHRESULT hr("CKembra::setRGBMatrix", &fError);
  std::uint8_t available = 0;
  if (HWMatrixAvail(&available) < 0 || available == 0) return hr;
  if (fColorMatrix->load(fSession, fHWMatrix, &fError) < 0) hr = Failed();
  return hr;
}

IKembra::Result CKembra::getFirmwareVersion(wchar_t* version, std::uint32_t capacity) {
  CKembraHRESULT hr("CKembra::getFirmwareVersion", &fError);
  if (version == nullptr) return hr = kNullPointer;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) return hr = Failed();
  if (fProperties != nullptr && capacity != 0) {
    const std::vector<std::uint32_t> name = WideName(PROPSTR_FWVERSION);
    std::vector<std::uint32_t> text(capacity, 0);
    if (fProperties->text(fSession, name.data(), text.data(), capacity, &fError) < 0)
      return hr = Failed();
    std::uint32_t i = 0;
    for (; i + 1 < capacity && text[i] != 0; ++i) version[i] = wchar_t(text[i]);
    version[i] = L'\0';
  }
  if (!lock.Unlock()) return hr = Failed();
  if (capacity != 0) fLog->LogPrintf("Firmware Version: %s", Narrow(version).c_str());
  return hr;
}

IKembra::Result CKembra::getDuplexEnabled(std::uint8_t* enabled) {
  CKembraHRESULT hr("CKembra::getDuplexEnabled", &fError);
  if (enabled == nullptr) return hr = kNullPointer;
  if (fADFStackActive != 0) {
    *enabled = fDuplexEnabled;
  } else if (fFeeder == nullptr || (fFeederInfo.duplexFlags & 1) == 0) {
    *enabled = 0;
  } else if (fDuplex != nullptr && fDuplexInfo.controlPresent != 0 &&
             (fDuplexInfo.duplexFlags & 2) != 0) {
    *enabled = 0;
    DeviceLock lock(fScanner, fSession, &fError);
    if (!lock.Locked()) return hr = Failed();
    std::uint32_t state = 0;
    if (fDuplex->enabled(fSession, &state, &fError) < 0) return hr = Failed();
    if (!lock.Unlock()) return hr = Failed();
    *enabled = state != 0 ? 1 : 0;
  } else {
    *enabled = fScanProps.duplex;
  }
  fLog->LogPrintf("duplex enabled: %s", YesNo(*enabled != 0));
  return hr;
}

IKembra::Result CKembra::getBornOnDate(std::uint32_t* date) {
  CKembraHRESULT hr("CKembra::getBornOnDate", &fError);
  if (date == nullptr) return hr = kNullPointer;
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) return hr = Failed();
  if (!fBornOnDate || !fBornOnDate->GetBornOnDate(*date)) hr = kNotOpen;
  if (!lock.Unlock() && hr >= 0) hr = Failed();
  return hr;
}

IKembra::Result CKembra::getNetworkState(NETWORK_STATES* state) {
  CKembraHRESULT hr("CKembra::getNetworkState", &fError);
  if (state == nullptr) return hr = kNullPointer;
  *state = kNetworkFree;
  if (fNetwork == nullptr) return hr;
  if (fNetworkReserved == 0) {
    DeviceLock lock(fScanner, fSession, &fError);
    if (!lock.Locked() || fNetwork->reserve(fSession, 0, &fError) < 0) {
      *state = kNetworkUnknown;
      return hr = Failed();
    }
    // The reservation keeps its lock until it is released.
    lock.Keep();
    fNetworkReserved = 1;
  }
  std::uint32_t device = 0;
  if (fNetwork->state(fSession, 1, &device, &fError) < 0) {
    *state = kNetworkUnknown;
    return hr = Failed();
  }
  switch (device) {
    case 2:
      *state = kNetworkOurs;
      break;
    case 3:
      *state = kNetworkFree;
      break;
    case 1: {
      *state = kNetworkTaken;
      const bool released = fNetwork->release(fSession, &fError) >= 0;
      const bool unlocked = fScanner->unlock(fSession, &fError) >= 0;
      fNetworkReserved = 0;
      if (!released || !unlocked) hr = Failed();
      break;
    }
    default:
      *state = kNetworkUnknown;
  }
  return hr;
}

IKembra::Result CKembra::putNetworkState(NETWORK_STATES state) {
  CKembraHRESULT hr("CKembra::putNetworkState", &fError);
  if (state != kNetworkTaken || fNetwork == nullptr || fNetworkReserved == 0) return hr;
  orv::scandevice::FirstError note(&fError);
  note(fNetwork->preRelease(fSession, 1, &fError));
  note(fNetwork->release(fSession, &fError));
  note(fScanner->unlock(fSession, &fError));
  fNetworkReserved = 0;
  if (note.Error() != 0) hr = mapZorlaError(note.Error());
  return hr;
}

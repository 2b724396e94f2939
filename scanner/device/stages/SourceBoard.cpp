// The scanner source on the board: the values it answers, the puts it
// takes and the messages it acts on, each a table row.
#include "scanner/device/stages/TScannerModelKembra.h"

#include <algorithm>
#include <cwchar>

namespace {

// A driver query's answer, 0 when it fails.
template <class T, class... Args>
COLLAB_VALUE Ask(IKembra* driver, IKembra::Result (IKembra::*query)(Args..., T*), Args... args) {
  // Starts at zero, and a failed query's value is dropped, so a reader cannot tell a failure from
  // a true 0.
  T value{};
  if ((driver->*query)(args..., &value) < 0) return 0;
  return static_cast<COLLAB_VALUE>(value);
}

// The de-echo filter of the transparency unit (flag set) or of the glass.
COLLAB_VALUE DeEchoFilter(IKembra* driver, std::uint8_t transparency) {
  // One byte serves both ways: it carries the flag in and the filter out.
  std::uint8_t value = transparency;
  if (driver->getDeEchoFilter(&value) < 0) return 0;
  return value;
}

}  // namespace

// Built on the first call and shared by all sources, so the rows capture nothing and get the
// source and its driver as arguments. The first row with a matching id answers; a second one for
// the same id would never be reached.
const std::vector<TScannerModelKembra::Published>& TScannerModelKembra::PublishedTable() {
  using S = TScannerModelKembra;
  // clang-format off
  static const std::vector<Published> kPublished = {
  {kIMdeepPixelEnabled, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fDeepPixel; }},
  {kIMdeepPixelActive, [](S& s, IKembra*) -> COLLAB_VALUE {
     // Needs both the setting and a depth above 8: with the setting on, a depth of 8 gives 0 and
     // 12 gives 1. Hence a change of either one posts this id.
     return s.fDeepPixel != 0 && s.CoGetValue(kIMscannerBitDepth) > 8 ? 1 : 0; }},
  {kIMdeEchoFilterXPA, [](S&, IKembra* d) { return DeEchoFilter(d, 1); }},
  {kIMdeEchoFilterReflective, [](S&, IKembra* d) { return DeEchoFilter(d, 0); }},
  {kIMscannerHasColor, [](S& s, IKembra*) -> COLLAB_VALUE { return s.scannerHasColor(); }},
  {kIMhwConvolution, [](S& s, IKembra*) -> COLLAB_VALUE { return s.scannerHasConvolutions(); }},
  {kIMhwChannelToneMaps, [](S& s, IKembra*) -> COLLAB_VALUE { return s.scannerHasRGBTonemaps(); }},
  {kIMxExtent, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxXExtent(); }},
  {kIMyExtent, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxYExtent(); }},
  {kIMxExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxXExtentPix(); }},
  {kIMyExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxYExtentPix(); }},
  {kIMhwFlatbedXExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxXExtentPix(0, 0); }},
  {kIMhwFlatbedYExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxYExtentPix(0, 0); }},
  {kIMhwADFXExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxXExtentPix(0, 1); }},
  {kIMhwADFYExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxYExtentPix(0, 1); }},
  {kIMhwXPAXExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxXExtentPix(1, 0); }},
  {kIMhwXPAYExtentPixel, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxYExtentPix(1, 0); }},
  {kIMsourceSpare, [](S&, IKembra*) -> COLLAB_VALUE { return 0; }},
  {kIMadfReady, [](S& s, IKembra* d) -> COLLAB_VALUE {
     // Availability is asked first; without a feeder the answer is 0 and fPendingError stays as it
     // was. Otherwise reading this value has a side effect: a failed ready query stores its result
     // in fPendingError, and a successful one clears it.
     std::uint8_t available = 0;
     if (d->adfAvailable(&available) < 0 || available == 0) return 0;
     std::uint8_t ready = 0;
     const IKembra::Result r = d->adfReady(&ready);
     s.fPendingError = r < 0 ? r : 0;
     return r < 0 ? 0 : ready; }},
  {kIMadfAvailable, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::adfAvailable); }},
  {kIMadfEnabled, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fFeeder; }},
  {kIMxpaReady, [](S&, IKembra* d) -> COLLAB_VALUE {
     // Unlike most queries here, a failure comes through as the driver's negative result, so
     // readers must test for greater than 0, not for non-zero.
     std::uint8_t ready = 0;
     const IKembra::Result r = d->xpaReady(&ready);
     return r < 0 ? r : ready; }},
  {kIMhasADFDuplexSWControl, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getDuplexSWControlAvailable); }},
  {kIMuseADFDuplex, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fDuplex; }},
  {kIMhwDustAndScratchCapable, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getHWDSCapable); }},
  {kIMt5rCapable, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::get6ColorCapable); }},
  {kIMlampStatus, [](S& s, IKembra* d) { std::uint8_t lit = 0;
         // fAdapterLampOn tells the driver which lamp is meant, so the answer follows the last
         // switch made by AdapterSwitched.
         return d->getLampStatus(&lit, s.fAdapterLampOn) < 0 ? COLLAB_VALUE(0) : COLLAB_VALUE(lit); }},
  {kIMdemoireEnabled, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fDemoire; }},
  {kIMsourceSpare2, [](S&, IKembra*) -> COLLAB_VALUE { return 0; }},
  {kIMhwMaxResolution, [](S&, IKembra* d) { return Ask<std::uint16_t>(d, &IKembra::maxOpticalResolution); }},
  {kIMhwOpticalResolution, [](S&, IKembra* d) { return Ask<std::uint16_t>(d, &IKembra::maxOpticalResolution); }},
  {kIMhwOpticalResolution2, [](S&, IKembra* d) { return Ask<std::uint16_t>(d, &IKembra::maxOpticalResolution); }},
  {kIMscannerBitDepth, [](S& s, IKembra*) -> COLLAB_VALUE { return s.maxPixelDepth(); }},
  {kIMbestIQSpeedMode, [](S& s, IKembra*) -> COLLAB_VALUE { return s.bestIQSpeedMode(); }},
  {kIMfastestIQSpeedMode, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fastestIQSpeedMode(); }},
  {kIMdeviceIdentifierText, [](S& s, IKembra*) { return CollabAddress(s.fEmptyIdentifier); }},
  {kIMdeviceFamily, [](S& s, IKembra*) { return CollabAddress(s.fDevice.deviceFamily); }},
  {kIMdeviceKind, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fDevice.deviceKind; }},
  {kIMdeviceRecord, [](S& s, IKembra*) { return CollabAddress(&s.fDevice); }},
  {kIMdeviceName, [](S& s, IKembra*) { return CollabAddress(s.fDevice.deviceName); }},
  {kIMscannerGammaEntries, [](S&, IKembra* d) { return Ask<std::uint32_t>(d, &IKembra::getGammaEntriesPerChannel); }},
  {kIMscannerGammaMaxValue, [](S&, IKembra* d) { return Ask<std::uint32_t>(d, &IKembra::getGammaMaxEntryValue); }},
  {kIMscannerGammaBytes, [](S&, IKembra* d) { return Ask<std::uint16_t>(d, &IKembra::getGammaBytesPerEntry); }},
  {kIMbornOnDate, [](S&, IKembra* d) { return Ask<std::uint32_t>(d, &IKembra::getBornOnDate); }},
  {kIMscanCount, [](S&, IKembra* d) { return Ask<std::int32_t>(d, &IKembra::getScanCount); }},
  {kIMhwMaxResolutionY, [](S& s, IKembra* d) {
     // The limit depends on the adapter and feeder choices in force now, so a value read before
     // either changes may be out of date.
     std::uint16_t res = 0;
         return d->maxResolutionY(s.Xpa(), s.fFeeder, &res) < 0 ? COLLAB_VALUE(0) : COLLAB_VALUE(res); }},
  {kIMadfPhotoMode, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getScannerPageFedFromADF); }},
  {kIMhwCompressionTypesAvailable, [](S&, IKembra* d) { return Ask<std::uint32_t>(d, &IKembra::getCompressionTypesAvailable); }},
  {kIMhwCompressionType, [](S&, IKembra* d) { return Ask<COMPRESSION_TYPE>(d, &IKembra::getCompressionType); }},
  {kIMadfType, [](S&, IKembra* d) { return Ask<ADFTYPE>(d, &IKembra::getADFType); }},
  {kIMlampTimeout, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fLampTimeout; }},
  {kIMhwLCDString, [](S& s, IKembra*) { return CollabAddress(s.fFrontPanelText.c_str()); }},
  {kIMxpaRotation, [](S& s, IKembra* d) {
     // Answers for the template number last put on the board, so that number has to be put before
     // the rotation is read.
     std::uint16_t rotation = 0;
         const auto index = static_cast<std::uint16_t>(s.fTemplateNumber);
         return d->getXPARotation2(index, &rotation) < 0 ? COLLAB_VALUE(0) : COLLAB_VALUE(rotation); }},
  {kIMadfRotation, [](S&, IKembra* d) { return Ask<std::uint16_t>(d, &IKembra::getADFRotation); }},
  {kIMhwDetectEndOfPage, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getADFCanDetectEndOfPage); }},
  {kIMrescanCapable, [](S& s, IKembra* d) -> COLLAB_VALUE {
     // The driver is asked about the current paper path, which is why putFeeder posts this id when
     // the feeder choice changes.
     std::uint8_t capable = 0;
     return d->getRescanCapable2(&capable, s.fFeeder) < 0 ? 0 : capable; }},
  {kIMhwScannerType, [](S&, IKembra* d) { return Ask<SCANNER_TYPE>(d, &IKembra::getScannerType); }},
  {kIMnetworkDeviceStatus, [](S&, IKembra* d) -> COLLAB_VALUE {
     // The answer is either a network state or, when another user holds the scanner, an engine
     // error in the same value. Every other failure reads as an unknown state.
     NETWORK_STATES state = kNetworkUnknown;
     const IKembra::Result r = d->getNetworkState(&state);
     if (r >= 0) return state;
     if (r == kembra_result::kNetworkScannerInUse) return kivra_error::kNetworkScannerInUse;
     return kNetworkUnknown; }},
  {kIMhwModelString, [](S& s, IKembra*) { return CollabAddress(s.fModel); }},
  {kIMxpaModelString, [](S& s, IKembra*) { return CollabAddress(s.AdapterModelText()); }},
  {kIMadfDuplexAvailable, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getDuplexAvailable); }},
  {kIMadfDuplexEnabled, [](S&, IKembra* d) { return Ask<std::uint8_t>(d, &IKembra::getDuplexEnabled); }},
  {kIMxpaTemplateNumber, [](S& s, IKembra*) -> COLLAB_VALUE { return s.fTemplateNumber; }},
  {kIMcancellationMode, [](S&, IKembra*) -> COLLAB_VALUE { return 0; }},
};
  // clang-format on
  return kPublished;
}

const std::vector<COLLAB_MSG>& TScannerModelKembra::PublishedIds() {
  // Derived from the table once, so a new row there is listed here with no further step.
  static const std::vector<COLLAB_MSG> ids = [] {
    std::vector<COLLAB_MSG> v;
    for (const Published& p : PublishedTable()) v.push_back(p.id);
    return v;
  }();
  return ids;
}

COLLAB_VALUE TScannerModelKembra::CoPublisherGetValue(COLLAB_MSG id) {
  // Without a driver every id gives 0, including those Tsource would otherwise answer, since the
  // rows use the driver unchecked.
  if (!fDriver) return 0;
  for (const Published& p : PublishedTable()) {
    if (p.id == id) return p.answer(*this, fDriver.get());
  }
  return Tsource::CoPublisherGetValue(id);
}

// Asks the driver once and keeps the text in fAdapterModel; later calls return the stored text,
// even if the driver would answer differently by then. The pointer leads into this object, so it
// must not be used after the source is gone. An empty result is not remembered, and the next call
// asks again.
const wchar_t* TScannerModelKembra::AdapterModelText() {
  if (fAdapterModel[0] != 0) return fAdapterModel;
  wchar_t* model = nullptr;
  const wchar_t* from = fModel;
  // An adapter without a model text of its own (an empty one) has none:
  // the scanner's stands for it.
  if (fDriver->getXPAModelNumber(&model) >= 0 && model != nullptr && model[0] != 0) from = model;
  // The text keeps what fits before its terminator.
  std::wcsncpy(fAdapterModel, from, std::size(fAdapterModel) - 1);
  // wcsncpy writes no terminator when the text fills the space it was given. In an array of 8, a
  // longer text leaves 7 characters and this line sets index 7.
  fAdapterModel[std::size(fAdapterModel) - 1] = 0;
  // The driver's text is ours to free, and only after the copy, because `from` may point at it.
  // Deleting null does nothing.
  delete[] model;
  return fAdapterModel;
}

// Settles what the scanner can really do before storing the choice. A scroll-fed scanner always
// gets 1, even for a put of 0; for others, a wish for the feeder drops to 0 unless the driver
// reports one available.
void TScannerModelKembra::putFeeder(COLLAB_VALUE value) {
  std::uint8_t want = value != 0 ? 1 : 0;
  SCANNER_TYPE type = kScannerFlatbed;
  if (fDriver->getScannerType(&type) >= 0 && type == kScannerScrollFed) {
    want = 1;
  } else if (want != 0) {
    std::uint8_t available = 0;
    if (fDriver->adfAvailable(&available) < 0 || available == 0) want = 0;
  }
  // Compared after the corrections above, so a put that has no effect posts nothing.
  if (want == fFeeder) return;
  fFeeder = want;
  // Posted after fFeeder is stored, so whoever reads these values in response gets answers for the
  // new paper path.
  CoPostMessage(kIMrescanCapable);
  CoPostMessage(kIMscannerBitDepth);
}

void TScannerModelKembra::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  // Without a driver every put is dropped, those meant for Tsource included.
  if (!fDriver) return;
  IKembra* d = fDriver.get();
  // Keeps the low eight bits, so 256 becomes 0. putFeeder is given the full value instead and
  // tests that against zero.
  const auto byte = static_cast<std::uint8_t>(value);
  switch (id) {
    case kIMdeepPixelEnabled:
      // Posts on a real change only, so repeating the same put stays silent.
      if (byte != fDeepPixel) {
        fDeepPixel = byte;
        CoPostMessage(kIMdeepPixelActive);
      }
      break;
    case kIMadfEnabled:
      putFeeder(value);
      break;
    case kIMuseADFDuplex:
      // Duplex is kept only if software can control it and the feeder is already chosen. Put
      // kIMadfEnabled first: a duplex put made before it is stored as 0 and is not revived when
      // the feeder comes on.
      fDuplex = CoGetValue(kIMhasADFDuplexSWControl) != 0 && fFeeder != 0 ? byte : 0;
      break;
    case kIMdemoireEnabled:
      fDemoire = byte;
      break;
    case kIMhwCompressionType:
      d->setCompressionType(static_cast<COMPRESSION_TYPE>(value));
      break;
    case kIMlampTimeout:
      // The driver hears about the timeout only when it differs from the stored one, which is also
      // what the board reads back.
      if (static_cast<std::uint32_t>(value) != fLampTimeout) {
        fLampTimeout = static_cast<std::uint32_t>(value);
        d->setLampTimeout(static_cast<LAMP_STATE>(fLampTimeout));
      }
      break;
    case kIMhwLCDString: {
      // The value carries the address of a wide string; null clears the text. Readers are handed a
      // pointer into the stored text, which the next put may invalidate.
      const auto* text = reinterpret_cast<const wchar_t*>(value);
      fFrontPanelText = text != nullptr ? text : L"";
      break;
    }
    case kIMnetworkDeviceStatus:
      d->putNetworkState(static_cast<NETWORK_STATES>(value));
      break;
    case kIMxpaTemplateNumber:
      fTemplateNumber = static_cast<std::int32_t>(value);
      break;
    case kIMcancellationMode:
      d->CanCancel(byte);
      break;
    default:
      Tsource::CoPublisherPutValue(id, value);
  }
}

// Brings the lamp into line with the adapter choice. fAdapterLampOn remembers what was last
// switched, so a repeated message does nothing, and the depth is posted only when the lamp flag
// changes. The caller has already checked that there is a driver.
void TScannerModelKembra::AdapterSwitched() {
  IKembra* d = fDriver.get();
  if (Xpa() != 0) {
    if (fAdapterLampOn != 0) return;
    // Readiness is tested first, so the lamp is not touched when the adapter is missing or its
    // query failed with a negative result.
    if (CoGetValue(kIMxpaReady) > 0 && d->lampOn(1) >= 0) {
      fAdapterLampOn = 1;
      CoPostMessage(kIMscannerBitDepth);
    } else {
      // Takes the choice back when the adapter cannot be used. Should this put bring the message
      // round again with the adapter off, neither branch acts, because fAdapterLampOn is still 0.
      CoPutValue(kIMxpaScanEnabled, 0);
    }
  } else if (fAdapterLampOn != 0) {
    d->lampOn(0);
    // Cleared whatever the driver answered, so the next switch to the adapter tries the lamp
    // again.
    fAdapterLampOn = 0;
    CoPostMessage(kIMscannerBitDepth);
  }
}

void TScannerModelKembra::CoReceiveMessage(COLLAB_MSG id) {
  if (!fDriver) return;
  switch (id) {
    case kIMxpaScanEnabled:
      AdapterSwitched();
      break;
    case kIMadfAbortStack: {
      std::uint8_t available = 0;
      // Sent only when the driver confirms a feeder; a failed query counts as none.
      if (fDriver->adfAvailable(&available) >= 0 && available != 0) fDriver->adfAbortStack();
      break;
    }
    case kIMscannerBitDepth:
      // The deep pixel answer is worked out from the depth, so its readers must hear of a depth
      // change too. A new feeder choice reaches them this way: putFeeder posts the depth, and the
      // depth posts this.
      CoPostMessage(kIMdeepPixelActive);
      break;
    case kIMendSession:
      // An idle session leaves the driver as it is. For a busy one the scan is ended before the
      // driver is closed.
      if (CoGetValue(kIMisBusy) != 0) {
        fDriver->scanTerm();
        fDriver->closeDriver();
      }
      break;
    case kIManalysisDone:
      // The message carries no value of its own, so the result is fetched from the board under the
      // same id.
      fTemplateType = static_cast<std::int32_t>(CoGetValue(kIManalysisDone));
      break;
    default:
      Tsource::CoReceiveMessage(id);
  }
}

// The scanner source's life and passes: the driver and its collaborators,
// the start of the driver, a pass's set-up, the pulls, the end of a pass
// and the idle unlock.
#include "platform/carbon/Timer.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/pipeline/Tbuffer.h"

#include <cstring>

namespace {

// The driver's answer to a read that had no lines yet.
constexpr IKembra::Result kWaiting = 0x00040001;

}  // namespace

TScannerModelKembra::TScannerModelKembra(cCollabMap* board, const Zorla::_SCAN_DEV_INFO& device)
    : TScannerModelKembra(board, device, [&device] {
        std::uint32_t productId = 0;
        // The product id is the first four bytes of the device identifier, taken in the machine's
        // own byte order. Copying them avoids any demand on the identifier's alignment.
        std::memcpy(&productId, device.deviceIdentifier, sizeof productId);
        KembraPtr driver;
        TScanMacKembra().OpenMacKembra(productId, &driver);
        return driver;
      }()) {}

TScannerModelKembra::TScannerModelKembra(cCollabMap* board, const Zorla::_SCAN_DEV_INFO& device,
                                         KembraPtr driver)
    : Tsource(board), fDriver(std::move(driver)), fDevice(device) {
  fHardware = 1;
  // Without a driver fOpenError keeps its initial 3, and initDriver, init and getImage hand that
  // back before they touch the null pointer.
  if (!fDriver) return;
  fOpenError = 0;
  IKembra* d = fDriver.get();
  fMatrix = std::make_unique<TmatrKembraHW>(board, d);
  fGeom = std::make_unique<TgeomKembraHW>(board, d);
  fTone = std::make_unique<TlutKembraHW>(board, d);
  fAttrib = std::make_unique<TscanAttribKembra>(board, d);
  fImtyp = std::make_unique<TimtypKembraHW>(board, d);
  fSharp = std::make_unique<TsharpKembraHW>(board, d);
  std::memcpy(fModel, fDevice.model, sizeof fModel);
  // The copy has a fixed size, so the last character is forced to zero: a name that fills all 16
  // places keeps its first 15.
  fModel[std::size(fModel) - 1] = 0;
  CoSubscribe(kIMendSession);
}

// The tone stage and the attribute collaborator call Release on the driver in their destructors,
// so fDriver has to be reset after them. With no driver, nothing was built or subscribed and there
// is nothing to undo.
TScannerModelKembra::~TScannerModelKembra() {
  if (!fDriver) return;
  CoCancelSubscription(kIMendSession);
  fDriver->closeDriver();
  fGeom.reset();
  fTone.reset();
  fAttrib.reset();
  fImtyp.reset();
  fSharp.reset();
  fMatrix.reset();
  fDriver.reset();
}

// A refusal of the first two driver calls returns before anything is published. A failing
// getScannerType returns after the ids and subscriptions are already in place.
std::int16_t TScannerModelKembra::initDriver() {
  if (fOpenError != 0) return fOpenError;
  if (!fGeom || !fTone || !fAttrib || !fImtyp || !fSharp || !fMatrix) {
    return kivra_error::kOutOfMemory;
  }
  IKembra* d = fDriver.get();
  IKembra::Result r = d->initDriver(fDevice.deviceIdentifier, fDevice.deviceFamily,
                                    fDevice.deviceKind, fDevice.model);
  if (r < 0) return mapError(r);
  r = d->setLampTimeout(static_cast<LAMP_STATE>(fLampTimeout));
  if (r < 0) return mapError(r);
  fAttrib->initAttrib();
  for (COLLAB_MSG id : PublishedIds()) CoPublish(id);
  CoSubscribeAndUpdate(kIMxpaScanEnabled);
  CoSubscribeAndUpdate(kIManalysisDone);
  // Nobody publishes the feeder stack's abort: the stage hears it as a
  // subscriber.
  CoSubscribe(kIMadfAbortStack);
  SCANNER_TYPE type = kScannerFlatbed;
  r = d->getScannerType(&type);
  if (r < 0) return mapError(r);
  if (type == kScannerScrollFed) CoPutValue(kIMadfEnabled, 1);
  return 0;
}

std::uint8_t TScannerModelKembra::scannerHasColor() {
  std::uint8_t color = 0;
  return fDriver->scannerHasColor(&color) < 0 ? 0 : color;
}

std::uint8_t TScannerModelKembra::maxPixelDepth() {
  std::uint8_t depth = 0;
  return fDriver->maxPixelDepth(Xpa(), fFeeder, &depth) < 0 ? 0 : depth;
}

std::uint32_t TScannerModelKembra::maxXExtentPix(std::uint8_t xpa, std::uint8_t adf) {
  std::uint32_t extent = 0;
  const auto templateIndex = static_cast<std::uint16_t>(fTemplateNumber);
  return fDriver->maxExtentX2(xpa, templateIndex, adf, &extent) < 0 ? 0 : extent;
}

std::uint32_t TScannerModelKembra::maxYExtentPix(std::uint8_t xpa, std::uint8_t adf) {
  std::uint32_t extent = 0;
  const auto templateIndex = static_cast<std::uint16_t>(fTemplateNumber);
  return fDriver->maxExtentY2(xpa, templateIndex, adf, &extent) < 0 ? 0 : extent;
}

std::uint32_t TScannerModelKembra::maxXExtentPix() { return maxXExtentPix(Xpa(), fFeeder); }
std::uint32_t TScannerModelKembra::maxYExtentPix() { return maxYExtentPix(Xpa(), fFeeder); }

std::int32_t TScannerModelKembra::maxXExtent() {
  // The driver's extent is taken at 300 pixels to the inch: 2550 pixels give 8.5 inches, and 8.5 *
  // 65536 = 557056.
  return static_cast<std::int32_t>(maxXExtentPix() / 300.0 * 65536.0);
}
std::int32_t TScannerModelKembra::maxYExtent() {
  return static_cast<std::int32_t>(maxYExtentPix() / 300.0 * 65536.0);
}

// Chains geometry, matrix, image type, tone and sharpening in that order and returns the last
// stage. The tone stage must have its type and deep-pixel flag before its getControl runs, because
// both decide which control it offers.
Transform* TScannerModelKembra::buildPipe() {
  fMatrix->connectInput(fGeom.get());
  fImtyp->connectInput(fMatrix.get());
  fTone->connectInput(fImtyp.get());
  fSharp->connectInput(fTone.get());
  const auto deep = static_cast<std::uint8_t>(CoGetValue(kIMdeepPixelActive));
  fImtyp->putDeepPixel(deep);
  fImtyp->putType(fRequestedType);
  fTone->putDeepPixel(deep);
  fTone->putType(fRequestedType);
  fSharp->putType(fRequestedType);
  return fSharp.get();
}

std::int16_t TScannerModelKembra::init() {
  fReadPhase = 2;
  fScanStarted = false;
  fScanTermDone = false;
  if (!fDriver) return fOpenError;
  // An error kept from earlier is reported once: it is cleared before the return, so the next init
  // can go ahead.
  if (fPendingError < 0) {
    const IKembra::Result pending = fPendingError;
    fPendingError = 0;
    return mapError(pending);
  }
  IKembra* d = fDriver.get();
  // Taken before firstScanInit4, because the driver may give another extent for the feeder once it
  // knows the pass. The two are compared below.
  const std::uint32_t yExtentBefore = fFeeder != 0 ? maxYExtentPix() : 0;

  const bool preview = Preview();
  _SCAN_PROPS_4 props{};
  props.lowResPreview = preview && CoGetValue(kIMpreviewMode) == kIMpreviewModeRescan ? 1 : 0;
  props.useXPA = Xpa();
  props.useADF = fFeeder;
  props.photoNegative = props.useXPA != 0 ? CoGetValue(kIMphotoNegativeEnabled) != 0 : 0;
  props.deepPixel = CoGetValue(kIMdeepPixelActive) != 0 ? 1 : 0;
  props.duplex = fFeeder != 0 && fDuplex != 0 ? 1 : 0;
  props.XPATemplate = static_cast<std::uint16_t>(fTemplateNumber);
  // Template types outside 1 to 5, and any type during a low-resolution preview, reach the driver
  // as 0.
  props.XPATemplateType = props.lowResPreview == 0 && fTemplateType >= 1 && fTemplateType <= 5
                              ? static_cast<std::uint16_t>(fTemplateType)
                              : 0;
  props.useHW_DS = CoGetValue(kIMdustAndScratchEnabled) != 0 &&
                           CoGetValue(kIMhwDustAndScratchEnabled) == 0 &&
                           CoGetValue(kIMkodachromeEnabled) == 0
                       ? 1
                       : 0;
  std::uint8_t sixColour = 0;
  if (d->get6ColorCapable(&sixColour) < 0) sixColour = 0;
  const COLLAB_VALUE type = CoGetValue(kIMimageType);
  const COLLAB_MSG sixColourMode = props.useXPA != 0 ? kIMs3lTMAEnabled : kIMs3lReflectiveEnabled;
  props.use6Color = sixColour != 0 && (type == 3 || type == 4) && CoGetValue(sixColourMode) != 0;
  props.useGreySensor = 0;

  // If the driver cannot name its events, both masks are zero: no callback is subscribed and
  // getImage will not send it a cancel.
  if (d->getNotificationEvents(&fNotificationMask, &fEventMask) < 0) {
    fNotificationMask = fEventMask = 0;
  }
  if (fEventMask != 0 && !preview) d->subscribeDriverEvents(fEventMask, this);

  const IKembra::Result r = d->firstScanInit4(&props);
  if (r < 0) return mapError(r);

  // The feeder's extent moved when the driver took the pass. Listeners are told only if the chosen
  // rectangle now reaches below the new extent.
  if (fFeeder != 0 && maxYExtentPix() != yExtentBefore) {
    TrectBase rect;
    if (CoGetValue(kIMscanRect, &rect) != nullptr &&
        rect.bottom > static_cast<std::int32_t>(maxYExtentPix())) {
      CoPostMessage(kIMyExtent);
    }
  }
  // From here the driver holds the scan: a refusal ends it at once, so the
  // device is never left locked until the idle unlock.
  const std::int16_t result = InitAfterFirstScanInit();
  if (result != 0) {
    d->scanTerm();
    // Tells term() that the scan has already been ended, so scanTerm is not called a second time
    // for this pass.
    fScanTermDone = true;
  }
  return result;
}

std::int16_t TScannerModelKembra::SetOutputFromDriver(std::uint32_t bytesPerLine,
                                                      std::uint32_t lines) {
  fOutputMap.height(static_cast<std::int32_t>(lines));
  // The driver answers bytes per line: the width is the one whose rows at
  // the map's type take exactly that many bytes (the current width first).
  TransformMap probe = fOutputMap;
  // Several widths can share one row size, as 793 to 800 pixels do at one bit each in 100 bytes.
  // Trying the current width first keeps it when it already fits.
  probe.width(fOutputMap.fWidth);
  probe.calcDependencies();
  if (probe.fWidth > 0 && probe.fBytesPerRow == static_cast<std::int32_t>(bytesPerLine)) return 0;
  // At one bit a pixel a byte holds eight pixels, so 100 bytes need at most 800; the limit here is
  // 808. The 64-bit type keeps the product from overflowing.
  const std::int64_t limit = std::int64_t(bytesPerLine) * 8 + 8;
  for (std::int64_t w = 1; w <= limit && w <= INT32_MAX; ++w) {
    probe.width(static_cast<std::int32_t>(w));
    probe.calcDependencies();
    if (probe.fBytesPerRow == static_cast<std::int32_t>(bytesPerLine)) {
      fOutputMap.width(static_cast<std::int32_t>(w));
      fOutputMap.calcDependencies();
      return 0;
    }
    // Row sizes do not shrink as the width grows, so once a row is too long no later width can
    // match.
    if (probe.fBytesPerRow > static_cast<std::int32_t>(bytesPerLine)) break;
  }
  return kivra_error::kUnknown;
}

// Settles the pass between pipe and driver. The type must be agreed before the sub-pipe's init,
// and the sub-pipe's maps must exist before secondScanInit's figures correct them. Any failure
// returns at once, and init then ends the scan.
std::int16_t TScannerModelKembra::InitAfterFirstScanInit() {
  IKembra* d = fDriver.get();
  fLastStage = buildPipe();
  fSubPipeBuilt = true;
  if (fDownstream != nullptr) {
    if (const std::int16_t r = fDownstream->calcMap(); r != 0) return r;
  }
  SolveForScannerControl(fLastStage, this);

  _IMAGE_TYPE kembraType{};
  if (const std::int16_t r = fImtyp->getKembraImageType(fImtyp->fControl.type, &kembraType);
      r != 0) {
    return r;
  }
  // The record goes both ways: the driver may change the proposal, and what it leaves there is
  // turned back into an image type below.
  if (const IKembra::Result r = d->initImtyp(&kembraType); r < 0) return mapError(r);
  IMAGE_TYPE granted = 0;
  if (const std::int16_t r = fImtyp->getKivraImageType(kembraType, &granted); r != 0) return r;
  // The stage asks the driver again at its init. A driver that takes the
  // tone tables delivers its plain 8-bit answer under them: the stage keeps
  // its proposal then, so that the decompression stage undoes the curve.
  std::uint8_t takesTables = 0;
  const bool underTables = d->needsGammaTable(&takesTables) >= 0 && takesTables != 0;
  fImtyp->fControl.type =
      underTables ? TimtypKembraHW::RecordedType(fImtyp->fControl.type, granted) : granted;

  if (const std::int16_t r = fLastStage->init(); r != 0) return r;
  fInputMap = fLastStage->fOutputMap;
  fOutputMap = fLastStage->fOutputMap;

  std::uint32_t bytesPerLine = 0, lines = 0;
  if (const IKembra::Result r = d->secondScanInit(&bytesPerLine, &lines); r < 0) {
    return mapError(r);
  }
  if (const std::int16_t r = SetOutputFromDriver(bytesPerLine, lines); r != 0) return r;
  // The driver's line size and line count may differ from what the stages downstream first
  // reckoned with, so their maps are worked out again.
  if (fDownstream != nullptr) {
    if (const std::int16_t r = fDownstream->calcMap(); r != 0) return r;
  }
  fDelivered = 0;

  // This must follow the sub-pipe's init, where the tone stage fills the tables that are sent
  // here.
  if (const IKembra::Result r = setScannerTonemap(); r < 0) return mapError(r);
  if (const IKembra::Result r = setScannerMatrix(); r < 0) return mapError(r);

  // A preview leaves the text waiting for the final scan. It is cleared before the result is
  // looked at, so even a refused text is sent once.
  if (!Preview() && !fFrontPanelText.empty()) {
    const IKembra::Result r = d->setLCDScanToString(fFrontPanelText.c_str());
    fFrontPanelText.clear();
    if (r < 0) return mapError(r);
  }
  return 0;
}

IKembra::Result TScannerModelKembra::setScannerTonemap() {
  std::uint8_t needs = 0;
  // A driver that fails to answer is treated as one that needs no table, which is not an error.
  if (fDriver->needsGammaTable(&needs) < 0 || needs == 0) return 0;
  const auto* tables =
      reinterpret_cast<const KembraGammaTables*>(CoGetValue(kIMscannerGammaTables));
  // The tone stage hands out its record even when it holds no tables, so the size has to be tested
  // as well as the pointer.
  if (tables == nullptr || tables->size == 0) return kembra_result::kOutOfMemory;
  // The size is the bytes of one table, the count the driver checks.
  return fDriver->setGammaTable(static_cast<std::uint32_t>(tables->size), tables->red,
                                tables->green, tables->blue);
}

// Runs on the main thread and passes on what EventCallback stored from the driver's thread. In a
// preview the values are not put on the board, but the percent message is still posted.
void TScannerModelKembra::UpdateThermometer() {
  if (!Preview()) {
    CoPutValue(kIMdevicePercent, fThermoPercent.load());
    CoPutValue(kIMthermometerStatus, fThermoStatus.load());
  }
  CoPostMessage(kIMpercentDone);
}

std::int16_t TScannerModelKembra::getImage(std::int32_t* count, Tbuffer* out) {
  if (!fDriver) return fOpenError;
  IKembra* d = fDriver.get();
  // The scan starts once a pass, even when the first pulls take no lines.
  if (fReadPhase == 2 && !fScanStarted) {
    if (const IKembra::Result r = d->finalScanInit(); r < 0) return mapError(r);
    fScanStarted = true;
    fThermoStatus = 0;
    fThermoPercent = 0;
  }
  const std::int32_t remaining = fOutputMap.fHeight - fDelivered;
  // The request is cut to the lines still due: with 1000 lines in the map and 990 delivered, a
  // request for 16 becomes 10. At the end the count is 0 and the driver is not asked.
  if (*count > remaining) *count = remaining;
  if (*count <= 0) {
    *count = 0;
    return 0;
  }
  const auto bytesPerLine = static_cast<std::uint32_t>(fOutputMap.fBytesPerRow);
  const std::uint32_t wanted = static_cast<std::uint32_t>(*count) * bytesPerLine;
  std::uint32_t got = wanted;
  bool waited = false;
  bool cancelSent = false;
  IKembra::Result r = d->scan2(fReadPhase, out->data(), wanted, &got, bytesPerLine, 250);
  // The waiting answer is not negative, so it has to be handled before the error test. The byte
  // count is set afresh for each try, since the driver may have overwritten it.
  while (r == kWaiting) {
    got = wanted;
    fReadPhase = 0;
    UpdateThermometer();
    // The cancel is sent once in a pull, and only to a driver whose notification mask has bit 1.
    // The loop then goes on until the driver answers with something other than waiting.
    if (CoGetValue(kIMcancel) != 0 && (fNotificationMask & 1) != 0 && !cancelSent) {
      d->cancelScan();
      cancelSent = true;
    }
    waited = true;
    r = d->scan2(fReadPhase, out->data(), wanted, &got, bytesPerLine, 250);
  }
  if (r < 0) {
    const std::int16_t error = mapError(r);
    // A cancel that began at the driver is put on the board, so the rest of the pipe sees it as it
    // would see the user's.
    if (error == kivra_error::kCancelled) CoPutValue(kIMcancel, 1);
    *count = 0;
    return error;
  }
  UpdateThermometer();
  // Lines that arrived after a cancel are dropped and not counted as delivered.
  if (CoGetValue(kIMcancel) != 0) {
    *count = 0;
    return kivra_error::kCancelled;
  }
  // Waiting has already set the phase to 0, so the waited flag is needed for the message to go out
  // when the first read had to wait.
  if (fReadPhase == 2 || waited) CoPostMessage(kIMscanDataStarted);
  fReadPhase = 0;
  *count = bytesPerLine != 0 ? static_cast<std::int32_t>(got / bytesPerLine) : 0;
  fDelivered += *count;
  return 0;
}

// Ends the driver's scan, then the pipe. An abort request outranks a sub-pipe error, which in turn
// outranks the driver's own error.
std::int16_t TScannerModelKembra::term() {
  std::int16_t driverError = 0;
  if (fDriver && !fScanTermDone) driverError = mapError(fDriver->scanTerm());
  fScanTermDone = false;
  if (const std::int16_t r = Transform::term(); r != 0) return r;
  fDelivered = 0;
  std::int16_t subPipe = 0;
  if (fSubPipeBuilt) {
    subPipe = fLastStage->term();
    fSubPipeBuilt = false;
  }
  if (CoGetValue(kIMabortRequested) != 0) return kivra_error::kCancelled;
  if (subPipe != 0) return subPipe;
  return driverError;
}

// The first call that finds the scanner locked starts the clock, and later calls compare against
// it. A running scan, an unlocked scanner or a failed query resets it.
std::int16_t TScannerModelKembra::idle() {
  if (!fDriver || CoGetValue(kIMscanMode) != 0) {
    fIdling = false;
    return 0;
  }
  std::uint8_t locked = 0;
  if (fDriver->getScannerLocked(&locked) < 0 || locked == 0) {
    fIdling = false;
    return 0;
  }
  const std::uint32_t now = TickCount();
  if (!fIdling) {
    fIdling = true;
    fIdleStart = now;
    return 0;
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 is
  // 512 ticks. The limit of 18000 ticks is five minutes.
  if (now - fIdleStart > kIdleUnlockTicks) {
    fDriver->unlockScanner();
    fIdling = false;
  }
  return 0;
}

// Called on the driver's thread, so it must do no more than store into the atomics. Event 2
// carries the percent; events 4, 8, 16, 32 and 64 become status 1 to 5, and others are ignored.
std::int32_t TScannerModelKembra::EventCallback(std::uint32_t, std::uint32_t event,
                                                std::uint32_t value, std::uint32_t) {
  switch (event) {
    case 2:
      fThermoPercent = static_cast<std::int32_t>(value);
      break;
    case 4:
      fThermoStatus = 1;
      break;
    case 8:
      fThermoStatus = 2;
      break;
    case 16:
      fThermoStatus = 3;
      break;
    case 32:
      fThermoStatus = 4;
      break;
    case 64:
      fThermoStatus = 5;
      break;
    default:
      break;
  }
  return 0;
}

// No interface is ever handed out. The stage's lifetime does not hang on the fixed AddRef and
// Release answers, so a caller must not keep the pointer beyond the stage.
std::int32_t TScannerModelKembra::QueryInterface(const std::uint8_t*, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return E_NOINTERFACE;
}

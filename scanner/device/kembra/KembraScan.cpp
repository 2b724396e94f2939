// One scan from the request to its last line: the properties checked and
// the scan's lock taken, the image type and parameters, warm-up,
// calibration, compression and start, reading through the read-ahead
// reader, cancelling, and the end that keeps the feeder stack and the
// network reservation in order.
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Timer.h"
#include "platform/win32compat/Win32Time.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/kembra/DeviceLock.h"
#include "scanner/device/kembra/ImageType.h"
#include "scanner/device/profile/ScanAttrib.h"

#include <algorithm>

using orv::scandevice::DeviceLock;
using namespace kembra_result;

namespace {

// Any channel not listed here, RGB and RGBi included, counts as colour. In getCompressionLevel
// this separates the 8-bit table from the 24-bit one when both depths are 8 bits per channel.
bool IsGreyChannel(std::int32_t channel) {
  return channel == kColorChannelGreyRed || channel == kColorChannelGreyGreen ||
         channel == kColorChannelGreyBlue || channel == kColorChannelGrey ||
         channel == kColorChannelGreyi;
}

}  // namespace

namespace {

// An older properties record as the newest (its further fields 0) through
// firstScanInit4, the corrections copied back.
template <typename Props>
IKembra::Result FromOlder(CKembra& driver, Props* properties) {
  if (properties == nullptr) return kNullPointer;
  _SCAN_PROPS_4 full{};
  // The cast assigns only the part that Props shares with the newest record, so Props has to be a
  // base of _SCAN_PROPS_4. The fields beyond it stay 0 from the braces above.
  static_cast<Props&>(full) = *properties;
  // The copy back follows whatever the result, so the caller's record shows a corrected template
  // number even when a later step of the init fails.
  const IKembra::Result result = driver.firstScanInit4(&full);
  *properties = full;
  return result;
}

}  // namespace

IKembra::Result CKembra::firstScanInit(_SCAN_PROPS* properties) {
  return FromOlder(*this, properties);
}

IKembra::Result CKembra::firstScanInit2(_SCAN_PROPS_2* properties) {
  return FromOlder(*this, properties);
}

IKembra::Result CKembra::firstScanInit3(_SCAN_PROPS_3* properties) {
  return FromOlder(*this, properties);
}

// Checks the request, takes the scan's lock, then tests template, network and paper before it
// stores anything in fScanProps. A failure up to that point therefore leaves the stored properties
// of an earlier scan in place. Success leaves the device locked until scanTerm.
IKembra::Result CKembra::firstScanInit4(_SCAN_PROPS_4* p) {
  CKembraHRESULT hr("CKembra::firstScanInit4", &fError);
  if (p == nullptr) return hr = kNullPointer;
  // Cleared ahead of the checks, so even a refused request leaves no parameters of an earlier scan
  // behind.
  fScanParams = SCANNER_PARAMETERS{};
  std::uint8_t switchable = 0;
  // An adapter scan needs the adapter and excludes the feeder. Duplex needs the feeder and a
  // device whose duplex can be switched, which is asked only for a duplex feeder scan. A template
  // number needs an adapter scan and must lie below the template count: with 4 templates, 3 passes
  // and 4 is refused. Scanner type 1 takes feeder scans only.
  const bool refused =
      (p->useXPA != 0 && fAdapter == nullptr) || (p->useXPA != 0 && p->useADF != 0) ||
      (p->duplex != 0 &&
       (p->useADF == 0 || getDuplexSWControlAvailable(&switchable) < 0 || switchable == 0)) ||
      (p->XPATemplate != 0 && p->useXPA == 0) ||
      (fTemplates != nullptr && p->useXPA != 0 && p->XPATemplate >= fTemplateCount.count) ||
      (fDeviceInfo.scannerType == 1 && p->useADF == 0);
  if (refused) return hr = kInvalidArgument;
  // The correction goes into the caller's record, which is why p is not const and why FromOlder
  // copies its record back.
  if (fTemplates != nullptr && p->useXPA != 0 && p->XPATemplate == 0) p->XPATemplate = 1;

  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) return hr = Failed();
  // A first init that fails gives the scan's lock back.
  auto fail = [&](Result result) -> Result {
    lock.Unlock();
    return hr = result;
  };

  if (fTemplateSelect != nullptr && fTemplates != nullptr) {
    for (std::uint16_t i = 0; i < fTemplateCount.count; ++i) {
      // The first template of the requested type is selected and the search ends. Finding none is
      // no error: the init goes on without a selection.
      if (fTemplateInfo[i].templateType != p->XPATemplateType) continue;
      if (fTemplateSelect->select(fSession, i, &fError) < 0) return fail(Failed());
      break;
    }
  }
  // Skipped while the driver already holds the reservation. Otherwise only a free scanner or one
  // marked as ours lets the init go on; any other state is recorded as taken and ends it.
  if (fNetworkReserved == 0) {
    NETWORK_STATES state = kNetworkUnknown;
    const Result asked = getNetworkState(&state);
    if (asked < 0) return fail(asked);
    if (state != kNetworkFree && state != kNetworkOurs) {
      putNetworkState(kNetworkTaken);
      return fail(kCommunicationFailed);
    }
  }
  std::uint8_t ready = 0;
  std::uint32_t paper = kPaperEmpty;
  // A failed paper query does not end the init, because the test needs a good answer to find the
  // feeder empty. A sheet that is still prepared, as after a preview, also passes with an empty
  // feeder.
  if (feederPaper(&ready, &paper) >= 0 && p->useADF != 0 && paper == kPaperEmpty &&
      fADFPrepared == 0)
    return fail(fDeviceInfo.scannerType == 1 ? kNeedsPaper : kADFEmpty);

  fScanProps = *p;
  fScanPropsValid = 1;
  fLog->LogKembraStruct(fScanProps, kLogMessage);

  // Runs once per stack. fADFStackActive stays set from page to page until scanTerm finds the
  // feeder empty, so the pages of one stack share one beginStack and one extra lock.
  if (p->useADF != 0 && fADFStackActive == 0) {
    // The stack holds a lock of its own until it ends.
    if (fScanner->lock(fSession, DeviceLock::kLockFlags, DeviceLock::kLockWaitMs, &fError) < 0)
      return fail(Failed());
    Result stack = getDuplexEnabled(&fDuplexEnabled);
    if (stack >= 0 && fDuplex != nullptr && fDuplex->beginStack(fSession, &fError) < 0)
      stack = Failed();
    // Two locks are held here, so two are given back: the stack's own in this block and the scan's
    // in fail(). The local error word keeps this unlock from overwriting the cause in fError.
    if (stack < 0) {
      std::uint32_t error = 0;
      fScanner->unlock(fSession, &error);
      return fail(stack);
    }
    fADFStackActive = 1;
  }
  if (p->useADF != 0 && fADFPrepared == 0) {
    std::uint32_t tenths = 0;
    if (fFeeder == nullptr || fFeeder->pageLength(fSession, &tenths, &fError) < 0)
      return fail(Failed());
    // The feeder's value is stored thirtyfold, so 110 becomes 3300. finalScanInit sets it back to
    // 0 together with fADFPrepared, and the next init then reads it again.
    fADFPageLength = std::int32_t(tenths * 30);
    fADFPrepared = 1;
  }
  // From here the lock outlives this method, and fScannerLocked tells scanTerm that there is an
  // unlock to make. Setting the flag earlier would make scanTerm unlock again after fail() had
  // already done so.
  lock.Keep();
  fScannerLocked = 1;
  return hr;
}

// Lets NegotiateImageType adjust the caller's record to what the device can do, then keeps
// channel, depth and dither threshold for setupScanParam and getCompressionLevel. The geometry's
// resolution goes into the negotiation, so it has to be set before this call.
IKembra::Result CKembra::initImtyp(_IMAGE_TYPE* type) {
  CKembraHRESULT hr("CKembra::initImtyp", &fError);
  if (type == nullptr) return hr = kNullPointer;
  fLog->LogString("IMAGE_TYPE initial request from Kivra");
  fLog->LogKembraStruct(*type, kLogMessage);
  orv::scandevice::ImageTypeDevice device;
  device.device = &fDeviceInfo;
  device.feeder = fFeeder != nullptr ? &fFeederInfo : nullptr;
  device.adapter = fAdapter != nullptr ? &fAdapterInfo : nullptr;
  device.network = fConnectionKind == kConnectionNetwork;
  device.resX = fGeom.resX;
  device.resY = fGeom.resY;
  // Asked only for adapter scans on a device with templates. A failed lock or query is not an
  // error: templateInfrared then keeps its default.
  if (fTemplates != nullptr && fScanProps.useXPA != 0) {
    DeviceLock lock(fScanner, fSession, &fError);
    std::uint32_t flags = 0;
    if (lock.Locked() &&
        fTemplates->infrared(fSession, fScanProps.photoNegative != 0 ? 3 : 2, &flags, &fError) >= 0)
      device.templateInfrared = (flags & 0x10) != 0;
  }
  orv::scandevice::NegotiateImageType(type, fScanProps, device, *fLog);
  fColorChannel = type->colorChannel;
  fBitsPerChannel = type->bitsPerChannel;
  fDitherThreshold = type->ditherThreshold;
  fLog->LogString("IMAGE_TYPE supported by HW:");
  fLog->LogKembraStruct(*type, kLogMessage);
  // The parameters are built here from the negotiated type; secondScanInit builds them again
  // before they go to the device, and returns any refusal.
  setupScanParam();
  return hr;
}

// Rebuilds the device parameters from the stored geometry, properties and image type. It sends
// nothing to the device, so it can run repeatedly. Without a geometry or accepted properties it
// refuses with kProgrammer.
IKembra::Result CKembra::setupScanParam() {
  CKembraHRESULT hr("CKembra::setupScanParam", &fError);
  if (fGeomSet == 0 || fScanPropsValid == 0) return hr = kProgrammer;
  SCANNER_PARAMETERS& p = fScanParams;
  p.PixelLeft = std::uint32_t(fGeom.originX);
  p.PixelTop = std::uint32_t(fGeom.originY);
  p.PixelWidth = std::uint32_t(fGeom.extentX);
  p.PixelLength = std::uint32_t(fGeom.extentY);
  // The adapter goes before the feeder, and the flatbed is what remains. The same order picks the
  // six-colour entry, the preview flags and the scan method, so the three have to agree.
  const bool adapter = fScanProps.useXPA != 0;
  const bool feeder = !adapter && fScanProps.useADF != 0;
  const bool preview = fScanProps.lowResPreview != 0;
  const bool network = fConnectionKind == kConnectionNetwork;
  p.GreyChannel = 0;
  if (fColorChannel == kColorChannelRGB || fColorChannel == kColorChannelRGBi) {
    p.ScanMode = T_COLOR;
    const int source = adapter ? kSourceXPA : feeder ? kSourceADF : kSourceFlatbed;
    // A local connection gets six colours in the final scan only, a network connection in the
    // preview only. A local preview fails this test; a network final scan passes it but is held at
    // T_COLOR by the inner one.
    if (fScanProps.use6Color != 0 && (!preview || network) && f6Color[source] != 0) {
      if (network && !preview)
        fLog->LogString("setupScanParam:  Network connect, final scan, blocking 6 color scan");
      else
        p.ScanMode = T_COLOR_T5R;
    }
  } else {
    switch (fColorChannel) {
      case kColorChannelGreyRed:
        p.GreyChannel = T_GREY_RED;
        break;
      case kColorChannelGreyGreen:
        p.GreyChannel = T_GREY_GREEN;
        break;
      case kColorChannelGreyBlue:
        p.GreyChannel = T_GREY_BLUE;
        break;
      default: {
        // The grey sensor is used only when its limit covers both axes. With a limit of 600, a
        // scan at 600 by 600 uses it, while 600 by 1200 falls back to T_GREY_NTSC if the device
        // has flag 8, else to the green channel.
        const bool sensor = (fDeviceInfo.greyFlags & 16) != 0 &&
                            fDeviceInfo.greySensorMaxResolution >= fGeom.resX &&
                            fDeviceInfo.greySensorMaxResolution >= fGeom.resY;
        p.GreyChannel = sensor                             ? T_GREY_SENSOR
                        : (fDeviceInfo.greyFlags & 8) != 0 ? T_GREY_NTSC
                                                           : T_GREY_GREEN;
      }
    }
    p.ScanMode = fBitsPerChannel == 1 ? T_BW : T_GREYSCALE;
  }
  p.BitsPerChannel = std::uint8_t(fBitsPerChannel);
  p.XResolution = std::uint16_t(fGeom.resX);
  p.YResolution = std::uint16_t(fGeom.resY);
  const std::uint32_t previewFlags = adapter  ? fAdapterInfo.flags2
                                     : feeder ? fFeederInfo.flags2
                                              : fDeviceInfo.flags2;
  p.ScanOptions = 0;
  if (fColorChannel == kColorChannelRGBi || fColorChannel == kColorChannelGreyi)
    p.ScanOptions |= T_OPTION_INFRARED;
  // A preview on a source whose flags2 lacks bit 1 still runs, just without the preview option.
  if (preview && (previewFlags & 1) != 0) p.ScanOptions |= T_OPTION_PREVIEW;
  if (fDitherThreshold != 0) p.ScanOptions |= T_OPTION_DITHER;
  p.ScanMethod =
      adapter  ? (fScanProps.photoNegative != 0 ? T_METHOD_XPA_NEGATIVE : T_METHOD_XPA_POSITIVE)
      : feeder ? T_METHOD_ADF
               : T_METHOD_FLATBED;
  fLog->LogStruct(p, kLogMessage);
  return hr;
}

// Hands the parameters to the device and passes on the line size and count it answers with. Both
// outputs stay untouched on failure. fScanInfo has to be kept, since scan2 gives its line count to
// the reader on every read.
IKembra::Result CKembra::secondScanInit(std::uint32_t* bytesPerLine, std::uint32_t* lines) {
  CKembraHRESULT hr("CKembra::secondScanInit", &fError);
  if (bytesPerLine == nullptr || lines == nullptr) return hr = kNullPointer;
  if ((hr = setupScanParam()) < 0) return hr;
  if (fScanner->setParameters(fSession, &fScanParams, &fScanInfo, &fError) < 0)
    return hr = Failed();
  *bytesPerLine = fScanInfo.bytesPerLine;
  *lines = fScanInfo.lines;
  return hr;
}

// Finds the JPEG level for the current depth, channel and vertical resolution. A level of 0 means
// no JPEG, which finalScanInit turns into an uncompressed scan.
IKembra::Result CKembra::getCompressionLevel() {
  CKembraHRESULT hr("CKembra::getCompressionLevel", &fError);
  if (fCompression == nullptr ||
      (fCompressionInfo.typesAvailable & std::uint32_t(fCompressionType)) == 0 ||
      fCompressionType != kCompressJPG)
    return hr = kInvalidArgument;
  unsigned long count = 0;
  _JPEG_QFACTOR* table = nullptr;
  bool haveTable = false;
  if (fScanAttrib) {
    // Each depth has its own table, and flag 4 for that depth rules the table out. With no table
    // the level starts at 0.
    if (fBitsPerChannel == 1 && (fCompressionInfo.flags1 & 4) == 0) {
      fScanAttrib->GetJpegQFactorTable1Bit(&count, &table);
      haveTable = true;
    } else if (fBitsPerChannel == 8 && IsGreyChannel(fColorChannel) &&
               (fCompressionInfo.flags8 & 4) == 0) {
      fScanAttrib->GetJpegQFactorTable8Bit(&count, &table);
      haveTable = true;
    } else if (fBitsPerChannel == 8 && !IsGreyChannel(fColorChannel) &&
               (fCompressionInfo.flags24 & 4) == 0) {
      fScanAttrib->GetJpegQFactorTable24Bit(&count, &table);
      haveTable = true;
    }
  }
  if (!haveTable || table == nullptr) {
    fJpegLevel = 0;
  } else if (fScanProps.lowResPreview != 0) {
    fJpegLevel = 1;
  } else {
    // The first row that reaches the vertical resolution decides, so the rows have to ascend. With
    // rows for 150, 300 and 600, a scan at 200 takes the row for 300, and that row may itself say
    // no JPEG.
    for (unsigned long i = 0; i < count; ++i) {
      if (table[i].iResolution < std::uint32_t(fGeom.resY)) continue;
      fJpegLevel = table[i].bUseJpeg != 0 ? table[i].iJpegQFactor : 0;
      break;
    }
  }
  DisposePtr(reinterpret_cast<Ptr>(table));
  // The inner max keeps the upper bound from falling below the lower one, since std::clamp is
  // undefined for a reversed range: a minimum of 10 with a maximum of 0 gives 10. A level of 0
  // survives only if the device can send uncompressed data; otherwise the minimum level is used.
  if (fJpegLevel != 0)
    fJpegLevel = std::clamp(fJpegLevel, fCompressionInfo.minJpegLevel,
                            std::max(fCompressionInfo.minJpegLevel, fCompressionInfo.maxJpegLevel));
  else if ((fCompressionInfo.typesAvailable & kCompressNone) == 0)
    fJpegLevel = fCompressionInfo.minJpegLevel;
  fLog->LogPrintf("Compression Level: %u", fJpegLevel);
  return hr;
}

IKembra::Result CKembra::setDitherMatrix() {
  CKembraHRESULT hr("CKembra::setDitherMatrix", &fError);
  return hr;
}

IKembra::Result CKembra::setConvolutionMatrix() {
  CKembraHRESULT hr("CKembra::setConvolutionMatrix", &fError);
  return hr;
}

// Brings the device from set parameters to a running scan. The order matters: calibration needs
// the warmed lamp, and compression and colour matrix are set before startScan. A failing step
// returns at once and leaves the clearing up to scanTerm.
IKembra::Result CKembra::finalScanInit() {
  CKembraHRESULT hr("CKembra::finalScanInit", &fError);
  const bool adapter = fScanProps.useXPA != 0;
  // Set before the first device call, so scanTerm sends endScan even when a later step here fails.
  fScanStarted = 1;
  if ((hr = lampOn(adapter ? 1 : 0)) < 0) return hr;

  // A nonzero fLampOnTime is the tick the warm-up counts from; 0 means there is nothing to wait
  // for.
  if (fLampOnTime != 0) {
    std::uint32_t seconds = adapter ? fAdapterInfo.warmUpSeconds : fDeviceInfo.warmUpSeconds;
    fLog->LogPrintf(adapter ? "XPA warmup time: %u seconds" : "Flatbed warmup time: %u seconds",
                    seconds);
    // The cap keeps a huge device value from holding up the scan. The wait below counts ticks of a
    // sixtieth of a second, so 30 seconds are 1800 ticks, and the signed difference stays right
    // when TickCount wraps. It looks once a second and may overshoot by about that much.
    if (seconds > kMaxWarmUpSeconds) {
      fLog->LogPrintf("Warm-up of %u seconds cut to %u seconds", seconds, kMaxWarmUpSeconds);
      seconds = kMaxWarmUpSeconds;
    }
    while (std::int32_t(TickCount() - fLampOnTime) < std::int32_t(seconds * 60)) Sleep(1000);
    fLampOnTime = 0;
    // Dropping the flag forces a new calibration below, because an earlier one was made before
    // this warm-up.
    fCalibrated = 0;
  }
  if (fCalibrated == 0) {
    if (fScanner->calibrate(fSession, &fError) < 0) return hr = Failed();
    fCalibrated = 1;
  }

  if (fCompression != nullptr) {
    if (fCompressionType == kCompressJPG) {
      getCompressionLevel();
      if (fJpegLevel != 0) {
        fLog->LogPrintf("Setting JPEG compression level %u", fJpegLevel);
        if (fCompression->setJpegLevel(fSession, 1, fJpegLevel, &fError) < 0) return hr = Failed();
      }
    }
    // A maximum resolution of 0 means no limit. With a limit of 600, a scan at 1200 lines goes
    // uncompressed whatever the type. fCompressionType itself stays as it was, so the next scan
    // decides afresh.
    const bool tooFine =
        fCompressionInfo.maxResolution != 0 && fCompressionInfo.maxResolution < fGeom.resY;
    if (tooFine || (fCompressionType == kCompressJPG && fJpegLevel == 0)) {
      fLog->LogString("Setting compression type to T_COMPRESS_NONE");
      if (fCompression->setType(fSession, COMPRESS_NONE, &fError) < 0) return hr = Failed();
    } else {
      if (fCompression->setType(fSession, std::uint32_t(fCompressionType), &fError) < 0)
        return hr = Failed();
      if (fCompressionType != kCompressNone && fCompression->setLongevity(fSession, 1, &fError) < 0)
        return hr = Failed();
    }
  }

  if ((hr = setDitherMatrix()) < 0) return hr;
  if ((hr = setConvolutionMatrix()) < 0) return hr;
  if ((hr = setRGBMatrix()) < 0) return hr;

  // A feeder that cannot rescan is checked for paper before the scan: the
  // scan takes the sheet, so after the last one's start the feeder is empty.
  if (fScanProps.useADF != 0 && fFeeder != nullptr && (fFeederInfo.feederType & 1) != 0) {
    std::uint8_t ready = 0;
    std::uint32_t paper = kPaperEmpty;
    if ((hr = feederPaper(&ready, &paper)) < 0) return hr;
    if (paper == kPaperEmpty) return hr = fDeviceInfo.scannerType == 1 ? kNeedsPaper : kADFEmpty;
  }
  if (fScanner->startScan(fSession, &fScanParams, &fError) < 0) return hr = Failed();
  // Only a started final scan uses up the prepared sheet. After a preview both values stay, so the
  // next init does not ask for paper again and scanTerm does not end the stack.
  if ((hr = setADFOptions()) >= 0 && fScanProps.lowResPreview == 0) {
    fADFPrepared = 0;
    fADFPageLength = 0;
  }
  return hr;
}

IKembra::Result CKembra::setADFOptions() {
  CKembraHRESULT hr("CKembra::setADFOptions", &fError);
  if (fScanProps.useADF == 0 || fFeeder == nullptr) return hr;
  // Its paper was checked before the scan started.
  const bool checked = (fFeederInfo.feederType & 1) != 0;
  // Duplex goes before the rest and gives 17. Otherwise a feeder whose paper was checked gets 4,
  // and one without that check gets 2.
  const std::uint32_t mode = fDuplexEnabled != 0 ? 17 : checked ? 4 : 2;
  if (fFeeder->feedMode(fSession, mode, &fError) < 0) hr = Failed();
  return hr;
}

IKembra::Result CKembra::scan(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
                              std::uint32_t* bytesRead, std::uint32_t bytesPerLine) {
  return scan2(phase, buffer, size, bytesRead, bytesPerLine, 2000);
}

// On entry *bytesRead is the size of one read, on return the bytes delivered. With a size of
// 100000 and reads of 40000, full reads bring 40000, 40000 and 20000. An entry value of 0 skips
// the loop and returns success with 0 bytes.
IKembra::Result CKembra::scan2(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
                               std::uint32_t* bytesRead, std::uint32_t bytesPerLine,
                               std::uint32_t waitMs) {
  CKembraHRESULT hr("CKembra::scan2", &fError);
  if (buffer == nullptr || bytesRead == nullptr) return hr = kNullPointer;
  fLog->LogPrintf("Requested Size: %u, Bytes Per Line: %u", size, bytesPerLine);
  std::uint32_t total = 0;
  std::uint32_t chunk = std::min(*bytesRead, size);
  std::uint32_t last = chunk;
  // The caller's phase goes to the reader with the first read only; the further reads of the same
  // call pass 0.
  auto round = std::int16_t(phase);
  while (total < size && last != 0) {
    // Set anew before each read, so a change made through CanCancel takes effect at the next
    // chunk.
    fScanThread.SetEventNotify(fEventNotify);
    fScanThread.SetCancellation(fCanCancel != 0);
    std::uint32_t got = 0;
    std::int16_t status = 0;
    bool waited = false;
    if (!fScanThread.Scan(round, buffer + total, chunk, got, status, bytesPerLine, fScanInfo.lines,
                          fScanner, fSession, waitMs, waited)) {
      *bytesRead = total;
      return hr = kUnknown;
    }
    if (status != 0 && status != TERR_SCANNER_END_OF_PAGE) {
      // The cast through 16 unsigned bits keeps a negative status from being sign-extended: -1
      // becomes 65535.
      fError = std::uint32_t(std::uint16_t(status));
      *bytesRead = total;
      return hr = Failed();
    }
    // kWaiting is returned only when this call has delivered nothing. If the wait runs out after
    // some bytes, the empty read ends the loop and the partial count is returned as success.
    if (waited && total == 0 && got == 0) {
      *bytesRead = 0;
      return hr = kWaiting;
    }
    total += got;
    last = got;
    chunk = std::min(chunk, size - total);
    round = 0;
    // The bytes that came with the end of the page are already counted. The caller sees the page's
    // end as a success with a short count.
    if (status == TERR_SCANNER_END_OF_PAGE) break;
  }
  *bytesRead = total;
  return hr;
}

IKembra::Result CKembra::CanCancel(std::uint8_t canCancel) {
  fCanCancel = canCancel;
  return 0;
}

// May come on another thread while scan2 waits: it touches nothing the scan
// uses and keeps its own error word.
IKembra::Result CKembra::cancelScan() {
  std::uint32_t error = 0;
  CKembraHRESULT hr("CKembra::cancelScan", &error);
  if (fEventNotify == nullptr) return hr = kNotImplemented;
  if (fEventNotify->cancel(fSession, 1, &error) < 0) {
    // The device refused the cancel, so the result has to be negative; an error word that maps to
    // none becomes kUnknown.
    const Result mapped = mapZorlaError(error);
    return hr = mapped < 0 ? mapped : kUnknown;
  }
  return hr;
}

// Undoes what the init and the start took: reader, scan, scan lock, stack, then network
// reservation. Each step after the first depends on its own flag, so it also serves a scan that
// failed halfway. Errors are noted instead of returned, so a failing step does not keep the later
// ones from running.
IKembra::Result CKembra::scanTerm() {
  CKembraHRESULT hr("CKembra::scanTerm", &fError);
  orv::scandevice::FirstError note(&fError);
  // The reader goes first, so that no read-ahead is still asking for data when endScan reaches the
  // device.
  fScanThread.Stop(true);
  if (fScanStarted != 0) {
    note(fScanner->endScan(fSession, &fError));
    ++fScanCount;
    fScanStarted = 0;
  }
  if (fScannerLocked != 0) {
    note(fScanner->unlock(fSession, &fError));
    fScannerLocked = 0;
  }
  // A sheet still prepared after a preview keeps the stack open. So does a failed query: the stack
  // ends only on a good answer that the feeder is empty.
  if (fScanProps.useADF != 0 && fADFStackActive != 0 && fADFPrepared == 0) {
    std::uint8_t ready = 1;
    std::uint32_t paper = kPaperLoaded;
    const Result asked = note(feederPaper(&ready, &paper));
    if (asked >= 0 && paper == kPaperEmpty) {
      if (fDuplex != nullptr) note(fDuplex->endStack(fSession, &fError));
      if (fFeeder != nullptr) note(fFeeder->abortStack(fSession, &fError));
      // Gives back the stack's own lock from firstScanInit4; the scan's lock was released above.
      note(fScanner->unlock(fSession, &fError));
      fADFStackActive = 0;
    }
  }
  // Tested after the stack block, because that block may just have ended the stack. Earlier, the
  // reservation would stay held after the last page. On a network connection it is kept.
  if (fNetworkReserved != 0 && fADFStackActive == 0 && fConnectionKind != kConnectionNetwork) {
    if (fNetwork != nullptr) note(fNetwork->release(fSession, &fError));
    note(fScanner->unlock(fSession, &fError));
    fNetworkReserved = 0;
  }
  if (note.Error() != 0) hr = mapZorlaError(note.Error());
  return hr;
}

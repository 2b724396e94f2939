/*
 * Turns bands of colour and black rows into dye planes through the TOrvHalftone C interface and
 * passes them to the client's consumer. Initialize gathers the client's settings and the dye
 * table, OpenJob creates the halftone object, OpenPage configures it, and PrintRGBK and
 * SkipWhiteRows then feed it. The framework can hold rows back between calls, so SkipWhiteRows and
 * ClosePage also size a band for the held rows and emit it. Calls must follow that order, ending
 * with ClosePage and CloseJob. Output bands share one buffer, so only one may be in use at a time.
 * AHalftoneEngine merely forwards to the implementation.
 */
#include "driver/raster/halftone/AHalftoneEngine.h"

#include <cmath>
#include <limits>

#include "driver/raster/halftone/ATOrvBandIterator.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/AWorkerPool.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace util = com_orv_cups_tessel1_util_1_0;

// Initialize looks this key up through FillDyeInfo; ClosePage reads the other two. A missing key
// is not an error, as each reader has a default.
const char* const kVMTDropVolumesKey = "dropVolumesArray";
const char* const kVMTNeedsAbortKey = "needsAbort";
const char* const kVMTShouldEmitORVBandKey = "shouldEmitBand";

namespace {

// A double to unsigned 32 bits: negative gives 0, too big gives the largest.
uint32_t ToU32(double v) {
  // Written as a negated test so that NaN also gives 0; converting NaN or an out-of-range double
  // to an integer is undefined.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return uint32_t(v);
}
// Rounds halves up, so 2.5 gives 3, and clamps as ToU32 does.
uint32_t Round(double v) { return ToU32(v + 0.5); }

// The framework's runner over a worker pool.
void RunOnWorkers(void* pool, uint32_t count, void (*task)(void*, uint32_t), void* context) {
  // The pool comes back as the untyped pointer that OpenJob registered, so it must be an
  // AWorkerPool. The index fits 32 bits because count does.
  static_cast<util::AWorkerPool*>(pool)->Run(
      count, [task, context](std::size_t index) { task(context, uint32_t(index)); });
}

// A value for one of the framework's 16-bit fields.
uint16_t Field16(double v, const char* what) {
  // The negated comparison rejects NaN too. A fraction is cut off, not rounded: 300.7 becomes 300.
  if (!(v >= 0) || v > 65535.0)
    throw util::AOrvBadParameterException(std::string("Value out of range for the halftone ") +
                                          what + " in AHalftoneEngineImpl::ConvertRGBToCMYKBand");
  return uint16_t(v);
}

// One row of the dye table of a pens-in-use code.
enum class Drop { kMeasured, kLin, kNone };
struct DyeRow {
  int32_t code;
  bool black;  // black levels and resolution, else colour
  Drop drop;
  // Place in the measured drop volumes; like nominal, it matters only for Drop::kMeasured.
  std::size_t index;
  int32_t nominal;
};

// Lists the dyes for a pens-in-use code. The order of the rows becomes the order of fDyeFormats
// and thus of the array given to the framework. The product and gray mode change the result only
// for codes 3 and 6.
std::vector<DyeRow> RowsFor(long pens, uint32_t product, int grayMode) {
  auto v = [](int32_t code, bool black, std::size_t i, int32_t n) {
    return DyeRow{code, black, Drop::kMeasured, i, n};
  };
  auto lin = [](int32_t code, bool black) { return DyeRow{code, black, Drop::kLin, 0, 0}; };
  auto none = [](int32_t code, bool black) { return DyeRow{code, black, Drop::kNone, 0, 0}; };
  const bool K = true, C = false;
  switch (pens) {
    case 0:
      return {v(0, K, 0, 15000)};
    case 1:
      return {v(2, C, 0, 5100), v(4, C, 0, 5100), v(6, C, 0, 5100)};
    case 2:
      return {v(0, K, 0, 15000), v(2, C, 1, 5100), v(4, C, 1, 5100), v(6, C, 1, 5100)};
    case 3:
      // This product reads a separate measured volume for each of its six dyes, indexes 0 to 5.
      // The other products share them: dyes 2, 4 and 6 use colour index 1, while 3 and 5 use index
      // 0.
      if (product == 25)
        return {v(1, K, 0, 5500), v(2, C, 3, 5000), v(4, C, 5, 5000),
                v(6, C, 1, 5000), v(3, C, 2, 5000), v(5, C, 4, 5000)};
      return {v(1, K, 0, 5100), v(2, C, 1, 5100), v(4, C, 1, 5100),
              v(6, C, 1, 5100), v(3, C, 0, 5100), v(5, C, 0, 5100)};
    case 4:
      return {v(10, K, 0, 5100), v(9, C, 0, 5100), v(8, C, 0, 5100)};
    case 5:
      return {v(10, K, 0, 5100), v(2, C, 1, 5100), v(4, C, 1, 5100),
              v(6, C, 1, 5100),  v(9, C, 0, 5100), v(8, C, 0, 5100)};
    case 6:
      // Gray mode 1 keeps all eight places of the table below, but turns the five colour rows
      // between the first and the last two into placeholders with code -1.
      if (product == 26 && grayMode == 1)
        return {lin(10, K),  none(-1, C), none(-1, C), none(-1, C),
                none(-1, C), none(-1, C), lin(8, C),   lin(9, C)};
      if (product == 26)
        return {lin(10, K), lin(2, C), lin(4, C), lin(6, C),
                lin(3, C),  lin(5, C), lin(8, C), lin(9, C)};
      return {none(-1, K),      v(2, C, 1, 5100), v(4, C, 1, 5100), v(6, C, 1, 5100),
              v(3, C, 2, 5100), v(5, C, 2, 5100), none(-1, K),      v(9, C, 0, 5100),
              v(8, C, 0, 5100), v(10, K, 0, 5100)};
    case 7:
      return {v(13, C, 2, 5100), v(2, C, 1, 5100), v(4, C, 1, 5100),
              v(6, C, 1, 5100),  v(3, C, 2, 5100), v(5, C, 2, 5100)};
    case 8:
      return {none(-1, K),      v(2, C, 1, 5100), v(4, C, 1, 5100),  v(6, C, 1, 5100),
              v(3, C, 2, 5100), v(5, C, 2, 5100), v(13, C, 2, 5100), v(9, C, 0, 5100),
              v(8, C, 0, 5100), v(10, K, 0, 5100)};
    default:
      // An unknown code gives no dyes; Initialize then sets a count of 0 and a null array.
      return {};
  }
}

}  // namespace

// ---- AHalftoneEngineImplBase -----------------------------------------------

int32_t AHalftoneEngineImplBase::AdjustDropVolume(int32_t measured, int32_t nominal) {
  // -1 means no measurement and is passed on, not replaced by the nominal volume. Other values
  // must lie within about 40% of nominal: for 5100 the values 3060 to 7140 are kept, since the
  // factors lie a hair outside 0.6 and 1.4, and 3000 gives 5100.
  if (measured == -1) return measured;
  const double low = double(nominal) * 0.5999999940395355;
  const double high = double(nominal) * 1.4000000059604645;
  if (double(measured) > low && double(measured) < high) return measured;
  return nominal;
}

int32_t AHalftoneEngineImplBase::GetDropVolumeValueForIndex(std::size_t index,
                                                            const std::vector<int32_t>& volumes) {
  // A short or empty list gives -1, which AdjustDropVolume leaves as it is.
  return index < volumes.size() ? volumes[index] : -1;
}

// Needs fClient to be set; only the config pointer is checked. The levels are narrowed to 8 bits,
// apart from the ink density.
void AHalftoneEngineImplBase::SetupSliderValues(TOrvConfig* config) const {
  if (config == nullptr) return;
  config->brightness = int8_t(fClient->GetBrightnessLevelForVMT());
  config->saturation = int8_t(fClient->GetSaturationLevelForVMT());
  config->colorTone = int8_t(fClient->GetColorToneLevelForVMT());
  config->blackAdjustment = int8_t(fClient->GetBlackAdjustmentLevelForVMT());
  config->cyanAdjustment = int8_t(fClient->GetCyanAdjustmentLevelForVMT());
  config->magentaAdjustment = int8_t(fClient->GetMagentaAdjustmentLevelForVMT());
  config->yellowAdjustment = int8_t(fClient->GetYellowAdjustmentLevelForVMT());
  config->inkDensity = fClient->GetInkDensityLevelForVMT();
}

// ---- AHalftoneEngineImpl ---------------------------------------------------

AHalftoneEngineImpl::AHalftoneEngineImpl() : fConfig(new TOrvConfig{}) {
  fConfig->recordSize = sizeof(TOrvConfig);
  // These three are starting values; Initialize overwrites them with the client's answers.
  fConfig->productType = 31;
  fConfig->mediaType = 32;
  fConfig->quality = 6;
}

AHalftoneEngineImpl::~AHalftoneEngineImpl() {
  // Covers a job that never reached CloseJob. CloseJob nulls the pointer, so the object is not
  // deleted twice.
  if (fHalftone != nullptr) TOrvHalftoneDelete(fHalftone);
  delete fOutputBuffer;
  delete fConfig;
  // The client is not owned; the pointer is only dropped.
  fClient = nullptr;
}

// The client must not be null and must outlive the use of this object, since later calls go back
// to it for the resource path and the consumer.
void AHalftoneEngineImpl::Initialize(IVMTClientInterface* client, util::ABucket& parameters) {
  fClient = client;
  fConfig->productType = fClient->GetPrinterModelForVMT();
  fConfig->mediaType = uint32_t(fClient->GetKCMYMediaTypeForVMT());
  fConfig->quality = uint32_t(fClient->GetQualityForVMT());
  SetupSliderValues(fConfig);
  fConfig->grayscale = fClient->GetGrayScaleFlagForVMT() ? 1 : 0;
  fConfig->grayscaleMode2 = fClient->GetGrayScaleModeForVMT() == 2 ? 1 : 0;
  fConfig->kFortification = fClient->GetKFortificationForVMT() ? 1 : 0;
  fConfig->colorSpace = fClient->GetColorSpaceForVMT();
  PMRect page = fClient->GetPageSizeForVMT();
  // The sum is made in 64 bits, so a width clamped by ToU32 cannot wrap past the check below. A
  // page 612.5 wide gives 612 + 50 = 662.
  const uint64_t width = uint64_t(ToU32(page.right - page.left)) + 50;
  if (width > 0xFFFF)
    throw util::AOrvBadParameterException(
        "Page too wide for the halftone band width in AHalftoneEngineImpl::Initialize");
  fConfig->bandWidth = uint16_t(width);
  fRGBRes = fClient->GetRGBResolutionForVMT();
  fKRes = fClient->GetKResolutionForVMT();
  fBlackOut = fClient->GetBlackResForVMT();
  fColourOut = fClient->GetColorResForVMT();
  fPens = fClient->GetPensInUseForVMT();
  // Must come after the product, media, quality, resolutions and pens are stored, because it reads
  // them from the members.
  FillDyeInfo(parameters);
  fConfig->dyeCount = uint16_t(fDyeFormats.size());
  // Points into the vector's own storage, so it is set only once the vector is full. Changing
  // fDyeFormats later without setting this again would leave it dangling.
  fConfig->dyeFormats = fDyeFormats.empty() ? nullptr : fDyeFormats.data();
}

void AHalftoneEngineImpl::FillDyeInfo(util::ABucket& parameters) {
  std::vector<int32_t> volumes;
  try {
    // Without the key the list stays empty, and each measured row gets -1.
    volumes = parameters.Find<std::vector<int32_t>>(kVMTDropVolumesKey);
  } catch (const util::AOrvNotFoundException&) {
  }
  const PMResolution black = fBlackOut;
  const PMResolution colour = fColourOut;
  long blackLevels = fClient->GetBlackOutputLevelsForVMT();
  long colourLevels = fClient->GetColorOutputLevelsForVMT();
  const long pens = fPens;
  fDyeFormats.clear();
  // For this combination both level counts from the client are overridden, before any row copies
  // them.
  if (pens == 3 && (fConfig->productType == 5 || fConfig->productType == 24) &&
      fConfig->quality == 1 && fConfig->mediaType == 18)
    blackLevels = colourLevels = 3;
  for (const DyeRow& row : RowsFor(pens, fConfig->productType, fClient->GetGrayScaleModeForVMT())) {
    // Zeroed first, so the curve fields stay empty for rows that FillLinTableData does not fill.
    TOrvDyeFormat d{};
    d.dyeCode = row.code;
    const PMResolution& res = row.black ? black : colour;
    d.levels = uint16_t(row.black ? blackLevels : colourLevels);
    d.horizontalResolution = uint16_t(ToU32(res.hRes));
    d.verticalResolution = uint16_t(ToU32(res.vRes));
    switch (row.drop) {
      case Drop::kMeasured:
        d.dropVolume =
            AdjustDropVolume(GetDropVolumeValueForIndex(row.index, volumes), row.nominal);
        break;
      case Drop::kLin:
        // Marks a row that is described by curve data in place of a drop volume; no measured value
        // is looked up.
        d.dropVolume = -2;
        FillLinTableData(d);
        break;
      case Drop::kNone:
        d.dropVolume = 0;
        break;
    }
    fDyeFormats.push_back(d);
  }
}

void AHalftoneEngineImpl::FillLinTableData(TOrvDyeFormat& entry) {
  ILinTablesDataProvider* tables = fClient->GetLinTablesDataProvider();
  // Without a provider the row keeps its zeroed curve fields and its drop volume of -2.
  if (tables == nullptr) return;
  TOrvDye dye = TOrvDye(entry.dyeCode);
  entry.curveData = tables->GetCurveDataForDye(dye);
  entry.curveSize = tables->GetCurveSizeForDye(dye);
  entry.calibrationValue = tables->GetCalibrationValueForDye(dye);
}

void AHalftoneEngineImpl::OpenJob(util::ABucket&) {
  // The object is stored before the job starts, so if a later step throws, CloseJob or the
  // destructor can still delete it.
  fHalftone = TOrvHalftoneCreate();
  if (fHalftone == nullptr)
    throw util::AOrvInternalException(
        "Unable to create the Halftone API object in AKCMYRenderer::OpenJob");
  fLastStatus = TOrvHalftoneStartJob(fHalftone);
  if (fLastStatus != 0)
    throw util::AOrvInternalException(
        "TOrvHalftoneAPI::StartJob failed in AKCMYRenderer::OpenJob.");
  // The only place where the pool is registered, so fWorkers has to be set before OpenJob. Without
  // a pool the runner is null.
  TOrvHalftoneSetRunner(fHalftone, fWorkers != nullptr ? RunOnWorkers : nullptr, fWorkers);
  util::AOrvString repository = fClient->GetResourceRepositoryForVMT();
  // With no repository the job goes on without a resource being set.
  if (repository.IsEmpty()) return;
  // CFURLCreateWithString returns an owned reference, or null for a string that is no valid URL;
  // the holder releases it.
  const util::CF_auto_ptr<CFURLRef> url(
      CFURLCreateWithString(nullptr, repository.GetCFString(), nullptr));
  const util::AUrl wrapped(url.get());
  util::AOrvString path =
      wrapped.IsEmpty() ? util::AOrvString() : wrapped.GetAbsoluteUrl().GetFileSystemPath();
  fLastStatus = TOrvHalftoneSetResource(fHalftone, path.GetCString());
  if (fLastStatus != 0)
    throw util::AOrvInternalException(
        "TOrvHalftoneSetResource failed in AHalftoneEngineImpl::OpenJob.");
}

void AHalftoneEngineImpl::CloseJob(util::ABucket&) {
  // Makes a second close, or a close without an open, do nothing.
  if (fHalftone == nullptr) return;
  // A failure is only recorded in fLastStatus, so the object is deleted in either case.
  fLastStatus = TOrvHalftoneEndJob(fHalftone);
  TOrvHalftoneDelete(fHalftone);
  fHalftone = nullptr;
}

void AHalftoneEngineImpl::OpenPage(util::ABucket&) {
  // Needs the object made by OpenJob. The page is started first and configured second, and the
  // configuration is applied afresh for each page.
  fLastStatus = TOrvHalftoneStartPage(fHalftone);
  if (fLastStatus != 0)
    throw util::AOrvInternalException(
        "TOrvHalftoneStartPage failed in AHalftoneEngineImpl::OpenPage.");
  fLastStatus = TOrvHalftoneConfigure(fHalftone, fConfig);
  if (fLastStatus != 0)
    throw util::AOrvInternalException(
        "TOrvHalftoneConfigure failed in AHalftoneEngineImpl::OpenPage.");
}

// Builds an output band over fOutputBuffer, sized by the framework for the current dyes. The next
// call resizes the same buffer, so delete one band before asking for another. The callers check
// the result for null.
__TOrvBand* AHalftoneEngineImpl::CreateORVBandRef(uint32_t width, uint32_t height) {
  const uint16_t count = uint16_t(fDyeFormats.size());
  const TOrvDyeFormat* dyes = fDyeFormats.empty() ? nullptr : fDyeFormats.data();
  uint32_t size = TOrvBandCalculateOutputBandSize(dyes, count, width, height);
  if (fOutputBuffer == nullptr) fOutputBuffer = new util::ABuffer();
  fOutputBuffer->resize(size, false);
  return TOrvBandCreateWithBuffer(dyes, count, width, height, fOutputBuffer->data(), 0);
}

__TOrvBand* AHalftoneEngineImpl::ConvertRGBToCMYKBand(const RasterBand& band) {
  // The band has no field for a row stride, so rows must be packed: 100 pixels take exactly 400
  // bytes. A missing plane skips the check.
  if (band.mainData != nullptr && band.mainRowBytes != uint64_t(band.mainWidth) * 4)
    throw util::AOrvBadParameterException(
        "Colour rows are not 4 bytes a pixel without padding in "
        "AHalftoneEngineImpl::ConvertRGBToCMYKBand");
  // Bits are rounded up to whole bytes: 1001 pixels need (1001 + 7) / 8 = 126.
  if (band.blackData != nullptr && band.blackRowBytes != (uint64_t(band.blackWidth) + 7) / 8)
    throw util::AOrvBadParameterException(
        "Black rows are not 1 bit a pixel without padding in "
        "AHalftoneEngineImpl::ConvertRGBToCMYKBand");
  const PMResolution rgbRes = fRGBRes;
  const PMResolution kRes = fKRes;
  __TOrvBand* rgb = TOrvRGBBandCreateWithBuffer(
      Field16(band.mainWidth, "colour width"), Field16(band.mainLines, "colour lines"),
      Field16(rgbRes.hRes, "colour resolution"), Field16(rgbRes.vRes, "colour resolution"),
      band.mainData, band.mainData != nullptr);
  __TOrvBand* k = nullptr;
  try {
    // Field16 can throw here while the colour band already exists, hence the cleanup below.
    k = TOrvKBandCreateWithBuffer(
        Field16(band.blackWidth, "black width"), Field16(band.blackLines, "black lines"),
        Field16(kRes.hRes, "black resolution"), Field16(kRes.vRes, "black resolution"),
        band.blackData, band.blackData != nullptr);
  } catch (...) {
    TOrvBandDelete(rgb);
    throw;
  }
  __TOrvBand* out = nullptr;
  try {
    const PMResolution blackOut = fBlackOut;
    const PMResolution colourOut = fColourOut;
    // Scales the input size to the output resolution: 1000 pixels at 300 become 2000 at 600, and 5
    // lines at 600 become 3 at 300, as 2.5 rounds up.
    const uint32_t wc = Round(band.mainWidth * colourOut.hRes / rgbRes.hRes);
    const uint32_t hc = Round(band.mainLines * colourOut.vRes / rgbRes.vRes);
    const uint32_t wk = Round(band.blackWidth * blackOut.hRes / kRes.hRes);
    const uint32_t hk = Round(band.blackLines * blackOut.vRes / kRes.vRes);
    // The black plane sets the output size only when pens code 0 is in use and that plane has a
    // size; otherwise the colour plane does.
    const bool blackOnly = fPens == 0 && (band.blackWidth != 0 || band.blackLines != 0);
    out = blackOnly ? CreateORVBandRef(wk, hk) : CreateORVBandRef(wc, hc);
    if (out == nullptr || TOrvBandGetCurrentRaster(out) == nullptr || TOrvBandGetBandSize(out) == 0)
      throw util::AOrvException(-108,
                                "Failed to create output band in "
                                "AHalftoneEngineImpl::ConvertRGBToCMYKBand");
  } catch (...) {
    TOrvBandDelete(out);
    TOrvBandDelete(k);
    TOrvBandDelete(rgb);
    throw;
  }
  // The black band is passed before the colour band. Both inputs are finished with after this call
  // and are deleted before the status is looked at, so a failure does not leak them.
  fLastStatus = TOrvHalftoneProcessBand(fHalftone, k, rgb, out);
  TOrvBandDelete(k);
  TOrvBandDelete(rgb);
  if (fLastStatus != 0) {
    TOrvBandDelete(out);
    throw util::AOrvInternalException(
        "TOrvHalftoneProcessBand failed in AHalftoneEngineImpl::ConvertRGBToCMYKBand.");
  }
  // The caller owns the band and must release it with TOrvBandDelete, as PrintRGBK does.
  return out;
}

void AHalftoneEngineImpl::EmitORVBand(__TOrvBand* band) {
  if (band == nullptr || TOrvBandGetCurrentRaster(band) == nullptr)
    throw util::AOrvBadParameterException(
        "NULL pointer passed to AHalftoneEngineImpl::EmitORVBand");
  // A band without rows is no error: nothing reaches the consumer.
  if (TOrvBandGetHeight(band) == 0) return;
  ATOrvBandIterator iterator;
  iterator.Initialize(band);
  iterator.IterateThroughPlanes(fClient->GetHalftoningConsumer());
}

void AHalftoneEngineImpl::PrintRGBK(const RasterBand& band, util::ABucket&) {
  __TOrvBand* out = ConvertRGBToCMYKBand(band);
  // The band is deleted on both paths, as the iterator or the consumer may throw.
  try {
    EmitORVBand(out);
  } catch (...) {
    TOrvBandDelete(out);
    throw;
  }
  TOrvBandDelete(out);
}

void AHalftoneEngineImpl::SkipWhiteRows(unsigned long rows, util::ABucket&) {
  // The framework takes at most 65535 rows a call.
  unsigned long left = rows;
  // Runs at least once, so 0 rows still make one call with a chunk of 0. 70000 rows go as 65535
  // and then 4465.
  do {
    const uint16_t chunk = uint16_t(std::min<unsigned long>(left, 0xFFFF));
    // Asked anew on each pass, because the band must have room for the rows held at that moment.
    const uint16_t held = TOrvHalftoneGetNumRastersInBuffer(fHalftone);
    __TOrvBand* band = CreateORVBandRef(fConfig->bandWidth, held);
    if (band != nullptr) {
      TOrvHalftoneSkipWhite(fHalftone, chunk, band);
      try {
        // Tested here because EmitORVBand throws for a band without a raster, which in this place
        // just means nothing to print.
        if (TOrvBandGetHeight(band) != 0 && TOrvBandGetCurrentRaster(band) != nullptr)
          EmitORVBand(band);
      } catch (...) {
        TOrvBandDelete(band);
        throw;
      }
      TOrvBandDelete(band);
    }
    left -= chunk;
  } while (left != 0);
  // The consumer hears of the skip once, with the full count, and only after the held rows were
  // emitted, so the rows reach it in page order.
  if (IHalftonedBandConsumer* consumer = fClient->GetHalftoningConsumer()) consumer->SkipRows(rows);
}

void AHalftoneEngineImpl::ClosePage(util::ABucket& parameters) {
  // Defaults for absent keys: a normal end of page, with the held rows emitted.
  bool needsAbort = false, shouldEmit = true;
  try {
    needsAbort = parameters.Find<bool>(kVMTNeedsAbortKey);
  } catch (const util::AOrvNotFoundException&) {
  }
  try {
    shouldEmit = parameters.Find<bool>(kVMTShouldEmitORVBandKey);
  } catch (const util::AOrvNotFoundException&) {
  }
  // An aborted page ends without an output band, so its held rows are not emitted. With
  // kFortification set, the abort flag is ignored and the page ends as usual.
  if (needsAbort && fConfig->kFortification == 0) {
    fLastStatus = TOrvHalftoneEndPage(fHalftone, nullptr);
    return;
  }
  const uint16_t held = TOrvHalftoneGetNumRastersInBuffer(fHalftone);
  __TOrvBand* band = CreateORVBandRef(fConfig->bandWidth, held);
  try {
    if (band != nullptr && held != 0 && TOrvBandGetCurrentRaster(band) != nullptr) {
      fLastStatus = TOrvHalftoneEndPage(fHalftone, band);
      // A failed end of page is not thrown, only kept in fLastStatus, and its band is not emitted.
      if (fLastStatus == 0 && shouldEmit) EmitORVBand(band);
    } else {
      // The page has to be ended even when no rows are held.
      fLastStatus = TOrvHalftoneEndPage(fHalftone, band);
    }
  } catch (...) {
    TOrvBandDelete(band);
    throw;
  }
  TOrvBandDelete(band);
}

// ---- AHalftoneEngine -------------------------------------------------------

AHalftoneEngine::AHalftoneEngine() : fImpl(new AHalftoneEngineImpl()) {}
// Runs the implementation's destructor, which also deletes a halftone object still open.
AHalftoneEngine::~AHalftoneEngine() { delete fImpl; }

void AHalftoneEngine::Initialize(IVMTClientInterface* client, util::ABucket& parameters) {
  fImpl->Initialize(client, parameters);
}
// Call this before OpenJob, which hands the pool to the framework.
void AHalftoneEngine::SetWorkers(util::AWorkerPool* workers) { fImpl->SetWorkers(workers); }
void AHalftoneEngine::OpenJob(util::ABucket& p) { fImpl->OpenJob(p); }
void AHalftoneEngine::CloseJob(util::ABucket& p) { fImpl->CloseJob(p); }
void AHalftoneEngine::OpenPage(util::ABucket& p) { fImpl->OpenPage(p); }
void AHalftoneEngine::ClosePage(util::ABucket& p) { fImpl->ClosePage(p); }
void AHalftoneEngine::PrintRGBK(const RasterBand& band, util::ABucket& p) {
  fImpl->PrintRGBK(band, p);
}
void AHalftoneEngine::SkipWhiteRows(unsigned long rows, util::ABucket& p) {
  fImpl->SkipWhiteRows(rows, p);
}

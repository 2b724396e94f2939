/*
 * Drives the bands of a page to the printer and works out how the page is placed and cropped.
 * FinalConstruct must come first, since the settings server, printer information and sender are
 * null until then. ProcessOneSystemBand lets white bands only raise fPendingWhiteRows; the next
 * printed band first flushes that count, then passes through PreprocessBand and PrintBand. Output
 * gathers in fPendingCommand through SendData and leaves through SendPendingCommand.
 * GetPageConstraints chooses between the borderless and the bordered crop calculation.
 */
#include "driver/raster/render/ARenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/formats/AFlipImageProcessor.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AJobSettingsServer;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;

ARenderer::ARenderer() = default;

// Only the settings server is owned. The sender, printer information and printer status are
// borrowed from the construct parameters and must stay alive while the renderer uses them.
ARenderer::~ARenderer() { delete fJobSettingsServer; }

void ARenderer::FinalConstruct(AConstructParam* param) {
  // The new server is built before the old one is deleted, so a throwing constructor leaves the
  // member pointing at a live object.
  AJobSettingsServer* server = new AJobSettingsServer(*param->jobSettings);
  delete fJobSettingsServer;
  fJobSettingsServer = server;
  fCommandSender = param->commandSender;
  fPrinterInformation = param->printerInformation;
  fPrinterStatus = param->printerStatus;
  if (param->driverBundle != nullptr) {
    fDriverBundle = *param->driverBundle;
  }
  fPendingWhiteRows = 0;
}

// Page brackets: the subclasses call these bodies first.
void ARenderer::OpenPage() {
  ++fCurrentPageNo;
  // Rows still counted from an earlier page must not become a skip at the top of this one, so a
  // subclass that wants them printed flushes them in its ClosePage.
  fPendingWhiteRows = 0;
}

void ARenderer::ClosePage() {}

void ARenderer::ProcessOneSystemBand(IRasterDataSource* source) {
  MultiRasterBand* multi = source->GetBandRef();
  if (multi == nullptr) {
    throw AOrvInternalException("ARenderer::ProcessOneSystemBand - GetBandRef returned NULL band");
  }
  std::vector<RasterBand>& bands = multi->bands;
  ProcessedBandsReceived(bands);
  if (IsAborted() || bands.empty()) {
    return;
  }
  for (BandIterator band = bands.begin(); band != bands.end() && !IsAborted(); ++band) {
    if (CanSkipWhiteSpaces()) {
      if (band->isWhite == 0xFF) {
        IncreaseWhiteSpace(band->mainLines);
        continue;
      }
      // A bucket of its own keeps the "band height" that FlushWhiteSpace adds out of the bucket
      // handed to PrintBand. The flush comes before the band so that the skip moves the position
      // first: 40 white rows and then a printed band go out as a skip of 40, then the band.
      ABucket widthBucket;
      widthBucket.Set("band width", static_cast<unsigned long>(band->mainWidth));
      FlushWhiteSpace(widthBucket);
    }
    ABucket bucket;
    // True just for the final band of the batch once the source is at its end. When white bands
    // are skipped and the final one is white, it never gets here, so no band of the page carries
    // true.
    bucket.Set("last band of last strip", source->AtEOF() && band + 1 == bands.end());
    PreprocessBand(band, bucket);
    PrintBand(band, bucket);
  }
}

void ARenderer::AbortPrinting(bool immediate) {
  // A gentle abort clears the sender only if the model supports suspended IO; otherwise commands
  // already handed over stay with it. The flag is set in both cases, is never reset here, and ends
  // the band loop before its next band.
  if (immediate || fPrinterInformation->ModelCanSupportIOSuspended()) {
    fCommandSender->Clear(immediate);
  }
  fAborted.store(true);
}

ADoubleSize ARenderer::GetMaxAllowablePrintoutSize() const {
  // Asked for at 72 dpi, so the size comes out in points.
  const PMRect rect = fPrinterInformation->GetRasterRectWithOverspray(k72DPIRes);
  return ADoubleSize{rect.right - rect.left, rect.bottom - rect.top};
}

void ARenderer::GetPageConstraints(AIntPoint& offset, PMRect& crop) const {
  if (fJobSettingsServer->IsPhysicalMediaSizeBorderless()) {
    ComputeBorderlessPrintoutCropMargins(offset, crop);
  } else {
    ComputePageConstraints(offset, crop);
  }
}

std::uint32_t ARenderer::GetInputDataFormat() const {
  IRasterFormat* format = fPrinterInformation->GetOrvDataFormatForJob();
  if (format == nullptr) {
    throw AOrvInternalException("ARenderer::GetInputDataFormat - no data format for the job");
  }
  std::uint32_t pixelFormat = 0;
  try {
    // The format is a counted reference that this method has to release, on the throwing path as
    // well as the normal one.
    pixelFormat = format->GetPixelFormat();
  } catch (...) {
    format->Release();
    throw;
  }
  format->Release();
  return pixelFormat;
}

PMResolution ARenderer::GetInputResolution() const {
  return fPrinterInformation->GetInputResolutionForJob();
}

PMResolution ARenderer::GetRGBResolution() const {
  return fPrinterInformation->GetRGBRendererResolutionForJob();
}

PMResolution ARenderer::GetKResolution() const {
  return fPrinterInformation->GetBlackRendererResolutionForJob();
}

std::int32_t ARenderer::GetPCLMediaType() const {
  return static_cast<std::int32_t>(fPrinterInformation->GetPCLMediaType(
      fJobSettingsServer->GetMediaTypeCodeName(), fJobSettingsServer->GetPenConfig()));
}

std::int32_t ARenderer::GetPCLMediaSizeCode() const {
  if (fJobSettingsServer->IsPhysicalMediaSizeCustom()) {
    return 101;
  }
  return static_cast<std::int32_t>(
      fPrinterInformation->GetPCLMediaSize(fJobSettingsServer->GetPhysicalMediaSizeCodeName()));
}

bool ARenderer::GetKFortification() const {
  return fPrinterInformation->GetKFortificationForMediaType() != 0;
}

InstalledPensType ARenderer::GetInstalledPens() const { return fJobSettingsServer->GetPenConfig(); }

bool ARenderer::TarnwickIsActive() const { return fPrinterInformation->TarnwickIsActive(); }

void ARenderer::ComputePageConstraints(AIntPoint& offset, PMRect& crop) const {
  const PMResolution res = GetInputResolution();
  const PMRect page = fJobSettingsServer->GetPhysicalMediaSizePageRect();
  const PMRect paper = fJobSettingsServer->GetPhysicalMediaSizePaperRect();
  const PMRect limit = fJobSettingsServer->GetMediaTypeMarginLimitRect();

  // PMRect lists top, left, bottom, right. The usable area is the paper less the media's margin
  // limits, negative limits counting as 0, and is then cut down to the page rectangle.
  PMRect margins{paper.top + std::max(limit.top, 0.0), paper.left + std::max(limit.left, 0.0),
                 paper.bottom - std::max(limit.bottom, 0.0),
                 paper.right - std::max(limit.right, 0.0)};
  margins.left = std::max(margins.left, page.left);
  margins.top = std::max(margins.top, page.top);
  margins.right = std::min(margins.right, page.right);
  margins.bottom = std::min(margins.bottom, page.bottom);

  double dx = 0;
  double dy = 0;
  // Centres the page on the usable area and crops what sticks out. Page 0 to 576 with usable 18 to
  // 576 gives dx 9, so left and right each lose 9 points, which is 75 pixels at 600 dpi.
  GetCenteredRectOffset(page, margins, dx, dy);
  crop.left = std::max(margins.left - (dx + page.left), 0.0);
  crop.top = std::max(margins.top - (dy + page.top), 0.0);
  crop.right = std::max((dx + page.right) - margins.right, 0.0);
  crop.bottom = std::max((dy + page.bottom) - margins.bottom, 0.0);
  // Must follow the crop lines, which need the centring offset. From here dx and dy hold the place
  // of the first printed pixel: in the same example dx rises from 9 to 18, or 150 pixels at 600
  // dpi.
  dy = std::max(margins.top - page.top, dy);
  dx = std::max(margins.left - page.left, dx);

  crop.left = std::round(res.hRes * crop.left / 72);
  crop.right = std::round(res.hRes * crop.right / 72);
  crop.top = std::round(res.vRes * crop.top / 72);
  crop.bottom = std::round(res.vRes * crop.bottom / 72);
  // Added to what the caller passed in, whereas the borderless calculation starts the offset again
  // from zero.
  offset.h += static_cast<std::int32_t>(std::lround(res.hRes * dx / 72));
  offset.v += static_cast<std::int32_t>(std::lround(res.vRes * dy / 72));
}

void ARenderer::ComputeBorderlessPrintoutCropMargins(AIntPoint& offset, PMRect& crop) const {
  crop = PMRect{0, 0, 0, 0};
  if (!fJobSettingsServer->IsPhysicalMediaSizeBorderless()) {
    return;
  }
  offset = AIntPoint{};
  try {
    const PMRect overspray =
        fPrinterInformation->GetOverspraySizes(fJobSettingsServer->GetPhysicalMediaSizeCodeName(),
                                               fJobSettingsServer->GetOversprayScale());
    const double oT = overspray.top * kPointsPerUnit;
    const double oL = overspray.left * kPointsPerUnit;
    const double oB = overspray.bottom * kPointsPerUnit;
    const double oR = overspray.right * kPointsPerUnit;
    const PMRect selected = fJobSettingsServer->GetSelectedMediaSizePageRect();
    const PMRect page = fJobSettingsServer->GetPhysicalMediaSizePageRect();
    const double sW = selected.right - selected.left;
    const double sH = selected.bottom - selected.top;
    const double pW = page.right - page.left;
    const double pH = page.bottom - page.top;
    // Both sizes are divisors below; an empty selection leaves the crop at zero.
    if (sW == 0 || sH == 0) {
      return;
    }
    // The scale at which the selected page covers the physical page plus overspray, per axis and
    // never below 1. The larger one wins, and the other axis then overshoots and is cropped.
    const double fx = std::max((oR + oL + pW) / sW, 1.0);
    const double fy = std::max((oB + oT + pH) / sH, 1.0);
    const PMResolution res = GetInputResolution();
    if (fy < fx) {
      // Half the overshoot, less the overspray that may run off the edge. For 288 by 432 points on
      // both rectangles and 7.2 points of overspray per side, fx is 1.05 and fy about 1.033; t is
      // 10.8 - 7.2 = 3.6 points, or 30 rows at 600 dpi.
      const double t = (sH * fx - pH) / 2 - oT;
      if (t > 0) {
        crop.top = crop.bottom = std::round(t * res.vRes / 72);
      }
    } else {
      const double t = (fy * sW - pW) / 2 - oL;
      if (t > 0) {
        crop.left = crop.right = std::round(t * res.hRes / 72);
      }
    }
  } catch (...) {
    // The crop reached so far stands: a borderless page prints uncropped
    // rather than not at all.
  }
}

void ARenderer::ProcessedBandsReceived(std::vector<RasterBand>&) {}

void ARenderer::PrintWhiteSpaceBuffer(ABucket&) {}

void ARenderer::IncreaseWhiteSpace(unsigned long rows) {
  fPendingWhiteRows += static_cast<std::uint32_t>(rows);
}

void ARenderer::PreprocessBand(BandIterator band, ABucket& bucket) {
  if (fJobSettingsServer->IsMirrorFlipSupport() && fJobSettingsServer->GetMirrorFlip()) {
    FlipBandHorizontal(band, bucket);
  }
}

void ARenderer::FlipBandHorizontal(BandIterator band, ABucket& bucket) {
  AFlipImageProcessor flipper(fPrinterInformation->GetOrvDataFormatForJob());
  flipper.FlipBandHorizontal(&*band, bucket);
}

void ARenderer::EmitFlushRasterBuffer() {
  // A subclass turns the flush off by returning 0 from GetFlushBufferSize.
  const unsigned long size = GetFlushBufferSize();
  if (size == 0) {
    return;
  }
  ABuffer zeros(size);
  std::fill(zeros.data(), zeros.data() + size, 0);
  SendData(zeros, kCmdStateWhole);
}

void ARenderer::SendData(const unsigned char* bytes, unsigned long length, CmdState state) {
  // Just kCmdStateBegin discards pending sections. A kCmdStateWhole buffer is appended to whatever
  // is pending and sent with it, so finish a sectioned command before sending a whole one.
  if (state == kCmdStateBegin) {
    fPendingCommand = ACommand();
  }
  fPendingCommand.AddByCopy(bytes, length);
  if (state == kCmdStateEnd || state == kCmdStateWhole) {
    SendPendingCommand();
  }
}

void ARenderer::SendData(const ABuffer& buffer, CmdState state) {
  if (state == kCmdStateBegin) {
    fPendingCommand = ACommand();
  }
  fPendingCommand.Add(buffer);
  if (state == kCmdStateEnd || state == kCmdStateWhole) {
    SendPendingCommand();
  }
}

void ARenderer::SendPendingCommand() {
  ACommand command;
  // Swapped out before sending, so the pending command is already empty if the sender throws and
  // the next one starts clean.
  std::swap(command, fPendingCommand);
  fCommandSender->SendCommand(std::move(command));
}

void ARenderer::FlushWhiteSpace(ABucket& bucket) {
  if (fPendingWhiteRows == 0) {
    return;
  }
  bucket.Set("band height", static_cast<unsigned long>(fPendingWhiteRows));
  PrintWhiteSpaceBuffer(bucket);
  // Cleared after printing: if PrintWhiteSpaceBuffer throws, the rows remain counted.
  fPendingWhiteRows = 0;
}

void ARenderer::GetCenteredRectOffset(const PMRect& outer, const PMRect& inner, double& dx,
                                      double& dy) {
  // The distance between the two centres, positive to the right and down. Outer 0 to 576 and inner
  // 0 to 558 give dx = (0 - 18) / 2 = -9.
  dx = ((inner.left - outer.left) + (inner.right - outer.right)) / 2;
  dy = ((inner.top - outer.top) + (inner.bottom - outer.bottom)) / 2;
}

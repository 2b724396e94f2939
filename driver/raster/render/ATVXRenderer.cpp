/*
 * Frames jobs and pages with command sequences and hands the rows between them to an ATVXRowLayer.
 * FinalConstruct creates that layer, so it must run before any other method that touches fRows.
 * The layer sends its bytes back through this renderer's SendData, which keeps row data and
 * framing commands in one stream. Calls run OpenJob, then OpenPage, bands and ClosePage for each
 * page, then CloseJob.
 */
#include "driver/raster/render/ATVXRenderer.h"

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ADictionary;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

ACRRenderer::AClassFactory<ATVXRenderer> sTVXRenderer("ATVXRenderer");

// Sent in array order. The calls in EmitJobEndPCL pass the length as a literal 3, which has to
// change along with either list.
const CFStringRef kBlankBackSideKeys[] = {CFSTR("pdl-media-source-preload"),
                                          CFSTR("pdl-color-on-page"), CFSTR("pdl-form-feed")};
const CFStringRef kJobEndKeys[] = {CFSTR("pdl-form-feed-banner"), CFSTR("pdl-reset"),
                                   CFSTR("pdl-end-job")};

}  // namespace

void ATVXRenderer::FinalConstruct(AConstructParam* param) {
  // Has to come first: the raster rectangle needs the printer information and the key lookups
  // below need the command provider, both set up there.
  AInkoraRenderer::FinalConstruct(param);
  fRasterRect = GetPrinterInfo()->GetRasterRectAdjusted(GetInputResolution());
  auto key = [this](const char* name) { return GetPDLCommandForKey(AOrvString(name)); };
  // Filled by position, so the keys must keep the order of the fields in ATVXRowLayer::Commands.
  ATVXRowLayer::Commands commands{
      key("pdl-raster-cmd-transfer-row"), key("pdl-raster-plane-size-begin"),
      key("pdl-raster-plane-size-end"), key("pdl-raster-cmd-skip-last")};
  fRows = std::make_unique<ATVXRowLayer>(
      commands, [this](const ABuffer& bytes, CmdState state) { SendData(bytes, state); }, 32,
      &com_orv_cups_tessel1_util_1_0::AWorkerPool::ForJob());
}

void ATVXRenderer::OpenJob() {
  // Back to "not asked", so that each job puts the question to its model and reads the keys anew.
  fDynamicCounter = -1;
  fDynamicCounterKeysRead = false;
  fRows->OpenJob();
  EmitJobBeginPCL();
}

void ATVXRenderer::CloseJob() {
  fRows->CloseJob();
  EmitJobEndPCL();
}

void ATVXRenderer::OpenPage() {
  // The base body counts the page, which EmitJobEndPCL relies on, and drops leftover white rows.
  // The seeds are reset because rows are compressed against the previous row, and the first row of
  // a page must not refer to the page before.
  ARenderer::OpenPage();
  ResetKSeed();
  ResetRGBSeed();
  EmitPageBeginPCL();
}

void ATVXRenderer::ClosePage() {
  // An aborted page gets its run of zero bytes ahead of the closing commands.
  if (IsAborted()) {
    EmitFlushRasterBuffer();
  }
  ABucket bucket;
  // White rows at the foot of the page have no later band to flush them. The bucket can start
  // empty because FlushWhiteSpace adds the "band height" that PrintWhiteSpaceBuffer reads.
  FlushWhiteSpace(bucket);
  EmitPageEndPCL();
}

void ATVXRenderer::EmitJobBeginPCL() {
  AArray keys;
  GetJobBeginCommandKeys(keys);
  EmitCommands(keys);
}

void ATVXRenderer::EmitPageBeginPCL() { EmitCommands(GetPageBeginCommandKeys()); }

void ATVXRenderer::EmitPageEndPCL() { EmitCommands(GetPageEndCommandKeys()); }

void ATVXRenderer::EmitJobEndPCL() {
  EmitDynamicCounterRequest(true);
  const com_orv_cups_tessel1_util_1_0::AJobSettingsServer& settings = *GetJobSettingsServer();
  // An odd page count leaves the last sheet with an unprinted back: after 3 pages, a blank fourth
  // side is sent before the job is closed. The test also needs a duplex feed value of 1.
  if (settings.GetDuplex() && settings.GetDuplexFeed() == 1 && GetCurrentPageNo() % 2 == 1) {
    EmitCommands(kBlankBackSideKeys, 3);
  }
  EmitCommands(kJobEndKeys, 3);
}

void ATVXRenderer::EmitDynamicCounterRequest(bool final) {
  // The model's answer and its command keys are read once a job, not per
  // band.
  if (fDynamicCounter < 0) {
    fDynamicCounter = GetPrinterInfo()->IsDynamicCounterSupported() ? 1 : 0;
  }
  if (fDynamicCounter == 0 || GetPrinterStatus() == nullptr) {
    return;
  }
  if (!fDynamicCounterKeysRead) {
    // Read into a local and swapped in before the flag is set, so a failed lookup leaves the keys
    // marked unread and the next request tries again.
    AArray keys;
    GetPDLProvider()->GetCommandSequenceForKey(AOrvString("dynamic-counter"), keys);
    fDynamicCounterKeys.Swap(keys);
    fDynamicCounterKeysRead = true;
  }
  const AArray& keys = fDynamicCounterKeys;
  const unsigned char request =
      static_cast<unsigned char>(GetPrinterStatus()->GetNextDynamicCounterRequest(final));
  ADictionary parameters;
  parameters.SetData(AOrvString("DynamicCounterValue"), request);
  // The value must reach the provider before EmitCommands, since that is where the keys are turned
  // into bytes.
  GetCommandProvider()->SetPDLParameters(parameters);
  EmitCommands(keys);
}

void ATVXRenderer::PrintBand(BandIterator band, ABucket&) {
  EmitDynamicCounterRequest(false);
  const bool hasK = band->blackData != nullptr;
  const bool hasRGB = band->mainData != nullptr;
  // A missing plane goes down as null with zero sizes, so a band may carry K, RGB or both. The
  // abort check goes along because the row layer runs its own loop, out of reach of the one in
  // ProcessOneSystemBand.
  fRows->PrintBandRows(hasK ? band->blackData : nullptr, hasK ? band->blackRowBytes : 0,
                       hasK ? band->blackRowBytes : 0, hasRGB ? band->mainData : nullptr,
                       hasRGB ? band->mainRowBytes : 0, hasRGB ? band->mainRowBytes : 0,
                       band->mainLines, [this] { return IsAborted(); });
}

void ATVXRenderer::PrintWhiteSpaceBuffer(ABucket& bucket) {
  fRows->PrintWhiteRun(bucket.Find<unsigned long>("band height"));
}

void ATVXRenderer::PrintKRGBBuffer(const unsigned char* kRow, std::size_t kBytes,
                                   unsigned char* rgbRow, std::size_t rgbBytes) {
  fRows->PrintKRGBBuffer(kRow, kBytes, rgbRow, rgbBytes);
}

void ATVXRenderer::PrintKBuffer(const unsigned char* row, std::size_t bytes) {
  fRows->PrintKBuffer(row, bytes);
}

void ATVXRenderer::PrintRGBBuffer(unsigned char* row, std::size_t bytes) {
  fRows->PrintRGBBuffer(row, bytes);
}

void ATVXRenderer::ResetKSeed() { fRows->ResetKSeed(); }

void ATVXRenderer::ResetRGBSeed() { fRows->ResetRGBSeed(); }

void ATVXRenderer::UpdateKSeedRow(const unsigned char* row, std::size_t length) {
  fRows->UpdateKSeedRow(row, length);
}

void ATVXRenderer::UpdateRGBSeedRow(const unsigned char* row, std::size_t length) {
  fRows->UpdateRGBSeedRow(row, length);
}

/*
 * Every job, page and band call comes here and goes either to the halftone engine or to the row
 * renderer this class derives from, as one flag set in FinalConstruct decides. Opening runs the
 * base before the engine and closing runs the engine before the base, so the engine's work lies
 * inside the base's framing. White rows take a third path, cut into chunks before either side sees
 * them. The generator made here sends its commands back through this same object, which is its
 * command provider.
 */
#include "driver/raster/render/tarnwick/ATVXTarnwickRenderer.h"

#include <algorithm>

#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/raster/halftone/ALinTablesDataProvider.h"
#include "driver/status/IPrinterStatus.h"

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

ACRRenderer::AClassFactory<ATVXTarnwickRenderer> sTarnwickRenderer("ATVXTarnwickRenderer");

const char* const kBandHeightKey = "band height";

}  // namespace

ATVXTarnwickRenderer::~ATVXTarnwickRenderer() {
  // The generator holds a plain pointer to this renderer, so it has to go while the renderer's
  // base parts still exist.
  fLinTables.reset();
  fConsumer.reset();
}

void ATVXTarnwickRenderer::FinalConstruct(AConstructParam* param) {
  ATVXRenderer::FinalConstruct(param);
  // Without halftoning the client is never initialised and there is no engine, so every later use
  // of GetHalftoneEngine() must stay behind this flag.
  fHalftoning = TarnwickIsActive();
  if (!fHalftoning) {
    return;
  }
  InitializeVMTClient(param->printerInformation, GetJobSettingsServer());
  ABucket parameters;
  FillVMTParameters(param->printerStatus, parameters);
  HalftoneInitialize(parameters);
}

void ATVXTarnwickRenderer::OpenJob() {
  ATVXRenderer::OpenJob();
  if (fHalftoning) {
    ABucket parameters;
    GetHalftoneEngine()->OpenJob(parameters);
  }
}

void ATVXTarnwickRenderer::CloseJob() {
  if (fHalftoning) {
    ABucket parameters;
    GetHalftoneEngine()->CloseJob(parameters);
  }
  ATVXRenderer::CloseJob();
}

void ATVXTarnwickRenderer::OpenPage() {
  ATVXRenderer::OpenPage();
  if (fHalftoning) {
    ABucket parameters;
    GetHalftoneEngine()->OpenPage(parameters);
  }
}

void ATVXTarnwickRenderer::ClosePage() {
  if (fHalftoning) {
    ABucket parameters;
    // The engine learns here whether the page was aborted; the base still closes the page in
    // either case.
    parameters.Add(kVMTNeedsAbortKey, IsAborted());
    GetHalftoneEngine()->ClosePage(parameters);
  }
  ATVXRenderer::ClosePage();
}

void ATVXTarnwickRenderer::PrintBand(BandIterator band, ABucket& bucket) {
  if (fHalftoning) {
    GetHalftoneEngine()->PrintRGBK(*band, bucket);
  } else {
    ATVXRenderer::PrintBand(band, bucket);
  }
}

void ATVXTarnwickRenderer::PrintWhiteSpaceBuffer(ABucket& bucket) {
  unsigned long rows = bucket.Find<unsigned long>(kBandHeightKey);
  while (rows != 0) {
    const unsigned long chunk = std::min(GetMaxWhiteRowsToSkipAtOnce(), rows);
    // The row renderer is handed its count only through the bucket, so the chunk is stored before
    // each call. 2500 rows give 1000, 1000 and 500; zero rows send nothing and leave the bucket as
    // it was. The limit must be above zero, or the loop would not end.
    bucket.Set(kBandHeightKey, chunk);
    if (fHalftoning) {
      GetHalftoneEngine()->SkipWhiteRows(chunk, bucket);
    } else {
      ATVXRenderer::PrintWhiteSpaceBuffer(bucket);
    }
    rows -= chunk;
  }
}

void ATVXTarnwickRenderer::GetJobBeginCommandKeys(AArray& out) {
  const char* const sequences[] = {
      "begin-job initial-reset", "begin-job pjl-job-header", "begin-job common-header",
      fHalftoning ? "begin-job pcl-job-header-tw" : "begin-job pcl-job-header"};
  // The sequences gather in a local array in sending order and are swapped in at the end, so an
  // exception on the way leaves `out` untouched.
  AArray keys;
  for (const char* sequence : sequences) {
    GetPDLProvider()->GetCommandSequenceForKey(AOrvString(sequence), keys);
  }
  out.Swap(keys);
}

const AArray& ATVXTarnwickRenderer::GetPageBeginCommandKeys() {
  if (!fHalftoning) {
    return ATVXRenderer::GetPageBeginCommandKeys();
  }
  // An empty array means not yet fetched. Later calls return the same array, so callers may hold
  // the reference while the renderer lives.
  if (fPageBeginKeys.GetCount() == 0) {
    GetPDLProvider()->GetCommandSequenceForKey(AOrvString("begin-page-tw"), fPageBeginKeys);
  }
  return fPageBeginKeys;
}

const AArray& ATVXTarnwickRenderer::GetPageEndCommandKeys() {
  if (!fHalftoning) {
    return ATVXRenderer::GetPageEndCommandKeys();
  }
  if (fPageEndKeys.GetCount() == 0) {
    GetPDLProvider()->GetCommandSequenceForKey(AOrvString("end-page-tw"), fPageEndKeys);
  }
  return fPageEndKeys;
}

ILinTablesDataProvider* ATVXTarnwickRenderer::GetLinTablesDataProvider() {
  if (fLinTables == nullptr) {
    try {
      IPrinterStatus* status = GetPrinterStatus();
      if (status != nullptr) {
        fLinTables = CreateLinTablesDataProvider(status->GetPrinterURI(), GetDriverBundle());
      }
    } catch (...) {
      // The pointer stays null after a failure, which is what makes the next call try again.
      fLinTables.reset();
    }
  }
  return fLinTables.get();
}

IHalftonedBandConsumer* ATVXTarnwickRenderer::GetHalftoningConsumer() {
  if (fConsumer == nullptr) {
    fConsumer = std::make_unique<AKCMYPDLGenerator>(this);
  }
  return fConsumer.get();
}

// Arbitrary bytes as a CUPS raster stream through the page reader and the
// data source, set up with the band geometry, pixel formats and Dallow of
// the Tessel_C620 model.  The first byte picks the output format and
// whether Dallow runs; the rest is the stream.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "driver/model/APrinterInformation.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

struct Model {
  Model() {
    IAttributeMgr* mgr = AAttributeMgrFactory::Create();
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    AOrvString name("Tessel_C620");
    ACRPrinterInformation::AConstructParam param{&name, mgr, nullptr};
    APrinterInformation* info =
        ABasicClassFactory<APrinterInformation, KeyClassFactoryProtocol>::CreateObject(&param);
    job.bandHeightMax = static_cast<std::uint32_t>(info->GetBandHeight());
    job.bandHeightMultiply = static_cast<std::uint32_t>(info->GetBandHeightMultiply());
    for (IRasterFormat* format : info->CreateSupportedPixelFormats()) {
      pixelFormats.insert(format->GetPixelFormat());
      format->Release();
    }
    dallow = info->ModelNeedsDallowProcessing();
    info->Release();
    mgr->Release();
    job.inputResolution = PMResolution{600, 600};
    // A half-inch page keeps the padded planes of small rasters small.
    job.paperRect = job.pageRect = PMRect{0, 0, 36, 36};
    job.dallowSlope = 1000;
    job.dallowIntercept = 50000;
  }
  CUPS::ARasterPageJob job;
  std::set<std::uint32_t> pixelFormats;
  bool dallow = false;
};

}  // namespace

// libcups allocates a page header's bytes per line before it checks the
// header, so a damaged header asks for up to 4 GiB that are never touched
// and freed at once.  The fuzzer's own limit on one allocation (by default
// its RSS limit) would report that as running out of memory; raise it,
// unless the command line sets it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char limit[] = "-malloc_limit_mb=8192";
  for (int i = 0; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0) return 0;
  args.assign(*argv, *argv + *argc);
  args.push_back(limit);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Model model;
  if (size < 1) return 0;
  const std::vector<std::uint32_t> formats(model.pixelFormats.begin(), model.pixelFormats.end());
  CUPS::ARasterPageJob job = model.job;
  job.performDallow = model.dallow && (data[0] & 1);
  job.canSkipWhiteSpace = (data[0] & 2) == 0;
  job.rgbScaling = job.kScaling = PMResolution{1.0, (data[0] & 4) ? 0.5 : 1.0};
  IRasterFormat* output = ARasterFormatFactory::Instance().CreateRasterFormatWithPixelFormat(
      formats.empty() ? kPixelFormatRGB24 : formats[(data[0] >> 3) % formats.size()]);
  orv_test::MemoryStream raster(data + 1, size - 1);
  if (!raster.get()) {
    output->Release();
    return 0;
  }
  CUPS::ARasterPage page;
  page.Configure(job, output);
  CUPS::ARasterPageLimits limits;
  limits.maxWidth = 2048;
  limits.maxHeight = 2048;
  limits.maxBytesPerLine = 1 << 16;
  page.SetLimits(limits);
  page.Attach(raster.get());
  ARasterDataSourceImplCUPS source(&page);
  for (int pages = 0; pages < 4; ++pages) {
    try {
      if (!source.BeginPage(&page)) break;
    } catch (const AOrvException&) {
      break;
    }
    try {
      while (!source.AtEOF()) source.GetBandRef();
      source.EndPage(false);
    } catch (const AOrvException&) {
      try {
        source.EndPage(true);
      } catch (const AOrvException&) {
      }
    }
  }
  return 0;
}

// Every pixel format the shipped models name asks the rasteriser for a
// layout that the page reader accepts, and has an extraction for each of
// its planes, also with the X component removed or added.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "driver/raster/formats/ExtractionAlgorithms.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The CUPS layout that each ColorModel value asks the rasteriser for.
cups_page_header_t LayoutFor(const std::string& colorModel) {
  // Color order is left out because LayoutFor sets it to chunked for each name it knows.
  struct Layout {
    cups_cspace_t space;
    unsigned bitsPerColor, bitsPerPixel;
  };
  // Bits per pixel is components times bits per color: RGBW64 is 4 × 16 = 64. The table is static,
  // so it is built once.
  static const std::map<std::string, Layout> kLayouts = {
      {"RGB", {CUPS_CSPACE_RGB, 8, 24}},      {"Gray", {CUPS_CSPACE_K, 8, 8}},
      {"RGBW", {CUPS_CSPACE_RGBW, 8, 32}},    {"RGB48", {CUPS_CSPACE_RGB, 16, 48}},
      {"RGBW64", {CUPS_CSPACE_RGBW, 16, 64}},
  };
  cups_page_header_t header{};
  auto found = kLayouts.find(colorModel);
  // A name that is not in the table leaves the header zeroed, with 0 bits per color and per pixel,
  // so a new ColorModel value needs a row here.
  if (found == kLayouts.end()) return header;
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsColorSpace = found->second.space;
  header.cupsBitsPerColor = found->second.bitsPerColor;
  header.cupsBitsPerPixel = found->second.bitsPerPixel;
  return header;
}

// Asks for the layout that the format's description names, then tries the extractions the output
// needs. A failed ASSERT here returns from this helper only, so the caller goes on with its next
// format.
void ExpectReadable(const IRasterFormat& output, const std::string& where) {
  AOrvString description;
  output.GetDescription(description);
  cups_page_header_t header = LayoutFor(description.GetCString());
  IRasterFormat* input = CUPS::ConvertCUPSInputRasterFormat(header);
  ASSERT_NE(input, nullptr) << where << " asks for " << description.GetCString();
  auto& algorithms = AExtractionAlgorithmFactory::Instance();
  if (output.HasColor()) {
    // The last argument picks the plane: false for colour, true for black.
    IExtractionAlgorithm* color = algorithms.CreateExtractionAlgorithm(*input, output, false);
    EXPECT_NE(color, nullptr) << where << ": no colour extraction";
    // EXPECT lets the test run on after a failure, so the pointer is checked before its reference
    // is dropped.
    if (color) color->Release();
  }
  // Black comes from the input's own black: RGBW and K layouts.
  if (output.HasK() && input->HasK()) {
    IExtractionAlgorithm* black = algorithms.CreateExtractionAlgorithm(*input, output, true);
    EXPECT_NE(black, nullptr) << where << ": no black extraction";
    if (black) black->Release();
  }
  input->Release();
}

TEST(ShippedModelFormats, EveryNodeLeadsToAReadableLayoutAndExtractions) {
  IAttributeMgr* mgr = AAttributeMgrFactory::Create();
  mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
            false, nullptr, kPrintersDirectoryKey);
  for (const char* model : {"Tessel_C620", "Tessel_H840"}) {
    AOrvString name(model);
    ACRPrinterInformation::AConstructParam param{&name, mgr, nullptr};
    APrinterInformation* info =
        ABasicClassFactory<APrinterInformation, KeyClassFactoryProtocol>::CreateObject(&param);
    std::set<IRasterFormat*> formats = info->CreateSupportedPixelFormats();
    // An empty set would skip the loop below and let the model pass with nothing checked.
    EXPECT_FALSE(formats.empty()) << model;
    for (IRasterFormat* format : formats) {
      const std::string where =
          std::string(model) + " pixel format " + std::to_string(format->GetPixelFormat());
      ExpectReadable(*format, where);
      for (auto change :
           {ARasterFormatFactory::kComponentXRemove, ARasterFormatFactory::kComponentXAdd}) {
        IRasterFormat* variant = format;
        // The variant may still be the same object as format after the call below. This extra
        // reference is the one variant->Release() gives back, so format stays alive for the next
        // change and for its own Release.
        variant->AddRef();
        ARasterFormatFactory::Instance().AdaptRasterFormat(variant, change, 0);
        ASSERT_NE(variant, nullptr);
        ExpectReadable(*variant, where + " change " + std::to_string(change));
        variant->Release();
      }
      format->Release();
    }
    info->Release();
  }
  mgr->Release();
}

}  // namespace

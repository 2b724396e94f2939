// The H840 sample model with a halftoning renderer over a recording
// command sender, shared by the renderer's tests.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/render/tarnwick/ATVXTarnwickRenderer.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"
#include "tests/support/RendererJob.h"

namespace tarnwicktest {

using namespace com_orv_cups_tessel1_util_1_0;
using orv_test::ARecordingIO;
using orv_test::ARecordingSender;

// The H840 sample model under its default settings (Letter, plain paper,
// normal quality, four inks) with the settings of `options` changed, with
// or without the two-way link that Tarnwick needs, and a renderer made for
// it through the registry.
// A white 600 dpi page of 8-bit RGB, `width` x `height` pixels, for the
// renderer's tests to paint.
inline orv_test::PageSpec WhiteRGBPage(unsigned width, unsigned height) {
  orv_test::PageSpec spec;
  spec.width = width;
  spec.height = height;
  spec.resolution = 600;
  spec.colorSpace = CUPS_CSPACE_RGB;
  spec.bitsPerPixel = 24;
  spec.pixels.assign(std::size_t{width} * height * 3, 0xFF);
  return spec;
}

class TarnwickJob : public orv_test::RendererJob {
 public:
  void Make(bool twoWay, const std::vector<std::pair<const char*, const char*>>& options = {}) {
    status.uri = AOrvString("usb://Tessel/H840");
    LoadModel("Tessel_H840", options);
    if (HasFatalFailure()) return;
    info->SetBiDirectionalConnectionEnabled(twoWay);
    MakeRenderer();
    tarnwick = dynamic_cast<ATVXTarnwickRenderer*>(renderer.get());
    ASSERT_NE(tarnwick, nullptr);
  }
  std::string Bytes(const char* key) {
    const ABuffer b = tarnwick->GetPDLCommandForKey(AOrvString(key));
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // Reads `raster` (a page of `width` x `height` pixels at 600 dpi) through
  // the reader and the data source as the filter does, into the renderer.
  // `format` (the model's for the job when null) is taken over.
  void PrintPage(const std::vector<unsigned char>& stream, IRenderer& to, unsigned width,
                 unsigned height, IRasterFormat* format = nullptr) {
    orv_test::MemoryStream raster(stream.data(), stream.size());
    CUPS::ARasterPageJob job;
    job.inputResolution = info->GetInputResolutionForJob();
    job.pageRect = job.paperRect = PMRect{0, 0, height * 72.0 / 600, width * 72.0 / 600};
    job.printQuality = info->GetPrintQualityForJob();
    job.bandHeightMax = static_cast<std::uint32_t>(info->GetBandHeight());
    job.bandHeightMultiply =
        static_cast<std::uint32_t>(std::max(info->GetBandHeightMultiply(), 1l));
    CUPS::ARasterPage reader;
    reader.Configure(job, format != nullptr ? format : info->GetOrvDataFormatForJob());
    reader.Attach(raster.get());
    ARasterDataSourceImplCUPS source(&reader);
    ASSERT_TRUE(source.BeginPage(&reader));
    to.OpenPage();
    while (!source.AtEOF()) to.ProcessOneSystemBand(&source);
    to.ClosePage();
    source.EndPage(false);
  }

  ATVXTarnwickRenderer* tarnwick = nullptr;
};

}  // namespace tarnwicktest

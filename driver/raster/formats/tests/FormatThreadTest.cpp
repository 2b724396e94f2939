/*
 * Lets eight threads share one format and use both factories at the same time; the last Release
 * has to return 0, which shows that the references balanced.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "driver/raster/formats/ARasterFormat.h"
#include "driver/raster/formats/ExtractionAlgorithms.h"

// First use of both factories, and formats created, shared and released,
// from several threads at once.
TEST(FormatThreads, FactoriesAndFormatsFromManyThreads) {
  IRasterFormat* shared = CreateRasterFormatRGB24K1();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread gets a reference of its own, taken before it starts and dropped at its end.
    shared->AddRef();
    threads.emplace_back([shared, t] {
      for (int i = 0; i < 200; ++i) {
        IRasterFormat* input = ARasterFormatFactory::Instance().CreateRasterFormatWithPixelFormat(
            t % 2 ? kPixelFormatRGBX32SepGray8 : kPixelFormatRGB24);
        IExtractionAlgorithm* algorithm =
            AExtractionAlgorithmFactory::Instance().CreateExtractionAlgorithm(*input, *shared,
                                                                              false);
        EXPECT_NE(algorithm, nullptr);
        if (algorithm) algorithm->Release();
        IRasterFormat* variant =
            ARasterFormatFactory::Instance().ModifyX(*shared, ARasterFormatFactory::kComponentXAdd);
        // ModifyX may hand back shared itself without a new reference, and releasing that would
        // drop one too many.
        if (variant != shared) variant->Release();
        shared->AddRef();
        shared->Release();
        input->Release();
      }
      shared->Release();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared->Release(), 0);
}

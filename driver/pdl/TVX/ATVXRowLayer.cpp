#include "driver/pdl/TVX/ATVXRowLayer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "driver/pdl/Compression/TamselCompress.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;

ATVXRowLayer::ATVXRowLayer(Commands commands, Sink sink, std::size_t poolLimit)
    : fCommands(std::move(commands)), fSink(std::move(sink)), fPool(poolLimit) {}

void ATVXRowLayer::OpenJob() { fMode9 = std::make_unique<AMode9Compression>(); }

void ATVXRowLayer::CloseJob() { fMode9.reset(); }

ABuffer ATVXRowLayer::Count(unsigned long value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return ABuffer(text, static_cast<std::size_t>(result.ptr - text));
}

ABuffer& ATVXRowLayer::Scratch(std::size_t size) {
  fScratchSize = std::max(fScratchSize, size);
  return fPool.GetBuffer(fScratchSize);
}

void ATVXRowLayer::FitSeed(ABuffer& seed, std::size_t length, unsigned char fill) {
  if (seed.size() >= length) {
    return;
  }
  seed.resize(length, false);
  std::memset(seed.data(), fill, length);
}

void ATVXRowLayer::PrintKRGBBuffer(const unsigned char* kRow, std::size_t kBytes,
                                   unsigned char* rgbRow, std::size_t rgbBytes) {
  PrintKBuffer(kRow, kBytes);
  PrintRGBBuffer(rgbRow, rgbBytes);
}

void ATVXRowLayer::PrintKBuffer(const unsigned char* row, std::size_t bytes) {
  if (row == nullptr) {
    bytes = 0;
  }
  if (!fMode9) {
    OpenJob();
  }
  ABuffer& out = Scratch(MaxMode9Size(bytes));
  FitSeed(fKSeed, bytes, 0x00);
  std::size_t length = 0;
  if (bytes > 0) {
    fMode9->Mode9Compress(row, bytes, length, fKSeed, out);
  }
  const ABuffer data(out.data(), length);  // the row's bytes alone go to the queue
  fSink(Count(length), kCmdStateBegin);
  fSink(fCommands.planeEnd, kCmdStateContinue);
  fSink(data, kCmdStateEnd);
  if (bytes > 0) {
    UpdateKSeedRow(row, bytes);
  }
}

void ATVXRowLayer::PrintRGBBuffer(unsigned char* row, std::size_t bytes) {
  if (row == nullptr) {
    bytes = 0;
  }
  std::size_t const pixelBytes = bytes - bytes % 3;
  ABuffer& out = Scratch(MaxTamselSize(pixelBytes / 3));
  FitSeed(fRGBSeed, pixelBytes, 0xFF);
  std::size_t const length = pixelBytes > 0 ? TamselCompress(row, fRGBSeed, out, pixelBytes, 3) : 0;
  const ABuffer data(out.data(), length);
  fSink(Count(length), kCmdStateBegin);
  fSink(fCommands.transferRow, kCmdStateContinue);
  fSink(data, kCmdStateEnd);
  if (pixelBytes > 0) {
    UpdateRGBSeedRow(row, pixelBytes);
  }
}

void ATVXRowLayer::PrintWhiteRun(unsigned long rows) {
  ResetKSeed();
  ResetRGBSeed();
  fSink(fCommands.planeBegin, kCmdStateBegin);
  fSink(Count(rows), kCmdStateContinue);
  fSink(fCommands.skip, kCmdStateEnd);
}

std::size_t ATVXRowLayer::PrintBandRows(const unsigned char* kData, std::size_t kStride,
                                        std::size_t kBytes, unsigned char* rgbData,
                                        std::size_t rgbStride, std::size_t rgbBytes,
                                        std::size_t rows, const std::function<bool()>& aborted) {
  fSink(fCommands.planeBegin, kCmdStateWhole);
  std::size_t printed = 0;
  for (; printed < rows; ++printed) {
    if (aborted && aborted()) {
      break;
    }
    PrintKRGBBuffer(kData, kData ? kBytes : 0, rgbData, rgbData ? rgbBytes : 0);
    if (kData != nullptr) {
      kData += kStride;
    }
    if (rgbData != nullptr) {
      rgbData += rgbStride;
    }
  }
  return printed;
}

void ATVXRowLayer::ResetKSeed() {
  if (fKSeed.size() > 0) {
    fKSeed.MakeUnique();
    std::memset(fKSeed.data(), 0x00, fKSeed.size());
  }
}

void ATVXRowLayer::ResetRGBSeed() {
  if (fRGBSeed.size() > 0) {
    fRGBSeed.MakeUnique();
    std::memset(fRGBSeed.data(), 0xFF, fRGBSeed.size());
  }
}

void ATVXRowLayer::UpdateKSeedRow(const unsigned char* row, std::size_t length) {
  FitSeed(fKSeed, length, 0x00);
  fKSeed.MakeUnique();
  std::memcpy(fKSeed.data(), row, length);
}

void ATVXRowLayer::UpdateRGBSeedRow(const unsigned char* row, std::size_t length) {
  FitSeed(fRGBSeed, length, 0xFF);
  fRGBSeed.MakeUnique();
  std::memcpy(fRGBSeed.data(), row, length);
}

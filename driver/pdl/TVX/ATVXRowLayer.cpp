#include "driver/pdl/TVX/ATVXRowLayer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "driver/pdl/Compression/TamselCompress.h"
#include "driver/raster/formats/RowScanning.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;

ATVXRowLayer::ATVXRowLayer(Commands commands, Sink sink, std::size_t poolLimit,
                           com_orv_cups_tessel1_util_1_0::AWorkerPool* workers)
    : fCommands(std::move(commands)), fSink(std::move(sink)), fPool(poolLimit), fWorkers(workers) {}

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

void ATVXRowLayer::Copy(ABuffer& to, const ABuffer& seed, const unsigned char* row,
                        std::size_t length) {
  if (to.size() != seed.size()) to.resize(seed.size(), false);
  to.MakeUnique();
  if (seed.size() > 0) std::memcpy(to.data(), seed.data(), seed.size());
  if (row != nullptr) std::memcpy(to.data(), row, length);
}

void ATVXRowLayer::SendRow(const ABuffer& k, const ABuffer& rgb) {
  fSink(Count(k.size()), kCmdStateBegin);
  fSink(fCommands.planeEnd, kCmdStateContinue);
  fSink(k, kCmdStateEnd);
  fSink(Count(rgb.size()), kCmdStateBegin);
  fSink(fCommands.transferRow, kCmdStateContinue);
  fSink(rgb, kCmdStateEnd);
}

std::size_t ATVXRowLayer::PrintBandRowsOnWorkers(const unsigned char* kData, std::size_t kStride,
                                                 std::size_t kBytes, unsigned char* rgbData,
                                                 std::size_t rgbStride, std::size_t rgbBytes,
                                                 std::size_t rows,
                                                 const std::function<bool()>& aborted) {
  if (kData == nullptr) kBytes = 0;
  if (rgbData == nullptr) rgbBytes = 0;
  std::size_t const pixelBytes = rgbBytes - rgbBytes % 3;
  FitSeed(fKSeed, kBytes, 0x00);
  FitSeed(fRGBSeed, pixelBytes, 0xFF);
  auto kRow = [&](std::size_t r) { return kData + r * kStride; };
  auto rgbRow = [&](std::size_t r) { return rgbData + r * rgbStride; };
  // Ranges of rows; each starts from a seed of its own: the layer's seeds
  // with the row before the range over them.
  std::size_t const perPart = (rows + fWorkers->Threads() - 1) / fWorkers->Threads();
  std::size_t const parts = (rows + perPart - 1) / perPart;
  if (fRanges.size() < parts) fRanges.resize(parts);
  fBandRows.resize(std::max(fBandRows.size(), rows));
  for (std::size_t part = 0; part < parts; ++part) {
    std::size_t const first = part * perPart;
    RangeScratch& range = fRanges[part];
    Copy(range.kSeed, fKSeed, first > 0 && kBytes > 0 ? kRow(first - 1) : nullptr, kBytes);
    Copy(range.rgbSeed, fRGBSeed, first > 0 && pixelBytes > 0 ? rgbRow(first - 1) : nullptr,
         pixelBytes);
  }
  std::vector<CompressedRow>& out = fBandRows;
  fWorkers->Run(parts, [&](std::size_t part) {
    std::size_t const first = part * perPart;
    std::size_t const last = std::min(rows, first + perPart);
    AMode9Compression mode9;
    RangeScratch& range = fRanges[part];
    for (std::size_t r = first; r < last; ++r) {
      // The range's first row has the range's seeds, the others the row
      // before them where it lies.
      std::size_t length = 0;
      if (kBytes > 0) {
        mode9.Mode9Compress(kRow(r), kBytes, length, r == first ? range.kSeed.data() : kRow(r - 1),
                            r == first ? range.kSeed.size() : kBytes, range.kOut);
      }
      out[r].k = ABuffer(range.kOut.data(), length);
      length = pixelBytes > 0
                   ? TamselCompress(rgbRow(r), r == first ? range.rgbSeed.data() : rgbRow(r - 1),
                                    r == first ? range.rgbSeed.size() : pixelBytes, range.rgbOut,
                                    pixelBytes, 3)
                   : 0;
      out[r].rgb = ABuffer(range.rgbOut.data(), length);
    }
  });
  fSink(fCommands.planeBegin, kCmdStateWhole);
  std::size_t printed = 0;
  for (; printed < rows; ++printed) {
    if (aborted && aborted()) {
      break;
    }
    SendRow(out[printed].k, out[printed].rgb);
  }
  for (std::size_t r = 0; r < rows; ++r) out[r] = CompressedRow();
  // The seeds are the last row sent, as one row after the other leaves them.
  if (printed > 0) {
    if (kBytes > 0) UpdateKSeedRow(kRow(printed - 1), kBytes);
    if (pixelBytes > 0) UpdateRGBSeedRow(rgbRow(printed - 1), pixelBytes);
  }
  return printed;
}

std::size_t ATVXRowLayer::PrintBandRows(const unsigned char* kData, std::size_t kStride,
                                        std::size_t kBytes, unsigned char* rgbData,
                                        std::size_t rgbStride, std::size_t rgbBytes,
                                        std::size_t rows, const std::function<bool()>& aborted) {
  if (fWorkers != nullptr && fWorkers->Threads() > 1 && rows > 1 &&
      InkedEnoughToSplit(rgbData, rgbStride, rgbBytes / 3, 3, 0, rows)) {
    return PrintBandRowsOnWorkers(kData, kStride, kBytes, rgbData, rgbStride, rgbBytes, rows,
                                  aborted);
  }
  fSink(fCommands.planeBegin, kCmdStateWhole);
  if (kData == nullptr) kBytes = 0;
  if (rgbData == nullptr) rgbBytes = 0;
  std::size_t const pixelBytes = rgbBytes - rgbBytes % 3;
  if (!fMode9) {
    OpenJob();
  }
  FitSeed(fKSeed, kBytes, 0x00);
  FitSeed(fRGBSeed, pixelBytes, 0xFF);
  std::size_t printed = 0;
  for (; printed < rows; ++printed) {
    if (aborted && aborted()) {
      break;
    }
    // A row's seed is the row before it where it lies; the band's first
    // row has the layer's seeds.
    const unsigned char* k = kBytes > 0 ? kData + printed * kStride : nullptr;
    unsigned char* rgb = pixelBytes > 0 ? rgbData + printed * rgbStride : nullptr;
    const bool first = printed == 0;
    std::size_t length = 0;
    ABuffer& kOut = Scratch(MaxMode9Size(kBytes));
    if (k != nullptr) {
      fMode9->Mode9Compress(k, kBytes, length, first ? fKSeed.data() : k - kStride,
                            first ? fKSeed.size() : kBytes, kOut);
    }
    const ABuffer kRow(kOut.data(), length);
    ABuffer& rgbOut = Scratch(MaxTamselSize(pixelBytes / 3));
    length = rgb != nullptr
                 ? TamselCompress(rgb, first ? fRGBSeed.data() : rgb - rgbStride,
                                  first ? fRGBSeed.size() : pixelBytes, rgbOut, pixelBytes, 3)
                 : 0;
    SendRow(kRow, ABuffer(rgbOut.data(), length));
  }
  // The seeds are the last row sent.
  if (printed > 0) {
    if (kBytes > 0) UpdateKSeedRow(kData + (printed - 1) * kStride, kBytes);
    if (pixelBytes > 0) UpdateRGBSeedRow(rgbData + (printed - 1) * rgbStride, pixelBytes);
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

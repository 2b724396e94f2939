// The TVX row layer and its buffer pool: reuse by use count and the pool's
// limit, the framing of rows and white runs, seeds that follow the rows and
// the renderer's resets, the abort check, and rows sent through the real
// command sender while the pool rewrites freed buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/pdl/TVX/ATVXRowLayer.h"
#include "driver/pdl/tests/RecordingIO.h"
#include "tools/pcldecode/PCLRowDecoders.h"
#include "tools/pcldecode/PCLStreamListing.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABuffer;
using Bytes = std::vector<std::uint8_t>;

ABuffer B(const std::string& text) { return ABuffer(text.data(), text.size()); }

ATVXRowLayer::Commands PlaneCommands() { return {B("w"), B("\x1b*b"), B("v"), B("Y")}; }

// The sink's parts as text: "<" begins a command, ">" ends it, "|" parts.
struct RecordingSink {
  std::string log;
  std::string stream;
  void operator()(const ABuffer& bytes, CmdState state) {
    std::string const text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    stream += text;
    switch (state) {
      case kCmdStateBegin:
        log += "<" + text;
        break;
      case kCmdStateContinue:
        log += "|" + text;
        break;
      case kCmdStateEnd:
        log += '|';
        log += Printable(text) + ">";
        break;
      default:
        log += "[" + text + "]";
        break;
    }
  }
  static std::string Printable(const std::string& text) {
    return std::to_string(text.size()) + " bytes";
  }
};

TEST(BufferPoolTest, ReusesByUseCountAndShrinksToItsLimit) {
  ABufferPool pool(32);
  std::vector<ABuffer> held;
  for (int i = 0; i < 40; ++i) held.push_back(pool.GetBuffer(8));
  EXPECT_EQ(pool.GetBuffersCount(), 40u);
  // A held buffer is not reused; a new one is made.
  held.push_back(pool.GetBuffer(8));
  EXPECT_EQ(pool.GetBuffersCount(), 41u);
  EXPECT_EQ(held.back().use_count(), 2);

  // Everything behind the first buffer is held: reusing it frees nothing.
  held[0] = ABuffer();
  ABuffer& first = pool.GetBuffer(16);
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(&first, &pool.GetBuffer(4)) << "the free first buffer is reused";
  EXPECT_EQ(pool.GetBuffersCount(), 41u);

  // Free all but the last three: a reuse releases the free ones behind it
  // down to the limit.
  std::vector<ABuffer> stillQueued(held.end() - 3, held.end());
  held.clear();
  pool.GetBuffer(8);
  EXPECT_EQ(pool.GetBuffersCount(), 32u);
  // Queued buffers are never released.
  for (const ABuffer& queued : stillQueued) EXPECT_EQ(queued.use_count(), 2);
  pool.FreePool();
  EXPECT_EQ(pool.GetBuffersCount(), 0u);
  for (const ABuffer& queued : stillQueued) EXPECT_EQ(queued.use_count(), 1);
}

TEST(RowLayerTest, FramesRowsAndWhiteRuns) {
  RecordingSink sink;
  ATVXRowLayer layer(PlaneCommands(), [&](const ABuffer& b, CmdState s) { sink(b, s); });
  layer.OpenJob();
  Bytes k = {0x80, 0x01};
  Bytes rgb = {10, 20, 30, 40, 50, 60};
  layer.PrintKRGBBuffer(k.data(), k.size(), rgb.data(), rgb.size());
  EXPECT_EQ(sink.log, "<3|v|3 bytes><7|w|7 bytes>");
  sink.log.clear();
  // The same row again: both planes equal their seeds.
  layer.PrintKRGBBuffer(k.data(), k.size(), rgb.data(), rgb.size());
  EXPECT_EQ(sink.log, "<0|v|0 bytes><0|w|0 bytes>");
  sink.log.clear();
  // No K plane: still a K command of length 0; the seed stays.
  layer.PrintKRGBBuffer(nullptr, 0, rgb.data(), rgb.size());
  EXPECT_EQ(sink.log, "<0|v|0 bytes><0|w|0 bytes>");
  EXPECT_EQ(layer.KSeed(), ABuffer(k.data(), k.size()));
  sink.log.clear();
  layer.PrintWhiteRun(1234);
  EXPECT_EQ(sink.log, "<\x1b*b|1234|1 bytes>");
  EXPECT_EQ(layer.KSeed(), ABuffer(Bytes(2, 0x00).data(), 2));
  EXPECT_EQ(layer.RGBSeed(), ABuffer(Bytes(6, 0xFF).data(), 6));
  layer.CloseJob();
}

TEST(RowLayerTest, ALongerRowResizesAndResetsItsSeed) {
  RecordingSink sink;
  ATVXRowLayer layer(PlaneCommands(), [&](const ABuffer& b, CmdState s) { sink(b, s); });
  Bytes shortK = {0xFF};
  Bytes shortRGB = {1, 2, 4};
  layer.PrintKRGBBuffer(shortK.data(), 1, shortRGB.data(), 3);
  Bytes longK = {0xFF, 0x0F, 0x00, 0x01};
  Bytes longRGB = {1, 2, 4, 7, 8, 10, 255, 255, 254};
  sink.stream.clear();
  layer.PrintKRGBBuffer(longK.data(), longK.size(), longRGB.data(), longRGB.size());
  ASSERT_EQ(layer.KSeed().size(), 4u);
  ASSERT_EQ(layer.RGBSeed().size(), 9u);
  // The row decodes against a reset seed of the new length.
  const auto items =
      pcldecode::ParseStream(reinterpret_cast<const std::uint8_t*>(("\x1b*b" + sink.stream).data()),
                             3 + sink.stream.size());
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].parameters.size(), 2u);
  Bytes kRow(4, 0x00);
  pcldecode::DecodeMode9(items[0].parameters[0].data.data(), items[0].parameters[0].data.size(),
                         kRow);
  EXPECT_EQ(kRow, longK);
  Bytes rgbRow;
  pcldecode::DecodeTamsel(items[0].parameters[1].data.data(), items[0].parameters[1].data.size(),
                          Bytes(9, 0xFF), rgbRow);
  EXPECT_EQ(rgbRow, longRGB);
}

// Behind a printer slower than the renderer every row's commands wait in
// the sender's queue: each keeps only its compressed bytes (the memory the
// sender's bound counts), never a compressor's worst-case buffer, and the
// pool does not grow with the queue.
TEST(RowLayerTest, QueuedRowsKeepOnlyTheirBytesAndThePoolStaysOneBuffer) {
  std::vector<ACommand> queued;
  ACommand pending;
  ATVXRowLayer layer(PlaneCommands(), [&](const ABuffer& bytes, CmdState state) {
    if (state == kCmdStateBegin) pending = ACommand();
    pending.Add(bytes);
    if (state == kCmdStateEnd) queued.push_back(pending);
  });
  layer.OpenJob();
  std::size_t const pixels = 2000;
  for (int row = 0; row < 50; ++row) {
    Bytes k(pixels / 8, static_cast<std::uint8_t>(row % 2 ? 0x0F : 0xF0));
    Bytes rgb(3 * pixels, static_cast<std::uint8_t>(row * 3));
    layer.PrintKRGBBuffer(k.data(), k.size(), rgb.data(), rgb.size());
  }
  EXPECT_EQ(layer.Pool().GetBuffersCount(), 1u);
  ASSERT_EQ(queued.size(), 100u);
  for (const ACommand& command : queued) {
    // The count and the framing bytes are a few bytes each.
    EXPECT_LE(command.GetHeldBytes(),
              command.GetTotal() + 8 + command.GetSections().size() * ACommand::kSectionBookkeeping)
        << command.GetTotal();
  }
}

TEST(RowLayerTest, ABandStopsAtTheAbort) {
  RecordingSink sink;
  ATVXRowLayer layer(PlaneCommands(), [&](const ABuffer& b, CmdState s) { sink(b, s); });
  Bytes k(4 * 2, 0x11);
  Bytes rgb(4 * 6, 0x22);
  int asked = 0;
  std::size_t const printed =
      layer.PrintBandRows(k.data(), 2, 2, rgb.data(), 6, 6, 4, [&] { return ++asked > 2; });
  EXPECT_EQ(printed, 2u);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(sink.log.substr(0, 5), "[\x1b*b]");
  EXPECT_EQ(std::count(sink.log.begin(), sink.log.end(), '<'), 4);
}

// The device's bytes, decoded, are the rows sent, although the pool
// rewrites each buffer as soon as the sender's thread has dropped it.
TEST(RowLayerThreadTest, RowsThroughTheSenderDecodeToTheInput) {
  RecordingIO io(false, 4096);
  io.SetWriteDelay(std::chrono::microseconds(20));  // the queue grows, buffers come back late
  std::string stream = "\x1b*b";
  {
    ACommandSender sender(io);
    ACommand pending;
    ATVXRowLayer layer(PlaneCommands(), [&](const ABuffer& bytes, CmdState state) {
      if (state == kCmdStateBegin) pending = ACommand();
      pending.Add(bytes);
      if (state == kCmdStateEnd || state == kCmdStateWhole) {
        sender.SendCommand(pending);
        pending = ACommand();
      }
    });
    layer.OpenJob();
    std::size_t const kBytes = 16;
    std::size_t const pixels = 40;
    for (int row = 0; row < 400; ++row) {
      Bytes k(kBytes);
      Bytes rgb(3 * pixels);
      for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(row * 7 + i * 13);
      for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((row * 5 + i * 3) & 0xFE);
      layer.PrintKRGBBuffer(k.data(), k.size(), rgb.data(), rgb.size());
    }
    sender.FlushIO(true);
    sender.EndSession();
    // The sender has dropped every command: the next reuse brings the pool
    // back to its limit.
    std::size_t const before = layer.Pool().GetBuffersCount();
    layer.Pool().GetBuffer(1);
    EXPECT_EQ(layer.Pool().GetBuffersCount(), std::min<std::size_t>(before, 32));
  }
  for (const auto& event : io.Events())
    if (!event.flush) stream += event.bytes;
  pcldecode::ListingOptions options{16, 40};
  std::string const listing = pcldecode::ListStream(
      reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), options);
  for (int row : {0, 1, 199, 399}) {
    std::string hex;
    for (std::size_t i = 0; i < 16; ++i) {
      char text[4];
      std::snprintf(text, sizeof text, "%s%02x", i ? " " : "",
                    static_cast<unsigned>(static_cast<std::uint8_t>(row * 7 + i * 13)));
      hex += text;
    }
    EXPECT_NE(listing.find("  K row " + std::to_string(row) + ": " + hex + "\n"), std::string::npos)
        << row;
  }
}

}  // namespace

namespace {

// Bands on a worker pool are the bytes of one row after the other: a job of
// bands of different planes, widths (a seed that grows), heights (fewer
// rows than threads, more, not a multiple) and an abort mid-band, with
// rows that repeat their neighbours so that every seed counts, for pools of
// 1 to 4 threads beside no pool.
std::string ThreadedJob(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers) {
  RecordingSink sink;
  ATVXRowLayer layer(
      PlaneCommands(), [&](const ABuffer& b, CmdState s) { sink(b, s); }, 32, workers);
  layer.OpenJob();
  std::uint32_t random = 12345;
  auto next = [&] { return random = random * 1103515245u + 12345u; };
  struct Band {
    bool k, rgb;
    std::size_t pixels, rows;
    int abortAfter;  // rows sent before the abort, -1 none
  } const bands[] = {
      {true, true, 61, 7, -1},   {true, true, 61, 1, -1},   {false, true, 61, 3, -1},
      {true, false, 61, 5, -1},  {true, true, 130, 33, -1}, {true, true, 130, 9, 4},
      {true, true, 130, 16, -1}, {true, true, 40, 2, -1},
  };
  for (const Band& band : bands) {
    std::size_t const kBytes = (band.pixels + 7) / 8, rgbBytes = 3 * band.pixels + 1;
    Bytes k(kBytes * band.rows), rgb(rgbBytes * band.rows);
    for (std::size_t r = 0; r < band.rows; ++r) {
      // Every third row repeats the one above it but for a few bytes.
      const bool repeat = r > 0 && r % 3 == 0;
      for (std::size_t i = 0; i < kBytes; ++i)
        k[r * kBytes + i] = repeat && i % 5 ? k[(r - 1) * kBytes + i] : std::uint8_t(next() >> 24);
      for (std::size_t i = 0; i < rgbBytes; ++i)
        rgb[r * rgbBytes + i] =
            repeat && i % 7 ? rgb[(r - 1) * rgbBytes + i] : std::uint8_t(next() >> 24);
    }
    const Bytes given = rgb;
    int sent = 0;
    std::size_t const printed = layer.PrintBandRows(
        band.k ? k.data() : nullptr, kBytes, kBytes, band.rgb ? rgb.data() : nullptr, rgbBytes,
        rgbBytes, band.rows, [&] { return band.abortAfter >= 0 && sent++ >= band.abortAfter; });
    EXPECT_EQ(printed, band.abortAfter >= 0 ? std::size_t(band.abortAfter) : band.rows);
    EXPECT_EQ(rgb, given);  // the rows are left as they came
  }
  layer.PrintWhiteRun(3);
  Bytes k(3, 0x5A), rgb(9, 0x33);
  layer.PrintKRGBBuffer(k.data(), k.size(), rgb.data(), rgb.size());
  return sink.log + "\n" + sink.stream + "\n" +
         std::string(reinterpret_cast<const char*>(layer.KSeed().data()), layer.KSeed().size()) +
         std::string(reinterpret_cast<const char*>(layer.RGBSeed().data()), layer.RGBSeed().size());
}

TEST(RowLayerTest, BandsOnWorkersAreTheBytesOfOneRowAfterTheOther) {
  std::string const plain = ThreadedJob(nullptr);
  for (unsigned threads : {1u, 2u, 3u, 4u}) {
    com_orv_cups_tessel1_util_1_0::AWorkerPool pool(threads);
    EXPECT_EQ(ThreadedJob(&pool), plain) << threads << " threads";
  }
}

}  // namespace

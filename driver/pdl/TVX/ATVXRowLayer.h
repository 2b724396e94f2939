#pragma once
// The row layer of the TVX renderer: per raster row one K plane (1 bit a
// pixel, PCL method 9 against the K seed) and one RGB plane (3 bytes a
// pixel, Tamsel against the RGB seed), white runs as one skip, and a band's
// rows.  Everything goes out through one sink with the contract of the
// renderer's SendData: the parts of one command as kCmdStateBegin,
// kCmdStateContinue … kCmdStateEnd, or one kCmdStateWhole.
//
// A row is two commands: the K count, the plane-end bytes and the K data,
// then the RGB count, the transfer-row bytes and the RGB data.  A white run
// is one command: plane-begin, the row count, the skip bytes; it resets
// both seeds.  Compressed rows are built in a pooled buffer sized for the
// compressor's worst case, and what goes out is a copy of the compressed
// bytes alone: a command waiting in the sender's queue (behind a printer
// slower than the renderer) keeps only its row's bytes, not a worst-case
// buffer, and the pool's buffer is free again at once.  The counts, a few
// bytes each, are not pooled.  A row longer than its seed resizes and resets the seed (K to
// 0x00, RGB to white 0xFF); the seeds are never read past their end.
//
// A band's rows may be compressed on a worker pool: the rows split into as
// many ranges as the pool has threads, each range compressed on its own
// against the row before it (the seed the range starts from is copied
// first), and the commands go out in row order on the renderer's thread,
// the same bytes as one row after the other.
//
// Threads: the renderer's thread, and the pool's workers inside
// PrintBandRows; the bytes sent are read by the command sender's thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "driver/io/IIOInterface.h"
#include "driver/pdl/Compression/AMode9Compression.h"
#include "driver/pdl/TVX/ABufferPool.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AWorkerPool.h"

class ATVXRowLayer {
 public:
  using ABuffer = com_orv_cups_tessel1_util_1_0::ABuffer;
  using Sink = std::function<void(const ABuffer&, CmdState)>;

  // The four command strings the rows are framed with.
  struct Commands {
    ABuffer transferRow;  // "pdl-raster-cmd-transfer-row"
    ABuffer planeBegin;   // "pdl-raster-plane-size-begin"
    ABuffer planeEnd;     // "pdl-raster-plane-size-end"
    ABuffer skip;         // "pdl-raster-cmd-skip-last"
  };

  // `workers` (null: none) compresses the rows of PrintBandRows.
  ATVXRowLayer(Commands commands, Sink sink, std::size_t poolLimit = 32,
               com_orv_cups_tessel1_util_1_0::AWorkerPool* workers = nullptr);

  // The pool PrintBandRows compresses on from now (null: none).
  void SetWorkers(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers) { fWorkers = workers; }

  // A new method 9 compressor for the job; CloseJob deletes it.
  void OpenJob();
  void CloseJob();

  // One row: the K row (null for none) and the RGB row (changed while it
  // is compressed and restored, then kept as the RGB seed).
  void PrintKRGBBuffer(const unsigned char* kRow, std::size_t kBytes, unsigned char* rgbRow,
                       std::size_t rgbBytes);
  void PrintKBuffer(const unsigned char* row, std::size_t bytes);
  void PrintRGBBuffer(unsigned char* row, std::size_t bytes);
  // `rows` white rows as one skip command; both seeds reset.
  void PrintWhiteRun(unsigned long rows);
  // A band: the plane-begin bytes as one whole command, then `rows` rows,
  // the row pointers advanced by their strides (a null plane stays null);
  // `aborted` is asked before each row and ends the band.  The number of
  // rows printed.
  std::size_t PrintBandRows(const unsigned char* kData, std::size_t kStride, std::size_t kBytes,
                            unsigned char* rgbData, std::size_t rgbStride, std::size_t rgbBytes,
                            std::size_t rows, const std::function<bool()>& aborted);

  void ResetKSeed();
  void ResetRGBSeed();
  void UpdateKSeedRow(const unsigned char* row, std::size_t length);
  void UpdateRGBSeedRow(const unsigned char* row, std::size_t length);

  const ABuffer& KSeed() const { return fKSeed; }
  const ABuffer& RGBSeed() const { return fRGBSeed; }
  ABufferPool& Pool() { return fPool; }

 private:
  // The compressed K and RGB planes of one row.
  struct CompressedRow {
    ABuffer k, rgb;
  };
  // What one range of a band's rows is compressed with, kept from band to
  // band: its seeds and the compressors' output.
  struct RangeScratch {
    ABuffer kSeed, rgbSeed, kOut, rgbOut;
  };
  // PrintBandRows with the rows compressed on the workers.
  std::size_t PrintBandRowsOnWorkers(const unsigned char* kData, std::size_t kStride,
                                     std::size_t kBytes, unsigned char* rgbData,
                                     std::size_t rgbStride, std::size_t rgbBytes, std::size_t rows,
                                     const std::function<bool()>& aborted);
  // Makes `to` a copy of `seed` with the `length` bytes of `row` (when not
  // null) over its start.
  static void Copy(ABuffer& to, const ABuffer& seed, const unsigned char* row, std::size_t length);
  // Sends one row's two commands.
  void SendRow(const ABuffer& k, const ABuffer& rgb);
  // The count in decimal, in a buffer of its own: a few bytes, so the
  // pool's buffers stay those of compressed rows.
  static ABuffer Count(unsigned long value);
  // A pooled buffer for a compressor's output, of the largest size a plane
  // has asked for so far (at least `size`): the K and RGB planes of a row
  // share it, and it is never zero-filled again.
  ABuffer& Scratch(std::size_t size);
  // Makes `seed` at least `length` bytes, resetting it to `fill` when it
  // grows.
  static void FitSeed(ABuffer& seed, std::size_t length, unsigned char fill);

  Commands fCommands;
  Sink fSink;
  ABufferPool fPool;
  std::size_t fScratchSize = 0;
  std::unique_ptr<AMode9Compression> fMode9;
  ABuffer fKSeed;
  ABuffer fRGBSeed;
  com_orv_cups_tessel1_util_1_0::AWorkerPool* fWorkers;
  std::vector<RangeScratch> fRanges;
  std::vector<CompressedRow> fBandRows;
};

#pragma once
// Turns the halftoned planes of a band into raster commands: the band opens
// with the raster begin and compression level 2; each plane goes as its
// size, the plane-size end (the final one for a row's last plane) and its
// bytes, preceded by a level command and the plane-size begin only when
// the level changes; the band closes with the raster end.  A plane goes
// compressed (method 2) only when that is shorter than its own bytes; an
// empty or all-zero plane goes as size 0 at the level in force.  Skipped
// rows become one vertical move.  Every fixed byte is a command of the
// model, asked of the command provider once for each key (a job's commands
// do not change), which also receives the commands.
//
// Threads: the renderer's thread only.

#include <memory>
#include <vector>

#include "driver/pdl/Compression/AMode2Compressor.h"
#include "driver/raster/halftone/IHalftonedBandConsumer.h"
#include "driver/raster/render/IPDLCommandProvider.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AOrvString.h"

class AKCMYPDLGenerator : public IHalftonedBandConsumer {
 public:
  // `provider` is not owned and must outlive the generator.
  explicit AKCMYPDLGenerator(IPDLCommandProvider* provider);
  ~AKCMYPDLGenerator() override;
  AKCMYPDLGenerator(const AKCMYPDLGenerator&) = delete;
  AKCMYPDLGenerator& operator=(const AKCMYPDLGenerator&) = delete;

  IDyeConsumer* ShouldSubIterateThroughtDyes() override { return nullptr; }
  void WillStartBandIteration(const IBandIterationState& state) override;
  void DidStartRow(const IBandIterationState&) override {}
  void ConsumePlane(const com_orv_cups_tessel1_util_1_0::ABufferRef& plane,
                    const IBandIterationState& state) override;
  void DidEndRow(const IBandIterationState&) override {}
  void DidFinishBandIteration(const IBandIterationState& state) override;
  void SkipRows(unsigned long rows) override;

  // True while planes go at compression level 2.
  bool IsCompressing() const { return fCompressing; }

 private:
  void GeneratePlanePDL(const com_orv_cups_tessel1_util_1_0::ABufferRef& data, bool compressed,
                        bool last);
  enum Key {
    kRasterBegin,
    kRasterEnd,
    kLevel0,
    kLevel2,
    kPlaneSizeBegin,
    kPlaneSizeEnd,
    kPlaneSizeEndFinal,
    kMoveBegin,
    kMoveEnd,
    kKeyCount
  };
  // The bytes of a command, asked of the provider the first time.
  const com_orv_cups_tessel1_util_1_0::ABuffer& Command(Key key);
  void SendCommand(Key key);

  bool fCompressing = false;
  std::unique_ptr<AMode2Compressor> fCompressor;
  IPDLCommandProvider* fProvider;
  com_orv_cups_tessel1_util_1_0::ABuffer fCommands[kKeyCount];
  bool fKnown[kKeyCount] = {};
  // The names the commands a plane, a row's last plane and a move go under.
  const com_orv_cups_tessel1_util_1_0::AOrvString fRowKey, fPlaneKey, fMoveKey;
  // A plane's command is put together here, then copied once into the
  // buffer that is sent (each append to a buffer allocates anew).
  std::vector<unsigned char> fScratch;
};

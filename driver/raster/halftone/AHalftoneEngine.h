#pragma once
// The halftone engine: printing bands of a job into halftoned dye planes
// through the halftoning framework, handed to the parameter client's
// consumer band by band.  The framework separates a band's rows and
// diffuses its dyes on the job's worker pool when ORV_THREADS asks for one
// (AWorkerPool::ForJob, or the pool SetWorkers gives before OpenJob), else
// on the renderer's thread: the same planes for any number of threads.
//
// Threads: the renderer's thread; inside a band, the pool's workers.

#include <cstdint>
#include <vector>

#include "driver/raster/formats/RasterTypes.h"
#include "driver/raster/halftone/IVMTClientInterface.h"
#include "platform/calvane/Calvane.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AWorkerPool.h"

class AHalftoneEngineImplBase {
 public:
  AHalftoneEngineImplBase() = default;
  AHalftoneEngineImplBase(const AHalftoneEngineImplBase&) = delete;
  AHalftoneEngineImplBase& operator=(const AHalftoneEngineImplBase&) = delete;
  virtual ~AHalftoneEngineImplBase() = default;

  // The measured volume when unknown (-1) or strictly within 0.6 to 1.4
  // times nominal (the bounds 0.5999999940395355 and 1.4000000059604645),
  // else nominal.
  static int32_t AdjustDropVolume(int32_t measured, int32_t nominal);
  // The element at `index`, -1 beyond the vector.
  static int32_t GetDropVolumeValueForIndex(std::size_t index, const std::vector<int32_t>& volumes);
  void SetupSliderValues(TOrvConfig* config) const;

 protected:
  int32_t fLastStatus = 0;
  IVMTClientInterface* fClient = nullptr;
};

class AHalftoneEngineImpl : public AHalftoneEngineImplBase {
 public:
  AHalftoneEngineImpl();
  ~AHalftoneEngineImpl() override;

  void Initialize(IVMTClientInterface* client, com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  // The pool the next job's bands are halftoned on (null: the caller's
  // thread alone).
  void SetWorkers(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers) { fWorkers = workers; }
  com_orv_cups_tessel1_util_1_0::AWorkerPool* Workers() const { return fWorkers; }
  void OpenJob(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void CloseJob(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void OpenPage(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void ClosePage(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void PrintRGBK(const RasterBand& band, com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void SkipWhiteRows(unsigned long rows, com_orv_cups_tessel1_util_1_0::ABucket& parameters);

  const TOrvConfig& GetConfig() const { return *fConfig; }
  const std::vector<TOrvDyeFormat>& GetDyeFormats() const { return fDyeFormats; }
  int32_t GetLastStatus() const { return fLastStatus; }

 private:
  void FillDyeInfo(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void FillLinTableData(TOrvDyeFormat& entry);
  __TOrvBand* CreateORVBandRef(uint32_t width, uint32_t height);
  __TOrvBand* ConvertRGBToCMYKBand(const RasterBand& band);
  void EmitORVBand(__TOrvBand* band);

  TOrvConfig* fConfig = nullptr;
  // The client's resolutions and pens, asked once at Initialize (they hold
  // for the job): every band's sizes come from them.
  PMResolution fRGBRes{}, fKRes{}, fBlackOut{}, fColourOut{};
  long fPens = 0;
  std::vector<TOrvDyeFormat> fDyeFormats;
  TOrvHalftoneRef fHalftone = nullptr;
  com_orv_cups_tessel1_util_1_0::ABuffer* fOutputBuffer = nullptr;
  // The band's split wakes the workers twice a band, which costs more CPU
  // than the split saves (the rasteriser is the slower stage): the job's
  // pool only when ORV_THREADS asks for it.
  com_orv_cups_tessel1_util_1_0::AWorkerPool* fWorkers =
      com_orv_cups_tessel1_util_1_0::AWorkerPool::ThreadsAsked()
          ? &com_orv_cups_tessel1_util_1_0::AWorkerPool::ForJob()
          : nullptr;
};

class AHalftoneEngine {
 public:
  AHalftoneEngine();
  AHalftoneEngine(const AHalftoneEngine&) = delete;
  AHalftoneEngine& operator=(const AHalftoneEngine&) = delete;
  virtual ~AHalftoneEngine();

  void Initialize(IVMTClientInterface* client, com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void SetWorkers(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers);
  void OpenJob(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void CloseJob(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void OpenPage(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void ClosePage(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void PrintRGBK(const RasterBand& band, com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void SkipWhiteRows(unsigned long rows, com_orv_cups_tessel1_util_1_0::ABucket& parameters);

  const AHalftoneEngineImpl& GetImpl() const { return *fImpl; }

 private:
  AHalftoneEngineImpl* fImpl;
};

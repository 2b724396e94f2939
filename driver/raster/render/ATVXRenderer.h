#pragma once
// The renderer of the TVX printers for bands already converted to device
// planes: per row a 1-bit K plane and a 3-byte RGB plane, each one command
// compressed against the previous row; runs of white rows as one skip; the
// job and each page framed by the model's command sequences; a dynamic
// counter request per band and at the job's end when the model has them.
// Registered as "ATVXRenderer".  A band's rows are compressed on the job's
// worker pool (ATVXRowLayer), sent in order from the renderer's thread.

#include <memory>

#include "driver/pdl/TVX/ATVXRowLayer.h"
#include "driver/raster/render/AInkoraRenderer.h"

class ATVXRenderer : public AInkoraRenderer {
 public:
  ATVXRenderer() = default;
  ~ATVXRenderer() override = default;

  void FinalConstruct(AConstructParam* param);

  void OpenJob() override;
  void CloseJob() override;
  void OpenPage() override;
  void ClosePage() override;
  // Reads "band height" (AOrvNotFoundException when missing).
  void PrintWhiteSpaceBuffer(com_orv_cups_tessel1_util_1_0::ABucket& bucket) override;
  void PrintBand(BandIterator band, com_orv_cups_tessel1_util_1_0::ABucket& bucket) override;

  virtual void EmitJobBeginPCL();
  virtual void EmitPageBeginPCL();
  virtual void EmitPageEndPCL();
  virtual void EmitJobEndPCL();
  // Nothing unless the model has dynamic counters (or without a printer
  // status to propose the request).
  virtual void EmitDynamicCounterRequest(bool final);
  virtual unsigned long GetMaxWhiteRowsToSkipAtOnce() const { return 1000; }
  virtual void PrintKRGBBuffer(const unsigned char* kRow, std::size_t kBytes, unsigned char* rgbRow,
                               std::size_t rgbBytes);
  virtual void PrintKBuffer(const unsigned char* row, std::size_t bytes);
  virtual void PrintRGBBuffer(unsigned char* row, std::size_t bytes);
  virtual void ResetKSeed();
  virtual void ResetRGBSeed();
  virtual void UpdateKSeedRow(const unsigned char* row, std::size_t length);
  virtual void UpdateRGBSeedRow(const unsigned char* row, std::size_t length);

  const PMRect& GetRasterRect() const { return fRasterRect; }
  // The pool a band's rows are compressed on (the job's pool,
  // AWorkerPool::ForJob, unless changed; null: the renderer's thread).
  void SetWorkers(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers) {
    fRows->SetWorkers(workers);
  }

 protected:
  ATVXRowLayer& Rows() { return *fRows; }

 private:
  PMRect fRasterRect{0, 0, 0, 0};
  std::unique_ptr<ATVXRowLayer> fRows;
  // The dynamic counter request of the job's model: -1 not yet asked, and
  // its command keys once read.
  int fDynamicCounter = -1;
  bool fDynamicCounterKeysRead = false;
  com_orv_cups_tessel1_util_1_0::AArray fDynamicCounterKeys;
};

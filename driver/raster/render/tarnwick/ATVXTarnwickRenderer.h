#pragma once
// The renderer of the TVX printers that take halftoned raster, registered
// as "ATVXTarnwickRenderer".  When Tarnwick is active for the job (decided
// once, when the renderer is made) its bands are halftoned by the halftone
// engine and sent as raster planes by the KCMY command generator, white
// rows go to the engine in chunks of at most 1000, and the job and page
// framing comes from the "-tw" sequences.  Otherwise it is the TVX row
// renderer whose job begin also carries "begin-job common-header".
//
// Errors of the engine and of the generator pass to the caller; only a
// failure to build the linearisation tables is dropped (halftoning then
// runs without curves).  Threads: as ARenderer.

#include <memory>

#include "driver/raster/halftone/AVMTClient.h"
#include "driver/raster/halftone/ILinTablesDataProvider.h"
#include "driver/raster/render/ATVXRenderer.h"
#include "driver/raster/render/tarnwick/AKCMYPDLGenerator.h"
#include "platform/orvutils/AArray.h"

class ATVXTarnwickRenderer : public ATVXRenderer, public AVMTClient {
 public:
  ATVXTarnwickRenderer() = default;
  ~ATVXTarnwickRenderer() override;

  void FinalConstruct(AConstructParam* param);

  void OpenJob() override;
  void CloseJob() override;
  void OpenPage() override;
  void ClosePage() override;
  // Reads "band height" (AOrvNotFoundException when missing) and leaves it
  // holding the last chunk.
  void PrintWhiteSpaceBuffer(com_orv_cups_tessel1_util_1_0::ABucket& bucket) override;
  void PrintBand(BandIterator band, com_orv_cups_tessel1_util_1_0::ABucket& bucket) override;
  void GetJobBeginCommandKeys(com_orv_cups_tessel1_util_1_0::AArray& out) override;
  const com_orv_cups_tessel1_util_1_0::AArray& GetPageBeginCommandKeys() override;
  const com_orv_cups_tessel1_util_1_0::AArray& GetPageEndCommandKeys() override;

  // Null until asked, then kept for the job; a failure gives null and the
  // next call tries again.
  ILinTablesDataProvider* GetLinTablesDataProvider() override;
  // Made at the first call, the same one for the job.
  IHalftonedBandConsumer* GetHalftoningConsumer() override;

  // Whether this job halftones (Tarnwick active when the renderer was made).
  bool IsHalftoning() const { return fHalftoning; }

 private:
  bool fHalftoning = false;
  // Destroyed in this order: the tables, then the consumer, then the
  // engine (with the client base), then the row renderer.
  std::unique_ptr<AKCMYPDLGenerator> fConsumer;
  std::unique_ptr<ILinTablesDataProvider> fLinTables;
  com_orv_cups_tessel1_util_1_0::AArray fPageBeginKeys;
  com_orv_cups_tessel1_util_1_0::AArray fPageEndKeys;
};

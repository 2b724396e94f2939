#pragma once
// The scanner's hardware stages: the sub-pipe behind the scanner source
// through which the scanner takes work over from the software stages.
// Linked in this order, each the input of the next: geometry, colour matrix,
// image type, tone curve, sharpening. They move no pixels: each offers a
// control (getControl) that software stages may fill during the
// negotiation (SolveForScannerControl), and its init sends the result to
// the driver.
//
// All of it runs on the main thread. The stages keep the source's driver,
// which the source owns and outlives them.

#include "scanner/device/IKembra.h"
#include "scanner/device/KembraResults.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/TmatrixControl.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/TsharpControl.h"
#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <memory>

// The offer of every hardware control to the software stages: from the
// first hardware stage of the sub-pipe ending at `subPipeTail`, each
// control goes to the software stages after `source` in pipe order, up to
// the first later hardware stage. An answer of 1 keeps the control from
// later stages, 2 passes it on, 3 ends the negotiation; after a stop the
// remaining hardware stages still prepare their controls.
void SolveForScannerControl(Transform* subPipeTail, Transform* source);

// The engine error of a driver result (0 for every success; the engine
// error of the result list, scanner/device/KembraResults.h; 25 for a
// failure the list lacks).
std::int16_t MapKembraResult(IKembra::Result result);

// The geometry control and the driver's geometry record, field by field.
TgeomControl GeomControlFromRecord(const _GEOM_CONTROL& record);
_GEOM_CONTROL GeomRecordFromControl(const TgeomControl& control);

// The driver's colour channel for a grey or one-bit type from the pipe's
// grey channel: 1 grey (5), 2 red, 3 green, 4 blue; anything else grey.
std::int32_t KembraColorChannel(std::int32_t greyChannel);

// The scan area and resolution.
class TgeomKembraHW : public TransformHW {
 public:
  TgeomKembraHW(cCollabMap* board, IKembra* driver);
  ~TgeomKembraHW() override;

  // The driver's geometry refreshed with the board's selection; none when
  // the driver's geometry query fails.
  TscanControl* getControl() override;
  virtual std::uint8_t hasQualityScaling() { return 0; }
  // Sends the negotiated geometry and sets the output map from the
  // driver's answer.
  virtual std::int16_t setupGeom();
  // The record from the driver and the board's selection.
  virtual std::int16_t initGeom();
  std::int16_t init() override;

  TgeomControl fControl;

 private:
  // initGeom2 over the control, copied back whatever the result.
  IKembra::Result SendGeometry(std::uint8_t* scaled, HIGH_RES_FILTER* filter);

  IKembra* fDriver;
};

// The identity the matrix stage falls back to.
extern const double PassThruMatrix[9];

// The scanner's colour matrix (the print matrix), when it has one.
class TmatrKembraHW : public TransformHW {
 public:
  TmatrKembraHW(cCollabMap* board, IKembra* driver);

  TscanControl* getControl() override;
  // The print matrix (the identity for adapter scans or without one).
  virtual void initMatrix();
  std::int16_t init() override;
  std::int16_t preTerm() override;

  TmatrixControl fControl;

 private:
  IKembra* fDriver;
};

// The delivered image type, and the two-way mapping between the pipe's
// image types and the driver's record.
class TimtypKembraHW : public TransformHW {
 public:
  TimtypKembraHW(cCollabMap* board, IKembra* driver);
  ~TimtypKembraHW() override;

  // Always the control, with the proposed type.
  TscanControl* getControl() override;
  virtual std::int16_t putType(IMAGE_TYPE type);
  virtual std::int16_t putDeepPixel(std::uint8_t deepPixel);
  // The driver's record for `type` (grey channel and threshold from the
  // board): 0, or 22 for a type with no record.
  virtual std::int16_t getKembraImageType(IMAGE_TYPE type, _IMAGE_TYPE* out);
  // The pipe's type for the driver's record: 0, or 22 for a depth the pipe
  // has no type for.
  virtual std::int16_t getKivraImageType(const _IMAGE_TYPE& record, IMAGE_TYPE* out);
  // Asks the driver for the control's type; the output map takes what the
  // driver grants. 22 when either mapping has no answer.
  std::int16_t init() override;

  // The mappings on their own.
  static bool KembraImageTypeFor(IMAGE_TYPE type, std::int32_t greyChannel,
                                 std::int32_t blackWhiteThreshold, _IMAGE_TYPE* out);
  static bool EngineImageTypeFor(const _IMAGE_TYPE& record, IMAGE_TYPE* out);
  // The type recorded for `granted` when `proposed` was asked: a plain
  // 8-bit answer to a proposal of 8-bit data under the scanner's tone
  // curve (6 or 21) stays that proposal, so the decompression stage
  // undoes the curve.
  static IMAGE_TYPE RecordedType(IMAGE_TYPE proposed, IMAGE_TYPE granted);

  TimtypControl fControl;
  IMAGE_TYPE fRequestedType = 0;
  std::uint8_t fDeepPixel = 0;

 private:
  IKembra* fDriver;
};

// The scanner's gamma tables as the source sends them: bytes per table,
// then the three tables.
struct KembraGammaTables {
  std::int32_t size = 0;
  void* red = nullptr;
  void* green = nullptr;
  void* blue = nullptr;
};

// The tone curves, or a threshold for one-bit final scans.
class TlutKembraHW : public TransformHW {
 public:
  TlutKembraHW(cCollabMap* board, IKembra* driver);
  ~TlutKembraHW() override;

  std::int16_t putType(IMAGE_TYPE type);
  std::int16_t putDeepPixel(std::uint8_t deepPixel);
  TscanControl* getControl() override;
  // 2 without curves; otherwise the gamma tables are built.
  std::int16_t init() override;
  std::int16_t preTerm() override;
  // The gamma tables from the curves (or the threshold) in the driver's
  // format; none for a format it cannot sample.
  virtual std::int16_t createScannerTonemap();

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;

  TlutControl fTone;
  ThalfControl fHalf;
  IMAGE_TYPE fRequestedType = 12;
  std::uint8_t fDeepPixel = 0;
  std::uint8_t fOneBitAccepted = 0;
  KembraGammaTables fTables;

 private:
  void SetCurvesIdentity();
  void FreeTables();

  IKembra* fDriver;
  std::unique_ptr<Ttonemap> fCurves[3];
  std::unique_ptr<std::uint8_t[]> fTableBytes[3];
};

// The scanner's sharpening of line-art scans.
class TsharpKembraHW : public TransformHW {
 public:
  TsharpKembraHW(cCollabMap* board, IKembra* driver);
  ~TsharpKembraHW() override;

  std::int16_t putType(IMAGE_TYPE type);
  TscanControl* getControl() override;
  std::int16_t preInit() override { return 0; }
  std::int16_t init() override;

  TsharpControl fControl;
  IMAGE_TYPE fRequestedType = 0;

 private:
  IKembra* fDriver;
};

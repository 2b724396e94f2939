// The scan engine as the TWAIN side drives it: the engine's properties and
// operations that sessions, capabilities and transfers use, by the
// engine's own names. KivraTwainEngine (TwainHandler.h) is the engine of
// the process behind it; the tests give doubles.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cf/CFURL.h"
#include "scanner/engine/IKivra.h"
#include "scanner/pipeline/TransformMap.h"

class TwainEngine {
 public:
  virtual ~TwainEngine() = default;

  virtual std::int32_t get_LastError() = 0;
  virtual void ClearError() = 0;
  virtual UNITS get_OutputUnits() = 0;
  virtual void put_OutputUnits(UNITS units) = 0;
  virtual bool get_DeepPixelEnabled() = 0;
  virtual void put_DeepPixelEnabled(bool on) = 0;
  virtual void put_AutoTypeEnabled(bool on) = 0;
  virtual void put_AutoResolutionEnabled(bool on) = 0;
  virtual std::int32_t get_ImageType() = 0;
  virtual void put_ImageType(std::int32_t type) = 0;
  virtual std::int32_t get_FinalResolution() = 0;
  virtual void put_FinalResolution(std::int32_t dpi) = 0;
  virtual double get_PercentScale() = 0;
  virtual void put_PercentScale(double percent) = 0;
  virtual bool get_ADFAvailable() = 0;
  virtual bool get_ADFReady() = 0;
  virtual tagRECT get_ScannerSelectionRect() = 0;
  // A copy of the map of the image the final save makes; none without one.
  virtual std::optional<TransformMap> get_DestinationMap() = 0;
  virtual void VerifySelection() = 0;
  // The final scan saved as `fileType` to `url` (the raw scan file for
  // code 20).
  virtual void SaveToFileWithCFURLRef(std::int32_t fileType, CFURLRef url) = 0;
  virtual std::int32_t get_NumberOfPhotos() = 0;
  virtual void put_CurrentPhoto(std::int32_t index) = 0;
};

// The TWAIN side's engine over the engine of the process (CKivra).
#pragma once

#include "scanner/engine/twain/TwainEngine.h"

class CKivra;

class KivraTwainEngine final : public TwainEngine {
 public:
  // The engine must outlive this.
  explicit KivraTwainEngine(CKivra& kivra) : fKivra(kivra) {}

  std::int32_t get_LastError() override;
  void ClearError() override;
  UNITS get_OutputUnits() override;
  void put_OutputUnits(UNITS units) override;
  bool get_DeepPixelEnabled() override;
  void put_DeepPixelEnabled(bool on) override;
  void put_AutoTypeEnabled(bool on) override;
  void put_AutoResolutionEnabled(bool on) override;
  std::int32_t get_ImageType() override;
  void put_ImageType(std::int32_t type) override;
  std::int32_t get_FinalResolution() override;
  void put_FinalResolution(std::int32_t dpi) override;
  double get_PercentScale() override;
  void put_PercentScale(double percent) override;
  bool get_ADFAvailable() override;
  bool get_ADFReady() override;
  tagRECT get_ScannerSelectionRect() override;
  std::optional<TransformMap> get_DestinationMap() override;
  void VerifySelection() override;
  void SaveToFileWithCFURLRef(std::int32_t fileType, CFURLRef url) override;
  std::int32_t get_NumberOfPhotos() override;
  void put_CurrentPhoto(std::int32_t index) override;

 private:
  CKivra& fKivra;
};

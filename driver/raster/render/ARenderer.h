#pragma once
// The base of every renderer: it owns the job's settings server, counts
// pages, walks the bands the raster data source delivers, counts the rows
// of white bands instead of printing them, hands the other bands to the
// concrete class, turns the bytes renderers produce into commands for the
// job's command sender, and answers the geometry questions the raster input
// asks before a page is read.
//
// Bytes reach the sender through SendData: a command is collected as
// sections (kCmdStateBegin drops an unfinished one first; kCmdStateEnd and
// kCmdStateWhole hand it over).  A command that was never ended is not sent.
//
// Threads: everything runs on the filter's main thread except AbortPrinting,
// which the cancel path may call while a page is rendered; the band loops
// read the aborted flag before each band.

#include <atomic>
#include <cstdint>
#include <vector>

#include "driver/io/IIOInterface.h"
#include "driver/pdl/PDLCommand/ACommand.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/formats/RasterTypes.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ABundle.h"

enum InstalledPensType : int;

class ARenderer : public ACRRenderer {
 public:
  using BandIterator = std::vector<RasterBand>::iterator;

  // Points per 1/2400 inch, the unit of overspray sizes.
  static constexpr double kPointsPerUnit = 0.03;
  static constexpr PMResolution k72DPIRes{72, 72};

  ARenderer();
  ~ARenderer() override;
  ARenderer(const ARenderer&) = delete;
  ARenderer& operator=(const ARenderer&) = delete;

  void FinalConstruct(AConstructParam* param);

  // --- IRenderer
  void OpenPage() override = 0;
  void ClosePage() override = 0;
  void ProcessOneSystemBand(IRasterDataSource* source) override;
  void AbortPrinting(bool immediate) override;
  bool CanSkipWhiteSpaces() const override { return true; }
  std::int32_t GetUnpaddingMultiplierForInputBandWidth() const override { return 1; }
  ADoubleSize GetMaxAllowablePrintoutSize() const override;
  float GetExtraWidthFactorForInputBandWidth() const override { return 1.03f; }
  void GetPageConstraints(AIntPoint& offset, PMRect& crop) const override;
  std::uint32_t GetInputDataFormat() const override;
  PMResolution GetInputResolution() const override;
  PMResolution GetRGBResolution() const override;
  PMResolution GetKResolution() const override;
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServer() const override {
    return fJobSettingsServer;
  }
  std::int32_t GetCurrentPageNo() const override { return fCurrentPageNo; }

  // --- the renderer's own
  virtual std::int32_t GetPCLMediaType() const;
  virtual std::int32_t GetPCLMediaSizeCode() const;
  virtual bool GetKFortification() const;
  virtual InstalledPensType GetInstalledPens() const;
  virtual bool TarnwickIsActive() const;
  virtual void ComputePageConstraints(AIntPoint& offset, PMRect& crop) const;
  virtual void ComputeBorderlessPrintoutCropMargins(AIntPoint& offset, PMRect& crop) const;
  virtual void ProcessedBandsReceived(std::vector<RasterBand>& bands);
  // Prints the white rows counted under "band height"; the base drops them.
  virtual void PrintWhiteSpaceBuffer(com_orv_cups_tessel1_util_1_0::ABucket& bucket);
  virtual void IncreaseWhiteSpace(unsigned long rows);
  virtual void PrintBand(BandIterator band, com_orv_cups_tessel1_util_1_0::ABucket& bucket) = 0;
  virtual void PreprocessBand(BandIterator band, com_orv_cups_tessel1_util_1_0::ABucket& bucket);
  virtual void EmitFlushRasterBuffer();
  virtual unsigned long GetFlushBufferSize() const { return 9600; }

  void SendData(const unsigned char* bytes, unsigned long length, CmdState state);
  void SendData(const com_orv_cups_tessel1_util_1_0::ABuffer& buffer, CmdState state);
  void FlushWhiteSpace(com_orv_cups_tessel1_util_1_0::ABucket& bucket);
  void FlipBandHorizontal(BandIterator band, com_orv_cups_tessel1_util_1_0::ABucket& bucket);
  static void GetCenteredRectOffset(const PMRect& outer, const PMRect& inner, double& dx,
                                    double& dy);

  IPrinterInformation* GetPrinterInfo() const { return fPrinterInformation; }
  IPrinterStatus* GetPrinterStatus() const { return fPrinterStatus; }
  const com_orv_cups_tessel1_util_1_0::ABundle& GetDriverBundle() const { return fDriverBundle; }
  bool IsAborted() const { return fAborted.load(); }
  unsigned long GetPendingWhiteRows() const { return fPendingWhiteRows; }

 private:
  // Hands the pending command to the sender and empties it.
  void SendPendingCommand();

  IPrinterInformation* fPrinterInformation = nullptr;
  IPrinterStatus* fPrinterStatus = nullptr;
  std::atomic<bool> fAborted{false};
  std::int32_t fCurrentPageNo = 0;
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* fJobSettingsServer = nullptr;
  std::uint32_t fPendingWhiteRows = 0;
  ACommandSender* fCommandSender = nullptr;
  ACommand fPendingCommand;
  com_orv_cups_tessel1_util_1_0::ABundle fDriverBundle;
};

/*
 * Test doubles for both ends of the halftone engine. The fake client feeds the engine settings
 * from plain public fields and hands it a consumer; the recording consumer keeps what the engine
 * then delivers. A test sets the fields, points the client at its consumer, initialises the engine
 * with the client and reads the recorded events and bytes afterwards. Settings that the engine
 * takes at initialisation have to be in place before that call.
 */
#pragma once
// A parameter client whose answers the test sets, and a consumer that
// records what reaches it.

#include <string>
#include <vector>

#include "driver/raster/halftone/AHalftoneEngine.h"

// The defaults describe a plain job: 600 in and out, two levels, and pens 2, which gives black and
// three colour dyes with one plane each.
struct FakeVMTClient : IVMTClientInterface {
  PMResolution kRes{600, 600}, rgbRes{600, 600}, blackOut{600, 600}, colourOut{600, 600};
  uint32_t product = 31;
  long media = 0, quality = 6, blackLevels = 2, colourLevels = 2, pens = 2;
  bool fortify = false, grayFlag = false;
  int grayMode = 3;
  unsigned colourSpace = 0;
  com_orv_cups_tessel1_util_1_0::AOrvString repository;
  int16_t brightness = 0, saturation = 0, tone = 0, black = 0, cyan = 0, magenta = 0, yellow = 0;
  int32_t density = 0;
  // The fields run top, left, bottom, right, so this page is 64 wide and 100 high.
  PMRect page{0, 0, 100, 64};
  // Borrowed pointers: the test owns the objects and must keep them alive while an engine can ask
  // for them.
  ILinTablesDataProvider* tables = nullptr;
  IHalftonedBandConsumer* consumer = nullptr;

  // How many times the resolutions and the pens were asked.
  mutable int jobAnswers = 0;

  // The comma operator counts the question first and then yields the value. The counter is mutable
  // because these getters are const.
  PMResolution GetKResolutionForVMT() const override { return ++jobAnswers, kRes; }
  PMResolution GetRGBResolutionForVMT() const override { return ++jobAnswers, rgbRes; }
  PMResolution GetBlackResForVMT() const override { return ++jobAnswers, blackOut; }
  PMResolution GetColorResForVMT() const override { return ++jobAnswers, colourOut; }
  uint32_t GetPrinterModelForVMT() const override { return product; }
  long GetKCMYMediaTypeForVMT() const override { return media; }
  bool GetKFortificationForVMT() const override { return fortify; }
  long GetQualityForVMT() const override { return quality; }
  long GetBlackOutputLevelsForVMT() const override { return blackLevels; }
  long GetColorOutputLevelsForVMT() const override { return colourLevels; }
  bool GetGrayScaleFlagForVMT() const override { return grayFlag; }
  int GetGrayScaleModeForVMT() const override { return grayMode; }
  long GetPensInUseForVMT() const override { return ++jobAnswers, pens; }
  unsigned GetColorSpaceForVMT() const override { return colourSpace; }
  com_orv_cups_tessel1_util_1_0::AOrvString GetResourceRepositoryForVMT() const override {
    return repository;
  }
  int16_t GetBrightnessLevelForVMT() const override { return brightness; }
  int16_t GetSaturationLevelForVMT() const override { return saturation; }
  int16_t GetColorToneLevelForVMT() const override { return tone; }
  int16_t GetBlackAdjustmentLevelForVMT() const override { return black; }
  int16_t GetCyanAdjustmentLevelForVMT() const override { return cyan; }
  int16_t GetMagentaAdjustmentLevelForVMT() const override { return magenta; }
  int16_t GetYellowAdjustmentLevelForVMT() const override { return yellow; }
  int32_t GetInkDensityLevelForVMT() const override { return density; }
  PMRect GetPageSizeForVMT() const override { return page; }
  ILinTablesDataProvider* GetLinTablesDataProvider() override { return tables; }
  IHalftonedBandConsumer* GetHalftoningConsumer() override { return consumer; }
};

// Records bands (rasters, and the planes' bytes per raster) and skips.
struct RecordingConsumer : IHalftonedBandConsumer {
  std::vector<std::string> events;
  // Indexed by raster, then by plane, then by byte. Rasters of successive bands run on in one
  // list; the split into bands shows only in the events.
  std::vector<std::vector<std::vector<uint8_t>>> rasters;
  IDyeConsumer* ShouldSubIterateThroughtDyes() override { return nullptr; }
  void WillStartBandIteration(const IBandIterationState& s) override {
    events.push_back("band " + std::to_string(s.GetRastersCount()));
  }
  // Opens the raster that ConsumePlane fills through back(), so a plane call without a row call
  // before it would be undefined.
  void DidStartRow(const IBandIterationState&) override { rasters.emplace_back(); }
  void ConsumePlane(const com_orv_cups_tessel1_util_1_0::ABufferRef& p,
                    const IBandIterationState&) override {
    // Copies the bytes, so a test can compare them after the band's buffer has been reused. A null
    // plane of size 0 becomes an empty vector.
    rasters.back().emplace_back(p.data, p.data + p.size);
  }
  void DidEndRow(const IBandIterationState&) override {}
  void DidFinishBandIteration(const IBandIterationState&) override {}
  // Shares the list with the band events, so the order of bands and skips can be checked.
  void SkipRows(unsigned long rows) override { events.push_back("skip " + std::to_string(rows)); }
};

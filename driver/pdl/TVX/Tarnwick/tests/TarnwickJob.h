// The H840 sample model with a halftoning renderer over a recording
// command sender, shared by the renderer's tests.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/pdl/TVX/Tarnwick/ATVXTarnwickRenderer.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/io/IIOInterface.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/RasterFixtures.h"
#include "tests/support/StubIO.h"

namespace tarnwicktest {

using namespace com_orv_cups_tessel1_util_1_0;
// An I/O interface that records each write and cannot say whether it
// buffers, so a command sender over it writes each command synchronously as
// one write.
class ARecordingIO : public orv_test::AStubIO {
 public:
  std::vector<std::string> writes;
  // Called after each write with the number of writes so far.
  std::function<void(std::size_t)> afterWrite;

  void ToDevice(char const* bytes, unsigned long length, CmdState) override {
    writes.emplace_back(bytes, length);
    if (afterWrite) afterWrite(writes.size());
  }
};

// The recording interface and a command sender over it.
struct ARecordingSender {
  ARecordingSender() { Reset(); }
  ~ARecordingSender() { sender.reset(); }
  void Reset() {
    sender.reset();
    io = std::make_unique<ARecordingIO>();
    sender = std::make_unique<ACommandSender>(*io);
  }
  std::vector<std::string> Commands() const { return io->writes; }
  std::unique_ptr<ARecordingIO> io;
  std::unique_ptr<ACommandSender> sender;
};

constexpr std::time_t kClock = 1770109507;

// A printer status without pens' drop volumes.
class AStatus : public IPrinterStatus {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void InitializeStatusInfo(IIOConnection&, IPrinterInformation const&) override {}
  bool GetStatusSupported() const override { return true; }
  void Update() override {}
  long GetNextDynamicCounterRequest(bool final) override { return final ? 0xC8 : 0; }
  long GetMaxResId() override { return -1; }
  void GetPenAlignmentValuesFromPrinter(IPenAlignment*) override {}
  void SetDefaultPensConfig(IPensConfig*) override {}
  IPensConfig* GetPensConfig() const override { return nullptr; }
  bool GetIOBusy() override { return false; }
  void GetDropVolForPens(std::vector<long>&) override {}
  int GetCartridgeID(unsigned long) const override { return 0; }
  APrinterStatusSnapshot GetSnapshot() const override { throw AOrvNotReadyException("none"); }
  AOrvString const& GetPrinterURI() const override { return fURI; }
  int GetConnectionType() const override { return 0; }
  IIOInterface* GetIOInterface() const override { return nullptr; }
  IPensConfig* GetPenConfigFromDevice() const override { return nullptr; }
  void SetPensConfig(IPensConfig*) const override {}
  IPenRegistry* GetPenRegistry() const override { return nullptr; }
  IPensConfigRegistry* GetPensConfigRegistry() const override { return nullptr; }

 private:
  AOrvString fURI{"usb://Tessel/H840"};
};

// The H840 sample model under its default settings (Letter, plain paper,
// normal quality, four inks), with or without the two-way link that
// Tarnwick needs, and a renderer made for it through the registry.
class TarnwickJob : public testing::Test {
 public:
  void Make(bool twoWay) {
    environment.Set("TZ", "UTC0").Set("LC_ALL", "en_US.UTF-8");
    mgr.reset(AAttributeMgrFactory::Create());
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    // The halftoning resources as the build ships them.
    mgr->SetSpecialLocation(AOrvString(kPMResourcesSpecialLocationKeyword),
                            AOrvString(ORV_BUILD_ROOT
                                       "/Library/Printers/orv/cups/Tessel1.driver/Contents/Resources"));
    info.reset(ACRPrinterInformation::Create(AOrvString("Tessel_H840"), *mgr, nullptr));
    settings.reset(APDEManager().CreateJobSettings(info.get(), *mgr));
    info->SetJSServer(AJobSettingsServer(*settings));
    info->SetBiDirectionalConnectionEnabled(twoWay);
    renderer.reset(ACRRenderer::Create(settings.get(), sender.sender.get(), info.get(), &status,
                                       nullptr, bundle));
    tarnwick = dynamic_cast<ATVXTarnwickRenderer*>(renderer.get());
    ASSERT_NE(tarnwick, nullptr);
  }
  std::string Bytes(char const* key) {
    ABuffer const b = tarnwick->GetPDLCommandForKey(AOrvString(key));
    return std::string(reinterpret_cast<char const*>(b.data()), b.size());
  }
  // Reads `raster` (a page of `width` x `height` pixels at 600 dpi) through
  // the reader and the data source as the filter does, into the renderer.
  // `format` (the model's for the job when null) is taken over.
  void PrintPage(std::vector<unsigned char> const& stream, IRenderer& to, unsigned width,
                 unsigned height, IRasterFormat* format = nullptr) {
    rasterfixtures::MemoryRaster raster(stream.data(), stream.size());
    CUPS::ARasterPageJob job;
    job.inputResolution = info->GetInputResolutionForJob();
    job.pageRect = job.paperRect = PMRect{0, 0, height * 72.0 / 600, width * 72.0 / 600};
    job.printQuality = info->GetPrintQualityForJob();
    job.bandHeightMax = static_cast<std::uint32_t>(info->GetBandHeight());
    job.bandHeightMultiply = static_cast<std::uint32_t>(std::max(info->GetBandHeightMultiply(), 1l));
    CUPS::ARasterPage reader;
    reader.Configure(job, format != nullptr ? format : info->GetOrvDataFormatForJob());
    reader.Attach(raster.get());
    ARasterDataSourceImplCUPS source(&reader);
    ASSERT_TRUE(source.BeginPage(&reader));
    to.OpenPage();
    while (!source.AtEOF()) to.ProcessOneSystemBand(&source);
    to.ClosePage();
    source.EndPage(false);
  }

  orv_test::EnvironmentScope environment;
  APCLClock::Scope clock{kClock};
  AutoResource<IAttributeMgr> mgr;
  AutoResource<IPrinterInformation> info;
  std::unique_ptr<AJobSettings> settings;
  AStatus status;
  ARecordingSender sender;
  ABundle bundle;
  AutoResource<IRenderer> renderer;
  ATVXTarnwickRenderer* tarnwick = nullptr;
};

}  // namespace tarnwicktest

#pragma once
// The job fixture of the renderer tests: a sample model of the driver's own
// resources under its default settings, job settings, and a renderer made
// for it through the registry over a command sender that records every
// command it writes.  Header only: a test target that includes it links the
// printer model, the command language and the renderer it makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/raster/IRenderer.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/CounterStatus.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/RecordingSender.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

// The clock of the job's time stamps: 2026-02-03 09:05:07 UTC.
constexpr std::time_t kRendererJobClock = 1770109507;

class RendererJob : public testing::Test {
 public:
  // The sample model `model` (its printer name, "Tessel_C620") in the US
  // region (Letter) under its default settings, with the settings named in
  // `options` (code name, value) changed, and the halftoning resources as
  // the build ships them.
  void LoadModel(const char* model,
                 const std::vector<std::pair<const char*, const char*>>& options = {}) {
    environment.Set("TZ", "UTC0").Set("LC_ALL", "en_US.UTF-8");
    mgr.reset(AAttributeMgrFactory::Create());
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    mgr->SetSpecialLocation(
        AOrvString(kPMResourcesSpecialLocationKeyword),
        AOrvString(ORV_BUILD_ROOT "/Library/Printers/orv/cups/Tessel1.driver/Contents/Resources"));
    info.reset(ACRPrinterInformation::Create(AOrvString(model), *mgr, nullptr));
    settings.reset(APDEManager().CreateJobSettings(info.get(), *mgr));
    for (const auto& [name, value] : options) {
      ASetting* setting = settings->SettingFromCodeName(AOrvString(name));
      ASSERT_NE(setting, nullptr) << name;
      setting->SetValue(setting->FindValue(AOrvString(value)), false, true);
    }
    info->SetJSServer(AJobSettingsServer(*settings));
  }
  // The renderer the registry makes for the model's job, over the recording
  // sender.
  void MakeRenderer() {
    renderer.reset(ACRRenderer::Create(settings.get(), sender.sender.get(), info.get(), &status,
                                       nullptr, bundle));
  }

  EnvironmentScope environment;
  APCLClock::Scope clock{kRendererJobClock};
  AutoResource<IAttributeMgr> mgr;
  AutoResource<IPrinterInformation> info;
  std::unique_ptr<AJobSettings> settings;
  ACounterStatus status;
  ARecordingSender sender;
  ABundle bundle;
  AutoResource<IRenderer> renderer;
};

}  // namespace orv_test

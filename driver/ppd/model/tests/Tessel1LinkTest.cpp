// Linked exactly as the driver executable is (driver/tessel1): every
// registration the PPD layer makes at static initialisation must reach it.
// A registering library that is linked the ordinary way loses its
// registrations here, as it would in the driver.

#include <gtest/gtest.h>

#include "driver/ppd/model/IPPDUpdater.h"
#include "driver/ppd/model/PPDAttributeProviderHook.h"
#include "driver/ppd/model/UpdaterPrinterLink.h"
#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/AOrvException.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;

TEST(Tessel1Link, TheInstallableOptionsUpdaterIsRegisteredAndAnswersItsKeywords) {
  IPPDUpdater* updater = ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), nullptr);
  ASSERT_NE(updater, nullptr);
  // Without a generator the printer is not asked: no answer, value kept.
  AOrvString value("kept");
  EXPECT_FALSE(updater->GetValue(AOrvString("OrvAutoDuplexer"), value));
  EXPECT_STREQ(value.GetCString(), "kept");
  updater->Release();
}

TEST(Tessel1Link, TheUpdaterReachesTheRealPrinterThroughTheIOAndStatusLayers) {
  EXPECT_NE(UpdaterPrinterLinkHook(), nullptr);
  // The class the sample models name for their printer status.
  EXPECT_NO_THROW(ACRPrinterStatus::CRFindFactory("AZMFPrinterStatus"));
}

TEST(Tessel1Link, ThePrinterModelMakesItsPPDAttributeProvider) {
  EXPECT_NE(PPDAttributeProviderHook(), nullptr);
}

}  // namespace

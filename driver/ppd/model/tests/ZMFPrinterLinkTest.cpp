// The installable-options updater end to end over the driver's own layers:
// the sample model, its I/O connection to the simulated printer
// (tests/printer-sim) and its printer status, AZMFPrinterStatus, which asks
// the printer for its status keys in the device-status protocol
// (docs/device-status.md) and reads them in their text form
// (docs/status-keys.md).

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "driver/ppd/model/IPPDUpdater.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/IgnoreSIGPIPE.h"
#include "tests/support/ModelTestSupport.h"
#include "tests/support/SimulatedPrinter.h"

namespace ppd_test {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;

// The sample model, its driver bundle, and setting 15 with the model's two
// pen configurations.
class ModelGenerator : public IPPDGeneratorContext {
 public:
  ModelGenerator(IPrinterInformation& model, const std::string& uri)
      : fModel(model),
        fURI(uri.c_str()),
        fBundle(AUrl(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver"), true)),
        fPens(AOrvString("OrvPenConfiguration"), AOrvString(), AOrvString("int")) {
    fPens.AddValidValue(
        ASettingValueResource(AIntegerValue::CreateFromParameters(0, AOrvString("FourInks"))));
    fPens.AddValidValue(
        ASettingValueResource(AIntegerValue::CreateFromParameters(1, AOrvString("BlackOnly"))));
  }
  IPrinterInformation* GetPrinterInformation() const override { return &fModel; }
  AOrvString GetDeviceURI() const override { return fURI; }
  const ABundle& GetFilterBundle() const override { return fBundle; }
  ASetting* GetSettingForKey(JobSetting) const override { return &fPens; }

 private:
  IPrinterInformation& fModel;
  AOrvString fURI;
  ABundle fBundle;
  mutable ASetting fPens;
};

TEST(ZMFPrinterLink, TheUpdaterAnswersWhatThePrinterReports) {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr model = orv_test::MakeInfo(*mgr, "Tessel_H840");
  struct Case {
    const char* name;
    std::string script;
    const char *duplexer, *tray, *pens;  // "-": no answer
  };
  const Case cases[] = {
      {"duplexer, lower tray and four inks",
       orv_test::StatusStep(orv_test::Key("duplexer-present", "true") +
                            orv_test::Key("mediasource-info", "2:false 1:true") +
                            orv_test::Key("supplies-configuration",
                                          "kPenColorK kPenColorC:4 kPenColorM kPenColorY")),
       "True", "True", "FourInks"},
      {"neither, black only",
       orv_test::StatusStep(orv_test::Key("duplexer-present", "false") +
                            orv_test::Key("mediasource-info", "1:false") +
                            orv_test::Key("supplies-configuration", "kPenColorK")),
       "False", "False", "BlackOnly"},
      {"values out of form",
       orv_test::StatusStep(orv_test::Key("duplexer-present", "yes") +
                            orv_test::Key("mediasource-info", "1:yes") +
                            orv_test::Key("supplies-configuration", "kPenColorK:x")),
       "-", "-", "-"},
      {"no lower tray among the sources",
       orv_test::StatusStep(orv_test::Key("mediasource-info", "2:true 3:true")), "-", "-", "-"},
      {"nothing reported", orv_test::StatusStep(""), "-", "-", "-"},
      {"answers that do not parse",
       "<dict><key>after-ms</key><integer>0</integer><key>status</key><string>garbled</string>"
       "</dict>",
       "-", "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::Simulator printer(c.script);
    ModelGenerator generator(*model, printer.URI());
    IPPDUpdater* updater =
        ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
    ASSERT_NE(updater, nullptr);
    const char* keywords[] = {"OrvAutoDuplexer", "OrvLowerTray", "OrvPenConfiguration"};
    const char* expected[] = {c.duplexer, c.tray, c.pens};
    for (int i = 0; i < 3; ++i) {
      AOrvString value("-");
      bool answered = updater->GetValue(AOrvString(keywords[i]), value);
      EXPECT_EQ(answered, std::string(expected[i]) != "-") << keywords[i];
      EXPECT_STREQ(value.GetCString(), expected[i]) << keywords[i];
    }
    updater->Release();
  }
}

}  // namespace
}  // namespace ppd_test

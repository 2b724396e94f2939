// The installable-options updater over its real printer link: the I/O
// layer's connection to the simulated printer (tests/printer-sim) and the
// tests' own printer status of the registry (tests/support), so what
// the updater answers comes from the printer's script.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "driver/ppd/model/AInstallableOptionsUpdater.h"
#include "driver/ppd/model/IPPDUpdater.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/IgnoreSIGPIPE.h"
#include "tests/support/PrinterInformationDouble.h"
#include "tests/support/SimulatedPrinter.h"

namespace ppd_test {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using orv_test::Key;
using orv_test::SeenBySimStatus;
using orv_test::Simulator;
using orv_test::StatusStep;

std::set<std::string> OpenDescriptors() {
  std::set<std::string> names;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

class SimModel : public PrinterInformationStub {
 public:
  AOrvString GetModel() const override { return AOrvString("Tessel_H840"); }
  AOrvString GetRegisteredClass(AOrvString key) const override {
    return key == AOrvString("APrinterStatus") ? AOrvString("ASimPrinterStatus")
                                               : AOrvString("AIOThreadedUSBInterfaceFactory");
  }
};

// Setting 15 with the value Pens3.
class SimGenerator : public IPPDGeneratorContext {
 public:
  explicit SimGenerator(const std::string& uri)
      : fURI(uri.c_str()),
        fBundle(AUrl(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver"), true)),
        fPens(AOrvString("OrvPenConfiguration"), AOrvString(), AOrvString("int")) {
    fPens.AddValidValue(
        ASettingValueResource(AIntegerValue::CreateFromParameters(3, AOrvString("Pens3"))));
  }
  IPrinterInformation* GetPrinterInformation() const override { return &fModel; }
  AOrvString GetDeviceURI() const override { return fURI; }
  const ABundle& GetFilterBundle() const override { return fBundle; }
  ASetting* GetSettingForKey(JobSetting) const override { return &fPens; }

 private:
  mutable SimModel fModel;
  AOrvString fURI;
  ABundle fBundle;
  mutable ASetting fPens;
};

class PrinterLinkSimulator : public testing::Test {
 protected:
  void TearDown() override {
    AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(
        AInstallableOptionsUpdater::kPrinterContactLimit);
  }

  struct Answers {
    std::string duplexer, tray, pens;  // "-": no answer
  };
  static Answers Ask(const Simulator& printer) {
    SimGenerator generator(printer.URI());
    IPPDUpdater* updater =
        ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
    Answers answers;
    std::string* into[] = {&answers.duplexer, &answers.tray, &answers.pens};
    const char* keywords[] = {"OrvAutoDuplexer", "OrvLowerTray", "OrvPenConfiguration"};
    for (int i = 0; i < 3; ++i) {
      AOrvString value("-");
      updater->GetValue(AOrvString(keywords[i]), value);
      *into[i] = value.GetCString();
    }
    updater->Release();
    return answers;
  }
  // Waits (a generous guard) until every status object and descriptor of
  // the updater is gone.
  static bool Settled(const std::set<std::string>& before) {
    for (int i = 0; i < 600; ++i) {
      bool gone;
      {
        std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
        gone = SeenBySimStatus().alive == 0;
      }
      if (gone && OpenDescriptors() == before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(PrinterLinkSimulator, AnswersWhatThePrinterReports) {
  struct Case {
    const char* name;
    std::string status;
    Answers expected;
  };
  const Case cases[] = {
      {"duplexer and lower tray in",
       Key("duplexer-present", "true") + Key("mediasource-info", "2:false 1:true") +
           Key("pens", "Pens3"),
       {"True", "True", "Pens3"}},
      {"duplexer and lower tray out",
       Key("duplexer-present", "false") + Key("mediasource-info", "1:false"),
       {"False", "False", "-"}},
      {"nothing reported", "", {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> before = OpenDescriptors();
    {
      Simulator printer(StatusStep(c.status));
      {
        std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
        SeenBySimStatus().initialized = 0;
      }
      Answers answers = Ask(printer);
      EXPECT_EQ(answers.duplexer, c.expected.duplexer);
      EXPECT_EQ(answers.tray, c.expected.tray);
      EXPECT_EQ(answers.pens, c.expected.pens);
      std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
      // One status object, bound to the I/O layer's connection of the URI.
      EXPECT_EQ(SeenBySimStatus().initialized, 1);
      EXPECT_EQ(SeenBySimStatus().uri, printer.URI());
    }
    EXPECT_TRUE(Settled(before));
  }
}

TEST_F(PrinterLinkSimulator, ASilentPrinterIsAnsweredFalseWithinTheLimit) {
  AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(std::chrono::milliseconds(200));
  std::set<std::string> before = OpenDescriptors();
  {
    // The printer reads nothing for 3 s, then answers: an updater that
    // waited for it would answer True.
    Simulator printer(StatusStep(Key("duplexer-present", "true") +
                                 Key("mediasource-info", "1:true") + Key("pens", "Pens3")) +
                      "<dict><key>after-ms</key><integer>0</integer><key>stop-reading</key>"
                      "<integer>3000</integer></dict>");
    Answers answers = Ask(printer);
    EXPECT_EQ(answers.duplexer, "-");
    EXPECT_EQ(answers.tray, "-");
    EXPECT_EQ(answers.pens, "-");
    // The worker still waiting holds the status object and the descriptor
    // until the printer answers; then both go.
    EXPECT_TRUE(Settled(before));
  }
}

}  // namespace
}  // namespace ppd_test

// The queue PPDs the driver writes from the base PPDs of the sample models
// (its PPD mode, as tests/cupsd/run-job.sh --model uses it): what the filter
// reads from them, the filter line that lets pdftopdf make the copies, and
// choices the rasteriser can honour (the resolution and data format of the
// model's default job among them, each colour model chunky in a colour
// space the page reader takes).

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "driver/model/APDEManager.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/ModelTestSupport.h"

// libcups marks its PPD calls deprecated; a queue's PPD is still what CUPS
// hands the filter, and these calls are how it is read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

struct ClosePPD {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using PPDPtr = std::unique_ptr<ppd_file_t, ClosePPD>;

std::string Value(ppd_file_t* ppd, const char* name) {
  ppd_attr_t* attr = ppdFindAttr(ppd, name, nullptr);
  return attr != nullptr && attr->value != nullptr ? attr->value : "(missing)";
}

constexpr char kDriver[] =
    ORV_BUILD_ROOT "/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1";

// The driver's PPD for `model`, written into `path`; its exit status.
int WritePPD(const char* model, const std::string& path) {
  std::string const base = std::string(ORV_SOURCE_DIR "/resources/ppd/base/") + model + ".ppd";
  const pid_t child = ::fork();
  if (child == 0) {
    if (std::freopen(path.c_str(), "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(126);
    ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
    ::execl(kDriver, kDriver, "", base.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Description(IRasterFormat* format) {
  AOrvString text;
  format->GetDescription(text);
  format->Release();
  return text.GetCString();
}

TEST(GeneratedPPDs, HoldWhatTheFilterAndTheRasteriserRead) {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  for (const char* model : orv_test::kSampleModels) {
    SCOPED_TRACE(model);
    std::string const path = "/tmp/orv-ppd-test." + std::to_string(::getpid()) + ".ppd";
    ASSERT_EQ(0, WritePPD(model, path));
    PPDPtr ppd(ppdOpenFile(path.c_str()));
    ::unlink(path.c_str());
    ASSERT_NE(ppd, nullptr) << ppdErrorString(ppdLastError(nullptr));
    EXPECT_TRUE(std::filesystem::is_regular_file(Value(ppd.get(), "OrvPrinterFile")));
    EXPECT_EQ(Value(ppd.get(), "OrvProductName"), model);
    EXPECT_NE(Value(ppd.get(), "OrvJobSettingsCache"), "(missing)");
    EXPECT_EQ(Value(ppd.get(), "cupsVersion"), "1.2");
    EXPECT_EQ(Value(ppd.get(), "cupsManualCopies"), "True");
    EXPECT_EQ(Value(ppd.get(), "cupsFilter2"),
              std::string("application/vnd.cups-pdf application/vnd.cups-orv 0 ") + kDriver);

    // What the rasteriser is asked for under the model's default job.
    orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, model);
    std::unique_ptr<AJobSettings> settings(APDEManager().CreateJobSettings(info.get(), *mgr));
    ASSERT_NE(settings, nullptr);
    info->SetJSServer(AJobSettingsServer(*settings));
    const PMResolution input = info->GetInputResolutionForJob();
    std::string const resolution = std::to_string(static_cast<int>(input.hRes)) + "x" +
                                   std::to_string(static_cast<int>(input.vRes)) + "dpi";
    EXPECT_NE(ppdFindChoice(ppdFindOption(ppd.get(), "Resolution"), resolution.c_str()), nullptr)
        << resolution;

    ppd_option_t* color = ppdFindOption(ppd.get(), "ColorModel");
    ASSERT_NE(color, nullptr);
    std::set<std::string> names;
    for (int i = 0; i < color->num_choices; ++i) {
      std::string const code = color->choices[i].code;
      names.insert(color->choices[i].choice);
      EXPECT_NE(code.find("/cupsColorOrder 0"), std::string::npos) << code;
      const bool allowed = code.find("/cupsColorSpace 1/") != std::string::npos ||
                           code.find("/cupsColorSpace 3/") != std::string::npos ||
                           code.find("/cupsColorSpace 17/") != std::string::npos;
      EXPECT_TRUE(allowed) << code;
    }
    EXPECT_EQ(names.count(Description(info->GetOrvDataFormatForJob())), 1u);
  }
}

}  // namespace

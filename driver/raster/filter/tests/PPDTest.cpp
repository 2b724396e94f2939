// The hand-written PPDs of the sample models: what the filter reads from
// them, their reason lines equal to what the model's recoverable entries
// give, and choices the rasteriser can honour (each resolution one the
// model reads, each colour model chunky in a colour space the page reader
// takes).

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/status/PPDReasonLines.h"
#include "tests/support/ModelTestSupport.h"

// libcups marks its PPD calls deprecated; a queue's PPD is still what CUPS
// hands the filter, and these calls are how it is read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

struct ClosePPD {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using PPDPtr = std::unique_ptr<ppd_file_t, ClosePPD>;

std::string Value(ppd_file_t* ppd, char const* name, char const* spec = nullptr) {
  ppd_attr_t* attr = ppdFindAttr(ppd, name, spec);
  return attr != nullptr && attr->value != nullptr ? attr->value : "(missing)";
}

// The PPD's "*cupsIPPReason" lines, as written.
std::string ReasonLines(std::string const& path) {
  std::ifstream in(path);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (line.rfind("*cupsIPPReason ", 0) == 0) out += line + "\n";
  }
  return out;
}

struct Sample {
  char const* model;
  char const* product;
  std::vector<std::string> resolutions;
};

TEST(SamplePPDs, HoldWhatTheFilterAndTheRasteriserRead) {
  Sample const samples[] = {
      {"Tessel_C620", "Tessel C620", {"300x300dpi", "600x600dpi"}},
      {"Tessel_H840", "Tessel H840", {"300x300dpi", "600x600dpi"}},
  };
  model_test::MgrPtr mgr = model_test::LoadSampleModels();
  for (Sample const& s : samples) {
    std::string const path = std::string(ORV_SOURCE_DIR "/resources/ppd/") + s.model + ".ppd";
    PPDPtr ppd(ppdOpenFile(path.c_str()));
    ASSERT_NE(ppd, nullptr) << path << ": " << ppdErrorString(ppdLastError(nullptr));
    EXPECT_EQ(Value(ppd.get(), "OrvPrinterFile"), std::string(s.model) + ".xml");
    EXPECT_EQ(Value(ppd.get(), "OrvProductName"), s.product);
    EXPECT_EQ(Value(ppd.get(), "OrvJobSettingsCache"),
              std::string("JobSettings/") + s.product + ".jobsettings");
    EXPECT_EQ(Value(ppd.get(), "cupsVersion"), "1.2");
    EXPECT_EQ(Value(ppd.get(), "cupsManualCopies"), "True");
    EXPECT_EQ(Value(ppd.get(), "cupsFilter2"),
              "application/vnd.cups-pdf application/vnd.cups-orv 0 Tessel1");

    model_test::InfoPtr info = model_test::MakeInfo(*mgr, s.model);
    EXPECT_EQ(ReasonLines(path), CupsIPPReasonLines(*info)) << s.model;

    ppd_option_t* resolution = ppdFindOption(ppd.get(), "Resolution");
    ASSERT_NE(resolution, nullptr);
    std::vector<std::string> choices;
    for (int i = 0; i < resolution->num_choices; ++i)
      choices.push_back(resolution->choices[i].choice);
    EXPECT_EQ(choices, s.resolutions) << s.model;

    // Each colour model names a data format description and sets a chunky
    // RGB, black or RGBW raster.
    ppd_option_t* color = ppdFindOption(ppd.get(), "ColorModel");
    ASSERT_NE(color, nullptr);
    std::set<std::string> names;
    for (int i = 0; i < color->num_choices; ++i) {
      std::string const code = color->choices[i].code;
      names.insert(color->choices[i].choice);
      EXPECT_NE(code.find("/cupsColorOrder 0"), std::string::npos) << code;
      bool const allowed = code.find("/cupsColorSpace 1/") != std::string::npos ||
                           code.find("/cupsColorSpace 3/") != std::string::npos ||
                           code.find("/cupsColorSpace 17/") != std::string::npos;
      EXPECT_TRUE(allowed) << code;
    }
    EXPECT_EQ(names, (std::set<std::string>{"Gray", "RGB", "RGB48", "RGBW", "RGBW64"}));
  }
}

}  // namespace

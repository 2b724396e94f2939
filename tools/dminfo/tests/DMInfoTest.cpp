// orv-dminfo on the tests' database.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/ModelInfoTestSupport.h"
#include "tools/dminfo/DMInfoReport.h"

namespace {

class DMInfoTest : public dmmodelinfo_test::ModelInfoTest {
 protected:
  int Run(const std::vector<std::string>& arguments) {
    fOut.str("");
    fErr.str("");
    return orv::dminfo::Run(arguments, fOut, fErr);
  }
  std::ostringstream fOut, fErr;
};

TEST_F(DMInfoTest, PrintsAModelsInformationAndInterfaces) {
  ASSERT_EQ(Run({"Orv Model 9999 Mini (USB)"}), 0) << fErr.str();
  EXPECT_EQ(fOut.str(),
            "Model: Orv Model 9999 Mini (USB) (Model 9999 Mini)\n"
            "Vendor: Orv\n"
            "Family: Model 9999 mini family\n"
            "Icon: /Library/Icons/Model9999.icns\n"
            "Utility: Orv Printer Utility (signature ORVP)\n"
            "Code name: Aster Mini\n"
            "Id: 9901\n"
            "Functional interfaces:\n"
            "  scanner: copy\n"
            "    copy services: CopyUSB\n"
            "  printer: print, status\n"
            "    print services: PrintUSB, PrintNet\n"
            "    status services: StatusUSB\n");
  ASSERT_EQ(Run({"Model 9999"}), 0);
  EXPECT_NE(fOut.str().find("Utility: Orv Utility (signature (none))\n"), std::string::npos);
  EXPECT_NE(fOut.str().find("Functional interfaces: (none)\n"), std::string::npos);
}

TEST_F(DMInfoTest, ValuesByTableAndPath) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  };
  const Row rows[] = {
      {{"Model 9999", "--table", "Utilities", "--path", "Tool"}, 0, "first tool of Model 9999\n"},
      {{"--table", "ZMF", "--path", "Information/ModelId", "Model 9999 Max"}, 0, "9900\n"},
      {{"Model 9999", "--table", "ZMFPrivate", "--path", "Tool"}, 1, ""},
      {{"Model 9999", "--table", "Utilities", "--path", "None"}, 1, ""},
      {{"Model 9999", "--table", "Utilities"}, 2, ""},
      {{}, 2, ""},
      {{"a", "b"}, 2, ""},
      {{"Model 9999", "--color"}, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.empty() ? "" : row.arguments.back());
    EXPECT_EQ(Run(row.arguments), row.status) << fErr.str();
    EXPECT_EQ(fOut.str(), row.out);
    if (row.status == 2) {
      EXPECT_EQ(fErr.str(), "usage: orv-dminfo MODEL [--table T --path P]\n");
    }
  }
}

TEST_F(DMInfoTest, AModelWithoutInformation) {
  fEnvironment.Set("ORV_ROOT", fFolder.PathOf("empty-root"));
  EXPECT_EQ(Run({"Model 9999"}), 1);
  EXPECT_EQ(fErr.str(), "orv-dminfo: no model information for 'Model 9999'\n");
}

}  // namespace

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/ResolverTestSupport.h"
#include "tools/devices/DevicesReport.h"

namespace {

using dmservices_test::kPrinterURI;
using dmservices_test::Printer;
using orv_test::FakeServices;

class DevicesTest : public dmservices_test::ResolverTest {
 protected:
  int Run(const std::vector<std::string>& arguments) {
    fOut.str("");
    fErr.str("");
    return orv::devices::Run(arguments, fOut, fErr);
  }
  std::ostringstream fOut, fErr;
};

TEST_F(DevicesTest, PrintsTheResolvedRecordAndItsGeneratedURI) {
  FakeServices::AddDevice(kPrinterURI, Printer());
  ASSERT_EQ(Run({"--resolve", kPrinterURI}), 0) << fErr.str();
  EXPECT_EQ(fOut.str(),
            "URI: usb://Orv/Tessel%201?serial=S1\n"
            "deviceClass: com.orv.printer\n"
            "deviceName: Office\n"
            "modelName: Tessel 1\n"
            "vendorName: Orv\n"
            "connectionType: USB\n"
            "params:\n"
            "  SerialNumber: S1\n"
            "state: 1 (resolved)\n"
            "generated URI: usb://Orv/Tessel%201?serial=S1\n");
}

TEST_F(DevicesTest, ReportsWhatDidNotResolveAndRefusesBadArguments) {
  FakeServices::AddDevice(kPrinterURI, Printer("Acme"));
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // a line the output holds
    const char* err;  // the start of the message
  };
  const Row rows[] = {
      {{"--resolve", "usb://Orv/Tessel%201?serial=absent", "--timeout", "0.2"},
       1,
       "error: -1 Resolving timed out.\n",
       ""},
      {{"--resolve", kPrinterURI},
       1,
       "state: 2 (not resolved)\nerror: none (the device was found but reported no vendor of "
       "ours)\n",
       ""},
      {{"--resolve", "http://printer"}, 2, "", "orv-devices: not a service URI: http://printer"},
      {{"--resolve", kPrinterURI, "--timeout", "0"}, 2, "", "orv-devices: the time-out must be"},
      {{"--resolve", kPrinterURI, "--timeout", "soon"}, 2, "", "orv-devices: the time-out must be"},
      {{"--resolve"}, 2, "", "usage: orv-devices --resolve URI"},
      {{}, 2, "", "usage: orv-devices --resolve URI"},
      {{"--list"}, 2, "", "usage: orv-devices --resolve URI"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.empty() ? "(none)" : row.arguments.back());
    EXPECT_EQ(Run(row.arguments), row.status);
    EXPECT_NE(fOut.str().find(row.out), std::string::npos) << fOut.str();
    EXPECT_EQ(fErr.str().rfind(row.err, 0), 0u) << fErr.str();
  }
}

}  // namespace

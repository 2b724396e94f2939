// The server object as the PPD generator sees it: its getters and the
// GETPPD hook.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/ppd/model/AStringTable.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/ARepositoryServer.h"
#include "platform/orvutils/AOrvException.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;

// Keeps what the hook was given, so the test can check it after the call. It sits in a global
// because the hook is a plain function that receives just the server and the stream, with no place
// for test data.
struct HookCall {
  IRepositoryServer* server = nullptr;
  std::string rest;
};
HookCall gCall;

int RecordingHook(IRepositoryServer& server, std::istream& args) {
  gCall.server = &server;
  std::getline(args, gCall.rest);
  return 0;
}

class ServerObject : public ::testing::Test {
 protected:
  // The hook outlives the test body; left in place, RecordingHook would still answer a later
  // GETPPD in this process.
  void TearDown() override {
    SetPPDCommandHook(nullptr);
    AProcessIOContext::Instance().Err().Reset();  // the test's own standard error
  }
};

TEST_F(ServerObject, GettersAndTheGetPPDHook) {
  const std::string root = std::string(ORV_BUILD_ROOT) +
                           "/Library/Printers/orv/cups/Tessel1.driver/Contents/Resources/XMLData";
  const std::string lproj = std::string(ORV_SOURCE_DIR) + "/driver/server/tests/fixtures/lproj";
  // Laid out as a real command line: program path, the word "server", the options with their
  // values, and the root as the last word.
  const char* argv[] = {
      "/x/Tessel1",    "server",    "-nostatus", "-kind",          "Photo Printer",
      "-cups-version", "1.2",       "-icc-root", "/tmp/icc root/", "-localization-root",
      lproj.c_str(),   root.c_str()};
  ARepositoryServer server(static_cast<int>(std::size(argv)), argv);
  EXPECT_EQ(AOrvString("/x/Tessel1"), server.GetModulePath());
  EXPECT_EQ(IRepositoryServer::kCUPS12, server.GetCUPSVersion());
  EXPECT_EQ(AOrvString("Photo Printer"), server.GetPrinterKind());
  EXPECT_EQ(AOrvString("file:///tmp/icc%20root"), server.GetICCRoot());
  EXPECT_EQ(2u, server.GetStringTable().GetPossibleLanguageNames().size());
  EXPECT_NE(nullptr, server.GetPrinterRootTag(AOrvString("Tessel_C620")));
  EXPECT_EQ(14, server.GetRegionCode(AOrvString("Japan")));
  EXPECT_EQ(AOrvString("US"), server.GetCachedRegion());
  EXPECT_EQ(AOrvString("1.0"), server.GetCachedVersion());

  // With no hook set, GETPPD must fail with the not-ready exception and its exact text, not return
  // a status.
  std::istringstream none("Tessel_C620 -o x");
  try {
    server.HandleGetPPD(none);
    ADD_FAILURE() << "no exception";
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvNotReadyException& e) {
    EXPECT_STREQ("APPDGenerator - the PPD generator is not available yet", e.what());
  }
  SetPPDCommandHook(&RecordingHook);
  std::istringstream args("Tessel_C620 -o x");
  // The hook's own return value is the result of HandleGetPPD.
  EXPECT_EQ(0, server.HandleGetPPD(args));
  EXPECT_EQ(&server, gCall.server);
  // The stream reaches the hook unread: the model name is still its first word.
  EXPECT_EQ("Tessel_C620 -o x", gCall.rest);
}

}  // namespace

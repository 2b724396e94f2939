// The handler on the application's event server, in a forked process with
// the engine double, played by the data source's harness over the bridge:
// a session's triplets answered item by item, the native picture through
// ".TwainImage" in the private folder, and the close request through the
// harness's port.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appleevents/EventServer.h"
#include "scanner/bundles/converter/Picture.h"
#include "scanner/engine/twain/TwainAppleEvent.h"
#include "scanner/engine/twain/tests/TwainHarness.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/twain-sim/TwainSim.h"

namespace {

namespace tw = orv::twain;
namespace ct = converter_test;
using orv::twainsim::Step;

Step Triplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, tw::Bytes data, TW_UINT16 result) {
  Step step;
  step.dg = dg;
  step.dat = dat;
  step.msg = msg;
  step.data = std::move(data);
  step.expect.result = result;
  return step;
}

TEST(TwainBridgeTest, ASessionOverTheEventServerAndThePort) {
  orv_test::TempFolder folder("orv-twain-bridge");
  orv_test::EnvironmentScope env("TMPDIR", folder.Path());
  env.Set("HOME", folder.Path());
  const std::string scans = folder.MakeFolder("scans");
  const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[0], 21, 13, 100, false);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The application: the engine double behind the handler, on its
    // server.
    ::close(ready[0]);
    const TwainFolders folders = ApplicationTwainFolders();
    twain_test::FakeTwainEngine engine;
    TransformMap map;
    map.width(21);
    map.height(13);
    engine.map = map;
    engine.raw = ct::RawFileBytes(raw);
    engine.rawPath = folders.rawFile;
    StateValues::Instance().SetScanFolder(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(scans.c_str()), CFIndex(scans.size()), true));
    TwainEventHandler handler([&engine]() -> TwainEngine& { return engine; }, folders,
                              SendToDataSourcePort);
    orv::ae::EventServer server;
    server.InstallHandler(tw::kTripletEventClass, tw::kTripletEventID,
                          TwainAppleEventHandler(handler));
    if (server.Open(tw::kApplicationSignature) != 0) ::_exit(3);
    (void)!::write(ready[1], "r", 1);
    // A poll that only accepts the harness's connection handles none; a
    // bound on the polls ends a child whose peer went away.
    int handled = 0;
    for (int polls = 0; handled < 6 && polls < 100; ++polls) handled += server.Poll(10000);
    if (handled < 6) ::_exit(4);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  orv::twainsim::Script script;
  script.clientName = "PanoramaMaker";
  TW_USERINTERFACE ui{};
  script.steps = {
      Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT,
              tw::Encode(TW_CAPABILITY{ICAP_XFERMECH, TWON_ONEVALUE, nullptr}), TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui), TWRC_SUCCESS),
      Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{}), TWRC_SUCCESS),
      Triplet(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, tw::EncodeNativeHandle(), TWRC_XFERDONE),
      Triplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, tw::Encode(TW_PENDINGXFERS{}),
              TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_STATUS, MSG_SET, tw::Encode(TW_STATUS{}), TWRC_FAILURE),
  };
  script.steps[0].dataSize = 8;
  script.steps[0].expect.answer = tw::Bytes{0x03, 0x01, 0x05, 0, 0x04, 0, 0, 0, 0, 0};
  script.steps[5].expect.dataSize = 0;
  const std::vector<orv::twainsim::Outcome> outcomes = orv::twainsim::Play(script);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  ASSERT_EQ(outcomes.size(), script.steps.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].sent, 0) << i;
    EXPECT_TRUE(outcomes[i].failures.empty()) << i << ": " << outcomes[i].failures.front();
  }
  // The picture came through the image file, its size in the image count.
  const orv::twainsim::Outcome& native = outcomes[3];
  EXPECT_EQ(native.imageCount, native.record.sizeofpData);
  orv::converter::PictImage image;
  ASSERT_TRUE(orv::converter::ReadPicture(native.image.data(), native.image.size(), &image));
  EXPECT_EQ(image.width, 21u);
  EXPECT_EQ(std::vector<std::uint32_t>(image.samples.begin(), image.samples.end()),
            ct::Expected(raw, 8, false).samples);
  // The last image of this client: the close request through the port.
  EXPECT_EQ(outcomes.back().portMessages, std::vector<std::int32_t>{tw::kPortCloseRequest});
}

}  // namespace

// TWAIN sessions against Scanwise, offscreen on the simulated scanner: the
// harness's client with the interface shown, the scan accepted in the
// window by its script, the memory transfer's strips, and the session's end
// ending Scanwise; and orv-twainhost through the real data source, whose
// start of 'ovSc' by the installed launch table brings up Scanwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/twain/TwainWire.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scanui/ScanwiseRun.h"
#include "tests/twain-sim/TwainSim.h"

namespace {

namespace tw = orv::twain;
using converter_test::Decoded;
using orv::twainsim::Outcome;
using orv::twainsim::Step;

Step Triplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, tw::Bytes data) {
  Step step;
  step.dg = dg;
  step.dat = dat;
  step.msg = msg;
  step.data = std::move(data);
  return step;
}

// Plays one triplet against the 'ovSc' of this process's private folder;
// it must go through.
Outcome PlayOne(const Step& step) {
  orv::twainsim::Script script;
  script.clientName = "Clasp";
  script.steps = {step};
  std::vector<Outcome> outcomes = orv::twainsim::Play(script);
  EXPECT_EQ(outcomes.size(), 1u);
  if (outcomes.empty()) return Outcome{};
  EXPECT_EQ(outcomes[0].sent, 0);
  return outcomes[0];
}

// The rectangle on the bed (1/300 inch) and the resolution the window's
// `selection` step printed last in `out`.
struct Selection {
  int left = 0, top = 0, right = 0, bottom = 0, dpi = 0;
};
bool LastSelection(const std::string& out, Selection* s) {
  const std::size_t at = out.rfind("selection ");
  return at != std::string::npos &&
         std::sscanf(out.c_str() + at, "selection %d,%d,%d,%d resolution %d", &s->left, &s->top,
                     &s->right, &s->bottom, &s->dpi) == 5 &&
         s->right > s->left && s->bottom > s->top && s->dpi > 0;
}

// orv-scan's TIFF of the selection's rectangle at its resolution after its
// preview, on the window's tone road (the preference "UseSRGB" off: the
// Mac gamma; the automatics and enhanced colour off, as the preferences
// the window runs with have them).
Decoded OrvScanOf(orv_test::ScanwiseRun& run, const Selection& s) {
  char select[64];
  std::snprintf(select, sizeof select, "%d,%d,%d,%d", s.left, s.top, s.right, s.bottom);
  const std::string theirs = run.PathOf("orv-scan.tif");
  const orv_test::ScanwiseResult tool =
      run.Run(ORV_SCAN_TOOL, {"--preview", "--mac-gamma", "--select", select, "--resolution",
                              std::to_string(s.dpi), "--auto-exposure", "0", "--auto-color", "0",
                              "--enhanced-color", "0", "--save", theirs});
  EXPECT_EQ(tool.status, 0) << tool.out << tool.err;
  return converter_test::ReadTiff(theirs);
}

// The image of a memory transfer of 8-bit samples: `info` as the session
// announced it and the strips' rows (`rowBytes` each, padding after the
// pixels), top row first, as the samples of a decoded file.
Decoded FromRows(const TW_IMAGEINFO& info, std::size_t rowBytes, const tw::Bytes& rows) {
  Decoded image;
  if (info.SamplesPerPixel <= 0 || info.ImageWidth <= 0 || info.ImageLength <= 0 ||
      info.BitsPerPixel != 8 * info.SamplesPerPixel) {
    image.error = "not an image of 8-bit samples";
    return image;
  }
  image.width = std::uint32_t(info.ImageWidth);
  image.height = std::uint32_t(info.ImageLength);
  image.channels = std::uint32_t(info.SamplesPerPixel);
  image.bits = 8;
  const std::size_t samples = std::size_t(image.width) * image.channels;
  if (rows.size() < rowBytes * image.height || samples > rowBytes) {
    image.error = "the rows hold less than the image";
    return image;
  }
  for (std::uint32_t r = 0; r < image.height; ++r) {
    const std::uint8_t* row = rows.data() + std::size_t(r) * rowBytes;
    image.samples.insert(image.samples.end(), row, row + samples);
  }
  return image;
}

// The client shows the interface; the window's script previews and
// accepts once the source is enabled (the test's "go" file), printing the
// rectangle it accepts first (in a session Accept hands over photo 0, here
// the preview's one photo, the engine's selection); the strips of the
// memory transfer make the image the image information announced, and
// that image is orv-scan's of the same rectangle at the same resolution
// on the same tone road, pixel for pixel; the client's end of the session
// ends Scanwise.
TEST(ScanwiseSession, TheWindowAcceptsTheClientsScan) {
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
  const std::string go = run.PathOf("go");
  const std::string script =
      run.Write("script.txt", "grab window " + run.PathOf("window.png") + "\nwait-file " + go +
                                  " 600\nchoose 100\nwait ScanEndedNotification 120\nselection\n"
                                  "click mAcceptButton\nwait NoSuchNotification 60\n");
  ASSERT_TRUE(run.Start(ORV_SCANWISE, {"--script", script}));
  ASSERT_TRUE(run.WaitForOutput("grab window")) << run.Finish().err;
  orv_test::EnvironmentScope env("TMPDIR", run.PathOf("tmp"));

  const TW_USERINTERFACE ui{TWAIN_TRUE, TWAIN_FALSE, nullptr};
  Outcome enabled = PlayOne(Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui)));
  EXPECT_EQ(enabled.record.Result, TWRC_SUCCESS);
  // Nothing is ready before the user accepts.
  EXPECT_TRUE(enabled.portMessages.empty());
  run.Write("go", "go\n");
  ASSERT_TRUE(run.WaitForOutput("click mAcceptButton")) << run.Finish().err;

  Outcome info = PlayOne(Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{})));
  ASSERT_EQ(info.record.Result, TWRC_SUCCESS);
  TW_IMAGEINFO image{};
  ASSERT_TRUE(tw::Decode(info.answer.data(), info.answer.size(), image));
  ASSERT_GT(image.ImageWidth, 0);
  ASSERT_GT(image.ImageLength, 0);
  const std::size_t rowBytes = (std::size_t(image.ImageWidth) * image.BitsPerPixel + 31) / 32 * 4;
  std::int32_t rows = 0;
  tw::Bytes pixels;
  for (int strip = 0; strip < 10000; ++strip) {
    TW_IMAGEMEMXFER memory{};
    memory.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    memory.Memory.Length = TW_UINT32(rowBytes * 64);
    Outcome got = PlayOne(Triplet(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(memory)));
    ASSERT_TRUE(got.record.Result == TWRC_SUCCESS || got.record.Result == TWRC_XFERDONE)
        << got.record.Result;
    TW_IMAGEMEMXFER answered{};
    ASSERT_TRUE(tw::Decode(got.answer.data(), got.answer.size(), answered));
    EXPECT_EQ(answered.YOffset, TW_UINT32(rows));
    EXPECT_EQ(answered.BytesPerRow, rowBytes);
    ASSERT_EQ(answered.BytesWritten, answered.Rows * rowBytes);
    ASSERT_GE(got.image.size(), answered.BytesWritten);
    rows += std::int32_t(answered.Rows);
    pixels.insert(pixels.end(), got.image.begin(), got.image.begin() + answered.BytesWritten);
    if (got.record.Result == TWRC_XFERDONE) break;
  }
  EXPECT_EQ(rows, image.ImageLength);
  EXPECT_EQ(pixels.size(), std::size_t(image.ImageLength) * rowBytes);
  EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0), std::ptrdiff_t(pixels.size()));

  Outcome ended =
      PlayOne(Triplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, tw::Encode(TW_PENDINGXFERS{})));
  EXPECT_EQ(ended.record.Result, TWRC_SUCCESS);
  // The session's end: Scanwise ends at its next status tick, its script
  // still waiting.
  Outcome disabled = PlayOne(Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, tw::Encode(ui)));
  EXPECT_EQ(disabled.record.Result, TWRC_SUCCESS);
  const orv_test::ScanwiseResult r = run.Finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("wait NoSuchNotification"), std::string::npos) << r.out;

  // The rows are the simulated scanner's pixels of the accepted rectangle:
  // orv-scan's file of it, its size the one the session announced.
  Selection accepted;
  ASSERT_TRUE(LastSelection(r.out, &accepted)) << r.out;
  const Decoded want = OrvScanOf(run, accepted);
  ASSERT_EQ(want.error, "");
  EXPECT_EQ(std::uint32_t(image.ImageWidth), want.width);
  EXPECT_EQ(std::uint32_t(image.ImageLength), want.height);
  EXPECT_EQ(double(image.XResolution.Whole), want.xResolution);
  EXPECT_EQ(double(image.YResolution.Whole), want.yResolution);
  EXPECT_EQ(converter_test::Difference(FromRows(image, rowBytes, pixels), want), "");
}

// A client whose process goes away inside its session (orv-twain-sim,
// which enables the source and ends): the data source's connection closes,
// and Scanwise ends the session and itself at its next status tick, its
// script still waiting.
TEST(ScanwiseSession, AClientThatGoesAwayEndsTheSession) {
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
  const std::string script = run.Write(
      "script.txt", "grab window " + run.PathOf("window.png") + "\nwait NoSuchNotification 60\n");
  // DG_CONTROL / DAT_USERINTERFACE / MSG_ENABLEDS, ShowUI TRUE.
  const std::string client =
      run.Write("client.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>ClientName</key><string>Clasp</string><key>Triplets</key><array><dict>"
                "<key>DG</key><integer>" +
                    std::to_string(DG_CONTROL) + "</integer><key>DAT</key><integer>" +
                    std::to_string(DAT_USERINTERFACE) + "</integer><key>MSG</key><integer>" +
                    std::to_string(MSG_ENABLEDS) +
                    "</integer><key>Data</key><data>AQAAAAAAAAA=</data><key>Expect</key><dict>"
                    "<key>Result</key><integer>0</integer></dict></dict></array></dict></plist>\n");
  ASSERT_TRUE(run.Start(ORV_SCANWISE, {"--script", script}));
  ASSERT_TRUE(run.WaitForOutput("grab window")) << run.Finish().err;
  orv_test::ScanwiseRun sim(ORV_SIM_ROOT);
  for (const std::string& e : run.Environment()) {
    const std::size_t equals = e.find('=');
    sim.SetEnvironment(e.substr(0, equals), e.substr(equals + 1));
  }
  const orv_test::ScanwiseResult played = sim.Run(ORV_TWAIN_SIM, {client});
  EXPECT_EQ(played.status, 0) << played.out << played.err;
  const orv_test::ScanwiseResult r = run.Finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// orv-twainhost through the real data source on the simulator's
// installation: its launch table's 'ovSc' is Scanwise, which takes the
// session without the client's interface (ready at once, closing after the
// last image) and ends with it; the strips reach the host's file.
TEST(ScanwiseSession, TheInstalledLaunchTableGivesTwainhostScanwise) {
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
  run.SetEnvironment("ORV_TWAINHOST_WAIT_MS", "30000");
  const std::string out = run.PathOf("scan.raw");
  const orv_test::ScanwiseResult r = run.Run(
      ORV_TWAINHOST, {"--source", ORV_TWAIN_SOURCE_EXECUTABLE, "--mech", "memory", "--out", out});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(std::filesystem::file_size(out), 0u) << r.out;
  EXPECT_NE(r.out.find("MSG_CLOSEDSREQ"), std::string::npos) << r.out;
  // The window's own frame in its preferences, which orv-scan never writes.
  const std::string prefs = orv_test::ReadFile(run.PathOf("config/com.orv.scanwise.plist"));
  EXPECT_NE(prefs.find("ScanwiseFrame"), std::string::npos) << prefs;
  EXPECT_EQ(r.out.find("orv-scan:"), std::string::npos) << r.out;
}

}  // namespace

// The renderer base: the band walk and its white runs, the command states,
// aborting, and the page geometry worked by hand on the test model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/raster/render/ARenderer.h"
#include "driver/raster/render/tests/RenderTestSupport.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using render_test::ABandSource;
using render_test::ARecordingSender;
using render_test::Band;

// Logs what the base asks of it; its ClosePage flushes the white run, as
// the concrete renderers do.
class ALoggingRenderer : public ARenderer {
 public:
  void OpenJob() override {}
  void CloseJob() override {}
  void OpenPage() override { ARenderer::OpenPage(); }
  void ClosePage() override {
    // The width of 0 marks a run flushed at the end of the page: "W4 W6" logs "white 0x10". A run
    // flushed ahead of a printed band logs that band's width instead. The value is an unsigned
    // long, the type that PrintWhiteSpaceBuffer reads back.
    ABucket bucket;
    bucket.Set("band width", 0ul);
    FlushWhiteSpace(bucket);
    // The base closes the page only after the white run has been passed on, while the page is
    // still open.
    ARenderer::ClosePage();
  }
  bool CanSkipWhiteSpaces() const override { return skipWhite; }
  void ProcessedBandsReceived(std::vector<RasterBand>& bands) override {
    log.push_back("received " + std::to_string(bands.size()));
  }
  void PrintWhiteSpaceBuffer(ABucket& bucket) override {
    // Returning early only keeps the log quiet. The base still counts the run as handled and sets
    // its pending rows back to zero.
    if (!logWhite) {
      return;
    }
    log.push_back("white " + std::to_string(bucket.Find<unsigned long>("band width")) + "x" +
                  std::to_string(bucket.Find<unsigned long>("band height")));
  }
  void PrintBand(BandIterator band, ABucket& bucket) override {
    log.push_back("band " + std::to_string(band->mainLines) +
                  (bucket.Find<bool>("last band of last strip") ? " last" : ""));
    // The band is logged before the abort, so the log shows which band was the last one reached.
    if (abortInBand) {
      AbortPrinting(false);
    }
  }
  unsigned long GetFlushBufferSize() const override { return flushSize; }

  bool skipWhite = true;
  bool logWhite = true;
  bool abortInBand = false;
  unsigned long flushSize = 9600;
  std::vector<std::string> log;
};
ACRRenderer::AClassFactory<ALoggingRenderer> sLogging("ALoggingRenderer");

struct RendererFixture : testing::Test {
  // Returns void because ASSERT_NE can only be used in such a function; tests take the result from
  // the renderer member. Each call gives a new renderer with an empty log and default switches,
  // while the sender and the model's answers carry over.
  void Make(const std::vector<std::pair<const char*, const char*>>& options = {}) {
    settings = render_test::Settings(options);
    info.Registers("ARenderer", "ALoggingRenderer");
    made.reset(
        ACRRenderer::Create(settings.get(), sender.sender.get(), &info, nullptr, nullptr, bundle));
    renderer = dynamic_cast<ALoggingRenderer*>(made.get());
    ASSERT_NE(renderer, nullptr);
  }

  std::unique_ptr<AJobSettings> settings;
  testing::NiceMock<MockPrinterInformation> info;
  ARecordingSender sender;
  ABundle bundle;
  com_orv_cups_tessel1_util_1_0::AutoResource<IRenderer> made;
  // A typed view of the object that made owns. It must not be used once made has been reset.
  ALoggingRenderer* renderer = nullptr;
};

// A band vector as text: "W5" a white band of 5 rows, "B3" a printed one;
// "|" ends a vector delivered before the end of the page.
std::vector<std::vector<RasterBand>> Vectors(const std::string& text) {
  std::vector<std::vector<RasterBand>> vectors(1);
  std::uint32_t width = 100;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      vectors.emplace_back();
    } else if (c == 'W' || c == 'B') {
      // Reads a single digit, so a band has at most 9 rows. The digit itself and the spaces match
      // neither branch and are passed over.
      vectors.back().push_back(Band(text[i + 1] - '0', width++, c == 'W'));
    }
  }
  return vectors;
}

TEST_F(RendererFixture, WalksBandsAndPassesWhiteRunsOnAsOneRun) {
  // In "white 103x7" the height is 3 + 4 rows and 103 is the width of the printed band B5 that
  // follows, not of a white one. A run that spans two vectors adds up in the same way: 3 + 1 rows
  // give "white 103x4".
  struct Case {
    const char* name;
    const char* bands;  // the last vector comes at the end of the page
    bool skipWhite;
    std::vector<std::string> log;
  } const cases[] = {
      {"all white: one run at the page's end", "W4 W6", true, {"received 2", "white 0x10"}},
      {"white between printed bands",
       "B2 W3 W4 B5",
       true,
       {"received 4", "band 2", "white 103x7", "band 5 last"}},
      {"a run spans vectors",
       "B2 W3 | W1 B1",
       true,
       {"received 2", "band 2", "received 2", "white 103x4", "band 1 last"}},
      {"only the end of page marks the last band",
       "B1 B2 | B3",
       true,
       {"received 2", "band 1", "band 2", "received 1", "band 3 last"}},
      {"empty vector", "", true, {"received 0"}},
      {"no skipping: white bands print", "W2 B1", false, {"received 2", "band 2", "band 1 last"}},
  };
  for (const Case& c : cases) {
    Make();
    renderer->skipWhite = c.skipWhite;
    const std::vector<std::vector<RasterBand>> vectors = Vectors(c.bands);
    renderer->OpenPage();
    ABandSource source;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
      source.fBands.bands = vectors[i];
      // Only the final vector is delivered at the end of the input. This is why "B2" in "B1 B2 |
      // B3" is not marked as last although it ends its vector.
      source.fEOF = i + 1 == vectors.size();
      renderer->ProcessOneSystemBand(&source);
    }
    // A white run with no printed band after it is still pending here and reaches the log through
    // the flush in ClosePage.
    renderer->ClosePage();
    EXPECT_EQ(renderer->log, c.log) << c.name;
    EXPECT_EQ(renderer->GetPendingWhiteRows(), 0u) << c.name;
  }
}

TEST_F(RendererFixture, BaseDropsWhiteRowsAndAPageStartsWithoutPendingRows) {
  Make();
  renderer->logWhite = false;
  ABandSource source;
  // The printed band forces the three white rows out, so none are pending after this vector.
  source.fBands.bands = {Band(3, 10, true), Band(1, 10, false)};
  renderer->OpenPage();
  renderer->ProcessOneSystemBand(&source);
  EXPECT_EQ(renderer->GetPendingWhiteRows(), 0u);
  // With no printed band following and no end of page, these three rows stay pending.
  source.fBands.bands = {Band(3, 10, true)};
  renderer->ProcessOneSystemBand(&source);
  EXPECT_EQ(renderer->GetPendingWhiteRows(), 3u);
  // The page is opened again without being closed, so the pending rows can only be cleared by
  // OpenPage itself. Otherwise white rows of one page would move down the next.
  renderer->OpenPage();
  EXPECT_EQ(renderer->GetPendingWhiteRows(), 0u);
  EXPECT_EQ(renderer->GetCurrentPageNo(), 2);
}

TEST_F(RendererFixture, AnAbortedRendererTouchesNoBandAndAnAbortStopsTheLoop) {
  Make();
  // Together with the non-immediate abort in PrintBand, this is the case in which the sender's
  // queue is not cleared.
  info.Answer("ModelCanSupportIOSuspended", false);
  ABandSource source;
  source.fBands.bands = {Band(1, 10, false), Band(2, 10, false)};
  renderer->abortInBand = true;
  renderer->ProcessOneSystemBand(&source);
  // The renderer is already aborted. The bands are still reported as received, but neither is
  // printed. In the first call "band 2" is missing because the abort in band 1 ended the loop.
  renderer->ProcessOneSystemBand(&source);
  EXPECT_EQ(renderer->log, (std::vector<std::string>{"received 2", "band 1", "received 2"}));

  // The renderer is still aborted at this point, so the exception also shows that a null band
  // vector is rejected before the abort is considered.
  source.fNull = true;
  EXPECT_EQ(MessageOf([&] { renderer->ProcessOneSystemBand(&source); }),
            "ARenderer::ProcessOneSystemBand - GetBandRef returned NULL band");
}

TEST_F(RendererFixture, AbortClearsTheQueueWhenImmediateOrSuspendable) {
  // The queue is cleared when either flag is set. Both flags false is the only listed case that
  // leaves it alone, though the renderer counts as aborted there too.
  struct Case {
    bool immediate;
    bool canSuspend;
    bool cleared;
  } const cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    sender.Reset();
    Make();
    info.Answer("ModelCanSupportIOSuspended", c.canSuspend);
    renderer->AbortPrinting(c.immediate);
    EXPECT_TRUE(renderer->IsAborted());
    EXPECT_EQ(sender.sender->WasCleared(), c.cleared) << c.immediate << c.canSuspend;
  }
}

TEST_F(RendererFixture, CommandStatesBuildAndSendCommands) {
  struct Step {
    const char* bytes;
    CmdState state;
  };
  // Pending bytes build up until an end or whole state sends them as one command. Begin first
  // discards what is pending: "xx" and "yy" are lost and "ab" plus "cd" go out as "abcd". Continue
  // needs no begin before it, and whole sends the pending bytes along with its own, so "ab" and
  // "c" become "abc".
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> sent;
  } const cases[] = {
      {"whole", {{"ab", kCmdStateWhole}}, {"ab"}},
      {"begin, continue, end",
       {{"ab", kCmdStateBegin}, {"cd", kCmdStateContinue}, {"ef", kCmdStateEnd}},
       {"abcdef"}},
      {"begin drops an unfinished command",
       {{"xx", kCmdStateBegin},
        {"yy", kCmdStateContinue},
        {"ab", kCmdStateBegin},
        {"cd", kCmdStateEnd}},
       {"abcd"}},
      {"empty end sends what is pending", {{"ab", kCmdStateContinue}, {"", kCmdStateEnd}}, {"ab"}},
      {"whole completes a pending command",
       {{"ab", kCmdStateBegin}, {"c", kCmdStateWhole}},
       {"abc"}},
      {"never ended: never sent", {{"ab", kCmdStateBegin}}, {}},
      {"empty whole sends nothing", {{"", kCmdStateWhole}, {"a", kCmdStateWhole}}, {"a"}},
  };
  // Runs the same table through both SendData overloads, the shared buffer and the plain bytes,
  // which must behave alike.
  for (bool shared : {false, true}) {
    for (const Case& c : cases) {
      sender.Reset();
      Make();
      for (const Step& s : c.steps) {
        std::string const bytes(s.bytes);
        if (shared) {
          renderer->SendData(ABuffer(bytes.data(), bytes.size()), s.state);
        } else {
          renderer->SendData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             s.state);
        }
      }
      // Destroys the renderer before the commands are read, so the case without an end also shows
      // that destruction does not send the unfinished command.
      made.reset();
      EXPECT_EQ(sender.Commands(), c.sent) << c.name << (shared ? " (buffer)" : " (bytes)");
    }
  }
}

TEST_F(RendererFixture, FlushBufferIsOneCommandOfZeros) {
  Make();
  renderer->EmitFlushRasterBuffer();
  // A size of zero must send nothing, not an empty command: the expected list still holds only the
  // first 9600 zero bytes.
  renderer->flushSize = 0;
  renderer->EmitFlushRasterBuffer();
  EXPECT_EQ(sender.Commands(), std::vector<std::string>{std::string(9600, '\0')});
}

TEST_F(RendererFixture, ModelFactsAndMediaCodes) {
  Make({{"PageSize", "Letter"}});
  info.Answer("GetRasterRectWithOverspray", PMRect{-10, -5, 800, 620})
      .Answer("GetPCLMediaSize", 2l)
      .Answer("GetKFortificationForMediaType", 0l)
      .Answer("TarnwickIsActive", true);
  // The rectangle is given as top, left, bottom, right, and the negative edges add to the size:
  // the width is 620 + 5 = 625 and the height 800 + 10 = 810.
  const ADoubleSize size = renderer->GetMaxAllowablePrintoutSize();
  EXPECT_DOUBLE_EQ(size.width, 625);
  EXPECT_DOUBLE_EQ(size.height, 810);
  EXPECT_EQ(renderer->GetPCLMediaSizeCode(), 2);
  EXPECT_FALSE(renderer->GetKFortification());
  EXPECT_TRUE(renderer->TarnwickIsActive());
  EXPECT_FLOAT_EQ(renderer->GetExtraWidthFactorForInputBandWidth(), 1.03f);

  // A custom size is 101 without asking the model.
  Make({{"PageSize", "Custom.5x7in"}});
  // The throwing answer makes any question to the model fail the test, where a plain answer could
  // go unnoticed.
  info.AnswerWith("GetPCLMediaSize", []() -> long { throw std::logic_error("asked"); });
  EXPECT_EQ(renderer->GetPCLMediaSizeCode(), 101);
}

TEST(CenteredRectOffset, IsHalfTheSumOfTheEdgeDifferences) {
  double dx = 0;
  double dy = 0;
  // The edge differences are second rectangle minus first. Left 4 and right -10 give dx = -6 / 2 =
  // -3; top 10 and bottom -20 give dy = -10 / 2 = -5.
  ARenderer::GetCenteredRectOffset(PMRect{0, 0, 100, 200}, PMRect{10, 4, 80, 190}, dx, dy);
  EXPECT_DOUBLE_EQ(dx, -3);
  EXPECT_DOUBLE_EQ(dy, -5);
}

// Page rectangles of the test model, in points: Letter paper 612 x 792
// with page {9, 9, 756, 603}; A4 paper and page {0, 0, 841.89, 595.275};
// Plain limits left to 36 and bottom to 18.  Overspray in 1/2400 inch.
TEST_F(RendererFixture, PageConstraintsWorkedByHand) {
  // Points become pixels through the input resolution divided by 72, horizontal first. For plain
  // Letter at 600 by 300, 27 pt is 225 px, which added to the incoming 1 gives 226. For the
  // borderless side crop, 5.277 pt is 43.98 px and rounds to 44. In the borderless cases the
  // incoming offset of 7 must be replaced by 0, not added to.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    PMResolution input;
    PMRect overspray;  // top, left, bottom, right
    bool answerOverspray;
    AIntPoint offset;  // in and out
    AIntPoint expectedOffset;
    PMRect crop;  // top, left, bottom, right in pixels
  } const cases[] = {
      // M = {9, 36, 756, 603}; dx = 13.5, dy = 0; crop 13.5 left and right
      // (112.5 px rounds away from zero); the offset grows by 27 pt.
      {"plain Letter",
       {{"PageSize", "Letter"}},
       {600, 300},
       {},
       false,
       {1, 2},
       {226, 2},
       {0, 113, 0, 113}},
      // M = {0, 36, 823.89, 595.275}; dx = 18, dy = -9; crop 18 left and
      // right, 9 top and bottom; dy back to 0, dx to 36.
      {"plain A4",
       {{"PageSize", "A4"}},
       {600, 200},
       {},
       false,
       {0, 0},
       {300, 0},
       {25, 150, 25, 150}},
      // Photo has no limits: nothing to crop or move.
      {"photo Letter",
       {{"PageSize", "Letter"}, {"MediaType", "Photo"}},
       {600, 600},
       {},
       false,
       {0, 0},
       {0, 0},
       {0, 0, 0, 0}},
      // S = Letter page 594 x 747, P = 612 x 792, overspray 3/6 pt: fx =
      // 624/594 < fy = 798/747, t = (fy * 594 - 612) / 2 - 6 = 5.277 pt.
      {"borderless, crop at the sides",
       {{"PageSize", "Letter"}, {"OrvPhysicalMediaSize", "Letter_Borderless"}},
       {600, 300},
       {100, 200, 100, 200},
       true,
       {7, 7},
       {0, 0},
       {0, 44, 0, 44}},
      // Overspray 36 pt at the sides: fx = 684/594 > fy = 792/747, t =
      // (747 * fx - 792) / 2 = 34.09 pt.
      {"borderless, crop top and bottom",
       {{"PageSize", "Letter"}, {"OrvPhysicalMediaSize", "Letter_Borderless"}},
       {600, 300},
       {0, 1200, 0, 1200},
       true,
       {7, 7},
       {0, 0},
       {142, 0, 142, 0}},
      // S = P, no overspray: fx = fy = 1, t = 0: no crop.
      {"borderless selected as printed",
       {{"PageSize", "Letter_Borderless"}},
       {600, 600},
       {0, 0, 0, 0},
       true,
       {7, 7},
       {0, 0},
       {0, 0, 0, 0}},
      // S = 792 x 1224 is larger than P: fx = fy = 1, the sides get
      // t = (792 - 612) / 2 = 90 pt.
      {"borderless, equal factors crop the sides",
       {{"PageSize", "Letter_Borderless"}, {"OrvSelectedMediaSize", "Big"}},
       {600, 300},
       {0, 0, 0, 0},
       true,
       {7, 7},
       {0, 0},
       {0, 750, 0, 750}},
      {"borderless, zero-size selected",
       {{"PageSize", "Letter"},
        {"OrvPhysicalMediaSize", "Letter_Borderless"},
        {"OrvSelectedMediaSize", "Zero"}},
       {600, 600},
       {100, 200, 100, 200},
       true,
       {7, 7},
       {0, 0},
       {0, 0, 0, 0}},
      {"borderless, the model fails: no crop",
       {{"PageSize", "Letter"}, {"OrvPhysicalMediaSize", "Letter_Borderless"}},
       {600, 600},
       {},
       false,
       {7, 7},
       {0, 0},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Make(c.options);
    info.Answer("GetInputResolutionForJob", c.input);
    // Answers persist across cases, so both branches set one; otherwise a case could pick up the
    // overspray of the case before it. The plain and photo cases run with the throwing answer too,
    // so their results do not depend on overspray.
    if (c.answerOverspray) {
      info.Answer("GetOverspraySizes", c.overspray);
    } else {
      // The return type is spelled out because a lambda that only throws would otherwise be
      // deduced to return void.
      info.AnswerWith("GetOverspraySizes", []() -> PMRect { throw AOrvInternalException("no"); });
    }
    AIntPoint offset = c.offset;
    // Starts at -1 so that an expected crop of zero passes only if GetPageConstraints really wrote
    // it, including when the model's overspray question throws.
    PMRect crop{-1, -1, -1, -1};
    renderer->GetPageConstraints(offset, crop);
    EXPECT_EQ(offset.h, c.expectedOffset.h) << c.name;
    EXPECT_EQ(offset.v, c.expectedOffset.v) << c.name;
    EXPECT_DOUBLE_EQ(crop.top, c.crop.top) << c.name;
    EXPECT_DOUBLE_EQ(crop.left, c.crop.left) << c.name;
    EXPECT_DOUBLE_EQ(crop.bottom, c.crop.bottom) << c.name;
    EXPECT_DOUBLE_EQ(crop.right, c.crop.right) << c.name;
  }
}

}  // namespace

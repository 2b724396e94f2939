// The printer destination through a private scheduler: the outer case
// starts tests/cupsd/run-job.sh with two raster queues and runs this
// executable's scheduler cases under it; they print through the Printing
// Manager layer and read back the PWG raster pages the queue's device
// receives (a FIFO at the device's path).
#include <gtest/gtest.h>

#include "platform/printmgr/PrintManager.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/stages/Tprinter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PwgDevice.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orv_test::MakeMap;

// Where the scheduler cases find the queues' devices.
const char kFolderVariable[] = "ORV_PRINT_TEST_FOLDER";

// Supplies the environment without which the suite below skips itself. The first queue lists 300
// dpi, the second 600 and 216, and the fallback case depends on exactly these. The final 5 equals
// the number of TEST_F cases in the suite.
TEST(TprinterSchedulerTest, PrintsThroughAPrivateScheduler) {
  orv_test::ExpectPassedUnderScheduler("printer-cupsd",
                                       {"--raster-queue", "300", "--raster-queue", "600,216"},
                                       "TprinterUnderSchedulerTest.*", kFolderVariable, 5);
}

using orv_test::PrintJob;
using orv_test::PwgDevice;

// One page printed from rows through a printer destination in bands of
// `band` lines: the pull's results, the origin and the board's values.
struct PrintedPage {
  orv_test::Pulled pulled;
  std::int16_t originX = 0, originY = 0;
  std::map<COLLAB_MSG, COLLAB_VALUE> values;
};

// Joins source and printer on one board and pulls the page to its end. The origin and the board
// are read only after the pull, so the values are those left behind once the page has been
// terminated.
PrintedPage PrintPage(const TprintRecord& record, const TransformMap& map,
                      const std::vector<std::uint8_t>& rows, std::int32_t band) {
  cCollabMap board;
  orv_test::ImageSource source(&board, map, rows);
  Tprinter printer(&board, &record);
  orv_test::Chain chain{&source, &printer};
  PrintedPage page;
  page.pulled = orv_test::PullAll(&printer, band);
  page.originX = printer.originX();
  page.originY = printer.originY();
  cCollaborator reader(&board);
  for (COLLAB_MSG id : {kIMprinterResolution, kIMpaperWidth, kIMpaperHeight, kIMpageWidth,
                        kIMpageHeight, kIMprinterPageOpen}) {
    page.values[id] = reader.CoGetValue(id);
  }
  return page;
}

// A document begun on the first queue, whose device the test reads.
struct FirstQueueDocument {
  explicit FirstQueueDocument(const std::string& folder)
      : device(folder + "/orvraster1.pwg"), job("orvraster1") {
    // The order matters: the device is opened before the document begins, and a failed open or an
    // invalid job stops the chain before the session is touched. Each test asserts `begun` before
    // it prints.
    begun = device.Open() && job.valid &&
            PMSessionBeginDocument(job.record.session, job.record.printSettings,
                                   job.record.pageFormat) == kPMNoError;
    if (begun) device.JobSent();
  }

  PwgDevice device;  // made first, gone last: it reads the job to its end
  PrintJob job;
  bool begun = false;
};

class TprinterUnderSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv(kFolderVariable);
    // A skip in SetUp keeps the test body from running, so starting the executable without the
    // scheduler reports these cases as skipped, not failed.
    if (folder == nullptr || std::getenv("PRINTER") == nullptr) {
      GTEST_SKIP() << "runs under the scheduler that TprinterSchedulerTest starts";
    }
    fFolder = folder;
  }

  std::string fFolder;
};

using Pixel = std::array<std::uint8_t, 3>;
constexpr Pixel kWhite{255, 255, 255};

// A 1-inch square at 300 dpi in pixel-map colour (X, R, G, B).
std::uint8_t Red(int x, int y) { return std::uint8_t(x * 7 + y); }
// The sums wrap at 8 bits: at (0, 100) green is 300 - 256 = 44. The three channels use different
// formulas, so pixel (1, 2) is 9, 7, 3 and a swapped channel or a shifted row shows up as a
// difference.
std::uint8_t Green(int x, int y) { return std::uint8_t(3 * y + x); }
std::uint8_t Blue(int x, int y) { return std::uint8_t(x ^ y); }
// Line art, 1 for white: a checker of 3 x 5 cells.
bool LineArtWhite(int x, int y) { return (x / 3 + y / 5) % 2 == 0; }

// Compares a page with the expected pixel function; the first difference.
std::string FirstDifference(const std::vector<std::vector<std::uint8_t>>& rows,
                            const std::function<Pixel(int, int)>& expected) {
  // Only the rows handed in are compared, three bytes a pixel; an empty string means that no
  // difference was found in them.
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x * 3 < rows[y].size(); ++x) {
      const Pixel want = expected(int(x), int(y));
      const Pixel got{rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]};
      if (got != want) {
        std::ostringstream s;
        // The casts to int make the stream print numbers; a uint8_t would come out as a character.
        s << "pixel (" << x << ", " << y << ") is " << int(got[0]) << "," << int(got[1]) << ","
          << int(got[2]) << ", not " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
        return s.str();
      }
    }
  }
  return "";
}

TEST_F(TprinterUnderSchedulerTest, TwoPagesLandAtTheCentredOriginPixelForPixel) {
  FirstQueueDocument document(fFolder);
  ASSERT_TRUE(document.begun);
  PrintJob& job = document.job;
  PwgDevice& device = document.device;
  {
    SCOPED_TRACE("a colour square of 300 x 300 at 300 dpi, in bands of 7");
    const TransformMap map = MakeMap(kTypeXRGB8, kFormatPixMap, 300, 300, 300);
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 300; ++x)
        rows.insert(rows.end(), {0, Red(x, y), Green(x, y), Blue(x, y)});
    }
    // 300 lines in bands of 7 make 42 full bands and a last one of 6, so the short final band is
    // covered too.
    PrintedPage page = PrintPage(job.record, map, rows, 7);
    EXPECT_EQ(page.pulled.initResult, 0);
    EXPECT_EQ(page.pulled.result, 0);
    EXPECT_EQ(page.pulled.termResult, 0);
    EXPECT_EQ(page.pulled.lines, 300);
    // The printable area is 2325 x 2850 at 300 dpi: its middle less half
    // the image.
    EXPECT_EQ(page.originX, 1162 - 150);
    // The halves are integer divisions: 2325 / 2 gives 1162 and 2850 / 2 gives 1425. The origin
    // counts from the corner of the printable area, not of the paper.
    EXPECT_EQ(page.originY, 1425 - 150);
    EXPECT_EQ(page.values[kIMprinterResolution], 300);
    // Sizes on the board are inches in 16.16 fixed point: 8.5 x 65536 = 557056.
    EXPECT_EQ(page.values[kIMpaperWidth], 557056);   // 8.5 in
    EXPECT_EQ(page.values[kIMpaperHeight], 720896);  // 11 in
    EXPECT_EQ(page.values[kIMpageWidth], 507904);    // 7.75 in
    EXPECT_EQ(page.values[kIMpageHeight], 622592);   // 9.5 in
    EXPECT_EQ(page.values[kIMprinterPageOpen], 0);
  }
  {
    SCOPED_TRACE("line art of 200 x 100 at 150 dpi, in bands of 20");
    const TransformMap map = MakeMap(kTypeLineArtAligned, kFormatPixMap, 200, 100, 150);
    // Starts with zero bits, which are black here, so the loop sets the white pixels only.
    std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * 100);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        // The leftmost pixel is the high bit: x = 10 lands in byte 1 under mask 0x20. Rows are
        // stepped by the map's fBytesPerRow, so padding at a row's end would do no harm.
        if (LineArtWhite(x, y)) rows[std::size_t(y * map.fBytesPerRow + x / 8)] |= 0x80 >> (x % 8);
      }
    }
    const PrintedPage page = PrintPage(job.record, map, rows, 20);
    EXPECT_EQ(page.pulled.result, 0);
    EXPECT_EQ(page.pulled.termResult, 0);
    // 200 x 100 pixels at 150 dpi cover 400 x 200 at 300 dpi, and half of that is taken off the
    // middle.
    EXPECT_EQ(page.originX, 1162 - 200);
    EXPECT_EQ(page.originY, 1425 - 100);
  }
  ASSERT_EQ(PMSessionEndDocument(job.record.session), kPMNoError);

  // The device's pages: the paper at 300 dpi, the printable area from
  // (75, 150); the square at (1087, 1425), the line art twice its size at
  // (1037, 1475); white elsewhere.
  const std::function<Pixel(int, int)> pages[] = {
      [](int x, int y) {
        // Device coordinates add the printable corner to the origin: 75 + 1012 = 1087 across and
        // 150 + 1275 = 1425 down.
        if (x < 1087 || x >= 1087 + 300 || y < 1425 || y >= 1425 + 300) return kWhite;
        return Pixel{Red(x - 1087, y - 1425), Green(x - 1087, y - 1425), Blue(x - 1087, y - 1425)};
      },
      [](int x, int y) {
        if (x < 1037 || x >= 1037 + 400 || y < 1475 || y >= 1475 + 200) return kWhite;
        // Halving the offset repeats each image pixel twice each way: device columns 1037 and 1038
        // both show image column 0, so a 3 x 5 cell becomes 6 x 10.
        return LineArtWhite((x - 1037) / 2, (y - 1475) / 2) ? kWhite : Pixel{0, 0, 0};
      },
  };
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1));
    std::vector<std::vector<std::uint8_t>> rows;
    const std::optional<cups_page_header2_t> header = device.NextPage(&rows);
    ASSERT_TRUE(header.has_value());
    // The raster covers the whole paper, margins included: 8.5 x 300 = 2550 by 11 x 300 = 3300.
    EXPECT_EQ(header->cupsWidth, 2550u);
    EXPECT_EQ(header->cupsHeight, 3300u);
    EXPECT_EQ(header->HWResolution[0], 300u);
    EXPECT_EQ(header->HWResolution[1], 300u);
    EXPECT_EQ(header->cupsColorSpace, CUPS_CSPACE_SRGB);
    EXPECT_EQ(header->cupsBitsPerPixel, 24u);
    EXPECT_EQ(FirstDifference(rows, pages[n]), "");
  }
  std::vector<std::vector<std::uint8_t>> rows;
  EXPECT_FALSE(device.NextPage(&rows).has_value()) << "a third page";
}

TEST_F(TprinterUnderSchedulerTest, ATallImageGoesOnDownPast32767Lines) {
  FirstQueueDocument document(fFolder);
  ASSERT_TRUE(document.begun);
  PrintJob& job = document.job;
  PwgDevice& device = document.device;
  // 64 x 40000 black pixels at 9600 dpi: 2 x 1250 at 300 dpi, at (1161,
  // 800) on the printable area.
  const TransformMap map = MakeMap(kTypeGray8Aligned, kFormatPixMap, 64, 40000, 9600);
  // In this grey map 0xFF is black, the reverse of the colour pages, where 255 is white.
  const std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * 40000, 0xFF);
  EXPECT_EQ(PrintPage(job.record, map, rows, 4000).pulled.result, 0);
  ASSERT_EQ(PMSessionEndDocument(job.record.session), kPMNoError);
  std::vector<std::vector<std::uint8_t>> page;
  ASSERT_TRUE(device.NextPage(&page).has_value());
  EXPECT_EQ(FirstDifference(page,
                            [](int x, int y) {
                              // The origin plus the printable corner: 1161 + 75 = 1236 and 800 +
                              // 150 = 950; the bar ends before 950 + 1250 = 2200.
                              const bool inside = x >= 1236 && x < 1238 && y >= 950 && y < 2200;
                              return inside ? Pixel{0, 0, 0} : kWhite;
                            }),
            "");
}

// No document is begun: determinePageSize is called directly, without init. A request the queue
// does not list becomes 300 if that is listed, otherwise 72 with resolutionAccepted() false. The
// low resolution depends on the queue and not on the request: 72 on the first, and on the second
// 216, the lower of its two.
TEST_F(TprinterUnderSchedulerTest, ARefusedResolutionFallsBackTo300Then72) {
  struct Case {
    const char* name;
    const char* queue;
    COLLAB_VALUE put;  // 0: none
    COLLAB_VALUE resolution;
    bool accepted;
    COLLAB_VALUE low;
  };
  const Case cases[] = {
      {"the page format's 72 is not listed: 300", "orvraster1", 0, 300, true, 72},
      {"600 is not listed: 300", "orvraster1", 600, 300, true, 72},
      {"neither 72 nor 300 listed: 72", "orvraster2", 0, 72, false, 216},
      {"a listed resolution is taken", "orvraster2", 216, 216, true, 216},
      {"300 not listed either: 72", "orvraster2", 300, 72, false, 216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintJob job(c.queue);
    ASSERT_TRUE(job.valid);
    cCollabMap board;
    Tprinter printer(&board, &job.record);
    cCollaborator reader(&board);
    // The request has to be on the board before determinePageSize, which replaces it with the
    // resolution chosen.
    if (c.put != 0) reader.CoPutValue(kIMprinterResolution, c.put);
    printer.determinePageSize();
    EXPECT_EQ(reader.CoGetValue(kIMprinterResolution), c.resolution);
    EXPECT_EQ(printer.resolutionAccepted(), c.accepted);
    EXPECT_EQ(reader.CoGetValue(kIMprinterLowResolution), c.low);
    // The paper is 8.5 in wide at whatever resolution.
    EXPECT_EQ(reader.CoGetValue(kIMpaperWidth), 557056);
  }
}

// 71 answers a row that is too long, here 4100 pixels x 4 bytes = 16400, and 70 answers refused
// memory, in init or in a band. The three cases share one document, so each also shows that the
// refusal before it did not spoil the session.
TEST_F(TprinterUnderSchedulerTest, RefusalsAnswer71And70AndThePageGoesOn) {
  // The second queue's device is a plain file: its job may print.
  PrintJob job("orvraster2");
  ASSERT_TRUE(job.valid);
  ASSERT_EQ(
      PMSessionBeginDocument(job.record.session, job.record.printSettings, job.record.pageFormat),
      kPMNoError);
  struct Case {
    const char* name;
    TransformMap map;
    int refuseAtInit;  // the nth allocation of init refused (0: none)
    int refuseAtBand;  // likewise for the first band
    std::int16_t init, band;
  };
  const Case cases[] = {
      {"a colour row of 16400 bytes", MakeMap(kTypeXRGB8, kFormatPixMap, 4100, 2, 300), 0, 0, 71,
       0},
      {"no pixel map", MakeMap(kTypeGray8Aligned, kFormatPixMap, 8, 2, 72), 1, 0, 70, 0},
      {"no rows for the band", MakeMap(kTypeXRGB8, kFormatPixMap, 8, 2, 72), 0, 1, 0, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cCollabMap board;
    orv_test::ImageSource source(&board, c.map,
                                 std::vector<std::uint8_t>(std::size_t(c.map.fBytesPerRow) * 2));
    Tprinter printer(&board, &job.record);
    orv_test::Chain chain{&source, &printer};
    std::optional<orv_test::RefusedAllocation> refuse;
    if (c.refuseAtInit != 0) refuse.emplace(c.refuseAtInit);
    ASSERT_EQ(printer.init(), c.init);
    // Lifts the refusal so that the test's own allocations below succeed.
    refuse.reset();
    if (c.init == 0) {
      TransformMap outMap = *printer.getOutputMap();
      Tbuffer buffer(&outMap);
      // The buffer gets its memory before the next refusal is armed; otherwise resize, not
      // getImage, would use it up.
      ASSERT_TRUE(buffer.resize(2));
      if (c.refuseAtBand != 0) refuse.emplace(c.refuseAtBand);
      std::int32_t lines = 2;
      EXPECT_EQ(printer.getImage(&lines, &buffer), c.band);
      refuse.reset();
    }
    // term is called after a failed init as well.
    printer.term();
  }
  EXPECT_EQ(PMSessionEndDocument(job.record.session), kPMNoError);
}

// The first page prints normally, then the job is cancelled between the second page's init and its
// first band. The cancel shows up as 1 from getImage and term, and as kPMCancel from the session.
TEST_F(TprinterUnderSchedulerTest, ACancelledJobAnswersTheNextBandAndTheDocumentStillEnds) {
  PrintJob job("orvraster1");
  ASSERT_TRUE(job.valid);
  ASSERT_EQ(
      PMSessionBeginDocument(job.record.session, job.record.printSettings, job.record.pageFormat),
      kPMNoError);
  const TransformMap map = MakeMap(kTypeGray8Aligned, kFormatPixMap, 40, 40, 300);
  const std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * 40, 0x80);
  EXPECT_EQ(PrintPage(job.record, map, rows, 20).pulled.result, 0);
  cCollabMap board;
  orv_test::ImageSource source(&board, map, rows);
  Tprinter printer(&board, &job.record);
  orv_test::Chain chain{&source, &printer};
  ASSERT_EQ(printer.init(), 0);

  // A blocking connection of the test's own to the same scheduler, given up after 30000 ms.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  ASSERT_NE(http, nullptr);
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users. Exactly one active job means that it must be the one
  // this test began.
  const int count = cupsGetJobs2(http, &jobs, "orvraster1", 0, CUPS_WHICHJOBS_ACTIVE);
  ASSERT_EQ(count, 1);
  // The id is copied out because cupsFreeJobs releases the array that holds it.
  const int id = jobs[0].id;
  cupsFreeJobs(count, jobs);
  // The last 0 cancels without purging, so the job stays in the scheduler's history and its state
  // can be read at the end.
  ASSERT_EQ(cupsCancelJob2(http, "orvraster1", id, 0), IPP_STATUS_OK) << cupsLastErrorString();

  TransformMap outMap = *printer.getOutputMap();
  Tbuffer buffer(&outMap);
  ASSERT_TRUE(buffer.resize(20));
  std::int32_t lines = 20;
  EXPECT_EQ(printer.getImage(&lines, &buffer), 1);
  EXPECT_EQ(printer.term(), 1);
  EXPECT_EQ(PMSessionEndDocument(job.record.session), kPMCancel);
  EXPECT_EQ(PMSessionError(job.record.session), kPMCancel);

  // A cancelled job is no longer active, so this query asks for all jobs.
  const int ended = cupsGetJobs2(http, &jobs, "orvraster1", 0, CUPS_WHICHJOBS_ALL);
  // Starts at a state other than the expected one: if the job is not found, or the query fails and
  // returns -1, the final check fails.
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  for (int i = 0; i < ended; ++i) {
    if (jobs[i].id == id) state = jobs[i].state;
  }
  cupsFreeJobs(ended, jobs);
  httpClose(http);
  EXPECT_EQ(state, IPP_JSTATE_CANCELED);
}

}  // namespace

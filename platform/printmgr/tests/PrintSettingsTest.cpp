// Print settings and page formats of a session: the copies and the page
// range and their bounds without a scheduler; under a private scheduler
// (tests/cupsd/run-job.sh with two raster queues) the session's defaults,
// the job carrying the copies and the range, and the destinations a dialog
// lists.
#include <gtest/gtest.h>

#include "platform/printmgr/PrintManager.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PwgDevice.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(PrintSettingsTest, CopiesAndPageRangeKeepTheirBounds) {
  PMPrintSettings settings = nullptr;
  ASSERT_EQ(PMCreatePrintSettings(&settings), kPMNoError);
  UInt32 copies = 0, first = 0, last = 0;
  ASSERT_EQ(PMGetCopies(settings, &copies), kPMNoError);
  ASSERT_EQ(PMGetPageRange(settings, &first, &last), kPMNoError);
  EXPECT_EQ(copies, 1u);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, kPMPrintAllPages);
  struct Row {
    const char* what;
    UInt32 copies, first, last;
    OSStatus copiesResult, rangeResult;
    UInt32 copiesAfter, firstAfter, lastAfter;
  };
  const Row rows[] = {
      {"two copies of page 1", 2, 1, 1, kPMNoError, kPMNoError, 2, 1, 1},
      {"no copies, a page 0", 0, 0, 1, kPMInvalidParameter, kPMInvalidParameter, 2, 1, 1},
      {"a range that ends before it starts", 5, 3, 2, kPMNoError, kPMInvalidParameter, 5, 1, 1},
      {"one page, the second", 1, 2, 2, kPMNoError, kPMNoError, 1, 2, 2},
      {"every page from the first", 1, 1, kPMPrintAllPages, kPMNoError, kPMNoError, 1, 1,
       kPMPrintAllPages},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(PMSetCopies(settings, row.copies, false), row.copiesResult);
    EXPECT_EQ(PMSetPageRange(settings, row.first, row.last), row.rangeResult);
    ASSERT_EQ(PMGetCopies(settings, &copies), kPMNoError);
    ASSERT_EQ(PMGetPageRange(settings, &first, &last), kPMNoError);
    EXPECT_EQ(copies, row.copiesAfter);
    EXPECT_EQ(first, row.firstAfter);
    EXPECT_EQ(last, row.lastAfter);
  }
  EXPECT_EQ(PMSetCopies(nullptr, 1, false), kPMInvalidParameter);
  EXPECT_EQ(PMGetPageRange(settings, &first, nullptr), kPMInvalidParameter);
  EXPECT_EQ(PMSessionDefaultPrintSettings(nullptr, settings), kPMInvalidParameter);
  EXPECT_EQ(PMSessionGetDestinations(nullptr, nullptr), kPMInvalidParameter);
  PMRelease(settings);
}

// Where the scheduler cases find the queues' devices.
const char kFolderVariable[] = "ORV_PRINTMGR_TEST_FOLDER";

TEST(PrintSettingsSchedulerTest, RunsUnderAPrivateScheduler) {
  orv_test::ExpectPassedUnderScheduler("printmgr-cupsd",
                                       {"--raster-queue", "300", "--raster-queue", "600"},
                                       "PrintSettingsUnderSchedulerTest.*", kFolderVariable, 4);
}

class PrintSettingsUnderSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv(kFolderVariable);
    if (folder == nullptr || std::getenv("PRINTER") == nullptr) {
      GTEST_SKIP() << "runs under the scheduler that PrintSettingsSchedulerTest starts";
    }
    fFolder = folder;
    ASSERT_EQ(PMCreateSession(&fSession), kPMNoError);
    ASSERT_EQ(PMCreatePrintSettings(&fSettings), kPMNoError);
    ASSERT_EQ(PMCreatePageFormat(&fFormat), kPMNoError);
  }
  void TearDown() override {
    if (fFormat != nullptr) PMRelease(fFormat);
    if (fSettings != nullptr) PMRelease(fSettings);
    if (fSession != nullptr) PMRelease(fSession);
  }

  // Prints one blank page on the first queue, whose device the test reads
  // to the job's end; the job's id.
  int PrintOnePage() {
    orv_test::PwgDevice device(fFolder + "/orvraster1.pwg");
    if (!device.Open()) return 0;
    PMPrintSettingsSetPrinterName(fSettings, "orvraster1");
    if (PMSessionValidatePrintSettings(fSession, fSettings, nullptr) != kPMNoError ||
        PMSessionValidatePageFormat(fSession, fFormat, nullptr) != kPMNoError ||
        PMSessionBeginDocument(fSession, fSettings, fFormat) != kPMNoError) {
      return 0;
    }
    device.JobSent();
    const bool printed = PMSessionBeginPage(fSession, fFormat, nullptr) == kPMNoError &&
                         PMSessionEndPage(fSession) == kPMNoError;
    if (PMSessionEndDocument(fSession) != kPMNoError || !printed) return 0;
    std::vector<std::vector<std::uint8_t>> rows;
    if (!device.NextPage(&rows)) return 0;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "orvraster1", 0, CUPS_WHICHJOBS_ALL);
    int id = 0;
    for (int i = 0; i < count; ++i) id = std::max(id, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return id;
  }

  // The job's "copies" and "page-ranges" at the scheduler (none when the
  // job has not the attribute).
  struct JobAttributes {
    std::optional<int> copies;
    std::optional<std::pair<int, int>> pageRange;
  };
  static JobAttributes AttributesOf(int id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[256];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    JobAttributes attributes;
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) {
      attributes.copies = ippGetInteger(a, 0);
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "page-ranges", IPP_TAG_RANGE)) {
      int upper = 0;
      const int lower = ippGetRange(a, 0, &upper);
      attributes.pageRange = std::make_pair(lower, upper);
    }
    ippDelete(response);
    return attributes;
  }

  std::string fFolder;
  PMPrintSession fSession = nullptr;
  PMPrintSettings fSettings = nullptr;
  PMPageFormat fFormat = nullptr;
};

// The session's defaults undo what was set: no destination named, no
// option, one copy, every page; the default media again at 72 dpi, to be
// validated.
TEST_F(PrintSettingsUnderSchedulerTest, TheSessionsDefaults) {
  PMPrintSettingsSetPrinterName(fSettings, "orvraster2");
  PMPrintSettingsSetOption(fSettings, "media", "na_legal_8.5x14in");
  PMSetCopies(fSettings, 3, false);
  PMSetPageRange(fSettings, 2, 4);
  ASSERT_EQ(PMSessionDefaultPrintSettings(fSession, fSettings), kPMNoError);
  UInt32 copies = 0, first = 0, last = 0;
  PMGetCopies(fSettings, &copies);
  PMGetPageRange(fSettings, &first, &last);
  EXPECT_EQ(copies, 1u);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, kPMPrintAllPages);

  // The default page format after one at 300 dpi, and after a media the
  // queue does not have: the queue's Letter at 72 dpi.
  PMPrintSettingsSetPrinterName(fSettings, "orvraster1");
  ASSERT_EQ(PMSessionValidatePrintSettings(fSession, fSettings, nullptr), kPMNoError);
  ASSERT_EQ(PMSessionValidatePageFormat(fSession, fFormat, nullptr), kPMNoError);
  const PMResolution high{300, 300};
  ASSERT_EQ(PMSetResolution(fFormat, &high), kPMNoError);
  PMRect paper{};
  ASSERT_EQ(PMGetAdjustedPaperRect(fFormat, &paper), kPMNoError);
  EXPECT_EQ(paper.bottom - paper.top, 11 * 300);
  ASSERT_EQ(PMSessionDefaultPageFormat(fSession, fFormat), kPMNoError);
  EXPECT_EQ(PMGetAdjustedPaperRect(fFormat, &paper), kPMOutOfScope);
  PMResolution r{};
  PMGetResolution(fFormat, &r);
  EXPECT_EQ(r.hRes, 72);
  ASSERT_EQ(PMSessionValidatePageFormat(fSession, fFormat, nullptr), kPMNoError);
  ASSERT_EQ(PMGetAdjustedPaperRect(fFormat, &paper), kPMNoError);
  EXPECT_EQ(paper.right - paper.left, 612);
  EXPECT_EQ(paper.bottom - paper.top, 792);
  PMPageFormatSetMedia(fFormat, "iso_a4_210x297mm");
  ASSERT_EQ(PMSessionValidatePageFormat(fSession, fFormat, nullptr), kPMValueOutOfRange);
  ASSERT_EQ(PMSessionDefaultPageFormat(fSession, fFormat), kPMNoError);
  ASSERT_EQ(PMSessionValidatePageFormat(fSession, fFormat, nullptr), kPMNoError);
  ASSERT_EQ(PMGetAdjustedPaperRect(fFormat, &paper), kPMNoError);
  EXPECT_EQ(paper.bottom - paper.top, 792);
}

// The job carries the copies, and the page range unless it is every page.
TEST_F(PrintSettingsUnderSchedulerTest, TheJobCarriesCopiesAndPageRange) {
  ASSERT_EQ(PMSetCopies(fSettings, 2, false), kPMNoError);
  ASSERT_EQ(PMSetPageRange(fSettings, 1, 1), kPMNoError);
  const int ranged = PrintOnePage();
  ASSERT_GT(ranged, 0);
  const JobAttributes one = AttributesOf(ranged);
  EXPECT_EQ(one.copies, 2);
  EXPECT_EQ(one.pageRange, std::make_pair(1, 1));

  ASSERT_EQ(PMSessionDefaultPrintSettings(fSession, fSettings), kPMNoError);
  const int whole = PrintOnePage();
  ASSERT_GT(whole, ranged);
  const JobAttributes all = AttributesOf(whole);
  EXPECT_EQ(all.copies, 1);
  EXPECT_FALSE(all.pageRange.has_value());
}

// The dialog's list: the scheduler's queues in the order of their names,
// each once, the default one (the PRINTER the script sets) marked.
TEST_F(PrintSettingsUnderSchedulerTest, TheDestinationsForADialog) {
  std::vector<PMDestinationListing> listed;
  ASSERT_EQ(PMSessionGetDestinations(fSession, &listed), kPMNoError);
  std::vector<std::string> names;
  for (const auto& d : listed) names.push_back(d.name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "orvraster1"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "orvraster2"), 1);
  const auto defaults = std::count_if(listed.begin(), listed.end(),
                                      [](const PMDestinationListing& d) { return d.isDefault; });
  EXPECT_LE(defaults, 1);
  for (const auto& d : listed) {
    if (d.isDefault) {
      EXPECT_EQ(d.name, std::getenv("PRINTER"));
    }
  }
}

// A page setup dialog's media: the current destination's, its default
// first, each once; the names the settings and format hold read back.
TEST_F(PrintSettingsUnderSchedulerTest, TheMediaForAPageSetupDialog) {
  std::vector<PMMediaListing> media;
  ASSERT_EQ(PMSessionGetMediaList(fSession, &media), kPMNoError);  // the default queue's
  EXPECT_FALSE(media.empty());
  PMPrintSettingsSetPrinterName(fSettings, "orvraster1");
  ASSERT_EQ(PMSessionValidatePrintSettings(fSession, fSettings, nullptr), kPMNoError);
  ASSERT_EQ(PMSessionGetMediaList(fSession, &media), kPMNoError);
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0].name, "na_letter_8.5x11in");
  EXPECT_FALSE(media[0].title.empty());  // the scheduler's words
  PMPrintSettingsSetPrinterName(fSettings, nullptr);
  std::string name = "x";
  ASSERT_EQ(PMPrintSettingsGetPrinterName(fSettings, &name), kPMNoError);
  EXPECT_EQ(name, "");
  PMPrintSettingsSetPrinterName(fSettings, "orvraster2");
  PMPrintSettingsGetPrinterName(fSettings, &name);
  EXPECT_EQ(name, "orvraster2");
  PMPrintSettingsSetPrinterName(fSettings, nullptr);
  PMPrintSettingsGetPrinterName(fSettings, &name);
  EXPECT_EQ(name, "");
  PMPageFormatGetMedia(fFormat, &name);
  EXPECT_EQ(name, "");
  PMPageFormatSetMedia(fFormat, media[0].name.c_str());
  PMPageFormatGetMedia(fFormat, &name);
  EXPECT_EQ(name, media[0].name);
  EXPECT_EQ(PMSessionGetMediaList(fSession, nullptr), kPMInvalidParameter);
}

}  // namespace

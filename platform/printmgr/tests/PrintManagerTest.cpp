// The Printing Manager objects without a scheduler: page-format
// resolutions before validation, sizes not yet known, reference counts, a
// session that cannot reach its scheduler, calls without their objects.
#include <gtest/gtest.h>

#include "platform/printmgr/PrintManager.h"

#include <cups/cups.h>

namespace {

TEST(PrintManagerTest, APageFormatBeforeValidation) {
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMCreatePageFormat(&format), kPMNoError);
  PMResolution r{};
  ASSERT_EQ(PMGetResolution(format, &r), kPMNoError);
  EXPECT_EQ(r.hRes, 72);
  EXPECT_EQ(r.vRes, 72);
  struct Case {
    PMResolution wanted;
    OSStatus result;
    double after;
  };
  for (const Case& c :
       {Case{{600, 600}, kPMNoError, 600}, Case{{0, 300}, kPMValueOutOfRange, 600},
        Case{{300, -1}, kPMValueOutOfRange, 600}, Case{{150, 150}, kPMNoError, 150}}) {
    SCOPED_TRACE(c.wanted.hRes);
    EXPECT_EQ(PMSetResolution(format, &c.wanted), c.result);
    ASSERT_EQ(PMGetResolution(format, &r), kPMNoError);
    EXPECT_EQ(r.vRes, c.after);
  }
  PMRect rect{};
  EXPECT_EQ(PMGetAdjustedPageRect(format, &rect), kPMOutOfScope);
  EXPECT_EQ(PMGetAdjustedPaperRect(format, &rect), kPMOutOfScope);
  // One reference more, two released: the last frees it (the sanitizer
  // trees see a double free or a leak).
  EXPECT_EQ(PMRetain(format), kPMNoError);
  EXPECT_EQ(PMRelease(format), kPMNoError);
  EXPECT_EQ(PMRelease(format), kPMNoError);
}

TEST(PrintManagerTest, WithoutASchedulerOrObjects) {
  cupsSetServer("/nonexistent/orv-printmgr-test.sock");
  PMPrintSession session = reinterpret_cast<PMPrintSession>(1);
  EXPECT_EQ(PMCreateSession(&session), kPMServerError);
  EXPECT_EQ(session, nullptr);
  cupsSetServer(nullptr);

  PMPrintSettings settings = nullptr;
  ASSERT_EQ(PMCreatePrintSettings(&settings), kPMNoError);
  EXPECT_EQ(PMPrintSettingsSetPrinterName(settings, "queue"), kPMNoError);
  EXPECT_EQ(PMPrintSettingsSetOption(settings, "media", "na_letter_8.5x11in"), kPMNoError);
  EXPECT_EQ(PMPrintSettingsSetOption(settings, nullptr, "x"), kPMInvalidParameter);
  PMRect rect{};
  PixMap pm{};
  const Rect at{0, 0, 1, 1};
  const OSStatus calls[] = {
      PMSessionError(nullptr),
      PMSessionValidatePrintSettings(nullptr, settings, nullptr),
      PMSessionBeginDocument(nullptr, settings, nullptr),
      PMSessionBeginPage(nullptr, nullptr, nullptr),
      PMSessionDrawPixMap(nullptr, pm, at),
      PMSessionEndPage(nullptr),
      PMSessionEndDocument(nullptr),
      PMGetAdjustedPageRect(nullptr, &rect),
      PMRelease(static_cast<PMPageFormat>(nullptr)),
  };
  for (OSStatus r : calls) EXPECT_EQ(r, kPMInvalidParameter);
  EXPECT_EQ(PMRelease(settings), kPMNoError);
}

}  // namespace

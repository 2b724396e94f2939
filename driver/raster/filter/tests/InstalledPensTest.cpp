// Connect's wait for the printer's installed pens: none without a status
// source or a reporter, none once the printer names its pens, and at the
// bound (here at once) the job's pens with one "WARNING: " line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "driver/raster/filter/tests/ModelFilter.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AOrvException.h"
#include "tests/support/CounterStatus.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using namespace orv_filter_test;

// A printer that answers status or not, and names the pens it is offered
// as its own or none.
class PensStatus : public orv_test::ACounterStatus {
 public:
  PensStatus(bool supported, bool reports) : fSupported(supported), fReports(reports) {}
  bool GetStatusSupported() const override { return fSupported; }
  long GetNextDynamicCounterRequest(bool) override { return 0; }
  void SetDefaultPensConfig(IPensConfig* fallback) override {
    fFallback = fallback;
    ++fLooks;
  }
  IPensConfig* GetPensConfig() const override { return fReports ? fFallback : nullptr; }

  bool fSupported, fReports;
  IPensConfig* fFallback = nullptr;
  int fLooks = 0;
};

class PensFilter : public AModelFilter {
 public:
  using ARasterFilter::InitializeInstalledPens;
  using ARasterFilter::SetPrinterStatus;
};

// What `run` writes on standard error (the filter's status lines).
template <typename Run>
std::string StdErrOf(Run&& run) {
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(file), STDERR_FILENO);
  run();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(InstalledPens, TheWaitIsBoundedAndOnlyForAPrinterThatAnswers) {
  struct Case {
    const char* name;
    bool supported, reports, wait;
    std::uint32_t bound;  // seconds
    bool warned;
    int looks;
  } const cases[] = {
      // A bound of 10 s would make a wrong wait plain.
      {"no status source", false, false, true, 10, false, 1},
      {"no reporter", true, false, false, 10, false, 1},
      {"pens named", true, true, true, 10, false, 1},
      {"time-out", true, false, true, 0, true, 1},
  };
  AModelQueue queue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AJobSettings> settings;  // outlives the filter that answers from it
    PensFilter filter;
    ARasterFilter::AWaitBounds bounds;
    bounds.installedPens = c.bound;
    filter.SetWaitBounds(bounds);
    PensStatus status(c.supported, c.reports);
    filter.SetPrinterStatus(&status);
    std::string const err = StdErrOf([&] { filter.InitializeInstalledPens(c.wait); });
    EXPECT_EQ(err.find("WARNING: ") != std::string::npos, c.warned) << err;
    EXPECT_EQ(status.fLooks, c.looks);
    // The job's own pens are what the status was offered.
    ASSERT_NE(status.fFallback, nullptr);
    EXPECT_STREQ(status.fFallback->GetCodeName().GetCString(),
                 AJobSettingsServer(*(settings = filter.FreshSettings()))
                     .GetPenConfigCodeName()
                     .GetCString());
    filter.SetPrinterStatus(nullptr);
  }
}

}  // namespace

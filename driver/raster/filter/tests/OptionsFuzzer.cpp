// The job's option text (argv[5]) as CUPS hands it, through the filter's
// own job-settings update (options over the queue's PPD, made valid, a
// custom paper size given the model's margins, the job's title), then
// adopted by the rasteriser and the pre-filter.  The filter is made once,
// from the C620 model; each input gets a fresh job and fresh settings,
// which take custom paper sizes.  Nothing may crash or leak; exceptions of
// the driver's own kinds are answers.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterizer.h"
#include "driver/raster/filter/tests/ModelFilter.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;
using namespace orv_filter_test;

namespace {

class Filter : public AModelFilter {
 public:
  // The input's job and settings through the update and both sub-filters;
  // false when the settings cannot be made.
  bool Run(const char* options) {
    GetJob() = MakeJob(options);
    // The previous input's settings stay alive until the printer
    // information no longer answers from them.
    std::unique_ptr<AJobSettings> settings = FreshSettings();
    if (settings == nullptr) {
      return false;
    }
    fSettings = std::move(settings);
    UpdateJobSettings(*fSettings);
    CheckCustomPaper(*fSettings);
    const AJobSettingsServer server(*fSettings);
    ARasterizer rasterizer(GetJob(), AOrvString("/bin/true"));
    rasterizer.AdoptJobSettings(&server, GetPrinterInformation());
    AImager imager(GetJob(), AOrvString("/bin/true"));
    imager.AdoptJobSettings(&server, GetPrinterInformation());
    return true;
  }

  int CustomSizes() const { return fCustomSizes; }

 private:
  // A custom size: its imageable area starts at the origin, the sheet
  // reaches beyond it on every side by the model's margins, and the
  // selected and physical media sizes are the same size.
  void CheckCustomPaper(const AJobSettings& settings) {
    const ASettingValueResource& value = settings.GetSettingValue(kJobSettingPaperSize);
    const auto* paper = value_cast<APaperSize>(value);
    if (paper == nullptr || !paper->IsCustom()) {
      return;
    }
    const PMRect page = paper->GetPageRect();
    const PMRect sheet = paper->GetPaperRect();
    if (page.top != 0 || page.left != 0 || sheet.top > 0 || sheet.left > 0 ||
        sheet.bottom < page.bottom || sheet.right < page.right ||
        !(settings.GetSettingValue(kJobSettingSelectedMediaSize) == value) ||
        !(settings.GetSettingValue(kJobSettingPhysicalMediaSize) == value)) {
      std::abort();
    }
    if (sheet.top < 0 || sheet.left < 0) {
      ++fCustomSizes;
    }
  }

  std::unique_ptr<AJobSettings> fSettings;
  int fCustomSizes = 0;
};

int gAdopted = 0;

Filter& TheFilter() {
  static AModelQueue queue;
  static Filter filter;
  return filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Filter& filter = TheFilter();
  std::string const options(reinterpret_cast<const char*>(data), size);
  if (options.find('\0') != std::string::npos) {
    return 0;  // an argument cannot hold one
  }
  try {
    if (filter.Run(options.c_str())) {
      ++gAdopted;
    }
  } catch (const AOrvException&) {
    // A refused option text or setting is an answer.
  }
  return 0;
}

// How many inputs reached both sub-filters, and how many of them had a
// custom paper size given the model's margins (for the seeds test).
int OptionsFuzzerAdopted() { return gAdopted; }
int OptionsFuzzerCustomSizes() { return TheFilter().CustomSizes(); }

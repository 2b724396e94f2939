// The job's option text (argv[5]) as CUPS hands it, through the filter's
// own job-settings update (options over the queue's PPD, made valid, a
// custom paper size given the model's margins, the job's title), then
// adopted by the rasteriser and the pre-filter.  The filter is made once,
// from the C620 model of the driver bundle in the source tree and a queue
// PPD written from the base PPD; each input gets a fresh job and fresh
// settings, which take custom paper sizes.  Nothing may crash or leak; exceptions of the driver's own
// kinds are answers.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterFilter.h"
#include "driver/raster/filter/ARasterizer.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

std::string gFolder;

void RemoveQueueFiles() {
  std::remove((gFolder + "/q.ppd").c_str());
  ::rmdir(gFolder.c_str());
}

// The queue's PPD: the base PPD with the lines the driver's PPD mode adds
// for the filter (its model file and job-settings cache; the cache is not
// in the source bundle, so the settings come from the model).
void WriteQueue() {
  char folder[] = "/tmp/orv-options-fuzz.XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::abort();
  }
  gFolder = folder;
  std::atexit(RemoveQueueFiles);
  std::ifstream base(ORV_SOURCE_DIR "/resources/ppd/base/Tessel_C620.ppd");
  std::ostringstream text;
  text << base.rdbuf();
  std::ofstream(gFolder + "/q.ppd")
      << text.str() << "*OrvPrinterFile: \"Tessel_C620.xml\"\n*"
      << AOrvString(kJobSettingsCacheKey).GetCString() << ": \"JobSettings/Tessel_C620\"\n";
}

AJob MakeJob(char const* options) {
  char const* argv[] = {"Tessel1", "7", "fuzz", "title", "1", options, "/tmp/doc.pdf", nullptr};
  return AJob(argv, 7);
}

class Filter : public ARasterFilter {
 public:
  Filter() : ARasterFilter(MakeJob("")) { CreateModelComponents(); }

  // The input's job and settings through the update and both sub-filters;
  // false when the settings cannot be made.
  bool Run(char const* options) {
    GetJob() = MakeJob(options);
    IPrinterInformation* info = GetPrinterInformation();
    std::unique_ptr<AJobSettings> settings(
        APDEManager().CreateJobSettings(info, *GetAttributeManager()));
    if (settings == nullptr) {
      return false;
    }
    // No shipped model lists a custom paper size; these settings take one
    // ("PageSize=Custom.<w>x<l>"), so the update's custom-size step (the
    // model's margins for the job's paper source) is reached.
    settings->SettingFromIndex(kJobSettingPaperSize)->SetAcceptsCustomSizes(true);
    // As in the filter, the printer information answers from the job's
    // settings; the previous input's stay alive until it no longer does.
    info->SetJSServer(AJobSettingsServer(*settings));
    fSettings = std::move(settings);
    UpdateJobSettings(*fSettings);
    CheckCustomPaper(*fSettings);
    AJobSettingsServer const server(*fSettings);
    ARasterizer rasterizer(GetJob(), AOrvString("/bin/true"));
    rasterizer.AdoptJobSettings(&server, info);
    AImager imager(GetJob(), AOrvString("/bin/true"));
    imager.AdoptJobSettings(&server, info);
    return true;
  }

  int CustomSizes() const { return fCustomSizes; }

 private:
  // A custom size: its imageable area starts at the origin, the sheet
  // reaches beyond it on every side by the model's margins, and the
  // selected and physical media sizes are the same size.
  void CheckCustomPaper(AJobSettings const& settings) {
    ASettingValueResource const& value = settings.GetSettingValue(kJobSettingPaperSize);
    auto const* paper = value_cast<APaperSize>(value);
    if (paper == nullptr || !paper->IsCustom()) {
      return;
    }
    PMRect const page = paper->GetPageRect();
    PMRect const sheet = paper->GetPaperRect();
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
  static Filter* filter = [] {
    ::setenv("TZ", "UTC0", 1);
    WriteQueue();
    for (auto const& [name, value] :
         {std::pair<char const*, std::string>{"CHARSET", "utf-8"},
          {"LANG", "en.UTF-8"},
          {"PPD", gFolder + "/q.ppd"},
          {"CUPS_SERVERROOT", "/etc/cups"},
          {"TMPDIR", "/tmp"},
          {"CUPS_DATADIR", "/usr/share/cups"},
          // No scheduler: the queue's PPD is the one PPD names.
          {"CUPS_SERVER", gFolder + "/no-scheduler.sock"},
          {"IPP_PORT", "8631"},
          {"CONTENT_TYPE", "application/pdf"},
          {"PRINTER", "orv-options-fuzz"},
          {"DEVICE_URI", "file:///dev/null"},
          // The driver's executable inside the bundle in the source tree.
          {"CFProcessPath", ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/MacOS/Tessel1"}}) {
      ::setenv(name, value.c_str(), 1);
    }
    // Lives as long as the process: the fuzzer never returns from its loop.
    return new Filter();
  }();
  return *filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Filter& filter = TheFilter();
  std::string const options(reinterpret_cast<char const*>(data), size);
  if (options.find('\0') != std::string::npos) {
    return 0;  // an argument cannot hold one
  }
  try {
    if (filter.Run(options.c_str())) {
      ++gAdopted;
    }
  } catch (AOrvException const&) {
    // A refused option text or setting is an answer.
  }
  return 0;
}

// How many inputs reached both sub-filters, and how many of them had a
// custom paper size given the model's margins (for the seeds test).
int OptionsFuzzerAdopted() { return gAdopted; }
int OptionsFuzzerCustomSizes() { return TheFilter().CustomSizes(); }

// The job's option text (argv[5]) as CUPS hands it: read into the job and
// its settings of the C620 sample model, made valid, then adopted by the
// rasteriser and the pre-filter.  Nothing may crash or leak; exceptions of
// the driver's own kinds are answers.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterizer.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingsContainers.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

struct Model {
  Model() {
    ::setenv("TZ", "UTC0", 1);
    for (auto const& [name, value] : {std::pair{"CHARSET", "utf-8"},
                                      {"LANG", "en.UTF-8"},
                                      {"PPD", "/tmp/orv-fuzz/q.ppd"},
                                      {"CUPS_SERVERROOT", "/etc/cups"},
                                      {"TMPDIR", "/tmp"},
                                      {"CUPS_DATADIR", "/usr/share/cups"},
                                      {"CUPS_SERVER", "/run/cups/cups.sock"},
                                      {"IPP_PORT", "8631"},
                                      {"CONTENT_TYPE", "application/pdf"},
                                      {"PRINTER", "queue1"},
                                      {"DEVICE_URI", "file:///dev/null"}}) {
      ::setenv(name, value, 1);
    }
    mgr.reset(AAttributeMgrFactory::Create());
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    info.reset(ACRPrinterInformation::Create(AOrvString("Tessel_C620"), *mgr, nullptr));
  }
  AutoResource<IAttributeMgr> mgr;
  AutoResource<IPrinterInformation> info;
};

int gAdopted = 0;

Model& TheModel() {
  static Model model;
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Model& model = TheModel();
  std::string const options(reinterpret_cast<char const*>(data), size);
  if (options.find('\0') != std::string::npos) {
    return 0;  // an argument cannot hold one
  }
  try {
    char const* argv[] = {"Tessel1",      "7",    "fuzz", "title", "1", options.c_str(),
                          "/tmp/doc.pdf", nullptr};
    AJob job(argv, 7);
    std::unique_ptr<AJobSettings> settings(
        APDEManager().CreateJobSettings(model.info.get(), *model.mgr));
    if (settings == nullptr) {
      return 0;
    }
    CFDictionaryRef dict = job.GetOptions().CreateJobDictionary();
    if (dict != nullptr) {
      AutoResource<ISettingsContainer> container(APPDDictionarySettingsContainer::Create(dict));
      CFRelease(dict);
      if (container) {
        settings->ReadFromContainer(*container, true);
      }
    }
    settings->MakeValid(false, false);
    model.info->SetJSServer(AJobSettingsServer(*settings));
    AJobSettingsServer const server(*settings);
    ARasterizer rasterizer(job, AOrvString("/bin/true"));
    rasterizer.AdoptJobSettings(&server, model.info.get());
    AImager imager(job, AOrvString("/bin/true"));
    imager.AdoptJobSettings(&server, model.info.get());
    ++gAdopted;
  } catch (AOrvException const&) {
    // A refused option text or setting is an answer.
  }
  return 0;
}

// How many inputs reached both sub-filters (for the seeds test).
int OptionsFuzzerAdopted() { return gAdopted; }

#pragma once
// The filter over the C620 model of the driver bundle in the source tree,
// for tests that need its model components without a printer: a queue PPD
// written from the base PPD (with the lines the driver's PPD mode adds for
// the filter), the variables cupsd sets, and jobs with a given option text.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "driver/model/APDEManager.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/process/AJob.h"
#include "driver/raster/filter/ARasterFilter.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingCodeNames.h"

namespace orv_filter_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A private folder with the queue's PPD; the environment names it.
class AModelQueue {
 public:
  AModelQueue() {
    char folder[] = "/tmp/orv-model-queue.XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      std::abort();
    }
    fFolder = folder;
    std::ifstream base(ORV_SOURCE_DIR "/resources/ppd/base/Tessel_C620.ppd");
    std::ostringstream text;
    text << base.rdbuf();
    // The job-settings cache is not in the source bundle: the settings
    // come from the model.
    std::ofstream(Ppd()) << text.str() << "*OrvPrinterFile: \"Tessel_C620.xml\"\n*"
                         << AOrvString(kJobSettingsCacheKey).GetCString()
                         << ": \"JobSettings/Tessel_C620\"\n";
    ::setenv("TZ", "UTC0", 1);
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"CHARSET", "utf-8"},
          {"LANG", "en.UTF-8"},
          {"PPD", Ppd()},
          {"CUPS_SERVERROOT", "/etc/cups"},
          {"TMPDIR", "/tmp"},
          {"CUPS_DATADIR", "/usr/share/cups"},
          // No scheduler: the queue's PPD is the one PPD names.
          {"CUPS_SERVER", fFolder + "/no-scheduler.sock"},
          {"IPP_PORT", "8631"},
          {"CONTENT_TYPE", "application/pdf"},
          {"PRINTER", "orv-model-queue"},
          {"DEVICE_URI", "file:///dev/null"},
          // The driver's executable inside the bundle in the source tree.
          {"CFProcessPath", ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/MacOS/Tessel1"}}) {
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~AModelQueue() {
    std::remove(Ppd().c_str());
    ::rmdir(fFolder.c_str());
  }
  AModelQueue(const AModelQueue&) = delete;
  AModelQueue& operator=(const AModelQueue&) = delete;

  std::string Ppd() const { return fFolder + "/q.ppd"; }

 private:
  std::string fFolder;
};

// A job of the queue with `options` as its option text (argv[5]).
inline AJob MakeJob(const char* options) {
  const char* argv[] = {"Tessel1", "7", "alice", "title", "1", options, "/tmp/doc.pdf", nullptr};
  return AJob(argv, 7);
}

// The filter with its model components made (attribute manager, printer
// information, settings, connection, status, interpreter).
class AModelFilter : public ARasterFilter {
 public:
  AModelFilter() : ARasterFilter(MakeJob("")) { CreateModelComponents(); }

  using ARasterFilter::GetPrinterInformation;

  // Fresh settings of the model that also take custom paper sizes (no
  // shipped model lists one), answered by the printer information.
  std::unique_ptr<AJobSettings> FreshSettings() {
    std::unique_ptr<AJobSettings> settings(
        APDEManager().CreateJobSettings(GetPrinterInformation(), *GetAttributeManager()));
    if (settings != nullptr) {
      settings->SettingFromIndex(kJobSettingPaperSize)->SetAcceptsCustomSizes(true);
      GetPrinterInformation()->SetJSServer(AJobSettingsServer(*settings));
    }
    return settings;
  }
};

}  // namespace orv_filter_test

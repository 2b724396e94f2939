#pragma once
// Shared helpers of the job-settings tests: loading a model file into an
// attribute manager and building its settings.

#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace settings_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A loaded model: the manager keeps the nodes alive.
struct ALoadedModel {
  AutoResource<IAttributeMgr> manager;
  const AAttribute* node = nullptr;
};

// The fixture model of this directory ("Settings_Test").
ALoadedModel LoadFixture();
// A model file held in `xml`, whose model is `model`.
ALoadedModel LoadModelText(const std::string& xml, const char* model = "M");
// Settings of the fixture, made valid, owned by the caller.
std::unique_ptr<AJobSettings> FixtureSettings();

// Collects the settings library's log lines while it lives.
class ALogCapture {
 public:
  ALogCapture();
  ~ALogCapture();
  const std::vector<std::string>& Lines() const;
};

std::string Str(const AOrvString& s);

}  // namespace settings_test

#pragma once
// Job settings of a model given as text, read from a job's options as the
// driver reads them (the options dictionary's settings container).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/orvutils/settings/AJobSettings.h"

namespace orv_test {

// The settings of the model node at `modelPath` ("printer-info Name") of
// the model text `modelXML` (a whole <orv-attributes> document), with
// `options` (code name, value text) read over their defaults.  Fails the
// test (and answers null) when the model cannot be read.
std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettings> JobSettingsFromOptions(
    const std::string& modelXML, const char* modelPath,
    const std::vector<std::pair<const char*, const char*>>& options);

}  // namespace orv_test

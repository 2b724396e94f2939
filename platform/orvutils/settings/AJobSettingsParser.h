#pragma once
// Builds a printer model's job settings from the model's "job-settings"
// node (docs/job-settings.md gives its form).
//
// Each element child of the node is one setting, named by its code name;
// its XML attributes give the value type ("type", required) and the
// setting's flags; its values are either its own children (with a "Default"
// marker naming the default) or those of another node of the model named by
// "values" (the paper sizes, types and sources, the pen configurations, the
// colour modes, the print qualities and the colour profiles). With a source
// of lists (the printer information), those lists come from it (so the
// paper-size default follows the region); without, from the tree.
//
// The settings come back valid (MakeValid) and owned by the caller.
// Failures: a model without "job-settings" throws AOrvNotFoundException
// "No job settings in the model <path>"; a setting without a known type
// throws AOrvBadParameterException "Bad job setting \"<code>\" in the model:
// <reason>"; errors of the tree and of the source of lists pass.

#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/IJobSettingsLists.h"

namespace com_orv_cups_tessel1_util_1_0 {

class AJobSettingsParser {
 public:
  // The model node is the node of the manager's kPrinterRootKeyword (set
  // by the printer information when it found its model); without it the
  // parser throws AOrvNotFoundException "Printer root keyword is not set".
  AJobSettings* CreateJobSettings(const IJobSettingsLists* info, const IAttributeMgr& mgr) const;
  AJobSettings* CreateJobSettings(const AAttribute& modelNode,
                                  const IJobSettingsLists* info = nullptr) const;
};

}  // namespace com_orv_cups_tessel1_util_1_0
